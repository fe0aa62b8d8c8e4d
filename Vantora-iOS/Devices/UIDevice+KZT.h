// UIDevice(KZT): device facts for snapshot names and metadata (class operations).
//   kzt_hardwareString             the system value hw.machine ("iPhone15,2"); "" when it cannot be read
//   kzt_osVersionBuild             the system value kern.osversion, the OS build; "" when it cannot be read
//   kzt_modelIdentifier            SIMULATOR_MODEL_IDENTIFIER, or nil
//   kzt_systemStringIncludingBuild: "iOS17.2", with YES "iOS17.2(21C62)"
// The system values are read into a buffer of 100 bytes: a longer value counts as unreadable.
#pragma once

#include "UIKit/UIDevice.h"

struct UIDevice_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSString>()> kzt_hardwareString{"kzt_hardwareString"};
        static inline const objc::Sel<Ref<NSString>()> kzt_osVersionBuild{"kzt_osVersionBuild"};
        static inline const objc::Sel<Ref<NSString>()> kzt_modelIdentifier{"kzt_modelIdentifier"};
        static inline const objc::Sel<Ref<NSString>(bool)> kzt_systemStringIncludingBuild{
            "kzt_systemStringIncludingBuild:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

inline Ref<NSString> kzt_hardwareString() { return objc::send(UIDevice::class_(), UIDevice_KZT::sel::kzt_hardwareString); }
inline Ref<NSString> kzt_osVersionBuild() { return objc::send(UIDevice::class_(), UIDevice_KZT::sel::kzt_osVersionBuild); }
inline Ref<NSString> kzt_modelIdentifier() { return objc::send(UIDevice::class_(), UIDevice_KZT::sel::kzt_modelIdentifier); }
inline Ref<NSString> kzt_systemStringIncludingBuild(bool withBuild) {
    return objc::send(UIDevice::class_(), UIDevice_KZT::sel::kzt_systemStringIncludingBuild, withBuild);
}
