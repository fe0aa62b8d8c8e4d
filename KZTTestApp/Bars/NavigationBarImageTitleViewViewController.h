// Menu: "Navigation Bar" / "Navigation Bar With Image TitleView"
// NavigationBarImageTitleViewViewController ("Nav Bar Image TitleView"): the image "ThisIsAnImage"
// in a 60 x 30 image view as the title view.
// The screen fills its own navigation item.
#pragma once

#include "UIKit/UIViewController.h"

class NavigationBarImageTitleViewViewController : public UIViewController {
    OBJC_CLASS(NavigationBarImageTitleViewViewController, UIViewController)
};
