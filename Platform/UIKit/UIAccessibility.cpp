/*
 * Gives every NSObject a set of accessibility properties without adding fields to it, by keeping
 * each value as an associated object under a key of its own. Setters box scalars in NSNumber or
 * NSValue and go through store(); getters go through stored() and unbox, answering false, 0, a
 * zero rectangle or null when nothing was set. The category at the end binds these functions to
 * the selectors on NSObject, so subclasses inherit them and may override them. The two free
 * functions read the associations directly, which lets them tell a value that was set from a
 * default.
 */
#include "UIKit/UIAccessibility.h"

#include "Foundation/NSValue.h"
#include "objc/NSObject.h"

namespace {

// One key per property (the address of each is the associated-object key).
struct Keys {
    // The chars are never read or written; as separate members they merely guarantee distinct
    // addresses.
    char element, identifier, label, value, hint, traits, frame, hidden, modal, elements;
};
// Getters and setters must use this one instance, since a copy would have other addresses and find
// none of the stored values.
Keys keys;

Ref<NSObject> stored(id self, const void* key) { return ref_cast<NSObject>(objc::objc_getAssociatedObject(self, key)); }
// The default policy retains, which suits the immutable number and value boxes. Storing null
// removes the association.
void store(const Ref<objc_object>& self, const void* key, const Ref<objc_object>& value,
           objc::objc_AssociationPolicy policy = objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC) {
    objc::objc_setAssociatedObject(self, key, value, policy);
}
// A flag that was never set has no number behind it and reads as false.
bool storedBool(id self, const void* key) {
    auto n = objc::dyn<NSNumber>(stored(self, key));
    return n && n->boolValue();
}

}  // namespace

// Tests for presence, not content: a frame explicitly set to CGRectZero counts as stored, although
// accessibilityFrame answers the same rectangle when none was set.
bool UIAccessibilityHasStoredFrame(id object) { return object && stored(object, &keys.frame); }

// Reads the association instead of sending accessibilityLabel, so an override of that getter can
// call this function without recursing. A label set to an empty string still wins over the shown
// text, because only its presence is tested; the shown text must have at least one character.
Ref<NSString> UIAccessibilityLabelOrShown(id object, const Ref<NSString>& shown) {
    if (Ref<NSString> set = object ? ref_cast<NSString>(stored(object, &keys.label)) : nullptr) return set;
    return shown && shown->length() > 0 ? shown : nullptr;
}

struct OBJC_EXPORT NSObject_UIAccessibility {
    using S = UIAccessibilitySels;
    // The text properties, each stored under its own key.
    template <char Keys::*Key>
    static Ref<NSString> text(id self) {
        // The member pointer selects the key's address at compile time: text<&Keys::label> reads
        // &keys.label, the same slot that UIAccessibilityLabelOrShown looks at.
        return ref_cast<NSString>(stored(self, &(keys.*Key)));
    }
    template <char Keys::*Key>
    static void setText(id self, NSString* v) {
        // Copying keeps the property unchanged if the caller passes a mutable string and edits it
        // later.
        store(self, &(keys.*Key), v, objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
    }
    static bool isAccessibilityElement(id self) { return storedBool(self, &keys.element); }
    // Setting false stores a number holding false; it does not remove the association.
    static void setIsAccessibilityElement(id self, bool v) { store(self, &keys.element, NSNumber::numberWithBool(v)); }
    static unsigned long long accessibilityTraits(id self) {
        auto n = objc::dyn<NSNumber>(stored(self, &keys.traits));
        // 0 equals UIAccessibilityTraitNone. Traits are a bit mask, so a selected button is 1 | 8
        // = 9.
        return n ? n->unsignedLongLongValue() : 0;
    }
    static void setAccessibilityTraits(id self, unsigned long long v) {
        store(self, &keys.traits, NSNumber::numberWithUnsignedLongLong(v));
    }
    static CGRect accessibilityFrame(id self) {
        auto v = objc::dyn<NSValue>(stored(self, &keys.frame));
        return v ? v->value<CGRect>() : CGRectZero;
    }
    static void setAccessibilityFrame(id self, CGRect r) { store(self, &keys.frame, NSValue::valueWith(r)); }
    static bool accessibilityElementsHidden(id self) { return storedBool(self, &keys.hidden); }
    static void setAccessibilityElementsHidden(id self, bool v) {
        store(self, &keys.hidden, NSNumber::numberWithBool(v));
    }
    static bool accessibilityViewIsModal(id self) { return storedBool(self, &keys.modal); }
    static void setAccessibilityViewIsModal(id self, bool v) { store(self, &keys.modal, NSNumber::numberWithBool(v)); }
    static Ref<NSArray> accessibilityElements(id self) { return ref_cast<NSArray>(stored(self, &keys.elements)); }
    static void setAccessibilityElements(id self, NSArray* v) {
        // The copy fixes the list of elements at this moment; the elements themselves are shared,
        // not copied.
        store(self, &keys.elements, v, objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
    }
};

OBJC_CATEGORY(NSObject, UIAccessibility) {
    using S = UIAccessibilitySels;
    objc::methods(cls, {
        objc::method<&NSObject_UIAccessibility::isAccessibilityElement>(S::isAccessibilityElement),
        objc::method<&NSObject_UIAccessibility::setIsAccessibilityElement>(S::setIsAccessibilityElement),
    });
    // The getters all have one signature and so do the setters, so the compiler cannot notice a
    // wrong key. Each pair must name the same Keys member, or a set value would never be read
    // back.
    objc::methods(cls, {
        objc::method<&NSObject_UIAccessibility::text<&Keys::identifier>>(S::accessibilityIdentifier),
        objc::method<&NSObject_UIAccessibility::setText<&Keys::identifier>>(S::setAccessibilityIdentifier),
        objc::method<&NSObject_UIAccessibility::text<&Keys::label>>(S::accessibilityLabel),
        objc::method<&NSObject_UIAccessibility::setText<&Keys::label>>(S::setAccessibilityLabel),
        objc::method<&NSObject_UIAccessibility::text<&Keys::value>>(S::accessibilityValue),
        objc::method<&NSObject_UIAccessibility::setText<&Keys::value>>(S::setAccessibilityValue),
        objc::method<&NSObject_UIAccessibility::text<&Keys::hint>>(S::accessibilityHint),
        objc::method<&NSObject_UIAccessibility::setText<&Keys::hint>>(S::setAccessibilityHint),
    });
    objc::methods(cls, {
        objc::method<&NSObject_UIAccessibility::accessibilityTraits>(S::accessibilityTraits),
        objc::method<&NSObject_UIAccessibility::setAccessibilityTraits>(S::setAccessibilityTraits),
        objc::method<&NSObject_UIAccessibility::accessibilityFrame>(S::accessibilityFrame),
        objc::method<&NSObject_UIAccessibility::setAccessibilityFrame>(S::setAccessibilityFrame),
        objc::method<&NSObject_UIAccessibility::accessibilityElementsHidden>(S::accessibilityElementsHidden),
        objc::method<&NSObject_UIAccessibility::setAccessibilityElementsHidden>(S::setAccessibilityElementsHidden),
        objc::method<&NSObject_UIAccessibility::accessibilityViewIsModal>(S::accessibilityViewIsModal),
        objc::method<&NSObject_UIAccessibility::setAccessibilityViewIsModal>(S::setAccessibilityViewIsModal),
        objc::method<&NSObject_UIAccessibility::accessibilityElements>(S::accessibilityElements),
        objc::method<&NSObject_UIAccessibility::setAccessibilityElements>(S::setAccessibilityElements),
    });
}
