// MapKit's geometry: spherical Mercator on the flat map of 2^28 map points, regions and rectangles.
#include "MapKit/MKGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"

namespace {
// Converts between coordinates, map points, regions and map rectangles, and does the rectangle
// arithmetic on the flat map. The functions keep no state: they work on values passed in and on
// the constants below. Region conversions project or unproject two opposite corners, so they
// inherit the latitude clamp of the point projection. The null rectangle is recognised by its
// infinite origin, and the rectangle operations test for it first because ordinary arithmetic on
// infinities would give meaningless results.
constexpr double kWorld = 268435456.0;  // 2^28
// Degrees per radian: dividing by it turns degrees into radians, multiplying turns them back.
constexpr double kDegrees = 180.0 / M_PI;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The sphere's circumference: the world's width in metres at the equator.
constexpr double kCircumference = 2 * M_PI * kCLEarthRadius;

// Keeps latitudes away from the poles, where the tangent and 1/cos in the projection blow up.
double clampLatitude(double lat) {
    return std::clamp(lat, -MKMapProjectionMaximumLatitude, MKMapProjectionMaximumLatitude);
}
}  // namespace

const MKMapSize MKMapSizeWorld{kWorld, kWorld};
const MKMapRect MKMapRectWorld{{0, 0}, {kWorld, kWorld}};
const MKMapRect MKMapRectNull{{kInfinity, kInfinity}, {0, 0}};
// The latitude at which the projected y comes out as 0, which makes the map as tall as it is wide.
const CLLocationDegrees MKMapProjectionMaximumLatitude = std::atan(std::sinh(M_PI)) * kDegrees;

// Zero spans are valid; NaN and infinite ones are not. The edges are not checked, so a valid
// region may reach past a pole or the 180 degree meridian.
bool MKCoordinateRegionIsValid(MKCoordinateRegion r) {
    return CLLocationCoordinate2DIsValid(r.center) && std::isfinite(r.span.latitudeDelta) &&
           std::isfinite(r.span.longitudeDelta) && r.span.latitudeDelta >= 0 && r.span.latitudeDelta <= 180 &&
           r.span.longitudeDelta >= 0 && r.span.longitudeDelta <= 360;
}

MKCoordinateRegion MKCoordinateRegionMakeWithDistance(CLLocationCoordinate2D center, CLLocationDistance latMeters,
                                                      CLLocationDistance lonMeters) {
    double metersPerDegreeLat = kCircumference / 360;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is half as
    // long as at the equator, so equal distances give twice the longitude span.
    double metersPerDegreeLon = metersPerDegreeLat * std::cos(center.latitude / kDegrees);
    // Near a pole the quotient becomes huge, hence the cap at 360 below; a cosine that is not
    // positive goes straight to 360.
    double lonDelta = metersPerDegreeLon > 0 ? lonMeters / metersPerDegreeLon : 360;
    return MKCoordinateRegion{center, {latMeters / metersPerDegreeLat, std::min(lonDelta, 360.0)}};
}

MKMapPoint MKMapPointForCoordinate(CLLocationCoordinate2D c) {
    double lat = clampLatitude(c.latitude) / kDegrees;
    double x = (c.longitude + 180.0) / 360.0 * kWorld;
    // At the equator the logarithm is 0 and y is half the world, 134217728; northern latitudes
    // make it positive and y smaller.
    double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * kWorld;
    // Clamping y absorbs rounding at the limits. x is not clamped or wrapped, so a longitude of
    // 190 lands east of the map's edge.
    return MKMapPoint{x, std::clamp(y, 0.0, kWorld)};
}

CLLocationCoordinate2D MKCoordinateForMapPoint(MKMapPoint p) {
    double lon = p.x / kWorld * 360.0 - 180.0;
    // Inverts the formula above: y = 0 gives the northern limit, and half the world gives latitude
    // 0.
    double lat = std::atan(std::sinh(M_PI * (1.0 - 2.0 * p.y / kWorld))) * kDegrees;
    return CLLocationCoordinate2D{lat, lon};
}

// The projection stretches by 1/cos(latitude): about 6.7 points per metre at the equator, 13.4 at
// 60 degrees. The clamp keeps the cosine above zero.
double MKMapPointsPerMeterAtLatitude(CLLocationDegrees latitude) {
    double c = std::cos(clampLatitude(latitude) / kDegrees);
    return kWorld / (kCircumference * c);
}

CLLocationDistance MKMetersPerMapPointAtLatitude(CLLocationDegrees latitude) {
    return 1.0 / MKMapPointsPerMeterAtLatitude(latitude);
}

// Measured between coordinates, because the scale changes with latitude and no single factor fits
// a distance on the flat map.
CLLocationDistance MKMetersBetweenMapPoints(MKMapPoint a, MKMapPoint b) {
    return CLDistanceBetweenCoordinates(MKCoordinateForMapPoint(a), MKCoordinateForMapPoint(b));
}

MKMapRect MKMapRectForCoordinateRegion(MKCoordinateRegion r) {
    if (!MKCoordinateRegionIsValid(r)) return MKMapRectNull;
    MKMapPoint nw = MKMapPointForCoordinate({r.center.latitude + r.span.latitudeDelta / 2,
                                             r.center.longitude - r.span.longitudeDelta / 2});
    // A region across the 180 degree meridian keeps a positive width: centre 170 with span 40 runs
    // from 150 to 190, not back to -170.
    MKMapPoint se = MKMapPointForCoordinate({r.center.latitude - r.span.latitudeDelta / 2,
                                             r.center.longitude + r.span.longitudeDelta / 2});
    return MKMapRect{nw, {se.x - nw.x, se.y - nw.y}};
}

MKCoordinateRegion MKCoordinateRegionForMapRect(MKMapRect rect) {
    if (MKMapRectIsNull(rect)) return MKCoordinateRegion{kCLLocationCoordinate2DInvalid, {0, 0}};
    CLLocationCoordinate2D nw = MKCoordinateForMapPoint(rect.origin);
    CLLocationCoordinate2D se = MKCoordinateForMapPoint({MKMapRectGetMaxX(rect), MKMapRectGetMaxY(rect)});
    double lonDelta = rect.size.width / kWorld * 360.0;
    // The centre latitude is half way between the edge latitudes, not the latitude at the middle
    // y. For the northern half of the map that is about 42.5 degrees, while the middle y lies at
    // about 66.5.
    return MKCoordinateRegion{{(nw.latitude + se.latitude) / 2, nw.longitude + lonDelta / 2},
                              {nw.latitude - se.latitude, lonDelta}};
}

bool MKMapRectIsNull(MKMapRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }
bool MKMapRectIsEmpty(MKMapRect r) { return MKMapRectIsNull(r) || r.size.width <= 0 || r.size.height <= 0; }
bool MKMapRectEqualToRect(MKMapRect a, MKMapRect b) { return a == b; }

// The right and bottom edges are excluded, so a point on the edge shared by two adjacent
// rectangles belongs to just one of them.
bool MKMapRectContainsPoint(MKMapRect r, MKMapPoint p) {
    return !MKMapRectIsNull(r) && p.x >= MKMapRectGetMinX(r) && p.x < MKMapRectGetMaxX(r) &&
           p.y >= MKMapRectGetMinY(r) && p.y < MKMapRectGetMaxY(r);
}

// Edges may coincide here, so a rectangle that is not null contains itself.
bool MKMapRectContainsRect(MKMapRect a, MKMapRect b) {
    if (MKMapRectIsNull(a) || MKMapRectIsNull(b)) return false;
    return b.origin.x >= a.origin.x && b.origin.y >= a.origin.y && MKMapRectGetMaxX(b) <= MKMapRectGetMaxX(a) &&
           MKMapRectGetMaxY(b) <= MKMapRectGetMaxY(a);
}

MKMapRect MKMapRectIntersection(MKMapRect a, MKMapRect b) {
    if (MKMapRectIsNull(a) || MKMapRectIsNull(b)) return MKMapRectNull;
    double x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
    double x1 = std::min(MKMapRectGetMaxX(a), MKMapRectGetMaxX(b));
    double y1 = std::min(MKMapRectGetMaxY(a), MKMapRectGetMaxY(b));
    // Rectangles that merely touch give a finite result without width or height: x ranges 0 to 10
    // and 10 to 20 meet at x = 10 with width 0. Only a real gap gives null.
    if (x1 < x0 || y1 < y0) return MKMapRectNull;
    return MKMapRect{{x0, y0}, {x1 - x0, y1 - y0}};
}

// Sharing part of an edge counts as intersecting. Sharing a single corner does not, unless one of
// the rectangles is itself a point of size 0 x 0.
bool MKMapRectIntersectsRect(MKMapRect a, MKMapRect b) {
    MKMapRect i = MKMapRectIntersection(a, b);
    return !MKMapRectIsNull(i) && (i.size.width > 0 || i.size.height > 0 || (a.size.width == 0 && a.size.height == 0) ||
                                   (b.size.width == 0 && b.size.height == 0));
}

MKMapRect MKMapRectUnion(MKMapRect a, MKMapRect b) {
    // Null is the neutral element, so a bounding rectangle can be accumulated starting from
    // MKMapRectNull. An empty rectangle with a finite origin still extends the result.
    if (MKMapRectIsNull(a)) return b;
    if (MKMapRectIsNull(b)) return a;
    double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    double x1 = std::max(MKMapRectGetMaxX(a), MKMapRectGetMaxX(b));
    double y1 = std::max(MKMapRectGetMaxY(a), MKMapRectGetMaxY(b));
    return MKMapRect{{x0, y0}, {x1 - x0, y1 - y0}};
}

MKMapRect MKMapRectInset(MKMapRect r, double dx, double dy) {
    if (MKMapRectIsNull(r)) return r;
    MKMapRect out{{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
    // Negative insets grow the rectangle. With width 10, an inset of 5 leaves width 0 and is kept;
    // 6 would give -2 and so yields null.
    return out.size.width < 0 || out.size.height < 0 ? MKMapRectNull : out;
}

MKMapRect MKMapRectOffset(MKMapRect r, double dx, double dy) {
    if (MKMapRectIsNull(r)) return r;
    return MKMapRect{{r.origin.x + dx, r.origin.y + dy}, r.size};
}

Ref<NSString> MKStringFromMapRect(MKMapRect r) {
    return NSString::stringWithFormat("{{%.16g, %.16g}, {%.16g, %.16g}}", r.origin.x, r.origin.y, r.size.width,
                                      r.size.height);
}

Ref<NSString> MKStringFromCoordinateRegion(MKCoordinateRegion r) {
    return NSString::stringWithFormat("<center:%+.8f, %+.8f span:%+.8f, %+.8f>", r.center.latitude, r.center.longitude,
                                      r.span.latitudeDelta, r.span.longitudeDelta);
}

Ref<NSValue> MKValueWithCoordinate(CLLocationCoordinate2D c) { return NSValue::valueWith(c); }
Ref<NSValue> MKValueWithCoordinateSpan(MKCoordinateSpan s) { return NSValue::valueWith(s); }
