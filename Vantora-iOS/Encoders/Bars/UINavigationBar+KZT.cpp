/*
 * Extends the dump of a navigation bar with a list of extra properties and a getter that answers
 * them by name. Both work as class operations on top of a base: the list is appended to the base
 * list, and names the getter does not handle go to the base getter. Bar button items, navigation
 * items and appearances are reported as identifiers, the top and back items also or only as
 * references, text attributes as encoded strings and indicator images by their rendering mode. A
 * new property needs both a list entry and a getter branch.
 */
#include "Encoders/Bars/UINavigationBar+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"
#include "Encoders/Bars/UINavigationBarAppearance+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Support/KZTKeyValueReading.h"

// Thirteen constants serve fifteen list entries: the names for the title and large title text
// attributes come from the included headers.
NSString* const KZTLeftBarButtonItemsIDsPropertyName = "kztLeftBarButtonItemsIDs"_ns;
NSString* const KZTRightBarButtonItemsIDsPropertyName = "kztRightBarButtonItemsIDs"_ns;
NSString* const KZTTopNavigationItemIDPropertyName = "kztTopNavigationItemID"_ns;
NSString* const KZTTopNavigationItemPropertyName = "kztTopNavigationItem"_ns;
NSString* const KZTStandardAppearanceItemIDPropertyName = "kztStandardAppearanceItemID"_ns;
NSString* const KZTCompactAppearanceItemIDPropertyName = "kztCompactAppearanceItemID"_ns;
NSString* const KZTScrollEdgeAppearanceItemIDPropertyName = "kztScrollEdgeAppearanceItemID"_ns;
NSString* const KZTCompactScrollEdgeAppearanceItemIDPropertyName = "kztCompactScrollEdgeAppearanceItemID"_ns;
NSString* const KZTBackIndicatorImageRenderingModePropertyName = "kztBackIndicatorImageRenderingMode"_ns;
NSString* const KZTBackIndicatorTransitionMaskImageRenderingModePropertyName = "kztBackIndicatorTransitionMaskImageRenderingMode"_ns;
NSString* const KZTBackNavigationItemPropertyName = "kztBackNavigationItem"_ns;
NSString* const KZTLockedPropertyName = "kztLocked"_ns;
NSString* const KZTNavigationItemsIDsPropertyName = "kztNavigationItemsIDs"_ns;

namespace {
using NB = UINavigationBar::sel;
using NI = UINavigationItem::sel;
namespace bars = kzt::bars;

// A missing image gives null instead of a number, because 0 is a real mode
// (UIImageRenderingModeAutomatic) and would look like an image that uses it.
Ref<NSObject> renderingMode(const Ref<UIImage>& image) {
    return image ? Ref<NSObject>(NSInt(objc::send(image.get(), UIImage::sel::renderingMode))) : nullptr;
}
}  // namespace

struct UINavigationBar_KZT::Impl {
    // This operation and the next share one helper, which turns the array into identifiers. They
    // stay separate selectors because the getter sends each for its own kind of item.
    static Ref<NSArray> kzt_barButtonIDsFromBarButtonItems(Class, NSArray* items) { return bars::identifiersOf(items); }
    static Ref<NSArray> kzt_navigationItemIDsFromNavigationItems(Class, NSArray* items) { return bars::identifiersOf(items); }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        NSString* const array = "NSArray"_ns;
        NSString* const mode = "UIImageRenderingMode"_ns;
        // The base is looked up with the receiving class and UINavigationBar. The getter passes
        // the same pair to KZTBaseValueForProperty, so change both together or the listed names
        // and the answered ones drift apart.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UINavigationBar::class_());
        // The base entries come first and these follow in the order written.
        return KZTAppendPropertyDescriptions(
            base, {bars::describeCustom(KZTLeftBarButtonItemsIDsPropertyName, array), bars::describeCustom(KZTRightBarButtonItemsIDsPropertyName, array),
                   bars::describeString(KZTTopNavigationItemIDPropertyName), bars::describeObject(KZTTopNavigationItemPropertyName),
                   bars::describeString(KZTStandardAppearanceItemIDPropertyName), bars::describeString(KZTCompactAppearanceItemIDPropertyName),
                   bars::describeString(KZTScrollEdgeAppearanceItemIDPropertyName),
                   bars::describeString(KZTCompactScrollEdgeAppearanceItemIDPropertyName),
                   bars::describeString(KZTTitleTextAttributesEncodedStringPropertyName),
                   bars::describeString(KZTLargeTitleTextAttributesEncodedStringPropertyName),
                   bars::describe(KZTBackIndicatorImageRenderingModePropertyName, mode, KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
                   bars::describe(KZTBackIndicatorTransitionMaskImageRenderingModePropertyName, mode, KZTLogicalPropertyTypeNumber,
                                  KZTPropertyFormatInteger),
                   bars::describeObject(KZTBackNavigationItemPropertyName),
                   bars::describe(KZTLockedPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool),
                   bars::describeCustom(KZTNavigationItemsIDsPropertyName, array)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* bar = objc::dyn<UINavigationBar>(static_cast<NSObject*>(object));
        // Unlike the UIBarItem getter, an object of another class is not answered with nil here
        // but passed on to the base getter.
        if (!bar) return KZTBaseValueForProperty(self, UINavigationBar::class_(), name, object);
        // Read once for the four top item properties below; it is null when the bar's stack is
        // empty, and the branches that message it check for that.
        UINavigationItem* top = objc::send(bar, NB::topItem);
        // No top item gives nil. A top item without left items still goes through the identifier
        // helper, so the two cases take different paths. Names are compared by address, as in the
        // UIBarItem getter.
        if (name == KZTLeftBarButtonItemsIDsPropertyName)
            return top ? objc::send(self, UINavigationBar_KZT::sel::kzt_barButtonIDsFromBarButtonItems, objc::send(top, NI::leftBarButtonItems)) : nullptr;
        if (name == KZTRightBarButtonItemsIDsPropertyName)
            return top ? objc::send(self, UINavigationBar_KZT::sel::kzt_barButtonIDsFromBarButtonItems, objc::send(top, NI::rightBarButtonItems)) : nullptr;
        if (name == KZTTopNavigationItemIDPropertyName) return bars::identifierOf(top);
        if (name == KZTTopNavigationItemPropertyName) return Ref<NSObject>(top);
        // A default appearance yields nil, so nil here does not mean that the bar has no standard
        // appearance.
        if (name == KZTStandardAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(bar, NB::standardAppearance));
        if (name == KZTCompactAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(bar, NB::compactAppearance));
        if (name == KZTScrollEdgeAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(bar, NB::scrollEdgeAppearance));
        // The version test is part of the condition, so on iOS 14 the name matches no branch and
        // ends at the base getter on the last line. The description list names the property on
        // every system version. The selector is given as text and sent only if the bar answers it.
        if (name == KZTCompactScrollEdgeAppearanceItemIDPropertyName && bars::systemIsAtLeast15())
            return KZTNonDefaultAppearanceIdentifier(bars::sendIfAnswered(bar, "compactScrollEdgeAppearance"));
        if (name == KZTTitleTextAttributesEncodedStringPropertyName) {
            // These are the attributes set on the bar itself, not those inside its appearance
            // objects. There is one dictionary without control states, hence the plain encoder and
            // not the per-state one that bar items use.
            Ref<NSDictionary> attributes = objc::send(bar, NB::titleTextAttributes);
            return kzt_encodedStringFromTextAttributes(attributes);
        }
        if (name == KZTLargeTitleTextAttributesEncodedStringPropertyName) {
            Ref<NSDictionary> attributes = objc::send(bar, NB::largeTitleTextAttributes);
            return kzt_encodedStringFromTextAttributes(attributes);
        }
        if (name == KZTBackIndicatorImageRenderingModePropertyName) return renderingMode(objc::send(bar, NB::backIndicatorImage));
        if (name == KZTBackIndicatorTransitionMaskImageRenderingModePropertyName)
            return renderingMode(objc::send(bar, NB::backIndicatorTransitionMaskImage));
        // Null when no item lies below the top one, for instance while the bar shows only its root
        // item.
        if (name == KZTBackNavigationItemPropertyName) return Ref<NSObject>(objc::send(bar, NB::backItem));
        // Read by key because the flag is private to the toolkit and has no declared getter to
        // send.
        if (name == KZTLockedPropertyName) return KZTValueForKeyPath(bar, "locked"_ns);
        // Covers the whole stack, while the left and right button identifiers above describe the
        // top item only.
        if (name == KZTNavigationItemsIDsPropertyName) return objc::send(self, UINavigationBar_KZT::sel::kzt_navigationItemIDsFromNavigationItems, objc::send(bar, NB::items));
        // Reached by names that matched nothing above, which includes the entries contributed by
        // the base list.
        return KZTBaseValueForProperty(self, UINavigationBar::class_(), name, object);
    }
};

// No protocol is added here, in contrast to the UIBarItem category: that one is a root of the
// property descriptions, while this one builds on a base.
OBJC_CATEGORY(UINavigationBar, KZT) {
    using Impl = UINavigationBar_KZT::Impl;
    using sel = UINavigationBar_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_barButtonIDsFromBarButtonItems),
        OBJC_CLASS_METHOD(kzt_navigationItemIDsFromNavigationItems),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
