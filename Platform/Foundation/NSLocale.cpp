/*
 * Holds a locale as a plain identifier string and asks ICU for its currency code. The static C++
 * entry points send messages to the class, which reach the functions in Impl through the method
 * table near the end. The current locale is the one stored in gCurrent under gLock or, without
 * one, a new object built from the environment at each call.
 */
#include "Foundation/NSLocale.h"

#include <unicode/ucurr.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <mutex>

#include "Foundation/NSObject+Foundation.h"

namespace {

std::mutex gLock;
Ref<NSLocale> gCurrent;  // set by setCurrentLocale

// The environment's locale name without encoding and modifier; empty when unset or C/POSIX.
std::string environmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string s(v);
        // Without either character the search gives npos and the whole name is kept;
        // "de_DE.UTF-8@euro" becomes "de_DE".
        s = s.substr(0, s.find_first_of(".@"));
        // Tested after the cut, so "C.UTF-8" counts as "C" too and the next variable gets its
        // turn.
        if (s.empty() || s == "C" || s == "POSIX") continue;
        return s;
    }
    return {};
}

Ref<NSString> fromUChars(const UChar* chars, int32_t length) {
    std::string out;
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    // Measures only: with no buffer, ICU stores the UTF-8 length in n and reports an overflow.
    // That expected error has to be reset, because ICU functions return at once when err already
    // holds a failure.
    u_strToUTF8(nullptr, 0, &n, chars, length, &err);
    out.resize(static_cast<size_t>(n));
    err = U_ZERO_ERROR;
    // The buffer has exactly n bytes and no room for a terminator; ICU reports that as a warning,
    // which U_SUCCESS accepts.
    u_strToUTF8(out.data(), n, nullptr, chars, length, &err);
    return U_SUCCESS(err) ? NSStr(out) : nullptr;
}

}  // namespace

struct NSLocale::Impl {
    static Ref<NSLocale> initWithLocaleIdentifier(NSLocale* self, NSString* identifier) {
        Ref<NSObject> me = objc::sendSuper(self, NSLocale::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->identifier_ = identifier ? identifier->utf8() : std::string();
        return objc::ref_cast<NSLocale>(me);
    }
    static Ref<NSLocale> localeWithLocaleIdentifier(id, NSString* identifier) {
        return NSLocale::allocInit(sel::initWithLocaleIdentifier, identifier);
    }
    static Ref<NSLocale> currentLocale(id) {
        {
            // The returned reference is taken while the lock is held, so a concurrent
            // setCurrentLocale cannot release the locale in between.
            std::lock_guard<std::mutex> lock(gLock);
            if (gCurrent) return gCurrent;
        }
        std::string name = environmentLocale();
        Ref<NSString> identifier = NSStr(name.empty() ? std::string("en_US") : name);
        return localeWithLocaleIdentifier(nullptr, identifier);
    }
    static Ref<NSString> localeIdentifier(NSLocale* self) { return NSStr(self->identifier_); }
    static Ref<NSString> currencyCode(NSLocale* self) {
        // Room for a three-letter currency code and its terminator.
        UChar code[4] = {};
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = ucurr_forLocale(self->identifier_.c_str(), code, 4, &err);
        if (U_FAILURE(err) || n <= 0) return nullptr;
        return fromUChars(code, n);
    }
    static Ref<NSString> description(NSLocale* self) {
        return NSString::stringWithFormat("<NSLocale %p> %s", static_cast<void*>(self), self->identifier_);
    }
};

OBJC_IMPLEMENTATION(NSLocale) {
    objc::methods(cls, {
        OBJC_METHOD(initWithLocaleIdentifier),
        OBJC_CLASS_METHOD(localeWithLocaleIdentifier),
        OBJC_CLASS_METHOD(currentLocale),
        OBJC_METHOD(localeIdentifier),
        OBJC_METHOD(currencyCode),
        OBJC_METHOD(description),
    });
}

Ref<NSLocale> NSLocale::currentLocale() { return objc::send(static_cast<id>(class_()), sel::currentLocale); }
Ref<NSLocale> NSLocale::localeWithLocaleIdentifier(const Ref<NSString>& identifier) {
    return objc::send(static_cast<id>(class_()), sel::localeWithLocaleIdentifier, identifier);
}
void NSLocale::setCurrentLocale(NSLocale* locale) {
    std::lock_guard<std::mutex> lock(gLock);
    gCurrent = locale;
}
