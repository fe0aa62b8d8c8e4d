// Load-time fixes of the platform's runtime.
//
// Fix_UIApplicationAccessibility__accessibilityHardwareKeyboardActive runs when the library loads
// (an image initialiser): it observes bundle loads, and when the toolkit's accessibility bundle
// ("com.apple.UIKit.axbundle") loads, the accessibility runtime's hardware-keyboard query
// (-[UIApplicationAccessibility _accessibilityHardwareKeyboardActive]) answers the opposite of its
// software-keyboard query ("_accessibilitySoftwareKeyboardActive" by key-value coding). Without the
// class or the method nothing changes. A bundle loaded before the library brings no notification.
#pragma once

#include "Foundation/NSObject+Foundation.h"

extern "C" OBJC_EXPORT void Fix_UIApplicationAccessibility__accessibilityHardwareKeyboardActive();

// The token of the bundle-load observation, kept for the life of the process.
OBJC_EXPORT NSObject* KZTAccessibilityBundleObserver();
