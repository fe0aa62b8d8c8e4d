// UIView(KZT): makes every view capturable.
//
// Hooks (installed at load): initWithFrame: and initWithCoder: register the view for the dump before
// the platform's initialiser runs; tintColorDidChange keeps the latest tint colour the view had while
// not dimmed (kzt_initialTintColor); drawRect: of every custom-drawing application class keeps the
// image its drawing last produced (kzt_drawRectImage, base64 PNG).
//
// Per-view capture state lives in associated objects keyed by the getter's selector. Views answer
// the capture phases and window resizes through observers (the pattern of NSObject(KZT)), tag
// themselves with temporary accessibility identifiers for the classic screenshot flow, handle the
// layout constraints a capture resize changed, and describe themselves through the property
// protocol: an 11-entry root list, the lightweight list and the frame-and-bounds list, the recursive
// collections over a view tree, the layer tree, and the list of scroll views a capture may scroll.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Views/CALayer+KZT.h"
#include "Foundation/NSDictionary.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/UIView.h"

// Property names (matched by identity).
extern OBJC_EXPORT NSString* const KZTInitialTintColorPropertyName;                   // "kztInitialTintColor"
extern OBJC_EXPORT NSString* const KZTLayoutMarginsPropertyName;                      // "kztLayoutMargins"
extern OBJC_EXPORT NSString* const KZTLayoutMarginsFollowReadableWidthPropertyName;   // "kztLayoutMarginsFollowReadableWidth"
extern OBJC_EXPORT NSString* const KZTPreservesSuperviewLayoutMarginsPropertyName;    // "kztPreservesSuperviewLayoutMargins"
extern OBJC_EXPORT NSString* const KZTInsetsLayoutMarginsFromSafeAreaPropertyName;    // "kztInsetsLayoutMarginsFromSafeArea"
extern OBJC_EXPORT NSString* const KZTLayerShadowPathEncodedStringPropertyName;       // "kztLayerShadowPathEncodedString"
extern OBJC_EXPORT NSString* const KZTTranslatesAutoresizingMaskPropertyName;         // "kztTranslatesAutoresizingMaskIntoConstraints"
extern OBJC_EXPORT NSString* const KZTSemanticContentAttributePropertyName;           // "kztSemanticContentAttribute"
extern OBJC_EXPORT NSString* const KZTLayersTreePropertyName;                         // "kztLayersTree"
extern OBJC_EXPORT NSString* const KZTDeprioritizedConstraintsPropertyName;           // "kztDeprioritizedConstraints"
extern OBJC_EXPORT NSString* const KZTMaskViewImagePropertyName;                      // "kztMaskViewImage"
extern OBJC_EXPORT NSString* const KZTDrawRectImagePropertyName;                      // "kztDrawRectImage"
extern OBJC_EXPORT NSString* const KZTFramePropertyName;                              // "frame"
extern OBJC_EXPORT NSString* const KZTBoundsPropertyName;                             // "bounds"

struct UIView_KZT {
    // With the questions asked of a view from below: the layer descriptions' (kzt_subviewContainsLayer:)
    // and the scroll-view helpers' (kzt_allScrollViews).
    struct sel : KZTLayerContextViewSel, KZTViewScrollViewsSel {
        // Per-view capture state.
        static inline const objc::Sel<Ref<UIColor>()> kzt_initialTintColor{"kzt_initialTintColor"};
        static inline const objc::Sel<void(UIColor*)> setKzt_initialTintColor{"setKzt_initialTintColor:"};
        static inline const objc::Sel<Ref<NSString>()> kzt_drawRectImage{"kzt_drawRectImage"};
        static inline const objc::Sel<void(NSString*)> kzt_setDrawRectImage{"kzt_setDrawRectImage:"};
        // Constraint identity (kzt_id) -> number: the priority before the library lowered it.
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_deprioritizedConstraints{"kzt_deprioritizedConstraints"};
        static inline const objc::Sel<void(NSDictionary*)> setKzt_deprioritizedConstraints{
            "setKzt_deprioritizedConstraints:"};
        // Constraint identity -> a constraint the library added.
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_serviceConstraints{"kzt_serviceConstraints"};
        static inline const objc::Sel<void(NSDictionary*)> setKzt_serviceConstraints{"setKzt_serviceConstraints:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_sublayersBeforeWindowResize{"kzt_sublayersBeforeWindowResize"};
        static inline const objc::Sel<void(NSArray*)> setKzt_sublayersBeforeWindowResize{
            "setKzt_sublayersBeforeWindowResize:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_layersIDs{"kzt_layersIDs"};

        // Kinds of views, by the name of the view's own class.
        static inline const objc::Sel<bool()> kzt_isUtilityView{"kzt_isUtilityView"};
        static inline const objc::Sel<bool()> kzt_hasFinalLayers{"kzt_hasFinalLayers"};

        // Capture phases and resizes: set-ups, observer getters (the keys), actions.
        static inline const objc::Sel<void()> kzt_setUpPreCaptureObservation{"kzt_setUpPreCaptureObservation"};
        static inline const objc::Sel<void()> kzt_setUpPostCaptureObservation{"kzt_setUpPostCaptureObservation"};
        static inline const objc::Sel<void()> kzt_setUpWindowDidResizeObservation{"kzt_setUpWindowDidResizeObservation"};
        static inline const objc::Sel<void()> kzt_setUpWindowDidResizeToOriginalFrameObservation{
            "kzt_setUpWindowDidResizeToOriginalFrameObservation"};
        static inline const objc::Sel<void()> kzt_setUpRevertAccessibilityIdentifierObservation{
            "kzt_setUpRevertAccessibilityIdentifierObservation"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_preCaptureObserver{"kzt_preCaptureObserver"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_postCaptureObserver{"kzt_postCaptureObserver"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_windowDidResizeObserver{"kzt_windowDidResizeObserver"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_windowDidResizeToOriginalFrameObserver{
            "kzt_windowDidResizeToOriginalFrameObserver"};
        static inline const objc::Sel<Ref<NSObject>()> kzt_revertAccessibilityIdentifierObserver{
            "kzt_revertAccessibilityIdentifierObserver"};
        static inline const objc::Sel<void()> kzt_preCapture{"kzt_preCapture"};
        static inline const objc::Sel<void()> kzt_postCapture{"kzt_postCapture"};
        static inline const objc::Sel<void()> kzt_windowDidResize{"kzt_windowDidResize"};
        static inline const objc::Sel<void()> kzt_windowDidResizeToOriginalFrame{"kzt_windowDidResizeToOriginalFrame"};

        // Temporary accessibility identifiers ("Zrb_<UUID>") for the classic screenshot flow.
        static inline const objc::Sel<void(NSArray*)> kzt_updateAccessibilityIdentifierIfNeededInRects{
            "kzt_updateAccessibilityIdentifierIfNeededInRects:"};
        static inline const objc::Sel<void()> kzt_updateAccessibilityIdentifierToOffscreenViews{
            "kzt_updateAccessibilityIdentifierToOffscreenViews"};
        static inline const objc::Sel<bool(CGRect)> kzt_needsUpdateAccessibilityIdentifierInRect{
            "kzt_needsUpdateAccessibilityIdentifierInRect:"};
        // The view (this one or a descendant, depth first) whose identifier is the selector's
        // `selector` text, or nil. The argument is a KZTCommonSelector.
        static inline const objc::Sel<UIView*(id)> kzt_findViewWithSelector{"kzt_findViewWithSelector:"};

        // Constraints around a capture resize. Class operation: constraints of the first view with
        // the attribute (width/height: constant ones; others: those involving the second view).
        static inline const objc::Sel<Ref<NSSet>(UIView*, UIView*, long)>
            kzt_constraintsBetweenFirstView_andSecondView_withAttribute{
                "kzt_constraintsBetweenFirstView:andSecondView:withAttribute:"};
        static inline const objc::Sel<void()> kzt_restoreSubviewsConstraintsIfNeeded{
            "kzt_restoreSubviewsConstraintsIfNeeded"};

        // Redraw for the per-resolution snapshots, and the synopsis text.
        static inline const objc::Sel<void()> kzt_recursiveSetNeedsDisplay{"kzt_recursiveSetNeedsDisplay"};
        static inline const objc::Sel<bool()> kzt_usesCustomDrawing{"kzt_usesCustomDrawing"};
        static inline const objc::Sel<Ref<NSString>()> kzt_recursiveDescription{"kzt_recursiveDescription"};
        static inline const objc::Sel<Ref<NSString>(NSString*)> kzt_descriptionFromDescription{
            "kzt_descriptionFromDescription:"};

        // Descriptions (class operations; the protocol pair and the lightweight pair are
        // KZTObjectProtocol's selectors).
        static inline const objc::Sel<Ref<NSArray>()> kzt_frameAndBoundsPropertyDescriptions{
            "kzt_frameAndBoundsPropertyDescriptions"};
        static inline const objc::Sel<bool(UIView*)> isVisibleView{"isVisibleView:"};
        static inline const objc::Sel<bool(UIView*)> kzt_isOpaqueView{"kzt_isOpaqueView:"};

        // Trees read for the documents (instance operations).
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_recursiveLightweightProperties{
            "kzt_recursiveLightweightProperties"};
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_recursiveFrameAndBoundsProperties{
            "kzt_recursiveFrameAndBoundsProperties"};
        static inline const objc::Sel<Ref<NSDictionary>()> kzt_layersTree{"kzt_layersTree"};
        static inline const objc::Sel<void()> kzt_filterSublayersIfNeeded{"kzt_filterSublayersIfNeeded"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// KZTLayersFilter: removes the layers that a window resize left stale.
class OBJC_EXPORT KZTLayersFilter : public NSObject {
    OBJC_CLASS(KZTLayersFilter, NSObject)
public:
    struct sel : NSObject::sel {
        // Class operation: layers now, layers before.
        static inline const objc::Sel<void(NSArray*, NSArray*)> filterLayersAfterWindowResize_withLayersBeforeResize{
            "filterLayersAfterWindowResize:withLayersBeforeResize:"};
    };
};

// The classes whose views keep their drawn image (made once by the load hook, process class order).
OBJC_EXPORT const std::vector<Class>& KZTCustomDrawingClasses();

// The value record of one description for one object, from the supplementary dumper (the class
// named "KZTSupplementaryDumper", serializeProperty:object:error:); nil without the dumper or record.
OBJC_EXPORT Ref<NSDictionary> KZTSerializedPropertyRecord(NSDictionary* description, id object);

// The lightweight document of the view's tree (its `kzt_recursiveLightweightProperties` in the
// document of the per-resolution snapshots) as JSON text, written as the records are made; nil when
// a record cannot be written as JSON.
OBJC_EXPORT Ref<NSData> KZTLightweightDocumentData(UIView* view);
// Whether the view's `kzt_recursiveLightweightProperties` is the library's own walk (not replaced).
OBJC_EXPORT bool KZTAnswersWithOwnLightweightWalk(UIView* view);

// The image of the current graphics context as PNG data, nil without a bitmap context or when the
// encoding fails ("Failed to write Image" is logged).
OBJC_EXPORT Ref<NSData> KZTCurrentContextPNGData();

// C++ faces.
inline bool KZTIsVisibleView(UIView* view) { return objc::send(UIView::class_(), UIView_KZT::sel::isVisibleView, view); }
inline bool KZTIsOpaqueView(UIView* view) { return objc::send(UIView::class_(), UIView_KZT::sel::kzt_isOpaqueView, view); }
