// Menu: "Navigation Bar" / "Navigation Bar Appearance"
// NavigationBarAppearanceViewController ("Nav Bar Appearance"): while it is about to be and is on
// screen, the shared navigation bar's standard appearance is a custom one (green, a red hairline, a
// yellow "Baby Coffee" 30 title with a red shadow, moved 50 right and 10 down, the double chevron as
// back indicator); when it is about to leave, the bar gets back the standard appearance it had when
// the screen came (a clean default one when none was found). A centred white label says "Custom
// navigation bar appearance".
#pragma once

#include "UIKit/UIBarAppearance.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

class NavigationBarAppearanceViewController : public UIViewController {
    OBJC_CLASS(NavigationBarAppearanceViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UILabel*()> textLabel{"textLabel"};
    };
    UILabel* textLabel() { return objc::send(this, sel::textLabel); }

private:
    Ref<UILabel> textLabel_;
    Ref<UINavigationBarAppearance> customNavigationBarAppearance_, cleanNavigationBarAppearance_, appearanceBefore_;
};
