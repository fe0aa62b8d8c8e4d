/*
 * Holds a product's four fields behind run-time accessors and converts them to and from keyed
 * data. The factory and decoding both end in the same initialiser, which fills the fields and then
 * runs the superclass's init. Encoding and price formatting read the fields back by message, so an
 * overriding accessor is respected. Category names and plain keys share one lookup in the main
 * bundle's strings.
 */
#include "Search/Product.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSNumberFormatter.h"

namespace {
// Indexed by the integer value of CodingKeys, so the order must follow that enum: introPrice is 2
// and picks the third text. The same texts are the stored member names, so a changed spelling no
// longer reads data encoded before.
constexpr const char* kKeys[] = {"title", "yearIntroduced", "introPrice", "type"};
// Indexed by the raw ProductType, so the order is fixed as well: weddings is 2 and picks
// "WeddingsTitle".
constexpr const char* kTypeKeys[] = {"AllTitle", "BirthdaysTitle", "WeddingsTitle", "FuneralsTitle"};
}  // namespace

Ref<NSString> kzt::localizedString(std::string_view key) {
    Ref<NSString> k = NSStr(key);
    NSBundle* bundle = NSBundle::mainBundle();
    // Without a main bundle the text stays null, and the key itself is returned below.
    Ref<NSString> text = bundle ? bundle->localizedStringForKey(k, ""_ns, nullptr) : nullptr;
    return text ? text : k;
}

std::optional<Product::ProductType> Product::productType(long rawValue) {
    // The range is tested before the cast, so 3 becomes funerals while 4 and -1 give no value.
    if (rawValue < 0 || rawValue > 3) return std::nullopt;
    return static_cast<ProductType>(rawValue);
}

const char* Product::stringValue(CodingKeys key) { return kKeys[static_cast<int>(key)]; }

std::optional<Product::CodingKeys> Product::codingKey(std::string_view text) {
    // The match is exact, and the index found is the enum value: "yearIntroduced" matches at 1.
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (text == kKeys[i]) return static_cast<CodingKeys>(i);
    return std::nullopt;
}

Ref<Product> Product::decode(const foundation::Decoder& decoder) {
    foundation::KeyedDecodingContainer c = decoder.container();
    Ref<NSString> title = NSStr(c.decodeString(stringValue(CodingKeys::title)));
    int64_t year = c.decodeInt64(stringValue(CodingKeys::yearIntroduced));
    double price = c.decodeDouble(stringValue(CodingKeys::introPrice));
    int64_t type = c.decodeInt64(stringValue(CodingKeys::type));
    return allocInit(sel::initWithTitle_yearIntroduced_introPrice_type, title, static_cast<long>(year), price, static_cast<long>(type));
}

void Product::encode(foundation::Encoder& encoder) {
    foundation::KeyedEncodingContainer c = encoder.container();
    Ref<NSString> t = title();
    // A null title is written as an empty string. The temporary string behind the view lives until
    // the whole call ends, so the view stays valid while it is encoded.
    c.encode(stringValue(CodingKeys::title), std::string_view(t ? t->utf8() : std::string()));
    c.encode(stringValue(CodingKeys::yearIntroduced), static_cast<int64_t>(yearIntroduced()));
    c.encode(stringValue(CodingKeys::introPrice), introPrice());
    c.encode(stringValue(CodingKeys::type), static_cast<int64_t>(type()));
}

struct Product::Impl {
    static Ref<Product> initWithTitle_yearIntroduced_introPrice_type(Product* self, NSString* title, long year, double price, long type) {
        // stringWithString gives an immutable string, so a mutable one passed in can change later
        // without altering the title.
        self->title_ = title ? NSString::stringWithString(title) : nullptr;
        self->yearIntroduced_ = year;
        self->introPrice_ = price;
        self->type_ = type;
        return objc::ref_cast<Product>(objc::sendSuper(self, Product::class_(), NSObject::sel::init));
    }
    static Ref<NSString> title(Product* self) { return self->title_; }
    static void setTitle(Product* self, NSString* t) { self->title_ = t ? NSString::stringWithString(t) : nullptr; }
    static long yearIntroduced(Product* self) { return self->yearIntroduced_; }
    static void setYearIntroduced(Product* self, long v) { self->yearIntroduced_ = v; }
    static double introPrice(Product* self) { return self->introPrice_; }
    static void setIntroPrice(Product* self, double v) { self->introPrice_ = v; }
    static long type(Product* self) { return self->type_; }
    static void setType(Product* self, long v) { self->type_ = v; }
    static Ref<NSString> formattedIntroPrice(Product* self) {
        Ref<NSNumberFormatter> formatter = NSNumberFormatter::new_();
        formatter->setNumberStyle(NSNumberFormatterCurrencyStyle);
        formatter->setFormatterBehavior(NSNumberFormatterBehaviorDefault);
        Ref<NSNumber> price = NSDouble(objc::send(self, sel::introPrice));
        return formatter->stringFromNumber(price.get());
    }
    static Ref<NSString> productTypeNameForType(id, long type) {
        // The type may be any integer, so the index is bounded here: 7 or -1 falls back to entry
        // 0, "AllTitle".
        return kzt::localizedString(kTypeKeys[type >= 0 && type <= 3 ? type : 0]);
    }
};

OBJC_IMPLEMENTATION(Product) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(productTypeNameForType),
        OBJC_METHOD(title),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(yearIntroduced),
        OBJC_METHOD(setYearIntroduced),
        OBJC_METHOD(introPrice),
        OBJC_METHOD(setIntroPrice),
        OBJC_METHOD(type),
        OBJC_METHOD(setType),
        OBJC_METHOD(initWithTitle_yearIntroduced_introPrice_type),
        OBJC_METHOD(formattedIntroPrice),
    });
}
