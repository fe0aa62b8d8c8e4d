// Menu: "Scroll" / "Scroll View"
// ScrollViewViewController: the scene of "ScrollViews" of the same name, which holds everything.
#pragma once

#include "UIKit/UIViewController.h"

class ScrollViewViewController : public UIViewController {
    OBJC_CLASS(ScrollViewViewController, UIViewController)
};
