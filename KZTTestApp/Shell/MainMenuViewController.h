// The catalogue's root screen: a table of the menu's sections and items (kzt::Menu::catalogue()), made
// from the storyboard "Main" as the root of the split view's primary navigation controller.
//
// Selecting a row shows the item's screen as its row says (kzt::Shown), making it once: in regular
// width inside a split view, as the root of a new navigation controller in the detail column (the row
// stays selected); otherwise the row is deselected and the screen pushed, presented, or made the
// window's root. A screen that is a navigation controller of its own is presented in every width.
// The "Demo" bar button presents a new Demo screen full screen.
#pragma once

#include <memory>

#include "Shell/Menu.h"
#include "UIKit/UITableViewController.h"

class MainMenuViewController : public UITableViewController {
    OBJC_CLASS(MainMenuViewController, UITableViewController)
public:
    struct sel : UITableViewController::sel {
        static inline const objc::Sel<void()> presentModal{"presentModal"};
    };
    // The menu, made at the first read.
    const kzt::Menu& menu();

private:
    std::shared_ptr<kzt::Menu> menu_;
};
