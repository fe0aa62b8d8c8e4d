/*
 * Brings the appearance proxies of a private toolkit class into the dump. The hook operation
 * replaces the proxy class's init, so only proxies created afterwards are registered by it, and
 * copies two class operations to its metaclass. Those copies then run with the private class as
 * receiver, which is why they rely on nothing from their own class argument. The value getter
 * first checks which class the proxy stands for, then hands the proxy to the title attribute
 * encoder or to KZTBarButtonItemEncoder.
 */
#include "Encoders/Bars/UIBarItemProxyAppearanceHook.h"

#include "Encoders/Bars/KZTBarButtonItemEncoder.h"
#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UIBarButtonItem+KZT.h"
#include "Encoders/Bars/UIBarItem+KZT.h"
#include "Encoders/Bars/UINavigationBarAppearance+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Support/KZTKeyValueReading.h"
#include "Support/KZT_Swizzle.h"

namespace {
using E = KZTBarButtonItemEncoder::sel;
namespace bars = kzt::bars;
}  // namespace

bool KZTAddClassMethod(Class source, SEL selector, Class destination) {
    objc::Method method = objc::class_getClassMethod(source, selector);
    if (!method || !destination) return false;
    // The runtime refuses the addition when the destination itself implements the selector; an
    // inherited version does not count and gets overridden. With a metaclass as destination, the
    // added method becomes a class operation.
    return objc::class_addMethod(destination, selector, objc::method_getImplementation(method), objc::method_getTypeEncoding(method));
}

struct UIBarItemProxyAppearanceHook::Impl {
    static inline objc::Imp<Ref<NSObject>()> previousInit;

    // The proxy registers for the dump before the platform's initialiser runs.
    static Ref<NSObject> proxyInit(id self) {
        kzt_setUpObservation(self);
        return previousInit(self, NSObject::sel::init);
    }

    static bool isUIBarButtonItemProxyAppearance(Class, id object) {
        // A result that is not a string becomes null and answers false. The match is on the exact
        // name, so a key of "UITabBarItem" or of a UIBarButtonItem subclass is turned down.
        auto key = objc::dyn<NSString>(KZTValueForKeyPath(object, "_customizableClassInfo._classReferenceKey"_ns));
        return key && key->isEqualToString("UIBarButtonItem");
    }

    // Uses only constants and free functions, so the copy gives the same list whichever class
    // receives the message.
    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        NSString* const dictionary = "NSDictionary"_ns;
        NSString* const array = "NSArray"_ns;
        return NSArray::of(bars::describeString(KZTTitleTextAttributesEncodedStringPropertyName),
                           bars::describeCustom(KZTBackgroundImagesForStateStyleBarMetricsPropertyName, array),
                           bars::describeCustom(KZTBackgroundVerticalPositionAdjustmentsPropertyName, dictionary),
                           bars::describeCustom(KZTTitlePositionAdjustmentsPropertyName, dictionary),
                           bars::describeCustom(KZTBackButtonBackgroundImagesForStateBarMetricsPropertyName, array),
                           bars::describeCustom(KZTBackButtonTitlePositionAdjustmentsPropertyName, dictionary),
                           bars::describeCustom(KZTBackButtonBackgroundVerticalPositionAdjustmentsPropertyName, dictionary));
    }
    // Runs copied onto the private class too: the test is asked of this class by name.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class, NSString* name, id object) {
        // The test operation is not among the two that are copied, so sending it to the receiver
        // would fail on the private class with an unrecognised selector.
        if (!objc::send(UIBarItemProxyAppearanceHook::class_(), UIBarItemProxyAppearanceHook::sel::isUIBarButtonItemProxyAppearance, object)) return nil;
        // The proxy is passed on in place of an item: its own per-state map is tried first, and an
        // empty one lets the search go on to the UIBarItem proxy.
        if (name == KZTTitleTextAttributesEncodedStringPropertyName) return kzt_encodedTitleTextAttributesForBarItem(object);
        if (name == KZTBackgroundImagesForStateStyleBarMetricsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backgroundImagesForStateStyleBarMetricsForBarButtonItem, object);
        if (name == KZTBackgroundVerticalPositionAdjustmentsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backgroundVerticalPositionAdjustmentsForBarButtonItem, object);
        if (name == KZTTitlePositionAdjustmentsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_titlePositionAdjustmentsForBarButtonItem, object);
        if (name == KZTBackButtonBackgroundImagesForStateBarMetricsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backButtonBackgroundImagesForStateBarMetricsForBarButtonItem, object);
        if (name == KZTBackButtonTitlePositionAdjustmentsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backButtonTitlePositionAdjustmentsForBarButtonItem, object);
        if (name == KZTBackButtonBackgroundVerticalPositionAdjustmentsPropertyName)
            return KZTBarButtonItemEncoder::send(E::kzt_backButtonBackgroundVerticalPositionAdjustmentsForBarButtonItem, object);
        return nil;
    }

    static bool hook(Class self) {
        Class proxy = objc::objc_getClass("_UIBarItemAppearance");
        // Tested before the installed flag is touched, so a call that does not find the class
        // leaves a later call free to install.
        if (!proxy) return NO;
        // Installed once: a second replacement would make the first its own previous body.
        static bool installed = false;
        if (installed) return YES;
        installed = true;
        previousInit = KZTReplaceMethod<&Impl::proxyInit>(proxy, NSObject::sel::init);
        // The class of a class object is its metaclass, where class methods live. Adding to the
        // proxy class itself would create instance methods instead.
        Class meta = objc::object_getClass(proxy);
        // The results of both copies are ignored: if the private class keeps an operation of its
        // own, the hook still answers YES.
        KZTAddClassMethod(self, KZTObjectProtocol::sel::kzt_propertyDescriptions.sel(), meta);
        KZTAddClassMethod(self, KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject.sel(), meta);
        return YES;
    }
};

// The two protocol operations must be registered here before hook runs, since KZTAddClassMethod
// looks them up on this class and copies nothing when they are absent.
OBJC_IMPLEMENTATION(UIBarItemProxyAppearanceHook) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(hook),
        OBJC_CLASS_METHOD(isUIBarButtonItemProxyAppearance),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
