/*
 * Answers two class messages for responders: a list with one property, and the value of that
 * property, taken from the object's input accessory view. Neither method asks a superclass, so a
 * lookup that reaches this point ends here with a value or nil.
 */
#include "Encoders/Views/UIResponder+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"

NSString* const KZTInputAccessoryViewIDPropertyName = "kztInputAccessoryViewID"_ns;


// UIResponder(KZT) answers KZTObjectProtocol's messages only.
struct UIResponder_KZT {
    struct Impl;
};

struct UIResponder_KZT::Impl {
    // A fresh list is built without a base list in front, unlike the lists of labels and image
    // views, which extend one.
    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        return NSArray::of(KZTPropertyDescription(KZTInputAccessoryViewIDPropertyName, "NSString"_ns,
                                                  KZTLogicalPropertyTypeString, kUTTypePlainText));
    }

    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class, NSString* name, id object) {
        // Text equality is used, so an equal name from any source matches; a null name is refused
        // first.
        if (!name || !name->isEqualToString(KZTInputAccessoryViewIDPropertyName)) return nil;
        Ref<UIResponder> view = objc::send(object, UIResponder::sel::inputAccessoryView);
        if (!view) return nil;
        return kzt_id(view);
    }
};

OBJC_CATEGORY(UIResponder, KZT) {
    using Impl = UIResponder_KZT::Impl;
    using sel = KZTObjectProtocol::sel;
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_propertyDescriptions),
        OBJC_CLASS_METHOD(kzt_valueForPropertyWithName_onObject),
    });
}
