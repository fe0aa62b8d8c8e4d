/*
 * Adds the pin's tint colour to the base class's property list and answers requests for it,
 * leaving other names to the base helper.
 */
#include "Encoders/Maps/MKPinAnnotationView+KZT.h"

NSString* const KZTPinAnnotationViewPinTintColorPropertyName = "kztPinAnnotationViewPinTintColor"_ns;

struct MKPinAnnotationView_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, MKPinAnnotationView::class_());
        // The new entry is appended to the base list, and its name must stay the same constant
        // that the value method tests.
        return KZTAppendPropertyDescriptions(base, {KZTPropertyDescription(KZTPinAnnotationViewPinTintColorPropertyName,
                                                                           "UIColor"_ns, KZTLogicalPropertyTypeColor,
                                                                           KZTPropertyFormatColor)});
    }
    // Both conditions must hold for the getter to run. With a nil object even the tint colour's
    // own name goes on to the base helper, along with the nil.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (object && name == KZTPinAnnotationViewPinTintColorPropertyName)
            return objc::send(object, MKPinAnnotationView::sel::pinTintColor);
        return KZTBaseValueForProperty(self, MKPinAnnotationView::class_(), name, object);
    }
};

OBJC_CATEGORY(MKPinAnnotationView, KZT) {
    using Impl = MKPinAnnotationView_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
