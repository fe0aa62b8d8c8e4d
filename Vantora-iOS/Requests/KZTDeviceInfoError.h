// KZTDeviceInfoError: why a device entry of a screenshot request cannot be emulated. Its
// debugDescription (and description) is the message the runner gets for that device:
//   noDataForOrientation  "orientation <name> is not supported" (names: "portrait" for 0 and 1,
//                         "portrait upside down" 2, "landscape right" 3, "landscape left" 4), and
//                         "unknown orientation" for any other value
//   noDeviceSize          "no device size"
#pragma once

#include "Foundation/NSError.h"

class OBJC_EXPORT KZTDeviceInfoError : public NSError {
    OBJC_CLASS(KZTDeviceInfoError, NSError)
public:
    enum Kind : long { NoDataForOrientation = 1, NoDeviceSize = 2 };

    static Ref<KZTDeviceInfoError> noDataForOrientation(long orientation);
    static Ref<KZTDeviceInfoError> noDeviceSize();
    Kind kind() const { return kind_; }
    long orientation() const { return orientation_; }

private:
    Kind kind_ = NoDeviceSize;
    long orientation_ = 0;
};
