/*
 * Reads, resolves and edits URLs, keeping their parts percent-encoded in URLParts and decoding
 * them in most accessors. Text goes through one parser, parseReference, which either fills
 * URLParts or merely checks the text. A URL made from text alone stores just that text after the
 * check, and readParts parses it again under a lock when the parts are needed; a reference with a
 * base is resolved at once. Path edits on a URL build a new one without a base through withPath.
 * NSURLComponents changes its own copy of the parts, then prints and parses them again to give a
 * URL.
 */
#include "Foundation/NSURL.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>

#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"

using objc::URLParts;

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What the parser's pass over a reference needs to know of a byte.
enum URLByte : uint8_t {
    kURLAllowed = 1,  // may stand unencoded: letters, digits, unreserved, gen-delims and sub-delims
    kURLPlain = 2,    // allowed, and neither "%" nor one of # ? [ ] @ (whose places the pass notes)
    kURLHex = 4,      // a hexadecimal digit
    kURLScheme = 8,   // may follow a scheme's first letter: letters, digits, "+", "-", "."
};

// Built at compile time, one set of flags per byte value. "a" gets all four flags, "/" is allowed
// and plain, "?" is just allowed. "%" and the bytes from 128 up get none, so the parser handles
// "%" by itself and refuses unencoded non-ASCII text.
constexpr std::array<uint8_t, 256> kURLBytes = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
        if (alpha || digit) t[size_t(c)] |= kURLAllowed | kURLScheme;
        if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) t[size_t(c)] |= kURLHex;
    }
    for (char c : std::string_view("-._~:/?#[]@!$&'()*+,;=")) t[static_cast<unsigned char>(c)] |= kURLAllowed;
    for (char c : std::string_view("+-.")) t[static_cast<unsigned char>(c)] |= kURLScheme;
    // The order matters: plain is copied from the finished allowed flags, and then taken away from
    // the five delimiters the parser has to stop at.
    for (uint8_t& b : t)
        if (b & kURLAllowed) b |= kURLPlain;
    for (char c : std::string_view("#?[]@")) t[static_cast<unsigned char>(c)] &= uint8_t(~kURLPlain);
    return t;
}();

// Every character allowed (by `allowed`) or a valid "%XX" escape.
bool validEncoded(std::string_view s, const std::function<bool(char)>& allowed) {
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // Two digits must follow: in "%4" the index 0 + 2 reaches the size 2 and fails, in
            // "%41" the size is 3 and it passes.
            if (i + 2 >= s.size()) return false;
            if (!isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            // Skips the two digits; the loop's own step then passes the last of them.
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

// Empty text fails as well, so setting a scheme to "" raises while setting it to nil removes it.
bool validScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// The decoded text; the text as it is when it does not decode to UTF-8.
std::string decoded(std::string_view s) {
    Ref<NSString> d = NSStr(s)->stringByRemovingPercentEncoding();
    return d ? d->utf8() : std::string(s);
}

std::string encoded(std::string_view s, NSCharacterSet* set) {
    return NSStr(s)->stringByAddingPercentEncodingWithAllowedCharacters(set)->utf8();
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view in) {
    // Moves segments from the front of input to out; each turn shortens input, so the loop ends.
    // "/a/b/../c" puts "/a" and "/b" in out, "/../c" cuts out back to "/a" and leaves "/c", and
    // the result is "/a/c".
    std::string input(in), out;
    while (!input.empty()) {
        if (input.starts_with("../")) input.erase(0, 3);
        else if (input.starts_with("./")) input.erase(0, 2);
        else if (input.starts_with("/./")) input.erase(0, 2);
        else if (input == "/.") input = "/";
        else if (input.starts_with("/../") || input == "/..") {
            // Keeps the slash after the dots, so what is left still starts a segment: "/../c"
            // becomes "/c".
            input = input == "/.." ? std::string("/") : input.substr(3);
            // Takes the last segment off out together with its slash. With nothing left to take,
            // out stays empty, so extra ".." at the root are dropped.
            size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") input.clear();
        else {
            // The search starts after a leading slash, so a segment carries the slash before it
            // and at least one character is moved.
            size_t start = input[0] == '/' ? 1 : 0;
            size_t next = input.find('/', start);
            if (next == std::string::npos) next = input.size();
            out += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return out;
}

// Combines a base b with a reference r. The first of scheme, authority and path that r has
// decides: that part and those after it come from r, the ones before it from b.
URLParts resolve(const URLParts& b, const URLParts& r) {
    URLParts t;
    if (!r.scheme.empty()) {
        t = r;
        t.path = removeDotSegments(r.path);
        return t;
    }
    if (r.hasAuthority) {
        t = r;
        t.path = removeDotSegments(r.path);
    } else {
        if (r.path.empty()) {
            t.path = b.path;
            t.hasQuery = r.hasQuery ? true : b.hasQuery;
            t.query = r.hasQuery ? r.query : b.query;
        } else {
            if (r.path[0] == '/') {
                t.path = removeDotSegments(r.path);
            } else {
                std::string merged;
                if (b.hasAuthority && b.path.empty()) merged = "/" + r.path;
                else {
                    // The reference replaces what follows the base's last slash: "/a/b" and "c"
                    // merge to "/a/c".
                    size_t slash = b.path.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
                }
                t.path = removeDotSegments(merged);
            }
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
        // Reached only when the reference has no authority. The flags travel with the texts, so
        // text() prints the same delimiters as for the base.
        t.hasAuthority = b.hasAuthority;
        t.hasUser = b.hasUser;
        t.hasPassword = b.hasPassword;
        t.user = b.user;
        t.password = b.password;
        t.host = b.host;
        t.port = b.port;
        t.emptyPort = b.emptyPort;
    }
    // The reference has no scheme here, so the base's is used. The fragment comes from the
    // reference alone, even when the base has one.
    t.scheme = b.scheme;
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return t;
}

bool isDirectoryOnDisk(const std::string& p) {
    // stat follows symbolic links, so a link to a directory counts as one. A path that is missing
    // or can't be examined answers false.
    struct stat st{};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares ASCII schemes without regard to case. The casts are needed because tolower is undefined
// for negative char values.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

// URLParts ---------------------------------------------------------------------------------------

namespace {

// Parts that keep nothing: parseReference into them only says whether text is a valid reference.
struct UnkeptParts {
    // Has the two assign forms the parser calls. A part newly filled by parseReference needs a
    // counterpart here too, or the checking instance won't compile.
    struct Text {
        void assign(std::string_view) {}
        void assign(const char*, size_t) {}
    };
    Text scheme, user, password, host, path, query, fragment;
    bool hasAuthority = false, hasUser = false, hasPassword = false, emptyPort = false, hasQuery = false, hasFragment = false;
    struct Port {
        void operator=(long) {}
    } port;
};

// Parses into parts that are still empty (see URLParts::parse), or into UnkeptParts.
template <class Parts>
bool parseReference(std::string_view text, Parts& out) {
    // Empty text is not a reference; NSURLComponents::URL handles that case itself. When the
    // answer is false, out may already hold some of the parts.
    if (text.empty()) return false;
    constexpr size_t npos = std::string_view::npos;
    const char* s = text.data();
    const size_t n = text.size();
    // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
    auto kind = [&](size_t i) { return kURLBytes[static_cast<unsigned char>(s[i])]; };
    auto span = [&](size_t from, size_t to) { return std::string_view(s + from, to - from); };
    // One pass: every byte allowed or part of a valid "%XX" escape, and the first places of "#" and
    // "?". Brackets belong only in an IPv6 host and "@" only after user information, so a reference
    // without them (the pass notes whether there are any) skips the checks for them below.
    size_t hash = npos, question = npos;
    bool secondHash = false, brackets = false, at = false;
    for (size_t i = 0; i < n; ++i) {
        // Runs of letters, digits, "/", ":" and the like, four at a time.
        while (i + 4 <= n && (kind(i) & kind(i + 1) & kind(i + 2) & kind(i + 3) & kURLPlain)) i += 4;
        // The run above can end exactly at n, and reading kind(n) would go past the view, which
        // need not have a terminator.
        if (i == n) break;
        const uint8_t k = kind(i);
        if (k & kURLPlain) continue;
        // Spaces, quotes, control characters and unencoded non-ASCII bytes end the parse here.
        if (!(k & kURLAllowed) && s[i] != '%') return false;
        switch (s[i]) {
            case '%':
                if (i + 2 >= n || !(kind(i + 1) & kURLHex) || !(kind(i + 2) & kURLHex)) return false;
                i += 2;
                break;
            case '#':
                // Only the first "#" starts a fragment. A second one would stand inside it, which
                // is refused below.
                if (hash == npos) hash = i;
                else secondHash = true;
                break;
            case '?':
                // Later question marks are ordinary text of the query or the fragment.
                if (question == npos) question = i;
                break;
            case '@': at = true; break;
            default: brackets = true; break;  // '[' or ']'
        }
    }
    auto hasBracket = [&](std::string_view part) { return brackets && part.find_first_of("[]") != npos; };

    size_t end = n;  // of the part before the query and the fragment
    if (hash != npos) {
        std::string_view fragment = span(hash + 1, n);
        if (secondHash || hasBracket(fragment)) return false;
        out.hasFragment = true;
        out.fragment.assign(fragment);
        end = hash;
    }
    // False also when there is no "?", as npos is the largest value, and when the "?" stands in
    // the fragment: "a#b?c" has its hash at 1 and its question mark at 3, so it has no query.
    if (question < end) {
        std::string_view query = span(question + 1, end);
        if (hasBracket(query)) return false;
        out.hasQuery = true;
        out.query.assign(query);
        end = question;
    }
    size_t from = 0;  // where the part after the scheme starts
    // A scheme: up to the first ":", when no "/" comes before it.
    if (const void* c = std::memchr(s, ':', end); c && !std::memchr(s, '/', size_t(static_cast<const char*>(c) - s))) {
        size_t colon = size_t(static_cast<const char*>(c) - s);
        // A colon before the first slash must end a valid scheme, so ":a" and "1a:b" are refused
        // rather than read as paths; "a/b:c" has no scheme and passes.
        if (colon == 0 || !isAlpha(s[0])) return false;
        for (size_t i = 1; i < colon; ++i)
            if (!(kind(i) & kURLScheme)) return false;
        out.scheme.assign(s, colon);
        from = colon + 1;
    }
    std::string_view rest = span(from, end);
    if (rest.starts_with("//")) {
        out.hasAuthority = true;
        rest.remove_prefix(2);
        // The authority runs to the next slash, which stays with the path: "//h/a" gives "h" and
        // "/a". With no slash, all of it is authority and the path is empty.
        size_t authEnd = rest.find('/');
        std::string_view auth = rest.substr(0, authEnd);
        rest = authEnd == npos ? std::string_view() : rest.substr(authEnd);
        if (size_t atSign = at ? auth.rfind('@') : npos; atSign != npos) {
            std::string_view info = auth.substr(0, atSign);
            auth.remove_prefix(atSign + 1);
            // The split was made at the last "@", so one found here is a second, unencoded one, as
            // in "a@b@h".
            if (info.find_first_of("[]@") != npos) return false;
            out.hasUser = true;
            // The first colon divides the two: "u:p:q" is the user "u" and the password "p:q".
            if (size_t c = info.find(':'); c != npos) {
                out.user.assign(info.substr(0, c));
                out.hasPassword = true;
                out.password.assign(info.substr(c + 1));
            } else {
                out.user.assign(info);
            }
        }
        std::string_view portText;
        bool hasPort = false;
        if (!auth.empty() && auth[0] == '[') {
            size_t close = auth.find(']');
            if (close == npos) return false;
            // The stored host keeps its brackets so that text() can print it back; the host()
            // accessors remove them. "[::1]:80" gives the host "[::1]" and the port text "80".
            out.host.assign(auth.substr(0, close + 1));
            std::string_view after = auth.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return false;
                hasPort = true;
                portText = after.substr(1);
            }
        } else {
            if (size_t first = auth.find(':'); first != npos) {
                size_t c = auth.rfind(':');
                if (c != first) return false;  // the host would hold a ":"
                hasPort = true;
                portText = auth.substr(c + 1);
                auth = auth.substr(0, c);
            }
            if (hasBracket(auth)) return false;
            out.host.assign(auth);
        }
        if (hasPort) {
            if (portText.empty()) {
                // The bare colon of "h:" is remembered, so that printing the parts gives it back.
                out.emptyPort = true;
            } else {
                long v = 0;
                for (char c : portText) {
                    if (!isDigit(c)) return false;
                    v = v * 10 + (c - '0');
                    // Checked after each digit, so with a 64-bit long v can't overflow however
                    // many digits follow. 2147483647 is accepted, 2147483648 is not.
                    if (v > INT_MAX) return false;
                }
                out.port = v;
            }
        }
    }
    if (hasBracket(rest)) return false;
    out.path.assign(rest);
    return true;
}

}  // namespace

bool URLParts::parse(std::string_view text, URLParts& out) {
    // The parser writes just the parts it finds, so values from an earlier parse would otherwise
    // stay.
    out = URLParts();
    return parseReference(text, out);
}

// Puts the parts back together. The flags, not empty texts, decide on delimiters: a present but
// empty query still prints "?", and an empty host still prints "//". The exceptions are the
// scheme, which is absent when empty, and the port, which is an optional.
std::string URLParts::text() const {
    std::string s;
    if (!scheme.empty()) s += scheme + ":";
    if (hasAuthority) {
        s += "//";
        if (hasUser) s += user;
        if (hasPassword) s += ":" + password;
        if (hasUser || hasPassword) s += "@";
        s += host;
        if (port) s += ":" + std::to_string(*port);
        else if (emptyPort) s += ":";
    }
    s += path;
    if (hasQuery) s += "?" + query;
    if (hasFragment) s += "#" + fragment;
    return s;
}

// NSURL ------------------------------------------------------------------------------------------

struct NSURL::Impl {
    static bool isEqual(NSURL* self, id other) {
        // The cast fails for nil and for objects of other classes, which are then unequal.
        auto* o = dynamic_cast<NSURL*>(other);
        return o && self->isEqualToURL(o);
    }
    // Hashes the same absolute text that isEqualToURL compares. The two must change together, or
    // equal URLs could get different hashes.
    static unsigned long hash(NSURL* self) { return std::hash<std::string>{}(self->absoluteString()->utf8()); }
    // The text as given, and " -- " and the base's text when there is a base.
    static Ref<NSString> description(NSURL* self) {
        if (!self->base_) return NSStr(self->relative_);
        return NSStr(self->relative_ + " -- " + self->base_->parts().text());
    }
    // No method here changes what a URL stands for once it is built, so the object can serve as
    // its own copy.
    static Ref<NSObject> copy(NSURL* self) { return Ref<NSObject>(self); }
};

OBJC_IMPLEMENTATION(NSURL) {
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
        OBJC_METHOD(copy),
    });
}

// Takes the resolved parts, and the text as it was given: with a base that is the relative
// reference, without one it must be the whole text of the parts, because absoluteString returns it
// unread.
Ref<NSURL> NSURL::make(URLParts&& parts, std::string&& relative, NSURL* base) {
    auto url = NSURL::alloc();
    url->abs_ = std::make_unique<URLParts>(std::move(parts));
    // Relaxed order is enough, as no other thread has the new object yet.
    url->partsRead_.store(true, std::memory_order_relaxed);
    url->relative_ = std::move(relative);
    url->base_ = base;
    return url;
}

// The text must have passed parseReference already, because readParts does not look at the
// parser's answer.
Ref<NSURL> NSURL::makeUnread(std::string_view text) {
    auto url = NSURL::alloc();
    url->relative_.assign(text);
    return url;
}

// The parts of a URL made of text alone: the text read again, once, by the first to ask (several
// threads may ask at once; the others wait for it).
void NSURL::readParts() const {
    // One lock for all URLs; it is taken just while parts are being read.
    static std::mutex reading;
    std::lock_guard<std::mutex> lock(reading);
    // Another thread may have read the parts while this one waited. The lock already orders the
    // two, so a relaxed load is enough.
    if (partsRead_.load(std::memory_order_relaxed)) return;
    auto parts = std::make_unique<URLParts>();
    parseReference(relative_, *parts);
    abs_ = std::move(parts);
    // Set last and with release order, so a thread that sees the flag with an acquiring load also
    // sees the finished parts.
    partsRead_.store(true, std::memory_order_release);
}

Ref<NSURL> NSURL::URLWithString(std::string_view text) { return URLWithString(text, nullptr); }
Ref<NSURL> NSURL::URLWithString(const Ref<NSString>& text) { return text ? URLWithString(text->utf8(),
                                nullptr) : nullptr; }
Ref<NSURL> NSURL::URLWithString(const Ref<NSString>& text, const Ref<NSURL>& base) {
    return text ? URLWithString(text->utf8(), base) : nullptr;
}

Ref<NSURL> NSURL::URLWithString(std::string_view text, const Ref<NSURL>& base) {
    // A URL without a base keeps only its text here: its parts are read from it when asked for.
    if (!base) {
        // Checks the text without building a string for each part.
        UnkeptParts valid;
        return parseReference(text, valid) ? makeUnread(text) : nullptr;
    }
    URLParts r;
    if (!parseReference(text, r)) return nullptr;
    // A reference with its own scheme does not need the base.
    if (!r.scheme.empty()) return makeUnread(text);
    return make(resolve(base->parts(), r), std::string(text), base);
}

Ref<NSURL> NSURL::fileURLWithPath(std::string_view path) {
    // This absolute form is used only to look at the disk; the overload called at the end gets the
    // path as given and makes it absolute again.
    std::string p(path);
    if (p.empty() || p[0] != '/') {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        p = p.empty() ? cwd : cwd + "/" + p;
    }
    return fileURLWithPath(path, p.ends_with('/') || isDirectoryOnDisk(p));
}
// A nil path counts as an empty one, which stands for the current directory.
Ref<NSURL> NSURL::fileURLWithPath(const Ref<NSString>& path) { return fileURLWithPath(path ? path->utf8() : std::string()); }
Ref<NSURL> NSURL::fileURLWithPath(const Ref<NSString>& path, bool isDirectory) {
    return fileURLWithPath(path ? std::string_view(path->utf8()) : std::string_view(), isDirectory);
}

// Builds the parts directly instead of parsing. "/a b" as a directory is stored as "/a%20b/", the
// slash added before encoding; a slash already there is kept even when isDirectory is false.
Ref<NSURL> NSURL::fileURLWithPath(std::string_view path, bool isDirectory) {
    std::string p(path);
    if (p.empty() || p[0] != '/') {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        // current_path gives an empty path on failure, and the root then takes its place.
        if (cwd.empty()) cwd = "/";
        p = p.empty() ? cwd : (cwd.ends_with('/') ? cwd : cwd + "/") + p;
    }
    if (isDirectory && !p.ends_with('/')) p += '/';
    URLParts parts;
    parts.scheme = "file";
    parts.hasAuthority = true;
    parts.path = encoded(p, NSCharacterSet::URLPathAllowedCharacterSet());
    std::string text = parts.text();
    return make(std::move(parts), std::move(text), nullptr);
}

Ref<NSURL> NSURL::fileURLWithPathComponents(const Ref<NSArray>& components) {
    if (!components || !components->count()) return nullptr;
    return fileURLWithPath(NSString::pathWithComponents(components));
}

// Without a base the stored text is already absolute, so the parts need not be read.
Ref<NSString> NSURL::absoluteString() const { return NSStr(base_ ? parts().text() : relative_); }
Ref<NSString> NSURL::relativeString() const { return NSStr(relative_); }
// A URL without a base answers itself. Otherwise the resolved parts are copied, since this URL
// goes on using its own.
Ref<NSURL> NSURL::absoluteURL() const {
    if (!base_) return Ref<NSURL>(const_cast<NSURL*>(this));
    std::string text = parts().text();
    return make(URLParts(parts()), std::move(text), nullptr);
}

Ref<NSString> NSURL::scheme() const { return parts().scheme.empty() ? nullptr : NSStr(parts().scheme); }

Ref<NSString> NSURL::host() const {
    if (!parts().hasAuthority || parts().host.empty()) return nullptr;
    std::string h = parts().host;
    // "[::1]" is answered as "::1".
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return NSStr(decoded(h));
}

Ref<NSNumber> NSURL::port() const { return parts().port ? NSInt(*parts().port) : nullptr; }
Ref<NSString> NSURL::user() const { return parts().hasUser ? NSStr(decoded(parts().user)) : nullptr; }
Ref<NSString> NSURL::password() const { return parts().hasPassword ? NSStr(decoded(parts().password)) : nullptr; }

// Decodes, then drops one trailing slash except from the root: "/a%20b/" gives "/a b", "/" stays.
// hasDirectoryPath looks at the stored path, where the slash is still there.
Ref<NSString> NSURL::path() const {
    std::string p = decoded(parts().path);
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return NSStr(p);
}

Ref<NSString> NSURL::relativePath() const {
    if (!base_) return path();
    URLParts r;
    // parts() holds the resolved path, so the reference is parsed again for its own: "b?x" gives
    // "b" whatever the base.
    URLParts::parse(relative_, r);
    std::string p = decoded(r.path);
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return NSStr(p);
}

// Query and fragment are answered still encoded, unlike the path, user, password and host.
Ref<NSString> NSURL::query() const { return parts().hasQuery ? NSStr(parts().query) : nullptr; }
Ref<NSString> NSURL::fragment() const { return parts().hasFragment ? NSStr(parts().fragment) : nullptr; }
// This and the next two work on path(), so on decoded text without the trailing slash: "/a/b%20c/"
// has the last component "b c".
Ref<NSString> NSURL::lastPathComponent() const { return path()->lastPathComponent(); }
Ref<NSString> NSURL::pathExtension() const { return path()->pathExtension(); }
Ref<NSArray> NSURL::pathComponents() const { return path()->pathComponents(); }
bool NSURL::hasDirectoryPath() const { return parts().path.ends_with('/'); }
bool NSURL::isFileURL() const { return iequals(parts().scheme, "file"); }

Ref<NSURL> NSURL::withPath(std::string encodedPath) const {
    URLParts parts = this->parts();
    parts.path = std::move(encodedPath);
    std::string text = parts.text();
    return make(std::move(parts), std::move(text), nullptr);
}

Ref<NSURL> NSURL::URLByAppendingPathComponent(NSString* component) const {
    return URLByAppendingPathComponent(component ? std::string_view(component->utf8()) : std::string_view());
}

Ref<NSURL> NSURL::URLByAppendingPathComponent(std::string_view component) const {
    if (isFileURL()) {
        // Uses the decoded path, since the disk knows names without escapes. For other schemes a
        // trailing slash in the component alone marks a directory.
        std::string p = path()->utf8();
        std::string full = p.ends_with('/') ? p + std::string(component) : p + "/" + std::string(component);
        return URLByAppendingPathComponent(component, component.ends_with('/') || isDirectoryOnDisk(full));
    }
    return URLByAppendingPathComponent(component, component.ends_with('/'));
}

Ref<NSURL> NSURL::URLByAppendingPathComponent(std::string_view component, bool isDirectory) const {
    std::string p = parts().path;
    std::string c = encoded(component, NSCharacterSet::URLPathAllowedCharacterSet());
    while (c.starts_with('/')) c.erase(0, 1);
    if (p.empty()) p = parts().hasAuthority ? "/" : "";
    else if (!p.ends_with('/')) p += '/';
    p += c;
    if (isDirectory && !p.ends_with('/')) p += '/';
    return withPath(std::move(p));
}

Ref<NSURL> NSURL::URLByAppendingPathExtension(std::string_view ext) const {
    std::string p = parts().path;
    // The slash of a directory is set aside and put back after the extension: "/a/" with "x"
    // becomes "/a.x/". The root is left out, as it has no name to extend.
    bool dir = p.size() > 1 && p.ends_with('/');
    if (dir) p.pop_back();
    if (p.empty() || p == "/" || ext.empty()) return withPath(parts().path);
    p += "." + encoded(ext, NSCharacterSet::URLPathAllowedCharacterSet());
    if (dir) p += '/';
    return withPath(std::move(p));
}

Ref<NSURL> NSURL::URLByDeletingLastPathComponent() const {
    std::string p = parts().path;
    // With nothing to delete, the result goes one level up instead; the same holds for the root
    // below.
    if (p.empty()) return withPath(parts().hasAuthority ? "/../" : "../");
    if (p == "/") return withPath("/../");
    if (p.ends_with('/')) p.pop_back();
    std::string last = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
    // Deleting ".." would lead back down, so another level is added: "/a/.." becomes "/a/../../".
    if (last == "..") return withPath(p + "/../");
    size_t slash = p.rfind('/');
    // A single relative segment leaves its own directory, written "./" rather than an empty path.
    if (slash == std::string::npos) return withPath("./");
    // The slash stays, so the parent reads as a directory: "/a/b" and "/a/b/" both give "/a/".
    return withPath(p.substr(0, slash + 1));
}

Ref<NSURL> NSURL::URLByDeletingPathExtension() const {
    std::string p = parts().path;
    bool dir = p.size() > 1 && p.ends_with('/');
    if (dir) p.pop_back();
    size_t start = p.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = p.rfind('.');
    // The dot must lie inside the last segment, neither first nor last in it. "/.b", "/a." and
    // "/a.b/c" stay as they are, and "/a.b.c" loses only ".c".
    if (dot == std::string::npos || dot <= start || dot + 1 == p.size()) return withPath(parts().path);
    p.erase(dot);
    if (dir) p += '/';
    return withPath(std::move(p));
}

Ref<NSURL> NSURL::URLByStandardizingPath() const {
    // Relative paths are left as they are, because their leading ".." still mean something to
    // whoever resolves them.
    if (!parts().path.starts_with('/')) return withPath(parts().path);
    std::string p = removeDotSegments(parts().path);
    if (p.empty()) p = "/";
    return withPath(std::move(p));
}

bool NSURL::isEqualToURL(NSURL* other) const {
    // Two URLs are equal when their absolute texts are.
    return other && (other == this || absoluteString()->utf8() == other->absoluteString()->utf8());
}

// NSURLQueryItem ---------------------------------------------------------------------------------

struct NSURLQueryItem::Impl {
    static bool isEqual(NSURLQueryItem* self, id other) {
        auto* o = dynamic_cast<NSURLQueryItem*>(other);
        // A nil value equals only nil, so the items read from "a" and "a=" differ.
        return o && objc::isEqual(self->name_, o->name_) && objc::isEqual(self->value_, o->value_);
    }
    static unsigned long hash(NSURLQueryItem* self) { return objc::hashOf(self->name_) * 31 + objc::hashOf(self->value_); }
    static Ref<NSString> description(NSURLQueryItem* self) {
        return NSString::stringWithFormat("<NSURLQueryItem %p> {name = %@, value = %@}", self, self->name_.get(),
                                          self->value_.get());
    }
};

OBJC_IMPLEMENTATION(NSURLQueryItem) {
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
    });
}

Ref<NSURLQueryItem> NSURLQueryItem::queryItemWithName(const Ref<NSString>& name, const Ref<NSString>& value) {
    auto item = NSURLQueryItem::alloc();
    // A nil name becomes empty text, while a nil value is kept: it means that the item has no "=".
    item->name_ = name ? Ref<NSString>(name) : NSStr("");
    item->value_ = value;
    return item;
}

// NSURLComponents --------------------------------------------------------------------------------

struct NSURLComponents::Impl {
    static Ref<NSString> description(NSURLComponents* self) {
        return NSString::stringWithFormat("<NSURLComponents %p> %s", self, self->p_.text());
    }
    static bool isEqual(NSURLComponents* self, id other) {
        auto* o = dynamic_cast<NSURLComponents*>(other);
        return o && o->p_.text() == self->p_.text();
    }
};

OBJC_IMPLEMENTATION(NSURLComponents) {
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_METHOD(isEqual),
    });
}

Ref<NSURLComponents> NSURLComponents::components() { return NSURLComponents::alloc(); }

Ref<NSURLComponents> NSURLComponents::componentsWithString(std::string_view text) {
    URLParts p;
    if (!URLParts::parse(text, p)) return nullptr;
    auto c = NSURLComponents::alloc();
    c->p_ = std::move(p);
    return c;
}

Ref<NSURLComponents> NSURLComponents::componentsWithURL(NSURL* url, bool resolvingAgainstBaseURL) {
    if (!url) return nullptr;
    auto c = NSURLComponents::alloc();
    if (resolvingAgainstBaseURL || !url->base_) c->p_ = url->parts();
    else URLParts::parse(url->relative_, c->p_);
    return c;
}

// Nil when the parts would read back differently: the host "h" with the path "a" would print
// "//ha", and the path "//a" alone would turn "a" into a host. Checking here rather than in the
// setters lets these be called in any order.
Ref<NSString> NSURLComponents::string() const {
    // An authority needs an absolute or empty path; without one the path may not start with "//".
    if (p_.hasAuthority && !p_.path.empty() && p_.path[0] != '/') return nullptr;
    if (!p_.hasAuthority && p_.path.starts_with("//")) return nullptr;
    return NSStr(p_.text());
}

Ref<NSURL> NSURLComponents::URL() const {
    Ref<NSString> s = string();
    if (!s) return nullptr;
    // The parser refuses empty text, so the URL without any parts is built directly.
    if (s->utf8().empty()) return NSURL::make(URLParts(p_), std::string(), nullptr);
    return NSURL::URLWithString(s->utf8());
}

namespace {
void updateAuthority(URLParts& p) {
    // Only ever turns the flag on, so clearing the user or the port keeps an existing "//". Among
    // the setters, just setHost can turn it off.
    p.hasAuthority = !p.host.empty() || p.hasUser || p.hasPassword || p.port.has_value() || p.hasAuthority;
}
}  // namespace

Ref<NSString> NSURLComponents::scheme() const { return p_.scheme.empty() ? nullptr : NSStr(p_.scheme); }
void NSURLComponents::setScheme(NSString* scheme) {
    if (scheme && !validScheme(scheme->utf8()))
        NSException::raise(NSInvalidArgumentException, "Invalid characters in scheme: %@", scheme);
    p_.scheme = scheme ? scheme->utf8() : std::string();
}

Ref<NSString> NSURLComponents::user() const { return p_.hasUser ? NSStr(decoded(p_.user)) : nullptr; }
void NSURLComponents::setUser(NSString* user) {
    p_.hasUser = user != nullptr;
    p_.user = user ? encoded(user->utf8(), NSCharacterSet::URLUserAllowedCharacterSet()) : std::string();
    updateAuthority(p_);
}

Ref<NSString> NSURLComponents::password() const { return p_.hasPassword ? NSStr(decoded(p_.password)) : nullptr; }
void NSURLComponents::setPassword(NSString* password) {
    p_.hasPassword = password != nullptr;
    p_.password = password ? encoded(password->utf8(), NSCharacterSet::URLPasswordAllowedCharacterSet()) : std::string();
    // Any "@" in parsed text sets the user flag too, so after this the parts match what reading
    // the printed text would give, with an empty user if none was set.
    if (p_.hasPassword) p_.hasUser = true;
    updateAuthority(p_);
}

Ref<NSString> NSURLComponents::host() const {
    if (!p_.hasAuthority) return nullptr;
    std::string h = p_.host;
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return NSStr(decoded(h));
}
Ref<NSString> NSURLComponents::percentEncodedHost() const { return p_.hasAuthority ? NSStr(p_.host) : nullptr; }
void NSURLComponents::setHost(NSString* host) {
    if (!host) {
        p_.host.clear();
        // A user, password or port still needs the authority, so removing the host then leaves it
        // with an empty host.
        p_.hasAuthority = p_.hasUser || p_.hasPassword || p_.port.has_value();
        return;
    }
    std::string h = host->utf8();
    // A colon would otherwise be read as the start of the port: "::1" becomes "[::1]".
    if (h.find(':') != std::string::npos && !h.starts_with('[')) h = "[" + h + "]";  // IPv6
    p_.host = encoded(h, NSCharacterSet::URLHostAllowedCharacterSet());
    p_.hasAuthority = true;
}

Ref<NSNumber> NSURLComponents::port() const { return p_.port ? NSInt(*p_.port) : nullptr; }
void NSURLComponents::setPort(NSNumber* port) {
    if (port && port->longLongValue() < 0)
        NSException::raise(NSInvalidArgumentException, "Invalid port: %@", port);
    if (port) p_.port = port->integerValue();
    else p_.port.reset();
    // The bare colon of a parsed "h:" goes too, so setting nil leaves no trace of a port.
    p_.emptyPort = false;
    updateAuthority(p_);
}

// Keeps a trailing slash, unlike NSURL::path, and is empty rather than nil when there is no path.
Ref<NSString> NSURLComponents::path() const { return NSStr(decoded(p_.path)); }
void NSURLComponents::setPath(NSString* path) {
    p_.path = path ? encoded(path->utf8(), NSCharacterSet::URLPathAllowedCharacterSet()) : std::string();
}
Ref<NSString> NSURLComponents::percentEncodedPath() const { return NSStr(p_.path); }
void NSURLComponents::setPercentEncodedPath(NSString* path) {
    std::string p = path ? path->utf8() : std::string();
    NSCharacterSet* allowed = NSCharacterSet::URLPathAllowedCharacterSet();
    // A ";" passes whatever the set says. The cast keeps a negative char from turning into a huge
    // scalar. The check comes before the store, so text that is refused leaves the old path.
    if (!validEncoded(p, [&](char c) { return c == ';' || allowed->characterIsMember(static_cast<unsigned char>(c)); }))
        NSException::raise(NSInvalidArgumentException, "Invalid characters in percentEncodedPath: %s", p);
    p_.path = p;
}

Ref<NSString> NSURLComponents::query() const { return p_.hasQuery ? NSStr(decoded(p_.query)) : nullptr; }
void NSURLComponents::setQuery(NSString* query) {
    // Nil removes the query with its "?", while empty text leaves a bare "?". The fragment and its
    // "#" work the same way.
    p_.hasQuery = query != nullptr;
    p_.query = query ? encoded(query->utf8(), NSCharacterSet::URLQueryAllowedCharacterSet()) : std::string();
}
Ref<NSString> NSURLComponents::percentEncodedQuery() const { return p_.hasQuery ? NSStr(p_.query) : nullptr; }
void NSURLComponents::setPercentEncodedQuery(NSString* query) {
    if (!query) {
        p_.hasQuery = false;
        p_.query.clear();
        return;
    }
    NSCharacterSet* allowed = NSCharacterSet::URLQueryAllowedCharacterSet();
    if (!validEncoded(query->utf8(), [&](char c) { return allowed->characterIsMember(static_cast<unsigned char>(c)); }))
        NSException::raise(NSInvalidArgumentException, "Invalid characters in percentEncodedQuery: %@", query);
    p_.hasQuery = true;
    p_.query = query->utf8();
}

Ref<NSString> NSURLComponents::fragment() const { return p_.hasFragment ? NSStr(decoded(p_.fragment)) : nullptr; }
void NSURLComponents::setFragment(NSString* fragment) {
    p_.hasFragment = fragment != nullptr;
    p_.fragment = fragment ? encoded(fragment->utf8(), NSCharacterSet::URLFragmentAllowedCharacterSet()) : std::string();
}

// The query is split before decoding, so an escaped "&" or "=" stays part of its name or value. No
// query gives nil, an empty one an empty array.
Ref<NSArray> NSURLComponents::queryItems() const {
    if (!p_.hasQuery) return nullptr;
    NSArray::Items items;
    if (p_.query.empty()) return NSArray::arrayWithVector(std::move(items));
    size_t i = 0;
    // The bound includes the size, so a trailing "&" gives a last, empty item: in "a=1&" the
    // second turn starts at 4, the size, and reads an empty piece.
    while (i <= p_.query.size()) {
        size_t amp = p_.query.find('&', i);
        if (amp == std::string::npos) amp = p_.query.size();
        std::string_view piece = std::string_view(p_.query).substr(i, amp - i);
        // Only the first "=" divides: "a=b=c" is the name "a" with the value "b=c". Without one
        // the value is nil, while "a=" has an empty value.
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            items.push_back(NSURLQueryItem::queryItemWithName(NSStr(decoded(piece)), nullptr));
        else
            items.push_back(NSURLQueryItem::queryItemWithName(NSStr(decoded(piece.substr(0, eq))),
                                                              NSStr(decoded(piece.substr(eq + 1)))));
        i = amp + 1;
    }
    return NSArray::arrayWithVector(std::move(items));
}

void NSURLComponents::setQueryItems(NSArray* items) {
    if (!items) {
        p_.hasQuery = false;
        p_.query.clear();
        return;
    }
    NSCharacterSet* q = NSCharacterSet::URLQueryAllowedCharacterSet();
    auto encode = [&](NSString* s, bool isName) {
        std::string out;
        // Goes by whole characters, not bytes, so one that takes several bytes in UTF-8 is kept or
        // encoded as a unit.
        for (char32_t c : objc::utf::toScalars(s ? s->utf8() : std::string())) {
            // An "&" would end the item when queryItems splits the text. An "=" matters only in a
            // name, because the first one ends it.
            bool keep = q->characterIsMember(c) && c != '&' && !(isName && c == '=');
            if (keep) objc::utf::appendScalar(out, c);
            else {
                std::string one;
                objc::utf::appendScalar(one, c);
                out += encoded(one, nullptr);
            }
        }
        return out;
    };
    std::string query;
    bool first = true;
    for (NSURLQueryItem* item : items->of<NSURLQueryItem>()) {
        if (!first) query += '&';
        first = false;
        query += encode(item->name(), true);
        // A nil value writes the name alone, so the difference between "a" and "a=" survives being
        // read back.
        if (item->value()) query += "=" + encode(item->value(), false);
    }
    // An empty array leaves a present but empty query, which queryItems reads as an empty array
    // again.
    p_.hasQuery = true;
    p_.query = std::move(query);
}
