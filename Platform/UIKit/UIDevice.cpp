#include "UIKit/UIDevice.h"

#include "Foundation/NSProcessInfo.h"
#include "UIKit/UIScreen.h"

UIDevice* UIDevice::currentDevice() {
    static UIDevice* device = [] {
        Ref<UIDevice> d = ref_cast<UIDevice>(objc::init(alloc(), NSObject::sel::init));
        d->makeImmortal();
        return d.release();
    }();
    return device;
}

OBJC_IMPLEMENTATION(UIDevice) {
    objc::addClassMethod(cls, sel::currentDevice, [](id) { return UIDevice::currentDevice(); });
    objc::addMethod(cls, sel::name, [](UIDevice*) { return NSStr(UIScreen::deviceProfile().name); });
    objc::addMethod(cls, sel::model, [](UIDevice*) { return NSStr(UIScreen::deviceProfile().model); });
    objc::addMethod(cls, sel::localizedModel, [](UIDevice*) { return NSStr(UIScreen::deviceProfile().model); });
    objc::addMethod(cls, sel::systemName, [](UIDevice*) -> Ref<NSString> { return "iOS"_ns; });
    objc::addMethod(cls, sel::systemVersion, [](UIDevice*) {
        NSOperatingSystemVersion v = NSProcessInfo::processInfo()->operatingSystemVersion();
        std::string s = std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion);
        if (v.patchVersion) s += "." + std::to_string(v.patchVersion);
        return NSStr(s);
    });
    objc::addMethod(cls, sel::userInterfaceIdiom, [](UIDevice*) { return UIScreen::deviceProfile().idiom; });
    objc::addMethod(cls, sel::orientation, [](UIDevice* self) { return self->orientation_; });
    objc::addMethod(cls, sel::isMultitaskingSupported, [](UIDevice*) { return YES; });
}
