/*
 * Reads a tab bar appearance by property name and drops values that still match the platform's
 * defaults. The description method lists the names and their types; the value getter then resolves
 * one name at a time. For the selection indicator and the stacked item settings it first sends a
 * check that compares the receiver with the catalogue's pristine appearance, and reads the value
 * only if they differ. The layout appearances are reduced to identifiers instead. Whatever is not
 * matched here goes to the base lookup, which receives the same name and object.
 */
#include "Encoders/Bars/UITabBarAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"

// Matched by address in the value getter, so the same constant objects must be used for describing
// and for looking up.
NSString* const KZTStackedLayoutAppearanceIdPropertyName = "kztStackedLayoutAppearanceId"_ns;
NSString* const KZTInlineLayoutAppearanceIdPropertyName = "kztInlineLayoutAppearanceId"_ns;
NSString* const KZTCompactInlineLayoutAppearanceIdPropertyName = "kztCompactInlineLayoutAppearanceId"_ns;
NSString* const KZTSelectionIndicatorTintColorPropertyName = "kztSelectionIndicatorTintColor"_ns;
NSString* const KZTSelectionIndicatorImagePropertyName = "kztSelectionIndicatorImage"_ns;
NSString* const KZTStackedItemPositioningPropertyName = "kztStackedItemPositioning"_ns;
NSString* const KZTStackedItemWidthPropertyName = "kztStackedItemWidth"_ns;
NSString* const KZTStackedItemSpacingPropertyName = "kztStackedItemSpacing"_ns;

namespace {
namespace bars = kzt::bars;

// Gives the checks their reference value. Since they ask for it on each call, nothing is cached on
// this side.
UITabBarAppearance* pristine() { return KZTDefaultAppearanceCatalog::defaultTabBarAppearance(); }
}  // namespace

struct UITabBarAppearance_KZT::Impl {
    // Judges the appearance as a whole through isEqual:, so it can be false even though the five
    // property checks are true, for example when only a layout appearance was changed.
    static bool kzt_isDefault(UITabBarAppearance* self) { return objc::send(self, NSObject::sel::isEqual, static_cast<id>(pristine())); }
    // Colours and images go through helper comparisons because they are objects; == on them would
    // only compare pointers.
    static bool isSelectionIndicatorTintColorDefault(UITabBarAppearance* self) {
        return KZTSameColor(objc::send(self, UITabBarAppearance::sel::selectionIndicatorTintColor), objc::send(pristine(), UITabBarAppearance::sel::selectionIndicatorTintColor));
    }
    static bool isSelectionIndicatorImageDefault(UITabBarAppearance* self) {
        return KZTSameImage(objc::send(self, UITabBarAppearance::sel::selectionIndicatorImage), objc::send(pristine(), UITabBarAppearance::sel::selectionIndicatorImage));
    }
    // The last three checks compare plain numbers, so == compares the values themselves.
    static bool isStackedItemPositioningDefault(UITabBarAppearance* self) {
        return objc::send(self, UITabBarAppearance::sel::stackedItemPositioning) == objc::send(pristine(), UITabBarAppearance::sel::stackedItemPositioning);
    }
    // The comparison is exact, with no tolerance. If the pristine width is 0, a width of 0 counts
    // as default, while 0.5 already counts as changed and is reported.
    static bool isStackedItemWidthDefault(UITabBarAppearance* self) {
        return objc::send(self, UITabBarAppearance::sel::stackedItemWidth) == objc::send(pristine(), UITabBarAppearance::sel::stackedItemWidth);
    }
    static bool isStackedItemSpacingDefault(UITabBarAppearance* self) {
        return objc::send(self, UITabBarAppearance::sel::stackedItemSpacing) == objc::send(pristine(), UITabBarAppearance::sel::stackedItemSpacing);
    }

    // Its own eight entries, then the six of UIBarAppearance(KZT).
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // Takes the runtime type, the logical type and the format separately, since the
        // positioning is an enum held as an integer while width and spacing are CGFloat numbers.
        auto number = [](NSString* name, NSString* runtime, NSString* logical, NSString* format) {
            return bars::describe(name, runtime, logical, format);
        };
        Ref<NSArray> own = NSArray::of(
            bars::describeString(KZTStackedLayoutAppearanceIdPropertyName), bars::describeString(KZTInlineLayoutAppearanceIdPropertyName),
            bars::describeString(KZTCompactInlineLayoutAppearanceIdPropertyName), bars::describeColor(KZTSelectionIndicatorTintColorPropertyName),
            bars::describeImage(KZTSelectionIndicatorImagePropertyName),
            number(KZTStackedItemPositioningPropertyName, "UITabBarItemPositioning"_ns, KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
            number(KZTStackedItemWidthPropertyName, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
            number(KZTStackedItemSpacingPropertyName, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat));
        // self may be a subclass that inherited this method, so the category's own class is named
        // explicitly for the base call.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UITabBarAppearance::class_());
        return own->arrayByAddingObjectsFromArray(base);
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* a = objc::dyn<UITabBarAppearance>(static_cast<NSObject*>(object));
        // Settles the case of a null or foreign object first, which lets the branches below send
        // messages to a freely.
        if (!a) return KZTBaseValueForProperty(self, UITabBarAppearance::class_(), name, object);
        // The three layout appearances have no check of their own in this category: the helper
        // decides whether one is default and returns nil in that case.
        if (name == KZTStackedLayoutAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, UITabBarAppearance::sel::stackedLayoutAppearance));
        if (name == KZTInlineLayoutAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, UITabBarAppearance::sel::inlineLayoutAppearance));
        if (name == KZTCompactInlineLayoutAppearanceIdPropertyName)
            return KZTNonDefaultAppearanceIdentifier(objc::send(a, UITabBarAppearance::sel::compactInlineLayoutAppearance));
        // The explicit Ref<NSObject> gives both arms of the conditional a common type; nullptr and
        // a colour reference alone do not state the return type. The same holds for the branches
        // below.
        if (name == KZTSelectionIndicatorTintColorPropertyName)
            return objc::send(a, UITabBarAppearance_KZT::sel::isSelectionIndicatorTintColorDefault) ? nullptr : Ref<NSObject>(objc::send(a, UITabBarAppearance::sel::selectionIndicatorTintColor));
        if (name == KZTSelectionIndicatorImagePropertyName)
            return objc::send(a, UITabBarAppearance_KZT::sel::isSelectionIndicatorImageDefault) ? nullptr : Ref<NSObject>(objc::send(a, UITabBarAppearance::sel::selectionIndicatorImage));
        // The check runs before boxing because a number object is never nil. Without it an
        // untouched positioning would be written as a number for every appearance.
        if (name == KZTStackedItemPositioningPropertyName)
            return objc::send(a, UITabBarAppearance_KZT::sel::isStackedItemPositioningDefault) ? nullptr : Ref<NSObject>(NSInt(objc::send(a, UITabBarAppearance::sel::stackedItemPositioning)));
        // With a pristine width of 0, a width of 76 fails the check and comes back as a boxed 76,
        // whereas an untouched width gives nil. A reader must take nil as the default and not as
        // zero.
        if (name == KZTStackedItemWidthPropertyName)
            return objc::send(a, UITabBarAppearance_KZT::sel::isStackedItemWidthDefault) ? nullptr : Ref<NSObject>(NSDouble(objc::send(a, UITabBarAppearance::sel::stackedItemWidth)));
        if (name == KZTStackedItemSpacingPropertyName)
            return objc::send(a, UITabBarAppearance_KZT::sel::isStackedItemSpacingDefault) ? nullptr : Ref<NSObject>(NSDouble(objc::send(a, UITabBarAppearance::sel::stackedItemSpacing)));
        // Reached for the inherited names, which the description method appended from the base
        // list, and for names that neither list contains.
        return KZTBaseValueForProperty(self, UITabBarAppearance::class_(), name, object);
    }
};

OBJC_CATEGORY(UITabBarAppearance, KZT) {
    using Impl = UITabBarAppearance_KZT::Impl;
    using sel = UITabBarAppearance_KZT::sel;
    // The value getter depends on the five property checks being registered here, because it sends
    // them as messages. The two class methods use the protocol's selectors, so callers can ask any
    // encoder class in the same way.
    objc::methods(cls, {
        OBJC_METHOD(kzt_isDefault),
        OBJC_METHOD(isSelectionIndicatorTintColorDefault),
        OBJC_METHOD(isSelectionIndicatorImageDefault),
        OBJC_METHOD(isStackedItemPositioningDefault),
        OBJC_METHOD(isStackedItemWidthDefault),
        OBJC_METHOD(isStackedItemSpacingDefault),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
