// Paths, percent encoding, character sets, UTF helpers and the file reading and writing of NSString
// and NSData.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>

#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSData_internal.h"
#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"

// UTF helpers ------------------------------------------------------------------------------------

namespace objc::utf {

namespace {
// The bytes of the UTF-8 character led by c (a stray byte counts as one character of one byte).
size_t sequenceLength(unsigned char c) {
    // Tests the leading bits: 110 starts two bytes, 1110 three and 11110 four. For 0xE2, c >> 4 is
    // 14, so three.
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}
}  // namespace

// Counts without decoding: only four-byte characters lie past U+FFFF and need a surrogate pair.
// "a", U+20AC and U+1F600 together make 1 + 1 + 2 = 4.
unsigned long utf16Length(std::string_view s) {
    unsigned long n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = sequenceLength(static_cast<unsigned char>(s[i]));
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

// Walks forward from a known pair of byte and UTF-16 positions, so a caller moving through the
// text need not start over. The pair must belong together and not lie past the index. An index in
// the middle of a surrogate pair gives the byte after that character: index 1 of U+1F600 gives 4.
size_t byteOffset(std::string_view s, unsigned long index, size_t fromByte, unsigned long fromIndex) {
    size_t i = fromByte;
    unsigned long units = fromIndex;
    while (i < s.size() && units < index) {
        size_t len = sequenceLength(static_cast<unsigned char>(s[i]));
        units += len == 4 ? 2 : 1;
        i += len;
    }
    // A cut-off last character may claim more bytes than are left.
    return std::min(i, s.size());
}

namespace {
// Decodes one scalar at s[i]; invalid bytes decode as U+FFFD and advance by one.
char32_t decodeAt(std::string_view s, size_t& i, bool* ok = nullptr) {
    // Going on by a single byte ensures progress and lets the following byte start a character of
    // its own. `ok` is only ever cleared, so the caller must set it to true first.
    auto bad = [&]() -> char32_t {
        ++i;
        if (ok) *ok = false;
        return 0xFFFD;
    };
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t len;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return bad();
    // Must precede the loop, which reads the following bytes without checking the end.
    if (i + len > s.size()) return bad();
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return bad();
        // Each following byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return bad();
    i += len;
    return cp;
}
}  // namespace

// Surrogates have no UTF-8 form and become U+FFFD, as do values past U+10FFFF in the last branch,
// so what is appended is well-formed for any input.
void appendScalar(std::string& out, char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        appendScalar(out, 0xFFFD);
    }
}

std::vector<char32_t> toScalars(std::string_view s) {
    std::vector<char32_t> out;
    // One scalar per byte is the most there can be.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(decodeAt(s, i));
    return out;
}

std::u16string toUTF16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t c = decodeAt(s, i);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string fromUTF16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Only a high surrogate directly followed by a low one is joined; the end is checked
        // before looking ahead.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendScalar(out, c);  // lone surrogates become U+FFFD
    }
    return out;
}

bool isValidUTF8(std::string_view s) {
    bool ok = true;
    // Stops at the first bad byte, since the loop also tests ok.
    for (size_t i = 0; i < s.size() && ok;) decodeAt(s, i, &ok);
    return ok;
}

}  // namespace objc::utf

// Character sets ---------------------------------------------------------------------------------

struct NSCharacterSet::Impl {
    // A set whose members are the characters the test accepts.
    static Ref<NSCharacterSet> withTest(std::function<bool(char32_t)> test) {
        auto set = NSCharacterSet::alloc();
        set->test_ = std::move(test);
        return set;
    }
};

OBJC_IMPLEMENTATION(NSCharacterSet) {}

namespace {

// One of the shared sets, kept for the life of the process.
NSCharacterSet* makeSet(std::function<bool(char32_t)> test) {
    Ref<NSCharacterSet> set = NSCharacterSet::Impl::withTest(std::move(test));
    set->makeImmortal();
    return set.release();
}

// Tab is not among these; the whitespace sets add it themselves.
bool isSpaceSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The first range takes in vertical tab and form feed besides line feed and carriage return.
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The first digit of each run of ten decimal digits (Unicode category Nd) in the planes in use.
constexpr char32_t kDigitZeros[] = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,  0x0CE6,
    0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,
    0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,
    0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0,
    0x11730, 0x118E0, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16B50, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

bool isDecimalDigit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    for (char32_t z : kDigitZeros)
        if (c >= z && c < z + 10) return true;
    // Five runs of ten digits lie back to back here, 50 values in all, so one range test replaces
    // five table entries.
    return c >= 0x1D7CE && c <= 0x1D7FF;  // mathematical digits
}

// A locale object of its own keeps the character tests independent of the process's current
// locale. It is made once, and is null when neither name is available.
locale_t utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

// Letters, marks and numbers.
bool isAlphanumeric(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (isDecimalDigit(c)) return true;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
        (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F))
        return true;  // combining marks
    // Without a UTF-8 locale, letters outside ASCII do not count as alphanumeric.
    if (locale_t l = utf8Locale()) return iswalnum_l(static_cast<wint_t>(c), l);
    return false;
}

// The characters are copied into a table held by the returned function, so `chars` may be a
// temporary, as the results of urlSet are. Characters from 128 up are not members, so the URL sets
// leave them to be percent-encoded.
std::function<bool(char32_t)> asciiSet(std::string_view chars) {
    std::array<bool, 128> table{};
    for (char ch : chars) table[static_cast<unsigned char>(ch) & 0x7F] = true;
    return [table](char32_t c) { return c < 128 && table[c]; };
}

constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string urlSet(std::string_view extra) { return std::string(kAlnum) + "-._~" + std::string(extra); }

}  // namespace

// Like the other shared sets below, it is built on first use and then handed out as the same
// object, which callers do not own.
NSCharacterSet* NSCharacterSet::whitespaceCharacterSet() {
    static NSCharacterSet* s = makeSet([](char32_t c) { return c == '\t' || isSpaceSeparator(c); });
    return s;
}
NSCharacterSet* NSCharacterSet::whitespaceAndNewlineCharacterSet() {
    static NSCharacterSet* s =
        makeSet([](char32_t c) { return c == '\t' || isSpaceSeparator(c) || isNewline(c); });
    return s;
}
NSCharacterSet* NSCharacterSet::newlineCharacterSet() {
    static NSCharacterSet* s = makeSet(isNewline);
    return s;
}
NSCharacterSet* NSCharacterSet::decimalDigitCharacterSet() {
    static NSCharacterSet* s = makeSet(isDecimalDigit);
    return s;
}
NSCharacterSet* NSCharacterSet::alphanumericCharacterSet() {
    static NSCharacterSet* s = makeSet(isAlphanumeric);
    return s;
}
// The URL sets as the platform defines them (ASCII only): unreserved characters plus the sub-delims
// and gen-delims each part may hold unencoded.
NSCharacterSet* NSCharacterSet::URLUserAllowedCharacterSet() {
    static NSCharacterSet* s = makeSet(asciiSet(urlSet("!$&'()*+,;=")));
    return s;
}
NSCharacterSet* NSCharacterSet::URLPasswordAllowedCharacterSet() {
    static NSCharacterSet* s = makeSet(asciiSet(urlSet("!$&'()*+,;=")));
    return s;
}
NSCharacterSet* NSCharacterSet::URLHostAllowedCharacterSet() {
    // The colon and brackets let an IPv6 address such as [::1] stay unencoded.
    static NSCharacterSet* s = makeSet(asciiSet(urlSet("!$&'()*+,;=:[]")));
    return s;
}
NSCharacterSet* NSCharacterSet::URLPathAllowedCharacterSet() {
    // Without ";" and "?": a "?" left as it is would end the path and begin the query.
    static NSCharacterSet* s = makeSet(asciiSet(urlSet("!$&'()*+,=:@/")));
    return s;
}
NSCharacterSet* NSCharacterSet::URLQueryAllowedCharacterSet() {
    // "#" is missing because it would begin the fragment.
    static NSCharacterSet* s = makeSet(asciiSet(urlSet("!$&'()*+,;=:@/?")));
    return s;
}
NSCharacterSet* NSCharacterSet::URLFragmentAllowedCharacterSet() {
    static NSCharacterSet* s = makeSet(asciiSet(urlSet("!$&'()*+,;=:@/?")));
    return s;
}

// The scalars are sorted because binary_search requires it; duplicates do no harm.
Ref<NSCharacterSet> NSCharacterSet::characterSetWithCharactersInString(std::string_view chars) {
    auto scalars = objc::utf::toScalars(chars);
    std::sort(scalars.begin(), scalars.end());
    return Impl::withTest([scalars = std::move(scalars)](char32_t c) {
        return std::binary_search(scalars.begin(), scalars.end(), c);
    });
}

// Copies the test, so the result does not depend on this set staying alive. A set without a test
// has no members, and its inverse accepts everything.
Ref<NSCharacterSet> NSCharacterSet::invertedSet() const {
    return Impl::withTest([inner = test_](char32_t c) { return !(inner && inner(c)); });
}

bool NSCharacterSet::characterIsMember(char32_t c) const { return test_ && test_(c); }

// Paths ------------------------------------------------------------------------------------------

namespace {

// Collapses runs of "/" and drops a trailing "/" (a lone "/" stays).
std::string normalizeSlashes(std::string_view p) {
    // "//a//b/" becomes "/a/b". Runs are already collapsed when the end is looked at, so dropping
    // one slash is enough.
    std::string out;
    out.reserve(p.size());
    for (char c : p) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The start of the last component of a normalized path.
size_t lastComponentStart(const std::string& p) {
    // For "/usr/lib" this is 5, and 0 when there is no slash. For "/" it is the end of the string,
    // which is why callers treat the root separately.
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's dot in the last component of a normalized path, or npos.
size_t extensionDot(const std::string& p) {
    if (p == "/") return std::string::npos;
    size_t start = lastComponentStart(p);
    size_t dot = p.rfind('.');
    // The dot is searched in the whole path, so one in a folder's name also lands before the
    // start: in "a.b/c" the dot is at 1 and the start at 4.
    if (dot == std::string::npos || dot <= start) return std::string::npos;  // none, or a leading dot
    if (dot + 1 == p.size()) return std::string::npos;                       // "name." has none
    return dot;
}

// Without a user, HOME goes before the password database, and "/" is the last resort. An unknown
// named user gives an empty string, which the tilde expansion takes as "leave the path alone".
std::string homeDirectory(std::string_view user = {}) {
    if (user.empty()) {
        if (const char* h = std::getenv("HOME"); h && *h) return h;
        if (passwd* pw = getpwuid(getuid())) return pw->pw_dir;
        return "/";
    }
    if (passwd* pw = getpwnam(std::string(user).c_str())) return pw->pw_dir;
    return {};
}

}  // namespace

Ref<NSString> NSString::lastPathComponent() const {
    // Normalizing first makes "/a/b/" give "b" instead of an empty name.
    std::string p = normalizeSlashes(s_);
    if (p == "/") return NSStr("/");
    return NSStr(std::string_view(p).substr(lastComponentStart(p)));
}

Ref<NSString> NSString::pathExtension() const {
    // Only the last extension counts: "a.tar.gz" gives "gz". ".profile" and "name." give an empty
    // string.
    std::string p = normalizeSlashes(s_);
    size_t dot = extensionDot(p);
    return NSStr(dot == std::string::npos ? std::string_view() : std::string_view(p).substr(dot + 1));
}

// Works on the text as it stands, not normalized, because a trailing slash matters here: "/a//b/"
// gives "/", "a", "b", "/". A path of slashes alone gives a single "/".
Ref<NSArray> NSString::pathComponents() const {
    NSArray::Items items;
    if (s_.empty()) return NSArray::arrayWithVector(std::move(items));
    if (s_[0] == '/') items.push_back(NSStr("/"));
    size_t i = 0;
    while (i < s_.size()) {
        while (i < s_.size() && s_[i] == '/') ++i;
        if (i >= s_.size()) break;
        size_t j = s_.find('/', i);
        if (j == std::string::npos) j = s_.size();
        items.push_back(NSStr(std::string_view(s_).substr(i, j - i)));
        i = j;
    }
    // A trailing separator after a component is kept as a last "/" component.
    if (s_.size() > 1 && s_.back() == '/' && s_.find_first_not_of('/') != std::string::npos)
        items.push_back(NSStr("/"));
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSString> NSString::stringByAppendingPathComponent(std::string_view component) const {
    // Joining with "/" here would turn a relative component into an absolute path.
    if (s_.empty()) return NSStr(normalizeSlashes(component));
    if (component.empty()) return NSStr(normalizeSlashes(s_));
    // Slashes on either side of the joint collapse: "/a/" with "/b" gives "/a/b".
    return NSStr(normalizeSlashes(s_ + "/" + std::string(component)));
}

Ref<NSString> NSString::stringByAppendingPathExtension(std::string_view ext) const {
    // The trailing slash goes first, so "dir/" with "txt" gives "dir.txt".
    std::string p = normalizeSlashes(s_);
    // No extension on an empty path or the root, and none that starts with a separator.
    if (p.empty() || p == "/" || (!ext.empty() && ext[0] == '/')) return nullptr;
    return NSStr(p + "." + std::string(ext));
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives an empty string.
Ref<NSString> NSString::stringByDeletingLastPathComponent() const {
    std::string p = normalizeSlashes(s_);
    if (p == "/") return NSStr("/");
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return NSStr("");
    // Cutting before the slash would lose the root itself.
    if (slash == 0) return NSStr("/");
    return NSStr(std::string_view(p).substr(0, slash));
}

// Takes off one extension, so "a.tar.gz" gives "a.tar", while ".profile" stays whole because its
// dot leads the name.
Ref<NSString> NSString::stringByDeletingPathExtension() const {
    std::string p = normalizeSlashes(s_);
    size_t dot = extensionDot(p);
    if (dot == std::string::npos) return NSStr(p);
    return NSStr(std::string_view(p).substr(0, dot));
}

Ref<NSString> NSString::stringByExpandingTildeInPath() const {
    if (s_.empty() || s_[0] != '~') return NSStr(normalizeSlashes(s_));
    size_t slash = s_.find('/');
    // The text starts with "~", so a slash stands at 1 or later and slash - 1 cannot wrap. For
    // "~/docs" the name is empty, which means the current user.
    std::string user = s_.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string home = homeDirectory(user);
    if (home.empty()) return NSStr(normalizeSlashes(s_));  // unknown user: unchanged
    std::string rest = slash == std::string::npos ? std::string() : s_.substr(slash);
    return NSStr(normalizeSlashes(home + rest));
}

Ref<NSString> NSString::stringByStandardizingPath() const {
    // Empty and "." components go; ".." is resolved lexically in absolute paths only ("/.." is "/").
    std::string p = stringByExpandingTildeInPath()->utf8();
    if (p.empty()) return NSStr("");
    bool absolute = p[0] == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    // i steps past each separator, so the loop ends once the last component has set it to size +
    // 1. "/a/./b/../c" keeps a, adds b, drops it at "..", adds c and gives "/a/c".
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && absolute) {
            // At the root there is nothing left to drop, and the ".." is ignored. In a relative
            // path it is kept as a component, since what it refers to is not known.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    return NSStr(out);
}

// Can put back together what pathComponents gives: "/", "a", "b" are joined to "//a/b" and
// normalized to "/a/b". Null items are passed over, and a null array gives an empty path.
Ref<NSString> NSString::pathWithComponents(const Ref<NSArray>& components) {
    std::string out;
    if (components) {
        bool first = true;
        for (NSString* c : components->of<NSString>()) {
            if (!c) continue;
            if (!first) out += '/';
            out += c->utf8();
            first = false;
        }
    }
    return NSStr(normalizeSlashes(out));
}

// Percent encoding -------------------------------------------------------------------------------

Ref<NSString> NSString::stringByAddingPercentEncodingWithAllowedCharacters(NSCharacterSet* allowed) const {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s_.size());
    // Goes by character because the set is asked about characters, then encodes each UTF-8 byte of
    // a refused one: "é" becomes "%C3%A9". Without a set everything is encoded. Malformed bytes
    // have turned into U+FFFD by then and come out as "%EF%BF%BD", unless the set allows that
    // character.
    for (char32_t c : objc::utf::toScalars(s_)) {
        if (allowed && allowed->characterIsMember(c)) {
            objc::utf::appendScalar(out, c);
            continue;
        }
        std::string bytes;
        objc::utf::appendScalar(bytes, c);
        for (unsigned char b : bytes) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return NSStr(out);
}

namespace {
// Accepts either case; -1 marks a character that is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// All or nothing: one broken escape makes the whole result null, not just that part.
Ref<NSString> NSString::stringByRemovingPercentEncoding() const {
    std::string out;
    out.reserve(s_.size());
    for (size_t i = 0; i < s_.size(); ++i) {
        if (s_[i] != '%') {
            out += s_[i];
            continue;
        }
        // Two digits must follow the "%". In "%41", i + 2 is 2 and the size 3, which just passes.
        if (i + 2 >= s_.size()) return nullptr;
        int hi = hexValue(s_[i + 1]), lo = hexValue(s_[i + 2]);
        if (hi < 0 || lo < 0) return nullptr;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked at the end, since one character may be spread over several escapes: "%C3%A9" is
    // valid, "%C3" alone is not.
    if (!objc::utf::isValidUTF8(out)) return nullptr;
    return NSStr(out);
}

// Reading and writing files ----------------------------------------------------------------------

namespace {

// Reads a whole file straight into `out` (no copy on the way: the file's size is asked first, and a
// file that is longer than it said, or says nothing, as those of /proc, is read on in growing steps);
// errno-style error code on failure (EISDIR for a folder).
int readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Zeroed, so that a failing fstat leaves the size at 0 and the reading starts with the default
    // capacity.
    struct stat st{};
    // A folder can be opened for reading, so it has to be recognised here.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    out.clear();
    // One more byte than the size said, so that the end is seen without growing.
    size_t capacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
    size_t length = 0;
    for (;;) {
        // Reached only when the file holds more than expected. A file of 100 bytes gets a capacity
        // of 101: the first read fills 100, the next finds the end with one byte still free.
        if (length == capacity) capacity *= 2;
        if (out.size() < capacity) out.resize(capacity);
        ssize_t n = ::read(fd, out.data() + length, capacity - length);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close may change errno.
            int e = errno;
            ::close(fd);
            out.clear();
            return e;
        }
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    ::close(fd);
    // Cuts off the unused rest of the buffer, including the spare byte.
    out.resize(length);
    return 0;
}

// One write may take only part of the bytes, so it goes on from where the last one ended. An
// interrupted call is repeated; another error ends it with what was written so far left in the
// file.
int writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Writes the bytes to the path. Atomic writes go through a hidden file in the same folder
// (foundation::PendingFile), which is renamed over the destination once complete, removed if anything
// fails, and removed by the process's end if it comes first. Atomic means all or nothing for readers,
// not durable: like the platform's, the write does not wait for the disk (a capture writes tens of
// megabytes of short-lived files this way).
int writeWholeFile(const std::string& path, std::string_view bytes, unsigned long options) {
    if (path.empty()) return ENOENT;
    bool atomic = options & NSDataWritingAtomic;
    bool noOverwrite = options & NSDataWritingWithoutOverwriting;
    if (noOverwrite) {
        // lstat does not follow links, so even a link whose target is gone counts as existing.
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0) return EEXIST;
    }
    if (!atomic) {
        // O_EXCL makes the open itself fail if a file appeared after the check above.
        int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (noOverwrite ? O_EXCL : 0);
        bool ownerOnly = foundation::isOwnerOnly(path);
        int fd = ::open(path.c_str(), flags, ownerOnly ? 0600 : 0644);
        if (fd < 0) return errno;
        struct stat st {};
        // The mode given to open applies only to a file it creates. An existing one loses its
        // group and other rights here, before any bytes are written: 0644 & 0700 leaves 0600.
        if (ownerOnly && ::fstat(fd, &st) == 0 && (st.st_mode & 077)) ::fchmod(fd, st.st_mode & 0700);
        int e = writeAll(fd, bytes);
        // close can be the first to report a failed write; an error from writeAll goes first.
        if (::close(fd) != 0 && !e) e = errno;
        return e;
    }
    foundation::PendingFile file(path);
    if (file.error()) return file.error();
    if (int e = writeAll(file.fd(), bytes)) return e;  // the hidden file goes with `file`
    return file.commit(!noOverwrite);
}

// An empty string stands for "not a file URL", which the caller must check before using it as a
// path.
std::string filePathOfURL(NSURL* url) {
    if (!url || !url->isFileURL()) return {};
    return url->path()->utf8();
}

}  // namespace

Ref<NSData> NSData::dataWithContentsOfFile(const Ref<NSString>& path, Ref<NSError>* error) {
    std::vector<uint8_t> bytes;
    std::string p = path ? path->utf8() : std::string();
    // A null or empty path counts as a missing file, without trying to open it.
    if (int e = p.empty() ? ENOENT : readWholeFile(p, bytes)) {
        if (error) *error = objc::fileError(objc::FileOp::Read, p, e);
        return nullptr;
    }
    return NSData::dataWithVector(std::move(bytes));
}

Ref<NSData> NSData::dataWithContentsOfURL(const Ref<NSURL>& url, Ref<NSError>* error) {
    // Remote schemes must be picked out before the test for file URLs, which would refuse them.
    // The scheme is lowercased because URL schemes ignore case.
    if (Ref<NSString> scheme = url ? url->scheme() : nullptr) {
        std::string s = scheme->lowercaseString()->utf8();
        if (s == "http" || s == "https") return foundation::loadRemoteData(url.get(), error);
    }
    if (!url || !url->isFileURL()) {
        if (error)
            *error = objc::cocoaError(NSFileReadUnknownError, url ? url->absoluteString()->utf8() : std::string(),
                                      "Only file URLs can be read.");
        return nullptr;
    }
    return dataWithContentsOfFile(url->path(), error);
}

bool NSData::writeToFile(const Ref<NSString>& path, unsigned long options, Ref<NSError>* error) const {
    std::string p = path ? path->utf8() : std::string();
    // A null path has become an empty one, which writeWholeFile answers with ENOENT.
    if (int e = writeWholeFile(p, view(), options)) {
        if (error) *error = objc::fileError(objc::FileOp::Write, p, e);
        return false;
    }
    return true;
}

bool NSData::writeToURL(const Ref<NSURL>& url, unsigned long options, Ref<NSError>* error) const {
    if (!url || !url->isFileURL()) {
        if (error)
            *error = objc::cocoaError(NSFileWriteUnknownError, url ? url->absoluteString()->utf8() : std::string(),
                                      "Only file URLs can be written.");
        return false;
    }
    return writeToFile(url->path(), options, error);
}

Ref<NSString> NSString::stringWithContentsOfFile(const Ref<NSString>& path, NSStringEncoding enc, Ref<NSError>* error) {
    Ref<NSData> data = NSData::dataWithContentsOfFile(path, error);
    // The reader has already filled in the error. A null path ends here too, so the use of path
    // below always has an object.
    if (!data) return nullptr;
    Ref<NSString> s = NSString::stringWithData(data, enc);
    if (!s && error)
        *error = objc::cocoaError(NSFileReadInapplicableStringEncodingError, path->utf8(),
                                  "The file couldn’t be opened because the text encoding of its contents can’t be "
                                  "determined.");
    return s;
}

bool NSString::writeToFile(const Ref<NSString>& path, bool atomically, NSStringEncoding enc,
                           Ref<NSError>* error) const {
    // Encodes before the file is touched, so text that the encoding cannot hold leaves an existing
    // file as it was.
    Ref<NSData> data = dataUsingEncoding(enc);
    if (!data) {
        if (error)
            *error = objc::cocoaError(NSFileWriteInapplicableStringEncodingError, path ? path->utf8() : "",
                                      "The text can’t be saved in the requested encoding.");
        return false;
    }
    return data->writeToFile(path, atomically ? static_cast<unsigned long>(NSDataWritingAtomic) : 0ul, error);
}

// Checks the URL itself, so a refused one gives its own error before the text is encoded.
bool NSString::writeToURL(const Ref<NSURL>& url, bool atomically, NSStringEncoding enc, Ref<NSError>* error) const {
    std::string p = filePathOfURL(url);
    if (p.empty()) {
        if (error)
            *error = objc::cocoaError(NSFileWriteUnknownError, url ? url->absoluteString()->utf8() : std::string(),
                                      "Only file URLs can be written.");
        return false;
    }
    return writeToFile(NSStr(p), atomically, enc, error);
}
