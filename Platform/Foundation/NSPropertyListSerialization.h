// NSPropertyListSerialization: property lists (strings, numbers, data, dates, arrays, dictionaries
// with string keys) to and from the XML 1.0 and binary formats.
#pragma once

#include "Foundation/NSError.h"

class NSData;

// Error codes of the Cocoa error domain used by the serialisers.
enum : long {
    NSPropertyListReadCorruptError = 3840,   // malformed JSON or property-list data
    NSPropertyListReadUnknownVersionError = 3841,
    NSPropertyListWriteStreamError = 3851,
    NSPropertyListWriteInvalidError = 3852,  // an object that the format cannot hold
    NSCoderReadCorruptError = 4864,          // an archive that cannot be decoded
    NSCoderValueNotFoundError = 4865,
    NSCoderInvalidValueError = 4866,         // an object that cannot be archived
};

using NSPropertyListFormat = unsigned long;
constexpr NSPropertyListFormat NSPropertyListOpenStepFormat = 1;
constexpr NSPropertyListFormat NSPropertyListXMLFormat_v1_0 = 100;
constexpr NSPropertyListFormat NSPropertyListBinaryFormat_v1_0 = 200;

using NSPropertyListReadOptions = unsigned long;
using NSPropertyListWriteOptions = unsigned long;
constexpr NSPropertyListReadOptions NSPropertyListImmutable = 0;
constexpr NSPropertyListReadOptions NSPropertyListMutableContainers = 1;
constexpr NSPropertyListReadOptions NSPropertyListMutableContainersAndLeaves = 2;

class NSPropertyListSerialization : public NSObject {
    OBJC_CLASS(NSPropertyListSerialization, NSObject)
public:
    // The property list in the XML or binary format; nil and an NSError (NSCocoaErrorDomain,
    // NSPropertyListWriteInvalidError) when it holds an object of another type, a dictionary key that
    // is not a string, or the format is not one of the two.
    static Ref<NSData> dataWithPropertyList(const Ref<objc_object>& plist, NSPropertyListFormat format,
                                            NSPropertyListWriteOptions options,
                                           Ref<NSError>* error = nullptr);
    // Reads XML or binary data; `format` (optional) receives the format found. Malformed data gives
    // nil and an NSError (NSCocoaErrorDomain, NSPropertyListReadCorruptError).
    static Ref<objc_object> propertyListWithData(const Ref<NSData>& data, NSPropertyListReadOptions options,
                                                 NSPropertyListFormat* format = nullptr, Ref<NSError>* error = nullptr);
    // Whether the object is a property list that the format can hold.
    static bool propertyListIsValidForFormat(id plist, NSPropertyListFormat format);
};
