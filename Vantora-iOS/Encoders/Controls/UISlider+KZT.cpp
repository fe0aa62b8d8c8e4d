/*
 * Describes a slider's track colour and whether its track and thumb are drawn from artwork. All
 * three values come from the slider's private visual element by key path, so they depend on names
 * inside UIKit. Here names are compared by text, so an equal string matches even if it is another
 * object. Other names go to the base implementation.
 */
#include "Encoders/Controls/UISlider+KZT.h"

#include "Foundation/NSValue.h"
#include "Support/KZTSafeKeyValue.h"

NSString* const KZTTrackColorPropertyName = "kztTrackColor"_ns;
NSString* const KZTTrackIsArtworkBasedPropertyName = "kztTrackIsArtworkBased"_ns;
NSString* const KZTThumbIsArtworkBasedPropertyName = "kztThumbIsArtworkBased"_ns;

namespace {

// The result is never nil: a path that yields nothing, or something other than a number, reads as
// false. A false answer therefore does not prove that the setting exists.
Ref<NSObject> flag(id slider, NSString* keyPath) {
    Ref<NSObject> v = KZTValueForKeyPathOrNil(slider, keyPath);
    auto* n = objc::dyn<NSNumber>(v.get());
    return NSBool(n && n->boolValue());
}

}  // namespace

struct UISlider_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UISlider::class_());
        // The three entries follow the inherited control list in this order.
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTTrackColorPropertyName, "UIColor"_ns, KZTLogicalPropertyTypeColor, KZTPropertyFormatColor),
                   KZTPropertyDescription(KZTTrackIsArtworkBasedPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool,
                                          KZTPropertyFormatBool),
                   KZTPropertyDescription(KZTThumbIsArtworkBasedPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool,
                                          KZTPropertyFormatBool)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // Both are tested first because the name is dereferenced for the text comparison and the
        // object is the start of the key path. If either is null, the base decides.
        if (name && object) {
            if (name->isEqualToString(KZTTrackColorPropertyName)) {
                Ref<NSObject> colors = KZTValueForKeyPathOrNil(object, "_visualElement._trackColors"_ns);
                auto* list = objc::dyn<NSArray>(colors.get());
                // One colour is reported even if the track has several: a list of red and blue
                // gives red. A missing or empty list gives nil directly, without asking the base.
                return list && list->count() ? Ref<NSObject>(static_cast<NSObject*>(list->firstObject())) : nil;
            }
            if (name->isEqualToString(KZTTrackIsArtworkBasedPropertyName))
                return flag(object, "_visualElement._trackIsArtworkBased"_ns);
            if (name->isEqualToString(KZTThumbIsArtworkBasedPropertyName))
                return flag(object, "_visualElement._thumbIsArtworkBased"_ns);
        }
        return KZTBaseValueForProperty(self, UISlider::class_(), name, object);
    }
};

OBJC_CATEGORY(UISlider, KZT) {
    using Impl = UISlider_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    // Both are class methods, so the object to be read arrives as an argument and self is the
    // class.
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
