/*
 * Implements URL load requests as a small set of fields, with the header fields in a list matched
 * without regard to case. A typed C++ call such as setHTTPMethod goes through objc::send with a
 * selector and lands in a static function of Impl, which writes the field; the OBJC_IMPLEMENTATION
 * blocks register those functions with the class. Some setters, such as setURL and setHTTPBody,
 * write the field directly instead. Immutable and mutable requests share the same fields, so a
 * copy in either direction goes through copyFieldsFrom.
 */
#include "Foundation/NSURLRequest.h"

#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSURL.h"

namespace objc::http {

bool HeaderList::sameName(std::string_view a, std::string_view b) {
    // Equal lengths also make the index i valid for both names in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char can hold for bytes
        // above 127, hence the casts.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// The returned pointer refers into the list itself and holds only until the list is next changed.
const std::string* HeaderList::find(std::string_view name) const {
    for (auto& f : fields_)
        if (sameName(f.first, name)) return &f.second;
    return nullptr;
}

// Both set and add look for a matching name before they append, so the list holds at most one
// entry per name. find, which stops at the first match, relies on that.
void HeaderList::set(std::string_view name, std::string_view value) {
    for (auto& f : fields_)
        if (sameName(f.first, name)) { f.second = value; return; }
    fields_.emplace_back(std::string(name), std::string(value));
}

void HeaderList::add(std::string_view name, std::string_view value) {
    for (auto& f : fields_)
        if (sameName(f.first, name)) {
            // Joins with a bare comma: "gzip" followed by add of "br" becomes "gzip,br".
            f.second += ",";
            f.second += value;
            return;
        }
    fields_.emplace_back(std::string(name), std::string(value));
}

// Removing a name that is not in the list changes nothing.
void HeaderList::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return sameName(f.first, name); });
}

Ref<NSDictionary> HeaderList::dictionary() const {
    // A new dictionary is built on each call, so a caller that alters it does not touch the list.
    auto d = NSMutableDictionary::dictionary();
    for (auto& f : fields_) d->setObject(NSStr(f.second), NSStr(f.first));
    return d;
}

// Goes through set, so keys that differ only in case, such as "Accept" and "accept", end as one
// field: the spelling visited first with the value visited last. A nil dictionary gives an empty
// list, and pairs with a non-string key or value are skipped.
HeaderList HeaderList::fromDictionary(NSDictionary* dict) {
    HeaderList out;
    if (!dict) return out;
    dict->forEach([&](id k, id v) {
        auto* key = dynamic_cast<NSString*>(k);
        auto* value = dynamic_cast<NSString*>(v);
        if (key && value) out.set(key->utf8(), value->utf8());
    });
    return out;
}

}  // namespace objc::http

// NSURLRequest -----------------------------------------------------------------------------------

Ref<NSURLRequest> NSURLRequest::requestWithURL(const Ref<NSURL>& url) {
    return alloc()->initWithURL(url, NSURLRequestUseProtocolCachePolicy, NSURLRequestDefaultTimeoutInterval);
}

Ref<NSURLRequest> NSURLRequest::requestWithURL(const Ref<NSURL>& url, NSURLRequestCachePolicy policy,
                                               NSTimeInterval timeout) {
    return alloc()->initWithURL(url, policy, timeout);
}

Ref<NSURLRequest> NSURLRequest::initWithURL(NSURL* url, NSURLRequestCachePolicy policy, NSTimeInterval timeout) {
    // The selector is declared with unsigned long for the policy, so the enum is converted here
    // and converted back in Impl.
    return objc::send(this, sel::initWithURL_cachePolicy_timeoutInterval, url, static_cast<unsigned long>(policy), timeout);
}

Ref<NSDictionary> NSURLRequest::allHTTPHeaderFields() const {
    // HeaderList::dictionary() would give an empty dictionary here, so the nil answer has to be
    // made before it is called.
    if (headers_.empty()) return nullptr;
    return headers_.dictionary();
}

Ref<NSString> NSURLRequest::valueForHTTPHeaderField(std::string_view field) const {
    const std::string* v = headers_.find(field);
    return v ? NSStr(*v) : nullptr;
}

Ref<NSString> NSURLRequest::valueForHTTPHeaderField(NSString* field) const {
    // The nil test must come first, because the field is dereferenced to get its text.
    return field ? valueForHTTPHeaderField(std::string_view(field->utf8())) : nullptr;
}

// A field added to the class must be added here too, or copies lose it silently. Objects such as
// the body are shared between the copies, not duplicated; this works because the setters put a new
// object in place and do not alter the old one.
void NSURLRequest::copyFieldsFrom(const NSURLRequest& o) {
    url_ = o.url_;
    method_ = o.method_;
    headers_ = o.headers_;
    body_ = o.body_;
    timeout_ = o.timeout_;
    policy_ = o.policy_;
}

Ref<NSURLRequest> NSURLRequest::copyRequest() const {
    // No initializer runs on the new object: copyFieldsFrom fills all six fields, the method
    // included.
    auto r = NSURLRequest::alloc();
    r->copyFieldsFrom(*this);
    return r;
}

Ref<NSMutableURLRequest> NSURLRequest::mutableCopyRequest() const {
    auto r = NSMutableURLRequest::alloc();
    r->copyFieldsFrom(*this);
    return r;
}

struct NSURLRequest::Impl {
    // A plain init is sent on to the full initializer with a nil URL, so that the method, policy
    // and time-out are set in one place.
    static Ref<NSObject> init(NSURLRequest* self) {
        return objc::send(self, sel::initWithURL_cachePolicy_timeoutInterval, nullptr,
                          static_cast<unsigned long>(NSURLRequestUseProtocolCachePolicy),
                          NSURLRequestDefaultTimeoutInterval);
    }
    static Ref<NSURLRequest> initWithURL_cachePolicy_timeoutInterval(NSURLRequest* self, NSURL* url,
                                                                     unsigned long policy, double timeout) {
        self->url_ = url;
        // Without this HTTPMethod() would return nil for a new request. Headers and body are left
        // as constructed, that is, empty.
        self->method_ = "GET"_ns;
        self->policy_ = static_cast<NSURLRequestCachePolicy>(policy);
        self->timeout_ = timeout;
        return self;
    }
    static Ref<NSURL> URL(NSURLRequest* self) { return Ref<NSURL>(self->url_); }
    static Ref<NSString> HTTPMethod(NSURLRequest* self) { return Ref<NSString>(self->method_); }
    static Ref<NSDictionary> allHTTPHeaderFields(NSURLRequest* self) { return self->allHTTPHeaderFields(); }
    static Ref<NSString> valueForHTTPHeaderField(NSURLRequest* self, NSString* field) {
        return self->valueForHTTPHeaderField(field);
    }
    static Ref<NSData> HTTPBody(NSURLRequest* self) { return Ref<NSData>(self->body_); }
    static double timeoutInterval(NSURLRequest* self) { return self->timeout_; }
    static unsigned long cachePolicy(NSURLRequest* self) { return static_cast<unsigned long>(self->policy_); }
    // An immutable request is its own copy.
    static Ref<NSObject> copy(NSURLRequest* self) { return Ref<NSObject>(self); }
    static Ref<NSObject> mutableCopy(NSURLRequest* self) { return Ref<NSObject>(self->mutableCopyRequest()); }
    static Ref<NSString> description(NSURLRequest* self) {
        return NSString::stringWithFormat("<%s: %p> { URL: %@ }", objc::class_getName(objc::object_getClass(self)),
                                          static_cast<const void*>(self),
                                          self->url_ ? Ref<NSString>(self->url_->absoluteString()) : Ref<NSString>());
    }
};

// A function added to Impl also has to be listed here before a selector can reach it.
OBJC_IMPLEMENTATION(NSURLRequest) {
    objc::methods(cls, {
        OBJC_METHOD(init),
        OBJC_METHOD(initWithURL_cachePolicy_timeoutInterval),
        OBJC_METHOD(URL),
        OBJC_METHOD(HTTPMethod),
        OBJC_METHOD(allHTTPHeaderFields),
        OBJC_METHOD(valueForHTTPHeaderField),
        OBJC_METHOD(HTTPBody),
        OBJC_METHOD(timeoutInterval),
        OBJC_METHOD(cachePolicy),
        OBJC_METHOD(copy),
        OBJC_METHOD(mutableCopy),
        OBJC_METHOD(description),
    });
}

// NSMutableURLRequest ----------------------------------------------------------------------------

Ref<NSMutableURLRequest> NSMutableURLRequest::requestWithURL(const Ref<NSURL>& url) {
    // initWithURL is declared to return NSURLRequest, but alloc() here makes the mutable class, so
    // the result is cast back to it.
    return objc::ref_cast<NSMutableURLRequest>(
        alloc()->initWithURL(url, NSURLRequestUseProtocolCachePolicy, NSURLRequestDefaultTimeoutInterval));
}

Ref<NSMutableURLRequest> NSMutableURLRequest::requestWithURL(const Ref<NSURL>& url, NSURLRequestCachePolicy policy,
                                                             NSTimeInterval timeout) {
    return objc::ref_cast<NSMutableURLRequest>(alloc()->initWithURL(url, policy, timeout));
}

void NSMutableURLRequest::setURL(NSURL* url) { url_ = url; }

void NSMutableURLRequest::setHTTPMethod(const Ref<NSString>& method) { objc::send(this, sel::setHTTPMethod, method); }
void NSMutableURLRequest::setHTTPMethod(std::string_view method) { setHTTPMethod(NSStr(method)); }

void NSMutableURLRequest::setValueForHTTPHeaderField(const Ref<NSString>& value, const Ref<NSString>& field) {
    objc::send(this, sel::setValue_forHTTPHeaderField, value, field);
}
void NSMutableURLRequest::setValueForHTTPHeaderField(std::string_view value, std::string_view field) {
    setValueForHTTPHeaderField(NSStr(value), NSStr(field));
}
void NSMutableURLRequest::addValueForHTTPHeaderField(const Ref<NSString>& value, const Ref<NSString>& field) {
    objc::send(this, sel::addValue_forHTTPHeaderField, value, field);
}
void NSMutableURLRequest::addValueForHTTPHeaderField(std::string_view value, std::string_view field) {
    addValueForHTTPHeaderField(NSStr(value), NSStr(field));
}

void NSMutableURLRequest::setAllHTTPHeaderFields(NSDictionary* fields) {
    // The new list replaces the old one whole; nothing is merged. After a nil argument the list is
    // empty and allHTTPHeaderFields() returns nil.
    headers_ = objc::http::HeaderList::fromDictionary(fields);
}

void NSMutableURLRequest::setHTTPBody(const Ref<NSData>& body) {
    // The body is kept as it is now: later changes to a mutable buffer do not reach the request.
    body_ = body ? NSData::dataWithBytes(body->bytes(), body->length()) : nullptr;
}

struct NSMutableURLRequest::Impl {
    // The copy of a mutable request is an immutable one.
    static Ref<NSObject> copy(NSMutableURLRequest* self) { return Ref<NSObject>(self->copyRequest()); }
    // nil or "" puts back "GET".
    static void setHTTPMethod(NSMutableURLRequest* self, NSString* method) {
        // The string is copied, so later changes to a mutable string do not reach the request. Its
        // case is kept: "post" stays "post".
        self->method_ = (method && method->length() > 0) ? NSString::stringWithString(method) : Ref<NSString>("GET"_ns);
    }
    // A nil value removes the field.
    static void setValue_forHTTPHeaderField(NSMutableURLRequest* self, NSString* value, NSString* field) {
        if (!field) return;
        if (!value) self->headers_.remove(field->utf8());
        else self->headers_.set(field->utf8(), value->utf8());
    }
    static void addValue_forHTTPHeaderField(NSMutableURLRequest* self, NSString* value, NSString* field) {
        // A nil value is ignored here, whereas in setValue it removes the field.
        if (!field || !value) return;
        self->headers_.add(field->utf8(), value->utf8());
    }
};

// Only what differs from NSURLRequest is registered. copy is replaced because a mutable request
// cannot stand as its own copy; the getters and mutableCopy are inherited.
OBJC_IMPLEMENTATION(NSMutableURLRequest) {
    objc::methods(cls, {
        OBJC_METHOD(copy),
        OBJC_METHOD(setHTTPMethod),
        OBJC_METHOD(setValue_forHTTPHeaderField),
        OBJC_METHOD(addValue_forHTTPHeaderField),
    });
}
