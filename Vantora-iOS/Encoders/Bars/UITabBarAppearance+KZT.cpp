#include "Encoders/Bars/UITabBarAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"

NSString* const KZTStackedLayoutAppearanceIdPropertyName = "kztStackedLayoutAppearanceId"_ns;
NSString* const KZTInlineLayoutAppearanceIdPropertyName = "kztInlineLayoutAppearanceId"_ns;
NSString* const KZTCompactInlineLayoutAppearanceIdPropertyName = "kztCompactInlineLayoutAppearanceId"_ns;
NSString* const KZTSelectionIndicatorTintColorPropertyName = "kztSelectionIndicatorTintColor"_ns;
NSString* const KZTSelectionIndicatorImagePropertyName = "kztSelectionIndicatorImage"_ns;
NSString* const KZTStackedItemPositioningPropertyName = "kztStackedItemPositioning"_ns;
NSString* const KZTStackedItemWidthPropertyName = "kztStackedItemWidth"_ns;
NSString* const KZTStackedItemSpacingPropertyName = "kztStackedItemSpacing"_ns;

namespace {
using A = UITabBarAppearance;
using TA = UITabBarAppearance::sel;
using S = UITabBarAppearance_KZT::sel;
using PS = KZTObjectProtocol::sel;
namespace bars = kzt::bars;

A* pristine() { return KZTDefaultAppearanceCatalog::defaultTabBarAppearance(); }
}  // namespace

struct UITabBarAppearance_KZT::Impl {
    static bool kzt_isDefault(A* self) { return objc::send(self, NSObject::sel::isEqual, static_cast<id>(pristine())); }
    static bool isSelectionIndicatorTintColorDefault(A* self) {
        return KZTSameColor(objc::send(self, TA::selectionIndicatorTintColor), objc::send(pristine(), TA::selectionIndicatorTintColor));
    }
    static bool isSelectionIndicatorImageDefault(A* self) {
        return KZTSameImage(objc::send(self, TA::selectionIndicatorImage), objc::send(pristine(), TA::selectionIndicatorImage));
    }
    static bool isStackedItemPositioningDefault(A* self) {
        return objc::send(self, TA::stackedItemPositioning) == objc::send(pristine(), TA::stackedItemPositioning);
    }
    static bool isStackedItemWidthDefault(A* self) {
        return objc::send(self, TA::stackedItemWidth) == objc::send(pristine(), TA::stackedItemWidth);
    }
    static bool isStackedItemSpacingDefault(A* self) {
        return objc::send(self, TA::stackedItemSpacing) == objc::send(pristine(), TA::stackedItemSpacing);
    }

    // Its own eight entries, then the six of UIBarAppearance(KZT).
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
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
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, A::class_());
        return own->arrayByAddingObjectsFromArray(base);
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* a = objc::dyn<A>(static_cast<NSObject*>(object));
        if (!a) return KZTBaseValueForProperty(self, A::class_(), name, object);
        if (name == KZTStackedLayoutAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, TA::stackedLayoutAppearance));
        if (name == KZTInlineLayoutAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, TA::inlineLayoutAppearance));
        if (name == KZTCompactInlineLayoutAppearanceIdPropertyName)
            return KZTNonDefaultAppearanceIdentifier(objc::send(a, TA::compactInlineLayoutAppearance));
        if (name == KZTSelectionIndicatorTintColorPropertyName)
            return objc::send(a, S::isSelectionIndicatorTintColorDefault) ? nullptr : Ref<NSObject>(objc::send(a, TA::selectionIndicatorTintColor));
        if (name == KZTSelectionIndicatorImagePropertyName)
            return objc::send(a, S::isSelectionIndicatorImageDefault) ? nullptr : Ref<NSObject>(objc::send(a, TA::selectionIndicatorImage));
        if (name == KZTStackedItemPositioningPropertyName)
            return objc::send(a, S::isStackedItemPositioningDefault) ? nullptr : Ref<NSObject>(NSInt(objc::send(a, TA::stackedItemPositioning)));
        if (name == KZTStackedItemWidthPropertyName)
            return objc::send(a, S::isStackedItemWidthDefault) ? nullptr : Ref<NSObject>(NSDouble(objc::send(a, TA::stackedItemWidth)));
        if (name == KZTStackedItemSpacingPropertyName)
            return objc::send(a, S::isStackedItemSpacingDefault) ? nullptr : Ref<NSObject>(NSDouble(objc::send(a, TA::stackedItemSpacing)));
        return KZTBaseValueForProperty(self, A::class_(), name, object);
    }
};

OBJC_CATEGORY(UITabBarAppearance, KZT) {
    using Impl = UITabBarAppearance_KZT::Impl;
    using sel = UITabBarAppearance_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_isDefault),
        OBJC_METHOD(isSelectionIndicatorTintColorDefault),
        OBJC_METHOD(isSelectionIndicatorImageDefault),
        OBJC_METHOD(isStackedItemPositioningDefault),
        OBJC_METHOD(isStackedItemWidthDefault),
        OBJC_METHOD(isStackedItemSpacingDefault),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
