// UIDevice: the device's name, model, system and idiom, from the screen's device profile and the
// process's operating-system version.
#pragma once

#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

// Posted (object: the device) when the physical orientation changes.
OBJC_EXPORT extern NSString* const UIDeviceOrientationDidChangeNotification;

class OBJC_EXPORT UIDevice : public NSObject {
    OBJC_CLASS(UIDevice, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<UIDevice*()> currentDevice{"currentDevice"};  // class method
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<Ref<NSString>()> model{"model"};
        static inline const objc::Sel<Ref<NSString>()> localizedModel{"localizedModel"};
        static inline const objc::Sel<Ref<NSString>()> systemName{"systemName"};
        static inline const objc::Sel<Ref<NSString>()> systemVersion{"systemVersion"};
        static inline const objc::Sel<long()> userInterfaceIdiom{"userInterfaceIdiom"};
        static inline const objc::Sel<long()> orientation{"orientation"};
        static inline const objc::Sel<bool()> isMultitaskingSupported{"isMultitaskingSupported"};
    };

    static UIDevice* currentDevice();
    Ref<NSString> name() { return objc::send(this, sel::name); }
    Ref<NSString> model() { return objc::send(this, sel::model); }
    Ref<NSString> systemName() { return objc::send(this, sel::systemName); }
    Ref<NSString> systemVersion() { return objc::send(this, sel::systemVersion); }
    long userInterfaceIdiom() { return objc::send(this, sel::userInterfaceIdiom); }
    long orientation() { return objc::send(this, sel::orientation); }
    // The physical orientation (the host sets it when it rotates the device); a change posts
    // UIDeviceOrientationDidChangeNotification.
    void setOrientationValue(long orientation);

private:
    long orientation_ = UIDeviceOrientationPortrait;
};
