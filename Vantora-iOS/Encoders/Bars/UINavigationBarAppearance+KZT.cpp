/*
 * Lets a dumper read a navigation bar appearance by property name and leaves out what still equals
 * the platform's defaults. The class methods form a pair: one lists the descriptions, the other
 * takes a listed name and an object and returns the value, or nil where it matches the pristine
 * appearance. Between them sit the per-property checks, which the value getter reaches by message
 * and which compare the receiver with the catalogue's default. Names not handled here, and objects
 * of another class, go on to the base lookup. A new property needs a constant, a description and a
 * branch in the getter.
 */
#include "Encoders/Bars/UINavigationBarAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"

// The value getter compares names with == on NSString pointers, which tests addresses and not
// text. A caller has to pass these constant objects themselves, as found in the descriptions; a
// separate string object with the same characters matches no branch.
NSString* const KZTTitlePositionAdjustmentPropertyName = "kztTitlePositionAdjustment"_ns;
NSString* const KZTLargeTitleTextAttributesEncodedStringPropertyName = "kztLargeTitleTextAttributesEncodedString"_ns;
NSString* const KZTBackIndicatorImagePropertyName = "kztBackIndicatorImage"_ns;
NSString* const KZTBackIndicatorTransitionMaskImagePropertyName = "kztBackIndicatorTransitionMaskImage"_ns;
NSString* const KZTButtonAppearanceIdPropertyName = "kztButtonAppearanceId"_ns;
NSString* const KZTDoneButtonAppearanceIdPropertyName = "kztDoneButtonAppearanceId"_ns;
NSString* const KZTBackButtonAppearanceIdPropertyName = "kztBackButtonAppearanceId"_ns;

namespace {
using NA = UINavigationBarAppearance::sel;
namespace bars = kzt::bars;

// The reference for the checks below. It has internal linkage, so the function of the same name
// for tab bar appearances does not clash with it.
UINavigationBarAppearance* pristine() { return KZTDefaultAppearanceCatalog::defaultNavigationBarAppearance(); }
}  // namespace

struct UINavigationBarAppearance_KZT::Impl {
    // Compares the whole object, unlike the checks below, which look at one property each. An
    // appearance that differs only in an inherited property can fail here while the five others
    // still return true.
    static bool kzt_isDefault(UINavigationBarAppearance* self) { return objc::send(self, NSObject::sel::isEqual, static_cast<id>(pristine())); }
    static bool isTitleTextAttributesDefault(UINavigationBarAppearance* self) {
        return KZTSameAttributes(objc::send(self, NA::titleTextAttributes), objc::send(pristine(), NA::titleTextAttributes));
    }
    static bool isTitlePositionAdjustmentDefault(UINavigationBarAppearance* self) {
        return KZTSameOffset(objc::send(self, NA::titlePositionAdjustment), objc::send(pristine(), NA::titlePositionAdjustment));
    }
    static bool isLargeTitleTextAttributesDefault(UINavigationBarAppearance* self) {
        return KZTSameAttributes(objc::send(self, NA::largeTitleTextAttributes), objc::send(pristine(), NA::largeTitleTextAttributes));
    }
    static bool isBackIndicatorImageDefault(UINavigationBarAppearance* self) {
        return KZTSameImage(objc::send(self, NA::backIndicatorImage), objc::send(pristine(), NA::backIndicatorImage));
    }
    static bool isBackIndicatorTransitionMaskImageDefault(UINavigationBarAppearance* self) {
        return KZTSameImage(objc::send(self, NA::backIndicatorTransitionMaskImage), objc::send(pristine(), NA::backIndicatorTransitionMaskImage));
    }

    // Its own eight entries, then the six of UIBarAppearance(KZT).
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        // The order here is the order of the resulting list, with the inherited entries last. Each
        // name needs a matching branch in the value getter, otherwise its lookup ends in the base
        // call.
        Ref<NSArray> own = NSArray::of(
            bars::describeString(KZTTitleTextAttributesEncodedStringPropertyName), bars::describeOffset(KZTTitlePositionAdjustmentPropertyName),
            bars::describeString(KZTLargeTitleTextAttributesEncodedStringPropertyName), bars::describeImage(KZTBackIndicatorImagePropertyName),
            bars::describeImage(KZTBackIndicatorTransitionMaskImagePropertyName), bars::describeString(KZTButtonAppearanceIdPropertyName),
            bars::describeString(KZTDoneButtonAppearanceIdPropertyName), bars::describeString(KZTBackButtonAppearanceIdPropertyName));
        // self can be a subclass that inherits this class method, so the class this category
        // belongs to is passed separately and stays fixed.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UINavigationBarAppearance::class_());
        return own->arrayByAddingObjectsFromArray(base);
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // The cast yields null when the object is not a navigation bar appearance. The branches
        // below may therefore use a without further tests.
        auto* a = objc::dyn<UINavigationBarAppearance>(static_cast<NSObject*>(object));
        if (!a) return KZTBaseValueForProperty(self, UINavigationBarAppearance::class_(), name, object);
        if (name == KZTTitleTextAttributesEncodedStringPropertyName) {
            // The check is sent as a message and not called through Impl, so a subclass that
            // overrides it is respected. The early return also skips the encoding for default
            // attributes.
            if (objc::send(a, UINavigationBarAppearance_KZT::sel::isTitleTextAttributesDefault)) return nullptr;
            Ref<NSDictionary> attributes = objc::send(a, NA::titleTextAttributes);
            return kzt_encodedStringFromTextAttributes(attributes);
        }
        // The adjustment is a plain struct, so it is boxed to fit the object return type. An
        // offset equal to the pristine one gives nil, not a boxed zero.
        if (name == KZTTitlePositionAdjustmentPropertyName)
            return objc::send(a, UINavigationBarAppearance_KZT::sel::isTitlePositionAdjustmentDefault) ? nullptr : bars::boxOffset(objc::send(a, NA::titlePositionAdjustment));
        if (name == KZTLargeTitleTextAttributesEncodedStringPropertyName) {
            if (objc::send(a, UINavigationBarAppearance_KZT::sel::isLargeTitleTextAttributesDefault)) return nullptr;
            Ref<NSDictionary> attributes = objc::send(a, NA::largeTitleTextAttributes);
            return kzt_encodedStringFromTextAttributes(attributes);
        }
        // Nil has two readings here: the image equals the default, or the appearance has no image
        // while the pristine one does. A consumer cannot tell them apart from this value alone.
        if (name == KZTBackIndicatorImagePropertyName)
            return objc::send(a, UINavigationBarAppearance_KZT::sel::isBackIndicatorImageDefault) ? nullptr : Ref<NSObject>(objc::send(a, NA::backIndicatorImage));
        if (name == KZTBackIndicatorTransitionMaskImagePropertyName)
            return objc::send(a, UINavigationBarAppearance_KZT::sel::isBackIndicatorTransitionMaskImageDefault) ? nullptr
                                                                               : Ref<NSObject>(objc::send(a, NA::backIndicatorTransitionMaskImage));
        // The three button appearances are objects in their own right, so only an identifier is
        // returned here and not their contents.
        if (name == KZTButtonAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, NA::buttonAppearance));
        if (name == KZTDoneButtonAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, NA::doneButtonAppearance));
        if (name == KZTBackButtonAppearanceIdPropertyName) return KZTNonDefaultAppearanceIdentifier(objc::send(a, NA::backButtonAppearance));
        return KZTBaseValueForProperty(self, UINavigationBarAppearance::class_(), name, object);
    }
};

OBJC_CATEGORY(UINavigationBarAppearance, KZT) {
    using Impl = UINavigationBarAppearance_KZT::Impl;
    using sel = UINavigationBarAppearance_KZT::sel;
    // The getter sends the five property checks as messages, so each must stay in this table; a
    // selector without an implementation raises an unrecognized selector exception when it is
    // sent.
    objc::methods(cls, {
        OBJC_METHOD(kzt_isDefault),
        OBJC_METHOD(isTitleTextAttributesDefault),
        OBJC_METHOD(isTitlePositionAdjustmentDefault),
        OBJC_METHOD(isLargeTitleTextAttributesDefault),
        OBJC_METHOD(isBackIndicatorImageDefault),
        OBJC_METHOD(isBackIndicatorTransitionMaskImageDefault),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
