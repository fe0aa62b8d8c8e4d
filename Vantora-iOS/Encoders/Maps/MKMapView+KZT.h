// MKMapView(KZT): records every call by which the application moves a map, and describes the map's
// polyline overlays and the annotations that have views.
//
// Hooks (installed at load, on MKMapView itself, without condition): the thirteen setters of
// region, centre, visible map rectangle (with and without edge padding), camera, camera zoom range
// and camera boundary, plain and animated. Each builds its arguments' dictionary, records it with
// its call type ("kztMKMapViewSetRegion", "kztMKMapViewSetRegionAnimated", ...) and then runs the
// platform's setter with the same arguments. The platform's setters send one another (see
// MapKit/MKMapView.h): the inner calls are recorded too, after the outer one.
//
// A call record is the compact JSON text of the argument entries (or "kztMapViewCallWithNil" for a
// nil zoom range or boundary), "kztMapViewAPICallType" and "kztMapViewCallStack" (the JSON text of
// the calling thread's call-stack lines). A record that JSON cannot hold (a null map rectangle's
// infinite origin) is not kept; the setter still runs. A map keeps its latest KZTMapViewMaxCallRecords
// records: beyond that the oldest go, with one log line per map the first time, and the map's entry
// in the document says how many went ("kztMapViewAPICallsDroppedCount").
//
// The list: the view list of UIView(KZT), then "kztMapViewAPICallsDataArray" (the records, oldest
// first; an empty array when none), "kztMapViewOverlaysAndOverlayRenderersDataArray" (a record per
// polyline overlay of each level whose renderer is a polyline renderer, above roads first; nothing
// when none) and "kztMapViewAnnotationsDataArray" (a record per annotation that has a view; nothing
// when none), all "custom", then "kztMapViewAPICallsDroppedCount" (the number of records dropped so far,
// an integer; nothing while none was). Names compare by identity; every other name goes to UIView(KZT).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "MapKit/MKMapView.h"

extern OBJC_EXPORT NSString* const KZTMapViewAPICallsDataArrayPropertyName;          // "kztMapViewAPICallsDataArray"
extern OBJC_EXPORT NSString* const KZTMapViewOverlaysDataArrayPropertyName;          // "kztMapViewOverlaysAndOverlayRenderersDataArray"
extern OBJC_EXPORT NSString* const KZTMapViewAnnotationsDataArrayPropertyName;       // "kztMapViewAnnotationsDataArray"
extern OBJC_EXPORT NSString* const KZTMapViewAPICallsDroppedCountPropertyName;       // "kztMapViewAPICallsDroppedCount"

// The most call records a map keeps.
inline constexpr unsigned long KZTMapViewMaxCallRecords = 1000;

struct MKMapView_KZT {
    struct sel {
        // Instance operations.
        static inline const objc::Sel<void(NSDictionary*, NSString*)> kzt_addCallToCallsArray_withCallType{
            "kzt_addCallToCallsArray:withCallType:"};
        static inline const objc::Sel<Ref<NSMutableArray>()> kzt_fullCalls{"kzt_fullCalls"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_overlaysAndOverlayRenderers{"kzt_overlaysAndOverlayRenderers"};
        static inline const objc::Sel<Ref<NSArray>(long)> kzt_encodeOverlaysAndOverlayRenderersInLevel{
            "kzt_encodeOverlaysAndOverlayRenderersInLevel:"};
        static inline const objc::Sel<Ref<NSString>(id, id, long)> kzt_encodeOverlay_withOverlayRenderer_inLevel{
            "kzt_encodeOverlay:withOverlayRenderer:inLevel:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_annotations{"kzt_annotations"};
        static inline const objc::Sel<Ref<NSString>(id, id)> kzt_encodeAnnotation_withAnnotationView{
            "kzt_encodeAnnotation:withAnnotationView:"};

        // Class operations: the argument builders and the object encoders.
        static inline const objc::Sel<Ref<NSDictionary>(MKCoordinateRegion)> kzt_mapViewRegionDictionaryForRegion{
            "kzt_mapViewRegionDictionaryForRegion:"};
        static inline const objc::Sel<Ref<NSDictionary>(CLLocationCoordinate2D)> kzt_mapViewCenterCoordinateDictionaryFor{
            "kzt_mapViewCenterCoordinateDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(MKMapRect)> kzt_mapViewVisibleMapRectDictionaryFor{
            "kzt_mapViewVisibleMapRectDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(MKMapRect, UIEdgeInsets)>
            kzt_mapViewVisibleMapRectDictionaryFor_edgePadding{"kzt_mapViewVisibleMapRectDictionaryFor:edgePadding:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewCameraDictionaryFor{"kzt_mapViewCameraDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewCameraZoomRangeDictionaryFor{
            "kzt_mapViewCameraZoomRangeDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewCameraBoundaryDictionaryFor{
            "kzt_mapViewCameraBoundaryDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewOverlayDictionaryFor{"kzt_mapViewOverlayDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewPolylineOverlayDictionaryFor{
            "kzt_mapViewPolylineOverlayDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewOverlayRendererDictionaryFor{
            "kzt_mapViewOverlayRendererDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewPolylineRendererDictionaryFor{
            "kzt_mapViewPolylineRendererDictionaryFor:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_mapViewAnnotationDictionaryFor{
            "kzt_mapViewAnnotationDictionaryFor:"};
    };
    struct Impl;
};

// A colour as a Core Image colour string: its red, green, blue and alpha components in the sRGB
// space, each printed in its shortest form, separated by single blanks ("0 1 0 1"). nil for nil.
OBJC_EXPORT Ref<NSString> KZTCIColorString(UIColor* color);
