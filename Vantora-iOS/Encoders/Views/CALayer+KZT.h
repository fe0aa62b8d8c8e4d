// CALayer(KZT), with CAGradientLayer(KZT), CATextLayer(KZT) and CAShapeLayer(KZT): the layer
// description tree of a view (its "kztLayersTree"), and the contents that the application set.
//
// At load, setContents: of CALayer is replaced: after the platform's setter runs, the call stack
// tells whether the application's own code made the call; only then is the contents image kept,
// PNG-encoded in base64, as the layer's user contents (nil contents clear them).
//
// A description is a dictionary: "className", "objectID", "mask" (the mask's description),
// "shadowPath" (path encoding), "user_contents", "sublayers" (kept sublayers' descriptions), and
// either "presentationOrMask" (values of the presentation layer, or of the model layer for masks
// and moved layers) or the class-specific keys. Supported classes: CALayer, CAShapeLayer,
// CAGradientLayer and CATextLayer, by name.
#pragma once

#include "Foundation/NSData.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIView.h"

// What a layer's description asks of the view it describes the layer for: whether one of the view's
// subviews holds the layer (UIView(KZT) answers; its descriptions describe such a layer themselves).
struct KZTLayerContextViewSel {
    static inline const objc::Sel<bool(CALayer*)> kzt_subviewContainsLayer{"kzt_subviewContainsLayer:"};
};

struct CALayer_KZT {
    struct sel {
        // Class operations.
        static inline const objc::Sel<Ref<NSDictionary>(CALayer*, UIView*, bool)>
            kzt_layerDescription_inContextOfView_isMaskLayer{"kzt_layerDescription:inContextOfView:isMaskLayer:"};
        static inline const objc::Sel<Ref<NSDictionary>(CALayer*, UIView*, bool, bool)>
            kzt_layerDescription_inContextOfView_isMaskLayer_shouldFindSupportedSuperlayer{
                "kzt_layerDescription:inContextOfView:isMaskLayer:shouldFindSupportedSuperlayer:"};
        static inline const objc::Sel<bool(CALayer*)> kzt_hasSupportedSublayerInHierarchy{
            "kzt_hasSupportedSublayerInHierarchy:"};
        static inline const objc::Sel<bool(Class)> kzt_isSupportedLayerClass{"kzt_isSupportedLayerClass:"};
        static inline const objc::Sel<bool(CALayer*)> kzt_shouldSerialisePresentationOfLayer{
            "kzt_shouldSerialisePresentationOfLayer:"};
        static inline const objc::Sel<Ref<NSArray>(CALayer*)> kzt_allSublayersOfLayer{"kzt_allSublayersOfLayer:"};
        static inline const objc::Sel<Ref<NSString>(id)> kzt_base64StringFromContents{"kzt_base64StringFromContents:"};

        // Instance operations.
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_classSpecificInfo{"kzt_classSpecificInfo"};
        static inline const objc::Sel<bool(CALayer*)> kzt_isEqual{"kzt_isEqual:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_allLayersIDs{"kzt_allLayersIDs"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_allSublayers{"kzt_allSublayers"};
        static inline const objc::Sel<bool()> kzt_hasAnimations{"kzt_hasAnimations"};
        static inline const objc::Sel<bool()> kzt_didChangePosition{"kzt_didChangePosition"};
        static inline const objc::Sel<Ref<NSString>()> kzt_userContents{"kzt_userContents"};
        static inline const objc::Sel<Class()> nearestSupportedSuperclass{"nearestSupportedSuperclass"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// The 16 members of a 3-D transform as double numbers, m11 to m44 in storage order.
OBJC_EXPORT Ref<NSArray> KZTConvertCATransform3DToArray(CATransform3D transform);
// PNG data of a bitmap image (one image, no options), nil when there is none or encoding fails.
OBJC_EXPORT Ref<NSData> kzt_CGImageToData(CGImageRef image);
// Whether `list` is what the layer's kzt_allSublayers answers now (its sublayers and theirs, depth
// first), told without making that list; false whenever the answer is not the library's own.
OBJC_EXPORT bool KZTIsAllSublayersOf(CALayer* layer, NSArray* list);

// C++ faces.
inline Ref<NSDictionary> KZTLayerDescription(CALayer* layer, UIView* view, bool isMask) {
    return objc::send(CALayer::class_(), CALayer_KZT::sel::kzt_layerDescription_inContextOfView_isMaskLayer, layer,
                      view, isMask);
}
inline Ref<NSArray> KZTAllSublayersOfLayer(CALayer* layer) {
    return objc::send(CALayer::class_(), CALayer_KZT::sel::kzt_allSublayersOfLayer, layer);
}
inline Ref<NSString> kzt_userContents(CALayer* layer) { return objc::send(layer, CALayer_KZT::sel::kzt_userContents); }
