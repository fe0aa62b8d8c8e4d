#include "Support/KZTRuntimeFixes.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"

namespace {

// The observer token (Fix_UIApplicationAccessibility__accessibilityHardwareKeyboardActive.observer).
NSObject* gObserver = nullptr;

const objc::Sel<bool()> kHardwareKeyboardActive{"_accessibilityHardwareKeyboardActive"};

}  // namespace

// The body set on UIApplicationAccessibility once the accessibility bundle loads.
struct KZTAccessibilityFix {
    // The hardware keyboard is active exactly when the software keyboard is not.
    static bool accessibilityHardwareKeyboardActive(id self) {
        Ref<NSObject> software =
            objc::send(self, NSObject::sel::valueForKey, static_cast<NSString*>("_accessibilitySoftwareKeyboardActive"_ns));
        auto* number = objc::dyn<NSNumber>(software.get());
        return !(number && number->boolValue());
    }

    static void install() {
        Class accessibility = objc::objc_getClass("UIApplicationAccessibility");
        objc::Method method =
            accessibility ? objc::class_getInstanceMethod(accessibility, kHardwareKeyboardActive.sel()) : nullptr;
        if (!method) return;
        objc::method_setImplementation(method, objc::makeImp<&accessibilityHardwareKeyboardActive, bool>());
    }
};

NSObject* KZTAccessibilityBundleObserver() { return gObserver; }

void Fix_UIApplicationAccessibility__accessibilityHardwareKeyboardActive() {
    if (gObserver) return;
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        NSBundleDidLoadNotification, nil, nil, [](NSNotification* note) {
            auto* bundle = objc::dyn<NSBundle>(static_cast<objc_object*>(note->object()));
            Ref<NSString> identifier = bundle ? bundle->bundleIdentifier() : nil;
            if (identifier && identifier->isEqualToString("com.apple.UIKit.axbundle")) KZTAccessibilityFix::install();
        });
    gObserver = token.get();
    objc_retain(gObserver);  // kept for the life of the process
}

// Runs when the library is loaded into the process.
__attribute__((constructor)) static void KZTRuntimeFixesAtLoad() {
    Fix_UIApplicationAccessibility__accessibilityHardwareKeyboardActive();
}
