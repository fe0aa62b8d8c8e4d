/*
 * Describes a button's title, menu, content views and edge insets, and reads those values by name.
 * A full list and a lightweight list are built, both with the button's entries ahead of the
 * inherited ones. The lightweight list repeats just the two inset entries, and the one value
 * method serves the names of both. Names are matched by pointer, and what is not answered here
 * goes to the base implementation.
 */
#include "Encoders/Controls/UIButton+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIImage.h"

NSString* const KZTCurrentAttributedTitleEncodedStringPropertyName = "kztCurrentAttributedTitleEncodedString"_ns;
NSString* const KZTMenuObjectIDPropertyName = "kztMenuObjectID"_ns;
NSString* const KZTButtonSystemImageViewPropertyName = "kztButtonSystemImageView"_ns;
NSString* const KZTButtonSystemLabelPropertyName = "kztButtonSystemLabel"_ns;
NSString* const KZTTitleEdgeInsetsPropertyName = "kztTitleEdgeInsets"_ns;
NSString* const KZTImageEdgeInsetsPropertyName = "kztImageEdgeInsets"_ns;

namespace {

using B = UIButton::sel;

// Both lists build their inset entries here, so type and format cannot drift apart between the
// full and the lightweight description.
Ref<NSDictionary> insets(NSString* name) {
    return KZTPropertyDescription(name, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4);
}

}  // namespace

struct UIButton_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // Array order is output order. The two view entries pass nil as the class name and use the
        // object-info type, since their values are references to objects and not encoded data.
        Ref<NSArray> own = NSArray::of(
            KZTPropertyDescription(KZTCurrentAttributedTitleEncodedStringPropertyName, "NSString"_ns,
                                   KZTLogicalPropertyTypeString, kUTTypePlainText),
            KZTPropertyDescription(KZTMenuObjectIDPropertyName, "NSString"_ns, KZTLogicalPropertyTypeString, kUTTypePlainText),
            KZTPropertyDescription(KZTButtonSystemImageViewPropertyName, nil, KZTLogicalPropertyTypeObjectInfo,
                                   KZTPropertyFormatObjectInfo),
            KZTPropertyDescription(KZTButtonSystemLabelPropertyName, nil, KZTLogicalPropertyTypeObjectInfo,
                                   KZTPropertyFormatObjectInfo),
            insets(KZTTitleEdgeInsetsPropertyName), insets(KZTImageEdgeInsetsPropertyName));
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIButton::class_());
        // A missing base list leaves the button's own six entries as the result.
        return base ? own->arrayByAddingObjectsFromArray(base) : own;
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // An object that is not a button gives null here, and its request goes straight to the
        // base call.
        auto* button = objc::dyn<UIButton>(static_cast<NSObject*>(object));
        if (button) {
            if (name == KZTCurrentAttributedTitleEncodedStringPropertyName) {
                Ref<NSAttributedString> title = objc::send(button, B::currentAttributedTitle);
                return kzt_encodedStringFromAttributedString(title);
            }
            if (name == KZTMenuObjectIDPropertyName) {
                Ref<NSObject> menu = objc::send(button, B::menu);
                // The menu is tested before its identifier is taken. Without a menu the answer is
                // nil at once, and the base classes are not asked.
                return menu ? Ref<NSObject>(kzt_id(menu)) : nil;
            }
            if (name == KZTButtonSystemImageViewPropertyName) {
                // The current image is tested before the image view is touched, so a button
                // without an image never has its view requested. This branch has no return for
                // that case, so control leaves the chain and reaches the base call; the label
                // branch below works the same way with the title.
                if (Ref<UIImage>(objc::send(button, B::currentImage))) return Ref<NSObject>(button->imageView());
            } else if (name == KZTButtonSystemLabelPropertyName) {
                if (Ref<NSString>(objc::send(button, B::currentTitle))) return Ref<NSObject>(button->titleLabel());
            } else if (name == KZTTitleEdgeInsetsPropertyName) {
                // The result is converted to UIEdgeInsets before boxing, so the value carries that
                // struct type. Insets of top 1, left 2, bottom 3 and right 4 become one value with
                // four numbers, not four entries.
                return NSValue::valueWith(UIEdgeInsets(objc::send(button, B::titleEdgeInsets)));
            } else if (name == KZTImageEdgeInsetsPropertyName) {
                return NSValue::valueWith(UIEdgeInsets(objc::send(button, B::imageEdgeInsets)));
            }
        }
        return KZTBaseValueForProperty(self, UIButton::class_(), name, object);
    }
    static Ref<NSArray> kzt_lightweightPropertyDescriptions(Class self) {
        Ref<NSArray> own = NSArray::of(insets(KZTTitleEdgeInsetsPropertyName), insets(KZTImageEdgeInsetsPropertyName));
        // These are class methods, so the super call needs the metaclass, which object_getClass
        // returns for a class object. Naming UIButton's metaclass and not that of self matters for
        // subclasses: starting from self could lead back into this method without end.
        Ref<NSArray> base = objc::sendSuper(self, objc::object_getClass(UIButton::class_()),
                                            KZTObjectProtocol::sel::kzt_lightweightPropertyDescriptions);
        return base ? own->arrayByAddingObjectsFromArray(base) : own;
    }
};

OBJC_CATEGORY(UIButton, KZT) {
    using Impl = UIButton_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
        objc::classMethod<&Impl::kzt_lightweightPropertyDescriptions>(PS::kzt_lightweightPropertyDescriptions),
    });
}
