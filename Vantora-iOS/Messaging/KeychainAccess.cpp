/*
 * Stores short texts as generic-password items, each found by its service and key. Reads, updates,
 * adds and deletes build their query with the same helper, so they address the same item. The
 * accessibility class is left out of that query and travels only with the written attributes,
 * which means a handle finds an item whatever class it was written with.
 */
#include "Messaging/KeychainAccess.h"

#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"
#include "Security/Security.h"

namespace {

NSString* accessibilityConstant(KeychainAccess::Accessibility a) {
    switch (a) {
    case KeychainAccess::Accessibility::WhenUnlocked: return kSecAttrAccessibleWhenUnlocked;
    case KeychainAccess::Accessibility::AfterFirstUnlock: return kSecAttrAccessibleAfterFirstUnlock;
    case KeychainAccess::Accessibility::WhenUnlockedThisDeviceOnly: return kSecAttrAccessibleWhenUnlockedThisDeviceOnly;
    case KeychainAccess::Accessibility::AfterFirstUnlockThisDeviceOnly:
        return kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly;
    case KeychainAccess::Accessibility::WhenPasscodeSetThisDeviceOnly:
        return kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly;
    }
    // Reached only by a value outside the enumeration; it falls back to the class a new handle
    // starts with.
    return kSecAttrAccessibleWhenUnlocked;
}

Ref<NSMutableDictionary> itemQuery(const std::string& service, std::string_view key) {
    auto q = NSMutableDictionary::dictionary();
    q->setObject(kSecClassGenericPassword, kSecClass);
    q->setObject(NSStr(service), kSecAttrService);
    q->setObject(NSStr(key), kSecAttrAccount);
    return q;
}

}  // namespace

KeychainAccess::KeychainAccess(std::string service) : service_(std::move(service)) {}

KeychainAccess KeychainAccess::accessibility(Accessibility accessibility) const {
    // The copy carries the new class, and the handle it came from keeps its own.
    KeychainAccess derived(service_);
    derived.accessibility_ = accessibility;
    return derived;
}

Ref<NSString> KeychainAccess::getString(std::string_view key) const {
    auto query = itemQuery(service_, key);
    query->setObject(NSBool(true), kSecReturnData);
    query->setObject(kSecMatchLimitOne, kSecMatchLimit);
    Ref<objc_object> result;
    if (SecItemCopyMatching(query, &result) != errSecSuccess) return nil;
    auto* data = objc::dyn<NSData>(result.get());
    if (!data) return nil;
    return NSString::stringWithData(data, NSUTF8StringEncoding);
}

void KeychainAccess::setString(NSString* value, std::string_view key) const {
    if (!value) {
        remove(key);
        return;
    }
    Ref<NSData> data = value->dataUsingEncoding(NSUTF8StringEncoding);
    // A text that cannot be encoded leaves the stored item untouched.
    if (!data) return;
    auto changes = NSMutableDictionary::dictionary();
    changes->setObject(data, kSecValueData);
    changes->setObject(accessibilityConstant(accessibility_), kSecAttrAccessible);
    // Updating comes first because adding an existing item fails. Only "not found" leads on to the
    // add; success and other errors end here. The update also moves the item to this handle's
    // accessibility class.
    OSStatus status = SecItemUpdate(itemQuery(service_, key), changes);
    if (status != errSecItemNotFound) return;
    auto item = itemQuery(service_, key);
    // A new item needs the identifying attributes and the written ones together.
    item->addEntriesFromDictionary(changes);
    if (SecItemAdd(item, nullptr) == errSecDuplicateItem) {
        // Another process added it in between: replace its value.
        SecItemUpdate(itemQuery(service_, key), changes);
    }
}

void KeychainAccess::remove(std::string_view key) const { SecItemDelete(itemQuery(service_, key)); }
