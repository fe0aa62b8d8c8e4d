// The catalogue's root screen: a table of the menu's sections and items (Menu::catalogue()), made
// from the storyboard "Main" as the root of the split view's primary navigation controller.
//
// Selecting a row makes the item's screen, then: in regular width inside a split view, shows it in a
// new navigation controller as the detail (the row stays selected); otherwise deselects the row and
// pushes the screen, except for three titles: "Large Title Examples" makes a new large-title tab bar
// controller the window's root, "Simple shadow path" is presented modally, and "Navigation Controller
// with subview" presents a CustomNavigationController around a CustomNavigationViewController. That
// last rule applies in regular width too (the screen is itself a navigation controller, which cannot
// be wrapped in another). A screen that is not built yet is always shown by the default rule. The
// "Demo" bar button presents a new Demo screen full screen.
#pragma once

#include <memory>

#include "Shell/Menu.h"
#include "UIKit/UITableViewController.h"

class MainMenuViewController : public UITableViewController {
    OBJC_CLASS(MainMenuViewController, UITableViewController)
public:
    struct sel : UITableViewController::sel {
        static inline const objc::Sel<void()> presentModal{"presentModal"};
        static inline const objc::Sel<void()> largeTitleExamples{"largeTitleExamples"};
    };
    // The menu, made at the first read.
    const catalogue::Menu& menu();

private:
    std::shared_ptr<catalogue::Menu> menu_;
};
