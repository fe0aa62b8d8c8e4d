// CALayer: properties, the tree, geometry, display and layout, hit-testing, key-value coding and
// descriptions. Rendering lives in CALayer+Render.cpp, animations in CAAnimation.cpp.
#include "QuartzCore/CALayer.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer_internal.h"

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

double CACurrentMediaTime() { return objc::clock::uptimeSeconds(); }

CALayer::Tree& CALayer::t() {
    if (!tree) tree = new Tree();
    return *tree;
}

CALayer::~CALayer() {
    if (tree) {
        for (auto& s : tree->sublayers)
            if (s->tree) s->tree->superlayer = nullptr;
        delete tree;
    }
}

Ref<CALayer> CALayer::layer() { return objc::send(static_cast<id>(class_()), sel::layer); }
Ref<NSObject> CALayer::defaultValueForKey(NSString* key) {
    return objc::send(static_cast<id>(class_()), sel::defaultValueForKey, key);
}

void CALayer::copyPropertiesFrom(CALayer* other) {
    if (!other || other == this) return;
    p = other->p;
    if (other->p.values) p.values = NSMutableDictionary::dictionaryWithDictionary(other->p.values);
}

CGAffineTransform CALayer::transformToSuperlayer() {
    CGRect b = p.bounds;
    CGAffineTransform m = CGAffineTransformMakeTranslation(-b.origin.x - p.anchorPoint.x * b.size.width,
                                                           -b.origin.y - p.anchorPoint.y * b.size.height);
    if (!CATransform3DIsIdentity(p.transform))
        m = CGAffineTransformConcat(m, CATransform3DGetAffineTransform(p.transform));
    return CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(p.position.x, p.position.y));
}

namespace ca {

Ref<NSObject> box(CGFloat v) { return NSNumber::numberWithDouble(v); }
Ref<NSObject> box(float v) { return NSNumber::numberWithFloat(v); }
Ref<NSObject> box(bool v) { return NSNumber::numberWithBool(v); }
Ref<NSObject> box(unsigned long v) { return NSNumber::numberWithUnsignedInteger(v); }
Ref<NSObject> box(CGRect v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CGPoint v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CGSize v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CATransform3D v) { return NSValue::valueWith(v); }
Ref<NSObject> box(CGAffineTransform v) { return NSValue::valueWith(v); }
Ref<NSObject> box(id v) { return Ref<NSObject>(static_cast<NSObject*>(v)); }

bool wantsActions(CALayer* layer) {
    if (CATransaction::disableActions() || !layer->tree || layer->tree->isPresentation) return false;
    return layer->p.actions || !layer->tree->delegate.expired();
}

void didChange(CALayer* layer, NSString* key, const Ref<NSObject>& oldValue) {
    Ref<NSObject> action = objc::send(layer, CALayer::sel::actionForKey, key);
    if (!action || objc::isKindOf<NSNull>(action.get())) return;
    if (auto* anim = objc::dyn<CAAnimation>(action.get())) {
        Ref<CAAnimation> copy = anim->copyAnimation();
        if (auto* basic = objc::dyn<CABasicAnimation>(copy.get())) {
            if (!basic->keyPath) basic->keyPath = key;
            if (!basic->fromValue && !basic->byValue) basic->fromValue = oldValue;
        }
        objc::send(layer, CALayer::sel::addAnimation_forKey, copy.get(), key);
    } else if (objc::send(action.get(), NSObject::sel::respondsToSelector, CALayer::sel::runActionForKey.sel())) {
        objc::send(action.get(), CALayer::sel::runActionForKey, key, static_cast<id>(layer), static_cast<NSDictionary*>(nullptr));
    }
}

}  // namespace ca

namespace {

using S = CALayer::sel;

template <class T>
struct StoredOf { using type = T; };
template <class X>
struct StoredOf<X*> { using type = Ref<X>; };

template <class T, class C, class Store>
T readStored(const Store& v) {
    if constexpr (std::is_pointer_v<T>) return static_cast<T>(v.get());
    else return v;
}

// Registers the getter and setter of a stored property; the setter runs the key's action.
template <class T, auto M>
void storedProperty(Class cls, const objc::Sel<T()>& getter, const objc::Sel<void(T)>& setter, NSString* key) {
    objc::addMethod(cls, getter, [](CALayer* self) -> T { return readStored<T, CALayer>(self->p.*M); });
    objc::addMethod(cls, setter, [key](CALayer* self, T v) {
        if (!ca::wantsActions(self)) {
            self->p.*M = v;
            return;
        }
        Ref<NSObject> old = ca::box(readStored<T, CALayer>(self->p.*M));
        self->p.*M = v;
        ca::didChange(self, key, old);
    });
}

void insertAt(CALayer* self, CALayer* layer, size_t index) {
    if (!layer || layer == self) return;
    Ref<CALayer> keep(layer);
    if (layer->superlayer()) objc::send(layer, S::removeFromSuperlayer);
    auto& subs = self->t().sublayers;
    index = std::min(index, subs.size());
    subs.insert(subs.begin() + long(index), keep);
    layer->t().superlayer = self;
    self->t().needsLayout = true;
}

long indexOf(CALayer* self, CALayer* layer) {
    if (!self->tree || !layer) return -1;
    auto& subs = self->tree->sublayers;
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i].get() == layer) return long(i);
    return -1;
}

// The mapping from a layer's coordinates to the space its root layer lives in.
CGAffineTransform toRootSpace(CALayer* layer) {
    CGAffineTransform m = CGAffineTransformIdentity;
    for (CALayer* l = layer; l; l = l->tree ? l->tree->superlayer : nullptr) {
        m = CGAffineTransformConcat(m, l->transformToSuperlayer());
        CALayer* sup = l->tree ? l->tree->superlayer : nullptr;
        if (!sup) break;
        CGRect b = sup->p.bounds;
        CGPoint a{b.origin.x + sup->p.anchorPoint.x * b.size.width, b.origin.y + sup->p.anchorPoint.y * b.size.height};
        if (!CATransform3DIsIdentity(sup->p.sublayerTransform)) {
            CGAffineTransform st = CGAffineTransformConcat(CGAffineTransformMakeTranslation(-a.x, -a.y),
                                                           CATransform3DGetAffineTransform(sup->p.sublayerTransform));
            m = CGAffineTransformConcat(m, CGAffineTransformConcat(st, CGAffineTransformMakeTranslation(a.x, a.y)));
        }
        if (sup->p.geometryFlipped)
            m = CGAffineTransformConcat(m, CGAffineTransformMake(1, 0, 0, -1, 0, 2 * b.origin.y + b.size.height));
    }
    return m;
}

CGAffineTransform between(CALayer* from, CALayer* to) {
    CGAffineTransform a = from ? toRootSpace(from) : CGAffineTransformIdentity;
    CGAffineTransform b = to ? toRootSpace(to) : CGAffineTransformIdentity;
    return CGAffineTransformConcat(a, CGAffineTransformInvert(b));
}

std::string num(double v) { return CGFloatText(v); }

}  // namespace

OBJC_IMPLEMENTATION(CALayer) {
    // Stored properties.
    storedProperty<CGFloat, &Props::anchorPointZ>(cls, sel::anchorPointZ, sel::setAnchorPointZ, "anchorPointZ"_ns);
    storedProperty<CGFloat, &Props::zPosition>(cls, sel::zPosition, sel::setZPosition, "zPosition"_ns);
    storedProperty<CGPoint, &Props::position>(cls, sel::position, sel::setPosition, "position"_ns);
    storedProperty<CGPoint, &Props::anchorPoint>(cls, sel::anchorPoint, sel::setAnchorPoint, "anchorPoint"_ns);
    storedProperty<CATransform3D, &Props::transform>(cls, sel::transform, sel::setTransform, "transform"_ns);
    storedProperty<CATransform3D, &Props::sublayerTransform>(cls, sel::sublayerTransform, sel::setSublayerTransform,
                                                             "sublayerTransform"_ns);
    storedProperty<CALayer*, &Props::mask>(cls, sel::mask, sel::setMask, "mask"_ns);
    storedProperty<bool, &Props::masksToBounds>(cls, sel::masksToBounds, sel::setMasksToBounds, "masksToBounds"_ns);
    storedProperty<id, &Props::contents>(cls, sel::contents, sel::setContents, "contents"_ns);
    storedProperty<NSString*, &Props::contentsGravity>(cls, sel::contentsGravity, sel::setContentsGravity,
                                                       "contentsGravity"_ns);
    storedProperty<CGRect, &Props::contentsRect>(cls, sel::contentsRect, sel::setContentsRect, "contentsRect"_ns);
    storedProperty<CGRect, &Props::contentsCenter>(cls, sel::contentsCenter, sel::setContentsCenter, "contentsCenter"_ns);
    storedProperty<CGFloat, &Props::contentsScale>(cls, sel::contentsScale, sel::setContentsScale, "contentsScale"_ns);
    storedProperty<CGFloat, &Props::rasterizationScale>(cls, sel::rasterizationScale, sel::setRasterizationScale,
                                                        "rasterizationScale"_ns);
    storedProperty<CGColor*, &Props::backgroundColor>(cls, sel::backgroundColor, sel::setBackgroundColor,
                                                      "backgroundColor"_ns);
    storedProperty<CGFloat, &Props::borderWidth>(cls, sel::borderWidth, sel::setBorderWidth, "borderWidth"_ns);
    storedProperty<CGColor*, &Props::borderColor>(cls, sel::borderColor, sel::setBorderColor, "borderColor"_ns);
    storedProperty<CGFloat, &Props::cornerRadius>(cls, sel::cornerRadius, sel::setCornerRadius, "cornerRadius"_ns);
    storedProperty<CACornerMask, &Props::maskedCorners>(cls, sel::maskedCorners, sel::setMaskedCorners, "maskedCorners"_ns);
    storedProperty<CGColor*, &Props::shadowColor>(cls, sel::shadowColor, sel::setShadowColor, "shadowColor"_ns);
    storedProperty<float, &Props::shadowOpacity>(cls, sel::shadowOpacity, sel::setShadowOpacity, "shadowOpacity"_ns);
    storedProperty<CGSize, &Props::shadowOffset>(cls, sel::shadowOffset, sel::setShadowOffset, "shadowOffset"_ns);
    storedProperty<CGFloat, &Props::shadowRadius>(cls, sel::shadowRadius, sel::setShadowRadius, "shadowRadius"_ns);
    storedProperty<CGPath*, &Props::shadowPath>(cls, sel::shadowPath, sel::setShadowPath, "shadowPath"_ns);
    storedProperty<float, &Props::opacity>(cls, sel::opacity, sel::setOpacity, "opacity"_ns);
    storedProperty<bool, &Props::hidden>(cls, sel::isHidden, sel::setHidden, "hidden"_ns);
    storedProperty<bool, &Props::opaque>(cls, sel::isOpaque, sel::setOpaque, "opaque"_ns);
    storedProperty<bool, &Props::doubleSided>(cls, sel::isDoubleSided, sel::setDoubleSided, "doubleSided"_ns);
    storedProperty<bool, &Props::geometryFlipped>(cls, sel::isGeometryFlipped, sel::setGeometryFlipped,
                                                  "geometryFlipped"_ns);
    storedProperty<NSString*, &Props::name>(cls, sel::name, sel::setName, "name"_ns);
    storedProperty<bool, &Props::needsDisplayOnBoundsChange>(cls, sel::needsDisplayOnBoundsChange,
                                                             sel::setNeedsDisplayOnBoundsChange,
                                                             "needsDisplayOnBoundsChange"_ns);
    storedProperty<bool, &Props::shouldRasterize>(cls, sel::shouldRasterize, sel::setShouldRasterize,
                                                  "shouldRasterize"_ns);
    storedProperty<NSString*, &Props::minificationFilter>(cls, sel::minificationFilter, sel::setMinificationFilter,
                                                          "minificationFilter"_ns);
    storedProperty<NSString*, &Props::magnificationFilter>(cls, sel::magnificationFilter, sel::setMagnificationFilter,
                                                           "magnificationFilter"_ns);
    storedProperty<float, &Props::minificationFilterBias>(cls, sel::minificationFilterBias,
                                                          sel::setMinificationFilterBias, "minificationFilterBias"_ns);
    storedProperty<bool, &Props::allowsEdgeAntialiasing>(cls, sel::allowsEdgeAntialiasing,
                                                         sel::setAllowsEdgeAntialiasing, "allowsEdgeAntialiasing"_ns);
    storedProperty<bool, &Props::allowsGroupOpacity>(cls, sel::allowsGroupOpacity, sel::setAllowsGroupOpacity,
                                                     "allowsGroupOpacity"_ns);
    storedProperty<NSDictionary*, &Props::actions>(cls, sel::actions, sel::setActions, "actions"_ns);

    // Bounds: a size change asks for display (needsDisplayOnBoundsChange) and layout.
    objc::addMethod(cls, sel::bounds, [](CALayer* self) { return self->p.bounds; });
    objc::addMethod(cls, sel::setBounds, [](CALayer* self, CGRect b) {
        CGRect old = self->p.bounds;
        self->p.bounds = b;
        if (old.size != b.size) {
            if (self->p.needsDisplayOnBoundsChange) objc::send(self, sel::setNeedsDisplay);
            objc::send(self, sel::setNeedsLayout);
        }
        if (old != b && ca::wantsActions(self)) ca::didChange(self, "bounds"_ns, ca::box(old));
    });
    // Frame: derived from bounds, anchor point, position and transform.
    objc::addMethod(cls, sel::frame, [](CALayer* self) {
        CGAffineTransform m = self->transformToSuperlayer();
        CGRect b = self->p.bounds;
        if (CGAffineTransformIsIdentity(CATransform3DGetAffineTransform(self->p.transform)))
            return CGRectMake(self->p.position.x - self->p.anchorPoint.x * b.size.width,
                              self->p.position.y - self->p.anchorPoint.y * b.size.height, b.size.width, b.size.height);
        return CGRectApplyAffineTransform(b, m);
    });
    objc::addMethod(cls, sel::setFrame, [](CALayer* self, CGRect f) {
        f = CGRectStandardize(f);
        CGRect b = self->p.bounds;
        b.size = f.size;
        objc::send(self, sel::setPosition,
                   CGPointMake(f.origin.x + self->p.anchorPoint.x * f.size.width,
                               f.origin.y + self->p.anchorPoint.y * f.size.height));
        objc::send(self, sel::setBounds, b);
    });
    objc::addMethod(cls, sel::affineTransform,
                    [](CALayer* self) { return CATransform3DGetAffineTransform(self->p.transform); });
    objc::addMethod(cls, sel::setAffineTransform, [](CALayer* self, CGAffineTransform m) {
        objc::send(self, sel::setTransform, CATransform3DMakeAffineTransform(m));
    });
    objc::addMethod(cls, sel::delegate, [](CALayer* self) -> Ref<NSObject> {
        return self->tree ? self->tree->delegate.lock() : nullptr;
    });
    objc::addMethod(cls, sel::setDelegate, [](CALayer* self, id d) {
        self->t().delegate = static_cast<NSObject*>(d);
    });

    // Creation.
    objc::addClassMethod(cls, sel::layer, [](id self) -> Ref<CALayer> {
        Ref<objc_object> obj = objc::send(self, NSObject::sel::alloc);
        return objc::ref_cast<CALayer>(objc::ref_cast<NSObject>(obj)->init());
    });
    objc::addMethod(cls, NSObject::sel::init, [](CALayer* self) -> Ref<NSObject> { return Ref<NSObject>(self); });
    objc::addMethod(cls, sel::initWithLayer, [](CALayer* self, id other) -> Ref<CALayer> {
        Ref<CALayer> me = objc::ref_cast<CALayer>(objc::send(self, NSObject::sel::init));
        if (auto* l = objc::dyn<CALayer>(other); l && me) me->copyPropertiesFrom(l);
        return me;
    });
    objc::addClassMethod(cls, sel::defaultValueForKey, [](id self, NSString* key) -> Ref<NSObject> {
        if (!key) return nullptr;
        static const char* const known[] = {"anchorPoint", "anchorPointZ", "bounds", "position", "zPosition",
                                            "transform", "sublayerTransform", "masksToBounds", "contentsGravity",
                                            "contentsRect", "contentsCenter", "contentsScale", "rasterizationScale",
                                            "borderWidth", "borderColor", "cornerRadius", "maskedCorners",
                                            "shadowColor", "shadowOpacity", "shadowOffset", "shadowRadius",
                                            "opacity", "hidden", "opaque", "doubleSided", "geometryFlipped",
                                            "needsDisplayOnBoundsChange", "shouldRasterize", "minificationFilter",
                                            "magnificationFilter", "minificationFilterBias", "allowsEdgeAntialiasing",
                                            "allowsGroupOpacity", "fillColor", "fillRule", "lineWidth", "miterLimit",
                                            "lineCap", "lineJoin", "lineDashPhase", "strokeStart", "strokeEnd",
                                            "startPoint", "endPoint", "type", "fontSize", "foregroundColor",
                                            "alignmentMode", "truncationMode", "wrapped",
                                            "allowsFontSubpixelQuantization"};
        bool found = false;
        for (const char* k : known) found = found || key->isEqualToString(k);
        if (!found) return nullptr;
        Ref<objc_object> proto = objc::allocInstance(static_cast<Class>(self));
        auto* l = objc::dyn<CALayer>(proto.get());
        if (!l || !objc::send(l, NSObject::sel::respondsToSelector, objc::sel_registerName(key->utf8()))) {
            // The key belongs to a subclass; a key's getter may carry the "is" prefix.
            std::string is = "is" + key->utf8();
            is[2] = char(std::toupper(static_cast<unsigned char>(is[2])));
            if (!l || !objc::send(l, NSObject::sel::respondsToSelector, objc::sel_registerName(is))) return nullptr;
        }
        return objc::send(l, NSObject::sel::valueForKey, key);
    });

    // The tree.
    objc::addMethod(cls, sel::superlayer, [](CALayer* self) -> CALayer* { return self->tree ? self->tree->superlayer : nullptr; });
    objc::addMethod(cls, sel::sublayers, [](CALayer* self) -> Ref<NSArray> {
        if (!self->tree || self->tree->sublayers.empty()) return nullptr;
        NSArray::Items items(self->tree->sublayers.begin(), self->tree->sublayers.end());
        return NSArray::arrayWithVector(std::move(items));
    });
    objc::addMethod(cls, sel::setSublayers, [](CALayer* self, NSArray* layers) {
        if (self->tree) {
            auto old = self->tree->sublayers;
            for (auto& l : old) objc::send(l.get(), sel::removeFromSuperlayer);
        }
        if (!layers) return;
        for (id obj : *layers)
            if (auto* l = objc::dyn<CALayer>(obj)) insertAt(self, l, self->t().sublayers.size());
    });
    objc::addMethod(cls, sel::addSublayer, [](CALayer* self, CALayer* layer) {
        insertAt(self, layer, self->tree ? self->tree->sublayers.size() : 0);
    });
    objc::addMethod(cls, sel::insertSublayer_atIndex, [](CALayer* self, CALayer* layer, unsigned index) {
        if (layer && layer->superlayer() == self) {
            long cur = indexOf(self, layer);
            if (cur >= 0 && size_t(cur) < index) --index;
        }
        insertAt(self, layer, index);
    });
    objc::addMethod(cls, sel::insertSublayer_above, [](CALayer* self, CALayer* layer, CALayer* sibling) {
        if (!layer || layer == sibling) return;
        Ref<CALayer> keep(layer);
        if (layer->superlayer()) objc::send(layer, sel::removeFromSuperlayer);
        long i = indexOf(self, sibling);
        insertAt(self, layer, i < 0 ? self->t().sublayers.size() : size_t(i) + 1);
    });
    objc::addMethod(cls, sel::insertSublayer_below, [](CALayer* self, CALayer* layer, CALayer* sibling) {
        if (!layer || layer == sibling) return;
        Ref<CALayer> keep(layer);
        if (layer->superlayer()) objc::send(layer, sel::removeFromSuperlayer);
        long i = indexOf(self, sibling);
        insertAt(self, layer, i < 0 ? 0 : size_t(i));
    });
    objc::addMethod(cls, sel::replaceSublayer_with, [](CALayer* self, CALayer* old, CALayer* with) {
        long i = indexOf(self, old);
        if (i < 0) {
            NSException::raise(NSInvalidArgumentException, "-[CALayer replaceSublayer:with:]: %@ is not a sublayer",
                               static_cast<id>(old));
        }
        Ref<CALayer> keepOld(old), keepNew(with);
        objc::send(old, sel::removeFromSuperlayer);
        if (with) {
            if (with->superlayer()) objc::send(with, sel::removeFromSuperlayer);
            insertAt(self, with, size_t(std::min<long>(i, long(self->t().sublayers.size()))));
        }
    });
    objc::addMethod(cls, sel::removeFromSuperlayer, [](CALayer* self) {
        if (!self->tree || !self->tree->superlayer) return;
        CALayer* sup = self->tree->superlayer;
        Ref<CALayer> keep(self);
        auto& subs = sup->t().sublayers;
        subs.erase(std::remove_if(subs.begin(), subs.end(), [&](const Ref<CALayer>& l) { return l.get() == self; }),
                   subs.end());
        self->tree->superlayer = nullptr;
        sup->tree->needsLayout = true;
    });

    // Display.
    objc::addMethod(cls, sel::setNeedsDisplay, [](CALayer* self) { self->t().needsDisplay = true; });
    objc::addMethod(cls, sel::needsDisplay, [](CALayer* self) { return self->tree && self->tree->needsDisplay; });
    objc::addMethod(cls, sel::displayIfNeeded, [](CALayer* self) {
        if (self->tree && self->tree->needsDisplay) objc::send(self, sel::display);
    });
    objc::addMethod(cls, sel::display, [](CALayer* self) {
        self->t().needsDisplay = false;
        Ref<NSObject> d = self->tree->delegate.lock();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, sel::displayLayer.sel())) {
            objc::send(d.get(), sel::displayLayer, self);
            return;
        }
        bool draws = objc::lookUpImp(self->isa, sel::drawInContext) !=
                         objc::lookUpImp(CALayer::class_(), sel::drawInContext) ||
                     (d && objc::send(d.get(), NSObject::sel::respondsToSelector, sel::drawLayer_inContext.sel()));
        if (!draws) return;
        CGRect b = self->p.bounds;
        CGFloat scale = self->p.contentsScale > 0 ? self->p.contentsScale : 1;
        long w = long(std::ceil(b.size.width * scale)), h = long(std::ceil(b.size.height * scale));
        if (!CGImageSizeIsAcceptable(w, h)) {
            objc::send(self, sel::setContents, static_cast<id>(nullptr));
            return;
        }
        Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
        Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, space,
                                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
        if (!ctx) return;
        CGContextTranslateCTM(ctx, 0, double(h));
        CGContextScaleCTM(ctx, scale, -scale);
        CGContextTranslateCTM(ctx, -b.origin.x, -b.origin.y);
        objc::send(self, sel::drawInContext, ctx.get());
        Ref<CGImage> image = CGBitmapContextCreateImage(ctx);
        objc::send(self, sel::setContents, static_cast<id>(image.get()));
    });
    objc::addMethod(cls, sel::drawInContext, [](CALayer* self, CGContext* ctx) {
        Ref<NSObject> d = self->delegate();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, sel::drawLayer_inContext.sel()))
            objc::send(d.get(), sel::drawLayer_inContext, self, ctx);
    });
    objc::addMethod(cls, sel::renderInContext, [](CALayer* self, CGContext* ctx) { ca::renderLayer(self, ctx, false); });

    // Layout.
    objc::addMethod(cls, sel::setNeedsLayout, [](CALayer* self) { self->t().needsLayout = true; });
    objc::addMethod(cls, sel::needsLayout, [](CALayer* self) { return self->tree && self->tree->needsLayout; });
    objc::addMethod(cls, sel::layoutSublayers, [](CALayer* self) {
        Ref<NSObject> d = self->delegate();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, sel::layoutSublayersOfLayer.sel()))
            objc::send(d.get(), sel::layoutSublayersOfLayer, self);
    });
    objc::addMethod(cls, sel::layoutIfNeeded, [](CALayer* self) {
        if (self->tree && self->tree->needsLayout) {
            self->tree->needsLayout = false;
            objc::send(self, sel::layoutSublayers);
        }
        if (!self->tree) return;
        auto subs = self->tree->sublayers;
        for (auto& l : subs) objc::send(l.get(), sel::layoutIfNeeded);
    });

    // Coordinates and hit-testing.
    objc::addMethod(cls, sel::convertPoint_fromLayer, [](CALayer* self, CGPoint pt, CALayer* from) {
        return CGPointApplyAffineTransform(pt, between(from, self));
    });
    objc::addMethod(cls, sel::convertPoint_toLayer, [](CALayer* self, CGPoint pt, CALayer* to) {
        return CGPointApplyAffineTransform(pt, between(self, to));
    });
    objc::addMethod(cls, sel::convertRect_fromLayer, [](CALayer* self, CGRect r, CALayer* from) {
        return CGRectApplyAffineTransform(r, between(from, self));
    });
    objc::addMethod(cls, sel::convertRect_toLayer, [](CALayer* self, CGRect r, CALayer* to) {
        return CGRectApplyAffineTransform(r, between(self, to));
    });
    objc::addMethod(cls, sel::containsPoint, [](CALayer* self, CGPoint pt) { return CGRectContainsPoint(self->p.bounds, pt); });
    objc::addMethod(cls, sel::hitTest, [](CALayer* self, CGPoint pt) -> CALayer* {
        // pt is in the superlayer's coordinates.
        if (self->p.hidden) return nullptr;
        CGPoint local = CGPointApplyAffineTransform(pt, CGAffineTransformInvert(self->transformToSuperlayer()));
        bool inside = objc::send(self, sel::containsPoint, local);
        if (self->p.masksToBounds && !inside) return nullptr;
        if (self->tree && !self->tree->sublayers.empty()) {
            std::vector<CALayer*> order;
            for (auto& l : self->tree->sublayers) order.push_back(l.get());
            std::stable_sort(order.begin(), order.end(),
                             [](CALayer* a, CALayer* b) { return a->p.zPosition < b->p.zPosition; });
            CGRect b = self->p.bounds;
            CGPoint a{b.origin.x + self->p.anchorPoint.x * b.size.width, b.origin.y + self->p.anchorPoint.y * b.size.height};
            CGPoint subPt = local;
            if (self->p.geometryFlipped) subPt.y = 2 * b.origin.y + b.size.height - subPt.y;
            if (!CATransform3DIsIdentity(self->p.sublayerTransform)) {
                CGAffineTransform st = CGAffineTransformConcat(
                    CGAffineTransformConcat(CGAffineTransformMakeTranslation(-a.x, -a.y),
                                            CATransform3DGetAffineTransform(self->p.sublayerTransform)),
                    CGAffineTransformMakeTranslation(a.x, a.y));
                subPt = CGPointApplyAffineTransform(subPt, CGAffineTransformInvert(st));
            }
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                if (CALayer* hit = objc::send(*it, sel::hitTest, subPt)) return hit;
        }
        return inside ? self : nullptr;
    });

    // Model and presentation.
    objc::addMethod(cls, sel::modelLayer, [](CALayer* self) -> Ref<CALayer> {
        if (self->tree && self->tree->isPresentation) {
            if (Ref<CALayer> m = self->tree->model.lock()) return m;
        }
        return Ref<CALayer>(self);
    });
    objc::addMethod(cls, sel::presentationLayer, [](CALayer* self) -> Ref<CALayer> {
        if (self->tree && self->tree->isPresentation) return Ref<CALayer>(self);
        Ref<objc_object> obj = objc::allocInstance(objc::object_getClass(self));
        Ref<CALayer> pres = objc::send(obj.get(), sel::initWithLayer, static_cast<id>(self));
        if (!pres) return nullptr;
        pres->t().isPresentation = true;
        pres->tree->model = self;
        pres->tree->superlayer = self->tree ? self->tree->superlayer : nullptr;
        if (self->tree && !self->tree->animations.empty()) ca::applyAnimations(self, pres, CACurrentMediaTime());
        pres->tree->superlayer = nullptr;
        return pres;
    });

    // Actions.
    objc::addMethod(cls, sel::actionForKey, [](CALayer* self, NSString* key) -> Ref<NSObject> {
        Ref<NSObject> d = self->delegate();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, sel::actionForLayer_forKey.sel())) {
            Ref<NSObject> a = objc::send(d.get(), sel::actionForLayer_forKey, self, key);
            if (a) return a;
        }
        if (self->p.actions) {
            if (id a = self->p.actions->objectForKey(key)) return Ref<NSObject>(static_cast<NSObject*>(a));
        }
        return nullptr;
    });

    // Key-value coding of keys without a property.
    objc::addMethod(cls, NSObject::sel::valueForUndefinedKey, [](CALayer* self, NSString* key) -> Ref<NSObject> {
        if (!self->p.values) return nullptr;
        return Ref<NSObject>(static_cast<NSObject*>(self->p.values->objectForKey(key)));
    });
    objc::addMethod(cls, NSObject::sel::setValue_forUndefinedKey, [](CALayer* self, id value, NSString* key) {
        if (!key) return;
        if (!self->p.values) self->p.values = NSMutableDictionary::dictionary();
        if (value) self->p.values->setObject(value, key);
        else self->p.values->removeObjectForKey(key);
    });

    // Descriptions.
    objc::addMethod(cls, NSObject::sel::debugDescription, [](CALayer* self) -> Ref<NSString> {
        CGRect b = self->p.bounds;
        std::string s = "<" + std::string(objc::class_getName(objc::object_getClass(self))) + ":" +
                        objc::pointerText(self) + "; position = CGPoint (" + num(self->p.position.x) + " " +
                        num(self->p.position.y) + "); bounds = CGRect (" + num(b.origin.x) + " " + num(b.origin.y) +
                        "; " + num(b.size.width) + " " + num(b.size.height) + ")";
        if (Ref<NSObject> d = self->delegate()) s += "; delegate = " + objc::send(d.get(), NSObject::sel::description)->utf8();
        if (self->tree && !self->tree->sublayers.empty()) {
            s += "; sublayers = (";
            for (size_t i = 0; i < self->tree->sublayers.size(); ++i) {
                if (i) s += ", ";
                CALayer* l = self->tree->sublayers[i];
                s += "<" + std::string(objc::class_getName(objc::object_getClass(l))) + ": " + objc::pointerText(l) + ">";
            }
            s += ")";
        }
        if (self->p.mask) s += "; mask = <" + std::string(objc::class_getName(self->p.mask->isa)) + ": " +
                               objc::pointerText(self->p.mask.get()) + ">";
        if (self->tree && !self->tree->animations.empty()) {
            s += "; animations = [";
            for (size_t i = 0; i < self->tree->animations.size(); ++i) {
                auto& e = self->tree->animations[i];
                if (i) s += ", ";
                s += (e.key ? e.key->utf8() : std::string("(null)")) + "=<" +
                     objc::class_getName(e.animation->isa) + ": " + objc::pointerText(e.animation.get()) + ">";
            }
            s += "]";
        }
        if (self->p.opacity != 1) s += "; opacity = " + num(self->p.opacity);
        if (self->p.hidden) s += "; hidden = YES";
        s += ">";
        return NSStr(s);
    });
}

CALayer::CALayer() {
    p.contentsGravity = kCAGravityResize;
    p.minificationFilter = kCAFilterLinear;
    p.magnificationFilter = kCAFilterLinear;
    CGColor* black = CGColorGetConstantColor(kCGColorBlack);
    p.shadowColor = black;
    p.borderColor = black;
}
