// Menu: "View Controllers" / "Direct child"
// DirectChildViewController: four children in the quadrants of the root view (the tab bar
// controller, the sectioned table with headers and footers, the "Demo" scene, an orange colour
// child), each half the root view's width and height.
#pragma once

#include "UIKit/UIViewController.h"

class DirectChildViewController : public UIViewController {
    OBJC_CLASS(DirectChildViewController, UIViewController)
};
