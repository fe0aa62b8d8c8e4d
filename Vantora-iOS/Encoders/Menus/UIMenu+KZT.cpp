/*
 * Describes a UIMenu for the dump: its preferred element size, its children, its identifier and
 * its options, after the entries inherited from UIMenuElement. Children are given as identifiers
 * rather than nested descriptions, so the menu's entry refers to elements that are described on
 * their own. The two values that depend on the system version have their own instance methods,
 * which the property reader reaches by message.
 */
#include "Encoders/Menus/UIMenu+KZT.h"

#include "Encoders/Menus/UIMenuElement+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSValue.h"
#include "Support/KZTSafeKeyValue.h"

NSString* const KZTMenuPreferredElementSizePropertyName = "kztMenuPreferredElementSize"_ns;
NSString* const KZTMenuChildrenPropertyName = "kztMenuChildren"_ns;
NSString* const KZTMenuIdentifierPropertyName = "kztMenuIdentifier"_ns;
NSString* const KZTMenuOptionsPropertyName = "kztMenuOptions"_ns;

struct UIMenu_KZT::Impl {
    static Ref<NSObject> kzt_preferredElementSize(UIMenu* self) {
        // The version check comes before the lookup, so systems before 16 are not asked for this
        // key at all; the property is still listed there, without a value.
        if (!KZTSystemVersionAtLeast(16)) return nil;
        return KZTValueForKeyPathOrNil(self, "preferredElementSize"_ns);
    }
    static Ref<NSArray> kzt_childrenIds(UIMenu* self) {
        // A nil answer means the system is older than 15, while a menu without children gives an
        // empty array, so the two cases stay distinct.
        if (!KZTSystemVersionAtLeast(15)) return nil;
        NSArray::Items ids;
        // Each entry is the child's kzt_id, which NSObject(KZT) makes from its pointer; it
        // identifies the child only while that object is alive.
        for (auto* child : self->children()->of<NSObject>()) ids.push_back(kzt_id(child));
        return NSArray::arrayWithVector(std::move(ids));
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // UIMenu is named here instead of self, because self may be a subclass and the step to the
        // base class must start from UIMenu.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIMenu::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTMenuPreferredElementSizePropertyName, "UIMenuElementSize"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTMenuChildrenPropertyName, "NSArray"_ns, KZTLogicalPropertyTypeCustom,
                                          KZTPropertyFormatCustom),
                   KZTPropertyDescription(KZTMenuIdentifierPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                          kUTTypePlainText),
                   KZTPropertyDescription(KZTMenuOptionsPropertyName, "UIMenuOptions"_ns, KZTLogicalPropertyTypeNumber,
                                          KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* menu = objc::dyn<UIMenu>(static_cast<NSObject*>(object))) {
            // Sent through the runtime, so the methods must be installed by the category below
            // before a value is read.
            if (name == KZTMenuPreferredElementSizePropertyName) return objc::send(menu, sel::kzt_preferredElementSize);
            if (name == KZTMenuChildrenPropertyName) return objc::send(menu, sel::kzt_childrenIds);
            if (name == KZTMenuIdentifierPropertyName) return menu->identifier();
            if (name == KZTMenuOptionsPropertyName) return NSUInt(menu->options());
        }
        return KZTBaseValueForProperty(self, UIMenu::class_(), name, object);
    }
};

OBJC_CATEGORY(UIMenu, KZT) {
    using Impl = UIMenu_KZT::Impl;
    using sel = UIMenu_KZT::sel;
    using PS = KZTObjectProtocol::sel;
    // The first two are instance methods and the last two class methods; the base call finds the
    // latter only on the class side.
    objc::methods(cls, {
        OBJC_METHOD(kzt_preferredElementSize),
        OBJC_METHOD(kzt_childrenIds),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
