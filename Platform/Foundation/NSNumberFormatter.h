// NSNumberFormatter: numbers to text and text to numbers in a locale's conventions (ICU).
//
// Styles: none (whole numbers, no grouping: 2007), decimal (grouping, up to three fraction digits:
// 1,234.5), currency (the locale's currency: $3.50 in en_US, 3,50 € in de_DE) and percent. The
// locale is the current locale when the formatter is made, unless set. stringFromNumber: answers nil
// for nil. numberFromString: reads the whole text in the style and locale (an integer NSNumber when
// the value is whole, else a double) and answers nil for text that is not entirely a number, and
// for empty text. formatterBehavior is kept (the default and 10.4 behave alike).
#pragma once

#include "Foundation/NSLocale.h"
#include "Foundation/NSValue.h"

enum NSNumberFormatterStyle : unsigned long {
    NSNumberFormatterNoStyle = 0,
    NSNumberFormatterDecimalStyle = 1,
    NSNumberFormatterCurrencyStyle = 2,
    NSNumberFormatterPercentStyle = 3,
};

enum NSNumberFormatterBehavior : unsigned long {
    NSNumberFormatterBehaviorDefault = 0,
    NSNumberFormatterBehavior10_4 = 1040,
};

class OBJC_EXPORT NSNumberFormatter : public NSObject {
    OBJC_CLASS(NSNumberFormatter, NSObject)
public:
    ~NSNumberFormatter() override;
    struct sel : NSObject::sel {
        static inline const objc::Sel<unsigned long()> numberStyle{"numberStyle"};
        static inline const objc::Sel<void(unsigned long)> setNumberStyle{"setNumberStyle:"};
        static inline const objc::Sel<unsigned long()> formatterBehavior{"formatterBehavior"};
        static inline const objc::Sel<void(unsigned long)> setFormatterBehavior{"setFormatterBehavior:"};
        static inline const objc::Sel<Ref<NSLocale>()> locale{"locale"};
        static inline const objc::Sel<void(NSLocale*)> setLocale{"setLocale:"};
        static inline const objc::Sel<Ref<NSString>(NSNumber*)> stringFromNumber{"stringFromNumber:"};
        static inline const objc::Sel<Ref<NSNumber>(NSString*)> numberFromString{"numberFromString:"};
    };
    void setNumberStyle(unsigned long style) { objc::send(this, sel::setNumberStyle, style); }
    void setFormatterBehavior(unsigned long b) { objc::send(this, sel::setFormatterBehavior, b); }
    void setLocale(NSLocale* locale) { objc::send(this, sel::setLocale, locale); }
    Ref<NSString> stringFromNumber(NSNumber* n) { return objc::send(this, sel::stringFromNumber, n); }
    Ref<NSNumber> numberFromString(NSString* s) { return objc::send(this, sel::numberFromString, s); }

    struct Engine;  // the ICU formatter of the current style and locale

private:
    unsigned long style_ = NSNumberFormatterNoStyle, behavior_ = NSNumberFormatterBehaviorDefault;
    Ref<NSLocale> locale_;
    Engine* engine_ = nullptr;
};
