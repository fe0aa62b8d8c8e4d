// Menu: "Scroll" / "Scroll View with Header Footer"
// ScrollViewWithHeaderFooterViewController: the scene of "ScrollViews" of the same name, which holds
// everything.
#pragma once

#include "UIKit/UIViewController.h"

class ScrollViewWithHeaderFooterViewController : public UIViewController {
    OBJC_CLASS(ScrollViewWithHeaderFooterViewController, UIViewController)
};
