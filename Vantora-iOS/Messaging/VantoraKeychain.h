// VantoraKeychain: the library's three service settings (API key, server URL, proxy URL) kept in the
// device keychain, so that a launch without them in its environment finds the values the last launch
// with them saw. Instances hold nothing: every property reads and writes the shared keychain items
// (service kServiceName, account the setting's name, accessible after first unlock, this device only).
//
// The settings resolution run once by the shared messenger and once by the shared uploader also lives
// here.
#pragma once

#include <string>

#include "Foundation/NSDictionary.h"

class KeychainAccess;

class VantoraKeychain : public NSObject {
    OBJC_CLASS(VantoraKeychain, NSObject)
public:
    // The keychain service of the library's items.
    static constexpr const char* kServiceName = "io.vantora.ios.settings";

    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> apiKey{"apiKey"};
        static inline const objc::Sel<Ref<NSString>()> serverURL{"serverURL"};
        static inline const objc::Sel<Ref<NSString>()> proxyURL{"proxyURL"};
        static inline const objc::Sel<void(NSString*)> setApiKey{"setApiKey:"};
        static inline const objc::Sel<void(NSString*)> setServerURL{"setServerURL:"};
        static inline const objc::Sel<void(NSString*)> setProxyURL{"setProxyURL:"};
    };

    // One property backed by one keychain item: every access goes to the keychain, nothing is cached.
    struct KeychainBacked {
        NSString* key;  // the item's account name
        Ref<NSString> wrappedValue() const;
        void setWrappedValue(NSString* value) const;  // nil deletes the item
    };

    // The properties, as messages (the messenger and the uploader reach them through the runtime).
    Ref<NSString> apiKey() { return objc::send(this, sel::apiKey); }
    Ref<NSString> serverURL() { return objc::send(this, sel::serverURL); }
    Ref<NSString> proxyURL() { return objc::send(this, sel::proxyURL); }
    void setApiKey(const Ref<NSString>& v) { objc::send(this, sel::setApiKey, v); }
    void setServerURL(const Ref<NSString>& v) { objc::send(this, sel::setServerURL, v); }
    void setProxyURL(const Ref<NSString>& v) { objc::send(this, sel::setProxyURL, v); }

    // Settings resolution. The result is a mutable copy of the environment in which VANTORA_API_KEY,
    // VANTORA_SERVER_URL and VANTORA_PROXY_URL are settled:
    //   Messenger, key in the environment: the three environment values are written to the keychain
    //     (a missing one deletes its item); the copy is unchanged.
    //   Either client, no key in the environment: the three entries are taken from the keychain; a
    //     setting the keychain lacks is removed from the copy, even when the environment had it.
    //   Uploader, key in the environment: the keychain is neither read nor written.
    // An empty VANTORA_API_KEY counts as missing, in the environment and in the keychain.
    enum class SettingsClient { Messenger, Uploader };
    static Ref<NSMutableDictionary> resolveSettings(SettingsClient client);  // the process environment
    static Ref<NSMutableDictionary> resolveSettings(SettingsClient client, NSDictionary* environment);

    // The shared keychain handle, made on first use.
    static const KeychainAccess& keychain();

private:
    KeychainBacked apiKey_;
    KeychainBacked serverURL_;
    KeychainBacked proxyURL_;

public:
    VantoraKeychain();
};
