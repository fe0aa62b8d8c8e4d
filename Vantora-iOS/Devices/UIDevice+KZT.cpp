/*
 * Adds class methods to UIDevice that report the hardware, the OS build and the simulator model.
 * Two of them read text through sysctl and one reads an environment variable. The combined system
 * text joins the current device's name and version, and asks the build method for its part only
 * when the caller wants it.
 */
#include "Devices/UIDevice+KZT.h"

#include <cstdlib>

#include "Foundation/sysctl.h"

namespace {

// A text system value read into a buffer of 100 bytes; "" when it cannot be read whole.
Ref<NSString> systemValue(int top, int second) {
    int mib[2] = {top, second};
    char buffer[100] = {};
    size_t length = sizeof buffer;
    if (sysctl(mib, 2, buffer, &length, nullptr, 0) != 0 || length == 0) return ""_ns;
    // A value that fills all 100 bytes may lack a terminator, so the last byte is set to zero
    // before the buffer is read as a C string.
    buffer[sizeof buffer - 1] = '\0';
    return NSStr(buffer);
}

}  // namespace

struct UIDevice_KZT::Impl {
    static Ref<NSString> kzt_hardwareString(Class) { return systemValue(CTL_HW, HW_MACHINE); }
    static Ref<NSString> kzt_osVersionBuild(Class) { return systemValue(CTL_KERN, KERN_OSVERSION); }
    static Ref<NSString> kzt_modelIdentifier(Class) {
        const char* model = std::getenv("SIMULATOR_MODEL_IDENTIFIER");
        // An unset variable gives nil rather than an empty text, so callers can tell the two
        // apart.
        return model ? NSStr(model) : nil;
    }
    static Ref<NSString> kzt_systemStringIncludingBuild(Class, bool withBuild) {
        UIDevice* device = UIDevice::currentDevice();
        Ref<NSString> system = device->systemName();
        Ref<NSString> version = device->systemVersion();
        if (!withBuild) return NSString::stringWithFormat("%@%@", system, version);
        Ref<NSString> build = objc::send(UIDevice::class_(), sel::kzt_osVersionBuild);
        return NSString::stringWithFormat("%@%@(%@)", system, version, build);
    }
};

OBJC_CATEGORY(UIDevice, KZT) {
    using Impl = UIDevice_KZT::Impl;
    using sel = UIDevice_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_hardwareString),
        OBJC_CLASS_METHOD(kzt_osVersionBuild),
        OBJC_CLASS_METHOD(kzt_modelIdentifier),
        OBJC_CLASS_METHOD(kzt_systemStringIncludingBuild),
    });
}
