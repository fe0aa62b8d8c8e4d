/*
 * Lets a UICommand report its discoverability title, attributes and state in a dump, on top of
 * what menu elements in general report. One class method lists the properties and the other reads
 * one of them from an instance; the category at the end installs both on UICommand. Names that are
 * not its own go up the class chain with the receiving class unchanged.
 */
#include "Encoders/Menus/UICommand+KZT.h"

#include "Foundation/NSValue.h"

NSString* const KZTMenuCommandDiscoverabilityTitlePropertyName = "kztMenuCommandDiscoverabilityTitle"_ns;
NSString* const KZTMenuCommandAttributesPropertyName = "kztMenuCommandAttributes"_ns;
NSString* const KZTMenuCommandStatePropertyName = "kztMenuCommandState"_ns;

struct UICommand_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UICommand::class_());
        // The base list comes first: four entries from the UIMenuElement root, then these three,
        // so a plain command lists seven.
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTMenuCommandDiscoverabilityTitlePropertyName, "NSString"_ns,
                                          KZTLogicalPropertyTypeString, kUTTypePlainText),
                   KZTPropertyDescription(KZTMenuCommandAttributesPropertyName, "UIMenuElementAttributes"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTMenuCommandStatePropertyName, "UIMenuElementState"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // An object that is not a UICommand skips the three names and goes to the base call, as an
        // unknown name does.
        if (auto* command = objc::dyn<UICommand>(static_cast<NSObject*>(object))) {
            // These are pointer comparisons, so a string with the same text but another address
            // falls through to the base class.
            if (name == KZTMenuCommandDiscoverabilityTitlePropertyName)
                return Ref<NSString>(objc::send(command, UICommand::sel::discoverabilityTitle));
            if (name == KZTMenuCommandAttributesPropertyName) return NSUInt(command->attributes());
            if (name == KZTMenuCommandStatePropertyName) return NSInt(command->state());
        }
        return KZTBaseValueForProperty(self, UICommand::class_(), name, object);
    }
};

OBJC_CATEGORY(UICommand, KZT) {
    using Impl = UICommand_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
