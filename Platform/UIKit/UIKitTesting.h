// Helpers for tests and small tools: a connected scene with a visible key window on a chosen
// device, and a reset between tests.
#pragma once

#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace UIKitTesting {

struct TestWindow {
    Ref<UIWindowScene> scene;
    Ref<UIWindow> window;
};

// Configures the main screen with the profile, connects a new window scene and makes a window for
// it (initWithWindowScene:) that is key and visible.
OBJC_EXPORT TestWindow makeWindow(const DeviceProfile& profile = DeviceProfile{});
// Resigns the first responder, hides every window, disconnects every scene and puts the default
// device back.
OBJC_EXPORT void reset();

}  // namespace UIKitTesting
