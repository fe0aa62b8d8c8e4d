/*
 * Makes bar items part of the dump: two replaced initialisers register new items, and a
 * description list and a value getter report their properties by name. Title text attributes take
 * the longest path: the getter sends the class operation for the encoded string, which builds a
 * per-state map for the item and then for the appearance proxies, and encodes the first map that
 * is not empty. The initialisers' previous bodies live in static members that must be filled at
 * load, because the replacements call through them.
 */
#include "Encoders/Bars/UIBarItem+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Encoders/Values/UIControl+KZTStateLists.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UITabBarItem.h"

NSString* const KZTBarItemEnabledPropertyName = "kztBarItemEnabled"_ns;
NSString* const KZTBarItemTitlePropertyName = "kztBarItemTitle"_ns;
NSString* const KZTBarItemImagePropertyName = "kztBarItemImage"_ns;
NSString* const KZTBarItemLandscapeImagePhonePropertyName = "kztBarItemLandscapeImagePhone"_ns;
NSString* const KZTBarItemLargeContentSizeImagePropertyName = "kztBarItemLargeContentSizeImage"_ns;
NSString* const KZTBarItemImageInsetsPropertyName = "kztBarItemImageInsets"_ns;
NSString* const KZTBarItemLandscapeImagePhoneInsetsPropertyName = "kztBarItemLandscapeImagePhoneInsets"_ns;
NSString* const KZTBarItemLargeContentSizeImageInsetsPropertyName = "kztBarItemLargeContentSizeImageInsets"_ns;
NSString* const KZTBarItemTitleTextAttributesEncodedStringPropertyName = "kztBarItemTitleTextAttributesEncodedString"_ns;

namespace {
using BI = UIBarItem::sel;
namespace bars = kzt::bars;
}  // namespace

// Asks the object once per listed state and keys the answers by the state's NSNumber. The result
// is never null, so an empty map is the sign that nothing was set.
Ref<NSDictionary> KZTAttributesPerState(id object, const objc::Sel<Ref<NSDictionary>(unsigned long)>& getter) {
    Ref<NSMutableDictionary> map = NSMutableDictionary::dictionary();
    if (!object) return map;
    for (auto* state : KZTControlStatesForTextAttributes()->of<NSNumber>()) {
        Ref<NSDictionary> attributes = objc::send(object, getter, state->unsignedIntegerValue());
        // Empty answers are left out so that the map's count tells whether there is anything to
        // encode. An object with attributes for state 0 and an empty dictionary for state 1 gives
        // a map with the single key 0.
        if (attributes && attributes->count()) map->setObject(attributes, state);
    }
    return map;
}

struct UIBarItem_KZT::Impl {
    // Both pointers are set by the load category below from what KZTReplaceMethod returns. They
    // are shared by all bar items.
    static inline objc::Imp<Ref<NSObject>()> previousInit;
    static inline objc::Imp<Ref<UIBarItem>(NSCoder*)> previousInitWithCoder;
    static Ref<NSObject> init(UIBarItem* self) {
        ::kzt_setUpObservation(self);
        // Calls the stored body directly; sending init again would dispatch to this replacement
        // and recurse without end.
        return previousInit(self, NSObject::sel::init);
    }
    static Ref<UIBarItem> initWithCoder(UIBarItem* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, BI::initWithCoder, coder);
    }

    static Ref<NSDictionary> kzt_titleTextAttributesPerStateForBarItem(Class, id item) {
        return KZTAttributesPerState(item, BI::titleTextAttributesForState);
    }
    // The item's own map, else (tab bar items) the tab bar item proxy's, else the bar item proxy's.
    static Ref<NSString> kzt_encodedTitleTextAttributesForBarItem(Class self, id item) {
        // A null item is accepted: its map comes out empty, the tab bar test is skipped, and the
        // bar item proxy decides the result.
        std::vector<Ref<NSObject>> sources{Ref<NSObject>(static_cast<NSObject*>(item))};
        // The position in the vector is the precedence, so the narrower tab bar item proxy has to
        // go in before the general one.
        if (item && objc::isKindOf(item, UITabBarItem::class_())) sources.push_back(UIAppearance::appearance(UITabBarItem::class_()));
        sources.push_back(UIAppearance::appearance(UIBarItem::class_()));
        for (auto& source : sources) {
            Ref<NSDictionary> map = objc::send(self, sel::kzt_titleTextAttributesPerStateForBarItem, source.get());
            // The first map with an entry ends the search and maps are not merged. If the item
            // sets only state 0 and a proxy sets state 1, the encoded string holds state 0 alone.
            if (map && map->count()) return kzt_encodedStringFromTextAttributesForState(map);
        }
        return nullptr;
    }

    // Each entry has a matching branch in kzt_valueForPropertyWithName_onObject. A name added here
    // without one there would be listed but read as nil.
    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        NSString* const insets = "UIEdgeInsets"_ns;
        return NSArray::of(
            bars::describe(KZTBarItemEnabledPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool),
            bars::describeString(KZTBarItemTitlePropertyName), bars::describeImage(KZTBarItemImagePropertyName),
            bars::describeImage(KZTBarItemLandscapeImagePhonePropertyName),
            bars::describeImage(KZTBarItemLargeContentSizeImagePropertyName),
            bars::describe(KZTBarItemImageInsetsPropertyName, insets, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4),
            bars::describe(KZTBarItemLandscapeImagePhoneInsetsPropertyName, insets, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4),
            bars::describe(KZTBarItemLargeContentSizeImageInsetsPropertyName, insets, KZTLogicalPropertyTypeInsets,
                           KZTPropertyFormatCGf4),
            bars::describeString(KZTBarItemTitleTextAttributesEncodedStringPropertyName));
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // The cast is checked, so an object that is not a bar item gets nil whatever the name.
        auto* item = objc::dyn<UIBarItem>(static_cast<NSObject*>(object));
        if (!item) return nil;
        // Names are compared by address, not by text: a match needs the constant itself, as used
        // in the description list. Plain values such as this flag are boxed because the result has
        // to be an object.
        if (name == KZTBarItemEnabledPropertyName) return NSBool(objc::send(item, BI::isEnabled));
        if (name == KZTBarItemTitlePropertyName) return objc::send(item, BI::title);
        if (name == KZTBarItemImagePropertyName) return objc::send(item, BI::image);
        if (name == KZTBarItemLandscapeImagePhonePropertyName) return objc::send(item, BI::landscapeImagePhone);
        if (name == KZTBarItemLargeContentSizeImagePropertyName) return objc::send(item, BI::largeContentSizeImage);
        if (name == KZTBarItemImageInsetsPropertyName) return bars::boxInsets(objc::send(item, BI::imageInsets));
        if (name == KZTBarItemLandscapeImagePhoneInsetsPropertyName) return bars::boxInsets(objc::send(item, BI::landscapeImagePhoneInsets));
        if (name == KZTBarItemLargeContentSizeImageInsetsPropertyName)
            return bars::boxInsets(objc::send(item, BI::largeContentSizeImageInsets));
        // Because of the proxy fallback, a value here does not prove that the item itself carries
        // attributes.
        if (name == KZTBarItemTitleTextAttributesEncodedStringPropertyName)
            return objc::send(self, sel::kzt_encodedTitleTextAttributesForBarItem, object);
        return nil;
    }
};

// Done at load so that the hooks are in place early: an item initialised before the replacement
// would not be registered by it. An item decoded from an archive comes in through initWithCoder,
// hence the second hook.
OBJC_CATEGORY_LOAD(UIBarItem, KZT) {
    using Impl = UIBarItem_KZT::Impl;
    Impl::previousInit = KZTReplaceMethod<&Impl::init>(cls, NSObject::sel::init);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, BI::initWithCoder);
}

OBJC_CATEGORY(UIBarItem, KZT) {
    using Impl = UIBarItem_KZT::Impl;
    using sel = UIBarItem_KZT::sel;
    // Conformance is added at run time because the class belongs to the platform. Subclasses such
    // as UITabBarItem inherit it along with the class methods.
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_titleTextAttributesPerStateForBarItem),
        OBJC_CLASS_METHOD(kzt_encodedTitleTextAttributesForBarItem),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
