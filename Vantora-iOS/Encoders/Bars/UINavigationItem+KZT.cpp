/*
 * Registers navigation items as they are created and reports their state by property name. At load
 * time the three initialisers are replaced; each replacement first sets up observation for the
 * item and then forwards to the implementation that was there before. Later, a caller takes the
 * description list and asks the value getter for each name in turn. Unlike the appearance
 * categories, this one has no base list to add and no base lookup to fall back on, so an unknown
 * name or a foreign object ends in nil. Plain settings are returned even at their default values;
 * only the appearances are filtered.
 */
#include "Encoders/Bars/UINavigationItem+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"
#include "Encoders/Bars/UINavigationBar+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Support/KZTKeyValueReading.h"
#include "Support/KZT_Swizzle.h"

// The value getter tests these by pointer, so lookups must use the constant objects and not equal
// text.
NSString* const KZTHidesSearchBarWhenScrollingPropertyName = "kztHidesSearchBarWhenScrolling"_ns;
NSString* const KZTLargeTitleDisplayModePropertyName = "kztLargeTitleDisplayMode"_ns;
NSString* const KZTTitlePropertyName = "kztTitle"_ns;
NSString* const KZTTitleViewItemIDPropertyName = "kztTitleViewItemID"_ns;
NSString* const KZTPromptPropertyName = "kztPrompt"_ns;
NSString* const KZTBackBarButtonItemPropertyName = "kztBackBarButtonItem"_ns;
NSString* const KZTBackButtonTitlePropertyName = "kztBackButtonTitle"_ns;
NSString* const KZTHidesBackButtonPropertyName = "kztHidesBackButton"_ns;
NSString* const KZTBackButtonDisplayModePropertyName = "kztBackButtonDisplayMode"_ns;
NSString* const KZTSearchControllerPropertyName = "kztSearchController"_ns;

namespace {
using NI = UINavigationItem::sel;
namespace bars = kzt::bars;
}  // namespace

struct UINavigationItem_KZT::Impl {
    // The implementations that were in place before the hooks, shared by all navigation items.
    // They are filled once in the load block below and must be set before a hook runs, since every
    // hook ends by calling one.
    static inline objc::Imp<Ref<NSObject>()> previousInit;
    static inline objc::Imp<Ref<UINavigationItem>(NSCoder*)> previousInitWithCoder;
    static inline objc::Imp<Ref<UINavigationItem>(NSString*)> previousInitWithTitle;
    // If one of the earlier initialisers itself sends another of the three hooked messages to the
    // item, registration runs again for the same object, so kzt_setUpObservation has to cope with
    // repeated calls.
    static Ref<NSObject> init(UINavigationItem* self) {
        ::kzt_setUpObservation(self);
        // The stored implementation is a bare function, so the receiver and the selector are
        // passed explicitly. Sending init as a message here would enter this hook again and
        // recurse without end.
        return previousInit(self, NSObject::sel::init);
    }
    static Ref<UINavigationItem> initWithCoder(UINavigationItem* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, NI::initWithCoder, coder);
    }
    static Ref<UINavigationItem> initWithTitle(UINavigationItem* self, NSString* title) {
        ::kzt_setUpObservation(self);
        return previousInitWithTitle(self, NI::initWithTitle, title);
    }

    // The class argument is unnamed because nothing is inherited into this list: a subclass gets
    // the same fourteen entries.
    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        // Shortens the two boolean rows, which differ only in name.
        auto boolean = [](NSString* name) { return bars::describe(name, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool); };
        return NSArray::of(
            boolean(KZTHidesSearchBarWhenScrollingPropertyName),
            bars::describe(KZTLargeTitleDisplayModePropertyName, "UINavigationItemLargeTitleDisplayMode"_ns, KZTLogicalPropertyTypeEnum,
                           KZTPropertyFormatInteger),
            bars::describeString(KZTStandardAppearanceItemIDPropertyName), bars::describeString(KZTCompactAppearanceItemIDPropertyName),
            bars::describeString(KZTScrollEdgeAppearanceItemIDPropertyName), bars::describeString(KZTCompactScrollEdgeAppearanceItemIDPropertyName),
            bars::describeString(KZTTitlePropertyName), bars::describeString(KZTTitleViewItemIDPropertyName),
            bars::describeString(KZTPromptPropertyName), bars::describeObject(KZTBackBarButtonItemPropertyName),
            bars::describeString(KZTBackButtonTitlePropertyName), boolean(KZTHidesBackButtonPropertyName),
            bars::describe(KZTBackButtonDisplayModePropertyName, "UINavigationItemBackButtonDisplayMode"_ns, KZTLogicalPropertyTypeEnum,
                           KZTPropertyFormatInteger),
            bars::describeObject(KZTSearchControllerPropertyName));
    }
    // The branches follow the order of the description list, which makes it easy to check that
    // every described name is answered.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class, NSString* name, id object) {
        auto* item = objc::dyn<UINavigationItem>(static_cast<NSObject*>(object));
        if (!item) return nil;
        // The boolean is boxed without a default check, so false comes back as a number object and
        // not as nil. Nil is thus left to mean that no value exists.
        if (name == KZTHidesSearchBarWhenScrollingPropertyName) return NSBool(objc::send(item, NI::hidesSearchBarWhenScrolling));
        if (name == KZTLargeTitleDisplayModePropertyName) return NSInt(objc::send(item, NI::largeTitleDisplayMode));
        // The four appearance names are not specific to navigation items: the tab bar's encoder
        // uses the standard and scroll-edge ones too. Changing them changes the output of both.
        if (name == KZTStandardAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(item, NI::standardAppearance));
        if (name == KZTCompactAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(item, NI::compactAppearance));
        if (name == KZTScrollEdgeAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(item, NI::scrollEdgeAppearance));
        // Two gates apply. On iOS 14 the version test fails and the item is not asked at all; from
        // iOS 15 on the selector is looked up by its text, so it is sent only if the item
        // implements it.
        if (name == KZTCompactScrollEdgeAppearanceItemIDPropertyName)
            return bars::systemIsAtLeast15() ? KZTNonDefaultAppearanceIdentifier(bars::sendIfAnswered(item, "compactScrollEdgeAppearance")) : nullptr;
        if (name == KZTTitlePropertyName) return objc::send(item, NI::title);
        if (name == KZTTitleViewItemIDPropertyName) return bars::identifierOf(objc::send(item, NI::titleView));
        if (name == KZTPromptPropertyName) return objc::send(item, NI::prompt);
        // The key is a string that the compiler cannot check, so a change of the platform's
        // private name would show up only at run time.
        if (name == KZTBackBarButtonItemPropertyName) return KZTValueForKeyPath(item, "_backBarButtonItem"_ns);
        if (name == KZTBackButtonTitlePropertyName) return objc::send(item, NI::backButtonTitle);
        if (name == KZTHidesBackButtonPropertyName) return NSBool(objc::send(item, NI::hidesBackButton));
        if (name == KZTBackButtonDisplayModePropertyName) return NSInt(objc::send(item, NI::backButtonDisplayMode));
        if (name == KZTSearchControllerPropertyName) return objc::send(item, NI::searchController);
        return nil;
    }
};

OBJC_CATEGORY_LOAD(UINavigationItem, KZT) {
    using Impl = UINavigationItem_KZT::Impl;
    // Each call installs a hook and returns the implementation it displaced. The result must go
    // into the field that the same hook calls, because the three signatures differ.
    Impl::previousInit = KZTReplaceMethod<&Impl::init>(cls, NSObject::sel::init);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, NI::initWithCoder);
    Impl::previousInitWithTitle = KZTReplaceMethod<&Impl::initWithTitle>(cls, NI::initWithTitle);
}

OBJC_CATEGORY(UINavigationItem, KZT) {
    using Impl = UINavigationItem_KZT::Impl;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
