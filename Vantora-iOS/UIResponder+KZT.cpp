/*
 * Gives UIResponder the class methods through which it describes one property, the identifier of
 * its input accessory view. One method lists the property and the other computes its value for a
 * given object; both use the same name constant, so the listed name is the one that gets an
 * answer.
 */
#include "UIResponder+KZT.h"

#include "NSObject+KZT.h"

NSString* const KZTInputAccessoryViewIDPropertyName = "kztInputAccessoryViewID"_ns;

using S = KZTObjectProtocol::sel;

OBJC_CATEGORY(UIResponder, KZT) {
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());

    objc::addClassMethod(cls, S::kzt_propertyDescriptions, [](Class) -> Ref<NSArray> {
        return NSArray::of(KZTPropertyDescription(KZTInputAccessoryViewIDPropertyName, "NSString"_ns,
                                                  KZTLogicalPropertyTypeString, kUTTypePlainText));
    });

    objc::addClassMethod(cls, S::kzt_valueForPropertyWithName_onObject,
                         [](Class, NSString* name, id object) -> Ref<NSObject> {
                             // Any other name, or none, has no value here.
                             if (!name || !name->isEqualToString(KZTInputAccessoryViewIDPropertyName)) return nil;
                             Ref<UIResponder> view = objc::send(object, UIResponder::sel::inputAccessoryView);
                             if (!view) return nil;
                             // The value is the accessory view's identifier, not the view itself.
                             return kzt_id(view);
                         });
}
