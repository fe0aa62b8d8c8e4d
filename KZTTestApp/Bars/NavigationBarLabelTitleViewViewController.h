// Menu: "Navigation Bar" / "Navigation Bar With Label TitleView"
// NavigationBarLabelTitleViewViewController ("Nav Bar Label TitleView"): a 60 x 30 label "This Is A
// Label" (system font 20) as the title view.
// The screen fills its own navigation item.
#pragma once

#include "UIKit/UIViewController.h"

class NavigationBarLabelTitleViewViewController : public UIViewController {
    OBJC_CLASS(NavigationBarLabelTitleViewViewController, UIViewController)
};
