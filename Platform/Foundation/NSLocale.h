// NSLocale: a locale identifier ("en_US", "de_DE") and what the number formatters read of it (ICU).
//
// currentLocale is the user's locale: the one set with setCurrentLocale (for a process that sets
// its locale, and for tests), else the environment's LC_ALL, then LC_MONETARY, then LANG (without
// its ".encoding" and "@modifier" parts; "C" and "POSIX" count as unset), else "en_US".
#pragma once

#include "Foundation/NSString.h"

class OBJC_EXPORT NSLocale : public NSObject {
    OBJC_CLASS(NSLocale, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSLocale>(NSString*)> initWithLocaleIdentifier{"initWithLocaleIdentifier:"};
        // Class methods.
        static inline const objc::Sel<Ref<NSLocale>()> currentLocale{"currentLocale"};
        static inline const objc::Sel<Ref<NSLocale>(NSString*)> localeWithLocaleIdentifier{"localeWithLocaleIdentifier:"};
        static inline const objc::Sel<Ref<NSString>()> localeIdentifier{"localeIdentifier"};
        static inline const objc::Sel<Ref<NSString>()> currencyCode{"currencyCode"};
    };
    static Ref<NSLocale> currentLocale();
    static Ref<NSLocale> localeWithLocaleIdentifier(const Ref<NSString>& identifier);
    // Replaces the user's locale for the process (nil: back to the environment's).
    static void setCurrentLocale(NSLocale* locale);

    Ref<NSString> localeIdentifier() { return objc::send(this, sel::localeIdentifier); }
    Ref<NSString> currencyCode() { return objc::send(this, sel::currencyCode); }
    // The identifier as ICU takes it.
    const std::string& icuIdentifier() const { return identifier_; }

private:
    std::string identifier_;
};
