/*
 * Provides the one shared device object and answers questions about it. The name, model and idiom
 * are read from the screen's device profile on each call and the version from the process
 * information, so orientation is the only state kept here. A host changes it through
 * setOrientationValue, which notifies observers.
 */
#include "UIKit/UIDevice.h"

#include "Foundation/NSNotification.h"
#include "Foundation/NSProcessInfo.h"
#include "UIKit/UIScreen.h"

NSString* const UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification"_ns;

void UIDevice::setOrientationValue(long orientation) {
    // Setting the same orientation again posts nothing. Otherwise the value is stored first, so
    // observers already read the new one.
    if (orientation_ == orientation) return;
    orientation_ = orientation;
    NSNotificationCenter::defaultCenter()->postNotificationName(UIDeviceOrientationDidChangeNotification, this);
}

UIDevice* UIDevice::currentDevice() {
    // Created once, on first use. The object is made immortal and its reference released to the
    // static pointer, so it is never destroyed.
    static UIDevice* device = [] {
        Ref<UIDevice> d = ref_cast<UIDevice>(objc::init(alloc(), NSObject::sel::init));
        d->makeImmortal();
        return d.release();
    }();
    return device;
}

struct UIDevice::Impl {
    static UIDevice* currentDevice(id) { return UIDevice::currentDevice(); }
    static Ref<NSString> name(UIDevice*) { return NSStr(UIScreen::deviceProfile().name); }
    static Ref<NSString> model(UIDevice*) { return NSStr(UIScreen::deviceProfile().model); }
    static Ref<NSString> localizedModel(UIDevice*) { return NSStr(UIScreen::deviceProfile().model); }
    static Ref<NSString> systemName(UIDevice*) { return "iOS"_ns; }
    static Ref<NSString> systemVersion(UIDevice*) {
        NSOperatingSystemVersion v = NSProcessInfo::processInfo()->operatingSystemVersion();
        std::string s = std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion);
        // A zero patch number is left out: 17.0.0 reads "17.0" and 17.2.1 reads "17.2.1".
        if (v.patchVersion) s += "." + std::to_string(v.patchVersion);
        return NSStr(s);
    }
    static long userInterfaceIdiom(UIDevice*) { return UIScreen::deviceProfile().idiom; }
    static long orientation(UIDevice* self) { return self->orientation_; }
    static bool isMultitaskingSupported(UIDevice*) { return YES; }
};

OBJC_IMPLEMENTATION(UIDevice) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(currentDevice),
        OBJC_METHOD(name),
        OBJC_METHOD(model),
        OBJC_METHOD(localizedModel),
        OBJC_METHOD(systemName),
        OBJC_METHOD(systemVersion),
        OBJC_METHOD(userInterfaceIdiom),
        OBJC_METHOD(orientation),
        OBJC_METHOD(isMultitaskingSupported),
    });
}
