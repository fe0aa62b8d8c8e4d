// Menu: "Layout Views" / "Layout Margins"
// LayoutMarginsViewController ("Layout Margins"): the scene of "Main" of the same name, which holds
// everything.
#pragma once

#include "UIKit/UIViewController.h"

class LayoutMarginsViewController : public UIViewController {
    OBJC_CLASS(LayoutMarginsViewController, UIViewController)
};
