// VantoraDeviceInfo: one device of a request's device list, the device entry as the runner sent it
// and the device's name. The entry's name is its "portrait" -> "env" -> "deviceInfo" text when there
// is one, else its "deviceInfo" text.
#pragma once

#include "Foundation/NSDictionary.h"

class OBJC_EXPORT VantoraDeviceInfo : public NSObject {
    OBJC_CLASS(VantoraDeviceInfo, NSObject)
public:
    struct sel : NSObject::sel {
        // nil for a nil entry.
        static inline const objc::Sel<Ref<VantoraDeviceInfo>(NSDictionary*)> initWithDictionary{"initWithDictionary:"};
        static inline const objc::Sel<Ref<NSDictionary>()> dictionary{"dictionary"};
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        // {"orientation": the entry's "orientation" (null when it has none), "deviceInfo": the name
        // (left out without one)}.
        static inline const objc::Sel<Ref<NSDictionary>()> keyInfo{"keyInfo"};
    };

    static Ref<VantoraDeviceInfo> deviceInfoWith(NSDictionary* entry) {
        return objc::init(alloc(), sel::initWithDictionary, entry);
    }
    Ref<NSDictionary> dictionary() { return objc::send(this, sel::dictionary); }
    Ref<NSString> name() { return objc::send(this, sel::name); }
    Ref<NSDictionary> keyInfo() { return objc::send(this, sel::keyInfo); }

private:
    Ref<NSDictionary> dictionary_;
    Ref<NSString> name_;
};
