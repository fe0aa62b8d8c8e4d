/*
 * Defines the error and exception strings, builds and prints errors, and turns failures into C++
 * throws. Raising wraps an NSException in objc::Exception, and from() gets it back out after a
 * catch. The runtime's own raises take the same path through a handler installed during static
 * initialization. A failed assertion is written to stderr and then raised as an exception too.
 */
#include "Foundation/NSError.h"

#include <cstdio>

NSString* const NSLocalizedDescriptionKey = "NSLocalizedDescription"_ns;
NSString* const NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason"_ns;
NSString* const NSDebugDescriptionErrorKey = "NSDebugDescription"_ns;
NSString* const NSUnderlyingErrorKey = "NSUnderlyingError"_ns;
NSString* const NSFilePathErrorKey = "NSFilePath"_ns;
// The text of this key and the next differs from the constant's name, so look entries up with the
// constant, not with its name as a string.
NSString* const NSURLErrorFailingURLErrorKey = "NSErrorFailingURLKey"_ns;
NSString* const NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey"_ns;
NSString* const NSURLErrorDomain = "NSURLErrorDomain"_ns;
NSString* const NSCocoaErrorDomain = "NSCocoaErrorDomain"_ns;
NSString* const NSPOSIXErrorDomain = "NSPOSIXErrorDomain"_ns;

NSString* const NSGenericException = "NSGenericException"_ns;
NSString* const NSRangeException = "NSRangeException"_ns;
NSString* const NSInvalidArgumentException = "NSInvalidArgumentException"_ns;
NSString* const NSInternalInconsistencyException = "NSInternalInconsistencyException"_ns;
NSString* const NSUnknownKeyException = "NSUnknownKeyException"_ns;
NSString* const NSMallocException = "NSMallocException"_ns;

struct NSError::Impl {
    // "Error Domain=D Code=N "description" UserInfo={key=value, ...}", as the platform prints it.
    static Ref<NSString> description(NSError* self) {
        std::string info;
        if (self->userInfo_)
            self->userInfo_->forEach([&](id k, id v) {
                if (!info.empty()) info += ", ";
                info += objc::describe(k) + "=" + objc::describe(v);
            });
        // The user info goes in as a %s argument, so percent signs inside it are not read as
        // format fields.
        return NSString::stringWithFormat("Error Domain=%@ Code=%ld \"%@\" UserInfo={%s}", self->domain_.get(),
                                          self->code_, self->localizedDescription(), info.c_str());
    }
};

OBJC_IMPLEMENTATION(NSError) {
    objc::methods(cls, {
        OBJC_METHOD(description),
    });
}

Ref<NSError> NSError::errorWithDomain(const Ref<NSString>& domain, long code, const Ref<NSDictionary>& userInfo) {
    // Null arguments become an empty string and an empty dictionary. A given dictionary is shared,
    // not copied, so later changes to a mutable one show in the error.
    auto e = NSError::alloc();
    e->domain_ = domain ? domain.get() : ""_ns;
    e->code_ = code;
    e->userInfo_ = userInfo ? userInfo : NSDictionary::dictionary();
    return e;
}

Ref<NSError> NSError::errorWithDescription(NSString* domain, long code, std::string_view description) {
    return errorWithDomain(domain, code, NSDictionary::dictionaryWithPairs({{NSLocalizedDescriptionKey, NSStr(description)}}));
}

Ref<NSString> NSError::localizedDescription() const {
    // A value that is not an NSString counts as missing. Domain NSPOSIXErrorDomain with code 2
    // then ends in "(NSPOSIXErrorDomain error 2.)".
    if (auto* d = userInfo_ ? userInfo_->get<NSString>(NSLocalizedDescriptionKey) : nullptr) return Ref<NSString>(d);
    return NSString::stringWithFormat("The operation couldn\u2019t be completed. (%@ error %ld.)", domain_.get(), code_);
}

// NSException ---------------------------------------------------------------------------------

struct NSException::Impl {
    static Ref<NSString> description(NSException* self) { return Ref<NSString>(self->reason_.get()); }
};

OBJC_IMPLEMENTATION(NSException) {
    objc::methods(cls, {
        OBJC_METHOD(description),
    });
}

Ref<NSException> NSException::exceptionWithName(const Ref<NSString>& name, const Ref<NSString>& reason,
                                                const Ref<NSDictionary>& userInfo) {
    auto e = NSException::alloc();
    e->name_ = name;
    e->reason_ = reason;
    e->userInfo_ = userInfo;
    return e;
}

// The thrown value holds a reference to this object, so it outlives the caller's temporary. Name
// and reason travel as plain strings too, empty when null.
void NSException::raise() {
    throw objc::Exception(Ref<objc_object>(this), name_ ? name_->utf8() : std::string(),
                          reason_ ? reason_->utf8() : std::string());
}

// An object that is absent or not an NSException leads to a new exception made from the two
// strings, without user info.
Ref<NSException> NSException::from(const objc::Exception& e) {
    if (auto* ex = dynamic_cast<NSException*>(e.object.get())) return Ref<NSException>(ex);
    return exceptionWithName(NSStr(e.name), NSStr(e.reason));
}

namespace {
void raiseThroughFoundation(const char* name, const std::string& reason) {
    NSException::exceptionWithName(NSStr(name), NSStr(reason))->raise();
}
// The constant exists for its initializer: the comma expression installs the handler and yields
// true.
const bool raiseHandlerInstalled = (objc::setRaiseHandler(&raiseThroughFoundation), true);
}  // namespace

// NSAssertionHandler --------------------------------------------------------------------------

OBJC_IMPLEMENTATION(NSAssertionHandler) {}

NSAssertionHandler* NSAssertionHandler::currentHandler() {
    static NSAssertionHandler* const h = [] {
        // Made once, on first use. release() gives up the reference, and the immortal object stays
        // valid for later callers.
        auto r = NSAssertionHandler::alloc();
        r->makeImmortal();
        return r.release();
    }();
    return h;
}

void NSAssertionHandler::handleFailureInFunction(std::string_view function, std::string_view file, long line,
                                                 const Ref<NSString>& description) {
    // A string_view need not end in a null character, which %s requires, hence the copies.
    std::string fn(function), fl(file);
    std::fprintf(stderr, "*** Assertion failure in %s, %s:%ld\n", fn.c_str(), fl.c_str(), line);
    NSException::exceptionWithName(NSInternalInconsistencyException, description)->raise();
}
