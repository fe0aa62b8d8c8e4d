// NSURLRequest and NSMutableURLRequest: the address, method, header fields, body, time-out and cache
// policy of one URL load. Header names keep the spelling they were first set with and are matched
// without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/NSString.h"

class NSURL;
class NSData;
class NSDictionary;
using NSTimeInterval = double;

enum NSURLRequestCachePolicy : unsigned long {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
    NSURLRequestReturnCacheDataElseLoad = 2,
    NSURLRequestReturnCacheDataDontLoad = 3,
    NSURLRequestReloadIgnoringLocalAndRemoteCacheData = 4,
    NSURLRequestReloadIgnoringCacheData = NSURLRequestReloadIgnoringLocalCacheData,
};

constexpr NSTimeInterval NSURLRequestDefaultTimeoutInterval = 60.0;

namespace objc::http {

// An ordered list of header fields. Names compare without regard to ASCII case; a name set twice
// keeps its first spelling and position.
class HeaderList {
public:
    using Field = std::pair<std::string, std::string>;

    static bool sameName(std::string_view a, std::string_view b);
    const std::string* find(std::string_view name) const;  // nullptr when absent
    void set(std::string_view name, std::string_view value);      // replaces
    void add(std::string_view name, std::string_view value);      // appends ", value" to an existing field
    void remove(std::string_view name);
    bool empty() const { return fields_.empty(); }
    const std::vector<Field>& fields() const { return fields_; }
    // The fields as a dictionary of strings (insertion order); an empty dictionary when none.
    Ref<NSDictionary> dictionary() const;
    static HeaderList fromDictionary(NSDictionary* dict);  // string keys and values only

private:
    std::vector<Field> fields_;
};

}  // namespace objc::http

class NSURLRequest : public NSObject {
    OBJC_CLASS(NSURLRequest, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSURLRequest>(NSURL*, unsigned long, double)> initWithURL_cachePolicy_timeoutInterval{
            "initWithURL:cachePolicy:timeoutInterval:"};
        static inline const objc::Sel<Ref<NSURL>()> URL{"URL"};
        static inline const objc::Sel<Ref<NSString>()> HTTPMethod{"HTTPMethod"};
        static inline const objc::Sel<Ref<NSDictionary>()> allHTTPHeaderFields{"allHTTPHeaderFields"};
        static inline const objc::Sel<Ref<NSString>(NSString*)> valueForHTTPHeaderField{"valueForHTTPHeaderField:"};
        static inline const objc::Sel<Ref<NSData>()> HTTPBody{"HTTPBody"};
        static inline const objc::Sel<double()> timeoutInterval{"timeoutInterval"};
        static inline const objc::Sel<unsigned long()> cachePolicy{"cachePolicy"};
    };

    // A GET request with the protocol's cache policy and a time-out of 60 seconds.
    static Ref<NSURLRequest> requestWithURL(const Ref<NSURL>& url);
    static Ref<NSURLRequest> requestWithURL(const Ref<NSURL>& url, NSURLRequestCachePolicy policy,
                                            NSTimeInterval timeout);
    Ref<NSURLRequest> initWithURL(NSURL* url, NSURLRequestCachePolicy policy = NSURLRequestUseProtocolCachePolicy,
                                  NSTimeInterval timeout = NSURLRequestDefaultTimeoutInterval);

    NSURL* URL() const { return url_; }
    NSString* HTTPMethod() const { return method_; }  // "GET" unless set
    // nil when no header field is set.
    Ref<NSDictionary> allHTTPHeaderFields() const;
    Ref<NSString> valueForHTTPHeaderField(NSString* field) const;
    Ref<NSString> valueForHTTPHeaderField(std::string_view field) const;
    NSData* HTTPBody() const { return body_; }
    NSTimeInterval timeoutInterval() const { return timeout_; }
    NSURLRequestCachePolicy cachePolicy() const { return policy_; }

    const objc::http::HeaderList& headers() const { return headers_; }
    Ref<NSURLRequest> copyRequest() const;          // an immutable copy
    Ref<class NSMutableURLRequest> mutableCopyRequest() const;

protected:
    void copyFieldsFrom(const NSURLRequest& other);

    Ref<NSURL> url_;
    Ref<NSString> method_;
    objc::http::HeaderList headers_;
    Ref<NSData> body_;
    NSTimeInterval timeout_ = NSURLRequestDefaultTimeoutInterval;
    NSURLRequestCachePolicy policy_ = NSURLRequestUseProtocolCachePolicy;
};

class NSMutableURLRequest : public NSURLRequest {
    OBJC_CLASS(NSMutableURLRequest, NSURLRequest)
public:
    struct sel : NSURLRequest::sel {
        static inline const objc::Sel<void(NSString*)> setHTTPMethod{"setHTTPMethod:"};
        static inline const objc::Sel<void(NSString*, NSString*)> setValue_forHTTPHeaderField{"setValue:forHTTPHeaderField:"};
        static inline const objc::Sel<void(NSString*, NSString*)> addValue_forHTTPHeaderField{"addValue:forHTTPHeaderField:"};
    };

    static Ref<NSMutableURLRequest> requestWithURL(const Ref<NSURL>& url);
    static Ref<NSMutableURLRequest> requestWithURL(const Ref<NSURL>& url, NSURLRequestCachePolicy policy,
                                                   NSTimeInterval timeout);

    void setURL(NSURL* url);
    void setHTTPMethod(const Ref<NSString>& method);  // nil or "" puts back "GET"
    void setHTTPMethod(std::string_view method);
    // nil value removes the field.
    void setValueForHTTPHeaderField(const Ref<NSString>& value, const Ref<NSString>& field);
    void setValueForHTTPHeaderField(std::string_view value, std::string_view field);
    void addValueForHTTPHeaderField(const Ref<NSString>& value, const Ref<NSString>& field);
    void addValueForHTTPHeaderField(std::string_view value, std::string_view field);
    // Replaces every field; nil removes them all.
    void setAllHTTPHeaderFields(NSDictionary* fields);
    void setHTTPBody(const Ref<NSData>& body);
    void setTimeoutInterval(NSTimeInterval t) { timeout_ = t; }
    void setCachePolicy(NSURLRequestCachePolicy p) { policy_ = p; }
};
