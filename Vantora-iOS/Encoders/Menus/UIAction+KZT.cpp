/*
 * Describes a menu action by four entries, its identifier, discoverability title, attributes and
 * state, on top of the base class's list. One class method lists the entries and the other reads
 * them from an action, with the string constants as shared keys. The category block at the end
 * registers both under the protocol's selectors.
 */
#include "Encoders/Menus/UIAction+KZT.h"

#include "Foundation/NSValue.h"

NSString* const KZTMenuActionIdentifierPropertyName = "kztMenuActionIdentifier"_ns;
NSString* const KZTMenuActionDiscoverabilityTitlePropertyName = "kztMenuActionDiscoverabilityTitle"_ns;
NSString* const KZTMenuActionAttributesPropertyName = "kztMenuActionAttributes"_ns;
NSString* const KZTMenuActionStatePropertyName = "kztMenuActionState"_ns;

struct UIAction_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIAction::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTMenuActionIdentifierPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                          kUTTypePlainText),
                   KZTPropertyDescription(KZTMenuActionDiscoverabilityTitlePropertyName, "NSString"_ns,
                                          KZTLogicalPropertyTypeString, kUTTypePlainText),
                   KZTPropertyDescription(KZTMenuActionAttributesPropertyName, "UIMenuElementAttributes"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTMenuActionStatePropertyName, "UIMenuElementState"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // The checked cast guards the typed getters below: an object that is not a UIAction skips
        // all four names, and the request goes to the base helper with the object unchanged.
        if (auto* action = objc::dyn<UIAction>(static_cast<NSObject*>(object))) {
            if (name == KZTMenuActionIdentifierPropertyName) return action->identifier();
            if (name == KZTMenuActionDiscoverabilityTitlePropertyName)
                return Ref<NSString>(objc::send(action, UIAction::sel::discoverabilityTitle));
            // Attributes are a set of bits, hence the unsigned box, and several can be combined in
            // one number: disabled (1) with destructive (2) gives 3. The state is a single signed
            // enum value, so it is boxed with NSInt.
            if (name == KZTMenuActionAttributesPropertyName) return NSUInt(action->attributes());
            if (name == KZTMenuActionStatePropertyName) return NSInt(action->state());
        }
        return KZTBaseValueForProperty(self, UIAction::class_(), name, object);
    }
};

OBJC_CATEGORY(UIAction, KZT) {
    using Impl = UIAction_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
