// NSURL (RFC 3986 references, file URLs, relative references against a base), NSURLComponents and
// NSURLQueryItem.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSArray.h"

class NSNumber;

namespace objc {
// The parts of a URL reference, each kept percent-encoded as written.
struct URLParts {
    std::string scheme;
    bool hasAuthority = false;
    bool hasUser = false, hasPassword = false;
    std::string user, password, host;
    std::optional<long> port;
    bool emptyPort = false;  // "host:" with no digits
    std::string path;
    bool hasQuery = false, hasFragment = false;
    std::string query, fragment;

    // Parses the text; false when it is not a valid reference (empty, illegal characters, a bad
    // percent escape, a bad port). Relative references (no scheme) are valid.
    static bool parse(std::string_view text, URLParts& out);
    std::string text() const;  // the reference written back
    bool hasHost() const { return hasAuthority; }
};
}  // namespace objc

class NSURL : public NSObject {
    OBJC_CLASS(NSURL, NSObject)
public:
    // nil for invalid text: empty, containing spaces or other characters a URL may not hold
    // unencoded, a bad "%" escape or port. Text without a scheme is a valid relative reference.
    static Ref<NSURL> URLWithString(std::string_view text);
    static Ref<NSURL> URLWithString(const Ref<NSString>& text);
    static Ref<NSURL> URLWithString(std::string_view text, const Ref<NSURL>& baseURL);
    static Ref<NSURL> URLWithString(const Ref<NSString>& text, const Ref<NSURL>& baseURL);
    // A "file://" URL for a path; relative paths are taken from the current directory. Without
    // isDirectory, a path naming an existing folder gets a trailing "/".
    static Ref<NSURL> fileURLWithPath(std::string_view path);
    static Ref<NSURL> fileURLWithPath(const Ref<NSString>& path);
    static Ref<NSURL> fileURLWithPath(std::string_view path, bool isDirectory);
    static Ref<NSURL> fileURLWithPath(const Ref<NSString>& path, bool isDirectory);
    static Ref<NSURL> fileURLWithPathComponents(const Ref<NSArray>& components);

    // The full text (resolved against the base when there is one).
    Ref<NSString> absoluteString() const;
    Ref<NSString> relativeString() const;
    NSURL* baseURL() const { return base_; }
    Ref<NSURL> absoluteURL() const;

    Ref<NSString> scheme() const;  // nil when none
    Ref<NSString> host() const;    // percent-decoded, IPv6 brackets removed; nil when no authority
    Ref<NSNumber> port() const;    // nil when none
    Ref<NSString> user() const;
    Ref<NSString> password() const;
    // The percent-decoded path, a trailing "/" removed (except for "/"); "" when empty.
    Ref<NSString> path() const;
    Ref<NSString> relativePath() const;
    Ref<NSString> query() const;     // still percent-encoded, nil when none
    Ref<NSString> fragment() const;  // still percent-encoded, nil when none
    Ref<NSString> lastPathComponent() const;
    Ref<NSString> pathExtension() const;
    Ref<NSArray> pathComponents() const;
    bool hasDirectoryPath() const;  // the path ends with "/"
    bool isFileURL() const;

    Ref<NSURL> URLByAppendingPathComponent(std::string_view component) const;
    Ref<NSURL> URLByAppendingPathComponent(NSString* component) const;
    Ref<NSURL> URLByAppendingPathComponent(std::string_view component, bool isDirectory) const;
    Ref<NSURL> URLByAppendingPathExtension(std::string_view ext) const;
    // "/a/b" -> "/a/", "/a/" -> "/", "/" -> "/../", "a" -> "./" (as the platform does).
    Ref<NSURL> URLByDeletingLastPathComponent() const;
    Ref<NSURL> URLByDeletingPathExtension() const;
    Ref<NSURL> URLByStandardizingPath() const;  // "." and ".." segments resolved

    bool isEqualToURL(NSURL* other) const;
    const objc::URLParts& parts() const {
        if (!partsRead_.load(std::memory_order_acquire)) readParts();
        return *abs_;
    }

private:
    friend class NSURLComponents;
    static Ref<NSURL> make(objc::URLParts&& parts, std::string&& relative, NSURL* base);
    // A URL of valid text with no base, whose parts are read from the text when first asked for.
    static Ref<NSURL> makeUnread(std::string_view text);
    void readParts() const;
    Ref<NSURL> withPath(std::string encodedPath) const;

    std::string relative_;   // the text as given
    Ref<NSURL> base_;
    // The resolved reference (through parts()): a URL made of text alone reads it from relative_ at
    // the first question about it, as most such URLs are only kept and written back (and until then
    // holds no room for it).
    mutable std::unique_ptr<objc::URLParts> abs_;
    mutable std::atomic<bool> partsRead_{false};
};

class NSURLQueryItem : public NSObject {
    OBJC_CLASS(NSURLQueryItem, NSObject)
public:
    static Ref<NSURLQueryItem> queryItemWithName(const Ref<NSString>& name, const Ref<NSString>& value);
    NSString* name() const { return name_; }
    NSString* value() const { return value_; }  // nil for "name" without "="

private:
    Ref<NSString> name_, value_;
};

class NSURLComponents : public NSObject {
    OBJC_CLASS(NSURLComponents, NSObject)
public:
    static Ref<NSURLComponents> components();  // all parts empty
    // nil when the text is not a valid URL reference.
    static Ref<NSURLComponents> componentsWithString(std::string_view text);
    static Ref<NSURLComponents> componentsWithURL(NSURL* url, bool resolvingAgainstBaseURL = true);

    // The URL of the parts; nil when they do not make one (a path not starting with "/" after a
    // host, or a path starting with "//" without one).
    Ref<NSURL> URL() const;
    Ref<NSString> string() const;

    // Decoded accessors; setters encode with the matching URL character set. nil means absent.
    Ref<NSString> scheme() const;
    void setScheme(NSString* scheme);  // raises NSInvalidArgumentException for an invalid scheme
    Ref<NSString> user() const;
    void setUser(NSString* user);
    Ref<NSString> password() const;
    void setPassword(NSString* password);
    Ref<NSString> host() const;
    void setHost(NSString* host);
    Ref<NSNumber> port() const;
    void setPort(NSNumber* port);  // raises for a negative port
    Ref<NSString> path() const;    // "" when empty, never nil
    void setPath(NSString* path);
    Ref<NSString> query() const;
    void setQuery(NSString* query);
    Ref<NSString> fragment() const;
    void setFragment(NSString* fragment);

    Ref<NSString> percentEncodedPath() const;
    void setPercentEncodedPath(NSString* path);  // raises when it holds characters a path may not
    Ref<NSString> percentEncodedQuery() const;
    void setPercentEncodedQuery(NSString* query);  // raises when invalid
    Ref<NSString> percentEncodedHost() const;

    // "a=1&b" -> [a: 1, b: nil]; decoded. nil when there is no query.
    Ref<NSArray> queryItems() const;
    // Names and values are encoded with the query set, plus "&", "=" (names) and "&" (values), and
    // "+" is left as it is. nil removes the query.
    void setQueryItems(NSArray* items);

private:
    objc::URLParts p_;
};
