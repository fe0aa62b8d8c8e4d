/*
 * Wraps one device entry and works out its name once, when it is created. The initialiser stores
 * its own dictionary made from the entry, along with the name found by deviceNameOf; the accessors
 * just return these. keyInfo builds a new short dictionary from both on each call.
 */
#include "Requests/VantoraDeviceInfo.h"

#include "Foundation/NSValue.h"

namespace {

// The device name of an entry; only texts count.
NSString* deviceNameOf(NSDictionary* entry) {
    auto* portrait = entry->get<NSDictionary>("portrait"_ns);
    auto* env = portrait ? portrait->get<NSDictionary>("env"_ns) : nullptr;
    if (auto* name = env ? env->get<NSString>("deviceInfo"_ns) : nullptr) return name;
    // Reached when "portrait", "env" or the inner "deviceInfo" is missing, so the nested name wins
    // when an entry has both.
    return entry->get<NSString>("deviceInfo"_ns);
}

}  // namespace

struct VantoraDeviceInfo::Impl {
    static Ref<VantoraDeviceInfo> initWithDictionary(VantoraDeviceInfo* self, NSDictionary* entry) {
        Ref<NSObject> base = objc::sendSuper(self, VantoraDeviceInfo::class_(), NSObject::sel::init);
        // A nil entry has to stop here, because deviceNameOf calls through it.
        if (!base || !entry) return nil;
        // The copy is shallow: keys later added to or removed from the caller's dictionary do not
        // show here, but nested objects are shared.
        self->dictionary_ = NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(entry));
        self->name_ = deviceNameOf(entry);
        return Ref<VantoraDeviceInfo>(self);
    }
    static Ref<NSDictionary> dictionary(VantoraDeviceInfo* self) { return self->dictionary_; }
    static Ref<NSString> name(VantoraDeviceInfo* self) { return self->name_; }
    static Ref<NSDictionary> keyInfo(VantoraDeviceInfo* self) {
        Ref<NSMutableDictionary> info = NSMutableDictionary::dictionary();
        id orientation = self->dictionary_ ? self->dictionary_->objectForKey("orientation"_ns) : nullptr;
        // A Foundation dictionary cannot hold nil, so NSNull keeps the key present. An entry with
        // orientation 3 and no name gives just {"orientation": 3}.
        info->setObject(orientation ? Ref<objc_object>(orientation) : Ref<objc_object>(NSNull::null()), "orientation"_ns);
        if (self->name_) info->setObject(self->name_, "deviceInfo"_ns);
        return info;
    }
};

OBJC_IMPLEMENTATION(VantoraDeviceInfo) {
    objc::methods(cls, {
        OBJC_METHOD(initWithDictionary),
        OBJC_METHOD(dictionary),
        OBJC_METHOD(name),
        OBJC_METHOD(keyInfo),
    });
}
