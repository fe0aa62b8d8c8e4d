// The catalogue's scene delegate and the root split view's delegate.
//
// SceneDelegate: the platform gives it the main window made from the storyboard "Main" before the
// scene connects. At connection it applies three switches of the environment (each on only for the
// exact value "YES"): USE_CUSTOM_WINDOW_TINT_COLOR tints the main window system purple;
// USE_CUSTOM_BAR_BUTTON_ITEM_PROXY_APPEARANCE and USE_CUSTOM_TAB_BAR_ITEM_APPEARANCE_PROXY apply the
// bar button item and tab bar item appearance proxies (the bar screens' two appearance managers).
// At every activation with USE_CUSTOM_WINDOW on, it shows a new second window over the main one
// (tag 1234, system pink, not key) with a close button "closeWindow" at (100, 100) that empties the
// window and makes it transparent.
//
// SplitViewControllerDelegate: keeps the menu (the primary column) on top when the split view
// collapses to a compact width.
#pragma once

#include "UIKit/UIWindow.h"

class SceneDelegate : public UIResponder {
    OBJC_CLASS(SceneDelegate, UIResponder)
public:
    struct sel : UIResponder::sel {
        static inline const objc::Sel<UIWindow*()> window{"window"};
        static inline const objc::Sel<void(UIWindow*)> setWindow{"setWindow:"};
        static inline const objc::Sel<UIWindow*()> otherWindow{"otherWindow"};
    };
    UIWindow* window() { return objc::send(this, sel::window); }
    UIWindow* otherWindow() { return objc::send(this, sel::otherWindow); }

private:
    Ref<UIWindow> window_, otherWindow_;
};

class SplitViewControllerDelegate : public NSObject {
    OBJC_CLASS(SplitViewControllerDelegate, NSObject)
};
