// NSString and NSMutableString: immutable and mutable text, kept as UTF-8; lengths, indexes and
// ranges count UTF-16 units as on the platform.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSRange.h"
#include "objc/NSObject.h"

class NSArray;
class NSData;
class NSCharacterSet;
class NSURL;
class NSError;

using unichar = char16_t;
using NSStringEncoding = unsigned long;
constexpr NSStringEncoding NSUTF8StringEncoding = 4;
constexpr NSStringEncoding NSASCIIStringEncoding = 1;
constexpr NSStringEncoding NSUTF16StringEncoding = 10;

enum NSComparisonResult : long { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

enum NSStringCompareOptions : unsigned long {
    NSCaseInsensitiveSearch = 1,
    NSLiteralSearch = 2,
    NSBackwardsSearch = 4,
    NSAnchoredSearch = 8,
    NSNumericSearch = 64,
    NSDiacriticInsensitiveSearch = 128,
};

namespace objc {

// One argument of a format string. Objects print with %@; integers, floating-point numbers, C
// strings and pointers with the usual conversions.
struct FormatArg {
    enum Kind { Object, Signed, Unsigned, Double, CString, Pointer } kind;
    union {
        id object;
        long long i;
        unsigned long long u;
        double d;
        const char* s;
        const void* p;
    };
    FormatArg(std::nullptr_t) : kind(Object), object(nullptr) {}
    template <class T>
        requires std::is_base_of_v<objc_object, T>
    FormatArg(T* o) : kind(Object), object(o) {}
    // An object held by a reference, a temporary one too: it lives until the formatting is done.
    template <class T>
    FormatArg(const Ref<T>& o) : kind(Object), object(o.get()) {}
    FormatArg(bool v) : kind(Signed), i(v) {}
    FormatArg(char v) : kind(Signed), i(v) {}
    FormatArg(int v) : kind(Signed), i(v) {}
    FormatArg(long v) : kind(Signed), i(v) {}
    FormatArg(long long v) : kind(Signed), i(v) {}
    FormatArg(unsigned v) : kind(Unsigned), u(v) {}
    FormatArg(unsigned long v) : kind(Unsigned), u(v) {}
    FormatArg(unsigned long long v) : kind(Unsigned), u(v) {}
    FormatArg(double v) : kind(Double), d(v) {}
    FormatArg(float v) : kind(Double), d(v) {}
    FormatArg(const char* v) : kind(CString), s(v) {}
    // A C string that is not const (strerror's answer, a character array) is text too, not a pointer.
    FormatArg(char* v) : kind(CString), s(v) {}
    FormatArg(const std::string& v) : kind(CString), s(v.c_str()) {}
    template <class T>
        requires(!std::is_base_of_v<objc_object, T>)
    FormatArg(T* v) : kind(Pointer), p(v) {}
    FormatArg(SEL v) : kind(Pointer), p(v) {}
};

// Formats as the platform's stringWithFormat: does. %@ prints an object's description ("(null)"
// for nil), %p prints "0x" and lower-case hex ("0x0" for null).
std::string format(std::string_view fmt, std::span<const FormatArg> args);

// The description of any object, or "(null)".
std::string describe(id obj);
// The first `count` numbers of a text, in order wherever they stand (as the text forms of ranges
// and geometry are read); what is missing or unreadable is 0.
OBJC_EXPORT void numbersInText(std::string_view text, double* out, size_t count);
// The platform's equality and hash of objects (isEqual: and hash), nil equal only to nil.
bool isEqual(id a, id b);
unsigned long hashOf(id obj);

}  // namespace objc

class NSString : public NSObject {
    OBJC_CLASS(NSString, NSObject)
public:
    NSString() = default;
    explicit NSString(std::string s) : s_(std::move(s)) {}

    // Construction.
    static Ref<NSString> string();
    static Ref<NSString> stringWithUTF8String(std::string_view utf8);
    static Ref<NSString> stringWithString(NSString* s);
    static Ref<NSString> stringWithCharacters(const unichar* chars, unsigned long length);
    template <class... A>
    static Ref<NSString> stringWithFormat(std::string_view fmt, const A&... args) {
        const objc::FormatArg list[] = {objc::FormatArg(args)..., objc::FormatArg(nullptr)};
        return stringWithUTF8String(objc::format(fmt, std::span(list, sizeof...(A))));
    }
    // Text from bytes in an encoding (UTF-8, ASCII or UTF-16); nil when the bytes are not valid.
    static Ref<NSString> stringWithData(NSData* data, NSStringEncoding encoding);
    // The immortal string of a literal text ("..."_ns), one per text in the process (never a run-time text).
    static NSString* literal(std::string_view text);

    // Contents.
    const std::string& utf8() const { return s_; }
    const char* UTF8String() const { return s_.c_str(); }
    unsigned long length() const;  // UTF-16 units
    unichar characterAtIndex(unsigned long index) const;
    std::u16string utf16() const;
    Ref<NSData> dataUsingEncoding(NSStringEncoding encoding) const;

    // Comparison and search.
    bool isEqualToString(NSString* other) const { return other && s_ == other->s_; }
    bool isEqualToString(std::string_view other) const { return s_ == other; }
    NSComparisonResult compare(NSString* other, unsigned long options = 0) const;
    NSComparisonResult caseInsensitiveCompare(NSString* other) const { return compare(other, NSCaseInsensitiveSearch); }
    bool hasPrefix(std::string_view p) const { return s_.starts_with(p); }
    bool hasSuffix(std::string_view p) const { return s_.ends_with(p); }
    bool containsString(std::string_view p) const { return s_.find(p) != std::string::npos; }
    NSRange rangeOfString(std::string_view needle, unsigned long options = 0) const;
    unsigned long stringHash() const;

    // Derived strings.
    Ref<NSString> substringFromIndex(unsigned long index) const;
    Ref<NSString> substringToIndex(unsigned long index) const;
    Ref<NSString> substringWithRange(NSRange range) const;
    Ref<NSString> stringByAppendingString(std::string_view s) const;
    template <class... A>
    Ref<NSString> stringByAppendingFormat(std::string_view fmt, const A&... args) const {
        return stringByAppendingString(stringWithFormat(fmt, args...)->utf8());
    }
    Ref<NSString> stringByReplacingOccurrencesOfString(std::string_view target, std::string_view replacement) const;
    Ref<NSString> stringByTrimmingCharactersInSet(NSCharacterSet* set) const;
    Ref<NSString> stringByPaddingToLength(unsigned long length, std::string_view pad, unsigned long startIndex) const;
    Ref<NSString> lowercaseString() const;
    Ref<NSString> uppercaseString() const;
    Ref<NSString> capitalizedString() const;
    Ref<NSArray> componentsSeparatedByString(std::string_view separator) const;
    Ref<NSArray> componentsSeparatedByCharactersInSet(NSCharacterSet* set) const;

    // Numbers.
    long long longLongValue() const;
    long integerValue() const { return static_cast<long>(longLongValue()); }
    int intValue() const { return static_cast<int>(longLongValue()); }
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    bool boolValue() const;

    // Paths (a "/"-separated path in the text).
    Ref<NSString> lastPathComponent() const;
    Ref<NSString> pathExtension() const;
    Ref<NSArray> pathComponents() const;
    Ref<NSString> stringByAppendingPathComponent(std::string_view component) const;
    Ref<NSString> stringByAppendingPathExtension(std::string_view ext) const;
    Ref<NSString> stringByDeletingLastPathComponent() const;
    Ref<NSString> stringByDeletingPathExtension() const;
    Ref<NSString> stringByStandardizingPath() const;
    Ref<NSString> stringByExpandingTildeInPath() const;
    bool isAbsolutePath() const { return s_.starts_with("/"); }
    static Ref<NSString> pathWithComponents(const Ref<NSArray>& components);

    // Percent encoding.
    Ref<NSString> stringByAddingPercentEncodingWithAllowedCharacters(NSCharacterSet* allowed) const;
    Ref<NSString> stringByRemovingPercentEncoding() const;  // nil when malformed

    // Files.
    static Ref<NSString> stringWithContentsOfFile(const Ref<NSString>& path, NSStringEncoding enc,
                                                  Ref<NSError>* error = nullptr);
    bool writeToFile(const Ref<NSString>& path, bool atomically, NSStringEncoding enc,
                     Ref<NSError>* error = nullptr) const;
    bool writeToURL(const Ref<NSURL>& url, bool atomically, NSStringEncoding enc, Ref<NSError>* error = nullptr) const;

protected:
    std::string s_;
};

class NSMutableString : public NSString {
    OBJC_CLASS(NSMutableString, NSString)
public:
    using NSString::NSString;
    static Ref<NSMutableString> string();
    static Ref<NSMutableString> stringWithString(std::string_view s);
    void appendString(std::string_view s) { s_ += s; }
    template <class... A>
    void appendFormat(std::string_view fmt, const A&... args) {
        s_ += NSString::stringWithFormat(fmt, args...)->utf8();
    }
    void setString(std::string_view s) { s_ = s; }
    void insertString(std::string_view s, unsigned long index);          // UTF-16 index
    void deleteCharactersInRange(NSRange range);                          // UTF-16 range
    void replaceCharactersInRange(NSRange range, std::string_view with);  // UTF-16 range
    // The same over bytes of utf8() (from, count: at character boundaries), for a caller that knows
    // where its characters start (objc::utf::byteOffset) and need not count them from the start.
    void replaceBytesInRange(size_t from, size_t count, std::string_view with);
    unsigned long replaceOccurrencesOfString(std::string_view target, std::string_view replacement);
};

// "text"_ns: the platform's string literal, one immortal object per distinct literal.
namespace objc::detail {
template <size_t N>
struct FixedString {
    char text[N];
    constexpr FixedString(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};
template <FixedString S>
NSString* literalOf() {
    static NSString* const s = NSString::literal(S.view());
    return s;
}
}  // namespace objc::detail

template <objc::detail::FixedString S>
NSString* operator""_ns() {
    return objc::detail::literalOf<S>();
}

// Converts a std::string_view to a new string object.
inline Ref<NSString> NSStr(std::string_view s) { return NSString::stringWithUTF8String(s); }

// Character sets: membership tests over Unicode scalars.
class NSCharacterSet : public NSObject {
    OBJC_CLASS(NSCharacterSet, NSObject)
public:
    static NSCharacterSet* whitespaceCharacterSet();  // Unicode space separators and tab
    static NSCharacterSet* whitespaceAndNewlineCharacterSet();
    static NSCharacterSet* newlineCharacterSet();
    static NSCharacterSet* decimalDigitCharacterSet();
    static NSCharacterSet* alphanumericCharacterSet();
    static NSCharacterSet* URLPathAllowedCharacterSet();
    static NSCharacterSet* URLQueryAllowedCharacterSet();
    static NSCharacterSet* URLHostAllowedCharacterSet();
    static NSCharacterSet* URLFragmentAllowedCharacterSet();
    static NSCharacterSet* URLUserAllowedCharacterSet();
    static NSCharacterSet* URLPasswordAllowedCharacterSet();
    static Ref<NSCharacterSet> characterSetWithCharactersInString(std::string_view chars);
    Ref<NSCharacterSet> invertedSet() const;
    bool characterIsMember(char32_t c) const;

private:
    std::function<bool(char32_t)> test_;  // membership
};

// UTF-8 helpers shared by the string code.
namespace objc::utf {
std::u16string toUTF16(std::string_view s);
std::string fromUTF16(std::u16string_view s);
std::vector<char32_t> toScalars(std::string_view s);
void appendScalar(std::string& out, char32_t c);
bool isValidUTF8(std::string_view s);
// The UTF-16 length of UTF-8 text, and the byte offset of the UTF-16 index `index` counted on from a
// known point (`fromByte` starting the character at UTF-16 index `fromIndex`, both 0 for the start;
// fromIndex <= index), clamped to the text's end.
unsigned long utf16Length(std::string_view s);
size_t byteOffset(std::string_view s, unsigned long index, size_t fromByte = 0, unsigned long fromIndex = 0);
}  // namespace objc::utf
