// CALayer: properties, the tree, geometry, display and layout, hit-testing, key-value coding and
// descriptions. Rendering lives in CALayer+Render.cpp, animations in CAAnimation.cpp.
#include "QuartzCore/CALayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer+Actions.h"
#include "QuartzCore/CALayer_internal.h"
#include "objc/ScopedValue.h"

// Keeps a layer's plain values in p_ and everything about its place in a tree, its delegate, flags
// and animations in tree_, which stays null until something needs it. The work is done by static
// functions of Impl that the tables at the end register as messages; they reach overridable steps
// through objc::send, so that a subclass's version runs. Insertions all pass through insertAt, and
// need for layout is marked up the superlayer chain and cleared on the way down by layoutIfNeeded.
// Frames, conversions and hit-testing all rest on transformToSuperlayer.
NSString* const kCAGravityCenter = NSString::literal("center");
NSString* const kCAGravityTop = NSString::literal("top");
NSString* const kCAGravityBottom = NSString::literal("bottom");
NSString* const kCAGravityLeft = NSString::literal("left");
NSString* const kCAGravityRight = NSString::literal("right");
NSString* const kCAGravityTopLeft = NSString::literal("topLeft");
NSString* const kCAGravityTopRight = NSString::literal("topRight");
NSString* const kCAGravityBottomLeft = NSString::literal("bottomLeft");
NSString* const kCAGravityBottomRight = NSString::literal("bottomRight");
NSString* const kCAGravityResize = NSString::literal("resize");
NSString* const kCAGravityResizeAspect = NSString::literal("resizeAspect");
NSString* const kCAGravityResizeAspectFill = NSString::literal("resizeAspectFill");
NSString* const kCAFilterNearest = NSString::literal("nearest");
NSString* const kCAFilterLinear = NSString::literal("linear");
NSString* const kCAFilterTrilinear = NSString::literal("trilinear");

// presentationLayer evaluates animations at this time, so times compared with an animation's have
// to come from the same clock.
double CACurrentMediaTime() { return objc::clock::uptimeSeconds(); }

// What is set here is also what defaultValueForKey reports, since it reads the values of a fresh
// instance.
CALayer::CALayer() {
    p_.contentsGravity = kCAGravityResize;
    p_.minificationFilter = kCAFilterLinear;
    p_.magnificationFilter = kCAFilterLinear;
    CGColor* black = CGColorGetConstantColor(kCGColorBlack);
    p_.shadowColor = black;
    p_.borderColor = black;
}

// Sublayers can outlive this layer when something else holds them. Their superlayer is a plain
// pointer, so it is cleared before the tree goes; otherwise it would point to freed memory.
CALayer::~CALayer() {
    if (tree_) {
        for (auto& s : tree_->sublayers)
            if (s->tree_) s->tree_->superlayer = nullptr;
        delete tree_;
    }
}

Ref<CALayer> CALayer::layer() { return objc::send(static_cast<id>(class_()), sel::layer); }
Ref<NSObject> CALayer::defaultValueForKey(NSString* key) {
    return objc::send(static_cast<id>(class_()), sel::defaultValueForKey, key);
}

namespace ca {

// One name for all value types, so that a setter can wrap its old value for didChange without
// choosing the class itself; the overload picks the number or value object that matches.
Ref<NSObject> box(CGFloat v) { return NSNumber::numberWithDouble(v); }
Ref<NSObject> box(float v) { return NSNumber::numberWithFloat(v); }
Ref<NSObject> box(bool v) { return NSNumber::numberWithBool(v); }
Ref<NSObject> box(unsigned long v) { return NSNumber::numberWithUnsignedInteger(v); }
Ref<NSObject> box(CGRect v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CGPoint v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CGSize v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CATransform3D v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CGAffineTransform v) { return NSValue::valueWith(v); }
// The cast is not checked: the object has to be an NSObject.
Ref<NSObject> box(id v) { return Ref<NSObject>(static_cast<NSObject*>(v)); }

// Called after the new value is stored, with the boxed old one. It asks the layer for the key's
// action and either adds it as an animation or runs it.
void didChange(CALayer* layer, NSString* key, const Ref<NSObject>& oldValue) {
    Ref<NSObject> action = objc::send(layer, CALayer::sel::actionForKey, key);
    // NSNull is an explicit answer of "no action"; it differs from null only in actionForKey,
    // where it ends the search.
    if (!action || objc::isKindOf<NSNull>(action.get())) return;
    if (auto* anim = objc::dyn<CAAnimation>(action.get())) {
        // The same action object may be handed out for many changes, so the key path and start
        // value are filled into a copy and do not stick to the original.
        Ref<CAAnimation> copy = anim->copyAnimation();
        if (auto* basic = objc::dyn<CABasicAnimation>(copy.get())) {
            if (!basic->keyPath()) basic->setKeyPath(key);
            // The animation starts from the value before the change and runs to the one the layer
            // now has. One that brings its own start, or a relative change, is left as it is.
            if (!basic->fromValue() && !basic->byValue()) basic->setFromValue(oldValue);
        }
        objc::send(layer, CALayer::sel::addAnimation_forKey, copy.get(), key);
    } else if (objc::send(action.get(), NSObject::sel::respondsToSelector, CALayer::sel::runActionForKey.sel())) {
        objc::send(action.get(), CALayer::sel::runActionForKey, key, static_cast<id>(layer), static_cast<NSDictionary*>(nullptr));
    }
}

}  // namespace ca

namespace {

using S = CALayer::sel;

std::string num(double v) { return CGFloatText(v); }

// Whether the delegate answers a message.
bool delegateResponds(const Ref<NSObject>& d, SEL message) {
    // A delegate that was not set or is gone by now answers nothing, so callers need no null check
    // of their own.
    return d && objc::send(d.get(), NSObject::sel::respondsToSelector, message);
}

// The point about which a layer's sublayerTransform applies: its anchor point, in its coordinates.
CGPoint anchorInBounds(CGRect b, CGPoint anchor) {
    return {b.origin.x + anchor.x * b.size.width, b.origin.y + anchor.y * b.size.height};
}

// A transform applied about a point: move the point to the origin, transform, move back.
CGAffineTransform about(CGPoint a, CGAffineTransform m) {
    return CGAffineTransformConcat(CGAffineTransformConcat(CGAffineTransformMakeTranslation(-a.x, -a.y), m),
                                   CGAffineTransformMakeTranslation(a.x, a.y));
}

// The vertical flip of a geometryFlipped layer's sublayers, within its bounds.
CGAffineTransform flipWithin(CGRect b) { return CGAffineTransformMake(1, 0, 0, -1, 0, 2 * b.origin.y + b.size.height); }

// The keys whose default value comes from a fresh layer (every layer class's animatable keys).
constexpr const char* kKeysWithDefaults[] = {
    "anchorPoint", "anchorPointZ", "bounds", "position", "zPosition", "transform", "sublayerTransform",
    "masksToBounds", "contentsGravity", "contentsRect", "contentsCenter", "contentsScale", "rasterizationScale",
    "borderWidth", "borderColor", "cornerRadius", "maskedCorners", "shadowColor", "shadowOpacity", "shadowOffset",
    "shadowRadius", "opacity", "hidden", "opaque", "doubleSided", "geometryFlipped", "needsDisplayOnBoundsChange",
    "shouldRasterize", "minificationFilter", "magnificationFilter", "minificationFilterBias",
    "allowsEdgeAntialiasing", "allowsGroupOpacity", "fillColor", "fillRule", "lineWidth", "miterLimit", "lineCap",
    "lineJoin", "lineDashPhase", "strokeStart", "strokeEnd", "startPoint", "endPoint", "type", "fontSize",
    "foregroundColor", "alignmentMode", "truncationMode", "wrapped", "allowsFontSubpixelQuantization"};

}  // namespace

// The door -----------------------------------------------------------------------------------------

CALayer::Tree& CALayer::Impl::ensureTree(CALayer* layer) {
    // Allocated on first need and freed by the destructor, so a layer without a superlayer,
    // sublayers or delegate can do without it. Code that only reads tests tree_ itself and takes
    // null as "nothing set".
    if (!layer->tree_) layer->tree_ = new Tree();
    return *layer->tree_;
}

void CALayer::Impl::markNeedsLayout(CALayer* layer) {
    // The layer marks itself, while its ancestors are told only that something below them waits;
    // they do not lay out their own sublayers because of it.
    ensureTree(layer).needsLayout = true;
    markSublayerNeedsLayout(layer->tree_->superlayer);
}

void CALayer::Impl::markSublayerNeedsLayout(CALayer* layer) {
    // Stops at the first ancestor already marked, because those above it were marked when it was;
    // repeated requests deep in a tree therefore cost little. ensureTree in the condition also
    // guarantees the tree that the body and the step use.
    for (CALayer* l = layer; l && !ensureTree(l).sublayerNeedsLayout; l = l->tree_->superlayer) l->tree_->sublayerNeedsLayout = true;
}

CGAffineTransform CALayer::Impl::transformToSuperlayer(CALayer* layer) {
    const Props& p = layer->p_;
    CGRect b = p.bounds;
    // Moves the anchor point to the origin, applies the transform there, then moves the origin to
    // the position. With bounds (0, 0, 100, 50), an anchor of (0.5, 0.5) and position (200, 100),
    // the corner (0, 0) goes to (-50, -25) and then to (150, 75). A scrolled bounds origin is
    // taken off in the first step.
    CGAffineTransform m = CGAffineTransformMakeTranslation(-b.origin.x - p.anchorPoint.x * b.size.width,
                                                           -b.origin.y - p.anchorPoint.y * b.size.height);
    if (!CATransform3DIsIdentity(p.transform))
        m = CGAffineTransformConcat(m, CATransform3DGetAffineTransform(p.transform));
    return CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(p.position.x, p.position.y));
}

// Copies the plain values only: sublayers, superlayer, delegate and animations live in the tree
// and stay behind.
void CALayer::Impl::copyProperties(CALayer* to, CALayer* from) {
    if (!from || from == to) return;
    to->p_ = from->p_;
    // The assignment above made both layers share one dictionary of extra values; a separate one
    // keeps a later write to the copy out of the original.
    if (from->p_.values) to->p_.values = NSMutableDictionary::dictionaryWithDictionary(from->p_.values);
}

namespace {
// The delegates' answer declared to give no action (CALayer+Actions.h).
std::atomic<IMP> gActionlessDelegateAnswer{nullptr};
}  // namespace

// The release here pairs with the acquiring load in wantsActions, which may run on another thread.
void quartzcore::setActionlessDelegateAnswer(IMP imp) { gActionlessDelegateAnswer.store(imp, std::memory_order_release); }

// A quick test made before a setter boxes its old value and calls didChange. Presentation copies
// and layers without a tree run no actions, nor does a transaction that has them disabled.
bool CALayer::Impl::wantsActions(CALayer* layer) {
    if (CATransaction::disableActions() || !layer->tree_ || layer->tree_->isPresentation) return false;
    if (layer->p_.actions) return true;
    Ref<NSObject> d = layer->tree_->delegate.lock();
    if (!d) return false;
    // Asking would find nothing where the layer asks as a layer does and its delegate answers with
    // the implementation declared to give no action.
    IMP silent = gActionlessDelegateAnswer.load(std::memory_order_acquire);
    // Asking can be spared only if all three hold: an answer has been declared, the layer uses
    // this class's own actionForKey, and the delegate's method is that very answer. If one fails,
    // the layer has to be asked.
    return !silent || !objc::answersWithOwn<&Impl::actionForKey>(layer, sel::actionForKey) ||
           objc::lookUpImp(d->isa, sel::actionForLayer_forKey) != silent;
}

// Geometry -------------------------------------------------------------------------------------------

// Bounds: a size change asks for display (needsDisplayOnBoundsChange) and layout.
CGRect CALayer::Impl::bounds(CALayer* self) { return self->p_.bounds; }
// The value is stored first, so that the display and layout requests and the action see the new
// bounds.
void CALayer::Impl::setBounds(CALayer* self, CGRect b) {
    CGRect old = self->p_.bounds;
    self->p_.bounds = b;
    // A change of the origin alone, as in scrolling, moves the sublayers without asking for layout
    // or display, though it can still run an action.
    if (old.size != b.size) {
        if (self->p_.needsDisplayOnBoundsChange) objc::send(self, sel::setNeedsDisplay);
        objc::send(self, sel::setNeedsLayout);
    }
    if (old != b && wantsActions(self)) ca::didChange(self, "bounds"_ns, ca::box(old));
}

// Frame: derived from bounds, anchor point, position and transform.
CGRect CALayer::Impl::frame(CALayer* self) {
    const Props& p = self->p_;
    CGRect b = p.bounds;
    // Without a transform the frame is the bounds' size placed by the anchor: position (60, 45)
    // with a size of 100 by 50 and a centered anchor gives (10, 20, 100, 50).
    if (CGAffineTransformIsIdentity(CATransform3DGetAffineTransform(p.transform)))
        return CGRectMake(p.position.x - p.anchorPoint.x * b.size.width, p.position.y - p.anchorPoint.y * b.size.height,
                          b.size.width, b.size.height);
    // Under a rotation this is the box around the turned layer: 100 by 50 turned by 90 degrees
    // reports 50 by 100.
    return CGRectApplyAffineTransform(b, transformToSuperlayer(self));
}
void CALayer::Impl::setFrame(CALayer* self, CGRect f) {
    // A negative width or height is turned into a positive one from the opposite corner, so the
    // bounds never get a negative size from here.
    f = CGRectStandardize(f);
    // Starts from the present bounds so that their origin, the scroll position, survives a change
    // of the frame.
    CGRect b = self->p_.bounds;
    b.size = f.size;
    CGPoint anchor = self->p_.anchorPoint;
    // The position is where the anchor falls in the new frame: (10, 20, 100, 50) with a centered
    // anchor gives (60, 45). Both values go through their setters as messages, so overrides and
    // the size checks in setBounds take part.
    objc::send(self, sel::setPosition,
               CGPointMake(f.origin.x + anchor.x * f.size.width, f.origin.y + anchor.y * f.size.height));
    objc::send(self, sel::setBounds, b);
}

CGAffineTransform CALayer::Impl::affineTransform(CALayer* self) {
    return CATransform3DGetAffineTransform(self->p_.transform);
}
void CALayer::Impl::setAffineTransform(CALayer* self, CGAffineTransform m) {
    // Goes through setTransform, so that a subclass which overrides it also hears of this change.
    objc::send(self, sel::setTransform, CATransform3DMakeAffineTransform(m));
}

// Creation -------------------------------------------------------------------------------------------

Ref<CALayer> CALayer::Impl::layer(id self) {
    // self is the class the message was sent to, so a subclass gets an instance of its own.
    Ref<objc_object> obj = objc::send(self, NSObject::sel::alloc);
    return objc::ref_cast<CALayer>(objc::ref_cast<NSObject>(obj)->init());
}

Ref<NSObject> CALayer::Impl::init(CALayer* self) { return Ref<NSObject>(self); }

// Other objects than layers are ignored, which leaves a freshly initialized layer. A subclass with
// state beyond the common values has to copy it in its own version; presentationLayer relies on
// that.
Ref<CALayer> CALayer::Impl::initWithLayer(CALayer* self, id other) {
    Ref<CALayer> me = objc::ref_cast<CALayer>(objc::send(self, NSObject::sel::init));
    if (auto* l = objc::dyn<CALayer>(other); l && me) copyProperties(me, l);
    return me;
}

// Answers for the listed keys alone; another key, or a listed one this class has no getter for,
// gives null. The value is read from a new instance of the receiving class, so a default changed
// by a subclass's constructor is the one returned.
Ref<NSObject> CALayer::Impl::defaultValueForKey(id self, NSString* key) {
    if (!key) return nullptr;
    bool found = false;
    for (const char* k : kKeysWithDefaults) found = found || key->isEqualToString(k);
    if (!found) return nullptr;
    Ref<objc_object> proto = objc::allocInstance(static_cast<Class>(self));
    auto* l = objc::dyn<CALayer>(proto.get());
    if (!l || !objc::send(l, NSObject::sel::respondsToSelector, objc::sel_registerName(key->utf8()))) {
        // The key belongs to a subclass; a key's getter may carry the "is" prefix.
        std::string is = "is" + key->utf8();
        // Only the letter after the prefix is raised: "wrapped" is tried as "isWrapped". The
        // listed keys are not empty, so the character is there.
        is[2] = char(std::toupper(static_cast<unsigned char>(is[2])));
        if (!l || !objc::send(l, NSObject::sel::respondsToSelector, objc::sel_registerName(is))) return nullptr;
    }
    return objc::send(l, NSObject::sel::valueForKey, key);
}

// The tree -------------------------------------------------------------------------------------------

Ref<NSObject> CALayer::Impl::delegate(CALayer* self) { return self->tree_ ? self->tree_->delegate.lock() : nullptr; }
// The layer does not keep its delegate alive; readers lock the reference and get null once the
// delegate is gone.
void CALayer::Impl::setDelegate(CALayer* self, id d) { ensureTree(self).delegate = static_cast<NSObject*>(d); }

CALayer* CALayer::Impl::superlayer(CALayer* self) { return self->tree_ ? self->tree_->superlayer : nullptr; }

// Returns null, not an empty array, when there are no sublayers. The array is a copy, so changing
// the tree while walking it is harmless to the walk.
Ref<NSArray> CALayer::Impl::sublayers(CALayer* self) {
    if (!self->tree_ || self->tree_->sublayers.empty()) return nullptr;
    NSArray::Items items(self->tree_->sublayers.begin(), self->tree_->sublayers.end());
    return NSArray::arrayWithVector(std::move(items));
}

void CALayer::Impl::setSublayers(CALayer* self, NSArray* layers) {
    if (self->tree_) {
        // Walks a copy, because each removal erases an entry from the real list.
        auto old = self->tree_->sublayers;
        for (auto& l : old) objc::send(l.get(), sel::removeFromSuperlayer);
    }
    if (!layers) return;
    // Objects that are not layers are skipped. A layer listed twice ends up at its last place,
    // since inserting it again first removes it: A, B, A becomes B, A.
    for (id obj : *layers)
        if (auto* l = objc::dyn<CALayer>(obj)) insertAt(self, l, ensureTree(self).sublayers.size());
}

// A layer that is already a sublayer moves to the end. The index is then one too large after its
// removal, which insertAt corrects.
void CALayer::Impl::addSublayer(CALayer* self, CALayer* layer) {
    insertAt(self, layer, self->tree_ ? self->tree_->sublayers.size() : 0);
}

void CALayer::Impl::insertSublayer_atIndex(CALayer* self, CALayer* layer, unsigned index) {
    if (layer && layer->superlayer() == self) {
        long cur = indexOf(self, layer);
        // The index counts the list with the layer still in it, but insertAt takes the layer out
        // first. In A, B, C, moving A to index 2 becomes index 1 in B, C and gives B, A, C.
        if (cur >= 0 && size_t(cur) < index) --index;
    }
    insertAt(self, layer, index);
}

void CALayer::Impl::insertSublayer_above(CALayer* self, CALayer* layer, CALayer* sibling) {
    if (!layer || layer == sibling) return;
    // Removing the layer may drop the last reference to it before it is inserted again.
    Ref<CALayer> keep(layer);
    if (layer->superlayer()) objc::send(layer, sel::removeFromSuperlayer);
    // Looked up only after the removal, so the index fits the list as it now stands.
    long i = indexOf(self, sibling);
    // A sibling that is not in this layer puts the new one in front of all others;
    // insertSublayer_below puts it behind them instead.
    insertAt(self, layer, i < 0 ? ensureTree(self).sublayers.size() : size_t(i) + 1);
}

void CALayer::Impl::insertSublayer_below(CALayer* self, CALayer* layer, CALayer* sibling) {
    if (!layer || layer == sibling) return;
    Ref<CALayer> keep(layer);
    if (layer->superlayer()) objc::send(layer, sel::removeFromSuperlayer);
    long i = indexOf(self, sibling);
    insertAt(self, layer, i < 0 ? 0 : size_t(i));
}

void CALayer::Impl::replaceSublayer_with(CALayer* self, CALayer* old, CALayer* with) {
    long i = indexOf(self, old);
    // Replacing a layer that is not a sublayer is an error of the caller and raises before
    // anything has been changed.
    if (i < 0) {
        NSException::raise(NSInvalidArgumentException, "-[CALayer replaceSublayer:with:]: %@ is not a sublayer",
                           static_cast<id>(old));
    }
    Ref<CALayer> keepOld(old), keepNew(with);
    objc::send(old, sel::removeFromSuperlayer);
    if (with) {
        if (with->superlayer()) objc::send(with, sel::removeFromSuperlayer);
        // If the new layer was a sublayer too, the list is now two shorter than when the index was
        // taken, so the index is capped at its length.
        insertAt(self, with, size_t(std::min<long>(i, long(ensureTree(self).sublayers.size()))));
    }
}

void CALayer::Impl::removeFromSuperlayer(CALayer* self) {
    if (!self->tree_ || !self->tree_->superlayer) return;
    CALayer* sup = self->tree_->superlayer;
    // The list's reference may be the last one, and the layer is still used after it is erased.
    Ref<CALayer> keep(self);
    auto& subs = ensureTree(sup).sublayers;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [&](const Ref<CALayer>& l) { return l.get() == self; }),
               subs.end());
    self->tree_->superlayer = nullptr;
    // Changes a layer makes to its own sublayers while it lays them out do not mark it again;
    // otherwise each layout would ask for the next one.
    if (!sup->tree_->layingOut) markNeedsLayout(sup);
}

// The one place where a layer enters a tree. It keeps the list and the superlayer pointer in step:
// the layer leaves its old parent by message first, so it is never in two lists. Null and the
// layer itself are ignored.
void CALayer::Impl::insertAt(CALayer* self, CALayer* layer, size_t index) {
    if (!layer || layer == self) return;
    Ref<CALayer> keep(layer);
    if (layer->superlayer()) objc::send(layer, sel::removeFromSuperlayer);
    auto& subs = ensureTree(self).sublayers;
    // Capped after the removal, which may have shortened this very list.
    index = std::min(index, subs.size());
    subs.insert(subs.begin() + long(index), keep);
    ensureTree(layer).superlayer = self;
    if (!self->tree_->layingOut) markNeedsLayout(self);
    // A subtree that was marked before it had this parent could not tell the layers above, so its
    // need is passed up now; without this layoutIfNeeded would not walk down to it.
    if (layer->tree_->needsLayout || layer->tree_->sublayerNeedsLayout) markSublayerNeedsLayout(self);
}

long CALayer::Impl::indexOf(CALayer* self, CALayer* layer) {
    if (!self->tree_ || !layer) return -1;
    auto& subs = self->tree_->sublayers;
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i].get() == layer) return long(i);
    return -1;
}

// Display and layout -----------------------------------------------------------------------------------

void CALayer::Impl::setNeedsDisplay(CALayer* self) { ensureTree(self).needsDisplay = true; }
bool CALayer::Impl::needsDisplay(CALayer* self) { return self->tree_ && self->tree_->needsDisplay; }
void CALayer::Impl::displayIfNeeded(CALayer* self) {
    // Sent as a message so that a class with a display method of its own is used. drawBody calls
    // this just before it draws the contents.
    if (self->tree_ && self->tree_->needsDisplay) objc::send(self, sel::display);
}

// The delegate's displayLayer:, or drawing (drawInContext: overridden, or a delegate that draws)
// into a new bitmap of the bounds at contentsScale, which becomes the contents.
void CALayer::Impl::display(CALayer* self) {
    // Cleared before any drawing, so that a request made while drawing counts for the next time.
    ensureTree(self).needsDisplay = false;
    Ref<NSObject> d = self->tree_->delegate.lock();
    if (delegateResponds(d, sel::displayLayer.sel())) {
        // A delegate that answers displayLayer: takes over completely; it is expected to set the
        // contents and no bitmap is made.
        objc::send(d.get(), sel::displayLayer, self);
        return;
    }
    // A class draws if its drawInContext: is a different implementation from this one. A layer
    // that neither draws itself nor has a drawing delegate keeps the contents it was given,
    // instead of having them replaced by an empty bitmap.
    bool draws = objc::lookUpImp(self->isa, sel::drawInContext) != objc::lookUpImp(CALayer::class_(), sel::drawInContext) ||
                 delegateResponds(d, sel::drawLayer_inContext.sel());
    if (!draws) return;
    CGRect b = self->p_.bounds;
    CGFloat scale = self->p_.contentsScale > 0 ? self->p_.contentsScale : 1;
    long w = long(std::ceil(b.size.width * scale)), h = long(std::ceil(b.size.height * scale));
    // With bounds that cannot be made into a bitmap the old contents are dropped, so that they are
    // not shown at the new size.
    if (!CGImageSizeIsAcceptable(w, h)) {
        objc::send(self, sel::setContents, static_cast<id>(nullptr));
        return;
    }
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!ctx) return;
    // Gives the drawing code a top-left space in points whose corner is the bounds' origin: in
    // bounds starting at (0, 30) the point y = 30 falls on the bitmap's top row.
    CGContextTranslateCTM(ctx, 0, double(h));
    CGContextScaleCTM(ctx, scale, -scale);
    CGContextTranslateCTM(ctx, -b.origin.x, -b.origin.y);
    objc::send(self, sel::drawInContext, ctx.get());
    Ref<CGImage> image = CGBitmapContextCreateImage(ctx);
    objc::send(self, sel::setContents, static_cast<id>(image.get()));
}

void CALayer::Impl::drawInContext(CALayer* self, CGContext* ctx) {
    Ref<NSObject> d = self->delegate();
    // The default drawing is the delegate's. display tells a subclass apart by its having replaced
    // this function.
    if (delegateResponds(d, sel::drawLayer_inContext.sel())) objc::send(d.get(), sel::drawLayer_inContext, self, ctx);
}

// False leaves out the position and transform: the layer is drawn in its own coordinates wherever
// the context stands.
void CALayer::Impl::renderInContext(CALayer* self, CGContext* ctx) { ca::renderLayer(self, ctx, false); }

CGFloat CALayer::Impl::_backdropBlurRadius(CALayer* self) { return self->p_.backdropBlurRadius; }

void CALayer::Impl::_setBackdropBlurRadius(CALayer* self, CGFloat radius) {
    // NaN, infinite and negative radii all become 0, which drawBackdropBlur takes as no blur; it
    // can therefore size its blocks from a finite number.
    self->p_.backdropBlurRadius = std::isfinite(radius) ? std::max<CGFloat>(0, radius) : 0;
}

void CALayer::Impl::setNeedsLayout(CALayer* self) { markNeedsLayout(self); }
bool CALayer::Impl::needsLayout(CALayer* self) { return self->tree_ && self->tree_->needsLayout; }

void CALayer::Impl::layoutSublayers(CALayer* self) {
    Ref<NSObject> d = self->delegate();
    // Without a delegate that lays out, the default does nothing; subclasses replace it.
    if (delegateResponds(d, sel::layoutSublayersOfLayer.sel())) objc::send(d.get(), sel::layoutSublayersOfLayer, self);
}

// The layer's own layout when it needs one, then the sublayers' where one of them, or a layer below
// them, needs layout (subtrees where nothing does are not walked).
void CALayer::Impl::layoutIfNeeded(CALayer* self) {
    if (self->tree_ && self->tree_->needsLayout) {
        // Cleared before the layout runs, so an explicit setNeedsLayout made during it is kept for
        // the next call.
        self->tree_->needsLayout = false;
        // Tells insertAt and removeFromSuperlayer not to mark this layer while it arranges its own
        // sublayers; the old value returns at the end of the block.
        objc::ScopedValue layingOut(self->tree_->layingOut, true);
        objc::send(self, sel::layoutSublayers);
    }
    if (!self->tree_ || !self->tree_->sublayerNeedsLayout) return;
    // Cleared before the walk, so that marks reaching this layer while its sublayers lay out are
    // not lost.
    self->tree_->sublayerNeedsLayout = false;
    // A copy that holds references, because a sublayer's layout may add or remove layers here.
    auto subs = self->tree_->sublayers;
    for (auto& l : subs)
        if (l->tree_ && (l->tree_->needsLayout || l->tree_->sublayerNeedsLayout)) objc::send(l.get(), sel::layoutIfNeeded);
}

// Coordinates and hit-testing ------------------------------------------------------------------------

bool CALayer::Impl::stepToSuperlayer(CALayer* l, CALayer* to, CGAffineTransform* out) {
    // Refuses everything but a direct parent and then leaves out untouched, so the caller has to
    // test the result before using it.
    if (!l || !to || !l->tree_ || l->tree_->superlayer != to) return false;
    CGAffineTransform m = transformToSuperlayer(l);
    const Props& sp = to->p_;
    // The same order as sublayerSpace in the rendering: the layer's own geometry, the parent's
    // sublayerTransform about its anchor, then the flip.
    if (!CATransform3DIsIdentity(sp.sublayerTransform))
        m = CGAffineTransformConcat(m, about(anchorInBounds(sp.bounds, sp.anchorPoint), CATransform3DGetAffineTransform(sp.sublayerTransform)));
    if (sp.geometryFlipped) m = CGAffineTransformConcat(m, flipWithin(sp.bounds));
    *out = m;
    return true;
}

// The mapping from a layer's coordinates to the space its root layer lives in.
CGAffineTransform CALayer::Impl::toRootSpace(CALayer* layer) {
    // Each turn adds the layer's own geometry and then what its parent does to sublayers. The
    // root's position and transform are included as well, so the result is in the space around the
    // root.
    CGAffineTransform m = CGAffineTransformIdentity;
    for (CALayer* l = layer; l; l = l->tree_ ? l->tree_->superlayer : nullptr) {
        m = CGAffineTransformConcat(m, transformToSuperlayer(l));
        CALayer* sup = l->tree_ ? l->tree_->superlayer : nullptr;
        if (!sup) break;
        const Props& sp = sup->p_;
        if (!CATransform3DIsIdentity(sp.sublayerTransform))
            m = CGAffineTransformConcat(m, about(anchorInBounds(sp.bounds, sp.anchorPoint),
                                                 CATransform3DGetAffineTransform(sp.sublayerTransform)));
        if (sp.geometryFlipped) m = CGAffineTransformConcat(m, flipWithin(sp.bounds));
    }
    return m;
}

namespace {
CGAffineTransform between(CALayer* from, CALayer* to) {
    // A layer and its own superlayer (a view's safe area and margins ask for each view of a window):
    // one step, not two walks up to the root.
    if (CGAffineTransform step; CALayer::Impl::stepToSuperlayer(from, to, &step)) return step;
    // A null layer stands for the space around the root. The point goes up from one layer and down
    // to the other by the inverse; two layers in separate trees are treated as if their roots
    // shared that space.
    CGAffineTransform a = from ? CALayer::Impl::toRootSpace(from) : CGAffineTransformIdentity;
    CGAffineTransform b = to ? CALayer::Impl::toRootSpace(to) : CGAffineTransformIdentity;
    return CGAffineTransformConcat(a, CGAffineTransformInvert(b));
}
}  // namespace

CGPoint CALayer::Impl::convertPoint_fromLayer(CALayer* self, CGPoint pt, CALayer* from) {
    return CGPointApplyAffineTransform(pt, between(from, self));
}
CGPoint CALayer::Impl::convertPoint_toLayer(CALayer* self, CGPoint pt, CALayer* to) {
    return CGPointApplyAffineTransform(pt, between(self, to));
}
CGRect CALayer::Impl::convertRect_fromLayer(CALayer* self, CGRect r, CALayer* from) {
    // Under a rotation the result is the box around the turned rectangle, so converting there and
    // back can give a larger one.
    return CGRectApplyAffineTransform(r, between(from, self));
}
CGRect CALayer::Impl::convertRect_toLayer(CALayer* self, CGRect r, CALayer* to) {
    return CGRectApplyAffineTransform(r, between(self, to));
}

// The far edges do not belong to the bounds: with a width of 100, x = 0 is inside and x = 100 is
// not. hitTest asks this by message, so a subclass can give itself another shape.
bool CALayer::Impl::containsPoint(CALayer* self, CGPoint pt) { return CGRectContainsPoint(self->p_.bounds, pt); }

// pt is in the superlayer's coordinates; sublayers are tried front (highest zPosition, last) first.
CALayer* CALayer::Impl::hitTest(CALayer* self, CGPoint pt) {
    const Props& p = self->p_;
    // Only hidden takes a layer out; opacity is not looked at here, so a fully transparent layer
    // can still be hit, though it is not drawn.
    if (p.hidden) return nullptr;
    CGPoint local = CGPointApplyAffineTransform(pt, CGAffineTransformInvert(transformToSuperlayer(self)));
    bool inside = objc::send(self, sel::containsPoint, local);
    // Sublayers may reach outside a layer that does not mask to its bounds, so a point outside
    // goes on to them and ends the search only for a masking layer.
    if (p.masksToBounds && !inside) return nullptr;
    if (self->tree_ && !self->tree_->sublayers.empty()) {
        std::vector<CALayer*> order;
        for (auto& l : self->tree_->sublayers) order.push_back(l.get());
        // The order in which drawBody paints; walked from the end, it tries the layer painted
        // last, and so on top, first.
        std::stable_sort(order.begin(), order.end(),
                         [](CALayer* a, CALayer* b) { return a->p_.zPosition < b->p_.zPosition; });
        CGPoint subPt = local;
        // Undoes the sublayer space in reverse: the flip was applied last, so it is taken off
        // first, and being its own inverse it needs no inverted matrix. The sublayerTransform
        // follows.
        if (p.geometryFlipped) subPt.y = 2 * p.bounds.origin.y + p.bounds.size.height - subPt.y;
        if (!CATransform3DIsIdentity(p.sublayerTransform)) {
            CGAffineTransform st = about(anchorInBounds(p.bounds, p.anchorPoint),
                                         CATransform3DGetAffineTransform(p.sublayerTransform));
            subPt = CGPointApplyAffineTransform(subPt, CGAffineTransformInvert(st));
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (CALayer* hit = objc::send(*it, sel::hitTest, subPt)) return hit;
    }
    // No sublayer took the point, so it belongs to this layer if it lies inside.
    return inside ? self : nullptr;
}

// Model and presentation, actions --------------------------------------------------------------------

Ref<CALayer> CALayer::Impl::modelLayer(CALayer* self) {
    if (self->tree_ && self->tree_->isPresentation) {
        // If the model is already gone, the presentation copy answers with itself, so the result
        // is not null.
        if (Ref<CALayer> m = self->tree_->model.lock()) return m;
    }
    return Ref<CALayer>(self);
}

// A copy of the layer (initWithLayer:) with the in-flight animations applied at the current time.
Ref<CALayer> CALayer::Impl::presentationLayer(CALayer* self) {
    // A presentation copy is already a picture of one moment and is not copied again.
    if (self->tree_ && self->tree_->isPresentation) return Ref<CALayer>(self);
    // An instance of the layer's own class, set up through initWithLayer: as a message, so that a
    // subclass can bring its additional state along.
    Ref<objc_object> obj = objc::allocInstance(objc::object_getClass(self));
    Ref<CALayer> pres = objc::send(obj.get(), sel::initWithLayer, static_cast<id>(self));
    if (!pres) return nullptr;
    Tree& presTree = ensureTree(pres);
    presTree.isPresentation = true;
    presTree.model = self;
    // The copy borrows the superlayer while the animations are applied and gives it up afterwards.
    // It is not in that layer's list, so nothing would clear the plain pointer when the superlayer
    // goes away.
    presTree.superlayer = self->tree_ ? self->tree_->superlayer : nullptr;
    if (self->tree_ && !self->tree_->animations.empty()) applyAnimations(self, pres, CACurrentMediaTime());
    presTree.superlayer = nullptr;
    return pres;
}

// The delegate's action, then the actions dictionary's.
Ref<NSObject> CALayer::Impl::actionForKey(CALayer* self, NSString* key) {
    Ref<NSObject> d = self->delegate();
    if (delegateResponds(d, sel::actionForLayer_forKey.sel())) {
        Ref<NSObject> a = objc::send(d.get(), sel::actionForLayer_forKey, self, key);
        // Any object from the delegate ends the search, NSNull included; null alone lets the
        // dictionary be asked.
        if (a) return a;
    }
    if (self->p_.actions) {
        if (id a = self->p_.actions->objectForKey(key)) return Ref<NSObject>(static_cast<NSObject*>(a));
    }
    return nullptr;
}

// Key-value coding of keys without a property, and descriptions ---------------------------------------

Ref<NSObject> CALayer::Impl::valueForUndefinedKey(CALayer* self, NSString* key) {
    if (!self->p_.values) return nullptr;
    return Ref<NSObject>(static_cast<NSObject*>(self->p_.values->objectForKey(key)));
}

void CALayer::Impl::setValue_forUndefinedKey(CALayer* self, id value, NSString* key) {
    // The dictionary is made on the first write, and a null value removes the key instead of being
    // stored, so reading it afterwards gives null again.
    if (!key) return;
    if (!self->p_.values) self->p_.values = NSMutableDictionary::dictionary();
    if (value) self->p_.values->setObject(value, key);
    else self->p_.values->removeObjectForKey(key);
}

// Position and bounds are always given; delegate, sublayers, mask, animations, opacity and hidden
// appear only when they are set to something other than the plain case. Sublayers are named by
// class and address and not described in turn, so the text does not grow with the depth of the
// tree.
Ref<NSString> CALayer::Impl::debugDescription(CALayer* self) {
    const Props& p = self->p_;
    CGRect b = p.bounds;
    std::string s = "<" + std::string(objc::class_getName(objc::object_getClass(self))) + ":" +
                    objc::pointerText(self) + "; position = CGPoint (" + num(p.position.x) + " " + num(p.position.y) +
                    "); bounds = CGRect (" + num(b.origin.x) + " " + num(b.origin.y) + "; " + num(b.size.width) +
                    " " + num(b.size.height) + ")";
    if (Ref<NSObject> d = self->delegate()) s += "; delegate = " + objc::send(d.get(), NSObject::sel::description)->utf8();
    if (self->tree_ && !self->tree_->sublayers.empty()) {
        s += "; sublayers = (";
        for (size_t i = 0; i < self->tree_->sublayers.size(); ++i) {
            if (i) s += ", ";
            CALayer* l = self->tree_->sublayers[i];
            s += "<" + std::string(objc::class_getName(objc::object_getClass(l))) + ": " + objc::pointerText(l) + ">";
        }
        s += ")";
    }
    if (p.mask)
        s += "; mask = <" + std::string(objc::class_getName(p.mask->isa)) + ": " + objc::pointerText(p.mask.get()) + ">";
    if (self->tree_ && !self->tree_->animations.empty()) {
        s += "; animations = [";
        for (size_t i = 0; i < self->tree_->animations.size(); ++i) {
            auto& e = self->tree_->animations[i];
            if (i) s += ", ";
            // An animation may have been added without a key, so that case is written out.
            s += (e.key ? e.key->utf8() : std::string("(null)")) + "=<" + objc::class_getName(e.animation->isa) + ": " +
                 objc::pointerText(e.animation.get()) + ">";
        }
        s += "]";
    }
    if (p.opacity != 1) s += "; opacity = " + num(p.opacity);
    if (p.hidden) s += "; hidden = YES";
    s += ">";
    return NSStr(s);
}

// The table ------------------------------------------------------------------------------------------

void CALayer::Impl::registerStoredProperties(Class cls) {
    // The rows come from applying one macro to the list of stored properties, so a property added
    // to that list is registered here without another edit.
    objc::methods(cls, {CA_LAYER_STORED_PROPERTIES(CA_STORED_PROPERTY_ROWS)});
}

void CALayer::Impl::registerGeometryAndDelegate(Class cls) {
    // These have functions written by hand because their setters or getters do more than store or
    // return a value.
    objc::methods(cls, {
        OBJC_METHOD(bounds),
        OBJC_METHOD(setBounds),
        OBJC_METHOD(frame),
        OBJC_METHOD(setFrame),
        OBJC_METHOD(affineTransform),
        OBJC_METHOD(setAffineTransform),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
    });
}

void CALayer::Impl::registerCreation(Class cls) {
    // layer and defaultValueForKey are registered on the class, so in them self is a class object
    // and not a layer.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(layer),
        OBJC_METHOD(init),
        OBJC_METHOD(initWithLayer),
        OBJC_CLASS_METHOD(defaultValueForKey),
    });
}

void CALayer::Impl::registerTree(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(superlayer),
        OBJC_METHOD(sublayers),
        OBJC_METHOD(setSublayers),
        OBJC_METHOD(addSublayer),
        OBJC_METHOD(insertSublayer_atIndex),
        OBJC_METHOD(insertSublayer_above),
        OBJC_METHOD(insertSublayer_below),
        OBJC_METHOD(replaceSublayer_with),
        OBJC_METHOD(removeFromSuperlayer),
    });
}

void CALayer::Impl::registerDisplayAndLayout(Class cls) {
    // An Impl function becomes a message only through a row in one of these tables; objc::send and
    // subclass overrides work by what is registered here.
    objc::methods(cls, {
        OBJC_METHOD(setNeedsDisplay),
        OBJC_METHOD(needsDisplay),
        OBJC_METHOD(displayIfNeeded),
        OBJC_METHOD(display),
        OBJC_METHOD(drawInContext),
        OBJC_METHOD(renderInContext),
        OBJC_METHOD(setNeedsLayout),
        OBJC_METHOD(needsLayout),
        OBJC_METHOD(layoutSublayers),
        OBJC_METHOD(layoutIfNeeded),
        OBJC_METHOD(_backdropBlurRadius),
        OBJC_METHOD(_setBackdropBlurRadius),
    });
}

void CALayer::Impl::registerHitTesting(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(convertPoint_fromLayer),
        OBJC_METHOD(convertPoint_toLayer),
        OBJC_METHOD(convertRect_fromLayer),
        OBJC_METHOD(convertRect_toLayer),
        OBJC_METHOD(containsPoint),
        OBJC_METHOD(hitTest),
    });
}

void CALayer::Impl::registerPresentationAndActions(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(modelLayer),
        OBJC_METHOD(presentationLayer),
        OBJC_METHOD(actionForKey),
    });
}

void CALayer::Impl::registerKeyValueCodingAndDescription(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(valueForUndefinedKey),
        OBJC_METHOD(setValue_forUndefinedKey),
        OBJC_METHOD(debugDescription),
    });
}

// Fills the class's method table group by group, the stored properties first.
OBJC_IMPLEMENTATION(CALayer) {
    Impl::registerStoredProperties(cls);
    Impl::registerGeometryAndDelegate(cls);
    Impl::registerCreation(cls);
    Impl::registerTree(cls);
    Impl::registerDisplayAndLayout(cls);
    Impl::registerHitTesting(cls);
    Impl::registerPresentationAndActions(cls);
    Impl::registerKeyValueCodingAndDescription(cls);
    Impl::registerAnimations(cls);
}
