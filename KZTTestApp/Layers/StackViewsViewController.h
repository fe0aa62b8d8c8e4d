// Menu: "Stack View" / "Inserted Arranged Subviews"
// StackViewsViewController ("Inserted Arranged Subviews"): an outer horizontal stack centred on the
// root's margins holding, after two insertions at the front, an image view "velmora" and a vertical
// stack of the label "E pluribus unum" above another "velmora".
#pragma once

#include "UIKit/UIViewController.h"

class StackViewsViewController : public UIViewController {
    OBJC_CLASS(StackViewsViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> uiSetup{"uiSetup"};
    };
};
