// Menu: "Navigation Bar" / "Custom Navigation Bar Items"
// CustomNavigationBarItemsViewController ("Custom Items"): a 130 x 32 segmented control ["★", "All"]
// with "All" selected in green (outermost) and a switch that is on, as custom-view items.
// The screen fills its own navigation item.
#pragma once

#include "UIKit/UIViewController.h"

class CustomNavigationBarItemsViewController : public UIViewController {
    OBJC_CLASS(CustomNavigationBarItemsViewController, UIViewController)
};
