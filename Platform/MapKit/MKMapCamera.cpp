// Cameras, zoom ranges and camera boundaries: values, copies, equality and archives.
#include "MapKit/MKMapCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSString.h"

namespace {

// Builds the value objects that describe a map's camera and its limits, and makes them comparable,
// hashable, copyable, printable and archivable. The camera can change after it is made, so its
// setters bring distance, pitch and heading into range, and both the factory and the decoder go
// through them. The zoom range and the boundary instead test their values in one initialiser,
// which answers nil for bad ones; their other initialisers and their decoders lead to it. As those
// two have no setters, a copy of them is the same object. Each class binds its Impl functions to
// selectors and adds the common rows through registerValueMethods.
double normalisedHeading(double heading) {
    // The fmod of an infinity is NaN, and a NaN heading would make a camera unequal even to
    // itself.
    if (!std::isfinite(heading)) return 0;
    double h = std::fmod(heading, 360.0);
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here, while 725 has
    // already become 5.
    return h < 0 ? h + 360.0 : h;
}

// The default is -1, so it must be let through before the test that refuses negative numbers. Zero
// counts as a distance.
bool validDistance(CLLocationDistance d) { return d == MKMapCameraZoomDefault || (std::isfinite(d) && d >= 0); }

// The rows the three value classes share: equality, hash, copy, description and secure coding.
template <class Impl>
void registerValueMethods(Class cls) {
    // Each Impl passed in must define all seven functions with these names, or the template
    // doesn't compile.
    objc::methods(cls, {
        objc::method<&Impl::isEqual>(NSObject::sel::isEqual),
        objc::method<&Impl::hash>(NSObject::sel::hash),
        objc::method<&Impl::copy>(NSObject::sel::copy),
        objc::method<&Impl::description>(NSObject::sel::description),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
        objc::method<&Impl::initWithCoder>(NSCoding::initWithCoder),
        objc::classMethod<&Impl::supportsSecureCoding>(NSCoding::supportsSecureCoding),
    });
}

}  // namespace

// MKMapCamera -----------------------------------------------------------------------------------------

struct MKMapCamera::Impl {
    // Allocates from the class that received the message, so a subclass gets an instance of its
    // own kind.
    static Ref<MKMapCamera> camera(Class self) {
        return objc::ref_cast<MKMapCamera>(objc::send(objc::allocInstance(self), NSObject::sel::init));
    }
    static Ref<MKMapCamera> cameraLookingAtCenterCoordinate_fromDistance_pitch_heading(
        Class self, CLLocationCoordinate2D c, CLLocationDistance distance, double pitch, double heading) {
        Ref<MKMapCamera> camera = Impl::camera(self);
        if (!camera) return nil;
        // The values go in through the setter messages, so their limits apply here too: a pitch of
        // 120 is kept as 90 and a heading of -90 as 270.
        objc::send(camera, sel::setCenterCoordinate, c);
        objc::send(camera, sel::setCenterCoordinateDistance, distance);
        objc::send(camera, sel::setPitch, pitch);
        objc::send(camera, sel::setHeading, heading);
        return camera;
    }
    static CLLocationCoordinate2D centerCoordinate(MKMapCamera* self) { return self->center_; }
    // Stored as given, valid or not; the map's setCamera_animated checks the coordinate before it
    // uses it.
    static void setCenterCoordinate(MKMapCamera* self, CLLocationCoordinate2D c) { self->center_ = c; }
    static CLLocationDistance centerCoordinateDistance(MKMapCamera* self) { return self->distance_; }
    static void setCenterCoordinateDistance(MKMapCamera* self, CLLocationDistance d) {
        // Zero stands for "no usable distance": negative, infinite and NaN values all end up
        // there, and a map that already has a zoom keeps it when given such a camera.
        self->distance_ = std::isfinite(d) && d > 0 ? d : 0;
    }
    static double pitch(MKMapCamera* self) { return self->pitch_; }
    // The finite test has to come first, because std::clamp hands a NaN back unchanged.
    static void setPitch(MKMapCamera* self, double p) { self->pitch_ = std::isfinite(p) ? std::clamp(p, 0.0, 90.0) : 0; }
    static double heading(MKMapCamera* self) { return self->heading_; }
    static void setHeading(MKMapCamera* self, double h) { self->heading_ = normalisedHeading(h); }
    // Derived at each call, so it follows changes of distance and pitch: 1000 m at pitch 0 gives
    // 1000, at pitch 60 it gives 500.
    static CLLocationDistance altitude(MKMapCamera* self) { return self->distance_ * std::cos(self->pitch_ * M_PI / 180); }
    static bool isEqual(MKMapCamera* self, id other) {
        // The cast gives null for nil and for objects of another class, which then compare as
        // unequal.
        auto* o = dynamic_cast<MKMapCamera*>(other);
        return o && o->center_ == self->center_ && o->distance_ == self->distance_ && o->pitch_ == self->pitch_ &&
               o->heading_ == self->heading_;
    }
    static unsigned long hash(MKMapCamera* self) {
        // Pitch and heading are left out, so cameras that differ in nothing else share a hash;
        // equal cameras still hash alike, as isEqual needs. The shift keeps an equal latitude and
        // longitude from cancelling out.
        return std::hash<double>()(self->center_.latitude) ^ (std::hash<double>()(self->center_.longitude) << 1) ^
               std::hash<double>()(self->distance_);
    }
    static Ref<NSObject> copy(MKMapCamera* self) {
        // A camera is mutable, so a copy has to be a separate object; using isa keeps the class of
        // a subclass instance.
        Ref<MKMapCamera> c = objc::ref_cast<MKMapCamera>(objc::send(objc::allocInstance(self->isa), NSObject::sel::init));
        // The fields are copied directly, since they went through the setters when they were first
        // stored.
        c->center_ = self->center_;
        c->distance_ = self->distance_;
        c->pitch_ = self->pitch_;
        c->heading_ = self->heading_;
        return c;
    }
    static Ref<NSString> description(MKMapCamera* self) {
        return NSString::stringWithFormat(
            "<%s %p centerCoordinate:%+.8f, %+.8f centerCoordinateDistance:%.2f pitch:%.2f heading:%.2f>",
            objc::class_getName(self->isa), static_cast<void*>(self), self->center_.latitude, self->center_.longitude,
            self->distance_, self->pitch_, self->heading_);
    }
    static void encodeWithCoder(MKMapCamera* self, NSCoder* coder) {
        // The keys here and in initWithCoder must stay the same, or existing archives lose their
        // values.
        coder->encodeDouble(self->center_.latitude, "MKMapCameraCenterLatitude"_ns);
        coder->encodeDouble(self->center_.longitude, "MKMapCameraCenterLongitude"_ns);
        coder->encodeDouble(self->distance_, "MKMapCameraDistance"_ns);
        coder->encodeDouble(self->pitch_, "MKMapCameraPitch"_ns);
        coder->encodeDouble(self->heading_, "MKMapCameraHeading"_ns);
    }
    static Ref<NSObject> initWithCoder(MKMapCamera* self, NSCoder* coder) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nil;
        self->center_ = {coder->decodeDoubleForKey("MKMapCameraCenterLatitude"_ns),
                         coder->decodeDoubleForKey("MKMapCameraCenterLongitude"_ns)};
        // Archived numbers pass through the setters as well, so an archive holding a pitch of 200
        // yields a camera with 90.
        setCenterCoordinateDistance(self, coder->decodeDoubleForKey("MKMapCameraDistance"_ns));
        setPitch(self, coder->decodeDoubleForKey("MKMapCameraPitch"_ns));
        setHeading(self, coder->decodeDoubleForKey("MKMapCameraHeading"_ns));
        return me;
    }
    static bool supportsSecureCoding(Class) { return true; }
};

OBJC_IMPLEMENTATION(MKMapCamera) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(camera),
        OBJC_CLASS_METHOD(cameraLookingAtCenterCoordinate_fromDistance_pitch_heading),
        OBJC_METHOD(centerCoordinate),
        OBJC_METHOD(setCenterCoordinate),
        OBJC_METHOD(centerCoordinateDistance),
        OBJC_METHOD(setCenterCoordinateDistance),
        OBJC_METHOD(pitch),
        OBJC_METHOD(setPitch),
        OBJC_METHOD(heading),
        OBJC_METHOD(setHeading),
        OBJC_METHOD(altitude),
    });
    registerValueMethods<Impl>(cls);
}

// MKMapCameraZoomRange -----------------------------------------------------------------------------

struct MKMapCameraZoomRange::Impl {
    static Ref<MKMapCameraZoomRange> initWithMinCenterCoordinateDistance_maxCenterCoordinateDistance(
        MKMapCameraZoomRange* self, CLLocationDistance min, CLLocationDistance max) {
        // Both tests run before init, so a refused range gets no further than this.
        if (!validDistance(min) || !validDistance(max)) return nil;
        // The order matters when both limits are given: 500 and 200 is refused, 500 and 500 is
        // accepted, and 500 with no greatest distance is accepted although the default, -1, is the
        // smaller number.
        if (min != MKMapCameraZoomDefault && max != MKMapCameraZoomDefault && min > max) return nil;
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nil;
        self->min_ = min;
        self->max_ = max;
        return Ref<MKMapCameraZoomRange>(self);
    }
    static Ref<MKMapCameraZoomRange> initWithMinCenterCoordinateDistance(MKMapCameraZoomRange* self, CLLocationDistance min) {
        // Sent as a message to the two-distance initialiser, which holds the checks; the side not
        // given becomes the default.
        return objc::send(self, sel::initWithMinCenterCoordinateDistance_maxCenterCoordinateDistance, min,
                          MKMapCameraZoomDefault);
    }
    static Ref<MKMapCameraZoomRange> initWithMaxCenterCoordinateDistance(MKMapCameraZoomRange* self, CLLocationDistance max) {
        return objc::send(self, sel::initWithMinCenterCoordinateDistance_maxCenterCoordinateDistance,
                          MKMapCameraZoomDefault, max);
    }
    static CLLocationDistance minCenterCoordinateDistance(MKMapCameraZoomRange* self) { return self->min_; }
    static CLLocationDistance maxCenterCoordinateDistance(MKMapCameraZoomRange* self) { return self->max_; }
    static bool isEqual(MKMapCameraZoomRange* self, id other) {
        auto* o = dynamic_cast<MKMapCameraZoomRange*>(other);
        return o && o->min_ == self->min_ && o->max_ == self->max_;
    }
    static unsigned long hash(MKMapCameraZoomRange* self) {
        // The shift makes the two limits count differently, so 100 to 200 and 200 to 100 don't
        // collide through symmetry, and equal limits don't cancel to zero.
        return std::hash<double>()(self->min_) ^ (std::hash<double>()(self->max_) << 1);
    }
    static Ref<NSObject> copy(MKMapCameraZoomRange* self) { return Ref<NSObject>(self); }  // immutable
    static Ref<NSString> description(MKMapCameraZoomRange* self) {
        return NSString::stringWithFormat("<%s %p min:%.2f max:%.2f>", objc::class_getName(self->isa),
                                          static_cast<void*>(self), self->min_, self->max_);
    }
    static void encodeWithCoder(MKMapCameraZoomRange* self, NSCoder* coder) {
        coder->encodeDouble(self->min_, "MKMapCameraZoomRangeMin"_ns);
        coder->encodeDouble(self->max_, "MKMapCameraZoomRangeMax"_ns);
    }
    static Ref<NSObject> initWithCoder(MKMapCameraZoomRange* self, NSCoder* coder) {
        // Decoding uses the checked initialiser, so an archive whose least distance is above its
        // greatest answers nil.
        return objc::send(self, sel::initWithMinCenterCoordinateDistance_maxCenterCoordinateDistance,
                          coder->decodeDoubleForKey("MKMapCameraZoomRangeMin"_ns),
                          coder->decodeDoubleForKey("MKMapCameraZoomRangeMax"_ns));
    }
    static bool supportsSecureCoding(Class) { return true; }
};

OBJC_IMPLEMENTATION(MKMapCameraZoomRange) {
    objc::methods(cls, {
        OBJC_METHOD(initWithMinCenterCoordinateDistance_maxCenterCoordinateDistance),
        OBJC_METHOD(initWithMinCenterCoordinateDistance),
        OBJC_METHOD(initWithMaxCenterCoordinateDistance),
        OBJC_METHOD(minCenterCoordinateDistance),
        OBJC_METHOD(maxCenterCoordinateDistance),
    });
    registerValueMethods<Impl>(cls);
}

// MKMapCameraBoundary --------------------------------------------------------------------------------

struct MKMapCameraBoundary::Impl {
    static Ref<MKMapCameraBoundary> initWithMapRect(MKMapCameraBoundary* self, MKMapRect rect) {
        // An infinite size isn't empty, so width and height need a finite test of their own.
        if (MKMapRectIsEmpty(rect) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)) return nil;
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nil;
        self->rect_ = rect;
        return Ref<MKMapCameraBoundary>(self);
    }
    static Ref<MKMapCameraBoundary> initWithCoordinateRegion(MKMapCameraBoundary* self, MKCoordinateRegion region) {
        // The rectangle made from the region then meets the same checks as one given directly.
        return objc::send(self, sel::initWithMapRect, MKMapRectForCoordinateRegion(region));
    }
    static MKMapRect mapRect(MKMapCameraBoundary* self) { return self->rect_; }
    // Only the rectangle is stored; the region is worked out from it at each call.
    static MKCoordinateRegion region(MKMapCameraBoundary* self) { return MKCoordinateRegionForMapRect(self->rect_); }
    static bool isEqual(MKMapCameraBoundary* self, id other) {
        auto* o = dynamic_cast<MKMapCameraBoundary*>(other);
        return o && o->rect_ == self->rect_;
    }
    static unsigned long hash(MKMapCameraBoundary* self) {
        // Uses x and width alone. Boundaries that differ in y or height collide, but equal ones
        // hash alike.
        return std::hash<double>()(self->rect_.origin.x) ^ (std::hash<double>()(self->rect_.size.width) << 1);
    }
    static Ref<NSObject> copy(MKMapCameraBoundary* self) { return Ref<NSObject>(self); }  // immutable
    static Ref<NSString> description(MKMapCameraBoundary* self) {
        return NSString::stringWithFormat("<%s %p mapRect:%@>", objc::class_getName(self->isa), static_cast<void*>(self),
                                          MKStringFromMapRect(self->rect_));
    }
    static void encodeWithCoder(MKMapCameraBoundary* self, NSCoder* coder) {
        // The order x, y, width, height is the archive's format and must match the reading order
        // in initWithCoder.
        const double parts[4] = {self->rect_.origin.x, self->rect_.origin.y, self->rect_.size.width, self->rect_.size.height};
        coder->encodeBytes(parts, sizeof parts, "MKMapCameraBoundaryMapRect"_ns);
    }
    static Ref<NSObject> initWithCoder(MKMapCameraBoundary* self, NSCoder* coder) {
        unsigned long length = 0;
        const uint8_t* bytes = coder->decodeBytesForKey("MKMapCameraBoundaryMapRect"_ns, &length);
        // Anything but exactly four doubles, 32 bytes, is refused before the copy below reads that
        // many.
        if (!bytes || length != 4 * sizeof(double)) return nil;
        double parts[4];
        // Copied rather than cast, since the decoder's bytes needn't be aligned for a double.
        std::memcpy(parts, bytes, sizeof parts);
        // Goes through the checked initialiser, so an archived empty rectangle is refused as well.
        return objc::send(self, sel::initWithMapRect, MKMapRectMake(parts[0], parts[1], parts[2], parts[3]));
    }
    static bool supportsSecureCoding(Class) { return true; }
};

OBJC_IMPLEMENTATION(MKMapCameraBoundary) {
    objc::methods(cls, {
        OBJC_METHOD(initWithMapRect),
        OBJC_METHOD(initWithCoordinateRegion),
        OBJC_METHOD(mapRect),
        OBJC_METHOD(region),
    });
    registerValueMethods<Impl>(cls);
}
