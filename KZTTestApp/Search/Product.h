// One product of the search screens' sample list: a title, the year it was introduced, its
// introductory price and its category (the raw value of Product::ProductType, any integer). The
// fields are runtime properties, so key-value coding and predicates read them by name ("title",
// "yearIntroduced", "introPrice", "type"). Keyed encoding writes exactly those four members; decoding
// needs all four (foundation::DecodingError otherwise) and stores "type" unchecked.
#pragma once

#include <optional>
#include <string>

#include "Foundation/JSONCoding.h"
#include "Foundation/NSString.h"

class Product : public NSObject {
    OBJC_CLASS(Product, NSObject)
public:
    enum class ProductType : long { all = 0, birthdays = 1, weddings = 2, funerals = 3 };
    static std::optional<ProductType> productType(long rawValue);  // none outside 0...3

    // The names of the fields, for keyed coding (CodingKeys) and for the predicates' key paths
    // (ExpressionKeys): the same four texts.
    enum class CodingKeys { title, yearIntroduced, introPrice, type };
    using ExpressionKeys = CodingKeys;
    static const char* stringValue(CodingKeys key);
    static std::optional<CodingKeys> codingKey(std::string_view text);

    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<Product>(NSString*, long, double, long)> initWithTitle_yearIntroduced_introPrice_type{
            "initWithTitle:yearIntroduced:introPrice:type:"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<long()> yearIntroduced{"yearIntroduced"};
        static inline const objc::Sel<void(long)> setYearIntroduced{"setYearIntroduced:"};
        static inline const objc::Sel<double()> introPrice{"introPrice"};
        static inline const objc::Sel<void(double)> setIntroPrice{"setIntroPrice:"};
        static inline const objc::Sel<long()> type{"type"};
        static inline const objc::Sel<void(long)> setType{"setType:"};
        static inline const objc::Sel<Ref<NSString>()> formattedIntroPrice{"formattedIntroPrice"};
        // Class method.
        static inline const objc::Sel<Ref<NSString>(long)> productTypeNameForType{"productTypeNameForType:"};
    };

    static Ref<Product> product(const Ref<NSString>& title, long yearIntroduced, double introPrice, ProductType type) {
        return allocInit(sel::initWithTitle_yearIntroduced_introPrice_type, title, yearIntroduced, introPrice, static_cast<long>(type));
    }
    // Decodes {"title", "yearIntroduced", "introPrice", "type"} (throws foundation::DecodingError).
    static Ref<Product> decode(const foundation::Decoder& decoder);
    void encode(foundation::Encoder& encoder);

    Ref<NSString> title() { return objc::send(this, sel::title); }
    long yearIntroduced() { return objc::send(this, sel::yearIntroduced); }
    double introPrice() { return objc::send(this, sel::introPrice); }
    long type() { return objc::send(this, sel::type); }
    // The price in the currency of the user's locale ($3.50 in en_US); nil when it cannot be written.
    Ref<NSString> formattedIntroPrice() { return objc::send(this, sel::formattedIntroPrice); }
    // The localised name of a category ("AllTitle", "BirthdaysTitle", "WeddingsTitle",
    // "FuneralsTitle" in the default strings table; the key itself where the table has none).
    static Ref<NSString> productTypeName(ProductType type) {
        return objc::send(static_cast<id>(class_()), sel::productTypeNameForType, static_cast<long>(type));
    }

private:
    Ref<NSString> title_;
    long yearIntroduced_ = 0;
    double introPrice_ = 0;
    long type_ = 0;
};

// The app's localised text of a key: the main bundle's default strings table, the key itself when
// the table lacks it.
namespace kzt {
Ref<NSString> localizedString(std::string_view key);
}  // namespace kzt
