// Predicates evaluated through key-value coding, the format language, filtering; number formatters
// and locales.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSNumberFormatter.h"
#include "Foundation/NSPredicate.h"
#include "support/TestNames.h"

// A record whose fields key-value coding reads by name.
class PredicateRecord : public NSObject {
    OBJC_CLASS(PredicateRecord, NSObject)
public:
    // Typed selectors, one for each readable field. The strings are the keys that the format
    // strings use, so renaming one breaks the formats that mention it.
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<long()> year{"year"};
        static inline const objc::Sel<double()> price{"price"};
        static inline const objc::Sel<Ref<NSArray>()> tags{"tags"};
    };
    // Builds a record with the given fields and always the same two tags. The collection rows of
    // kFormats depend on those tags being "red" and "gift".
    static Ref<PredicateRecord> make(std::string_view name, long year, double price) {
        Ref<PredicateRecord> r = new_();
        r->name_ = NSStr(name);
        r->year_ = year;
        r->price_ = price;
        r->tags_ = NSArray::of("red"_ns, "gift"_ns);
        return r;
    }

private:
    Ref<NSString> name_;
    long year_ = 0;
    double price_ = 0;
    Ref<NSArray> tags_;
};

// The accessor bodies, written as static functions that take the object explicitly. As a nested
// struct it may read the record's private fields.
struct PredicateRecord::Impl {
    static Ref<NSString> name(PredicateRecord* self) { return self->name_; }
    static long year(PredicateRecord* self) { return self->year_; }
    static double price(PredicateRecord* self) { return self->price_; }
    static Ref<NSArray> tags(PredicateRecord* self) { return self->tags_; }
};

OBJC_IMPLEMENTATION(PredicateRecord) {
    // Registers the four accessors with the class, so key-value coding can find them by name.
    // "missingLink" is deliberately not among them.
    objc::methods(cls, {OBJC_METHOD(name), OBJC_METHOD(year), OBJC_METHOD(price), OBJC_METHOD(tags)});
}

namespace {

// One row of the format table. `what` describes the case and also supplies the name of the
// generated test, so it should differ from row to row.
struct PredicateFormatCase {
    const char* what;
    const char* format;
    bool expected;
};

// Evaluated against the record ("Crème Brûlée", 2007, 25.0).
const PredicateFormatCase kFormats[] = {
    {"equal integer", "year == 2007", true},
    {"equal with a single equals sign", "year = 2007", true},
    {"integer equals a whole double", "price == 25", true},
    {"not equal", "year != 2007", false},
    {"ordering", "year > 2000 AND year <= 2007", true},
    {"reversed ordering operator", "year =< 2006", false},
    {"self key path", "SELF.year == 2007", true},
    {"contains is case sensitive", "name CONTAINS 'crème'", false},
    {"contains ignoring case", "name CONTAINS[c] 'CRÈME'", true},
    {"contains ignoring diacritics", "name CONTAINS[d] 'Creme'", true},
    {"diacritics alone still mind case", "name CONTAINS[d] 'creme'", false},
    {"contains ignoring case and diacritics", "name CONTAINS[cd] 'creme brulee'", true},
    {"an empty string is not contained", "name CONTAINS ''", false},
    {"begins with", "name BEGINSWITH 'Crè'", true},
    {"ends with", "name ENDSWITH[cd] 'LEE'", true},
    {"collection contains", "tags CONTAINS 'gift'", true},
    {"in a collection", "'red' IN tags", true},
    {"or", "year == 1999 OR name == 'Crème Brûlée'", true},
    {"not", "NOT (year == 2007)", false},
    {"bang", "!(year == 2006)", true},
    {"a string never equals a number", "name == 2007", false},
    {"nil key path", "missingLink == nil", false},
    {"true predicate", "TRUEPREDICATE", true},
    {"parentheses group", "(year == 1 OR year == 2007) AND (price < 30)", true},
};

class PredicateFormats : public ::testing::TestWithParam<PredicateFormatCase> {};

TEST_P(PredicateFormats, EvaluateAgainstKeyValueCoding) {
    const PredicateFormatCase& c = GetParam();
    Ref<PredicateRecord> record = PredicateRecord::make("Crème Brûlée", 2007, 25.0);
    // This row takes its own path because evaluating it throws instead of giving an answer. Its
    // `expected` value is therefore never compared.
    if (std::string_view(c.format).find("missingLink") != std::string_view::npos) {
        // An unknown key raises, as key-value coding does.
        EXPECT_THROW(NSPredicate::predicateWithFormat(c.format)->evaluateWithObject(record.get()), objc::Exception);
        return;
    }
    Ref<NSPredicate> p = NSPredicate::predicateWithFormat(c.format);
    // On failure the message shows the format as written beside the predicate printed back, which
    // helps to tell a parsing mistake from an evaluation mistake.
    EXPECT_EQ(p->evaluateWithObject(record.get()), c.expected) << c.format << " -> " << p->predicateFormat()->utf8();
}

// Makes a separate test of each row, so one failing format does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, PredicateFormats, ::testing::ValuesIn(kFormats), test_support::NameFromWhat());

}  // namespace

TEST(Predicate, ArgumentsFillTheFormatInOrder) {
    Ref<PredicateRecord> record = PredicateRecord::make("Tulip", 1997, 39.99);
    // The argument is written 1997L because %ld reads a long.
    EXPECT_TRUE(NSPredicate::predicateWithFormat("(SELF.year == %ld)", 1997L)->evaluateWithObject(record.get()));
    // %K inserts a key path and %@ a constant. "name" is therefore looked up on the record, while
    // "Tulip" is compared as text without quotes in the format.
    EXPECT_TRUE(NSPredicate::predicateWithFormat("%K == %@", "name", "Tulip")->evaluateWithObject(record.get()));
    EXPECT_FALSE(NSPredicate::predicateWithFormat("price < %f", 10.0)->evaluateWithObject(record.get()));
    EXPECT_THROW(NSPredicate::predicateWithFormat("year == %ld"), objc::Exception);  // no argument given
    // In order: nothing, a missing right side, a missing operator, an open parenthesis, an open
    // quote, an unknown operator and an unknown option letter. Each has to throw while the format
    // is parsed, before there is any object to evaluate.
    for (const char* bad : {"", "year ==", "year 2007", "(year == 1", "year == 'open", "year ~ 3", "name CONTAINS[x] 'a'"})
        EXPECT_THROW(NSPredicate::predicateWithFormat(bad), objc::Exception) << bad;
}

TEST(Predicate, BuiltPredicatesCombineAndFilter) {
    Ref<NSExpression> name = NSExpression::expressionForKeyPath("name"_ns);
    // Builds "name CONTAINS[cd] text" from its parts instead of from a format. All the predicates
    // made here share the one key path expression.
    auto contains = [&](const char* text) {
        return NSComparisonPredicate::predicate(name, NSExpression::expressionForConstantValue(NSStr(text)), NSDirectPredicateModifier,
                                                NSContainsPredicateOperatorType,
                                                NSCaseInsensitivePredicateOption | NSDiacriticInsensitivePredicateOption);
    };
    Ref<NSArray> records = NSArray::of(PredicateRecord::make("Red Rose", 2010, 24.99), PredicateRecord::make("White Rose", 2012, 24.99),
                                       PredicateRecord::make("Carnation Red", 2006, 23.99));
    Ref<NSPredicate> redOrWhite = NSCompoundPredicate::orPredicate(NSArray::of(contains("RED"), contains("white")));
    // Each record's name holds "red" or "white" in some case, so the OR keeps all three.
    EXPECT_EQ(filteredArrayUsingPredicate(records.get(), redOrWhite.get())->count(), 3u);
    Ref<NSPredicate> redRose = NSCompoundPredicate::andPredicate(NSArray::of(contains("red"), contains("rose")));
    // "White Rose" lacks "red" and "Carnation Red" lacks "rose", so only the first record passes
    // both parts.
    Ref<NSArray> kept = filteredArrayUsingPredicate(records.get(), redRose.get());
    ASSERT_EQ(kept->count(), 1u);
    // Compares addresses: filtering returns the records themselves and not copies.
    EXPECT_EQ(kept->items()[0].get(), records->items()[0].get());
    // The empty compounds: AND of nothing holds, OR of nothing does not.
    EXPECT_TRUE(NSCompoundPredicate::andPredicate(NSArray::array())->evaluateWithObject(records->items()[0].get()));
    EXPECT_FALSE(NSCompoundPredicate::orPredicate(NSArray::array())->evaluateWithObject(records->items()[0].get()));
    // The printed form puts the options in brackets after the operator, uses double quotes for
    // strings and joins the parts without parentheses.
    EXPECT_EQ(redRose->predicateFormat()->utf8(), "name CONTAINS[cd] \"red\" AND name CONTAINS[cd] \"rose\"");
}

namespace {

struct CurrencyCase {
    const char* what;
    const char* locale;
    double value;
    const char* expected;
};

// The special characters are escaped because they are hard to tell apart on screen: a no-break
// space stands before the euro sign, and the yen sign is the full-width one.
const CurrencyCase kCurrencies[] = {
    {"United States", "en_US", 3.5, "$3.50"},
    {"Germany", "de_DE", 3.5, "3,50\u00a0\u20ac"},
    {"Japan has no fraction digits", "ja_JP", 1234, "\uffe51,234"},
    {"United Kingdom groups thousands", "en_GB", 1234.5, "\u00a31,234.50"},
};

class CurrencyText : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(CurrencyText, FollowsTheLocale) {
    const CurrencyCase& c = GetParam();
    Ref<NSNumberFormatter> f = NSNumberFormatter::new_();
    f->setNumberStyle(NSNumberFormatterCurrencyStyle);
    // The locale is held in a local of its own, since the formatter is given only a plain pointer
    // to it. The number below is treated likewise.
    Ref<NSLocale> locale = NSLocale::localeWithLocaleIdentifier(NSStr(c.locale));
    f->setLocale(locale.get());
    Ref<NSNumber> n = NSDouble(c.value);
    EXPECT_EQ(f->stringFromNumber(n.get())->utf8(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CurrencyText, ::testing::ValuesIn(kCurrencies), test_support::NameFromWhat());

}  // namespace

TEST(NumberFormatter, NoStyleReadsWholeNumbersAndRefusesText) {
    Ref<NSNumberFormatter> f = NSNumberFormatter::new_();
    Ref<NSLocale> us = NSLocale::localeWithLocaleIdentifier("en_US"_ns);
    f->setLocale(us.get());
    f->setNumberStyle(NSNumberFormatterNoStyle);
    Ref<NSNumber> year = f->numberFromString("2007"_ns);
    ASSERT_TRUE(year);
    // Without a style, digits alone must give an integer, not a double that happens to be whole.
    EXPECT_FALSE(year->isFloatingPoint());
    EXPECT_EQ(year->integerValue(), 2007);
    Ref<NSNumber> negative = f->numberFromString("-25"_ns);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->integerValue(), -25);
    // The whole text has to be a number. Leading digits are not enough, as in "12abc", and a space
    // at either end is also refused.
    for (const char* text : {"", "red", "20x7", "2007 ", " 2007", "12abc"}) {
        Ref<NSString> s = NSStr(text);
        EXPECT_FALSE(f->numberFromString(s.get())) << text;
    }
    Ref<NSNumber> big = NSInt(1234567);
    EXPECT_EQ(f->stringFromNumber(big.get())->utf8(), "1234567");  // no grouping
}

TEST(NumberFormatter, CurrentLocaleComesFromTheSettingThenTheEnvironment) {
    Ref<NSLocale> de = NSLocale::localeWithLocaleIdentifier("de_DE"_ns);
    NSLocale::setCurrentLocale(de.get());
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier()->utf8(), "de_DE");
    EXPECT_EQ(NSLocale::currentLocale()->currencyCode()->utf8(), "EUR");
    Ref<NSNumberFormatter> f = NSNumberFormatter::new_();
    f->setNumberStyle(NSNumberFormatterCurrencyStyle);
    Ref<NSNumber> n = NSDouble(1);
    EXPECT_EQ(f->stringFromNumber(n.get())->utf8(), "1,00\u00a0\u20ac");
    // Clearing the explicit setting lets the environment decide again, which the rest of the test
    // needs. It also keeps the German locale from reaching later tests.
    NSLocale::setCurrentLocale(nullptr);
    // The environment, put back as it was at the end.
    struct Saved {
        std::string name;
        // Empty when the variable was not set, which differs from being set to an empty string;
        // the loop at the end unsets the first kind and restores the second.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        const char* v = std::getenv(name);
        // The value is copied at once, because the setenv calls below may invalidate the pointer
        // that getenv returned.
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    // Only LC_ALL has been changed at this point, so it wins over whatever the other two hold, and
    // its ".UTF-8" suffix is not part of the identifier.
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier()->utf8(), "fr_FR");
    ::setenv("LC_ALL", "C", 1);
    ::unsetenv("LC_MONETARY");
    ::unsetenv("LANG");
    // "C" names no real locale, and with the other two variables unset there is nothing further to
    // consult, so the default en_US is used.
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier()->utf8(), "en_US");
    for (const Saved& s : saved) {
        if (s.value) ::setenv(s.name.c_str(), s.value->c_str(), 1);
        else ::unsetenv(s.name.c_str());
    }
}
