// UIWindow(Vantora): which windows the library attaches to and the window a runner's command runs in.
//
//   isSystem                    the class name begins with "_UI", or is "UITextEffectsWindow" or
//                               "UIRemoteKeyboardWindow"
//   isUserWindow                not a system window (asked through the runtime) and not a "LumenWindow"
//   isVisible                   not hidden, alpha at least 0.01, a frame that is not empty, and user
//                               interaction enabled
//   mostLikelyVisibleKeyWindow  (class) among the window scenes active in the foreground: the last key
//                               window that is a visible user window; failing that, the last visible
//                               user window at the normal level; nil when there is none
//
// The three emulated-device queries (class operations) answer the values of the device that a
// per-device screenshot capture emulates (currentDeviceInfo, one for the process, main thread only);
// nil while none is emulated or the device's entry says nothing, and the toolkit's own answers then
// stand.
#pragma once

#include "Foundation/NSValue.h"
#include "Requests/VantoraDeviceInfo.h"
#include "UIKit/UIWindow.h"

struct UIWindow_Vantora {
    struct sel {
        static inline const objc::Sel<bool()> isSystem{"isSystem"};
        static inline const objc::Sel<bool()> isUserWindow{"isUserWindow"};
        static inline const objc::Sel<bool()> isVisible{"isVisible"};
        static inline const objc::Sel<Ref<UIWindow>()> mostLikelyVisibleKeyWindow{"mostLikelyVisibleKeyWindow"};
        // Interface orientation -> boxed edge insets, or nil.
        static inline const objc::Sel<Ref<NSValue>(long)> vantora_safeAreaInsetsFor{"vantora_safeAreaInsetsFor:"};
        // Interface orientation -> a number (points), or nil.
        static inline const objc::Sel<Ref<NSNumber>(long)> vantora_statusBarHeightFor{"vantora_statusBarHeightFor:"};
        // The emulated device's logical portrait size, boxed, or nil.
        static inline const objc::Sel<Ref<NSValue>()> vantora_resolution{"vantora_resolution"};
    };
    // The emulated device, or nil.
    static Ref<VantoraDeviceInfo> currentDeviceInfo();
    static void setCurrentDeviceInfo(const Ref<VantoraDeviceInfo>& device);

    struct Impl;  // the bodies (in the .cpp)
};

// C++ faces.
inline bool KZTIsUserWindow(UIWindow* window) { return window && objc::send(window, UIWindow_Vantora::sel::isUserWindow); }
inline bool KZTIsVisibleWindow(UIWindow* window) { return window && objc::send(window, UIWindow_Vantora::sel::isVisible); }
inline Ref<UIWindow> KZTMostLikelyVisibleKeyWindow() {
    return objc::send(UIWindow::class_(), UIWindow_Vantora::sel::mostLikelyVisibleKeyWindow);
}
