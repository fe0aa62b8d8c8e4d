// UIView: creation, hierarchy, geometry, appearance, tint and traits, hit-testing, drawing,
// descriptions and the private keys. Layout and constraints are in UIView+Layout.cpp.
#include "UIKit/UIView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/Layout/LayoutEngine.h"
#include "QuartzCore/CALayer+Actions.h"
#include "QuartzCore/CALayer+Settling.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIGraphics_internal.h"
#include "UIKit/UILabel_internal.h"
#include "UIKit/UIPickerView_internal.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIView_internal.h"
#include "UIKit/UIWindow.h"


static bool gAnimationsEnabled = true;

static std::string num(CGFloat v) { return CGFloatText(v); }

// Whether the view's class draws (its drawRect: is not UIView's).
static bool drawsItself(UIView* v) {
    return objc::lookUpImp(v->isa, UIView::sel::drawRect) != objc::lookUpImp(UIView::class_(), UIView::sel::drawRect);
}

// The set-up shared by initWithFrame: and initWithCoder:: the backing layer of +layerClass.
void UIView::Impl::makeLayer(UIView* self) {
    if (self->layer_) return;
    Class layerClass = objc::send(static_cast<id>(self->isa), UIView::sel::layerClass);
    if (!layerClass) layerClass = CALayer::class_();
    Ref<CALayer> layer = ref_cast<CALayer>(objc::allocInstance(layerClass));
    layer = ref_cast<CALayer>(objc::send(layer.get(), NSObject::sel::init));
    if (!layer) return;
    self->layer_ = layer;
    layer->setDelegate(self);
    layer->setContentsScale(UIScreen::deviceProfile().scale);
    layer->setOpaque(true);
    if (drawsItself(self)) layer->setNeedsDisplay();
}

// The child controller whose root view `view` is, when its appearance follows the view's moves: its
// parent forwards appearance and no container transition drives it.
static UIViewController* movingChildController(UIView* view) {
    UIViewController* vc = uikit::viewControllerForView(view);
    if (!vc || VCState::appearanceManaged_(vc)) return nullptr;
    Ref<UIViewController> parent = VCState::parent_(vc).lock();
    if (!parent || !objc::send(parent.get(), UIViewController::sel::shouldAutomaticallyForwardAppearanceMethods))
        return nullptr;
    return vc;
}

// willMoveToWindow: down the subtree. A child controller's view entering a window while its parent
// shows begins the child's appearance, one leaving its window while the child shows begins its
// disappearance, before the view hears of the move (the parent's forwarding covers the children
// already in place when the parent itself appears).
void UIView::Impl::willMoveToWindowRecursive(UIView* v, UIView* newWindow) {
    if (!v->viewDelegate_.expired()) {
        if (UIViewController* vc = movingChildController(v)) {
            Ref<UIViewController> keep(vc);
            Ref<UIViewController> parent = VCState::parent_(vc).lock();
            if (newWindow && !v->windowValue() && VCState::shows(parent.get()))
                uikit::beginAppearance(vc, true, false);
            else if (!newWindow && v->windowValue() && VCState::shows(vc))
                uikit::beginAppearance(vc, false, false);
        }
    }
    objc::send(v, UIView::sel::willMoveToWindow, newWindow);
    for (const Ref<UIView>& sub : uikit::HeldSubviews(v->subviews_)) willMoveToWindowRecursive(sub.get(), newWindow);
}

// didMoveToWindow down the subtree: a child controller in transition ends it on the next turn of the
// main queue, unless its parent is in a transition of its own: the parent's end then ends the child's,
// after the parent's own (a container hears viewDidAppear: before the children it shows).
void UIView::Impl::didMoveToWindowRecursive(UIView* v) {
    if (!v->viewDelegate_.expired()) {
        if (UIViewController* vc = movingChildController(v)) {
            Ref<UIViewController> parent = VCState::parent_(vc).lock();
            if (VCState::inTransition(vc) && !VCState::inTransition(parent.get())) {
                Ref<UIViewController> keep(vc);
                uikit::afterTransition([keep] { uikit::endAppearance(keep.get()); });
            }
        }
    }
    // In its new window (or in none) the view's safe area is looked at afresh before its next layout.
    if (v->lay_) v->lay_->safeAreaSeenInWindow = false;
    objc::send(v, UIView::sel::didMoveToWindow);
    for (const Ref<UIView>& sub : uikit::HeldSubviews(v->subviews_)) didMoveToWindowRecursive(sub.get());
}

// tintColorDidChange to the view and every descendant that inherits its tint colour.
void UIView::Impl::tintChanged(UIView* v) {
    objc::send(v, UIView::sel::tintColorDidChange);
    for (const Ref<UIView>& sub : uikit::HeldSubviews(v->subviews_))
        if (!sub->tintColor_) tintChanged(sub.get());
}

// The same after the adjustment mode changed: every descendant that inherits the mode.
void UIView::Impl::tintModeChanged(UIView* v) {
    objc::send(v, UIView::sel::tintColorDidChange);
    for (const Ref<UIView>& sub : uikit::HeldSubviews(v->subviews_))
        if (sub->tintAdjustmentMode_ == UIViewTintAdjustmentModeAutomatic) tintModeChanged(sub.get());
}

void UIView::Impl::traitsChanged(UIView* v, UITraitCollection* previous) {
    objc::send(v, UIView::sel::traitCollectionDidChange, previous);
    uikit::relayTraitsToViewDelegate(v, previous);
    for (const Ref<UIView>& sub : uikit::HeldSubviews(v->subviews_)) traitsChanged(sub.get(), previous);
}

static bool sameColor(UIColor* a, UIColor* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return objc::send(a, NSObject::sel::isEqual, static_cast<id>(b));
}

// Resigns the first responder when it is a view of the subtree that leaves its window.
static void resignFirstResponderInside(UIView* root) {
    Ref<UIResponder> first = UIResponder::currentFirstResponder();
    auto* v = objc::dyn<UIView>(first.get());
    if (v && (v == root || objc::send(v, UIView::sel::isDescendantOfView, root))) objc::send(v, UIResponder::sel::resignFirstResponder);
}

// Classic autoresizing: subviews follow a change of the superview's bounds size.
void UIView::Impl::resizeSubviews(UIView* self, CGSize oldSize) {
    if (!self->autoresizesSubviews_) return;
    CGSize now = self->layer_ ? self->layer_->bounds().size : CGSizeZero;
    for (const Ref<UIView>& sub : uikit::HeldSubviews(self->subviews_)) {
        unsigned long mask = sub->autoresizingMask_;
        if (!mask) continue;
        CGRect f = uikit::layoutFrame(sub.get());
        auto parts = layout::LayoutEngine::autoresizingConstraints(
            layout::Rect{f.origin.x, f.origin.y, f.size.width, f.size.height}, unsigned(mask),
            layout::Size{oldSize.width, oldSize.height});
        CGRect nf = f;
        for (auto& a : parts) {
            bool horizontal = a.attribute == layout::Attribute::Left || a.attribute == layout::Attribute::Width;
            double v = a.multiplier * (horizontal ? now.width : now.height) + a.constant;
            switch (a.attribute) {
                case layout::Attribute::Left: nf.origin.x = v; break;
                case layout::Attribute::Top: nf.origin.y = v; break;
                case layout::Attribute::Width: nf.size.width = std::max(0.0, v); break;
                case layout::Attribute::Height: nf.size.height = std::max(0.0, v); break;
                default: break;
            }
        }
        if (nf != f) uikit::setLayoutFrame(sub.get(), nf);
    }
}

// After the bounds size changed: autoresizing, layout, and display for redraw content.
void UIView::Impl::boundsSizeChanged(UIView* self, CGSize oldSize) {
    resizeSubviews(self, oldSize);
    objc::send(self, UIView::sel::setNeedsLayout);
    if (self->contentMode_ == UIViewContentModeRedraw || drawsItself(self)) objc::send(self, UIView::sel::setNeedsDisplay);
}

static std::string autoresizeText(unsigned long m) {
    std::string s;
    auto add = [&](const char* t) {
        if (!s.empty()) s += "+";
        s += t;
    };
    if (m & UIViewAutoresizingFlexibleLeftMargin) add("LM");
    if (m & UIViewAutoresizingFlexibleWidth) add("W");
    if (m & UIViewAutoresizingFlexibleRightMargin) add("RM");
    if (m & UIViewAutoresizingFlexibleTopMargin) add("TM");
    if (m & UIViewAutoresizingFlexibleHeight) add("H");
    if (m & UIViewAutoresizingFlexibleBottomMargin) add("BM");
    return s;
}

void UIView::Impl::describeTree(UIView* v, int depth, std::string& out) {
    for (int i = 0; i < depth; ++i) out += "   | ";
    Ref<NSString> d = objc::send(v, NSObject::sel::description);
    out += d ? d->utf8() : std::string("(null)");
    out += "\n";
    for (const Ref<UIView>& sub : uikit::HeldSubviews(v->subviews_)) describeTree(sub.get(), depth + 1, out);
}

// Puts the subview's layer at the place matching its index among the subviews.
void UIView::Impl::placeLayer(UIView* self, UIView* view, size_t index) {
    if (!view->layer_ || !self->layer_) return;
    auto& subs = self->subviews_;
    if (index + 1 < subs.size() && subs[index + 1]->layer_ && subs[index + 1]->layer_->superlayer() == self->layer_.get())
        self->layer_->insertSublayerBelow(view->layer_, subs[index + 1]->layer_);
    else
        self->layer_->addSublayer(view->layer_);
}

// Inserts (or moves) a subview at an index of the receiver's list, with the platform's messages.
void UIView::Impl::insertSubview(UIView* self, UIView* view, size_t index) {
    if (!view) return;
    if (view == self || objc::send(self, UIView::sel::isDescendantOfView, view))
        NSException::raise(NSInvalidArgumentException, "Can't add self as subview");
    Ref<UIView> keep(view);
    UIView* oldSuper = view->superview_;
    if (oldSuper == self) {
        auto& subs = self->subviews_;
        auto it = std::find_if(subs.begin(), subs.end(), [&](const Ref<UIView>& s) { return s.get() == view; });
        size_t from = size_t(it - subs.begin());
        subs.erase(it);
        if (index > from) --index;
        index = std::min(index, subs.size());
        subs.insert(subs.begin() + long(index), keep);
        placeLayer(self, view, index);
        return;
    }
    UIWindow* oldWindow = view->windowValue();
    UIWindow* newWindow = self->windowValue();
    Ref<UIColor> oldTint = view->tintColor_ ? Ref<UIColor>() : objc::send(view, UIView::sel::tintColor);
    // A view that takes its adjustment mode from above may be dimmed, or no longer, where it goes.
    bool inheritsMode = view->tintAdjustmentMode_ == UIViewTintAdjustmentModeAutomatic;
    long oldMode = inheritsMode ? long(objc::send(view, UIView::sel::tintAdjustmentMode)) : 0;
    Ref<UITraitCollection> oldTraits = oldWindow != newWindow ? objc::send(view, UIView::sel::traitCollection) : nullptr;

    objc::send(view, UIView::sel::willMoveToSuperview, self);
    if (oldWindow != newWindow) willMoveToWindowRecursive(view, static_cast<UIView*>(newWindow));
    if (oldSuper) {
        if (oldWindow != newWindow) resignFirstResponderInside(view);
        objc::send(oldSuper, UIView::sel::willRemoveSubview, view);
        auto& os = oldSuper->subviews_;
        os.erase(std::remove_if(os.begin(), os.end(), [&](const Ref<UIView>& s) { return s.get() == view; }), os.end());
        view->superview_ = nullptr;
        uikit::dropConstraintsLeavingWith(view, oldSuper);
        uikit::markLayoutDirty(oldSuper);
    } else {
        uikit::discardEngine(view);
    }
    auto& subs = self->subviews_;
    index = std::min(index, subs.size());
    subs.insert(subs.begin() + long(index), keep);
    view->superview_ = self;
    placeLayer(self, view, index);
    uikit::markLayoutDirty(self);
    if (oldWindow != newWindow) didMoveToWindowRecursive(view);
    objc::send(view, UIView::sel::didMoveToSuperview);
    objc::send(self, UIView::sel::didAddSubview, view);
    if (inheritsMode && long(objc::send(view, UIView::sel::tintAdjustmentMode)) != oldMode) {
        tintModeChanged(view);
    } else if (!view->tintColor_) {
        Ref<UIColor> now = objc::send(view, UIView::sel::tintColor);
        if (!sameColor(oldTint, now)) tintChanged(view);
    }
    if (oldWindow != newWindow) {
        Ref<UITraitCollection> now = objc::send(view, UIView::sel::traitCollection);
        if (!(oldTraits && now && oldTraits->values() == now->values())) traitsChanged(view, oldTraits);
    }
    objc::send(view, UIView::sel::setNeedsLayout);
}

namespace uikit {

void keepSubviewAtBack(UIView* parent, UIView* view) {
    const auto& subs = parent->subviewsValue();
    bool there = false;
    if (!subs.empty() && subs[0].get() == view && view->layerValue()) {
        Ref<NSArray> layers = parent->layerValue() ? parent->layerValue()->sublayers() : nullptr;
        CALayer* next = subs.size() > 1 ? subs[1]->layerValue() : nullptr;
        bool nextIsSublayer = next && next->superlayer() == parent->layerValue();
        unsigned long n = layers ? layers->count() : 0;
        for (unsigned long i = 0; i < n && !there; ++i) {
            if (layers->objectAtIndex(i) != static_cast<id>(view->layerValue())) continue;
            there = nextIsSublayer ? i + 1 < n && layers->objectAtIndex(i + 1) == static_cast<id>(next) : i + 1 == n;
        }
    }
    if (!there) parent->sendSubviewToBack(view);
}

void relayToViewDelegate(UIView* view, const objc::Sel<void()>& controllerSel) {
    Ref<NSObject> d = view->viewDelegateValue(key);
    if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, controllerSel.sel())) objc::send(d.get(), controllerSel);
}

void relayTraitsToViewDelegate(UIView* view, UITraitCollection* previous) {
    static const auto& traits = UIViewController::sel::traitCollectionDidChange;
    Ref<NSObject> d = view->viewDelegateValue(key);
    if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, traits.sel())) objc::send(d.get(), traits, previous);
}

}  // namespace uikit

// ------------------------------------------------------------------------------------------------

UIView::UIView() = default;
// Subviews that outlive this view (held elsewhere) must not keep pointing at it.
UIView::~UIView() {
    for (auto& v : subviews_)
        if (v && v->superview_ == this) v->superview_ = nullptr;
}

UIViewLayoutState& UIView::lay() {
    if (!lay_) lay_ = std::make_unique<UIViewLayoutState>();
    return *lay_;
}

UIViewLayoutState& UIView::layoutState(const uikit::Key&) { return lay(); }

Ref<UIView> UIView::initWithCoder(NSCoder* coder) { return objc::send(this, sel::initWithCoder, coder); }

UIWindow* UIView::window() { return static_cast<UIWindow*>(objc::send(this, sel::window)); }

UIWindow* UIView::windowValue() const {
    for (const UIView* v = this; v; v = v->superview_)
        if (objc::isKindOf(const_cast<UIView*>(v), UIWindow::class_())) return static_cast<UIWindow*>(const_cast<UIView*>(v));
    return nullptr;
}

UIView* UIView::rootView() {
    UIView* v = this;
    while (v->superview_) v = v->superview_;
    return v;
}

bool UIView::areAnimationsEnabled() { return objc::send(class_(), sel::areAnimationsEnabled); }
void UIView::setAnimationsEnabled(bool enabled) { objc::send(class_(), sel::setAnimationsEnabled, enabled); }
void UIView::animateWithDuration(double duration, std::function<void()> animations, std::function<void(bool)> completion) {
    objc::send(class_(), sel::animateWithDuration_animations_completion, duration, std::move(animations), std::move(completion));
}

void UIView::displayLayerTreeIfNeeded(CALayer* layer) {
    if (!layer) return;
    layer->displayIfNeeded();
    Ref<NSArray> subs = layer->sublayers();
    if (!subs) return;
    for (auto* l : subs->of<CALayer>()) displayLayerTreeIfNeeded(l);
}

namespace {

// A label's backing store keeps the columns and rows that hold its text (CoreGraphics/CGRecordingContext.h):
// this many transparent pixels beyond the text's measured ink on each side (antialiased edges, and
// what the image filters read when the layer is drawn at another scale); windows start at
// multiples of kWindowStep pixels and are as wide as the whole image modulo kWindowStep, so that each
// pixel lies where it lies in the whole image within its row's aligned words.
constexpr long kWindowMarginPixels = 8, kWindowStep = 16;

// The pixel columns and rows of a backing store `width` x `height` pixels that hold what the view's
// drawRect: draws ([x0, x1) x [y0, y1) from the top left), found by running it once in a context that
// measures ink alone (the text engine counts its laid-out text's ink there without drawing the
// glyphs); false where they are not much less than the whole image.
bool labelWindow(UIView* self, CGRect b, CGFloat scale, long width, long height, long* x0, long* y0, long* x1, long* y1) {
    if (!uikit::beginInkImageContext(b.size, scale)) return false;
    CGRect ink;
    {
        struct End {
            ~End() { UIGraphicsEndImageContext(); }
        } ending;
        Ref<CGContext> ctx(UIGraphicsGetCurrentContext());
        CGContextTranslateCTM(ctx, -b.origin.x, -b.origin.y);
        objc::send(self, UIView::sel::drawRect, b);
        ink = CGRecordingContextGetInkBounds(ctx);
    }
    // Nothing drawn: a transparent strip.
    long left = 0, right = std::min(width, kWindowStep), top = 0, bottom = std::min(height, 1L);
    if (!CGRectIsNull(ink)) {
        left = std::max(0L, long(std::floor(ink.origin.x)) - kWindowMarginPixels) / kWindowStep * kWindowStep;
        right = std::min(width, std::max(left + 1, long(std::ceil(CGRectGetMaxX(ink))) + kWindowMarginPixels));
        right = std::min(width, right + ((width - (right - left)) % kWindowStep + kWindowStep) % kWindowStep);
        top = std::clamp(long(std::floor(ink.origin.y)) - kWindowMarginPixels, 0L, height - 1);
        bottom = std::min(height, std::max(top + 1, long(std::ceil(CGRectGetMaxY(ink))) + kWindowMarginPixels));
    }
    if (right <= left || bottom <= top || (right - left) * (bottom - top) * 4 > width * height * 3) return false;
    *x0 = left, *y0 = top, *x1 = right, *y1 = bottom;
    return true;
}

// The rows [first, end) of a backing store `height` pixels tall that hold a picker's selection band
// (`band`, in bounds coordinates, null when it draws none), with kWindowMarginPixels to spare on
// each side; false where they are not much fewer than all rows.
bool bandRows(CGRect b, CGRect band, CGFloat scale, long height, long* first, long* end) {
    long y0 = 0, y1 = std::min(height, 1L);  // nothing drawn: a transparent strip
    if (!CGRectIsNull(band) && !CGRectIsEmpty(band)) {
        y0 = std::max(0L, long(std::floor((CGRectGetMinY(band) - b.origin.y) * scale)) - kWindowMarginPixels);
        y1 = std::min(height, long(std::ceil((CGRectGetMaxY(band) - b.origin.y) * scale)) + kWindowMarginPixels);
    }
    if (y1 <= y0 || (y1 - y0) * 4 > height * 3) return false;
    *first = y0;
    *end = y1;
    return true;
}

// The view's drawRect: drawn into the window [x0, x1) x [y0, y1) (pixel columns and rows from the
// top left) of a backing store width x height pixels at `scale`: an image of the window's pixels
// that stands for the whole image (CGImageSetWindowPlacement), or nil.
Ref<CGImage> drawWindow(UIView* self, CGRect b, CGFloat scale, long width, long height, long x0, long y0, long x1, long y1) {
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, size_t(x1 - x0), size_t(y1 - y0), 8, 0, rgb,
                                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!ctx) return nullptr;
    // The whole image's device space (y up from its bottom row) moved so that the window's pixels
    // are the context's own.
    CGContextTranslateCTM(ctx, double(-x0), double(y1));
    CGContextScaleCTM(ctx, scale, -scale);
    uikit::pushImageContext(ctx, scale);
    {
        struct End {
            ~End() { UIGraphicsEndImageContext(); }
        } end;
        CGContextTranslateCTM(ctx, -b.origin.x, -b.origin.y);
        objc::send(self, UIView::sel::drawRect, b);
    }
    Ref<CGImage> window = CGBitmapContextCreateImage(ctx);
    if (!window || !CGImageSetWindowPlacement(window, {size_t(x0), size_t(y0), size_t(width), size_t(height)})) return nullptr;
    return window;
}

// Pickers of one size draw the same band (their own drawRect: draws nothing else, in one colour):
// the image drawn for one is handed to the others while any layer shows it. The last few sizes are
// remembered, their images held weakly.
struct SharedBand {
    long width, height;
    CGFloat scale;
    CGRect band;  // in bounds coordinates less the bounds' origin
    Weak<CGImage> image;
};
constexpr size_t kSharedBands = 4;

Ref<CGImage> sharedBandImage(UIView* self, CGRect b, CGRect band, CGFloat scale, long width, long height, long y0, long y1) {
    static std::mutex mutex;
    static std::vector<SharedBand> bands;
    CGRect key = CGRectIsNull(band) ? band : CGRectOffset(band, -b.origin.x, -b.origin.y);
    auto same = [&](const SharedBand& s) {
        return s.width == width && s.height == height && s.scale == scale &&
               (CGRectIsNull(key) ? CGRectIsNull(s.band) : CGRectEqualToRect(s.band, key));
    };
    {
        std::lock_guard lock(mutex);
        for (auto& s : bands)
            if (same(s))
                if (Ref<CGImage> image = s.image.lock()) return image;
    }
    Ref<CGImage> image = drawWindow(self, b, scale, width, height, 0, y0, width, y1);
    if (!image) return nullptr;
    std::lock_guard lock(mutex);
    bands.erase(std::remove_if(bands.begin(), bands.end(), [&](const SharedBand& s) { return same(s) || !s.image.lock(); }),
                bands.end());
    if (bands.size() >= kSharedBands) bands.erase(bands.begin());
    bands.push_back({width, height, scale, key, image});
    return image;
}

}  // namespace

// The layer's display: drawRect: into a cleared image context at the view's scale; the image
// becomes the layer's contents through setContents:. Views that do not draw keep their contents.
// Where a view is known to draw into part of its bounds only, the image is the window of the pixels
// it draws (CGImageSetWindowPlacement): a label's the columns and rows that hold its text (see
// labelWindow), a picker's the rows of its selection band (see bandRows), shared by pickers
// that draw the same band. A label whose drawing is known by its key (uikit::labelDrawingKey) and
// whose layer still shows the image drawn for an equal key keeps it: marking a whole tree for display
// redraws only the labels that changed.
void UIView::Impl::displayLayer(UIView* self, CALayer* layer) {
    if (layer != self->layer_.get() || !drawsItself(self)) return;
    CGRect b = objc::send(self, sel::bounds);
    if (b.size.width <= 0 || b.size.height <= 0) {
        if (self->lay_) self->lay_->labelDrawing.reset();
        objc::send(layer, CALayer::sel::setContents, static_cast<id>(nullptr));
        return;
    }
    CGFloat scale = objc::send(self, sel::contentScaleFactor);
    uikit::LabelDrawing key;
    bool keyed = uikit::labelDrawingKey(self, b, scale, &key);
    if (keyed && self->lay_ && self->lay_->labelDrawing && uikit::sameLabelDrawing(*self->lay_->labelDrawing, key)) {
        Ref<CGImage> shown = self->lay_->labelDrawing->image.lock();
        if (shown && static_cast<id>(shown.get()) == objc::send(layer, CALayer::sel::contents)) {
            layer->setContentsScale(scale);
            return;
        }
    }
    // The key of what is drawn now, kept with the image it gives (made only when drawn).
    struct Keep {
        UIView* self;
        uikit::LabelDrawing* key;  // null: the drawing has no key
        Ref<CGImage> image;
        ~Keep() {
            if (key && image) {
                key->image = image;
                self->lay().labelDrawing = std::make_unique<uikit::LabelDrawing>(std::move(*key));
            } else if (self->lay_) {
                self->lay_->labelDrawing.reset();
            }
        }
    } keep{self, keyed ? &key : nullptr, nullptr};
    long width = long(std::ceil(b.size.width * scale - 1e-9)), height = long(std::ceil(b.size.height * scale - 1e-9));
    Ref<CGImage> window;
    if (CGImageSizeIsAcceptable(width, height)) {
        long first = 0, end = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        CGRect band;
        if (uikit::drawsOwnLabelText(self) && labelWindow(self, b, scale, width, height, &x0, &y0, &x1, &y1))
            window = drawWindow(self, b, scale, width, height, x0, y0, x1, y1);
        else if (uikit::drawsOwnPickerBand(self, &band) && bandRows(b, band, scale, height, &first, &end))
            window = sharedBandImage(self, b, band, scale, width, height, first, end);
    }
    if (window) {
        layer->setContentsScale(scale);
        objc::send(layer, CALayer::sel::setContents, static_cast<id>(window.get()));
        keep.image = window;
        return;
    }
    UIGraphicsBeginImageContextWithOptions(b.size, NO, scale);
    struct End {
        ~End() { UIGraphicsEndImageContext(); }
    } end;
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    if (!ctx) return;
    CGContextTranslateCTM(ctx, -b.origin.x, -b.origin.y);
    objc::send(self, sel::drawRect, b);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    Ref<CGImage> cg = image ? image->CGImage() : nullptr;
    layer->setContentsScale(scale);
    objc::send(layer, CALayer::sel::setContents, static_cast<id>(cg.get()));
    keep.image = cg;
}

// ---- bodies of UIView::Impl
Class UIView::Impl::layerClass(id) { return CALayer::class_(); }

bool UIView::Impl::requiresConstraintBasedLayout(id) { return NO; }

bool UIView::Impl::areAnimationsEnabled(id) { return gAnimationsEnabled; }

void UIView::Impl::setAnimationsEnabled(id, bool e) { gAnimationsEnabled = e; }

void UIView::Impl::animateWithDuration_animations(id, double, std::function<void()> a) {
    if (a) a();
}

void UIView::Impl::animateWithDuration_animations_completion(id, double, std::function<void()> a,
                                                             std::function<void(bool)> done) {
    if (a) a();
    // There is no animation: the changes are in place now, and the
    // completion runs once, finished, on the next turn of the main queue.
    if (done)
        dispatch_async(dispatch_get_main_queue(), [done = std::move(done)] { done(YES); });
}

void UIView::Impl::performWithoutAnimation(id, std::function<void()> a) {
    if (a) a();
}

Ref<UIView> UIView::Impl::initWithFrame(UIView* self, CGRect frame) {
    Ref<NSObject> r = objc::sendSuper(self, UIView::class_(), NSObject::sel::init);
    if (!r) return nil;
    makeLayer(self);
    objc::send(self, sel::setFrame, frame);
    return Ref<UIView>(self);
}

Ref<NSObject> UIView::Impl::init(UIView* self) { return objc::send(self, sel::initWithFrame, CGRectZero); }

Ref<UIView> UIView::Impl::initWithCoder(UIView* self, NSCoder* coder) {
    Ref<NSObject> r = objc::sendSuper(self, UIView::class_(), NSObject::sel::init);
    if (!r) return nil;
    makeLayer(self);
    if (coder) {
        if (auto v = objc::dyn<NSValue>(coder->decodeObjectForKey("UIFrame"_ns)))
            objc::send(self, sel::setFrame, v->value<CGRect>());
        if (coder->containsValueForKey("UITag"_ns)) self->tag_ = coder->decodeIntegerForKey("UITag"_ns);
        if (coder->containsValueForKey("UIHidden"_ns))
            objc::send(self, sel::setHidden, coder->decodeBoolForKey("UIHidden"_ns));
        if (coder->containsValueForKey("UIAlpha"_ns))
            objc::send(self, sel::setAlpha, coder->decodeDoubleForKey("UIAlpha"_ns));
        if (auto c = objc::dyn<UIColor>(coder->decodeObjectForKey("UIBackgroundColor"_ns)))
            objc::send(self, sel::setBackgroundColor, c.get());
    }
    return Ref<UIView>(self);
}

CALayer* UIView::Impl::layer(UIView* self) { return self->layer_.get(); }

Ref<UIResponder> UIView::Impl::nextResponder(UIView* self) {
    if (Ref<NSObject> vc = self->viewDelegate_.lock())
        if (auto* r = objc::dyn<UIResponder>(vc.get())) return Ref<UIResponder>(r);
    return Ref<UIResponder>(self->superview_);
}

UIView* UIView::Impl::superview(UIView* self) { return self->superview_; }

Ref<NSArray> UIView::Impl::subviews(UIView* self) {
    NSArray::Items items(self->subviews_.begin(), self->subviews_.end());
    return NSArray::arrayWithVector(std::move(items));
}

UIView* UIView::Impl::window(UIView* self) { return self->windowValue(); }

void UIView::Impl::addSubview(UIView* self, UIView* v) {
    if (v) insertSubview(self, v, self->subviews_.size());
}

void UIView::Impl::insertSubview_atIndex(UIView* self, UIView* v, long i) {
    insertSubview(self, v, size_t(std::max(0L, i)));
}

void UIView::Impl::exchangeSubviewAtIndex_withSubviewAtIndex(UIView* self, long a, long b) {
    long n = long(self->subviews_.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
    std::swap(self->subviews_[size_t(a)], self->subviews_[size_t(b)]);
    for (auto& s : self->subviews_)
        if (s->layer_ && self->layer_) self->layer_->addSublayer(s->layer_);
}

void UIView::Impl::removeFromSuperview(UIView* self) {
    UIView* sup = self->superview_;
    if (!sup) return;
    Ref<UIView> keep(self);
    UIWindow* oldWindow = self->windowValue();
    objc::send(self, sel::willMoveToSuperview, static_cast<UIView*>(nullptr));
    if (oldWindow) {
        willMoveToWindowRecursive(self, nullptr);
        resignFirstResponderInside(self);
    }
    objc::send(sup, sel::willRemoveSubview, self);
    auto& subs = sup->subviews_;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [&](const Ref<UIView>& s) { return s.get() == self; }),
               subs.end());
    self->superview_ = nullptr;
    if (self->layer_) self->layer_->removeFromSuperlayer();
    uikit::dropConstraintsLeavingWith(self, sup);
    uikit::markLayoutDirty(sup);
    objc::send(sup, sel::setNeedsLayout);
    if (oldWindow) didMoveToWindowRecursive(self);
    objc::send(self, sel::didMoveToSuperview);
}

bool UIView::Impl::isDescendantOfView(UIView* self, UIView* v) {
    if (!v) return NO;
    for (UIView* s = self; s; s = s->superview_)
        if (s == v) return YES;
    return NO;
}

UIView* UIView::Impl::viewWithTag(UIView* self, long tag) {
    if (self->tag_ == tag) return self;
    for (auto& s : self->subviews_)
        if (UIView* found = objc::send(s.get(), sel::viewWithTag, tag)) return found;
    return nullptr;
}

void UIView::Impl::didAddSubview(UIView*, UIView*) {}

void UIView::Impl::willRemoveSubview(UIView*, UIView*) {}

void UIView::Impl::willMoveToSuperview(UIView*, UIView*) {}

void UIView::Impl::didMoveToSuperview(UIView*) {}

void UIView::Impl::willMoveToWindow(UIView*, UIView*) {}

void UIView::Impl::didMoveToWindow(UIView*) {}

CGRect UIView::Impl::frame(UIView* self) { return self->layer_ ? self->layer_->frame() : CGRectZero; }

// A geometry set to what it already is changes nothing the layout engine reads: the hierarchy is not
// marked for another round (lists place every row on each pass, and a pass would never settle).
void UIView::Impl::setFrame(UIView* self, CGRect f) {
    if (!self->layer_) return;
    CGRect oldBounds = self->layer_->bounds();
    CGPoint oldPosition = self->layer_->position();
    self->layer_->setFrame(f);
    CGRect nowBounds = self->layer_->bounds();
    if (nowBounds == oldBounds && self->layer_->position() == oldPosition) return;
    uikit::markLayoutDirty(self);
    if (oldBounds.size != nowBounds.size) boundsSizeChanged(self, oldBounds.size);
}

CGRect UIView::Impl::bounds(UIView* self) { return self->layer_ ? self->layer_->bounds() : CGRectZero; }

void UIView::Impl::setBounds(UIView* self, CGRect b) {
    if (!self->layer_) return;
    CGRect old = self->layer_->bounds();
    self->layer_->setBounds(b);
    CGRect now = self->layer_->bounds();
    if (now == old) return;
    uikit::markLayoutDirty(self);
    if (old.size != now.size) boundsSizeChanged(self, old.size);
}

CGPoint UIView::Impl::center(UIView* self) { return self->layer_ ? self->layer_->position() : CGPointZero; }

void UIView::Impl::setCenter(UIView* self, CGPoint c) {
    if (!self->layer_) return;
    CGPoint old = self->layer_->position();
    self->layer_->setPosition(c);
    if (self->layer_->position() == old) return;
    uikit::markLayoutDirty(self);
}

CGAffineTransform UIView::Impl::transform(UIView* self) {
    return self->layer_ ? self->layer_->affineTransform() : CGAffineTransformIdentity;
}

void UIView::Impl::setTransform(UIView* self, CGAffineTransform t) {
    if (!self->layer_) return;
    self->layer_->setAffineTransform(t);
    uikit::noteGeometryChanged(self, true);  // the view and what is in it may now overlap other safe areas
}

CGFloat UIView::Impl::contentScaleFactor(UIView* self) {
    return self->contentScaleFactor_ > 0 ? self->contentScaleFactor_ : UIScreen::deviceProfile().scale;
}

void UIView::Impl::setContentScaleFactor(UIView* self, CGFloat s) {
    self->contentScaleFactor_ = s;
    if (self->layer_ && s > 0) self->layer_->setContentsScale(s);
}

CGRect UIView::Impl::convertRect_toCoordinateSpace(UIView* self, CGRect r, id space) {
    if (auto* v = objc::dyn<UIView>(space)) return objc::send(self, sel::convertRect_toView, r, v);
    CGRect inWindow = objc::send(self, sel::convertRect_toView, r, static_cast<UIView*>(nullptr));
    if (UIWindow* w = self->windowValue()) {
        CGRect wf = objc::send(static_cast<UIView*>(w), sel::frame);
        inWindow.origin.x += wf.origin.x;
        inWindow.origin.y += wf.origin.y;
    }
    return inWindow;
}

CGRect UIView::Impl::convertRect_fromCoordinateSpace(UIView* self, CGRect r, id space) {
    if (auto* v = objc::dyn<UIView>(space)) return objc::send(self, sel::convertRect_fromView, r, v);
    if (UIWindow* w = self->windowValue()) {
        CGRect wf = objc::send(static_cast<UIView*>(w), sel::frame);
        r.origin.x -= wf.origin.x;
        r.origin.y -= wf.origin.y;
    }
    return objc::send(self, sel::convertRect_fromView, r, static_cast<UIView*>(nullptr));
}

bool UIView::Impl::isHidden(UIView* self) { return self->layer_ && self->layer_->isHidden(); }

void UIView::Impl::setHidden(UIView* self, bool h) {
    if (self->layer_) self->layer_->setHidden(h);
    // A container that arranges its subviews by visibility (a stack view) hears of the change.
    static SEL arranged = objc::sel_registerName("_arrangedSubviewDidChangeHidden:");
    if (UIView* container = self->superview(); container && objc::class_respondsToSelector(objc::object_getClass(container), arranged))
        objc::sendNamed<void, id>(container, arranged, static_cast<id>(self));
}

CGFloat UIView::Impl::alpha(UIView* self) { return self->layer_ ? CGFloat(self->layer_->opacity()) : 1.0; }

void UIView::Impl::setAlpha(UIView* self, CGFloat a) {
    if (self->layer_) self->layer_->setOpacity(float(std::clamp(a, 0.0, 1.0)));
}

bool UIView::Impl::isOpaque(UIView* self) { return self->layer_ && self->layer_->isOpaque(); }

void UIView::Impl::setOpaque(UIView* self, bool o) {
    if (self->layer_) self->layer_->setOpaque(o);
}

bool UIView::Impl::clipsToBounds(UIView* self) { return self->layer_ && self->layer_->masksToBounds(); }

void UIView::Impl::setClipsToBounds(UIView* self, bool c) {
    if (self->layer_) self->layer_->setMasksToBounds(c);
}

Ref<UIColor> UIView::Impl::backgroundColor(UIView* self) {
    CGColor* layerColor = self->layer_ ? self->layer_->backgroundColor() : nullptr;
    if (!layerColor) return nil;
    if (self->backgroundColor_ && self->backgroundColor_->CGColor() == layerColor) return self->backgroundColor_;
    return UIColor::colorWithCGColor(layerColor);
}

void UIView::Impl::setBackgroundColor(UIView* self, UIColor* c) {
    self->backgroundColor_ = c;
    if (self->layer_) {
        Ref<CGColor> cg = c ? c->CGColor() : nullptr;
        self->layer_->setBackgroundColor(cg.get());
    }
}

long UIView::Impl::contentMode(UIView* self) { return self->contentMode_; }

void UIView::Impl::setContentMode(UIView* self, long m) {
    self->contentMode_ = m;
    static const char* gravities[] = {"resize", "resizeAspect", "resizeAspectFill", "resize", "center",
                                      "bottom", "top", "left", "right", "bottomLeft", "bottomRight",
                                      "topLeft", "topRight"};
    if (self->layer_ && m >= 0 && m <= 12) {
        Ref<NSString> gravity = NSStr(gravities[m]);
        self->layer_->setContentsGravity(gravity);
    }
}

long UIView::Impl::tag(UIView* self) { return self->tag_; }

void UIView::Impl::setTag(UIView* self, long t) { self->tag_ = t; }

bool UIView::Impl::isUserInteractionEnabled(UIView* self) { return self->userInteractionEnabled_; }

void UIView::Impl::setUserInteractionEnabled(UIView* self, bool e) { self->userInteractionEnabled_ = e; }

bool UIView::Impl::isMultipleTouchEnabled(UIView* self) { return self->multipleTouchEnabled_; }

void UIView::Impl::setMultipleTouchEnabled(UIView* self, bool e) { self->multipleTouchEnabled_ = e; }

bool UIView::Impl::isExclusiveTouch(UIView* self) { return self->exclusiveTouch_; }

void UIView::Impl::setExclusiveTouch(UIView* self, bool e) { self->exclusiveTouch_ = e; }

Ref<UIView> UIView::Impl::maskView(UIView* self) { return self->maskView_; }

void UIView::Impl::setMaskView(UIView* self, UIView* m) {
    self->maskView_ = m;
    if (self->layer_) self->layer_->setMask(m ? m->layer_.get() : nullptr);
}

long UIView::Impl::semanticContentAttribute(UIView* self) { return self->semanticContentAttribute_; }

void UIView::Impl::setSemanticContentAttribute(UIView* self, long a) { self->semanticContentAttribute_ = a; }

bool UIView::Impl::autoresizesSubviews(UIView* self) { return self->autoresizesSubviews_; }

void UIView::Impl::setAutoresizesSubviews(UIView* self, bool a) {
    self->autoresizesSubviews_ = a;
    uikit::markLayoutDirty(self);
}

unsigned long UIView::Impl::autoresizingMask(UIView* self) { return self->autoresizingMask_; }

void UIView::Impl::setAutoresizingMask(UIView* self, unsigned long m) {
    self->autoresizingMask_ = m;
    uikit::markLayoutDirty(self);
}

namespace {

bool ownTintAdjustmentMode(UIView* v) {
    return uikit::answersWithOwn<&UIView::Impl::tintAdjustmentMode>(v, UIView::sel::tintAdjustmentMode);
}

}  // namespace

// The mode of `v`, whose class answers with the toolkit's own getter, and in `from` the view whose
// own answer it is: `v`'s own mode unless automatic; an automatic one is its superview's answer
// (normal without a superview). One pass up the chain: an ancestor whose class answers with the
// toolkit's getter is read, any other is asked.
long UIView::Impl::modeUpFrom(UIView* v, UIView*& from) {
    for (;;) {
        from = v;
        if (v->tintAdjustmentMode_ != UIViewTintAdjustmentModeAutomatic) return v->tintAdjustmentMode_;
        UIView* sup = v->superview_;
        if (!sup) return UIViewTintAdjustmentModeNormal;
        if (!ownTintAdjustmentMode(sup)) {
            from = sup;
            return objc::send(sup, UIView::sel::tintAdjustmentMode);
        }
        v = sup;
    }
}

long UIView::Impl::tintAdjustmentMode(UIView* self) {
    UIView* from = nullptr;
    return modeUpFrom(self, from);
}

void UIView::Impl::setTintAdjustmentMode(UIView* self, long m) {
    long before = objc::send(self, sel::tintAdjustmentMode);
    self->tintAdjustmentMode_ = m;
    long after = objc::send(self, sel::tintAdjustmentMode);
    if (before != after) tintModeChanged(self);
}

// The dimmed grey when the view's mode is dimmed, else its own colour, else its superview's answer
// (the system blue without a superview). One pass up the chain, reading the views whose class
// answers with these methods and asking the others. A view's mode is worked out where it may differ
// from the one below: at the start and above the view a mode came from; a view between inherits
// its mode, and its superview has the same.
Ref<UIColor> UIView::Impl::tintColor(UIView* self) {
    // v's mode, and in `from` the view whose own answer it is.
    auto modeOf = [](UIView* v, UIView*& from) -> long {
        if (ownTintAdjustmentMode(v)) return modeUpFrom(v, from);
        from = v;
        return objc::send(v, sel::tintAdjustmentMode);
    };
    UIView* v = self;
    UIView* modeFrom = nullptr;  // null: v's mode is not known yet
    for (;;) {
        if (!modeFrom && modeOf(v, modeFrom) == UIViewTintAdjustmentModeDimmed) return UIColor::colorWithWhite(0.56, 1);
        if (v->tintColor_) return v->tintColor_;
        UIView* sup = v->superview_;
        if (!sup) return UIColor::systemBlueColor();
        if (!uikit::answersWithOwn<&UIView::Impl::tintColor>(sup, sel::tintColor)) return objc::send(sup, sel::tintColor);
        // A mode that came from above v is sup's too; v's own is worked out again for sup.
        if (modeFrom == v) modeFrom = nullptr;
        v = sup;
    }
}

void UIView::Impl::setTintColor(UIView* self, UIColor* c) {
    Ref<UIColor> before = objc::send(self, sel::tintColor);
    self->tintColor_ = c;
    Ref<UIColor> after = objc::send(self, sel::tintColor);
    if (!sameColor(before, after)) tintChanged(self);
}

void UIView::Impl::tintColorDidChange(UIView*) {}

Ref<UITraitCollection> UIView::Impl::traitCollection(UIView* self) {
    UIWindow* w = self->windowValue();
    if (w && static_cast<UIView*>(w) != self) return objc::send(static_cast<UIView*>(w), sel::traitCollection);
    return UIScreen::mainScreen()->traitCollection();
}

void UIView::Impl::traitCollectionDidChange(UIView*, UITraitCollection*) {}

bool UIView::Impl::pointInside_withEvent(UIView* self, CGPoint p, UIEvent*) {
    return CGRectContainsPoint(objc::send(self, sel::bounds), p);
}

UIView* UIView::Impl::hitTest_withEvent(UIView* self, CGPoint p, UIEvent* e) {
    if (!self->userInteractionEnabled_ || objc::send(self, sel::isHidden) || objc::send(self, sel::alpha) < double(0.01f))
        return nullptr;
    if (!objc::send(self, sel::pointInside_withEvent, p, e)) return nullptr;
    std::vector<Ref<UIView>> subs = self->subviews_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        CGPoint q = objc::send(it->get(), sel::convertPoint_fromView, p, self);
        if (UIView* hit = objc::send(it->get(), sel::hitTest_withEvent, q, e)) return hit;
    }
    return self;
}

void UIView::Impl::setNeedsDisplay(UIView* self) {
    if (self->layer_) self->layer_->setNeedsDisplay();
}

void UIView::Impl::setNeedsDisplayInRect(UIView* self, CGRect) {
    if (self->layer_) self->layer_->setNeedsDisplay();
}

void UIView::Impl::drawRect(UIView*, CGRect) {}

namespace {

// A drawing after screen updates lets the shown layers whose contents are still on their way (a
// video's first frame being decoded) settle them first: all of them within one bound.
constexpr std::chrono::milliseconds kContentsSettleBound{2000};

void settleContents(CALayer* root) {
    int64_t deadline = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           (std::chrono::steady_clock::now() + kContentsSettleBound).time_since_epoch())
                           .count();
    std::vector<Ref<CALayer>> stack{Ref<CALayer>(root)};
    while (!stack.empty()) {
        Ref<CALayer> layer = std::move(stack.back());
        stack.pop_back();
        if (layer->isHidden()) continue;  // drawn with none of its sublayers
        if (objc::class_respondsToSelector(objc::object_getClass(layer.get()), quartzcore::settleContentsBefore.sel()))
            objc::send(layer.get(), quartzcore::settleContentsBefore, deadline);
        if (Ref<NSArray> subs = layer->sublayers())
            for (auto* sub : subs->of<CALayer>()) stack.emplace_back(sub);
    }
}

}  // namespace

bool UIView::Impl::drawViewHierarchyInRect_afterScreenUpdates(UIView* self, CGRect rect, bool after) {
    if (after) objc::send(self, sel::layoutIfNeeded);
    if (after && self->layer_) settleContents(self->layer_.get());
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    if (!ctx || !self->layer_) return NO;
    CGRect b = objc::send(self, sel::bounds);
    CGContextSaveGState(ctx);
    CGContextTranslateCTM(ctx, rect.origin.x, rect.origin.y);
    if (b.size.width > 0 && b.size.height > 0)
        CGContextScaleCTM(ctx, rect.size.width / b.size.width, rect.size.height / b.size.height);
    CGContextTranslateCTM(ctx, -b.origin.x, -b.origin.y);
    UIView::displayLayerTreeIfNeeded(self->layer_);
    self->layer_->renderInContext(ctx);
    CGContextRestoreGState(ctx);
    return YES;
}

Ref<UIView> UIView::Impl::snapshotViewAfterScreenUpdates(UIView* self, bool after) {
    if (after) objc::send(self, sel::layoutIfNeeded);
    CGRect b = objc::send(self, sel::bounds);
    Ref<UIView> snap = UIView::alloc()->initWithFrame(objc::send(self, sel::frame));
    CGFloat scale = objc::send(self, sel::contentScaleFactor);
    UIView::displayLayerTreeIfNeeded(self->layer_);
    if (Ref<CGImage> image = CALayerRenderToImage(self->layer_, b.size, scale)) {
        snap->layer_->setContentsScale(scale);
        objc::send(snap->layer_.get(), CALayer::sel::setContents, static_cast<id>(image.get()));
    }
    return snap;
}

Ref<NSObject> UIView::Impl::actionForLayer_forKey(UIView*, CALayer*, NSString*) { return nil; }

Ref<NSArray> UIView::Impl::gestureRecognizers(UIView* self) {
    if (!self->gestureRecognizers_ || self->gestureRecognizers_->count() == 0) return nil;
    return NSArray::arrayWithArray(self->gestureRecognizers_);
}

void UIView::Impl::setGestureRecognizers(UIView* self, NSArray* a) {
    Ref<NSArray> old = objc::send(self, sel::gestureRecognizers);
    if (old)
        for (auto* g : old->of<NSObject>()) objc::send(self, sel::removeGestureRecognizer, static_cast<id>(g));
    if (a)
        for (auto* g : a->of<NSObject>()) objc::send(self, sel::addGestureRecognizer, static_cast<id>(g));
}

// A recogniser belongs to one view: adding it elsewhere takes it from its previous view.
void UIView::Impl::addGestureRecognizer(UIView* self, id g) {
    if (!g) return;
    auto* recognizer = objc::dyn<UIGestureRecognizer>(static_cast<NSObject*>(g));
    if (recognizer)
        if (UIView* previous = recognizer->view(); previous && previous != self)
            objc::send(previous, sel::removeGestureRecognizer, g);
    if (!self->gestureRecognizers_) self->gestureRecognizers_ = NSMutableArray::array();
    if (self->gestureRecognizers_->indexOfObjectIdenticalTo(g) == NSNotFound) self->gestureRecognizers_->addObject(g);
    if (recognizer) objc::send(recognizer, UIGestureRecognizer::sel::_setView, self);
}

void UIView::Impl::removeGestureRecognizer(UIView* self, id g) {
    if (!self->gestureRecognizers_ || !g || self->gestureRecognizers_->indexOfObjectIdenticalTo(g) == NSNotFound) return;
    Ref<NSObject> keep(static_cast<NSObject*>(g));
    self->gestureRecognizers_->removeObjectIdenticalTo(g);
    if (auto* recognizer = objc::dyn<UIGestureRecognizer>(keep.get()))
        objc::send(recognizer, UIGestureRecognizer::sel::_setView, static_cast<UIView*>(nullptr));
}

CGRect UIView::Impl::accessibilityFrame(UIView* self) {
    if (UIAccessibilityHasStoredFrame(self)) {
        IMP base = objc::lookUpImp(NSObject::class_(), sel::accessibilityFrame.sel());
        return objc::Imp<CGRect()>(base)(self, sel::accessibilityFrame.sel());
    }
    CGRect b = objc::send(self, sel::bounds);
    return objc::send(self, sel::convertRect_toCoordinateSpace, b, static_cast<id>(UIScreen::mainScreen()));
}

Ref<NSObject> UIView::Impl::_viewDelegate(UIView* self) { return self->viewDelegate_.lock(); }

void UIView::Impl::_setViewDelegate(UIView* self, id vc) { self->viewDelegate_ = static_cast<NSObject*>(vc); }

Ref<NSString> UIView::Impl::recursiveDescription(UIView* self) {
    std::string out;
    describeTree(self, 0, out);
    if (!out.empty()) out.pop_back();
    return NSStr(out);
}

Ref<NSString> UIView::Impl::description(UIView* self) {
    CGRect f = objc::send(self, sel::frame);
    std::string s = "<" + std::string(objc::class_getName(objc::object_getClass(self))) + ": " +
                    objc::pointerText(self) + "; frame = (" + num(f.origin.x) + " " + num(f.origin.y) + "; " +
                    num(f.size.width) + " " + num(f.size.height) + ")";
    CALayer* l = self->layer_.get();
    if (l && l->masksToBounds()) s += "; clipsToBounds = YES";
    if (l && l->isHidden()) s += "; hidden = YES";
    if (l && l->opacity() != 1) s += "; alpha = " + num(l->opacity());
    if (l && !l->isOpaque()) s += "; opaque = NO";
    if (self->autoresizingMask_) s += "; autoresize = " + autoresizeText(self->autoresizingMask_);
    if (!self->userInteractionEnabled_) s += "; userInteractionEnabled = NO";
    if (self->tag_) s += "; tag = " + std::to_string(self->tag_);
    if (self->gestureRecognizers_ && self->gestureRecognizers_->count())
        s += "; gestureRecognizers = <NSArray: " + objc::pointerText(self->gestureRecognizers_.get()) + ">";
    Ref<UIColor> bg = objc::send(self, sel::backgroundColor);
    if (bg) s += "; backgroundColor = " + bg->description()->utf8();
    s += "; layer = <" + std::string(l ? objc::class_getName(l->isa) : "CALayer") + ": " + objc::pointerText(l) +
         ">>";
    return NSStr(s);
}

// The index of a subview, or -1.
static long indexOfSubview(UIView* self, UIView* v) {
    const auto& subs = self->subviewsValue();
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i].get() == v) return long(i);
    return -1;
}

void UIView::Impl::insertSubview_aboveSubview(UIView* self, UIView* v, UIView* sibling) {
    long i = indexOfSubview(self, sibling);
    insertSubview(self, v, i < 0 ? self->subviews_.size() : size_t(i + 1));
}

void UIView::Impl::insertSubview_belowSubview(UIView* self, UIView* v, UIView* sibling) {
    long i = indexOfSubview(self, sibling);
    insertSubview(self, v, i < 0 ? self->subviews_.size() : size_t(i));
}

void UIView::Impl::bringSubviewToFront(UIView* self, UIView* v) {
    if (indexOfSubview(self, v) >= 0) insertSubview(self, v, self->subviews_.size());
}

void UIView::Impl::sendSubviewToBack(UIView* self, UIView* v) {
    if (indexOfSubview(self, v) >= 0) insertSubview(self, v, 0);
}

// Conversions go through the layers; a nil view means the window (the top view without one).
static CALayer* conversionTarget(UIView* self, UIView* v) {
    if (v) return v->layerValue();
    UIView* w = self->windowValue();
    return w ? w->layerValue() : self->rootView()->layerValue();
}

CGPoint UIView::Impl::convertPoint_toView(UIView* self, CGPoint p, UIView* v) {
    if (!self->layer_) return p;
    return self->layer_->convertPointToLayer(p, conversionTarget(self, v));
}

CGPoint UIView::Impl::convertPoint_fromView(UIView* self, CGPoint p, UIView* v) {
    if (!self->layer_) return p;
    return self->layer_->convertPointFromLayer(p, conversionTarget(self, v));
}

CGRect UIView::Impl::convertRect_toView(UIView* self, CGRect r, UIView* v) {
    if (!self->layer_) return r;
    return self->layer_->convertRectToLayer(r, conversionTarget(self, v));
}

CGRect UIView::Impl::convertRect_fromView(UIView* self, CGRect r, UIView* v) {
    if (!self->layer_) return r;
    return self->layer_->convertRectFromLayer(r, conversionTarget(self, v));
}

// The tables --------------------------------------------------------------------------------------

void UIView::Impl::registerCreation(Class cls) {
    objc::methods(cls, {
        // Class methods.
        OBJC_CLASS_METHOD(layerClass),
        OBJC_CLASS_METHOD(requiresConstraintBasedLayout),
        OBJC_CLASS_METHOD(areAnimationsEnabled),
        OBJC_CLASS_METHOD(setAnimationsEnabled),
        OBJC_CLASS_METHOD(animateWithDuration_animations),
        OBJC_CLASS_METHOD(animateWithDuration_animations_completion),
        OBJC_CLASS_METHOD(performWithoutAnimation),
        // Initialisers.
        OBJC_METHOD(initWithFrame),
        OBJC_METHOD(init),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(layer),
        // Responder chain: the view's controller (when it is a controller's root view), then the superview.
        OBJC_METHOD(nextResponder),
    });
}

void UIView::Impl::registerHierarchy(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(superview),
        OBJC_METHOD(subviews),
        OBJC_METHOD(window),
        OBJC_METHOD(addSubview),
        OBJC_METHOD(insertSubview_atIndex),
        OBJC_METHOD(insertSubview_aboveSubview),
        OBJC_METHOD(insertSubview_belowSubview),
        OBJC_METHOD(bringSubviewToFront),
        OBJC_METHOD(sendSubviewToBack),
        OBJC_METHOD(exchangeSubviewAtIndex_withSubviewAtIndex),
        OBJC_METHOD(removeFromSuperview),
        OBJC_METHOD(isDescendantOfView),
        OBJC_METHOD(viewWithTag),
        OBJC_METHOD(didAddSubview),
        OBJC_METHOD(willRemoveSubview),
        OBJC_METHOD(willMoveToSuperview),
        OBJC_METHOD(didMoveToSuperview),
        OBJC_METHOD(willMoveToWindow),
        OBJC_METHOD(didMoveToWindow),
    });
}

void UIView::Impl::registerGeometry(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(frame),
        OBJC_METHOD(setFrame),
        OBJC_METHOD(bounds),
        OBJC_METHOD(setBounds),
        OBJC_METHOD(center),
        OBJC_METHOD(setCenter),
        OBJC_METHOD(transform),
        OBJC_METHOD(setTransform),
        OBJC_METHOD(contentScaleFactor),
        OBJC_METHOD(setContentScaleFactor),
        OBJC_METHOD(convertPoint_toView),
        OBJC_METHOD(convertPoint_fromView),
        OBJC_METHOD(convertRect_toView),
        OBJC_METHOD(convertRect_fromView),
        // Coordinate spaces: views, or the screen (whose space holds the windows' frames).
        OBJC_METHOD(convertRect_toCoordinateSpace),
        OBJC_METHOD(convertRect_fromCoordinateSpace),
    });
}

void UIView::Impl::registerAppearance(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(isHidden),
        OBJC_METHOD(setHidden),
        OBJC_METHOD(alpha),
        OBJC_METHOD(setAlpha),
        OBJC_METHOD(isOpaque),
        OBJC_METHOD(setOpaque),
        OBJC_METHOD(clipsToBounds),
        OBJC_METHOD(setClipsToBounds),
        // The colour lives in the layer: a colour set on the layer directly reads back here.
        OBJC_METHOD(backgroundColor),
        OBJC_METHOD(setBackgroundColor),
        OBJC_METHOD(contentMode),
        OBJC_METHOD(setContentMode),
        OBJC_METHOD(tag),
        OBJC_METHOD(setTag),
        OBJC_METHOD(isUserInteractionEnabled),
        OBJC_METHOD(setUserInteractionEnabled),
        OBJC_METHOD(isMultipleTouchEnabled),
        OBJC_METHOD(setMultipleTouchEnabled),
        OBJC_METHOD(isExclusiveTouch),
        OBJC_METHOD(setExclusiveTouch),
        OBJC_METHOD(maskView),
        OBJC_METHOD(setMaskView),
        OBJC_METHOD(semanticContentAttribute),
        OBJC_METHOD(setSemanticContentAttribute),
        OBJC_METHOD(autoresizesSubviews),
        OBJC_METHOD(setAutoresizesSubviews),
        OBJC_METHOD(autoresizingMask),
        OBJC_METHOD(setAutoresizingMask),
        // Tint.
        OBJC_METHOD(tintAdjustmentMode),
        OBJC_METHOD(setTintAdjustmentMode),
        OBJC_METHOD(tintColor),
        OBJC_METHOD(setTintColor),
        OBJC_METHOD(tintColorDidChange),
        // Traits: the window's (its scene's, else the screen's).
        OBJC_METHOD(traitCollection),
        OBJC_METHOD(traitCollectionDidChange),
    });
}

void UIView::Impl::registerDrawingAndEvents(Class cls) {
    // The view's answer gives no action: its layer's changes need not ask.
    objc::MethodSpec actionForLayer = objc::method<&Impl::actionForLayer_forKey>(CALayer::sel::actionForLayer_forKey);
    quartzcore::setActionlessDelegateAnswer(actionForLayer.imp);
    objc::methods(cls, {
        // Hit-testing.
        OBJC_METHOD(pointInside_withEvent),
        OBJC_METHOD(hitTest_withEvent),
        // Drawing.
        OBJC_METHOD(setNeedsDisplay),
        OBJC_METHOD(setNeedsDisplayInRect),
        OBJC_METHOD(drawRect),
        objc::method<&Impl::displayLayer>(CALayer::sel::displayLayer),
        OBJC_METHOD(drawViewHierarchyInRect_afterScreenUpdates),
        OBJC_METHOD(snapshotViewAfterScreenUpdates),
        // Layer delegate: no implicit actions.
        actionForLayer,
        // Gesture recognisers (stored).
        OBJC_METHOD(gestureRecognizers),
        OBJC_METHOD(setGestureRecognizers),
        OBJC_METHOD(addGestureRecognizer),
        OBJC_METHOD(removeGestureRecognizer),
        // Accessibility: the frame in screen coordinates unless one was set.
        OBJC_METHOD(accessibilityFrame),
        // Private keys.
        OBJC_METHOD(_viewDelegate),
        OBJC_METHOD(_setViewDelegate),
        OBJC_METHOD(recursiveDescription),
        // Description.
        OBJC_METHOD(description),
    });
}

OBJC_IMPLEMENTATION(UIView) {
    Impl::registerLayout(cls);
    Impl::registerGuidesAndMargins(cls);
    Impl::registerCreation(cls);
    Impl::registerHierarchy(cls);
    Impl::registerGeometry(cls);
    Impl::registerAppearance(cls);
    Impl::registerDrawingAndEvents(cls);
}
