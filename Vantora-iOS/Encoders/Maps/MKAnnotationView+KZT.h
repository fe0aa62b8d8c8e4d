// MKAnnotationView(KZT): the view list of UIView(KZT), then the ten entries of an annotation view:
// "kztAnnotationViewImage" (the image, or nothing), "kztAnnotationViewCenterOffset" and
// "kztAnnotationViewCalloutOffset" (boxed points), "kztAnnotationViewEnabled", "...Highlighted" and
// "...Selected" (booleans), "kztAnnotationViewDisplayPriority", "...ZPriority" and
// "...SelectedZPriority" (the platform's 32-bit floats, format "CGf") and
// "kztAnnotationViewCollisionMode" (an integer). Names compare by identity; every other name goes to
// UIView(KZT). Annotation views are registered by the view initialiser hooks; this adds no hook.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "MapKit/MKAnnotationView.h"

extern OBJC_EXPORT NSString* const KZTAnnotationViewImagePropertyName;               // "kztAnnotationViewImage"
extern OBJC_EXPORT NSString* const KZTAnnotationViewCenterOffsetPropertyName;        // "kztAnnotationViewCenterOffset"
extern OBJC_EXPORT NSString* const KZTAnnotationViewCalloutOffsetPropertyName;       // "kztAnnotationViewCalloutOffset"
extern OBJC_EXPORT NSString* const KZTAnnotationViewEnabledPropertyName;             // "kztAnnotationViewEnabled"
extern OBJC_EXPORT NSString* const KZTAnnotationViewHighlightedPropertyName;         // "kztAnnotationViewHighlighted"
extern OBJC_EXPORT NSString* const KZTAnnotationViewSelectedPropertyName;            // "kztAnnotationViewSelected"
extern OBJC_EXPORT NSString* const KZTAnnotationViewDisplayPriorityPropertyName;     // "kztAnnotationViewDisplayPriority"
extern OBJC_EXPORT NSString* const KZTAnnotationViewZPriorityPropertyName;           // "kztAnnotationViewZPriority"
extern OBJC_EXPORT NSString* const KZTAnnotationViewSelectedZPriorityPropertyName;   // "kztAnnotationViewSelectedZPriority"
extern OBJC_EXPORT NSString* const KZTAnnotationViewCollisionModePropertyName;       // "kztAnnotationViewCollisionMode"

struct MKAnnotationView_KZT {
    struct Impl;
};
