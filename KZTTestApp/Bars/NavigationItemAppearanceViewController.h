// Menu: "Navigation Bar" / "Navigation Item Appearance"
// NavigationItemAppearanceViewController ("Nav Item Appearance"): its own navigation item's standard
// and scroll-edge appearance (one object: opaque red, light title, green plain and yellow done item
// titles) and a done-style "Hey Hey" item.
#pragma once

#include "UIKit/UIViewController.h"

class NavigationItemAppearanceViewController : public UIViewController {
    OBJC_CLASS(NavigationItemAppearanceViewController, UIViewController)
};
