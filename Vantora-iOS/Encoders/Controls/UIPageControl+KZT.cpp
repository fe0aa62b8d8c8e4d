/*
 * Appends the background style to the inherited control description and reads it back as a boxed
 * signed number. Other names, and a null object, are left to the base implementation.
 */
#include "Encoders/Controls/UIPageControl+KZT.h"

#include "Foundation/NSValue.h"

NSString* const KZTBackgroundStylePropertyName = "kztBackgroundStyle"_ns;

struct UIPageControl_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // Inherited entries come first, so the background style is the last entry this level
        // contributes.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIPageControl::class_());
        return KZTAppendPropertyDescriptions(base, {KZTPropertyDescription(KZTBackgroundStylePropertyName,
                                                                           "UIPageControlBackgroundStyle"_ns,
                                                                           KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // The name must be this exact constant object. The object's class is not checked, so it
        // has to answer backgroundStyle.
        if (name == KZTBackgroundStylePropertyName && object)
            return NSInt(objc::send(object, UIPageControl::sel::backgroundStyle));
        return KZTBaseValueForProperty(self, UIPageControl::class_(), name, object);
    }
};

OBJC_CATEGORY(UIPageControl, KZT) {
    using Impl = UIPageControl_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
