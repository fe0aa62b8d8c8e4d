/*
 * Turns a layer tree into nested dictionaries and remembers, as PNG text, the images that
 * application code sets as layer contents. A description starts with a class message to CALayer,
 * which recurses through the mask and the kept sublayers and asks each layer for its
 * class-specific keys; the gradient, text and shape bodies add theirs to what the superclass
 * answers. Whether presentation values are written depends on kzt_isEqual, the position test and
 * the mask flag. Two hooks installed at load leave associated objects on layers, an animation mark
 * and the contents text, which the description code reads later.
 */
#include "Encoders/Views/CALayer+KZT.h"

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"
#include "CoreText/CTFont.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Encoders/Values/UIBezierPath+KZT.h"
#include "Encoders/Values/UIColor+KZT.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CAShapeLayer.h"
#include "QuartzCore/CATextLayer.h"
#include "Support/KZT_Swizzle.h"
#include "Support/NSThread+KZT.h"
#include "UIKit/UIView.h"

using LS = CALayer::sel;

namespace {

// A Foundation dictionary cannot hold nil, so a missing value is stored as NSNull and its key
// stays present.
id orNull(id value) { return value ? value : static_cast<id>(NSNull::null()); }

Ref<NSNumber> num(double v) { return NSNumber::numberWithDouble(v); }
// Properties that are float stay float numbers; widened to double, 0.1f would read as
// 0.10000000149011612.
Ref<NSNumber> fnum(float v) { return NSNumber::numberWithFloat(v); }

Ref<NSArray> colorArray(CGColorRef color) { return kzt_RGBAArrayFromCGColor(color); }

// False as soon as either name is nil, so two nil names count as different.
bool sameName(NSString* a, NSString* b) { return a && b && a->isEqualToString(b); }
bool sameColor(CGColorRef a, CGColorRef b) { return CGColorEqualToColor(a, b); }

// Sent as a message so that the layer's runtime class picks the body: a gradient, text or shape
// layer answers with its own keys, a plain layer with an empty dictionary.
Ref<NSDictionary> classSpecificInfo(CALayer* layer) { return objc::send(layer, CALayer_KZT::sel::kzt_classSpecificInfo); }

// Entries of the source replace entries with the same key in the target; a nil source changes
// nothing.
void addAll(const Ref<NSMutableDictionary>& into, const Ref<NSDictionary>& from) {
    if (from) into->addEntriesFromDictionary(from);
}

// The presentation dictionary, from the values layer.
Ref<NSDictionary> presentation(CALayer* values, CALayer* model) {
    // Two layers are read here. The attributes come from the values layer, which may be a
    // presentation copy, while the animation and moved-position answers come from the model layer,
    // whose delegate and place in the tree those questions are about.
    auto d = NSMutableDictionary::dictionary();
    d->setObject(NSStringFromCGPoint(values->anchorPoint()), "anchorPoint"_ns);
    d->setObject(num(values->anchorPointZ()), "anchorPointZ"_ns);
    d->setObject(num(values->borderWidth()), "borderWidth"_ns);
    d->setObject(NSStringFromCGRect(values->bounds()), "bounds"_ns);
    d->setObject(NSStringFromCGRect(values->contentsCenter()), "contentsCenter"_ns);
    d->setObject(NSStringFromCGRect(values->contentsRect()), "contentsRect"_ns);
    d->setObject(num(values->contentsScale()), "contentsScale"_ns);
    d->setObject(num(values->cornerRadius()), "cornerRadius"_ns);
    d->setObject(NSBool(values->isDoubleSided()), "doubleSided"_ns);
    d->setObject(NSBool(values->isGeometryFlipped()), "geometryFlipped"_ns);
    // Asked of the model layer, not of the values layer.
    d->setObject(NSBool(objc::send(model, CALayer_KZT::sel::kzt_hasAnimations)), "hasAnimations"_ns);
    d->setObject(NSBool(values->isHidden()), "hidden"_ns);
    d->setObject(orNull(values->magnificationFilter()), "magnificationFilter"_ns);
    d->setObject(NSBool(values->masksToBounds()), "masksToBounds"_ns);
    d->setObject(orNull(values->minificationFilter()), "minificationFilter"_ns);
    d->setObject(fnum(values->minificationFilterBias()), "minificationFilterBias"_ns);
    d->setObject(NSBool(values->needsDisplayOnBoundsChange()), "needsDisplayOnBoundsChange"_ns);
    d->setObject(fnum(values->opacity()), "opacity"_ns);
    d->setObject(NSBool(values->isOpaque()), "opaque"_ns);
    d->setObject(NSStringFromCGPoint(values->position()), "position"_ns);
    d->setObject(num(values->rasterizationScale()), "rasterizationScale"_ns);
    d->setObject(NSStringFromCGSize(values->shadowOffset()), "shadowOffset"_ns);
    d->setObject(fnum(values->shadowOpacity()), "shadowOpacity"_ns);
    d->setObject(num(values->shadowRadius()), "shadowRadius"_ns);
    d->setObject(NSBool(values->shouldRasterize()), "shouldRasterize"_ns);
    d->setObject(KZTConvertCATransform3DToArray(values->transform()), "transform"_ns);
    d->setObject(num(values->zPosition()), "zPosition"_ns);
    d->setObject(NSBool(objc::send(model, CALayer_KZT::sel::kzt_didChangePosition)), "changedPosition"_ns);
    // The three colours have no NSNull form: a layer without one of them simply lacks the key.
    if (CGColorRef c = values->backgroundColor()) d->setObject(colorArray(c), "backgroundColor"_ns);
    if (CGColorRef c = values->borderColor()) d->setObject(colorArray(c), "borderColor"_ns);
    if (CGColorRef c = values->shadowColor()) d->setObject(colorArray(c), "shadowColor"_ns);
    // Added last, so a class-specific key would win over a base key of the same name. The question
    // goes to the values layer, so that gradient, text or shape values match the base values
    // above.
    addAll(d, classSpecificInfo(values));
    return d;
}

// The base equality of two layers on the 29 attributes of a presentation.
bool baseEqual(CALayer* a, CALayer* b) {
    // The comparison below reads the other layer without further checks, so nil must be answered
    // here.
    if (!b) return false;
    // Numbers are compared exactly, with no tolerance: a position that is off by a fraction of a
    // point during an animation already makes the layers unequal. The chain stops at the first
    // difference.
    return CGPointEqualToPoint(a->anchorPoint(), b->anchorPoint()) && a->anchorPointZ() == b->anchorPointZ() &&
           a->borderWidth() == b->borderWidth() && CGRectEqualToRect(a->bounds(), b->bounds()) &&
           CGRectEqualToRect(a->contentsCenter(), b->contentsCenter()) &&
           CGRectEqualToRect(a->contentsRect(), b->contentsRect()) && a->contentsScale() == b->contentsScale() &&
           a->cornerRadius() == b->cornerRadius() && a->isDoubleSided() == b->isDoubleSided() &&
           a->isGeometryFlipped() == b->isGeometryFlipped() && a->isHidden() == b->isHidden() &&
           sameName(a->magnificationFilter(), b->magnificationFilter()) && a->masksToBounds() == b->masksToBounds() &&
           sameName(a->minificationFilter(), b->minificationFilter()) &&
           a->minificationFilterBias() == b->minificationFilterBias() &&
           a->needsDisplayOnBoundsChange() == b->needsDisplayOnBoundsChange() && a->opacity() == b->opacity() &&
           a->isOpaque() == b->isOpaque() && CGPointEqualToPoint(a->position(), b->position()) &&
           a->rasterizationScale() == b->rasterizationScale() && CGSizeEqualToSize(a->shadowOffset(), b->shadowOffset()) &&
           a->shadowOpacity() == b->shadowOpacity() && a->shadowRadius() == b->shadowRadius() &&
           a->shouldRasterize() == b->shouldRasterize() && CATransform3DEqualToTransform(a->transform(), b->transform()) &&
           a->zPosition() == b->zPosition() && sameColor(a->backgroundColor(), b->backgroundColor()) &&
           sameColor(a->borderColor(), b->borderColor()) && sameColor(a->shadowColor(), b->shadowColor());
}

// The match is on the exact class name, so a subclass with another name is not supported even
// though it inherits from one of these four. Code that wants the inherited class goes through
// nearestSupportedSuperclass.
bool isSupportedName(std::string_view name) {
    return name == "CALayer" || name == "CAShapeLayer" || name == "CAGradientLayer" || name == "CATextLayer";
}

// Its selector serves as the association key for the contents text. Associations are matched by
// key pointer, so the contents hook and kzt_userContents must both use this one.
const objc::Sel<Ref<NSObject>()> kUserContentsKey{"kzt_userContents"};

}  // namespace

// The fourth row starts at index 12, so a translation by (10, 20, 0) puts 10 at index 12 and 20 at
// index 13.
Ref<NSArray> KZTConvertCATransform3DToArray(CATransform3D t) {
    const CGFloat m[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                           t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    NSArray::Items items;
    for (CGFloat v : m) items.push_back(num(v));
    return NSArray::arrayWithVector(std::move(items));
}

// The destination writes into the mutable data created here, and that same object is returned. The
// bytes are complete only once finalizing has succeeded, so a failed finalize or an empty result
// gives nil instead of partial data.
Ref<NSData> kzt_CGImageToData(CGImageRef image) {
    if (!image) return nil;
    auto data = NSMutableData::data();
    // The count of 1 is a promise to ImageIO: exactly one image has to be added before finalizing.
    Ref<CGImageDestination> destination = CGImageDestinationCreateWithData(data, kUTTypePNG, 1, nullptr);
    if (!destination) return nil;
    CGImageDestinationAddImage(destination, image, nullptr);
    if (!CGImageDestinationFinalize(destination) || data->length() == 0) return nil;
    return data;
}

struct CALayer_KZT::Impl {
    // Passes false for the last argument, so the top layer of a description is named by its real
    // class; its sublayers are described with true.
    static Ref<NSDictionary> kzt_layerDescription_inContextOfView_isMaskLayer(Class self, CALayer* layer, UIView* view,
                                                                              bool isMask) {
        return objc::send(self, CALayer_KZT::sel::kzt_layerDescription_inContextOfView_isMaskLayer_shouldFindSupportedSuperlayer,
                          layer, view, isMask, false);
    }
    // Recurses by messages to the class, not by direct calls, so a replaced method also takes
    // effect below the top layer. Answers nil only for a nil layer.
    static Ref<NSDictionary> kzt_layerDescription_inContextOfView_isMaskLayer_shouldFindSupportedSuperlayer(Class self,
                                                                                                            CALayer* layer,
                                                                                                            UIView* view,
                                                                                                            bool isMask,
                                                                                                            bool findSupported) {
        if (!layer) return nil;
        auto d = NSMutableDictionary::dictionary();
        // With findSupported, a subclass of CAShapeLayer is reported as CAShapeLayer; without it,
        // the class name is the layer's own, whatever it is.
        Class named = findSupported ? objc::send(layer, CALayer_KZT::sel::nearestSupportedSuperclass) : objc::object_getClass(layer);
        d->setObject(NSStr(objc::class_getName(named)), "className"_ns);
        d->setObject(kzt_id(layer), "objectID"_ns);
        if (CALayer* mask = layer->mask()) {
            // A mask is described without a view, so the subview test below is skipped for its
            // whole subtree. The mask flag holds for the mask itself only: its sublayers are
            // described with false.
            Ref<NSDictionary> m = objc::send(self, CALayer_KZT::sel::kzt_layerDescription_inContextOfView_isMaskLayer_shouldFindSupportedSuperlayer,
                                             mask, static_cast<UIView*>(nullptr), true, false);
            if (m) d->setObject(m, "mask"_ns);
        }
        // A missing or empty path leaves the key out, as does a path that cannot be encoded.
        if (CGPathRef shadow = layer->shadowPath(); shadow && !CGPathIsEmpty(shadow)) {
            if (Ref<NSString> text = kzt_encodedStringFromCGPath(shadow)) d->setObject(text, "shadowPath"_ns);
        }
        if (Ref<NSString> user = objc::send(layer, CALayer_KZT::sel::kzt_userContents)) d->setObject(user, "user_contents"_ns);
        auto sublayers = NSMutableArray::array();
        if (Ref<NSArray> subs = layer->sublayers()) {
            for (auto* sub : subs->of<CALayer>()) {
                // A sublayer of an unsupported class is still kept when something beneath it is
                // supported; otherwise its supported descendants would be lost from the tree.
                if (!objc::send(self, CALayer_KZT::sel::kzt_hasSupportedSublayerInHierarchy, sub)) continue;
                // A layer held by one of the view's subviews is left to that subview's
                // description; without this test it would appear twice.
                if (view && objc::send(view, KZTLayerContextViewSel::kzt_subviewContainsLayer, sub)) continue;
                Ref<NSDictionary> child = objc::send(
                    self, CALayer_KZT::sel::kzt_layerDescription_inContextOfView_isMaskLayer_shouldFindSupportedSuperlayer, sub, view,
                    false, true);
                if (child) sublayers->addObject(child);
            }
        }
        // Set even when no sublayer was kept, so a reader finds an array here, possibly an empty
        // one.
        d->setObject(sublayers, "sublayers"_ns);
        // The condition's tests run in their order (the presentation test first); the choice of the
        // values layer does not depend on which of them held: the layer itself whenever it is a mask or
        // its position changed, its presentation layer only otherwise.
        bool presentationDiffers = objc::send(self, CALayer_KZT::sel::kzt_shouldSerialisePresentationOfLayer, layer);
        // A mask is not asked whether it moved, since being a mask already selects its own values.
        bool moved = !isMask && objc::send(layer, CALayer_KZT::sel::kzt_didChangePosition);
        if (presentationDiffers || isMask || moved) {
            Ref<CALayer> values = (isMask || moved) ? Ref<CALayer>(layer) : layer->presentationLayer();
            // A layer may have no presentation layer; its own values then stand in.
            if (!values) values = layer;
            d->setObject(presentation(values, layer), "presentationOrMask"_ns);
        } else {
            // Nothing differs from the model here, so the base attributes are left out and just
            // the class-specific keys go in, at the top level of the description and not under a
            // nested key.
            addAll(d, classSpecificInfo(layer));
        }
        return NSDictionary::dictionaryWithDictionary(d);
    }
    // Searches depth first and stops at the first supported class. Supported means the exact
    // class, so a custom layer subclass with no supported descendants answers NO.
    static bool kzt_hasSupportedSublayerInHierarchy(Class self, CALayer* layer) {
        if (!layer) return NO;
        if (objc::send(self, CALayer_KZT::sel::kzt_isSupportedLayerClass, objc::object_getClass(layer))) return YES;
        if (Ref<NSArray> subs = layer->sublayers())
            for (auto* sub : subs->of<CALayer>())
                if (objc::send(self, CALayer_KZT::sel::kzt_hasSupportedSublayerInHierarchy, sub)) return YES;
        return NO;
    }
    static bool kzt_isSupportedLayerClass(Class, Class c) { return c && isSupportedName(objc::class_getName(c)); }
    // YES when the presentation values differ from the model values according to kzt_isEqual,
    // which each layer class can extend. A nil layer, or one without a presentation layer, answers
    // NO.
    static bool kzt_shouldSerialisePresentationOfLayer(Class, CALayer* layer) {
        if (!layer) return NO;
        // The copy would hold the layer's own values: compared with the layer itself, without it.
        if (presentationIsTheLayersValues(layer)) return !objc::send(layer, CALayer_KZT::sel::kzt_isEqual, layer);
        Ref<CALayer> pres = layer->presentationLayer();
        if (!pres) return NO;
        return !objc::send(layer, CALayer_KZT::sel::kzt_isEqual, pres.get());
    }
    // Whether the layer's presentation copy has the layer's values: a layer of the platform's own
    // classes (whose copies take every value) that was never given an animation.
    static bool presentationIsTheLayersValues(CALayer* layer) {
        Class cls = objc::object_getClass(layer);
        bool platformClass = cls == CALayer::class_() || cls == CAGradientLayer::class_() ||
                             cls == CAShapeLayer::class_() || cls == CATextLayer::class_();
        return platformClass && !objc::objc_getAssociatedObject(layer, &kAnimatedKey);
    }
    // The animation hook (installed at load): a layer given an animation is marked, and its
    // presentation is made from then on.
    static inline const char kAnimatedKey = 0;
    static inline objc::Imp<void(CAAnimation*, NSString*)> previousAddAnimation;
    // The earlier implementation runs first, so the animation is added whatever happens to the
    // mark. The mark is set once and is not cleared when the animation ends, so such a layer keeps
    // being compared with a real presentation copy.
    static void addAnimation(CALayer* self, CAAnimation* animation, NSString* key) {
        previousAddAnimation(self, LS::addAnimation_forKey.sel(), animation, key);
        if (animation && !objc::objc_getAssociatedObject(self, &kAnimatedKey))
            objc::objc_setAssociatedObject(self, &kAnimatedKey, NSBool(true), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
    // Lists the layer first, then each sublayer followed by its own subtree. For A with sublayers
    // B and D, where B holds C, the list is A, B, C, D. kzt_allSublayers depends on the layer
    // being at index 0. A nil layer gives an empty list.
    static Ref<NSArray> kzt_allSublayersOfLayer(Class self, CALayer* layer) {
        auto list = NSMutableArray::array();
        if (!layer) return list;
        list->addObject(layer);
        if (Ref<NSArray> subs = layer->sublayers())
            for (auto* sub : subs->of<CALayer>())
                list->addObjectsFromArray(objc::send(self, CALayer_KZT::sel::kzt_allSublayersOfLayer, sub));
        return list;
    }
    // Nil for contents that are not a CGImage, nil contents included. The contents hook stores
    // that nil, which removes a text recorded earlier.
    static Ref<NSString> kzt_base64StringFromContents(Class, id contents) {
        auto* image = objc::dyn<CGImage>(contents);  // other kinds of contents record nothing
        Ref<NSData> data = image ? kzt_CGImageToData(image) : nil;
        return data ? data->base64EncodedString() : nil;
    }

    // The end of the superclass chain: the subclass bodies start from this empty dictionary and
    // add their keys.
    static Ref<NSDictionary> kzt_classSpecificInfo(CALayer*) { return NSDictionary::dictionary(); }
    static bool kzt_isEqual(CALayer* self, CALayer* other) { return baseEqual(self, other); }
    // The same depth-first order as the layer lists, with this layer's identifier first.
    static Ref<NSArray> kzt_allLayersIDs(CALayer* self) {
        auto list = NSMutableArray::array();
        list->addObject(kzt_id(self));
        if (Ref<NSArray> subs = self->sublayers())
            for (auto* sub : subs->of<CALayer>()) list->addObjectsFromArray(objc::send(sub, CALayer_KZT::sel::kzt_allLayersIDs));
        return list;
    }
    static Ref<NSArray> kzt_allSublayers(CALayer* self) {
        // While the class's list is the one below, the layers are gathered in one walk into one list
        // (the same layers in the same order), not a list per layer copied into its parent's.
        if (objc::lookUpImp(objc::object_getClass(CALayer::class_()), CALayer_KZT::sel::kzt_allSublayersOfLayer.sel()) == ownAllSublayersOfLayer) {
            NSArray::Items all;
            appendSublayers(self, all);
            return NSArray::arrayWithVector(std::move(all));
        }
        Ref<NSArray> all = KZTAllSublayersOfLayer(self);
        // Drops the first element, which must be the layer itself; a replacement of
        // kzt_allSublayersOfLayer has to keep that layout and never answer an empty list for a
        // layer.
        return all->subarrayWithRange(NSMakeRange(1, all->count() - 1));
    }
    static inline objc::IMP ownAllSublayersOfLayer = nullptr;  // as the category installed it
    static inline objc::IMP ownAllSublayers = nullptr;         // as the category installed it
    // Whether the layers from `at` on in `list` begin with the layer's sublayers and theirs, depth
    // first (appendSublayers's order); `at` moves past them.
    static bool listsSublayers(CALayer* layer, NSArray* list, size_t& at) {
        Ref<NSArray> subs = layer->sublayers();
        if (!subs) return true;
        for (auto* sub : subs->of<CALayer>()) {
            // Skips the same entries as appendSublayers; the two walks must stay in step or a
            // correct list would be rejected.
            if (!sub) continue;
            // Layers are matched by identity, and a list that is too short fails here before it is
            // indexed.
            if (at >= list->count() || list->objectAtIndex(at) != static_cast<id>(sub)) return false;
            ++at;
            if (!listsSublayers(sub, list, at)) return false;
        }
        return true;
    }
    // The sublayers of `layer` and theirs, depth first (kzt_allSublayersOfLayer's list without the layer).
    static void appendSublayers(CALayer* layer, NSArray::Items& out) {
        Ref<NSArray> subs = layer->sublayers();
        if (!subs) return;
        for (auto* sub : subs->of<CALayer>()) {
            if (!sub) continue;
            out.emplace_back(sub);
            appendSublayers(sub, out);
        }
    }
    // Found by looking for the word in the layer's debug description, so the answer depends on
    // that text's wording and is not a count of animations.
    static bool kzt_hasAnimations(CALayer* self) {
        Ref<NSString> text = objc::send(self, NSObject::sel::debugDescription);
        return text && text->containsString("animations");
    }
    // Compares frames, with the reference chosen in order: the view when the delegate is one, else
    // the superlayer. With no view delegate, a superlayer frame of {0, 0, 100, 100} and an own
    // frame of {10, 10, 20, 20} answer YES. A layer with neither answers NO.
    static bool kzt_didChangePosition(CALayer* self) {
        Ref<NSObject> delegate = self->delegate();
        if (delegate && objc::isKindOf<UIView>(delegate.get()))
            return !CGRectEqualToRect(static_cast<UIView*>(delegate.get())->frame(), self->frame());
        if (CALayer* super = self->superlayer()) return !CGRectEqualToRect(super->frame(), self->frame());
        return NO;
    }
    static Ref<NSString> kzt_userContents(CALayer* self) {
        return objc::ref_cast<NSString>(objc::objc_getAssociatedObject(self, kUserContentsKey.sel()));
    }
    // Climbs from the runtime class until a supported name is met. A subclass of CATextLayer gives
    // CATextLayer, and a class that derives straight from CALayer gives CALayer, which is also the
    // fallback when the climb runs out.
    static Class nearestSupportedSuperclass(CALayer* self) {
        Class c = objc::object_getClass(self);
        while (c && !isSupportedName(objc::class_getName(c))) c = c->superclass;
        return c ? c : CALayer::class_();
    }

    // The contents hook (installed at load): the platform's setter first, then the call-stack test.
    // The stack is read from this function's frame, so that the setter's caller is the second line
    // the test looks at; its answer comes from frame addresses (no lines are made).
    static inline objc::Imp<void(id)> previousSetContents;
    static void setContents(CALayer* self, id contents) {
        previousSetContents(self, LS::setContents.sel(), contents);
        // The return address must be taken in this function, since in a helper it would point back
        // into the hook. When the test says no, the function ends here and a text recorded earlier
        // stays as it is.
        if (!KZTIsUserCallFromReturnAddress(__builtin_return_address(0))) return;
        Ref<NSString> text = objc::send(CALayer::class_(), CALayer_KZT::sel::kzt_base64StringFromContents, contents);
        // A nil text removes the association, so contents that cannot be encoded do not leave the
        // text of an older image behind.
        objc::objc_setAssociatedObject(self, kUserContentsKey.sel(), text, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    }
};

// Mirrors kzt_allSublayers without building its list. This holds only while both methods involved
// are the category's own, so a replacement of either one, including an override in the layer's
// class, gives false.
bool KZTIsAllSublayersOf(CALayer* layer, NSArray* list) {
    using Impl = CALayer_KZT::Impl;
    // The two saved implementations are null until the category's methods have been installed; no
    // answer can be vouched for before that.
    if (!layer || !list || !Impl::ownAllSublayers || !Impl::ownAllSublayersOfLayer) return false;
    if (objc::lookUpImp(objc::object_getClass(layer), CALayer_KZT::sel::kzt_allSublayers.sel()) != Impl::ownAllSublayers ||
        objc::lookUpImp(objc::object_getClass(CALayer::class_()), CALayer_KZT::sel::kzt_allSublayersOfLayer.sel()) !=
            Impl::ownAllSublayersOfLayer)
        return false;
    size_t at = 0;
    // The walk must succeed and also use up the whole list; extra layers at the end make it false.
    return Impl::listsSublayers(layer, list, at) && at == list->count();
}

OBJC_CATEGORY_LOAD(CALayer, KZT) {
    using Impl = CALayer_KZT::Impl;
    // The replaced implementations are kept because each hook calls its predecessor first; without
    // them, setting contents or adding an animation would no longer reach the platform.
    Impl::previousSetContents = KZTReplaceMethod<&Impl::setContents>(cls, LS::setContents);
    Impl::previousAddAnimation = KZTReplaceMethod<&Impl::addAnimation>(cls, LS::addAnimation_forKey);
}

OBJC_CATEGORY(CALayer, KZT) {
    using Impl = CALayer_KZT::Impl;
    using sel = CALayer_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_layerDescription_inContextOfView_isMaskLayer),
        OBJC_CLASS_METHOD(kzt_layerDescription_inContextOfView_isMaskLayer_shouldFindSupportedSuperlayer),
        OBJC_CLASS_METHOD(kzt_hasSupportedSublayerInHierarchy),
        OBJC_CLASS_METHOD(kzt_isSupportedLayerClass),
        OBJC_CLASS_METHOD(kzt_shouldSerialisePresentationOfLayer),
        OBJC_CLASS_METHOD(kzt_allSublayersOfLayer),
        OBJC_CLASS_METHOD(kzt_base64StringFromContents),
        OBJC_METHOD(kzt_classSpecificInfo),
        OBJC_METHOD(kzt_isEqual),
        OBJC_METHOD(kzt_allLayersIDs),
        OBJC_METHOD(kzt_allSublayers),
        OBJC_METHOD(kzt_hasAnimations),
        OBJC_METHOD(kzt_didChangePosition),
        OBJC_METHOD(kzt_userContents),
        OBJC_METHOD(nearestSupportedSuperclass),
    });
    // Has to follow the installation above, so that the lookups find these bodies. The saved
    // pointers are later compared with fresh lookups to notice a replacement.
    Impl::ownAllSublayersOfLayer = objc::lookUpImp(objc::object_getClass(cls), sel::kzt_allSublayersOfLayer.sel());
    Impl::ownAllSublayers = objc::lookUpImp(cls, sel::kzt_allSublayers.sel());
}

// CAGradientLayer(KZT): bodies for CALayer(KZT)'s messages, no messages of its own.
struct CAGradientLayer_KZT {
    struct Impl;
};

struct CAGradientLayer_KZT::Impl {
    static Ref<NSDictionary> kzt_classSpecificInfo(CAGradientLayer* self) {
        // The superclass answer is copied into a mutable dictionary before keys are added; the
        // text and shape bodies do the same.
        auto d = NSMutableDictionary::dictionaryWithDictionary(
            objc::sendSuper(self, CAGradientLayer::class_(), CALayer_KZT::sel::kzt_classSpecificInfo));
        d->setObject(NSStringFromCGPoint(self->endPoint()), "endPoint"_ns);
        d->setObject(NSStringFromCGPoint(self->startPoint()), "startPoint"_ns);
        d->setObject(orNull(self->type()), "type"_ns);
        // Missing and empty arrays are treated alike: neither locations nor colours get a key
        // then.
        if (NSArray* locations = self->locations(); locations && locations->count()) d->setObject(locations, "locations"_ns);
        if (NSArray* colors = self->colors(); colors && colors->count()) {
            auto list = NSMutableArray::array();
            // The array holds CGColor objects typed as id, so each is cast back and converted to
            // its component array, in gradient order.
            for (id c : *colors) list->addObject(colorArray(objc::dyn<CGColor>(c)));
            d->setObject(list, "colors"_ns);
        }
        return d;
    }
    static bool kzt_isEqual(CAGradientLayer* self, CALayer* other) {
        // The cast gives null for a layer of another class, so a gradient layer never equals a
        // plain one. The base attributes are compared next, through the superclass body.
        auto* o = objc::dyn<CAGradientLayer>(other);
        if (!o || !objc::sendSuper(self, CAGradientLayer::class_(), CALayer_KZT::sel::kzt_isEqual, other)) return NO;
        NSArray *la = self->locations(), *lb = o->locations();
        // A nil array counts as empty, so nil and an empty array compare equal.
        unsigned long na = la ? la->count() : 0, nb = lb ? lb->count() : 0;
        if (na != nb) return NO;
        for (unsigned long i = 0; i < na; ++i) {
            auto *x = objc::dyn<NSNumber>(la->objectAtIndex(i)), *y = objc::dyn<NSNumber>(lb->objectAtIndex(i));
            // Compared at float precision, so two doubles that round to the same float are equal.
            // An element that is not a number makes the layers unequal.
            if (!x || !y || x->floatValue() != y->floatValue()) return NO;
        }
        NSArray *ca = self->colors(), *cb = o->colors();
        na = ca ? ca->count() : 0;
        nb = cb ? cb->count() : 0;
        if (na != nb) return NO;
        for (unsigned long i = 0; i < na; ++i)
            if (!CGColorEqualToColor(objc::dyn<CGColor>(ca->objectAtIndex(i)), objc::dyn<CGColor>(cb->objectAtIndex(i))))
                return NO;
        return YES;
    }
};

OBJC_CATEGORY(CAGradientLayer, KZT) {
    using Impl = CAGradientLayer_KZT::Impl;
    using sel = CALayer_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_classSpecificInfo),
        OBJC_METHOD(kzt_isEqual),
    });
}

// CATextLayer(KZT): bodies for CALayer(KZT)'s messages, no messages of its own.
struct CATextLayer_KZT {
    struct Impl;
};

struct CATextLayer_KZT::Impl {
    static Ref<NSDictionary> kzt_classSpecificInfo(CATextLayer* self) {
        auto d = NSMutableDictionary::dictionaryWithDictionary(
            objc::sendSuper(self, CATextLayer::class_(), CALayer_KZT::sel::kzt_classSpecificInfo));
        id string = self->string();
        // An attributed string carries its own fonts and colours, so the layer's font, size and
        // text colour are recorded for a plain string only.
        if (auto* attributed = objc::dyn<NSAttributedString>(string)) {
            if (Ref<NSString> text = kzt_encodedStringFromAttributedString(attributed))
                d->setObject(text, "attributedString"_ns);
        } else if (string) {
            d->setObject(string, "string"_ns);
            d->setObject(num(self->fontSize()), "fontSize"_ns);
            id font = self->font();
            // The font property is untyped and can hold different Core Foundation kinds, so its
            // type identifier decides the cast. The null test must come first, because CFGetTypeID
            // does not accept null.
            if (font && CFGetTypeID(font) == CGFontGetTypeID()) {
                // Name and type are written together: a font without a full name, or a font value
                // of another kind, gets neither key.
                if (Ref<NSString> name = CGFontCopyFullName(static_cast<CGFontRef>(font))) {
                    d->setObject(name, "fontName"_ns);
                    d->setObject("CGFontRef"_ns, "fontType"_ns);
                }
            } else if (font && CFGetTypeID(font) == CTFontGetTypeID()) {
                if (Ref<NSString> name = CTFontCopyFullName(static_cast<CTFontRef>(font))) {
                    d->setObject(name, "fontName"_ns);
                    d->setObject("CTFontRef"_ns, "fontType"_ns);
                }
            }
            d->setObject(colorArray(self->foregroundColor()), "textForegroundColor"_ns);
        }
        // From here on the keys do not depend on the kind of string and are written even when the
        // layer has none.
        d->setObject(NSBool(self->allowsFontSubpixelQuantization()), "textAllowsFontSubpixelQuantization"_ns);
        d->setObject(NSBool(self->isWrapped()), "textWrapped"_ns);
        d->setObject(orNull(self->alignmentMode()), "textAlignmentMode"_ns);
        d->setObject(orNull(self->truncationMode()), "textTruncationMode"_ns);
        return d;
    }
};

OBJC_CATEGORY(CATextLayer, KZT) {
    using Impl = CATextLayer_KZT::Impl;
    using sel = CALayer_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_classSpecificInfo),
    });
}

// CAShapeLayer(KZT): bodies for CALayer(KZT)'s messages, no messages of its own.
struct CAShapeLayer_KZT {
    struct Impl;
};

struct CAShapeLayer_KZT::Impl {
    static Ref<NSDictionary> kzt_classSpecificInfo(CAShapeLayer* self) {
        auto d = NSMutableDictionary::dictionaryWithDictionary(
            objc::sendSuper(self, CAShapeLayer::class_(), CALayer_KZT::sel::kzt_classSpecificInfo));
        d->setObject(orNull(self->fillRule()), "fillRule"_ns);
        d->setObject(orNull(self->lineCap()), "lineCap"_ns);
        d->setObject(num(self->lineDashPhase()), "lineDashPhase"_ns);
        d->setObject(orNull(self->lineJoin()), "lineJoin"_ns);
        d->setObject(num(self->lineWidth()), "lineWidth"_ns);
        d->setObject(num(self->miterLimit()), "miterLimit"_ns);
        d->setObject(num(self->strokeStart()), "strokeStart"_ns);
        d->setObject(num(self->strokeEnd()), "strokeEnd"_ns);
        CGColorRef fill = self->fillColor();
        // A nil fill is written as NSNull because it carries meaning: a shape layer's default fill
        // is opaque black, so a missing key could be taken for that. The stroke colour defaults to
        // nil, and its key is simply left out. Both branches are cast to one type for the
        // conditional.
        d->setObject(fill ? Ref<objc_object>(colorArray(fill)) : Ref<objc_object>(NSNull::null()), "fillColor"_ns);
        // As with the shadow path, an empty path gives no key.
        if (CGPathRef path = self->path(); path && !CGPathIsEmpty(path)) {
            if (Ref<NSString> text = kzt_encodedStringFromCGPath(path)) d->setObject(text, "path"_ns);
        }
        if (CGColorRef stroke = self->strokeColor()) d->setObject(colorArray(stroke), "strokeColor"_ns);
        if (NSArray* dashes = self->lineDashPattern()) d->setObject(dashes, "lineDashPattern"_ns);
        return d;
    }
    static bool kzt_isEqual(CAShapeLayer* self, CALayer* other) {
        auto* o = objc::dyn<CAShapeLayer>(other);
        // Class and base attributes are settled first, so the comparison below can read the other
        // layer as a shape layer.
        if (!o || !objc::sendSuper(self, CAShapeLayer::class_(), CALayer_KZT::sel::kzt_isEqual, other)) return NO;
        // Widths, phase, limits and stroke ends are compared exactly. The path is compared by its
        // elements through CGPathEqualToPath, so two separately built but identical paths are
        // equal.
        return sameName(self->fillRule(), o->fillRule()) && sameName(self->lineCap(), o->lineCap()) &&
               self->lineDashPhase() == o->lineDashPhase() && sameName(self->lineJoin(), o->lineJoin()) &&
               self->lineWidth() == o->lineWidth() && self->miterLimit() == o->miterLimit() &&
               self->strokeStart() == o->strokeStart() && self->strokeEnd() == o->strokeEnd() &&
               CGColorEqualToColor(self->fillColor(), o->fillColor()) && CGPathEqualToPath(self->path(), o->path()) &&
               CGColorEqualToColor(self->strokeColor(), o->strokeColor());
    }
};

OBJC_CATEGORY(CAShapeLayer, KZT) {
    using Impl = CAShapeLayer_KZT::Impl;
    using sel = CALayer_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_classSpecificInfo),
        OBJC_METHOD(kzt_isEqual),
    });
}
