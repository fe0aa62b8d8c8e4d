// Menu: "Stack View" / "UIStackView With Spacing"
// StackViewsWithSpacingViewController ("UIStackView With Spacing"): a vertical stack as wide as the
// root's margins and centred on them, holding a horizontal stack 20 high (centre alignment, spacing 5)
// of "Lorem Ipsum", "145" (40 wide), a clear spacer, a black bar 2 x 20 centred on the safe area, a
// clear spacer, "veni vidi vici" and "32" (40 wide).
#pragma once

#include "UIKit/UIViewController.h"

class StackViewsWithSpacingViewController : public UIViewController {
    OBJC_CLASS(StackViewsWithSpacingViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> uiSetup{"uiSetup"};
    };
};
