#include "UIKit/UIAccessibility.h"

#include "Foundation/NSValue.h"
#include "objc/NSObject.h"

namespace {

// One key per property (the address of each is the associated-object key).
struct Keys {
    char element, identifier, label, value, hint, traits, frame, hidden, modal, elements;
};
Keys keys;

Ref<NSObject> stored(id self, const void* key) { return ref_cast<NSObject>(objc::objc_getAssociatedObject(self, key)); }
void store(const Ref<objc_object>& self, const void* key, const Ref<objc_object>& value,
           objc::objc_AssociationPolicy policy = objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC) {
    objc::objc_setAssociatedObject(self, key, value, policy);
}
bool storedBool(id self, const void* key) {
    auto n = objc::dyn<NSNumber>(stored(self, key));
    return n && n->boolValue();
}

}  // namespace

bool UIAccessibilityHasStoredFrame(id object) { return object && stored(object, &keys.frame); }

OBJC_CATEGORY(NSObject, UIAccessibility) {
    using S = UIAccessibilitySels;
    objc::addMethod(cls, S::isAccessibilityElement, [](id self) { return storedBool(self, &keys.element); });
    objc::addMethod(cls, S::setIsAccessibilityElement,
                    [](id self, bool v) { store(self, &keys.element, NSNumber::numberWithBool(v)); });
    auto text = [](const void* key) {
        return [key](id self) -> Ref<NSString> { return ref_cast<NSString>(stored(self, key)); };
    };
    auto setText = [](const void* key) {
        return [key](id self, NSString* v) { store(self, key, v, objc::OBJC_ASSOCIATION_COPY_NONATOMIC); };
    };
    objc::addMethod(cls, S::accessibilityIdentifier, text(&keys.identifier));
    objc::addMethod(cls, S::setAccessibilityIdentifier, setText(&keys.identifier));
    objc::addMethod(cls, S::accessibilityLabel, text(&keys.label));
    objc::addMethod(cls, S::setAccessibilityLabel, setText(&keys.label));
    objc::addMethod(cls, S::accessibilityValue, text(&keys.value));
    objc::addMethod(cls, S::setAccessibilityValue, setText(&keys.value));
    objc::addMethod(cls, S::accessibilityHint, text(&keys.hint));
    objc::addMethod(cls, S::setAccessibilityHint, setText(&keys.hint));
    objc::addMethod(cls, S::accessibilityTraits, [](id self) -> unsigned long long {
        auto n = objc::dyn<NSNumber>(stored(self, &keys.traits));
        return n ? n->unsignedLongLongValue() : 0;
    });
    objc::addMethod(cls, S::setAccessibilityTraits, [](id self, unsigned long long v) {
        store(self, &keys.traits, NSNumber::numberWithUnsignedLongLong(v));
    });
    objc::addMethod(cls, S::accessibilityFrame, [](id self) -> CGRect {
        auto v = objc::dyn<NSValue>(stored(self, &keys.frame));
        return v ? v->value<CGRect>() : CGRectZero;
    });
    objc::addMethod(cls, S::setAccessibilityFrame,
                    [](id self, CGRect r) { store(self, &keys.frame, NSValue::valueWith(r)); });
    objc::addMethod(cls, S::accessibilityElementsHidden, [](id self) { return storedBool(self, &keys.hidden); });
    objc::addMethod(cls, S::setAccessibilityElementsHidden,
                    [](id self, bool v) { store(self, &keys.hidden, NSNumber::numberWithBool(v)); });
    objc::addMethod(cls, S::accessibilityViewIsModal, [](id self) { return storedBool(self, &keys.modal); });
    objc::addMethod(cls, S::setAccessibilityViewIsModal,
                    [](id self, bool v) { store(self, &keys.modal, NSNumber::numberWithBool(v)); });
    objc::addMethod(cls, S::accessibilityElements,
                    [](id self) -> Ref<NSArray> { return ref_cast<NSArray>(stored(self, &keys.elements)); });
    objc::addMethod(cls, S::setAccessibilityElements,
                    [](id self, NSArray* v) { store(self, &keys.elements, v, objc::OBJC_ASSOCIATION_COPY_NONATOMIC); });
}
