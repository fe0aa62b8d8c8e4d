/*
 * Keeps text as UTF-8 bytes in s_, while lengths, indexes and NSRange values count UTF-16 units.
 * Calls that take an index check it against length(), turn it into a byte offset with byteOffset
 * and then cut or edit the bytes; a bad index raises through rangeError. NSString operations leave
 * s_ alone and hand their result to stringWithUTF8String, which builds a new object.
 * NSMutableString works on the same s_ and edits it in place, so code that shares an object
 * instead of copying it has to know which of the two it holds.
 */
#include "Foundation/NSString.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"

namespace {

size_t byteOffset(const std::string& s, unsigned long u16) { return objc::utf::byteOffset(s, u16); }

using objc::utf::utf16Length;

// Callers go on as if the index were good once this has been called, so it must not return; the
// raise is what stops them.
[[noreturn]] void rangeError(const char* method, unsigned long loc, unsigned long len, unsigned long size) {
    NSException::raise(NSRangeException, "-[NSString %s]: Range {%lu, %lu} out of bounds; string length %lu",
                       method, loc, len, size);
}

}  // namespace

struct NSString::Impl {
    static Ref<NSString> description(NSString* self) { return Ref<NSString>(self); }
    // Hash and isEqual both work on the raw bytes of s_, so equal strings hash alike. Keep the two
    // in step if either changes.
    static unsigned long hash(NSString* self) { return self->stringHash(); }
    static bool isEqual(NSString* self, id other) {
        // The cast gives null for a null or foreign object, which then counts as unequal. A
        // mutable and an immutable string with the same bytes are equal.
        auto* o = dynamic_cast<NSString*>(other);
        return o && o->s_ == self->s_;
    }
    // An immutable string is its own copy.
    static Ref<NSObject> copy(NSString* self) {
        // The exact type test keeps NSMutableString out: its text can change later, so it gets a
        // separate immutable snapshot.
        if (typeid(*self) == typeid(NSString)) return Ref<NSObject>(self);
        return NSString::stringWithUTF8String(self->s_);
    }
    static Ref<NSObject> mutableCopy(NSString* self) { return NSMutableString::stringWithString(self->s_); }
};

OBJC_IMPLEMENTATION(NSString) {
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_METHOD(hash),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(copy),
        OBJC_METHOD(mutableCopy),
    });
}

OBJC_IMPLEMENTATION(NSMutableString) {}

Ref<NSString> NSString::string() { return stringWithUTF8String(""); }

// Copies the bytes without checking them, so callers must supply valid UTF-8 for the UTF-16
// conversions elsewhere to make sense.
Ref<NSString> NSString::stringWithUTF8String(std::string_view utf8) {
    auto s = NSString::alloc();
    s->s_.assign(utf8);
    return s;
}

// A null source gives an empty string.
Ref<NSString> NSString::stringWithString(NSString* s) { return stringWithUTF8String(s ? s->s_ : std::string()); }

Ref<NSString> NSString::stringWithCharacters(const unichar* chars, unsigned long length) {
    return stringWithUTF8String(objc::utf::fromUTF16(std::u16string_view(chars, length)));
}

// Returns null for null data or for bytes that do not fit the encoding. An encoding other than
// UTF-16 or ASCII is read as UTF-8.
Ref<NSString> NSString::stringWithData(NSData* data, NSStringEncoding encoding) {
    if (!data) return nullptr;
    std::string_view bytes = data->view();
    if (encoding == NSUTF16StringEncoding) {
        // Each UTF-16 unit takes two bytes, so an odd count cannot be whole text.
        if (bytes.size() % 2) return nullptr;
        std::u16string u(bytes.size() / 2, u'\0');
        // Copying avoids reading 16-bit units from a possibly unaligned buffer. The units are
        // taken in the machine's own byte order.
        std::memcpy(u.data(), bytes.data(), bytes.size());
        // A leading byte order mark is not part of the text and would otherwise add one to the
        // length.
        if (!u.empty() && u[0] == 0xFEFF) u.erase(0, 1);
        return stringWithUTF8String(objc::utf::fromUTF16(u));
    }
    // ASCII is a subset of UTF-8, so once no byte exceeds 0x7f the bytes can be stored unchanged.
    if (encoding == NSASCIIStringEncoding) {
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; }))
            return nullptr;
    } else if (!objc::utf::isValidUTF8(bytes)) {
        return nullptr;
    }
    return stringWithUTF8String(bytes);
}

NSString* NSString::literal(std::string_view text) {
    // Literals live as long as the process, in a table of their own that is never destroyed: one
    // object per text, which the table keeps reachable, and the same one for a text asked again.
    struct Literals {
        std::mutex lock;
        std::unordered_map<std::string, NSString*> byText;
    };
    static Literals* const literals = new Literals;
    // Held over both the lookup and the filling of a new entry, so no other thread can see the
    // null placeholder or make a second object for the same text.
    std::lock_guard<std::mutex> hold(literals->lock);
    auto [it, added] = literals->byText.try_emplace(std::string(text), nullptr);
    if (added) {
        // Built with plain new instead of alloc(), which is why isa is set by hand before the
        // object is published in the table.
        auto* s = new NSString(it->first);
        s->isa = class_();
        s->makeImmortal();
        it->second = s;
    }
    return it->second;
}

// Differs from the byte count outside ASCII: "é" is two bytes but one unit, and an emoji of four
// bytes is two units.
unsigned long NSString::length() const { return utf16Length(s_); }

// Converts the whole string on each call, so a loop over a long text should call utf16() once and
// index that. Unlike the substring methods, it rejects an index equal to the length.
unichar NSString::characterAtIndex(unsigned long index) const {
    std::u16string u = utf16();
    if (index >= u.size()) rangeError("characterAtIndex:", index, 1, u.size());
    return u[index];
}

std::u16string NSString::utf16() const { return objc::utf::toUTF16(s_); }

// UTF-16 output is in machine byte order with no byte order mark, which stringWithData reads back
// as it is. ASCII returns null if a character does not fit.
Ref<NSData> NSString::dataUsingEncoding(NSStringEncoding encoding) const {
    if (encoding == NSUTF16StringEncoding) {
        std::u16string u = utf16();
        return NSData::dataWithBytes(u.data(), u.size() * 2);
    }
    if (encoding == NSASCIIStringEncoding &&
        std::any_of(s_.begin(), s_.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; }))
        return nullptr;
    return NSData::dataWithString(s_);
}

// A null other compares as an empty string. Case folding goes byte by byte, so in the default C
// locale it affects A to Z alone.
NSComparisonResult NSString::compare(NSString* other, unsigned long options) const {
    std::string a = s_, b = other ? other->s_ : std::string();
    if (options & NSCaseInsensitiveSearch) {
        for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (options & NSNumericSearch) {
        // Runs of digits compare by value.
        size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
                size_t i2 = i, j2 = j;
                while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
                while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
                std::string na = a.substr(i, i2 - i), nb = b.substr(j, j2 - j);
                // Leading zeros do not change the value: "007" becomes "7", and a run of zeros
                // becomes empty, which ranks below any other number.
                na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
                nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
                // Without leading zeros the longer run is the larger number, and equal lengths can
                // be compared as text. "file9" sorts before "file10" because 1 digit is fewer than
                // 2. Nothing is converted to an integer, so long runs cannot overflow.
                if (na.size() != nb.size()) return na.size() < nb.size() ? NSOrderedAscending : NSOrderedDescending;
                if (int c = na.compare(nb)) return c < 0 ? NSOrderedAscending : NSOrderedDescending;
                // Runs of equal value may differ in length, so each index moves past its own run.
                // "a01" and "a1" therefore compare as same here, though isEqual tells them apart.
                i = i2;
                j = j2;
            } else {
                if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j])
                                              ? NSOrderedAscending
                                              : NSOrderedDescending;
                ++i;
                ++j;
            }
        }
        // One side ran out with no difference found, so the side with text left over sorts later.
        if (i == a.size() && j == b.size()) return NSOrderedSame;
        return i == a.size() ? NSOrderedAscending : NSOrderedDescending;
    }
    // std::string compares bytes as unsigned, which for UTF-8 gives code point order.
    int c = a.compare(b);
    return c < 0 ? NSOrderedAscending : c > 0 ? NSOrderedDescending : NSOrderedSame;
}

NSRange NSString::rangeOfString(std::string_view needle, unsigned long options) const {
    // An empty needle counts as not found, not as a match at 0.
    if (needle.empty()) return {NSNotFound, 0};
    std::string hay = s_, n(needle);
    if (options & NSCaseInsensitiveSearch) {
        for (auto& c : hay) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    size_t pos;
    // Anchored means the match must sit at the very start, or at the very end when searching
    // backwards.
    if (options & NSAnchoredSearch) {
        if (options & NSBackwardsSearch)
            pos = hay.size() >= n.size() && hay.compare(hay.size() - n.size(), n.size(), n) == 0 ? hay.size() - n.size()
                                                                                                  : std::string::npos;
        else
            pos = hay.starts_with(n) ? 0 : std::string::npos;
    } else {
        pos = (options & NSBackwardsSearch) ? hay.rfind(n) : hay.find(n);
    }
    if (pos == std::string::npos) return {NSNotFound, 0};
    // Folding keeps the byte count, so a position in hay is also valid in s_. For "llo" in "héllo"
    // the byte position is 3, and the two characters before it give location 2, length 3.
    return {utf16Length(std::string_view(s_).substr(0, pos)), utf16Length(needle)};
}

unsigned long NSString::stringHash() const { return std::hash<std::string>{}(s_); }

Ref<NSString> NSString::substringFromIndex(unsigned long index) const {
    unsigned long len = length();
    // An index equal to the length is allowed and gives an empty string.
    if (index > len) rangeError("substringFromIndex:", index, 0, len);
    return stringWithUTF8String(s_.substr(byteOffset(s_, index)));
}

Ref<NSString> NSString::substringToIndex(unsigned long index) const {
    unsigned long len = length();
    if (index > len) rangeError("substringToIndex:", index, 0, len);
    return stringWithUTF8String(s_.substr(0, byteOffset(s_, index)));
}

Ref<NSString> NSString::substringWithRange(NSRange range) const {
    // The check below subtracts instead of adding location and length, since the sum can wrap:
    // location 2 with the largest unsigned long would add up to 1 and pass.
    unsigned long len = length();
    if (range.location > len || range.length > len - range.location)
        rangeError("substringWithRange:", range.location, range.length, len);
    size_t b = byteOffset(s_, range.location), e = byteOffset(s_, range.location + range.length);
    return stringWithUTF8String(s_.substr(b, e - b));
}

Ref<NSString> NSString::stringByAppendingString(std::string_view s) const {
    return stringWithUTF8String(s_ + std::string(s));
}

Ref<NSString> NSString::stringByReplacingOccurrencesOfString(std::string_view target,
                                                             std::string_view replacement) const {
    // An empty target would match at pos without moving it forward, and the loop would never end.
    if (target.empty()) return stringWithUTF8String(s_);
    std::string out;
    size_t pos = 0;
    // Matches are taken left to right without overlap, and inserted text is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba".
    for (size_t hit; (hit = s_.find(target, pos)) != std::string::npos; pos = hit + target.size()) {
        out.append(s_, pos, hit - pos);
        out.append(replacement);
    }
    out.append(s_, pos);
    return stringWithUTF8String(out);
}

Ref<NSString> NSString::stringByTrimmingCharactersInSet(NSCharacterSet* set) const {
    // Works on whole code points so that a multi-byte character is tested and kept as one. A null
    // set trims nothing.
    auto scalars = objc::utf::toScalars(s_);
    size_t b = 0, e = scalars.size();
    while (b < e && set && set->characterIsMember(scalars[b])) ++b;
    while (e > b && set && set->characterIsMember(scalars[e - 1])) --e;
    std::string out;
    for (size_t i = b; i < e; ++i) objc::utf::appendScalar(out, scalars[i]);
    return stringWithUTF8String(out);
}

Ref<NSString> NSString::stringByPaddingToLength(unsigned long newLength, std::string_view pad,
                                                unsigned long startIndex) const {
    std::u16string u = utf16(), p = objc::utf::toUTF16(pad);
    // A text already long enough is cut to newLength UTF-16 units instead of padded.
    if (u.size() >= newLength) return stringWithUTF8String(objc::utf::fromUTF16(u.substr(0, newLength)));
    // Also protects the modulo below from a zero divisor. The result then stays shorter than
    // newLength.
    if (p.empty()) return stringWithUTF8String(s_);
    // startIndex picks the first pad unit and the pad then repeats: "ab" padded to 5 with "xyz"
    // from 1 adds y, z, x and gives "abyzx".
    for (size_t i = startIndex % p.size(); u.size() < newLength; i = (i + 1) % p.size()) u.push_back(p[i]);
    return stringWithUTF8String(objc::utf::fromUTF16(u));
}

Ref<NSString> NSString::lowercaseString() const {
    std::string out = s_;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and bytes above 0x7f may be negative as char.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return stringWithUTF8String(out);
}

Ref<NSString> NSString::uppercaseString() const {
    std::string out = s_;
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return stringWithUTF8String(out);
}

Ref<NSString> NSString::capitalizedString() const {
    std::string out = s_;
    bool start = true;
    for (auto& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up count as part of a word, so an accented letter does not make the next
        // letter a capital. An apostrophe does: "o'neil" becomes "O'Neil". A digit uses up the
        // start, so "3rd" stays as it is.
        if (std::isalnum(u) || u >= 0x80) {
            c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
            start = false;
        } else {
            start = true;
        }
    }
    return stringWithUTF8String(out);
}

Ref<NSArray> NSString::componentsSeparatedByString(std::string_view separator) const {
    NSArray::Items parts;
    // An empty separator gives the whole text as a single part and keeps the loop below from
    // running forever.
    if (separator.empty()) {
        parts.push_back(stringWithUTF8String(s_));
    } else {
        size_t pos = 0;
        for (size_t hit; (hit = s_.find(separator, pos)) != std::string::npos; pos = hit + separator.size())
            parts.push_back(stringWithUTF8String(s_.substr(pos, hit - pos)));
        // The rest after the last separator is added even when empty, so n separators give n + 1
        // parts: "a,,b" gives "a", "", "b".
        parts.push_back(stringWithUTF8String(s_.substr(pos)));
    }
    return NSArray::arrayWithVector(std::move(parts));
}

Ref<NSArray> NSString::componentsSeparatedByCharactersInSet(NSCharacterSet* set) const {
    NSArray::Items parts;
    std::string cur;
    for (char32_t c : objc::utf::toScalars(s_)) {
        // Each member ends a part, so neighbouring members leave empty parts between them. With a
        // null set the text stays whole.
        if (set && set->characterIsMember(c)) {
            parts.push_back(stringWithUTF8String(cur));
            cur.clear();
        } else {
            objc::utf::appendScalar(cur, c);
        }
    }
    parts.push_back(stringWithUTF8String(cur));
    return NSArray::arrayWithVector(std::move(parts));
}

long long NSString::longLongValue() const {
    const char* p = s_.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    errno = 0;
    // Parsing stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
    // Values out of range are clamped to the limits of long long.
    long long v = std::strtoll(p, nullptr, 10);
    return v;
}

// Reads a leading number and ignores the rest, so "1.5kg" gives 1.5; text with no number gives 0.
double NSString::doubleValue() const { return std::strtod(s_.c_str(), nullptr); }

// True for text starting with Y or T in either case, or for a number whose first digit after sign
// and zeros is 1 to 9. "-007" is true, while "0.5" is false because the scan stops at the point.
bool NSString::boolValue() const {
    size_t i = s_.find_first_not_of(" \t\n");
    if (i == std::string::npos) return false;
    char c = s_[i];
    if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
    if (c == '+' || c == '-') ++i;
    while (i < s_.size() && s_[i] == '0') ++i;
    return i < s_.size() && s_[i] >= '1' && s_[i] <= '9';
}

// NSMutableString ---------------------------------------------------------------------------------

Ref<NSMutableString> NSMutableString::string() { return NSMutableString::alloc(); }

Ref<NSMutableString> NSMutableString::stringWithString(std::string_view s) {
    auto m = NSMutableString::alloc();
    m->s_.assign(s);
    return m;
}

void NSMutableString::insertString(std::string_view s, unsigned long index) {
    // An index equal to the length is valid and appends.
    if (index > length()) rangeError("insertString:atIndex:", index, 0, length());
    s_.insert(byteOffset(s_, index), s);
}

void NSMutableString::deleteCharactersInRange(NSRange range) { replaceCharactersInRange(range, ""); }

void NSMutableString::replaceCharactersInRange(NSRange range, std::string_view with) {
    unsigned long len = length();
    if (range.location > len || range.length > len - range.location)
        rangeError("replaceCharactersInRange:withString:", range.location, range.length, len);
    // Both byte offsets must be worked out before s_ changes. The second lookup is also given the
    // offset just found and the index it belongs to.
    size_t b = byteOffset(s_, range.location);
    size_t e = objc::utf::byteOffset(s_, range.location + range.length, b, range.location);
    s_.replace(b, e - b, with);
}

// Counts bytes, not UTF-16 units. The bounds are checked but character boundaries are not, so the
// caller must keep from and count on whole characters for s_ to stay valid UTF-8.
void NSMutableString::replaceBytesInRange(size_t from, size_t count, std::string_view with) {
    if (from > s_.size() || count > s_.size() - from)
        NSException::raise(NSRangeException, "-[NSMutableString replaceBytesInRange:]: bytes {%zu, %zu} out of bounds; %zu bytes",
                           from, count, s_.size());
    s_.replace(from, count, with);
}

// Returns the number of replacements, 0 for an empty target. The result is built aside and s_ is
// replaced at the end, so target and replacement may themselves be views into s_.
unsigned long NSMutableString::replaceOccurrencesOfString(std::string_view target, std::string_view replacement) {
    if (target.empty()) return 0;
    unsigned long n = 0;
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = s_.find(target, pos)) != std::string::npos; pos = hit + target.size(), ++n) {
        out.append(s_, pos, hit - pos);
        out.append(replacement);
    }
    out.append(s_, pos);
    s_ = std::move(out);
    return n;
}
