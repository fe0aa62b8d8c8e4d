/*
 * Implements the description of an answer to a URL load, in a general form and in an HTTP form.
 * The general initializer stores what it is given, while the HTTP one takes a status and header
 * fields and derives the MIME type, text encoding and expected length from them in takeHeaders.
 * Both fill the same base fields, so the base class getters serve either kind. There are no public
 * setters, and for that reason a copy is the same object.
 */
#include "Foundation/NSURLResponse.h"

#include <cctype>
#include <cstdlib>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSURL.h"

namespace {

// Narrows the half-open range b to e from both ends. The second loop stops at b, so a text of
// spaces alone gives an empty string; " a " ends with b = 1 and e = 2 and gives "a".
std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // numbers, which is undefined.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// NSURLResponse ----------------------------------------------------------------------------------

Ref<NSURLResponse> NSURLResponse::initWithURL(NSURL* url, NSString* mimeType, long length, NSString* textEncodingName) {
    return objc::send(this, sel::initWithURL_MIMEType_expectedContentLength_textEncodingName, url, mimeType, length,
                      textEncodingName);
}

Ref<NSString> NSURLResponse::suggestedFilename() const {
    Ref<NSString> last = url_ ? url_->lastPathComponent() : nullptr;
    // A URL whose path is just "/" has that slash as its last component, which is no use as a file
    // name, so it counts as having none.
    if (!last || last->length() == 0 || last->isEqualToString("/")) return NSStr("Unknown");
    return last;
}

struct NSURLResponse::Impl {
    static Ref<NSURLResponse> initWithURL_MIMEType_expectedContentLength_textEncodingName(NSURLResponse* self, NSURL* url,
                                                                                         NSString* mime, long length,
                                                                                         NSString* enc) {
        self->url_ = url;
        self->mime_ = mime;
        // The argument is a long but the field is a long long, because takeHeaders can store a
        // parsed length of that width.
        self->length_ = length;
        self->encoding_ = enc;
        return self;
    }
    static Ref<NSURL> URL(NSURLResponse* self) { return Ref<NSURL>(self->url_); }
    static Ref<NSString> MIMEType(NSURLResponse* self) { return Ref<NSString>(self->mime_); }
    static long long expectedContentLength(NSURLResponse* self) { return self->length_; }
    static Ref<NSString> textEncodingName(NSURLResponse* self) { return Ref<NSString>(self->encoding_); }
    static Ref<NSString> suggestedFilename(NSURLResponse* self) { return self->suggestedFilename(); }
    static Ref<NSObject> copy(NSURLResponse* self) { return Ref<NSObject>(self); }  // immutable
    static Ref<NSString> description(NSURLResponse* self) {
        return NSString::stringWithFormat("<%s: %p> { URL: %@ }", objc::class_getName(objc::object_getClass(self)),
                                          static_cast<const void*>(self),
                                          self->url_ ? Ref<NSString>(self->url_->absoluteString()) : Ref<NSString>());
    }
};

OBJC_IMPLEMENTATION(NSURLResponse) {
    objc::methods(cls, {
        OBJC_METHOD(initWithURL_MIMEType_expectedContentLength_textEncodingName),
        OBJC_METHOD(URL),
        OBJC_METHOD(MIMEType),
        OBJC_METHOD(expectedContentLength),
        OBJC_METHOD(textEncodingName),
        OBJC_METHOD(suggestedFilename),
        OBJC_METHOD(copy),
        OBJC_METHOD(description),
    });
}

// NSHTTPURLResponse ------------------------------------------------------------------------------

Ref<NSHTTPURLResponse> NSHTTPURLResponse::initWithURL(NSURL* url, long statusCode, NSString* httpVersion,
                                                      NSDictionary* headerFields) {
    return objc::send(this, sel::initWithURL_statusCode_HTTPVersion_headerFields, url, statusCode, httpVersion,
                      headerFields);
}

Ref<NSHTTPURLResponse> NSHTTPURLResponse::responseWithURL(NSURL* url, long statusCode, std::string httpVersion,
                                                          objc::http::HeaderList headers) {
    // The initializer runs with nil header fields, and the real list is put in afterwards. Passing
    // the list through a dictionary instead would depend on the dictionary's order. The cast gives
    // the nil argument the pointer type that the selector declares.
    auto r = objc::ref_cast<NSHTTPURLResponse>(objc::init(
        alloc(), sel::initWithURL_statusCode_HTTPVersion_headerFields, url, statusCode,
        NSStr(httpVersion), static_cast<NSDictionary*>(nullptr)));
    if (r) r->takeHeaders(std::move(headers));
    return r;
}

// Runs twice for a response made by responseWithURL, first with an empty list and then with the
// real one. The three derived fields are therefore reset before anything is parsed.
void NSHTTPURLResponse::takeHeaders(objc::http::HeaderList headers) {
    headers_ = std::move(headers);
    mime_ = nullptr;
    encoding_ = nullptr;
    length_ = NSURLResponseUnknownLength;
    if (const std::string* ct = headers_.find("Content-Type")) {
        std::string_view v(*ct);
        // For Text/HTML; charset="UTF-8" the type becomes text/html and the encoding utf-8.
        // Without a semicolon semi is npos, substr takes the whole value and the loop below does
        // not run.
        size_t semi = v.find(';');
        std::string type = lower(trim(v.substr(0, semi)));
        if (!type.empty()) mime_ = NSStr(type);
        // semi is where the current piece ends, and npos means that it was the last. It is moved
        // on at the top of the body, so the continue statements below cannot repeat a piece.
        while (semi != std::string_view::npos) {
            v = v.substr(semi + 1);
            semi = v.find(';');
            std::string param = trim(v.substr(0, semi));
            size_t eq = param.find('=');
            if (eq == std::string::npos) continue;
            if (lower(trim(param.substr(0, eq))) != "charset") continue;
            std::string value = trim(param.substr(eq + 1));
            // The size test keeps a lone quote mark, which is both front and back, from being
            // taken for a pair.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            // An empty charset is passed over, and if several are given the last one that is not
            // empty wins.
            if (!value.empty()) encoding_ = NSStr(lower(value));
        }
    }
    if (const std::string* cl = headers_.find("Content-Length")) {
        char* end = nullptr;
        long long n = std::strtoll(cl->c_str(), &end, 10);
        // end equal to the start means that no digits were read, so "abc" leaves the length
        // unknown, as does "-5". Text after the number is ignored: "1024,1024", as HeaderList::add
        // would join it, gives 1024.
        if (end != cl->c_str() && n >= 0) length_ = n;
    }
}

Ref<NSString> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
    const std::string* v = headers_.find(field);
    return v ? NSStr(*v) : nullptr;
}

Ref<NSString> NSHTTPURLResponse::valueForHTTPHeaderField(NSString* field) const {
    // A nil field name gives nil and is not dereferenced.
    return field ? valueForHTTPHeaderField(std::string_view(field->utf8())) : nullptr;
}

Ref<NSString> NSHTTPURLResponse::localizedStringForStatusCode(long code) {
    // Codes with a text of their own are matched first, and the ranges below catch the rest: 404
    // gives "not found", while 418 falls through to "client error".
    switch (code) {
        case 100: return NSStr("continue");
        case 101: return NSStr("switching protocols");
        case 200: return NSStr("no error");
        case 201: return NSStr("created");
        case 202: return NSStr("accepted");
        case 204: return NSStr("no content");
        case 206: return NSStr("partial content");
        case 301: return NSStr("moved permanently");
        case 302: return NSStr("found");
        case 303: return NSStr("see other");
        case 304: return NSStr("not modified");
        case 307: return NSStr("temporarily redirected");
        case 400: return NSStr("bad request");
        case 401: return NSStr("unauthorized");
        case 403: return NSStr("forbidden");
        case 404: return NSStr("not found");
        case 405: return NSStr("method not allowed");
        case 407: return NSStr("proxy authentication required");
        case 408: return NSStr("request timed out");
        case 409: return NSStr("conflict");
        case 413: return NSStr("request too large");
        case 429: return NSStr("too many requests");
        case 500: return NSStr("internal server error");
        case 501: return NSStr("unimplemented");
        case 502: return NSStr("bad gateway");
        case 503: return NSStr("service unavailable");
        case 504: return NSStr("gateway timed out");
        default: break;
    }
    if (code >= 100 && code < 200) return NSStr("informational");
    if (code >= 200 && code < 300) return NSStr("success");
    if (code >= 300 && code < 400) return NSStr("redirected");
    if (code >= 400 && code < 500) return NSStr("client error");
    if (code >= 500 && code < 600) return NSStr("server error");
    // Reached for codes below 100 or from 600 up.
    return NSStr("unknown");
}

struct NSHTTPURLResponse::Impl {
    static Ref<NSHTTPURLResponse> initWithURL_statusCode_HTTPVersion_headerFields(NSHTTPURLResponse* self, NSURL* url,
                                                                                 long status, NSString* version,
                                                                                 NSDictionary* fields) {
        self->url_ = url;
        self->status_ = status;
        // A nil version is taken as HTTP/1.1. The status above is stored as given, with no range
        // check.
        self->version_ = version ? version->utf8() : std::string("HTTP/1.1");
        // Sets the base class fields for MIME type, encoding and length as well, so this
        // initializer does not call the base one.
        self->takeHeaders(objc::http::HeaderList::fromDictionary(fields));
        return self;
    }
    static long statusCode(NSHTTPURLResponse* self) { return self->status_; }
    static Ref<NSDictionary> allHeaderFields(NSHTTPURLResponse* self) { return self->allHeaderFields(); }
    static Ref<NSString> valueForHTTPHeaderField(NSHTTPURLResponse* self, NSString* field) {
        return self->valueForHTTPHeaderField(field);
    }
    // Replaces the base description to add the status and the headers; the class name comes from
    // the object itself, so a subclass prints its own.
    static Ref<NSString> description(NSHTTPURLResponse* self) {
        return NSString::stringWithFormat("<%s: %p> { URL: %@ } { Status Code: %ld, Headers %@ }",
                                          objc::class_getName(objc::object_getClass(self)),
                                          static_cast<const void*>(self),
                                          self->url_ ? Ref<NSString>(self->url_->absoluteString()) : Ref<NSString>(),
                                          self->status_, self->allHeaderFields());
    }
};

// URL, MIMEType, suggestedFilename, copy and the other general methods are not listed because they
// are inherited from NSURLResponse.
OBJC_IMPLEMENTATION(NSHTTPURLResponse) {
    objc::methods(cls, {
        OBJC_METHOD(initWithURL_statusCode_HTTPVersion_headerFields),
        OBJC_METHOD(statusCode),
        OBJC_METHOD(allHeaderFields),
        OBJC_METHOD(valueForHTTPHeaderField),
        OBJC_METHOD(description),
    });
}
