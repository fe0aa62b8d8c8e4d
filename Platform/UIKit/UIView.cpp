// UIView: creation, hierarchy, geometry, appearance, tint and traits, hit-testing, drawing,
// descriptions and the private keys. Layout and constraints are in UIView+Layout.cpp.
#include "UIKit/UIView.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/Layout/LayoutEngine.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIView_internal.h"
#include "UIKit/UIWindow.h"

namespace {

using S = UIView::sel;

bool gAnimationsEnabled = true;

std::string num(CGFloat v) { return CGFloatText(v); }

// Whether the view's class draws (its drawRect: is not UIView's).
bool drawsItself(UIView* v) {
    return objc::lookUpImp(v->isa, S::drawRect) != objc::lookUpImp(UIView::class_(), S::drawRect);
}

// The set-up shared by initWithFrame: and initWithCoder:: the backing layer of +layerClass.
void makeLayer(UIView* self) {
    if (self->layer_) return;
    Class layerClass = objc::send(static_cast<id>(self->isa), S::layerClass);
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
UIViewController* movingChildController(UIView* view) {
    UIViewController* vc = uikit::viewControllerForView(view);
    if (!vc || vc->appearanceManaged_) return nullptr;
    Ref<UIViewController> parent = vc->parent_.lock();
    if (!parent || !objc::send(parent.get(), UIViewController::sel::shouldAutomaticallyForwardAppearanceMethods))
        return nullptr;
    return vc;
}

bool controllerShows(UIViewController* vc) {
    return vc->appearState_ == UIViewControllerAppeared || vc->appearState_ == UIViewControllerAppearing;
}

// willMoveToWindow: down the subtree. A child controller's view entering a window while its parent
// shows begins the child's appearance, one leaving its window while the child shows begins its
// disappearance, before the view hears of the move (the parent's forwarding covers the children
// already in place when the parent itself appears).
void willMoveToWindowRecursive(UIView* v, UIView* newWindow) {
    if (!v->viewDelegate_.expired()) {
        if (UIViewController* vc = movingChildController(v)) {
            Ref<UIViewController> keep(vc);
            Ref<UIViewController> parent = vc->parent_.lock();
            if (newWindow && !v->windowValue() && controllerShows(parent.get()))
                uikit::beginAppearance(vc, true, false);
            else if (!newWindow && v->windowValue() && controllerShows(vc))
                uikit::beginAppearance(vc, false, false);
        }
    }
    objc::send(v, S::willMoveToWindow, newWindow);
    std::vector<Ref<UIView>> subs = v->subviews_;
    for (auto& sub : subs) willMoveToWindowRecursive(sub.get(), newWindow);
}

// didMoveToWindow down the subtree: a child controller in transition ends it on the next turn of the
// main queue.
void didMoveToWindowRecursive(UIView* v) {
    if (!v->viewDelegate_.expired()) {
        if (UIViewController* vc = movingChildController(v)) {
            int st = vc->appearState_;
            if (st == UIViewControllerAppearing || st == UIViewControllerDisappearing) {
                Ref<UIViewController> keep(vc);
                uikit::afterTransition([keep] { uikit::endAppearance(keep.get()); });
            }
        }
    }
    objc::send(v, S::didMoveToWindow);
    std::vector<Ref<UIView>> subs = v->subviews_;
    for (auto& sub : subs) didMoveToWindowRecursive(sub.get());
}

// tintColorDidChange to the view and every descendant that inherits its tint colour.
void tintChanged(UIView* v) {
    objc::send(v, S::tintColorDidChange);
    std::vector<Ref<UIView>> subs = v->subviews_;
    for (auto& sub : subs)
        if (!sub->tintColor_) tintChanged(sub.get());
}

// The same after the adjustment mode changed: every descendant that inherits the mode.
void tintModeChanged(UIView* v) {
    objc::send(v, S::tintColorDidChange);
    std::vector<Ref<UIView>> subs = v->subviews_;
    for (auto& sub : subs)
        if (sub->tintAdjustmentMode_ == UIViewTintAdjustmentModeAutomatic) tintModeChanged(sub.get());
}

void traitsChanged(UIView* v, UITraitCollection* previous) {
    objc::send(v, S::traitCollectionDidChange, previous);
    uikit::relayTraitsToViewDelegate(v, previous);
    std::vector<Ref<UIView>> subs = v->subviews_;
    for (auto& sub : subs) traitsChanged(sub.get(), previous);
}

bool sameColor(UIColor* a, UIColor* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return objc::send(a, NSObject::sel::isEqual, static_cast<id>(b));
}

// Resigns the first responder when it is a view of the subtree that leaves its window.
void resignFirstResponderInside(UIView* root) {
    Ref<UIResponder> first = UIResponder::currentFirstResponder();
    auto* v = objc::dyn<UIView>(first.get());
    if (v && (v == root || objc::send(v, S::isDescendantOfView, root))) objc::send(v, UIResponder::sel::resignFirstResponder);
}

// Classic autoresizing: subviews follow a change of the superview's bounds size.
void resizeSubviews(UIView* self, CGSize oldSize) {
    if (!self->autoresizesSubviews_) return;
    CGSize now = self->layer_ ? self->layer_->bounds().size : CGSizeZero;
    std::vector<Ref<UIView>> subs = self->subviews_;
    for (auto& sub : subs) {
        unsigned long mask = sub->autoresizingMask_;
        if (!mask) continue;
        CGRect f = objc::send(sub.get(), S::frame);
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
        if (nf != f) objc::send(sub.get(), S::setFrame, nf);
    }
}

// After the bounds size changed: autoresizing, layout, and display for redraw content.
void boundsSizeChanged(UIView* self, CGSize oldSize) {
    resizeSubviews(self, oldSize);
    objc::send(self, S::setNeedsLayout);
    if (self->contentMode_ == UIViewContentModeRedraw || drawsItself(self)) objc::send(self, S::setNeedsDisplay);
}

std::string autoresizeText(unsigned long m) {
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

void describeTree(UIView* v, int depth, std::string& out) {
    for (int i = 0; i < depth; ++i) out += "   | ";
    Ref<NSString> d = objc::send(v, NSObject::sel::description);
    out += d ? d->utf8() : std::string("(null)");
    out += "\n";
    std::vector<Ref<UIView>> subs = v->subviews_;
    for (auto& sub : subs) describeTree(sub.get(), depth + 1, out);
}

// Puts the subview's layer at the place matching its index among the subviews.
void placeLayer(UIView* self, UIView* view, size_t index) {
    if (!view->layer_ || !self->layer_) return;
    auto& subs = self->subviews_;
    if (index + 1 < subs.size() && subs[index + 1]->layer_ && subs[index + 1]->layer_->superlayer() == self->layer_.get())
        self->layer_->insertSublayerBelow(view->layer_, subs[index + 1]->layer_);
    else
        self->layer_->addSublayer(view->layer_);
}

// Inserts (or moves) a subview at an index of the receiver's list, with the platform's messages.
void insertSubview(UIView* self, UIView* view, size_t index) {
    if (!view) return;
    if (view == self || objc::send(self, S::isDescendantOfView, view))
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
    Ref<UIColor> oldTint = view->tintColor_ ? Ref<UIColor>() : objc::send(view, S::tintColor);
    Ref<UITraitCollection> oldTraits = oldWindow != newWindow ? objc::send(view, S::traitCollection) : nullptr;

    objc::send(view, S::willMoveToSuperview, self);
    if (oldWindow != newWindow) willMoveToWindowRecursive(view, static_cast<UIView*>(newWindow));
    if (oldSuper) {
        if (oldWindow != newWindow) resignFirstResponderInside(view);
        objc::send(oldSuper, S::willRemoveSubview, view);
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
    objc::send(view, S::didMoveToSuperview);
    objc::send(self, S::didAddSubview, view);
    if (!view->tintColor_) {
        Ref<UIColor> now = objc::send(view, S::tintColor);
        if (!sameColor(oldTint, now)) tintChanged(view);
    }
    if (oldWindow != newWindow) {
        Ref<UITraitCollection> now = objc::send(view, S::traitCollection);
        if (!(oldTraits && now && oldTraits->values() == now->values())) traitsChanged(view, oldTraits);
    }
    objc::send(view, S::setNeedsLayout);
}

}  // namespace

namespace uikit {

void relayToViewDelegate(UIView* view, const objc::Sel<void()>& controllerSel) {
    Ref<NSObject> d = view->viewDelegate_.lock();
    if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, controllerSel.sel())) objc::send(d.get(), controllerSel);
}

void relayTraitsToViewDelegate(UIView* view, UITraitCollection* previous) {
    static const auto& traits = UIViewController::sel::traitCollectionDidChange;
    Ref<NSObject> d = view->viewDelegate_.lock();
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

// Named bodies of UIView's methods (the others are still blocks in the table below).
struct UIView::Impl {
    // The layer's display: drawRect: into a cleared image context at the view's scale; the image
    // becomes the layer's contents through setContents:. Views that do not draw keep their contents.
    static void displayLayer(UIView* self, CALayer* layer) {
        if (layer != self->layer_.get() || !drawsItself(self)) return;
        CGRect b = objc::send(self, sel::bounds);
        if (b.size.width <= 0 || b.size.height <= 0) {
            objc::send(layer, CALayer::sel::setContents, static_cast<id>(nullptr));
            return;
        }
        CGFloat scale = objc::send(self, sel::contentScaleFactor);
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
    }
};

OBJC_IMPLEMENTATION(UIView) {
    uikit::registerLayoutMethods(cls);
    // Class methods ----------------------------------------------------------------------------
    objc::addClassMethod(cls, sel::layerClass, [](id) { return CALayer::class_(); });
    objc::addClassMethod(cls, sel::requiresConstraintBasedLayout, [](id) { return NO; });
    objc::addClassMethod(cls, sel::areAnimationsEnabled, [](id) { return gAnimationsEnabled; });
    objc::addClassMethod(cls, sel::setAnimationsEnabled, [](id, bool e) { gAnimationsEnabled = e; });
    objc::addClassMethod(cls, sel::animateWithDuration_animations, [](id, double, std::function<void()> a) {
        if (a) a();
    });
    objc::addClassMethod(cls, sel::animateWithDuration_animations_completion,
                         [](id, double, std::function<void()> a, std::function<void(bool)> done) {
                             if (a) a();
                             // There is no animation: the changes are in place now, and the
                             // completion runs once, finished, on the next turn of the main queue.
                             if (done)
                                 dispatch_async(dispatch_get_main_queue(), [done = std::move(done)] { done(YES); });
                         });
    objc::addClassMethod(cls, sel::performWithoutAnimation, [](id, std::function<void()> a) {
        if (a) a();
    });

    // Initialisers -----------------------------------------------------------------------------
    objc::addMethod(cls, sel::initWithFrame, [](UIView* self, CGRect frame) -> Ref<UIView> {
        Ref<NSObject> r = objc::sendSuper(self, UIView::class_(), NSObject::sel::init);
        if (!r) return nil;
        makeLayer(self);
        objc::send(self, sel::setFrame, frame);
        return Ref<UIView>(self);
    });
    objc::addMethod(cls, NSObject::sel::init,
                    [](UIView* self) -> Ref<NSObject> { return objc::send(self, sel::initWithFrame, CGRectZero); });
    objc::addMethod(cls, sel::initWithCoder, [](UIView* self, NSCoder* coder) -> Ref<UIView> {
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
    });
    objc::addMethod(cls, sel::layer, [](UIView* self) { return self->layer_.get(); });

    // Responder chain: the view's controller (when it is a controller's root view), then the superview.
    objc::addMethod(cls, UIResponder::sel::nextResponder, [](UIView* self) -> Ref<UIResponder> {
        if (Ref<NSObject> vc = self->viewDelegate_.lock())
            if (auto* r = objc::dyn<UIResponder>(vc.get())) return Ref<UIResponder>(r);
        return Ref<UIResponder>(self->superview_);
    });

    // Hierarchy --------------------------------------------------------------------------------
    objc::addMethod(cls, sel::superview, [](UIView* self) { return self->superview_; });
    objc::addMethod(cls, sel::subviews, [](UIView* self) -> Ref<NSArray> {
        NSArray::Items items(self->subviews_.begin(), self->subviews_.end());
        return NSArray::arrayWithVector(std::move(items));
    });
    objc::addMethod(cls, sel::window, [](UIView* self) -> UIView* { return self->windowValue(); });
    objc::addMethod(cls, sel::addSubview, [](UIView* self, UIView* v) {
        if (v) insertSubview(self, v, self->subviews_.size());
    });
    objc::addMethod(cls, sel::insertSubview_atIndex, [](UIView* self, UIView* v, long i) {
        insertSubview(self, v, size_t(std::max(0L, i)));
    });
    auto indexOf = [](UIView* self, UIView* v) -> long {
        for (size_t i = 0; i < self->subviews_.size(); ++i)
            if (self->subviews_[i].get() == v) return long(i);
        return -1;
    };
    objc::addMethod(cls, sel::insertSubview_aboveSubview, [indexOf](UIView* self, UIView* v, UIView* sibling) {
        long i = indexOf(self, sibling);
        insertSubview(self, v, i < 0 ? self->subviews_.size() : size_t(i + 1));
    });
    objc::addMethod(cls, sel::insertSubview_belowSubview, [indexOf](UIView* self, UIView* v, UIView* sibling) {
        long i = indexOf(self, sibling);
        insertSubview(self, v, i < 0 ? self->subviews_.size() : size_t(i));
    });
    objc::addMethod(cls, sel::bringSubviewToFront, [indexOf](UIView* self, UIView* v) {
        if (indexOf(self, v) >= 0) insertSubview(self, v, self->subviews_.size());
    });
    objc::addMethod(cls, sel::sendSubviewToBack, [indexOf](UIView* self, UIView* v) {
        if (indexOf(self, v) >= 0) insertSubview(self, v, 0);
    });
    objc::addMethod(cls, sel::exchangeSubviewAtIndex_withSubviewAtIndex, [](UIView* self, long a, long b) {
        long n = long(self->subviews_.size());
        if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
        std::swap(self->subviews_[size_t(a)], self->subviews_[size_t(b)]);
        for (auto& s : self->subviews_)
            if (s->layer_ && self->layer_) self->layer_->addSublayer(s->layer_);
    });
    objc::addMethod(cls, sel::removeFromSuperview, [](UIView* self) {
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
    });
    objc::addMethod(cls, sel::isDescendantOfView, [](UIView* self, UIView* v) {
        if (!v) return NO;
        for (UIView* s = self; s; s = s->superview_)
            if (s == v) return YES;
        return NO;
    });
    objc::addMethod(cls, sel::viewWithTag, [](UIView* self, long tag) -> UIView* {
        if (self->tag_ == tag) return self;
        for (auto& s : self->subviews_)
            if (UIView* found = objc::send(s.get(), sel::viewWithTag, tag)) return found;
        return nullptr;
    });
    objc::addMethod(cls, sel::didAddSubview, [](UIView*, UIView*) {});
    objc::addMethod(cls, sel::willRemoveSubview, [](UIView*, UIView*) {});
    objc::addMethod(cls, sel::willMoveToSuperview, [](UIView*, UIView*) {});
    objc::addMethod(cls, sel::didMoveToSuperview, [](UIView*) {});
    objc::addMethod(cls, sel::willMoveToWindow, [](UIView*, UIView*) {});
    objc::addMethod(cls, sel::didMoveToWindow, [](UIView*) {});

    // Geometry ---------------------------------------------------------------------------------
    objc::addMethod(cls, sel::frame, [](UIView* self) { return self->layer_ ? self->layer_->frame() : CGRectZero; });
    objc::addMethod(cls, sel::setFrame, [](UIView* self, CGRect f) {
        if (!self->layer_) return;
        CGSize old = self->layer_->bounds().size;
        self->layer_->setFrame(f);
        CGSize now = self->layer_->bounds().size;
        uikit::markLayoutDirty(self);
        if (old != now) boundsSizeChanged(self, old);
    });
    objc::addMethod(cls, sel::bounds, [](UIView* self) { return self->layer_ ? self->layer_->bounds() : CGRectZero; });
    objc::addMethod(cls, sel::setBounds, [](UIView* self, CGRect b) {
        if (!self->layer_) return;
        CGSize old = self->layer_->bounds().size;
        self->layer_->setBounds(b);
        CGSize now = self->layer_->bounds().size;
        uikit::markLayoutDirty(self);
        if (old != now) boundsSizeChanged(self, old);
    });
    objc::addMethod(cls, sel::center, [](UIView* self) { return self->layer_ ? self->layer_->position() : CGPointZero; });
    objc::addMethod(cls, sel::setCenter, [](UIView* self, CGPoint c) {
        if (!self->layer_) return;
        self->layer_->setPosition(c);
        uikit::markLayoutDirty(self);
    });
    objc::addMethod(cls, sel::transform, [](UIView* self) {
        return self->layer_ ? self->layer_->affineTransform() : CGAffineTransformIdentity;
    });
    objc::addMethod(cls, sel::setTransform, [](UIView* self, CGAffineTransform t) {
        if (self->layer_) self->layer_->setAffineTransform(t);
    });
    objc::addMethod(cls, sel::contentScaleFactor, [](UIView* self) {
        return self->contentScaleFactor_ > 0 ? self->contentScaleFactor_ : UIScreen::deviceProfile().scale;
    });
    objc::addMethod(cls, sel::setContentScaleFactor, [](UIView* self, CGFloat s) {
        self->contentScaleFactor_ = s;
        if (self->layer_ && s > 0) self->layer_->setContentsScale(s);
    });

    // Conversions go through the layers; a nil view means the window (the top view without one).
    auto target = [](UIView* self, UIView* v) -> CALayer* {
        if (v) return v->layer_.get();
        UIView* w = self->windowValue();
        return w ? w->layer_.get() : self->rootView()->layer_.get();
    };
    objc::addMethod(cls, sel::convertPoint_toView, [target](UIView* self, CGPoint p, UIView* v) {
        if (!self->layer_) return p;
        return self->layer_->convertPointToLayer(p, target(self, v));
    });
    objc::addMethod(cls, sel::convertPoint_fromView, [target](UIView* self, CGPoint p, UIView* v) {
        if (!self->layer_) return p;
        return self->layer_->convertPointFromLayer(p, target(self, v));
    });
    objc::addMethod(cls, sel::convertRect_toView, [target](UIView* self, CGRect r, UIView* v) {
        if (!self->layer_) return r;
        return self->layer_->convertRectToLayer(r, target(self, v));
    });
    objc::addMethod(cls, sel::convertRect_fromView, [target](UIView* self, CGRect r, UIView* v) {
        if (!self->layer_) return r;
        return self->layer_->convertRectFromLayer(r, target(self, v));
    });
    // Coordinate spaces: views, or the screen (whose space holds the windows' frames).
    objc::addMethod(cls, sel::convertRect_toCoordinateSpace, [](UIView* self, CGRect r, id space) {
        if (auto* v = objc::dyn<UIView>(space)) return objc::send(self, sel::convertRect_toView, r, v);
        CGRect inWindow = objc::send(self, sel::convertRect_toView, r, static_cast<UIView*>(nullptr));
        if (UIWindow* w = self->windowValue()) {
            CGRect wf = objc::send(static_cast<UIView*>(w), sel::frame);
            inWindow.origin.x += wf.origin.x;
            inWindow.origin.y += wf.origin.y;
        }
        return inWindow;
    });
    objc::addMethod(cls, sel::convertRect_fromCoordinateSpace, [](UIView* self, CGRect r, id space) {
        if (auto* v = objc::dyn<UIView>(space)) return objc::send(self, sel::convertRect_fromView, r, v);
        if (UIWindow* w = self->windowValue()) {
            CGRect wf = objc::send(static_cast<UIView*>(w), sel::frame);
            r.origin.x -= wf.origin.x;
            r.origin.y -= wf.origin.y;
        }
        return objc::send(self, sel::convertRect_fromView, r, static_cast<UIView*>(nullptr));
    });

    // Appearance -------------------------------------------------------------------------------
    objc::addMethod(cls, sel::isHidden, [](UIView* self) { return self->layer_ && self->layer_->isHidden(); });
    objc::addMethod(cls, sel::setHidden, [](UIView* self, bool h) {
        if (self->layer_) self->layer_->setHidden(h);
    });
    objc::addMethod(cls, sel::alpha, [](UIView* self) { return self->layer_ ? CGFloat(self->layer_->opacity()) : 1.0; });
    objc::addMethod(cls, sel::setAlpha, [](UIView* self, CGFloat a) {
        if (self->layer_) self->layer_->setOpacity(float(std::clamp(a, 0.0, 1.0)));
    });
    objc::addMethod(cls, sel::isOpaque, [](UIView* self) { return self->layer_ && self->layer_->isOpaque(); });
    objc::addMethod(cls, sel::setOpaque, [](UIView* self, bool o) {
        if (self->layer_) self->layer_->setOpaque(o);
    });
    objc::addMethod(cls, sel::clipsToBounds, [](UIView* self) { return self->layer_ && self->layer_->masksToBounds(); });
    objc::addMethod(cls, sel::setClipsToBounds, [](UIView* self, bool c) {
        if (self->layer_) self->layer_->setMasksToBounds(c);
    });
    // The colour lives in the layer: a colour set on the layer directly reads back here.
    objc::addMethod(cls, sel::backgroundColor, [](UIView* self) -> Ref<UIColor> {
        CGColor* layerColor = self->layer_ ? self->layer_->backgroundColor() : nullptr;
        if (!layerColor) return nil;
        if (self->backgroundColor_ && self->backgroundColor_->CGColor() == layerColor) return self->backgroundColor_;
        return UIColor::colorWithCGColor(layerColor);
    });
    objc::addMethod(cls, sel::setBackgroundColor, [](UIView* self, UIColor* c) {
        self->backgroundColor_ = c;
        if (self->layer_) {
            Ref<CGColor> cg = c ? c->CGColor() : nullptr;
            self->layer_->setBackgroundColor(cg.get());
        }
    });
    objc::addMethod(cls, sel::contentMode, [](UIView* self) { return self->contentMode_; });
    objc::addMethod(cls, sel::setContentMode, [](UIView* self, long m) {
        self->contentMode_ = m;
        static const char* gravities[] = {"resize", "resizeAspect", "resizeAspectFill", "resize", "center",
                                          "bottom", "top", "left", "right", "bottomLeft", "bottomRight",
                                          "topLeft", "topRight"};
        if (self->layer_ && m >= 0 && m <= 12) {
            Ref<NSString> gravity = NSStr(gravities[m]);
            self->layer_->setContentsGravity(gravity);
        }
    });
    objc::addMethod(cls, sel::tag, [](UIView* self) { return self->tag_; });
    objc::addMethod(cls, sel::setTag, [](UIView* self, long t) { self->tag_ = t; });
    objc::addMethod(cls, sel::isUserInteractionEnabled, [](UIView* self) { return self->userInteractionEnabled_; });
    objc::addMethod(cls, sel::setUserInteractionEnabled, [](UIView* self, bool e) { self->userInteractionEnabled_ = e; });
    objc::addMethod(cls, sel::isMultipleTouchEnabled, [](UIView* self) { return self->multipleTouchEnabled_; });
    objc::addMethod(cls, sel::setMultipleTouchEnabled, [](UIView* self, bool e) { self->multipleTouchEnabled_ = e; });
    objc::addMethod(cls, sel::isExclusiveTouch, [](UIView* self) { return self->exclusiveTouch_; });
    objc::addMethod(cls, sel::setExclusiveTouch, [](UIView* self, bool e) { self->exclusiveTouch_ = e; });
    objc::addMethod(cls, sel::maskView, [](UIView* self) { return self->maskView_; });
    objc::addMethod(cls, sel::setMaskView, [](UIView* self, UIView* m) {
        self->maskView_ = m;
        if (self->layer_) self->layer_->setMask(m ? m->layer_.get() : nullptr);
    });
    objc::addMethod(cls, sel::semanticContentAttribute, [](UIView* self) { return self->semanticContentAttribute_; });
    objc::addMethod(cls, sel::setSemanticContentAttribute, [](UIView* self, long a) { self->semanticContentAttribute_ = a; });
    objc::addMethod(cls, sel::autoresizesSubviews, [](UIView* self) { return self->autoresizesSubviews_; });
    objc::addMethod(cls, sel::setAutoresizesSubviews, [](UIView* self, bool a) {
        self->autoresizesSubviews_ = a;
        uikit::markLayoutDirty(self);
    });
    objc::addMethod(cls, sel::autoresizingMask, [](UIView* self) { return self->autoresizingMask_; });
    objc::addMethod(cls, sel::setAutoresizingMask, [](UIView* self, unsigned long m) {
        self->autoresizingMask_ = m;
        uikit::markLayoutDirty(self);
    });

    // Tint -------------------------------------------------------------------------------------
    objc::addMethod(cls, sel::tintAdjustmentMode, [](UIView* self) -> long {
        if (self->tintAdjustmentMode_ != UIViewTintAdjustmentModeAutomatic) return self->tintAdjustmentMode_;
        if (self->superview_) return objc::send(self->superview_, sel::tintAdjustmentMode);
        return UIViewTintAdjustmentModeNormal;
    });
    objc::addMethod(cls, sel::setTintAdjustmentMode, [](UIView* self, long m) {
        long before = objc::send(self, sel::tintAdjustmentMode);
        self->tintAdjustmentMode_ = m;
        long after = objc::send(self, sel::tintAdjustmentMode);
        if (before != after) tintModeChanged(self);
    });
    objc::addMethod(cls, sel::tintColor, [](UIView* self) -> Ref<UIColor> {
        if (objc::send(self, sel::tintAdjustmentMode) == UIViewTintAdjustmentModeDimmed)
            return UIColor::colorWithWhite(0.56, 1);
        if (self->tintColor_) return self->tintColor_;
        if (self->superview_) return objc::send(self->superview_, sel::tintColor);
        return UIColor::systemBlueColor();
    });
    objc::addMethod(cls, sel::setTintColor, [](UIView* self, UIColor* c) {
        Ref<UIColor> before = objc::send(self, sel::tintColor);
        self->tintColor_ = c;
        Ref<UIColor> after = objc::send(self, sel::tintColor);
        if (!sameColor(before, after)) tintChanged(self);
    });
    objc::addMethod(cls, sel::tintColorDidChange, [](UIView*) {});

    // Traits: the window's (its scene's, else the screen's).
    objc::addMethod(cls, sel::traitCollection, [](UIView* self) -> Ref<UITraitCollection> {
        UIWindow* w = self->windowValue();
        if (w && static_cast<UIView*>(w) != self) return objc::send(static_cast<UIView*>(w), sel::traitCollection);
        return UIScreen::mainScreen()->traitCollection();
    });
    objc::addMethod(cls, sel::traitCollectionDidChange, [](UIView*, UITraitCollection*) {});

    // Hit-testing ------------------------------------------------------------------------------
    objc::addMethod(cls, sel::pointInside_withEvent, [](UIView* self, CGPoint p, UIEvent*) {
        return CGRectContainsPoint(objc::send(self, sel::bounds), p);
    });
    objc::addMethod(cls, sel::hitTest_withEvent, [](UIView* self, CGPoint p, UIEvent* e) -> UIView* {
        if (!self->userInteractionEnabled_ || objc::send(self, sel::isHidden) || objc::send(self, sel::alpha) < double(0.01f))
            return nullptr;
        if (!objc::send(self, sel::pointInside_withEvent, p, e)) return nullptr;
        std::vector<Ref<UIView>> subs = self->subviews_;
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            CGPoint q = objc::send(it->get(), sel::convertPoint_fromView, p, self);
            if (UIView* hit = objc::send(it->get(), sel::hitTest_withEvent, q, e)) return hit;
        }
        return self;
    });

    // Drawing ----------------------------------------------------------------------------------
    objc::addMethod(cls, sel::setNeedsDisplay, [](UIView* self) {
        if (self->layer_) self->layer_->setNeedsDisplay();
    });
    objc::addMethod(cls, sel::setNeedsDisplayInRect, [](UIView* self, CGRect) {
        if (self->layer_) self->layer_->setNeedsDisplay();
    });
    objc::addMethod(cls, sel::drawRect, [](UIView*, CGRect) {});
    objc::methods(cls, {objc::method<&Impl::displayLayer>(CALayer::sel::displayLayer)});
    objc::addMethod(cls, sel::drawViewHierarchyInRect_afterScreenUpdates, [](UIView* self, CGRect rect, bool after) {
        if (after) objc::send(self, sel::layoutIfNeeded);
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
    });
    objc::addMethod(cls, sel::snapshotViewAfterScreenUpdates, [](UIView* self, bool after) -> Ref<UIView> {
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
    });

    // Layer delegate: no implicit actions.
    objc::addMethod(cls, CALayer::sel::actionForLayer_forKey,
                    [](UIView*, CALayer*, NSString*) -> Ref<NSObject> { return nil; });

    // Gesture recognisers (stored) -------------------------------------------------------------
    objc::addMethod(cls, sel::gestureRecognizers, [](UIView* self) -> Ref<NSArray> {
        if (!self->gestureRecognizers_ || self->gestureRecognizers_->count() == 0) return nil;
        return NSArray::arrayWithArray(self->gestureRecognizers_);
    });
    objc::addMethod(cls, sel::setGestureRecognizers, [](UIView* self, NSArray* a) {
        self->gestureRecognizers_ = a ? NSMutableArray::arrayWithArray(a) : nullptr;
    });
    objc::addMethod(cls, sel::addGestureRecognizer, [](UIView* self, id g) {
        if (!g) return;
        if (!self->gestureRecognizers_) self->gestureRecognizers_ = NSMutableArray::array();
        if (self->gestureRecognizers_->indexOfObjectIdenticalTo(g) == NSNotFound) self->gestureRecognizers_->addObject(g);
    });
    objc::addMethod(cls, sel::removeGestureRecognizer, [](UIView* self, id g) {
        if (self->gestureRecognizers_ && g) self->gestureRecognizers_->removeObjectIdenticalTo(g);
    });

    // Accessibility: the frame in screen coordinates unless one was set.
    objc::addMethod(cls, sel::accessibilityFrame, [](UIView* self) -> CGRect {
        if (UIAccessibilityHasStoredFrame(self)) {
            IMP base = objc::lookUpImp(NSObject::class_(), sel::accessibilityFrame.sel());
            return objc::Imp<CGRect()>(base)(self, sel::accessibilityFrame.sel());
        }
        CGRect b = objc::send(self, sel::bounds);
        return objc::send(self, sel::convertRect_toCoordinateSpace, b, static_cast<id>(UIScreen::mainScreen()));
    });

    // Private keys -----------------------------------------------------------------------------
    objc::addMethod(cls, sel::_viewDelegate, [](UIView* self) { return self->viewDelegate_.lock(); });
    objc::addMethod(cls, sel::_setViewDelegate,
                    [](UIView* self, id vc) { self->viewDelegate_ = static_cast<NSObject*>(vc); });
    objc::addMethod(cls, sel::recursiveDescription, [](UIView* self) -> Ref<NSString> {
        std::string out;
        describeTree(self, 0, out);
        if (!out.empty()) out.pop_back();
        return NSStr(out);
    });

    // Description ------------------------------------------------------------------------------
    objc::addMethod(cls, NSObject::sel::description, [](UIView* self) -> Ref<NSString> {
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
    });
}
