// CoreLocation: coordinate validity, locations, distances and the simulated device location.
#include "CoreLocation/CLLocation.h"

#include <cmath>
#include <mutex>

#include "Foundation/NSString.h"

// kCLLocationCoordinate2DInvalid is rejected by its latitude alone: -180 is below -90, while a
// longitude of -180 is still in range.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
           c.longitude >= -180 && c.longitude <= 180;
}

// Longitudes need no wrapping at the 180 degree line, because the squared sine gives a difference
// of 358 degrees the same result as one of 2. From (0, 0) to (0, 90), h is 0.5, the arcsine of its
// root is pi/4, and the distance is about 10,018,754 m, a quarter of the circumference.
CLLocationDistance CLDistanceBetweenCoordinates(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    constexpr double rad = M_PI / 180;
    double dLat = (b.latitude - a.latitude) * rad, dLon = (b.longitude - a.longitude) * rad;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.latitude * rad) * std::cos(b.latitude * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root just above 1 for opposite points, where asin would give NaN,
    // hence the clamp.
    return 2 * kCLEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

struct CLLocation::Impl {
    static Ref<CLLocation> initWithLatitude_longitude(CLLocation* self, CLLocationDegrees lat, CLLocationDegrees lon) {
        // Sent as a message, so a subclass that overrides the longer initializer still sees this
        // call. The vertical accuracy of -1 marks the altitude as invalid.
        return objc::send(self, sel::initWithCoordinate_altitude_horizontalAccuracy_verticalAccuracy_timestamp,
                          CLLocationCoordinate2DMake(lat, lon), 0.0, 0.0, -1.0, static_cast<NSDate*>(nullptr));
    }
    static Ref<CLLocation> initWithCoordinate_altitude_horizontalAccuracy_verticalAccuracy_timestamp(
        CLLocation* self, CLLocationCoordinate2D c, CLLocationDistance altitude, CLLocationAccuracy horizontal,
        CLLocationAccuracy vertical, NSDate* timestamp) {
        Ref<NSObject> me = objc::sendSuper(self, CLLocation::class_(), NSObject::sel::init);
        if (!me) return nil;
        // The coordinate is stored as given; callers that need a valid one check it with
        // CLLocationCoordinate2DIsValid.
        self->coordinate_ = c;
        self->altitude_ = altitude;
        self->horizontalAccuracy_ = horizontal;
        self->verticalAccuracy_ = vertical;
        // A null timestamp becomes the time of creation.
        self->timestamp_ = timestamp ? Ref<NSDate>(timestamp) : NSDate::date();
        return Ref<CLLocation>(self);
    }
    static CLLocationCoordinate2D coordinate(CLLocation* self) { return self->coordinate_; }
    static CLLocationDistance altitude(CLLocation* self) { return self->altitude_; }
    static CLLocationAccuracy horizontalAccuracy(CLLocation* self) { return self->horizontalAccuracy_; }
    static CLLocationAccuracy verticalAccuracy(CLLocation* self) { return self->verticalAccuracy_; }
    static Ref<NSDate> timestamp(CLLocation* self) { return self->timestamp_; }
    static CLLocationDistance distanceFromLocation(CLLocation* self, CLLocation* other) {
        // A computed distance is never negative, so -1 can only mean that there was no other
        // location.
        if (!other) return -1;
        return CLDistanceBetweenCoordinates(self->coordinate_, other->coordinate());
    }
    static Ref<NSString> description(CLLocation* self) {
        return NSString::stringWithFormat("<%+.8f,%+.8f> +/- %.2fm", self->coordinate_.latitude,
                                          self->coordinate_.longitude, self->horizontalAccuracy_);
    }
};

OBJC_IMPLEMENTATION(CLLocation) {
    objc::methods(cls, {
        OBJC_METHOD(initWithLatitude_longitude),
        OBJC_METHOD(initWithCoordinate_altitude_horizontalAccuracy_verticalAccuracy_timestamp),
        OBJC_METHOD(coordinate),
        OBJC_METHOD(altitude),
        OBJC_METHOD(horizontalAccuracy),
        OBJC_METHOD(verticalAccuracy),
        OBJC_METHOD(timestamp),
        OBJC_METHOD(distanceFromLocation),
        OBJC_METHOD(description),
    });
}

namespace {
std::mutex gLocationLock;
// Callers hold gLocationLock while they use the returned reference. The holder is allocated once
// and never destroyed, so it outlives static destructors that may still ask for the location.
Ref<CLLocation>& simulatedLocation() {
    static auto* location = new Ref<CLLocation>();
    return *location;
}
}  // namespace

Ref<CLLocation> CLSimulatedDeviceLocation() {
    std::lock_guard<std::mutex> g(gLocationLock);
    // The returned Ref is copied before the lock is released, so a later set does not affect the
    // caller's reference.
    return simulatedLocation();
}

void CLSetSimulatedDeviceLocation(const Ref<CLLocation>& location) {
    std::lock_guard<std::mutex> g(gLocationLock);
    simulatedLocation() = location;
}
