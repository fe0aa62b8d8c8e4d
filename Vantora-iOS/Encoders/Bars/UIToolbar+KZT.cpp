/*
 * Describes a toolbar for the dump and reads the described values back by name. The description
 * list and the value method share the same name constants, so an entry added to one needs its
 * counterpart in the other. Names this level does not answer, and objects that are not toolbars,
 * go on to the base implementation.
 */
#include "Encoders/Bars/UIToolbar+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"
#include "Encoders/Bars/UINavigationBar+KZT.h"

// Names are compared by pointer, so a caller has to pass this very object; another string with the
// same text does not match.
NSString* const KZTItemsIDsPropertyName = "kztItemsIDs"_ns;
NSString* const KZTBarPositionPropertyName = "kztBarPosition"_ns;

namespace {
namespace bars = kzt::bars;
}  // namespace

struct UIToolbar_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIToolbar::class_());
        // The inherited entries come first and the toolbar's own six are appended. The list does
        // not depend on the system version, so the scroll-edge names are described even where no
        // value can be read.
        return KZTAppendPropertyDescriptions(
            base, {bars::describeCustom(KZTItemsIDsPropertyName, "NSArray"_ns),
                   bars::describe(KZTBarPositionPropertyName, "UIBarPosition"_ns, KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
                   bars::describeString(KZTStandardAppearanceItemIDPropertyName), bars::describeString(KZTCompactAppearanceItemIDPropertyName),
                   bars::describeString(KZTScrollEdgeAppearanceItemIDPropertyName),
                   bars::describeString(KZTCompactScrollEdgeAppearanceItemIDPropertyName)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // The checked cast gives null for an object of another class, which skips the whole block
        // of toolbar getters.
        auto* bar = objc::dyn<UIToolbar>(static_cast<NSObject*>(object));
        if (bar) {
            if (name == KZTItemsIDsPropertyName) return bars::identifiersOf(objc::send(bar, UIToolbar::sel::items));
            if (name == KZTBarPositionPropertyName) return NSInt(objc::send(bar, UIToolbar::sel::barPosition));
            if (name == KZTStandardAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(bar, UIToolbar::sel::standardAppearance));
            if (name == KZTCompactAppearanceItemIDPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(bar, UIToolbar::sel::compactAppearance));
            // Before iOS 15 both scroll-edge names skip this block and end at the base call.
            if (bars::systemIsAtLeast15()) {
                if (name == KZTScrollEdgeAppearanceItemIDPropertyName && bars::responds(bar, UIToolbar::sel::scrollEdgeAppearance.sel()))
                    return KZTNonDefaultAppearanceIdentifier(objc::send(bar, UIToolbar::sel::scrollEdgeAppearance));
                // This getter is asked for by its text name through a helper, while the one above
                // is checked with responds and then sent through a declared selector.
                if (name == KZTCompactScrollEdgeAppearanceItemIDPropertyName)
                    return KZTNonDefaultAppearanceIdentifier(bars::sendIfAnswered(bar, "compactScrollEdgeAppearance"));
            }
        }
        // Passing UIToolbar's class next to self tells the helper which level is asking, since
        // self may be a subclass.
        return KZTBaseValueForProperty(self, UIToolbar::class_(), name, object);
    }
};

OBJC_CATEGORY(UIToolbar, KZT) {
    using Impl = UIToolbar_KZT::Impl;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
