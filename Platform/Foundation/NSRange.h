// Foundation's own value types: ranges of a string, an array or data, and the "not found" index.
#pragma once

#include "objc/encoding.h"

class NSString;

struct NSRange {
    unsigned long location = 0, length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr NSRange NSMakeRange(unsigned long loc, unsigned long len) { return {loc, len}; }
inline constexpr unsigned long NSMaxRange(NSRange r) { return r.location + r.length; }
inline constexpr unsigned long NSNotFound = 0x7fffffffffffffffUL;

OBJC_ENCODE_STRUCT(NSRange, "{_NSRange=QQ}")

// "{location, length}", and back: the numbers are read in order wherever they stand; missing,
// negative or unreadable ones are 0.
OBJC_EXPORT Ref<NSString> NSStringFromRange(NSRange r);
OBJC_EXPORT NSRange NSRangeFromString(NSString* s);
