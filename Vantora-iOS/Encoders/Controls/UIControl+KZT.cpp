/*
 * Supplies the control-state list, the menu-presentation query and the one property that controls
 * add to the view description. The value method gets that property by sending the query to the
 * object and boxing the answer. Other names, and a null object, go to the base implementation.
 */
#include "Encoders/Controls/UIControl+KZT.h"

#include "Foundation/NSValue.h"

NSString* const KZTControlIsMenuPresentedPropertyName = "kztControlIsMenuPresented"_ns;

struct UIControl_KZT::Impl {
    static Ref<NSArray> kzt_controlStatesForTextAttributes(Class) {
        // The static is initialised once, even with several threads calling. Giving up the
        // reference's ownership keeps the array alive; otherwise it would be released when the
        // lambda returns and the pointer would dangle.
        static NSArray* const states = [] {
            Ref<NSArray> list = NSArray::of(NSUInt(UIControlStateNormal), NSUInt(UIControlStateHighlighted),
                                            NSUInt(UIControlStateDisabled), NSUInt(UIControlStateSelected),
                                            NSUInt(UIControlStateFocused));
            return list.release();  // made once, kept for the life of the process
        }();
        return states;
    }
    static Ref<NSArray> kzt_controlStatesForButtonBackgroundImage(Class self) {
        // Sent to the receiving class, so a subclass that overrides the text attribute list
        // changes this one too.
        return objc::send(self, sel::kzt_controlStatesForTextAttributes);
    }
    static bool kzt_isMenuPresented(UIControl* self) {
        SEL query = objc::sel_registerName("_hasActiveMenuPresentation");
        // This has to come before the lookup below: for a missing method the runtime returns its
        // forwarding function, not null, so the null test alone would not catch it.
        if (!objc::send(self, NSObject::sel::respondsToSelector, query)) return NO;
        // The object's actual class is used, so an override in a subclass is the one found.
        objc::IMP imp = objc::class_getMethodImplementation(objc::object_getClass(self), query);
        if (!imp) return NO;
        return objc::Imp<bool()>(imp)(self, query);
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> own = NSArray::of(KZTPropertyDescription(KZTControlIsMenuPresentedPropertyName, "bool"_ns,
                                                              KZTLogicalPropertyTypeBool, KZTPropertyFormatBool));
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIControl::class_());
        return base ? own->arrayByAddingObjectsFromArray(base) : own;
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // The object's class is not checked, so whatever is passed with this name must answer
        // kzt_isMenuPresented.
        if (name == KZTControlIsMenuPresentedPropertyName && object)
            return NSBool(objc::send(object, sel::kzt_isMenuPresented));
        return KZTBaseValueForProperty(self, UIControl::class_(), name, object);
    }
};

OBJC_CATEGORY(UIControl, KZT) {
    using Impl = UIControl_KZT::Impl;
    using sel = UIControl_KZT::sel;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_controlStatesForTextAttributes),
        OBJC_CLASS_METHOD(kzt_controlStatesForButtonBackgroundImage),
        OBJC_METHOD(kzt_isMenuPresented),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
