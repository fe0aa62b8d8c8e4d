// Menu: "Tab Bar" / "TabBar Appearance"
// TabBarAppearanceViewController ("TabBar Appearance"): three asset-image tabs (Offers, Shop, Cart with
// the badge "3"). While it is about to be and is on screen its tab bar carries a custom appearance
// (opaque grey, centred stacked items 10 points apart, yellow titles with a red shadow, a green badge
// moved 5 points left and down; purple selected titles) as its standard and scroll-edge appearance;
// when it is about to leave, the appearances found when it came are put back.
#pragma once

#include "Bars/TabBarController.h"
#include "UIKit/UIBarAppearance.h"

class TabBarAppearanceViewController : public TabBarController {
    OBJC_CLASS(TabBarAppearanceViewController, TabBarController)
public:
    struct sel : TabBarController::sel {
        static inline const objc::Sel<Ref<UITabBarAppearance>()> defaultAppearance{"defaultAppearance"};
    };
    Ref<UITabBarAppearance> defaultAppearance() { return objc::send(this, sel::defaultAppearance); }

private:
    Ref<UITabBarAppearance> defaultAppearance_, customTabBarAppearance_;
};
