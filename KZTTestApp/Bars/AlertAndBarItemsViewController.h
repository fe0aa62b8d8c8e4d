// Menu: "Alert" / "Alert and UIBarItems"
// The catalogue's "Alert and UIBarItems" screen: a tab bar controller with the five tab items of the
// tab bar screen (News, Email, Chat with the badge "3", favourites, history disabled; no extended
// layout changes, no floating child) and two items in its navigation item's right side: a green
// "Alert" (outermost) that presents an OK/Cancel alert, and a disabled purple warning triangle. While
// the alert is up the platform dims the bars and their items.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UITabBarController.h"

class AlertAndBarItemsViewController : public UITabBarController {
    OBJC_CLASS(AlertAndBarItemsViewController, UITabBarController)
public:
    struct sel : UITabBarController::sel {
        static inline const objc::Sel<void()> showOkayCancelAlert{"showOkayCancelAlert"};
        // Each read makes a new item.
        static inline const objc::Sel<Ref<UIBarButtonItem>()> titleStyleTargetActionBarButtonItem{
            "titleStyleTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> imageStyleTargetActionBarButtonItem{
            "imageStyleTargetActionBarButtonItem"};
    };
};
