// MKMapView: a map of the world in spherical Mercator, with annotations and overlays.
//
// Drawing. The map draws a plain sea with a graticule (meridians and parallels at a round step of
// degrees chosen for the zoom), then its overlays through their renderers, level by level
// (MKOverlayLevelAboveRoads, then MKOverlayLevelAboveLabels) in the order they were added; annotation
// views are subviews above that. North is up and the map is seen from straight above, whatever the
// camera's pitch and heading (both are kept and answered). Screenshots of a map are therefore the
// same on every run.
//
// The camera. The map shows the flat map around a centre point at a zoom of map points per view
// point. The camera's distance is the one from which the view's height of ground fills a vertical
// field of view of 30 degrees. The zoom stays between 0.5 map points per point and the whole world
// across the view; the centre stays inside the camera boundary when there is one, the shown area
// inside the world's height, and wraps around the world east-west; the camera distance stays in the
// zoom range. Until the map has a size, what it is asked (a region, a map rectangle, a camera) is
// kept and applied at its first layout with one; afterwards a resize keeps the centre and the zoom.
// A new map shows the whole world.
//
// The setters and how they call one another (each call below is a message send, so replacing one
// setter sees the calls that reach it):
//   setRegion:                 -> setRegion:animated: (NO)
//   setCenterCoordinate:       -> setCenterCoordinate:animated: (NO)
//   setVisibleMapRect:         -> setVisibleMapRect:animated: (NO)
//   setVisibleMapRect:animated: -> setVisibleMapRect:edgePadding:animated: (zero padding)
//   setCamera:                 -> setCamera:animated: (NO)
//   setCameraZoomRange:        -> setCameraZoomRange:animated: (NO)
//   setCameraBoundary:         -> setCameraBoundary:animated: (NO)
// The animated forms apply the change at once (the platform does not animate). setRegion:animated:
// fits the whole region in the view; setCenterCoordinate:animated: keeps the zoom;
// setVisibleMapRect:edgePadding:animated: fits the rectangle in the view less the padding (the whole
// view when the padding leaves no room); setCamera:animated: takes the camera's centre, distance,
// pitch and heading. Arguments the map cannot show are refused with a log line and change nothing:
// an invalid region ("Invalid Region <center:..., span:...>"), an invalid coordinate ("Invalid
// Coordinate ..."), an empty or null map rectangle ("Invalid Map Rect ..."), a nil camera. A nil zoom
// range puts the default range back (no limits); a nil boundary removes the boundary.
//
// Annotations. A view is made only for an annotation whose point lies inside the map's bounds
// widened by 40 points, at a layout pass: the delegate's mapView:viewForAnnotation: is asked first;
// when it answers nil (or is not implemented), the user location gets an MKUserLocationView and any
// other annotation an MKMarkerAnnotationView with MKMapViewDefaultAnnotationViewReuseIdentifier
// (taken from the reuse queue when one is there). A view whose annotation leaves that area is
// removed and, when it has a reuse identifier, put in the map's reuse queue (prepareForReuse).
// New views are told to the delegate (mapView:didAddAnnotationViews:). Views stack by their z
// priority (the selected one's selectedZPriority), then in the annotations' order.
// viewForAnnotation: answers the view shown for an annotation, nil when none is.
//
// Overlays. addOverlay: adds at MKOverlayLevelAboveLabels. A renderer is asked of the delegate
// (mapView:rendererForOverlay:) once per overlay, at the first layout pass where the overlay's
// bounding rectangle meets the shown area; rendererForOverlay: answers nil until then, or when the
// delegate gave none. New renderers are told to the delegate (mapView:didAddOverlayRenderers:).
//
// The user location. With showsUserLocation, the map's userLocation takes the device's location
// (CLSimulatedDeviceLocation) at each layout; it is among the annotations while there is one.
//
// Readiness. The map loads at its first layout in a window with a size, on a later turn of the main
// queue: mapViewWillStartLoadingMap:, then, when map data is available, mapViewDidFinishLoadingMap:
// and a rendering report (mapViewWillStartRenderingMap:, mapViewDidFinishRenderingMap:fullyRendered:
// with YES), else mapViewDidFailLoadingMap:withError: (MKErrorDomain, MKErrorServerFailure) and no
// rendering report. A loaded map reports rendering again, once per turn of the main queue, after a
// change of what it shows (camera, overlays, annotations). The platform has no map service: map data
// is unavailable (offline) unless a tool or a test calls MKMapView::setMapDataAvailable(true).
#pragma once

#include <memory>

#include "Foundation/NSError.h"
#include "MapKit/MKAnnotationView.h"
#include "MapKit/MKMapCamera.h"
#include "MapKit/MKOverlayRenderer.h"
#include "MapKit/MKShape.h"
#include "UIKit/UIView.h"

OBJC_EXPORT extern NSString* const MKErrorDomain;  // "MKErrorDomain"
enum MKErrorCode : long {
    MKErrorUnknown = 1,
    MKErrorServerFailure = 2,
    MKErrorLoadingThrottled = 3,
    MKErrorPlacemarkNotFound = 4,
    MKErrorDirectionsNotFound = 5,
    MKErrorDecodingFailed = 6,
};

enum MKMapType : long {
    MKMapTypeStandard = 0,
    MKMapTypeSatellite = 1,
    MKMapTypeHybrid = 2,
    MKMapTypeSatelliteFlyover = 3,
    MKMapTypeHybridFlyover = 4,
    MKMapTypeMutedStandard = 5,
};
enum MKOverlayLevel : long { MKOverlayLevelAboveRoads = 0, MKOverlayLevelAboveLabels = 1 };

class OBJC_EXPORT MKMapView : public UIView {
    OBJC_CLASS(MKMapView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<long()> mapType{"mapType"};
        static inline const objc::Sel<void(long)> setMapType{"setMapType:"};

        // Where the map looks.
        static inline const objc::Sel<MKCoordinateRegion()> region{"region"};
        static inline const objc::Sel<void(MKCoordinateRegion)> setRegion{"setRegion:"};
        static inline const objc::Sel<void(MKCoordinateRegion, bool)> setRegion_animated{"setRegion:animated:"};
        static inline const objc::Sel<CLLocationCoordinate2D()> centerCoordinate{"centerCoordinate"};
        static inline const objc::Sel<void(CLLocationCoordinate2D)> setCenterCoordinate{"setCenterCoordinate:"};
        static inline const objc::Sel<void(CLLocationCoordinate2D, bool)> setCenterCoordinate_animated{
            "setCenterCoordinate:animated:"};
        static inline const objc::Sel<MKMapRect()> visibleMapRect{"visibleMapRect"};
        static inline const objc::Sel<void(MKMapRect)> setVisibleMapRect{"setVisibleMapRect:"};
        static inline const objc::Sel<void(MKMapRect, bool)> setVisibleMapRect_animated{"setVisibleMapRect:animated:"};
        static inline const objc::Sel<void(MKMapRect, UIEdgeInsets, bool)> setVisibleMapRect_edgePadding_animated{
            "setVisibleMapRect:edgePadding:animated:"};
        static inline const objc::Sel<Ref<MKMapCamera>()> camera{"camera"};
        static inline const objc::Sel<void(MKMapCamera*)> setCamera{"setCamera:"};
        static inline const objc::Sel<void(MKMapCamera*, bool)> setCamera_animated{"setCamera:animated:"};
        static inline const objc::Sel<Ref<MKMapCameraZoomRange>()> cameraZoomRange{"cameraZoomRange"};
        static inline const objc::Sel<void(MKMapCameraZoomRange*)> setCameraZoomRange{"setCameraZoomRange:"};
        static inline const objc::Sel<void(MKMapCameraZoomRange*, bool)> setCameraZoomRange_animated{
            "setCameraZoomRange:animated:"};
        static inline const objc::Sel<Ref<MKMapCameraBoundary>()> cameraBoundary{"cameraBoundary"};
        static inline const objc::Sel<void(MKMapCameraBoundary*)> setCameraBoundary{"setCameraBoundary:"};
        static inline const objc::Sel<void(MKMapCameraBoundary*, bool)> setCameraBoundary_animated{
            "setCameraBoundary:animated:"};
        static inline const objc::Sel<MKCoordinateRegion(MKCoordinateRegion)> regionThatFits{"regionThatFits:"};
        static inline const objc::Sel<MKMapRect(MKMapRect)> mapRectThatFits{"mapRectThatFits:"};

        // What the map shows besides its content (kept; the plain drawing shows none of them).
        static inline const objc::Sel<bool()> showsBuildings{"showsBuildings"};
        static inline const objc::Sel<void(bool)> setShowsBuildings{"setShowsBuildings:"};
        static inline const objc::Sel<bool()> showsCompass{"showsCompass"};
        static inline const objc::Sel<void(bool)> setShowsCompass{"setShowsCompass:"};
        static inline const objc::Sel<bool()> showsScale{"showsScale"};
        static inline const objc::Sel<void(bool)> setShowsScale{"setShowsScale:"};
        static inline const objc::Sel<bool()> isZoomEnabled{"isZoomEnabled"};
        static inline const objc::Sel<void(bool)> setZoomEnabled{"setZoomEnabled:"};
        static inline const objc::Sel<bool()> isScrollEnabled{"isScrollEnabled"};
        static inline const objc::Sel<void(bool)> setScrollEnabled{"setScrollEnabled:"};
        static inline const objc::Sel<bool()> isPitchEnabled{"isPitchEnabled"};
        static inline const objc::Sel<void(bool)> setPitchEnabled{"setPitchEnabled:"};
        static inline const objc::Sel<bool()> isRotateEnabled{"isRotateEnabled"};
        static inline const objc::Sel<void(bool)> setRotateEnabled{"setRotateEnabled:"};

        // The user location.
        static inline const objc::Sel<bool()> showsUserLocation{"showsUserLocation"};
        static inline const objc::Sel<void(bool)> setShowsUserLocation{"setShowsUserLocation:"};
        static inline const objc::Sel<Ref<MKUserLocation>()> userLocation{"userLocation"};
        static inline const objc::Sel<bool()> isUserLocationVisible{"isUserLocationVisible"};

        // Annotations.
        static inline const objc::Sel<Ref<NSArray>()> annotations{"annotations"};
        static inline const objc::Sel<void(id)> addAnnotation{"addAnnotation:"};
        static inline const objc::Sel<void(NSArray*)> addAnnotations{"addAnnotations:"};
        static inline const objc::Sel<void(id)> removeAnnotation{"removeAnnotation:"};
        static inline const objc::Sel<void(NSArray*)> removeAnnotations{"removeAnnotations:"};
        static inline const objc::Sel<MKAnnotationView*(id)> viewForAnnotation{"viewForAnnotation:"};
        static inline const objc::Sel<Ref<MKAnnotationView>(NSString*)> dequeueReusableAnnotationViewWithIdentifier{
            "dequeueReusableAnnotationViewWithIdentifier:"};
        static inline const objc::Sel<Ref<NSArray>()> selectedAnnotations{"selectedAnnotations"};
        static inline const objc::Sel<void(id, bool)> selectAnnotation_animated{"selectAnnotation:animated:"};
        static inline const objc::Sel<void(id, bool)> deselectAnnotation_animated{"deselectAnnotation:animated:"};

        // Overlays.
        static inline const objc::Sel<Ref<NSArray>()> overlays{"overlays"};
        static inline const objc::Sel<Ref<NSArray>(long)> overlaysInLevel{"overlaysInLevel:"};
        static inline const objc::Sel<void(id)> addOverlay{"addOverlay:"};
        static inline const objc::Sel<void(id, long)> addOverlay_level{"addOverlay:level:"};
        static inline const objc::Sel<void(NSArray*)> addOverlays{"addOverlays:"};
        static inline const objc::Sel<void(id)> removeOverlay{"removeOverlay:"};
        static inline const objc::Sel<void(NSArray*)> removeOverlays{"removeOverlays:"};
        static inline const objc::Sel<MKOverlayRenderer*(id)> rendererForOverlay{"rendererForOverlay:"};

        // Conversions (the view nil: the window's coordinates).
        static inline const objc::Sel<CGPoint(CLLocationCoordinate2D, UIView*)> convertCoordinate_toPointToView{
            "convertCoordinate:toPointToView:"};
        static inline const objc::Sel<CLLocationCoordinate2D(CGPoint, UIView*)> convertPoint_toCoordinateFromView{
            "convertPoint:toCoordinateFromView:"};
        static inline const objc::Sel<CGRect(MKCoordinateRegion, UIView*)> convertRegion_toRectToView{
            "convertRegion:toRectToView:"};
        static inline const objc::Sel<MKCoordinateRegion(CGRect, UIView*)> convertRect_toRegionFromView{
            "convertRect:toRegionFromView:"};

        // Private: the content view asks the map to draw the sea, the graticule and the overlays.
        static inline const objc::Sel<void(CGRect)> _drawMapContentInRect{"_drawMapContentInRect:"};

        // The delegate's (MKMapViewDelegate), sent when it answers them.
        static inline const objc::Sel<void(MKMapView*, bool)> mapView_regionWillChangeAnimated{
            "mapView:regionWillChangeAnimated:"};
        static inline const objc::Sel<void(MKMapView*, bool)> mapView_regionDidChangeAnimated{
            "mapView:regionDidChangeAnimated:"};
        static inline const objc::Sel<void(MKMapView*)> mapViewWillStartLoadingMap{"mapViewWillStartLoadingMap:"};
        static inline const objc::Sel<void(MKMapView*)> mapViewDidFinishLoadingMap{"mapViewDidFinishLoadingMap:"};
        static inline const objc::Sel<void(MKMapView*, NSError*)> mapViewDidFailLoadingMap_withError{
            "mapViewDidFailLoadingMap:withError:"};
        static inline const objc::Sel<void(MKMapView*)> mapViewWillStartRenderingMap{"mapViewWillStartRenderingMap:"};
        static inline const objc::Sel<void(MKMapView*, bool)> mapViewDidFinishRenderingMap_fullyRendered{
            "mapViewDidFinishRenderingMap:fullyRendered:"};
        static inline const objc::Sel<Ref<MKAnnotationView>(MKMapView*, id)> mapView_viewForAnnotation{
            "mapView:viewForAnnotation:"};
        static inline const objc::Sel<void(MKMapView*, NSArray*)> mapView_didAddAnnotationViews{
            "mapView:didAddAnnotationViews:"};
        static inline const objc::Sel<Ref<MKOverlayRenderer>(MKMapView*, id)> mapView_rendererForOverlay{
            "mapView:rendererForOverlay:"};
        static inline const objc::Sel<void(MKMapView*, NSArray*)> mapView_didAddOverlayRenderers{
            "mapView:didAddOverlayRenderers:"};
        static inline const objc::Sel<void(MKMapView*, MKAnnotationView*)> mapView_didSelectAnnotationView{
            "mapView:didSelectAnnotationView:"};
        static inline const objc::Sel<void(MKMapView*, MKAnnotationView*)> mapView_didDeselectAnnotationView{
            "mapView:didDeselectAnnotationView:"};
    };

    MKMapView();
    ~MKMapView() override;

    // Map data: whether maps load (true) or fail to load (false, the default: the platform is offline).
    static void setMapDataAvailable(bool available);
    static bool isMapDataAvailable();

    // C++ faces; each is one send.
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    MKCoordinateRegion region() { return objc::send(this, sel::region); }
    void setRegion(MKCoordinateRegion r) { objc::send(this, sel::setRegion, r); }
    void setRegion(MKCoordinateRegion r, bool animated) { objc::send(this, sel::setRegion_animated, r, animated); }
    CLLocationCoordinate2D centerCoordinate() { return objc::send(this, sel::centerCoordinate); }
    void setCenterCoordinate(CLLocationCoordinate2D c) { objc::send(this, sel::setCenterCoordinate, c); }
    MKMapRect visibleMapRect() { return objc::send(this, sel::visibleMapRect); }
    void setVisibleMapRect(MKMapRect r) { objc::send(this, sel::setVisibleMapRect, r); }
    void setVisibleMapRect(MKMapRect r, UIEdgeInsets padding, bool animated) {
        objc::send(this, sel::setVisibleMapRect_edgePadding_animated, r, padding, animated);
    }
    Ref<MKMapCamera> camera() { return objc::send(this, sel::camera); }
    void setCamera(const Ref<MKMapCamera>& c) { objc::send(this, sel::setCamera, c); }
    Ref<MKMapCameraZoomRange> cameraZoomRange() { return objc::send(this, sel::cameraZoomRange); }
    void setCameraZoomRange(const Ref<MKMapCameraZoomRange>& r) { objc::send(this, sel::setCameraZoomRange, r); }
    Ref<MKMapCameraBoundary> cameraBoundary() { return objc::send(this, sel::cameraBoundary); }
    void setCameraBoundary(const Ref<MKMapCameraBoundary>& b) { objc::send(this, sel::setCameraBoundary, b); }
    void setShowsBuildings(bool b) { objc::send(this, sel::setShowsBuildings, b); }
    void setShowsUserLocation(bool b) { objc::send(this, sel::setShowsUserLocation, b); }
    Ref<MKUserLocation> userLocation() { return objc::send(this, sel::userLocation); }
    Ref<NSArray> annotations() { return objc::send(this, sel::annotations); }
    void addAnnotation(const Ref<objc_object>& a) { objc::send(this, sel::addAnnotation, a); }
    void removeAnnotation(id a) { objc::send(this, sel::removeAnnotation, a); }
    MKAnnotationView* viewForAnnotation(id a) { return objc::send(this, sel::viewForAnnotation, a); }
    Ref<NSArray> overlays() { return objc::send(this, sel::overlays); }
    Ref<NSArray> overlaysInLevel(long level) { return objc::send(this, sel::overlaysInLevel, level); }
    void addOverlay(const Ref<objc_object>& o) { objc::send(this, sel::addOverlay, o); }
    void addOverlay(const Ref<objc_object>& o, long level) { objc::send(this, sel::addOverlay_level, o, level); }
    void removeOverlay(id o) { objc::send(this, sel::removeOverlay, o); }
    MKOverlayRenderer* rendererForOverlay(id o) { return objc::send(this, sel::rendererForOverlay, o); }
    CGPoint convertCoordinate(CLLocationCoordinate2D c, UIView* view) {
        return objc::send(this, sel::convertCoordinate_toPointToView, c, view);
    }
    CLLocationCoordinate2D convertPoint(CGPoint p, UIView* view) {
        return objc::send(this, sel::convertPoint_toCoordinateFromView, p, view);
    }

private:
    struct State;
    std::unique_ptr<State> state_;
};
