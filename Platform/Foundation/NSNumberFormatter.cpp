/*
 * Turns numbers into localized text and back through one ICU formatter per object, held in
 * engine_. The first conversion opens it from the current style and locale; changing either
 * deletes it, so the next conversion opens another. Text crosses between the strings' UTF-8 and
 * ICU's UTF-16 through two helpers. A formatter that cannot be opened, or a conversion that fails,
 * gives nil and raises nothing.
 */
#include "Foundation/NSNumberFormatter.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <cmath>
#include <limits>
#include <string>

#include "Foundation/NSObject+Foundation.h"

namespace {

std::u16string toUTF16(const std::string& s) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    // This first pass only measures: with no buffer ICU reports an overflow error along with the
    // length, so err is cleared before the real pass. Malformed bytes become U+FFFD instead of
    // failing the conversion.
    u_strFromUTF8WithSub(nullptr, 0, &n, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    std::u16string out(static_cast<size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), n, nullptr, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
    // The buffer has no room for ICU's terminator, which is a warning and not an error, so
    // U_SUCCESS still holds.
    return U_SUCCESS(err) ? out : std::u16string();
}

std::string toUTF8(const UChar* chars, int32_t length) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8(nullptr, 0, &n, chars, length, &err);
    std::string out(static_cast<size_t>(n), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), n, nullptr, chars, length, &err);
    return U_SUCCESS(err) ? out : std::string();
}

}  // namespace

// The ICU formatter, made for the style and locale on first use and again after either changes.
struct NSNumberFormatter::Engine {
    // Null when ICU could not open a formatter. The Engine is kept all the same, so opening is not
    // tried again until the style or locale changes.
    UNumberFormat* format = nullptr;
    ~Engine() {
        if (format) unum_close(format);
    }
    static UNumberFormat* open(unsigned long style, const std::string& locale) {
        UNumberFormatStyle icuStyle = style == NSNumberFormatterCurrencyStyle ? UNUM_CURRENCY
                                      : style == NSNumberFormatterPercentStyle ? UNUM_PERCENT
                                                                                 : UNUM_DECIMAL;
        UErrorCode err = U_ZERO_ERROR;
        UNumberFormat* f = unum_open(icuStyle, nullptr, 0, locale.c_str(), nullptr, &err);
        if (U_FAILURE(err)) return nullptr;
        // No style shares ICU's decimal pattern; turning off grouping and fraction digits makes
        // 2007 read "2007" and not "2,007".
        if (style == NSNumberFormatterNoStyle) {
            unum_setAttribute(f, UNUM_GROUPING_USED, 0);
            unum_setAttribute(f, UNUM_MAX_FRACTION_DIGITS, 0);
        }
        return f;
    }
};

NSNumberFormatter::~NSNumberFormatter() { delete engine_; }

struct NSNumberFormatter::Impl {
    using F = NSNumberFormatter;
    static UNumberFormat* engine(F* self) {
        if (!self->engine_) {
            // The current locale is read on first need and then kept, so later conversions use the
            // same one.
            if (!self->locale_) self->locale_ = NSLocale::currentLocale();
            self->engine_ = new Engine{Engine::open(self->style_, self->locale_->icuIdentifier())};
        }
        return self->engine_->format;
    }
    static void reset(F* self) {
        delete self->engine_;
        self->engine_ = nullptr;
    }
    static unsigned long numberStyle(F* self) { return self->style_; }
    static void setNumberStyle(F* self, unsigned long style) {
        self->style_ = style;
        reset(self);
    }
    static unsigned long formatterBehavior(F* self) { return self->behavior_; }
    static void setFormatterBehavior(F* self, unsigned long b) { self->behavior_ = b; }
    static Ref<NSLocale> locale(F* self) {
        if (!self->locale_) self->locale_ = NSLocale::currentLocale();
        return self->locale_;
    }
    static void setLocale(F* self, NSLocale* locale) {
        // A nil locale makes the next use pick up the current locale again.
        self->locale_ = locale;
        reset(self);
    }
    static Ref<NSString> stringFromNumber(F* self, NSNumber* number) {
        UNumberFormat* f = number ? engine(self) : nullptr;
        if (!f) return nullptr;
        UChar buffer[128];
        UErrorCode err = U_ZERO_ERROR;
        int32_t n;
        // Integers take the 64-bit path because a double would round those beyond 2^53.
        if (number->isFloatingPoint()) n = unum_formatDouble(f, number->doubleValue(), buffer, 128, nullptr, &err);
        else n = unum_formatInt64(f, number->longLongValue(), buffer, 128, nullptr, &err);
        if (U_FAILURE(err) || n > 128) return nullptr;
        return NSStr(toUTF8(buffer, n));
    }
    static Ref<NSNumber> numberFromString(F* self, NSString* text) {
        if (!text || text->utf8().empty()) return nullptr;
        UNumberFormat* f = engine(self);
        if (!f) return nullptr;
        std::u16string chars = toUTF16(text->utf8());
        int32_t pos = 0;
        UErrorCode err = U_ZERO_ERROR;
        double v = unum_parseDouble(f, chars.data(), static_cast<int32_t>(chars.size()), &pos, &err);
        // The parse must end exactly at the end of the text: "12abc" stops at position 2 of 5 and
        // gives nil.
        if (U_FAILURE(err) || pos != static_cast<int32_t>(chars.size()) || !std::isfinite(v)) return nullptr;
        // Below 9.0e15, under 2^53, a double holds whole numbers exactly, so the cast loses
        // nothing. "50%" in percent style parses to 0.5 and stays a double.
        if (v == std::floor(v) && std::fabs(v) < 9.0e15) return NSInt(static_cast<long>(v));
        return NSDouble(v);
    }
};

OBJC_IMPLEMENTATION(NSNumberFormatter) {
    objc::methods(cls, {
        OBJC_METHOD(numberStyle),
        OBJC_METHOD(setNumberStyle),
        OBJC_METHOD(formatterBehavior),
        OBJC_METHOD(setFormatterBehavior),
        OBJC_METHOD(locale),
        OBJC_METHOD(setLocale),
        OBJC_METHOD(stringFromNumber),
        OBJC_METHOD(numberFromString),
    });
}
