/*
 * Adds the toolbar's button and done button appearances to what the bar appearance level
 * describes, and tests a toolbar appearance against the catalogue's pristine one. The two class
 * methods work as a pair: one lists the names, the other answers them with an identifier or nil.
 * The default test stands apart and is not called by either of them.
 */
#include "Encoders/Bars/UIToolbarAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"
#include "Encoders/Bars/UINavigationBarAppearance+KZT.h"

namespace {
namespace bars = kzt::bars;
}  // namespace

struct UIToolbarAppearance_KZT::Impl {
    static bool kzt_isDefault(UIToolbarAppearance* self) {
        // Equality is left to isEqual:, so a separate object with equal settings counts as
        // default; being the same instance is not required.
        return objc::send(self, NSObject::sel::isEqual, static_cast<id>(KZTDefaultAppearanceCatalog::defaultToolbarAppearance()));
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> own = NSArray::of(bars::describeString(KZTButtonAppearanceIdPropertyName),
                                       bars::describeString(KZTDoneButtonAppearanceIdPropertyName));
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIToolbarAppearance::class_());
        // The own entries take indexes 0 and 1 and the inherited ones follow from index 2, the
        // reverse of the order used for UIToolbar.
        return own->arrayByAddingObjectsFromArray(base);
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* a = objc::dyn<UIToolbarAppearance>(static_cast<NSObject*>(object));
        // The null test comes first because the cast fails for an object of another class; such an
        // object goes to the base call even when the name matches.
        if (a && name == KZTButtonAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, UIToolbarAppearance::sel::buttonAppearance));
        if (a && name == KZTDoneButtonAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, UIToolbarAppearance::sel::doneButtonAppearance));
        return KZTBaseValueForProperty(self, UIToolbarAppearance::class_(), name, object);
    }
};

OBJC_CATEGORY(UIToolbarAppearance, KZT) {
    using Impl = UIToolbarAppearance_KZT::Impl;
    using sel = UIToolbarAppearance_KZT::sel;
    // The default test is an instance method, while the description and value methods are
    // registered on the class.
    objc::methods(cls, {
        OBJC_METHOD(kzt_isDefault),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
