// NSError and NSException, with the platform's error domains and keys.
#pragma once

#include "Foundation/NSDictionary.h"

// Keys for an error's userInfo. localizedDescription reads this one; description prints whatever
// entries are present.
extern NSString* const NSLocalizedDescriptionKey;
extern NSString* const NSLocalizedFailureReasonErrorKey;
extern NSString* const NSDebugDescriptionErrorKey;
extern NSString* const NSUnderlyingErrorKey;
extern NSString* const NSFilePathErrorKey;
extern NSString* const NSURLErrorFailingURLErrorKey;
extern NSString* const NSURLErrorFailingURLStringErrorKey;
// Error domains. A code has meaning just within its domain, so compare both when testing for an
// error.
extern NSString* const NSURLErrorDomain;
extern NSString* const NSCocoaErrorDomain;
extern NSString* const NSPOSIXErrorDomain;

// There are no setters: domain, code and the userInfo reference are fixed by the factory methods.
class NSError : public NSObject {
    OBJC_CLASS(NSError, NSObject)
public:
    static Ref<NSError> errorWithDomain(const Ref<NSString>& domain, long code,
                                        const Ref<NSDictionary>& userInfo = nullptr);
    // An error whose userInfo holds NSLocalizedDescriptionKey.
    static Ref<NSError> errorWithDescription(NSString* domain, long code, std::string_view description);
    // Borrowed, like userInfo() below: the pointer is good while the error lives, unless the
    // caller retains it.
    NSString* domain() const { return domain_; }
    long code() const { return code_; }
    NSDictionary* userInfo() const { return userInfo_; }
    // The user info's description, else "The operation couldn’t be completed. (<domain> error <code>.)".
    Ref<NSString> localizedDescription() const;

private:
    Ref<NSString> domain_;
    long code_ = 0;
    Ref<NSDictionary> userInfo_;
};

// Names for raise. NSDictionary uses NSInvalidArgumentException for nil keys and values, and the
// assertion handler uses NSInternalInconsistencyException.
extern NSString* const NSGenericException;
extern NSString* const NSRangeException;
extern NSString* const NSInvalidArgumentException;
extern NSString* const NSInternalInconsistencyException;
extern NSString* const NSUnknownKeyException;
extern NSString* const NSMallocException;

// What gets thrown is an objc::Exception, not this class, so catch that type and call from() to
// reach the object. Name and reason may be null.
class NSException : public NSObject {
    OBJC_CLASS(NSException, NSObject)
public:
    static Ref<NSException> exceptionWithName(const Ref<NSString>& name, const Ref<NSString>& reason,
                                              const Ref<NSDictionary>& userInfo = nullptr);
    // Throws objc::Exception carrying the exception object.
    [[noreturn]] void raise();
    template <class... A>
    [[noreturn]] static void raise(NSString* name, std::string_view fmt, const A&... args) {
        // fmt is read as a format, so text that may contain a percent sign belongs in an argument.
        // The reason is complete before the throw, so borrowed arguments need to last no longer
        // than this call.
        Ref<NSString> reason = NSString::stringWithFormat(fmt, args...);
        exceptionWithName(name, reason)->raise();
    }
    NSString* name() const { return name_; }
    NSString* reason() const { return reason_; }
    NSDictionary* userInfo() const { return userInfo_; }
    NSArray* callStackSymbols() const { return callStack_; }

    // The exception object carried by a caught objc::Exception (one is made when the runtime raised
    // without Foundation's help).
    static Ref<NSException> from(const objc::Exception& e);

private:
    Ref<NSString> name_, reason_;
    Ref<NSDictionary> userInfo_;
    Ref<NSArray> callStack_;
};

// The assertion handler: reports "*** Assertion failure in ..." to the log and raises
// NSInternalInconsistencyException with the description.
class NSAssertionHandler : public NSObject {
    OBJC_CLASS(NSAssertionHandler, NSObject)
public:
    // Returns the same handler each time; the caller does not own it.
    static NSAssertionHandler* currentHandler();
    // Does not return, so code after an assertion may rely on its condition.
    [[noreturn]] void handleFailureInFunction(std::string_view function, std::string_view file, long line,
                                              const Ref<NSString>& description);
};

// The do/while (0) makes the macro a single statement, usable in an if/else without braces. The
// condition's text is passed as an argument, so the % in "n % 2 == 0" is not taken for a format
// field.
#define NSParameterAssert(condition)                                                                   \
    do {                                                                                               \
        if (!(condition))                                                                              \
            NSAssertionHandler::currentHandler()->handleFailureInFunction(                             \
                __PRETTY_FUNCTION__, __FILE__, __LINE__,                                               \
                NSString::stringWithFormat("Invalid parameter not satisfying: %@", NSStr(#condition))); \
    } while (0)

// A format must follow the condition, and its arguments are evaluated just on failure, so they
// must not have effects the program needs. A condition with a comma outside parentheses needs its
// own pair, or the preprocessor splits it.
#define NSCAssert(condition, ...)                                                                      \
    do {                                                                                               \
        if (!(condition))                                                                              \
            NSAssertionHandler::currentHandler()->handleFailureInFunction(                             \
                __PRETTY_FUNCTION__, __FILE__, __LINE__, NSString::stringWithFormat(__VA_ARGS__));     \
    } while (0)
