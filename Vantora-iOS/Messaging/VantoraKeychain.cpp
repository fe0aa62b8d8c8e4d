/*
 * Keeps the service settings in the keychain and decides, for a launch, whether the environment or
 * the keychain supplies them. The property messages go through the runtime to Impl, then to a
 * KeychainBacked member, and end at one shared KeychainAccess handle. The environment's API key is
 * the switch: with it the environment stands as a whole, without it the three values come from the
 * keychain, so the two sources are not mixed.
 */
#include "Messaging/VantoraKeychain.h"

#include "Foundation/NSProcessInfo.h"
#include "Messaging/KeychainAccess.h"
#include "Messaging/VantoraConstants.h"

VantoraKeychain::VantoraKeychain()
    : apiKey_{VANTORA_API_KEY}, serverURL_{VANTORA_SERVER_URL}, proxyURL_{VANTORA_PROXY_URL} {}

struct VantoraKeychain::Impl {
    static Ref<NSString> apiKey(VantoraKeychain* self) { return self->apiKey_.wrappedValue(); }
    static Ref<NSString> serverURL(VantoraKeychain* self) { return self->serverURL_.wrappedValue(); }
    static Ref<NSString> proxyURL(VantoraKeychain* self) { return self->proxyURL_.wrappedValue(); }
    static void setApiKey(VantoraKeychain* self, NSString* v) { self->apiKey_.setWrappedValue(v); }
    static void setServerURL(VantoraKeychain* self, NSString* v) { self->serverURL_.setWrappedValue(v); }
    static void setProxyURL(VantoraKeychain* self, NSString* v) { self->proxyURL_.setWrappedValue(v); }
};

OBJC_IMPLEMENTATION(VantoraKeychain) {
    objc::methods(cls, {
        OBJC_METHOD(apiKey),
        OBJC_METHOD(serverURL),
        OBJC_METHOD(proxyURL),
        OBJC_METHOD(setApiKey),
        OBJC_METHOD(setServerURL),
        OBJC_METHOD(setProxyURL),
    });
}

const KeychainAccess& VantoraKeychain::keychain() {
    // Made once per process (thread-safe); only the derived handle is kept.
    static const KeychainAccess* const shared = new KeychainAccess(
        KeychainAccess(kServiceName).accessibility(KeychainAccess::Accessibility::AfterFirstUnlockThisDeviceOnly));
    return *shared;
}

Ref<NSString> VantoraKeychain::KeychainBacked::wrappedValue() const { return keychain().getString(key->utf8()); }

void VantoraKeychain::KeychainBacked::setWrappedValue(NSString* value) const {
    keychain().setString(value, key->utf8());
}

Ref<NSMutableDictionary> VantoraKeychain::resolveSettings(SettingsClient client) {
    Ref<NSDictionary> environment = NSProcessInfo::processInfo()->environment();
    return resolveSettings(client, environment);
}

Ref<NSMutableDictionary> VantoraKeychain::resolveSettings(SettingsClient client, NSDictionary* environment) {
    // Works on a copy, so the caller's environment dictionary stays unchanged.
    auto settings = NSMutableDictionary::dictionaryWithDictionary(environment);
    auto store = VantoraKeychain::new_();
    // Reads from the copy at the time of the call; a value that is not a string comes back as nil.
    auto text = [&](NSString* key) { return objc::dyn<NSString>(settings->objectForKey(key)); };
    // An empty key is no key: it is neither kept in the keychain nor used.
    auto usable = [](const Ref<NSString>& key) { return key && key->length() > 0 ? key : Ref<NSString>(); };
    if (usable(text(VANTORA_API_KEY))) {
        // Only the messenger records what it saw. A server or proxy URL missing from the
        // environment arrives as nil and deletes its item, so an old address cannot be paired with
        // the new key later.
        if (client == SettingsClient::Messenger) {
            store->setApiKey(text(VANTORA_API_KEY));
            store->setServerURL(text(VANTORA_SERVER_URL));
            store->setProxyURL(text(VANTORA_PROXY_URL));
        }
        return settings;
    }
    // A nil value removes the entry.
    settings->setValueForKeyString(usable(store->apiKey()), VANTORA_API_KEY->utf8());
    // The URLs skip the empty-text check that the key gets: an empty stored URL is passed on as it
    // is.
    settings->setValueForKeyString(store->serverURL(), VANTORA_SERVER_URL->utf8());
    settings->setValueForKeyString(store->proxyURL(), VANTORA_PROXY_URL->utf8());
    return settings;
}
