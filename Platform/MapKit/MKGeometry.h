// MapKit's geometry: coordinate regions, and the flat map of spherical Mercator in map points.
//
// The flat map is the world projected with spherical Mercator onto a square of 2^28 x 2^28 map
// points (MKMapSizeWorld), x growing east from longitude -180 and y growing south from the
// projection's northern limit (latitude 85.0511...). A coordinate beyond that latitude lies off the
// square; MKMapPointForCoordinate clamps the latitude to the projection's limits, so every point it
// answers lies on the map. Distances in metres are measured on the sphere of the WGS 84 equatorial
// radius, as the projection's scale at a latitude gives them.
//
// A coordinate region is a centre and a span in degrees. Its map rectangle runs from the point of
// its north-west corner (centre latitude + half the latitude span, centre longitude - half the
// longitude span) to the point of its south-east corner; the region of a map rectangle is the
// converse: the latitude span between its top and bottom edges, centred half way between them, and
// the longitude span of its width centred on its middle. The two are inverse to each other for
// every region inside the projection's limits.
//
// MKMapRectNull (infinite origin, zero size) is the empty answer of intersections and unions; it
// is not a place on the map.
#pragma once

#include "CoreGraphics/CGGeometry.h"
#include "CoreLocation/CLLocation.h"

struct MKCoordinateSpan {
    CLLocationDegrees latitudeDelta = 0;
    CLLocationDegrees longitudeDelta = 0;
    bool operator==(const MKCoordinateSpan&) const = default;
};
struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
    bool operator==(const MKCoordinateRegion&) const = default;
};
struct MKMapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MKMapPoint&) const = default;
};
struct MKMapSize {
    double width = 0;
    double height = 0;
    bool operator==(const MKMapSize&) const = default;
};
struct MKMapRect {
    MKMapPoint origin;
    MKMapSize size;
    bool operator==(const MKMapRect&) const = default;
};
OBJC_ENCODE_STRUCT(MKCoordinateSpan, "{MKCoordinateSpan=dd}")
OBJC_ENCODE_STRUCT(MKCoordinateRegion, "{MKCoordinateRegion={CLLocationCoordinate2D=dd}{MKCoordinateSpan=dd}}")
OBJC_ENCODE_STRUCT(MKMapPoint, "{MKMapPoint=dd}")
OBJC_ENCODE_STRUCT(MKMapSize, "{MKMapSize=dd}")
OBJC_ENCODE_STRUCT(MKMapRect, "{MKMapRect={MKMapPoint=dd}{MKMapSize=dd}}")

// The whole flat map, and the empty rectangle.
OBJC_EXPORT extern const MKMapSize MKMapSizeWorld;  // 268435456 x 268435456
OBJC_EXPORT extern const MKMapRect MKMapRectWorld;
OBJC_EXPORT extern const MKMapRect MKMapRectNull;   // origin (inf, inf), size 0 x 0
// The projection's latitude limit (85.05112877980659 degrees).
OBJC_EXPORT extern const CLLocationDegrees MKMapProjectionMaximumLatitude;

inline MKCoordinateSpan MKCoordinateSpanMake(CLLocationDegrees latitudeDelta, CLLocationDegrees longitudeDelta) {
    return MKCoordinateSpan{latitudeDelta, longitudeDelta};
}
inline MKCoordinateRegion MKCoordinateRegionMake(CLLocationCoordinate2D center, MKCoordinateSpan span) {
    return MKCoordinateRegion{center, span};
}
inline MKMapPoint MKMapPointMake(double x, double y) { return MKMapPoint{x, y}; }
inline MKMapSize MKMapSizeMake(double width, double height) { return MKMapSize{width, height}; }
inline MKMapRect MKMapRectMake(double x, double y, double width, double height) {
    return MKMapRect{{x, y}, {width, height}};
}

// A region's centre and spans are valid: a valid centre, finite spans in [0, 180] and [0, 360].
OBJC_EXPORT bool MKCoordinateRegionIsValid(MKCoordinateRegion region);
// The region centred on the coordinate spanning the distances (metres north-south and east-west).
OBJC_EXPORT MKCoordinateRegion MKCoordinateRegionMakeWithDistance(CLLocationCoordinate2D center,
                                                                  CLLocationDistance latitudinalMeters,
                                                                  CLLocationDistance longitudinalMeters);

// The projection.
OBJC_EXPORT MKMapPoint MKMapPointForCoordinate(CLLocationCoordinate2D coordinate);
OBJC_EXPORT CLLocationCoordinate2D MKCoordinateForMapPoint(MKMapPoint point);
OBJC_EXPORT double MKMapPointsPerMeterAtLatitude(CLLocationDegrees latitude);
OBJC_EXPORT CLLocationDistance MKMetersPerMapPointAtLatitude(CLLocationDegrees latitude);
OBJC_EXPORT CLLocationDistance MKMetersBetweenMapPoints(MKMapPoint a, MKMapPoint b);

// Regions and rectangles (see above); a region that is not valid gives MKMapRectNull.
OBJC_EXPORT MKMapRect MKMapRectForCoordinateRegion(MKCoordinateRegion region);
OBJC_EXPORT MKCoordinateRegion MKCoordinateRegionForMapRect(MKMapRect rect);

// Rectangles.
inline double MKMapRectGetMinX(MKMapRect r) { return r.origin.x; }
inline double MKMapRectGetMinY(MKMapRect r) { return r.origin.y; }
inline double MKMapRectGetMidX(MKMapRect r) { return r.origin.x + r.size.width / 2; }
inline double MKMapRectGetMidY(MKMapRect r) { return r.origin.y + r.size.height / 2; }
inline double MKMapRectGetMaxX(MKMapRect r) { return r.origin.x + r.size.width; }
inline double MKMapRectGetMaxY(MKMapRect r) { return r.origin.y + r.size.height; }
inline double MKMapRectGetWidth(MKMapRect r) { return r.size.width; }
inline double MKMapRectGetHeight(MKMapRect r) { return r.size.height; }
OBJC_EXPORT bool MKMapRectIsNull(MKMapRect rect);   // an infinite origin
OBJC_EXPORT bool MKMapRectIsEmpty(MKMapRect rect);  // null, or no width or no height
OBJC_EXPORT bool MKMapRectEqualToRect(MKMapRect a, MKMapRect b);
OBJC_EXPORT bool MKMapRectContainsPoint(MKMapRect rect, MKMapPoint point);
OBJC_EXPORT bool MKMapRectContainsRect(MKMapRect a, MKMapRect b);
OBJC_EXPORT bool MKMapRectIntersectsRect(MKMapRect a, MKMapRect b);
OBJC_EXPORT MKMapRect MKMapRectIntersection(MKMapRect a, MKMapRect b);
OBJC_EXPORT MKMapRect MKMapRectUnion(MKMapRect a, MKMapRect b);
OBJC_EXPORT MKMapRect MKMapRectInset(MKMapRect rect, double dx, double dy);
OBJC_EXPORT MKMapRect MKMapRectOffset(MKMapRect rect, double dx, double dy);

// Text forms, as the platform prints them ("{{x, y}, {w, h}}", "<center:+lat, +lon span:+d, +d>").
OBJC_EXPORT Ref<NSString> MKStringFromMapRect(MKMapRect rect);
OBJC_EXPORT Ref<NSString> MKStringFromCoordinateRegion(MKCoordinateRegion region);

// Boxes.
class NSValue;
OBJC_EXPORT Ref<NSValue> MKValueWithCoordinate(CLLocationCoordinate2D coordinate);
OBJC_EXPORT Ref<NSValue> MKValueWithCoordinateSpan(MKCoordinateSpan span);
