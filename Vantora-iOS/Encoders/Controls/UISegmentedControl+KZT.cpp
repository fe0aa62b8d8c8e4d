/*
 * Describes a segmented control's selection and the images and text attributes it keeps in private
 * storage, and registers controls for observation as they are initialised. Stored maps are read by
 * key path and passed to encoders that turn them into strings. At load the platform's
 * initWithItems: is replaced and its old implementation kept, because the replacement has to call
 * it. The property methods do not depend on that hook.
 */
#include "Encoders/Controls/UISegmentedControl+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Encoders/Values/UIImage+KZT.h"
#include "Foundation/NSValue.h"
#include "Support/KZTSafeKeyValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIColor.h"

NSString* const KZTSelectedSegmentIndexPropertyName = "kztSelectedSegmentIndex"_ns;
NSString* const KZTSelectedSegmentTintColorPropertyName = "kztSelectedSegmentTintColor"_ns;
NSString* const KZTSegmentDividerImagesPropertyName = "kztDividerImagesEncodedString"_ns;

namespace {

using SC = UISegmentedControl::sel;

// A map of the control's appearance storage; nil when the control keeps none.
NSDictionary* storedMap(id control, NSString* keyPath, Ref<NSObject>& holder) {
    // The caller's holder keeps the fetched value alive. The function returns a bare pointer into
    // it, which would be left without an owner if the reference were local here.
    holder = KZTValueForKeyPathOrNil(control, keyPath);
    // A value of another class also gives nil, so the encoders receive a dictionary or nothing.
    return objc::dyn<NSDictionary>(holder.get());
}

Ref<NSDictionary> stringDescription(NSString* name) {
    return KZTPropertyDescription(name, "NSString"_ns, KZTLogicalPropertyTypeString, KZTPropertyFormatString);
}

}  // namespace

struct UISegmentedControl_KZT::Impl {
    // Filled in when the category loads; the hook calls through it, so it must be set before a
    // control is created with initWithItems:.
    static inline objc::Imp<Ref<UISegmentedControl>(NSArray*)> previousInitWithItems;
    static Ref<UISegmentedControl> initWithItems(UISegmentedControl* self, NSArray* items) {
        ::kzt_setUpObservation(self);
        // The original gets the same receiver, selector and items. Its result is returned in place
        // of self, since an initialiser may answer a different object.
        return previousInitWithItems(self, SC::initWithItems, items);
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UISegmentedControl::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTSelectedSegmentIndexPropertyName, "NSInteger"_ns, KZTLogicalPropertyTypeNumber,
                                          KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTSelectedSegmentTintColorPropertyName, "UIColor"_ns, KZTLogicalPropertyTypeColor,
                                          KZTPropertyFormatColor),
                   stringDescription(KZTBackgroundImagesEncodedStringPropertyName), stringDescription(KZTSegmentDividerImagesPropertyName),
                   stringDescription(KZTTitleTextAttributesEncodedStringPropertyName)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (auto* control = objc::dyn<UISegmentedControl>(object)) {
            // Declared outside the branches so that it outlives the encoder call which uses the
            // map.
            Ref<NSObject> holder;
            // The index is boxed as signed because UIKit uses -1 for no selected segment; with the
            // second segment selected the value is 1.
            if (name == KZTSelectedSegmentIndexPropertyName) return NSInt(control->selectedSegmentIndex());
            if (name == KZTSelectedSegmentTintColorPropertyName) return objc::send(control, SC::selectedSegmentTintColor);
            // A nil map is passed on to the encoder, so this name still gets an answer here and
            // does not fall through to the base.
            if (name == KZTBackgroundImagesEncodedStringPropertyName)
                return kzt_encodedStringFromImagesForState(storedMap(control, "_appearanceStorage._backgroundImages"_ns, holder));
            if (name == KZTSegmentDividerImagesPropertyName)
                return kzt_encodedStringFromImagesForState(storedMap(control, "_appearanceStorage._dividerImages"_ns, holder));
            // Text attributes need their own encoder: the same map lookup is used, but the values
            // are attributes and not images.
            if (name == KZTTitleTextAttributesEncodedStringPropertyName)
                return kzt_encodedStringFromTextAttributesForState(
                    storedMap(control, "_appearanceStorage._textAttributesForState"_ns, holder));
        }
        return KZTBaseValueForProperty(self, UISegmentedControl::class_(), name, object);
    }
};

// Runs at load, apart from the method registration below, because it replaces an existing method
// and has to save the implementation it displaces.
OBJC_CATEGORY_LOAD(UISegmentedControl, KZT) {
    using Impl = UISegmentedControl_KZT::Impl;
    Impl::previousInitWithItems = KZTReplaceMethod<&Impl::initWithItems>(cls, SC::initWithItems);
}

OBJC_CATEGORY(UISegmentedControl, KZT) {
    using Impl = UISegmentedControl_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
