// Annotations and overlays: the MKAnnotation and MKOverlay protocols, and the shapes that adopt them.
//
// MKAnnotation: `coordinate` (required); `title`, `subtitle` and `setCoordinate:` (optional: a map
// asks them only after respondsToSelector:). MKOverlay adds `boundingMapRect` (required) and
// `canReplaceMapContent` (optional). Application classes adopt them by answering the messages and
// registering the protocol (class_addProtocol with MKAnnotationProtocol()).
//
// MKShape: an annotation with a settable title and subtitle. MKPointAnnotation: a shape at a settable
// coordinate. MKMultiPoint: a shape made of map points (copied when made). MKPolyline: a multi-point
// line; polylineWithPoints:count: and polylineWithCoordinates:count: are class methods that make an
// instance of the class they are sent to, so a subclass's factory call makes the subclass. Its
// coordinate is the centre of its bounding rectangle. MKCircle: a centre and a radius in metres; its
// bounding rectangle is the square around the circle at the centre's scale.
//
// MKUserLocation: the annotation of the device's location on a map showing it (title "My Location").
#pragma once

#include <vector>

#include "CoreLocation/CLLocation.h"
#include "Foundation/NSString.h"
#include "MapKit/MKGeometry.h"

namespace mapkit {
struct Key;  // MapKit's key (MapKit_internal.h): only MapKit's files make one
}

// The messages of the two protocols.
struct MKAnnotationSels {
    static inline const objc::Sel<CLLocationCoordinate2D()> coordinate{"coordinate"};
    static inline const objc::Sel<Ref<NSString>()> title{"title"};
    static inline const objc::Sel<Ref<NSString>()> subtitle{"subtitle"};
    static inline const objc::Sel<void(CLLocationCoordinate2D)> setCoordinate{"setCoordinate:"};
};
struct MKOverlaySels {
    static inline const objc::Sel<MKMapRect()> boundingMapRect{"boundingMapRect"};
    static inline const objc::Sel<bool()> canReplaceMapContent{"canReplaceMapContent"};
};
OBJC_EXPORT objc::Protocol* MKAnnotationProtocol();  // "MKAnnotation"
OBJC_EXPORT objc::Protocol* MKOverlayProtocol();     // "MKOverlay", inherits MKAnnotation

// Reading an annotation (any object): its coordinate, and its title and subtitle when it answers them.
OBJC_EXPORT CLLocationCoordinate2D MKAnnotationCoordinate(id annotation);
OBJC_EXPORT Ref<NSString> MKAnnotationTitle(id annotation);
OBJC_EXPORT Ref<NSString> MKAnnotationSubtitle(id annotation);
// An overlay's bounding rectangle (MKMapRectNull for an object that does not answer it).
OBJC_EXPORT MKMapRect MKOverlayBoundingMapRect(id overlay);

class OBJC_EXPORT MKShape : public NSObject {
    OBJC_CLASS(MKShape, NSObject)
public:
    struct sel : NSObject::sel, MKAnnotationSels {
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<void(NSString*)> setSubtitle{"setSubtitle:"};
    };
    Ref<NSString> title() { return objc::send(this, sel::title); }
    Ref<NSString> subtitle() { return objc::send(this, sel::subtitle); }
    void setTitle(const Ref<NSString>& t) { objc::send(this, sel::setTitle, t); }
    void setSubtitle(const Ref<NSString>& t) { objc::send(this, sel::setSubtitle, t); }
    CLLocationCoordinate2D coordinate() { return objc::send(this, sel::coordinate); }

private:
    Ref<NSString> title_, subtitle_;
};

class OBJC_EXPORT MKPointAnnotation : public MKShape {
    OBJC_CLASS(MKPointAnnotation, MKShape)
public:
    struct sel : MKShape::sel {
        static inline const objc::Sel<Ref<MKPointAnnotation>(CLLocationCoordinate2D)> initWithCoordinate{
            "initWithCoordinate:"};
        static inline const objc::Sel<Ref<MKPointAnnotation>(CLLocationCoordinate2D, NSString*, NSString*)>
            initWithCoordinate_title_subtitle{"initWithCoordinate:title:subtitle:"};
    };
    static Ref<MKPointAnnotation> annotation(CLLocationCoordinate2D c) { return allocInit(sel::initWithCoordinate, c); }
    void setCoordinate(CLLocationCoordinate2D c) { objc::send(this, sel::setCoordinate, c); }

private:
    CLLocationCoordinate2D coordinate_;
};

class OBJC_EXPORT MKMultiPoint : public MKShape {
    OBJC_CLASS(MKMultiPoint, MKShape)
public:
    struct sel : MKShape::sel, MKOverlaySels {
        // The points (valid while the shape lives) and their count.
        static inline const objc::Sel<const MKMapPoint*()> points{"points"};
        static inline const objc::Sel<unsigned long()> pointCount{"pointCount"};
        static inline const objc::Sel<void(CLLocationCoordinate2D*, NSRange)> getCoordinates_range{
            "getCoordinates:range:"};
    };
    const MKMapPoint* points() { return objc::send(this, sel::points); }
    unsigned long pointCount() { return objc::send(this, sel::pointCount); }
    MKMapRect boundingMapRect() { return objc::send(this, sel::boundingMapRect); }

    // MapKit's own door: the points of a new shape.
    void setPoints(std::vector<MKMapPoint> points, const mapkit::Key&);

private:
    std::vector<MKMapPoint> points_;
    MKMapRect bounds_ = MKMapRectNull;
};

class OBJC_EXPORT MKPolyline : public MKMultiPoint {
    OBJC_CLASS(MKPolyline, MKMultiPoint)
public:
    struct sel : MKMultiPoint::sel {
        // Class methods: an instance of the receiving class.
        static inline const objc::Sel<Ref<MKPolyline>(const MKMapPoint*, unsigned long)> polylineWithPoints_count{
            "polylineWithPoints:count:"};
        static inline const objc::Sel<Ref<MKPolyline>(const CLLocationCoordinate2D*, unsigned long)>
            polylineWithCoordinates_count{"polylineWithCoordinates:count:"};
    };
    static Ref<MKPolyline> polyline(const MKMapPoint* points, unsigned long count) {
        return objc::send(static_cast<id>(class_()), sel::polylineWithPoints_count, points, count);
    }
    static Ref<MKPolyline> polyline(const CLLocationCoordinate2D* coordinates, unsigned long count) {
        return objc::send(static_cast<id>(class_()), sel::polylineWithCoordinates_count, coordinates, count);
    }
};

class OBJC_EXPORT MKCircle : public MKShape {
    OBJC_CLASS(MKCircle, MKShape)
public:
    struct sel : MKShape::sel, MKOverlaySels {
        static inline const objc::Sel<Ref<MKCircle>(CLLocationCoordinate2D, CLLocationDistance)>
            circleWithCenterCoordinate_radius{"circleWithCenterCoordinate:radius:"};
        static inline const objc::Sel<CLLocationDistance()> radius{"radius"};
    };
    static Ref<MKCircle> circle(CLLocationCoordinate2D center, CLLocationDistance radius) {
        return objc::send(static_cast<id>(class_()), sel::circleWithCenterCoordinate_radius, center, radius);
    }
    CLLocationDistance radius() { return objc::send(this, sel::radius); }
    MKMapRect boundingMapRect() { return objc::send(this, sel::boundingMapRect); }

private:
    CLLocationCoordinate2D center_;
    CLLocationDistance radius_ = 0;
};

class OBJC_EXPORT MKUserLocation : public NSObject {
    OBJC_CLASS(MKUserLocation, NSObject)
public:
    struct sel : NSObject::sel, MKAnnotationSels {
        static inline const objc::Sel<Ref<CLLocation>()> location{"location"};
        static inline const objc::Sel<bool()> isUpdating{"isUpdating"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<void(NSString*)> setSubtitle{"setSubtitle:"};
    };
    Ref<CLLocation> location() { return objc::send(this, sel::location); }

    void setLocation(CLLocation* location, const mapkit::Key&);  // MapKit's own door

private:
    Ref<CLLocation> location_;
    Ref<NSString> title_, subtitle_;
};
