// The platform keychain: generic-password items kept by service and account, each item the app's
// that stored it.
//
// Items live in an SQLite database in the app's data folder, as a device keeps its keychain
// database: the file named by the KEYCHAIN_PATH environment variable when it is set, else
// "Library/Keychains/keychain-2.db" under the home folder. The folders are created (mode 0700) and the
// file is kept at mode 0600. Items written by one process are read by the next of the same app.
//
// Every app has its own items, as every app on a device has its own access group. An item's owner
// (the table's "agrp" column) is the bundle identifier of the process that stored it
// (NSBundle::mainBundle(), asked at each call), or, for a process whose main bundle names none (a
// plain program, a test), the real path of its executable. Every call reads, changes and deletes
// only the calling process's own items, so apps that share one database, the home folder's or one
// KEYCHAIN_PATH, keep apart: another app's item is not found, and an app may store an item of the
// same service and account beside it. Another process of the same app (the app relaunched, or two
// of its processes at once) sees the same items.
//
// The database's layout is in its user_version (1: items unique by owner, service and account). A
// database from before items had owners (user_version 0, items unique by service and account) is
// brought to this layout in place, in one write transaction, by the first call that opens it: its
// items have no known owner and are kept under the empty owner, which no process has, so no app
// sees them (each app stores its own again). A database of a later layout is left alone
// (errSecNotAvailable). Every transaction is short; a call that finds the database locked by another
// process (a write in progress, or a migration) waits up to 2 s, then answers
// errSecInteractionNotAllowed.
//
// Queries and attributes are dictionaries keyed by the kSec constants below, as on the platform:
//
//   SecItemAdd          kSecClass (kSecClassGenericPassword), kSecAttrService, kSecAttrAccount,
//                       kSecAttrAccessible, kSecAttrLabel, kSecValueData (NSData); optionally
//                       kSecReturnData / kSecReturnAttributes to get the new item back.
//   SecItemCopyMatching kSecClass and the attributes to match; kSecReturnData and/or
//                       kSecReturnAttributes; kSecMatchLimit (kSecMatchLimitOne, the default, or
//                       kSecMatchLimitAll, which answers an array).
//   SecItemUpdate       a query as above (without return or limit keys) and the attributes to change
//                       (service, account, accessibility, label, data).
//   SecItemDelete       a query; deletes every matching item.
//
// An unknown key, a value of the wrong type, or a class other than generic password gives errSecParam
// (errSecUnimplemented for the platform's other item classes). Values are never written to a log.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"

using OSStatus = int32_t;

enum : OSStatus {
    errSecSuccess = 0,
    errSecUnimplemented = -4,
    errSecIO = -36,
    errSecParam = -50,
    errSecAllocate = -108,
    errSecNotAvailable = -25291,
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
    errSecInteractionNotAllowed = -25308,
    errSecDecode = -26275,
};

// Item classes.
OBJC_EXPORT extern NSString* const kSecClass;
OBJC_EXPORT extern NSString* const kSecClassGenericPassword;
OBJC_EXPORT extern NSString* const kSecClassInternetPassword;  // not kept: errSecUnimplemented
OBJC_EXPORT extern NSString* const kSecClassCertificate;       // not kept: errSecUnimplemented
OBJC_EXPORT extern NSString* const kSecClassKey;               // not kept: errSecUnimplemented
OBJC_EXPORT extern NSString* const kSecClassIdentity;          // not kept: errSecUnimplemented

// Attributes.
OBJC_EXPORT extern NSString* const kSecAttrService;
OBJC_EXPORT extern NSString* const kSecAttrAccount;
OBJC_EXPORT extern NSString* const kSecAttrLabel;
OBJC_EXPORT extern NSString* const kSecAttrAccessible;
OBJC_EXPORT extern NSString* const kSecAttrCreationDate;      // answered with kSecReturnAttributes
OBJC_EXPORT extern NSString* const kSecAttrModificationDate;  // answered with kSecReturnAttributes

// Accessibility classes (values of kSecAttrAccessible); the default is kSecAttrAccessibleWhenUnlocked.
OBJC_EXPORT extern NSString* const kSecAttrAccessibleWhenUnlocked;
OBJC_EXPORT extern NSString* const kSecAttrAccessibleAfterFirstUnlock;
OBJC_EXPORT extern NSString* const kSecAttrAccessibleWhenUnlockedThisDeviceOnly;
OBJC_EXPORT extern NSString* const kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly;
OBJC_EXPORT extern NSString* const kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly;

// Values, results and limits.
OBJC_EXPORT extern NSString* const kSecValueData;
OBJC_EXPORT extern NSString* const kSecReturnData;
OBJC_EXPORT extern NSString* const kSecReturnAttributes;
OBJC_EXPORT extern NSString* const kSecMatchLimit;
OBJC_EXPORT extern NSString* const kSecMatchLimitOne;
OBJC_EXPORT extern NSString* const kSecMatchLimitAll;

// `result` may be null; it receives nil unless the call succeeds and a result was asked for.
OBJC_EXPORT OSStatus SecItemAdd(const Ref<NSDictionary>& attributes, Ref<objc_object>* result);
OBJC_EXPORT OSStatus SecItemCopyMatching(const Ref<NSDictionary>& query, Ref<objc_object>* result);
OBJC_EXPORT OSStatus SecItemUpdate(const Ref<NSDictionary>& query, const Ref<NSDictionary>& attributesToUpdate);
OBJC_EXPORT OSStatus SecItemDelete(const Ref<NSDictionary>& query);

// A short English text for a status ("The specified item could not be found in the keychain.").
OBJC_EXPORT Ref<NSString> SecCopyErrorMessageString(OSStatus status, void* reserved);

namespace security {
// The database file the keychain uses now (KEYCHAIN_PATH, else the home folder's).
OBJC_EXPORT std::string keychainDatabasePath();
// The owner of the items this process stores and sees now: the main bundle's identifier, else the
// real path of the process's executable.
OBJC_EXPORT std::string keychainOwner();
}  // namespace security
