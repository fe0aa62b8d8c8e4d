// A small keychain access wrapper: a handle for the generic-password items of one service, with an
// accessibility class for the items it writes. Reading answers nil for a missing item and for any
// keychain error; writing and removing never report a failure (they are best effort).
#pragma once

#include <string>
#include <string_view>

#include "Foundation/NSString.h"

class KeychainAccess {
public:
    enum class Accessibility {
        WhenUnlocked,  // the platform's default
        AfterFirstUnlock,
        WhenUnlockedThisDeviceOnly,
        AfterFirstUnlockThisDeviceOnly,
        WhenPasscodeSetThisDeviceOnly,
    };

    explicit KeychainAccess(std::string service);
    // A handle for the same service that writes items with the given accessibility.
    KeychainAccess accessibility(Accessibility accessibility) const;

    const std::string& service() const { return service_; }
    Accessibility itemAccessibility() const { return accessibility_; }

    // The text kept for the key, or nil when there is none, it is not UTF-8, or the keychain fails.
    Ref<NSString> getString(std::string_view key) const;
    // Adds the item, or replaces its value when it exists; nil removes it. Failures are discarded.
    void setString(NSString* value, std::string_view key) const;
    void remove(std::string_view key) const;

private:
    std::string service_;
    Accessibility accessibility_ = Accessibility::WhenUnlocked;
};
