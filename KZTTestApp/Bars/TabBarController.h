// Menu: "Tab Bar" / "Tab Bar Controller"
// The catalogue's "Tab Bar Controller" screen: five tabs, each a navigation controller around a
// coloured, bordered controller (News, Email, Chat with the badge "3", the favourites system item and
// the history system item, disabled), each with its own extended-layout edges (none, top, bottom,
// all, all), and a grey bordered child controller floating over whichever tab is selected: centred,
// half the screen's width, from 100 points below the top of the safe area to 100 points above its
// bottom.
//
// Subclasses replace the tabs by overriding configureViewControllers (sent from viewDidLoad; an
// override does not call this one) and keep the floating child.
#pragma once

#include "UIKit/UITabBarController.h"

class TabBarController : public UITabBarController {
    OBJC_CLASS(TabBarController, UITabBarController)
public:
    struct sel : UITabBarController::sel {
        static inline const objc::Sel<void()> configureViewControllers{"configureViewControllers"};
    };
};

// The floating child's class (a plain controller of its own class).
class TabBarChildViewController : public UIViewController {
    OBJC_CLASS(TabBarChildViewController, UIViewController)
};
