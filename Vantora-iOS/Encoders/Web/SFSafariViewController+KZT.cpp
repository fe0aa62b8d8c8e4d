/*
 * Describes a Safari view controller to the property protocol by extending the inherited list with
 * seven entries and answering their values. A reader takes the names from the descriptions and
 * passes them back one at a time with an object; own names are answered through valueOf, the
 * others go to the base lookup. Names are compared as pointers, so an equal string held in another
 * object is not recognised here. A new entry needs its constant in the description list, in the
 * list of own names and in a branch of valueOf.
 */
#include "Encoders/Web/SFSafariViewController+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Foundation/NSValue.h"
#include "Support/KZTSafeKeyValue.h"

NSString* const KZTSafariInitialURLPropertyName = "kztSafariViewControllerInitialURL"_ns;
NSString* const KZTSafariEntersReaderPropertyName = "kztSafariViewControllerConfigurationEntersReaderIfAvailable"_ns;
NSString* const KZTSafariBarCollapsingPropertyName = "kztSafariViewControllerConfigurationBarCollapsingEnabled"_ns;
NSString* const KZTSafariActivityButtonImagePropertyName =
    "kztSafariViewControllerConfigurationActivityButtonTemplateImage"_ns;
NSString* const KZTSafariBarTintPropertyName = "kztSafariViewControllerPreferredBarTintColor"_ns;
NSString* const KZTSafariControlTintPropertyName = "kztSafariViewControllerPreferredControlTintColor"_ns;
NSString* const KZTSafariDismissButtonStylePropertyName = "kztSafariViewControllerDismissButtonStyle"_ns;

namespace {
using SF = SFSafariViewController::sel;

// Pairs with the NSBool boxing in valueOf, so the described type and the value of both flags
// agree.
Ref<NSDictionary> describeBool(NSString* name) {
    return KZTPropertyDescription(name, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool);
}

// Expects a non-null object, which the caller checks first. A name outside the seven ends at the
// final nil.
Ref<NSObject> valueOf(NSString* name, id object) {
    if (name == KZTSafariInitialURLPropertyName) {
        Ref<NSObject> value = KZTValueForKeyPathOrNil(object, "initialURL"_ns);
        // The key is read by name, so the result's class is checked before use, and anything but
        // an NSURL gives nil. The entry is described as a string, hence the absolute string and
        // not the URL object.
        auto* url = objc::dyn<NSURL>(value.get());
        return url ? Ref<NSObject>(url->absoluteString()) : nil;
    }
    if (name == KZTSafariEntersReaderPropertyName || name == KZTSafariBarCollapsingPropertyName) {
        Ref<SFSafariViewControllerConfiguration> configuration = objc::send(object, SF::configuration);
        if (!configuration) return nil;
        // One branch serves both flags, so the name is compared again to choose the getter.
        return NSBool(name == KZTSafariEntersReaderPropertyName ? configuration->entersReaderIfAvailable()
                                                                : configuration->barCollapsingEnabled());
    }
    if (name == KZTSafariActivityButtonImagePropertyName) {
        // activityButton exists from iOS 15, so this test must come before the getter is sent; an
        // earlier system would not recognise the message.
        if (!kzt::bars::systemIsAtLeast15()) return nil;
        Ref<SFSafariViewControllerConfiguration> configuration = objc::send(object, SF::configuration);
        Ref<SFSafariViewControllerActivityButton> button = configuration ? configuration->activityButton() : nil;
        return button ? Ref<NSObject>(button->templateImage()) : nil;
    }
    if (name == KZTSafariBarTintPropertyName) return objc::send(object, SF::preferredBarTintColor);
    if (name == KZTSafariControlTintPropertyName) return objc::send(object, SF::preferredControlTintColor);
    // The enum is boxed as a plain integer to fit its NSInteger description: a cancel button
    // answers 2.
    if (name == KZTSafariDismissButtonStylePropertyName) return NSInt(objc::send(object, SF::dismissButtonStyle));
    return nil;
}
}  // namespace

struct SFSafariViewController_KZT::Impl {
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        using namespace kzt::bars;
        // Base entries come first, then the seven own ones in the order written. Each described
        // type has to fit what valueOf returns for that name.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, SFSafariViewController::class_());
        return KZTAppendPropertyDescriptions(
            base, {describeString(KZTSafariInitialURLPropertyName), describeBool(KZTSafariEntersReaderPropertyName),
                   describeBool(KZTSafariBarCollapsingPropertyName), describeImage(KZTSafariActivityButtonImagePropertyName),
                   describeColor(KZTSafariBarTintPropertyName), describeColor(KZTSafariControlTintPropertyName),
                   KZTPropertyDescription(KZTSafariDismissButtonStylePropertyName, "NSInteger"_ns,
                                          KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        // An own name is settled here even when the object is null, which gives nil; the base
        // lookup is not asked about it.
        for (NSString* own : {KZTSafariInitialURLPropertyName, KZTSafariEntersReaderPropertyName,
                              KZTSafariBarCollapsingPropertyName, KZTSafariActivityButtonImagePropertyName,
                              KZTSafariBarTintPropertyName, KZTSafariControlTintPropertyName,
                              KZTSafariDismissButtonStylePropertyName})
            if (name == own) return object ? valueOf(name, object) : nil;
        return KZTBaseValueForProperty(self, SFSafariViewController::class_(), name, object);
    }
};

OBJC_CATEGORY(SFSafariViewController, KZT) {
    using Impl = SFSafariViewController_KZT::Impl;
    using PS = KZTObjectProtocol::sel;
    objc::methods(cls, {
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
