/*
 * Gives a tab bar item's own properties as a list of descriptions and a lookup by name, and notes
 * at creation which convenience initialiser was used. The initialiser hooks store that name on the
 * item as an associated string, and the lookup reads it back later. The other values are read from
 * the live item when asked for, and some come from the appearance proxy when the item has none of
 * its own. The descriptions and the lookup share the same name constants, so a new property needs
 * an entry in both.
 */
#include "Encoders/Bars/UITabBarItem+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UIBarItem+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZTKeyValueReading.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIAppearance.h"

NSString* const KZTTabBarItemConvenienceInitSelectorStringPropertyName = "kztTabBarItemConvenienceInitSelectorString"_ns;
NSString* const KZTTabBarItemSelectedImagePropertyName = "kztTabBarItemSelectedImage"_ns;
NSString* const KZTTabBarItemImageRenderingModePropertyName = "kztTabBarItemImageRenderingMode"_ns;
NSString* const KZTTabBarItemSelectedImageRenderingModePropertyName = "kztTabBarItemSelectedImageRenderingMode"_ns;
NSString* const KZTTabBarItemSystemItemPropertyName = "kztTabBarItemSystemItem"_ns;
NSString* const KZTTabBarItemBadgeValuePropertyName = "kztTabBarItemBadgeValue"_ns;
NSString* const KZTTabBarItemTitlePositionAdjustmentPropertyName = "kztTabBarItemTitlePositionAdjustment"_ns;
NSString* const KZTTabBarItemBadgeColorPropertyName = "kztTabBarItemBadgeColor"_ns;
NSString* const KZTTabBarBadgeTextAttributesEncodedStringPropertyName = "kztTabBarBadgeTextAttributesEncodedString"_ns;

namespace {
using TI = UITabBarItem::sel;
namespace bars = kzt::bars;

// Asking the proxy with the item's own selectors gives the values set for tab bar items in
// general.
Ref<NSObject> tabProxy() { return UIAppearance::appearance(UITabBarItem::class_()); }

// Records the initialiser's name. It runs before the initialiser calls on, so when one recording
// initialiser reaches another the innermost name is the one that stays, as the renderer reads it.
void record(UITabBarItem* item, const objc::SelBase& initialiser) {
    // The item has not been initialised yet; an associated object can be set already because it is
    // kept outside the object's own fields.
    objc::send(item, UITabBarItem_KZT::sel::setKzt_convenienceInitSelectorString, NSStr(initialiser.name()));
}

// No image gives 0, the same number as UIImageRenderingModeAutomatic.
long renderingModeOf(const Ref<UIImage>& image) { return image ? long(objc::send(image.get(), UIImage::sel::renderingMode)) : 0; }
}  // namespace

struct UITabBarItem_KZT::Impl {
    static inline objc::Imp<Ref<NSObject>()> previousInit;
    static inline objc::Imp<Ref<UIBarItem>(NSCoder*)> previousInitWithCoder;
    static inline objc::Imp<Ref<UITabBarItem>(NSString*, UIImage*, long)> previousInitWithTitleImageTag;
    static inline objc::Imp<Ref<UITabBarItem>(NSString*, UIImage*, UIImage*)> previousInitWithTitleImageSelectedImage;
    static inline objc::Imp<Ref<UITabBarItem>(long, long)> previousInitWithSystemItem;

    // Registration happens in this hook and in the one for initWithCoder:; the three convenience
    // hooks only record a name.
    static Ref<NSObject> init(UITabBarItem* self) {
        ::kzt_setUpObservation(self);
        return previousInit(self, NSObject::sel::init);
    }
    static Ref<UIBarItem> initWithCoder(UITabBarItem* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, TI::initWithCoder, coder);
    }
    static Ref<UITabBarItem> initWithTitle_image_tag(UITabBarItem* self, NSString* title, UIImage* image, long tag) {
        record(self, TI::initWithTitle_image_tag);
        return previousInitWithTitleImageTag(self, TI::initWithTitle_image_tag, title, image, tag);
    }
    static Ref<UITabBarItem> initWithTitle_image_selectedImage(UITabBarItem* self, NSString* title, UIImage* image, UIImage* selected) {
        record(self, TI::initWithTitle_image_selectedImage);
        return previousInitWithTitleImageSelectedImage(self, TI::initWithTitle_image_selectedImage, title, image, selected);
    }
    // The system item's number is not recorded here; the lookup reads it from the item later by
    // key path.
    static Ref<UITabBarItem> initWithTabBarSystemItem_tag(UITabBarItem* self, long item, long tag) {
        record(self, TI::initWithTabBarSystemItem_tag);
        return previousInitWithSystemItem(self, TI::initWithTabBarSystemItem_tag, item, tag);
    }

    // Null for an item on which none of the three recording initialisers ran.
    static Ref<NSString> kzt_convenienceInitSelectorString(UITabBarItem* self) {
        return ref_cast<NSString>(objc::objc_getAssociatedObject(self, UITabBarItem_KZT::sel::kzt_convenienceInitSelectorString.sel()));
    }
    static void setKzt_convenienceInitSelectorString(UITabBarItem* self, NSString* name) {
        // Copied, so a mutable string changed later by the caller leaves the record as it was. The
        // key is the getter's selector, which the getter uses too.
        objc::objc_setAssociatedObject(self, UITabBarItem_KZT::sel::kzt_convenienceInitSelectorString.sel(), name, objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
    }

    static UIOffset kzt_titlePositionAdjustmentForTabBarItem(Class, id item) {
        UIOffset own = objc::send(item, TI::titlePositionAdjustment);
        // An offset counts as unset when both parts are 0: {0, -2} is the item's own, {0, 0} gives
        // the proxy's. An item set to zero on purpose therefore also reports the proxy's offset.
        if (own.horizontal == 0 && own.vertical == 0) return objc::send(tabProxy(), TI::titlePositionAdjustment);
        return own;
    }
    static Ref<UIColor> kzt_badgeColorForTabBarItem(Class, id item) {
        if (Ref<UIColor> own = objc::send(item, TI::badgeColor)) return own;
        // The proxy may have no colour either, and then the result is null.
        return objc::send(tabProxy(), TI::badgeColor);
    }
    static Ref<NSDictionary> kzt_badgeTextAttributesPerStateForBarItem(Class, id item) {
        // The getter is passed as a selector, so the same code reads an item or the proxy.
        return KZTAttributesPerState(item, TI::badgeTextAttributesForState);
    }
    static Ref<NSString> kzt_encodedBadgeTextAttributesForTabBarItem(Class self, id item) {
        Ref<NSObject> proxy = tabProxy();
        // The first source with a non-empty map wins whole; the two are not merged. If the item
        // has attributes for the normal state alone and the proxy for the selected state, only the
        // normal ones are encoded. The raw pointer to the proxy stays valid because the local
        // reference holds it through the loop.
        for (id source : {item, static_cast<id>(proxy.get())}) {
            Ref<NSDictionary> map = objc::send(self, UITabBarItem_KZT::sel::kzt_badgeTextAttributesPerStateForBarItem, source);
            if (map && map->count()) return kzt_encodedStringFromTextAttributesForState(map);
        }
        return nullptr;
    }

    // Its own nine entries, then the whole list of UIBarItem(KZT).
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        NSString* const mode = "UIImageRenderingMode"_ns;
        // The runtime type can keep an enum's name while the value itself is described as a plain
        // integer.
        auto integer = [](NSString* name, NSString* runtime) {
            return bars::describe(name, runtime, KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger);
        };
        Ref<NSArray> own = NSArray::of(
            bars::describeString(KZTTabBarItemConvenienceInitSelectorStringPropertyName),
            bars::describeImage(KZTTabBarItemSelectedImagePropertyName), integer(KZTTabBarItemImageRenderingModePropertyName, mode),
            integer(KZTTabBarItemSelectedImageRenderingModePropertyName, mode), integer(KZTTabBarItemSystemItemPropertyName, "NSInteger"_ns),
            bars::describeString(KZTTabBarItemBadgeValuePropertyName), bars::describeOffset(KZTTabBarItemTitlePositionAdjustmentPropertyName),
            bars::describeColor(KZTTabBarItemBadgeColorPropertyName),
            bars::describeString(KZTTabBarBadgeTextAttributesEncodedStringPropertyName));
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITabBarItem::class_());
        // The receiver's entries come first, so swapping the two lists would change the order of
        // the properties.
        return own->arrayByAddingObjectsFromArray(base);
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* item = objc::dyn<UITabBarItem>(static_cast<NSObject*>(object));
        // An object of another class goes to the base lookup, so the lines below can use item
        // without a check.
        if (!item) return KZTBaseValueForProperty(self, UITabBarItem::class_(), name, object);
        if (name == KZTTabBarItemConvenienceInitSelectorStringPropertyName) return objc::send(item, UITabBarItem_KZT::sel::kzt_convenienceInitSelectorString);
        if (name == KZTTabBarItemSelectedImagePropertyName) return objc::send(item, TI::selectedImage);
        if (name == KZTTabBarItemImageRenderingModePropertyName) return NSInt(renderingModeOf(objc::send(item, TI::image)));
        if (name == KZTTabBarItemSelectedImageRenderingModePropertyName) return NSInt(renderingModeOf(objc::send(item, TI::selectedImage)));
        if (name == KZTTabBarItemSystemItemPropertyName) {
            // Null, not 0, when the key path gives no number: 0 is itself a system item,
            // UITabBarSystemItemMore.
            auto number = objc::dyn<NSNumber>(KZTValueForKeyPath(item, "systemItem"_ns));
            return number ? NSInt(number->integerValue()) : nullptr;
        }
        if (name == KZTTabBarItemBadgeValuePropertyName) return objc::send(item, TI::badgeValue);
        // Sent to the class as a message, with the fallback to the proxy done there, so a subclass
        // that overrides the class method changes this value too.
        if (name == KZTTabBarItemTitlePositionAdjustmentPropertyName)
            return bars::boxOffset(objc::send(self, UITabBarItem_KZT::sel::kzt_titlePositionAdjustmentForTabBarItem, object));
        if (name == KZTTabBarItemBadgeColorPropertyName) return objc::send(self, UITabBarItem_KZT::sel::kzt_badgeColorForTabBarItem, object);
        if (name == KZTTabBarBadgeTextAttributesEncodedStringPropertyName)
            return objc::send(self, UITabBarItem_KZT::sel::kzt_encodedBadgeTextAttributesForTabBarItem, object);
        return KZTBaseValueForProperty(self, UITabBarItem::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UITabBarItem, KZT) {
    using Impl = UITabBarItem_KZT::Impl;
    // Each previous implementation is called with the signature its field declares, so field, hook
    // and selector must belong together in every line here.
    Impl::previousInit = KZTReplaceMethod<&Impl::init>(cls, NSObject::sel::init);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, TI::initWithCoder);
    Impl::previousInitWithTitleImageTag = KZTReplaceMethod<&Impl::initWithTitle_image_tag>(cls, TI::initWithTitle_image_tag);
    Impl::previousInitWithTitleImageSelectedImage =
        KZTReplaceMethod<&Impl::initWithTitle_image_selectedImage>(cls, TI::initWithTitle_image_selectedImage);
    Impl::previousInitWithSystemItem = KZTReplaceMethod<&Impl::initWithTabBarSystemItem_tag>(cls, TI::initWithTabBarSystemItem_tag);
}

OBJC_CATEGORY(UITabBarItem, KZT) {
    using Impl = UITabBarItem_KZT::Impl;
    using sel = UITabBarItem_KZT::sel;
    // The value helpers are class methods because the lookup runs on the class and gets the item
    // as an argument.
    objc::methods(cls, {
        OBJC_METHOD(kzt_convenienceInitSelectorString),
        OBJC_METHOD(setKzt_convenienceInitSelectorString),
        OBJC_CLASS_METHOD(kzt_titlePositionAdjustmentForTabBarItem),
        OBJC_CLASS_METHOD(kzt_badgeColorForTabBarItem),
        OBJC_CLASS_METHOD(kzt_badgeTextAttributesPerStateForBarItem),
        OBJC_CLASS_METHOD(kzt_encodedBadgeTextAttributesForTabBarItem),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
