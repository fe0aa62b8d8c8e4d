// NSJSONSerialization: JSON text to and from Foundation objects.
//
// Writing accepts NSDictionary (string keys), NSArray, NSString, NSNumber and NSNull. Dictionary
// members keep their insertion order (or sorted keys with NSJSONWritingSortedKeys); booleans print
// as true/false, integers as integers and floating-point numbers in their shortest round-trip form
// (1.0 prints as 1, 0.1 as 0.1, 1e+300 as 1e+300); "/" is escaped as "\/" unless
// NSJSONWritingWithoutEscapingSlashes. Objects of other types, non-finite numbers and (without
// NSJSONWritingFragmentsAllowed) a top level that is neither array nor dictionary give nil and an
// NSError (NSCocoaErrorDomain, NSPropertyListWriteInvalidError = 3852).
//
// Reading keeps member order and number kinds: integers become integer NSNumbers (unsigned above
// the signed 64-bit range), numbers with a fraction or exponent become doubles, true/false the
// boolean NSNumbers, null NSNull. Malformed text, a fragment at the top level (without
// NSJSONReadingFragmentsAllowed) or nesting deeper than 512 levels give nil and an NSError
// (NSCocoaErrorDomain, NSPropertyListReadCorruptError = 3840) whose NSDebugDescriptionErrorKey says
// what and where. Input is UTF-8 (a leading byte-order mark is skipped).
#pragma once

#include <span>
#include <string_view>

#include "Foundation/NSPropertyListSerialization.h"

using NSJSONWritingOptions = unsigned long;
constexpr NSJSONWritingOptions NSJSONWritingPrettyPrinted = 1;
constexpr NSJSONWritingOptions NSJSONWritingSortedKeys = 2;
constexpr NSJSONWritingOptions NSJSONWritingFragmentsAllowed = 4;
constexpr NSJSONWritingOptions NSJSONWritingWithoutEscapingSlashes = 8;

using NSJSONReadingOptions = unsigned long;
constexpr NSJSONReadingOptions NSJSONReadingMutableContainers = 1;
constexpr NSJSONReadingOptions NSJSONReadingMutableLeaves = 2;
constexpr NSJSONReadingOptions NSJSONReadingFragmentsAllowed = 4;
constexpr NSJSONReadingOptions NSJSONReadingAllowFragments = NSJSONReadingFragmentsAllowed;

class NSJSONSerialization : public NSObject {
    OBJC_CLASS(NSJSONSerialization, NSObject)
public:
    static Ref<NSData> dataWithJSONObject(const Ref<objc_object>& obj, NSJSONWritingOptions options,
                                          Ref<NSError>* error = nullptr);
    // An array or dictionary whose contents can all be written (finite numbers, string keys).
    static bool isValidJSONObject(id obj);
    static Ref<objc_object> JSONObjectWithData(const Ref<NSData>& data, NSJSONReadingOptions options,
                                               Ref<NSError>* error = nullptr);
    // The same reading, but the named members of a top-level object are left out of the result: the
    // whole text is still read and checked (malformed text anywhere fails as above), their values
    // are not made. For a reader that needs a few members of a large document.
    static Ref<objc_object> JSONObjectWithDataLeavingOut(const Ref<NSData>& data, std::span<const std::string_view> members,
                                                         NSJSONReadingOptions options, Ref<NSError>* error = nullptr);

    // The JSON text as a std::string (what dataWithJSONObject holds); empty on error.
    static std::string stringWithJSONObject(id obj, NSJSONWritingOptions options, Ref<NSError>* error = nullptr);

    // The deepest nesting of arrays and dictionaries read or written.
    static constexpr size_t kMaxNesting = 512;
    // Whether the arrays and objects of JSON text nest at most `limit` levels, counted in one pass
    // without recursion (brackets inside strings do not count): what a parser or writer that recurses
    // per level may be given.
    static bool nestingWithin(std::string_view text, size_t limit = kMaxNesting);
};
