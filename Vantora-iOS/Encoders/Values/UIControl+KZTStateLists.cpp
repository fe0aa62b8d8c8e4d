/*
 * Supplies the control states that the per-state encoders walk, and adds each list only where
 * UIControl lacks it.
 */
#include "Encoders/Values/UIControl+KZTStateLists.h"

#include "Foundation/NSValue.h"

struct UIControl_KZTStateLists::Impl {
    static Ref<NSArray> kzt_controlStatesForTextAttributes(Class) {
        return NSArray::of(NSUInt(UIControlStateNormal), NSUInt(UIControlStateHighlighted), NSUInt(UIControlStateDisabled),
                           NSUInt(UIControlStateSelected), NSUInt(UIControlStateFocused));
    }
    static Ref<NSArray> kzt_controlStatesForButtonBackgroundImage(Class self) {
        // Sent as a message, not called directly, so a list provided elsewhere is also used here.
        return objc::send(self, sel::kzt_controlStatesForTextAttributes);
    }
};

OBJC_CATEGORY(UIControl, KZTStateLists) {
    using Impl = UIControl_KZTStateLists::Impl;
    using sel = UIControl_KZTStateLists::sel;
    // Class operations live on the metaclass, so the checks below must look there; looking in cls
    // would find only instance methods.
    Class meta = objc::object_getClass(cls);
    if (!objc::class_getOwnMethod(meta, sel::kzt_controlStatesForTextAttributes.sel()))
        objc::methods(cls, {OBJC_CLASS_METHOD(kzt_controlStatesForTextAttributes)});
    if (!objc::class_getOwnMethod(meta, sel::kzt_controlStatesForButtonBackgroundImage.sel()))
        objc::methods(cls, {OBJC_CLASS_METHOD(kzt_controlStatesForButtonBackgroundImage)});
}
