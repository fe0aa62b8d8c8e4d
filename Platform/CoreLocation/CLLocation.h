// CoreLocation: geographic coordinates (degrees on the WGS 84 model of the earth), locations, and
// the simulated device's location.
//
// A coordinate is valid when both parts are finite, the latitude lies in [-90, 90] and the longitude
// in [-180, 180]; kCLLocationCoordinate2DInvalid (-180, -180) is the usual "no coordinate".
//
// The device has no positioning hardware: its location is the simulator's location setting,
// CLSimulatedDeviceLocation(), which is nil (no location) until a tool or a test sets one.
#pragma once

#include "Foundation/NSDate.h"
#include "objc/encoding.h"

using CLLocationDegrees = double;
using CLLocationDistance = double;   // metres
using CLLocationDirection = double;  // degrees clockwise from true north; negative: unknown
using CLLocationAccuracy = double;   // metres; negative: invalid
using CLLocationSpeed = double;      // metres per second; negative: unknown

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;
    bool operator==(const CLLocationCoordinate2D&) const = default;
};
OBJC_ENCODE_STRUCT(CLLocationCoordinate2D, "{CLLocationCoordinate2D=dd}")

inline constexpr CLLocationCoordinate2D kCLLocationCoordinate2DInvalid{-180.0, -180.0};
inline constexpr CLLocationDistance CLLocationDistanceMax = 1.7976931348623157e308;

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    return CLLocationCoordinate2D{latitude, longitude};
}
OBJC_EXPORT bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate);

// The earth's radius that distances use (the WGS 84 equatorial radius), in metres.
inline constexpr double kCLEarthRadius = 6378137.0;

class OBJC_EXPORT CLLocation : public NSObject {
    OBJC_CLASS(CLLocation, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<CLLocation>(CLLocationDegrees, CLLocationDegrees)> initWithLatitude_longitude{
            "initWithLatitude:longitude:"};
        static inline const objc::Sel<Ref<CLLocation>(CLLocationCoordinate2D, CLLocationDistance, CLLocationAccuracy,
                                                      CLLocationAccuracy, NSDate*)>
            initWithCoordinate_altitude_horizontalAccuracy_verticalAccuracy_timestamp{
                "initWithCoordinate:altitude:horizontalAccuracy:verticalAccuracy:timestamp:"};
        static inline const objc::Sel<CLLocationCoordinate2D()> coordinate{"coordinate"};
        static inline const objc::Sel<CLLocationDistance()> altitude{"altitude"};
        static inline const objc::Sel<CLLocationAccuracy()> horizontalAccuracy{"horizontalAccuracy"};
        static inline const objc::Sel<CLLocationAccuracy()> verticalAccuracy{"verticalAccuracy"};
        static inline const objc::Sel<Ref<NSDate>()> timestamp{"timestamp"};
        // The great-circle distance in metres (haversine on kCLEarthRadius).
        static inline const objc::Sel<CLLocationDistance(CLLocation*)> distanceFromLocation{"distanceFromLocation:"};
    };

    static Ref<CLLocation> location(CLLocationDegrees latitude, CLLocationDegrees longitude) {
        return allocInit(sel::initWithLatitude_longitude, latitude, longitude);
    }
    CLLocationCoordinate2D coordinate() { return objc::send(this, sel::coordinate); }
    CLLocationDistance altitude() { return objc::send(this, sel::altitude); }
    CLLocationAccuracy horizontalAccuracy() { return objc::send(this, sel::horizontalAccuracy); }
    CLLocationDistance distanceFromLocation(CLLocation* other) { return objc::send(this, sel::distanceFromLocation, other); }

private:
    CLLocationCoordinate2D coordinate_ = kCLLocationCoordinate2DInvalid;
    CLLocationDistance altitude_ = 0;
    CLLocationAccuracy horizontalAccuracy_ = -1, verticalAccuracy_ = -1;
    Ref<NSDate> timestamp_;
};

// The great-circle distance between two coordinates, in metres.
OBJC_EXPORT CLLocationDistance CLDistanceBetweenCoordinates(CLLocationCoordinate2D a, CLLocationCoordinate2D b);

// The simulator's location setting: the device's location, nil when it has none (the default).
OBJC_EXPORT Ref<CLLocation> CLSimulatedDeviceLocation();
OBJC_EXPORT void CLSetSimulatedDeviceLocation(const Ref<CLLocation>& location);
