/*
 * Builds the two kinds of device error and words their message when it is asked for. Both
 * factories go through Impl::make, which stores the kind and the orientation; debugDescription
 * later chooses the text from these two fields.
 */
#include "Requests/KZTDeviceInfoError.h"

namespace {

const char* orientationName(long orientation) {
    switch (orientation) {
        case 0:
        case 1: return "portrait";
        case 2: return "portrait upside down";
        case 3: return "landscape right";
        case 4: return "landscape left";
        default: return nullptr;
    }
}

}  // namespace

struct KZTDeviceInfoError::Impl {
    static Ref<NSString> debugDescription(KZTDeviceInfoError* self) {
        // The kind must be tested first: noDeviceSize stores orientation 0, which would otherwise
        // read as "orientation portrait is not supported".
        if (self->kind_ == NoDeviceSize) return "no device size"_ns;
        const char* name = orientationName(self->orientation_);
        // Orientation 3 gives "orientation landscape right is not supported", while 7 has no name
        // and ends here.
        if (!name) return "unknown orientation"_ns;
        return NSString::stringWithFormat("orientation %s is not supported", name);
    }
    static Ref<KZTDeviceInfoError> make(Kind kind, long orientation) {
        Ref<KZTDeviceInfoError> error = KZTDeviceInfoError::new_();
        error->kind_ = kind;
        error->orientation_ = orientation;
        return error;
    }
};

Ref<KZTDeviceInfoError> KZTDeviceInfoError::noDataForOrientation(long orientation) {
    return Impl::make(NoDataForOrientation, orientation);
}
Ref<KZTDeviceInfoError> KZTDeviceInfoError::noDeviceSize() { return Impl::make(NoDeviceSize, 0); }

OBJC_IMPLEMENTATION(KZTDeviceInfoError) {
    // One function answers both selectors, so description and debugDescription give the same text.
    objc::methods(cls, {
        OBJC_METHOD(debugDescription),
        objc::method<&Impl::debugDescription>(NSObject::sel::description),
    });
}
