// Menu: "Embedded Engine" / "Engine in Tab Bar View Controller"
// TabBarWithEngineController: four tabs under an opaque tab bar, the second an engine view controller
// (KZTEngineViewController, on the bookmarks system item, tag 2) between coloured, bordered asset-image
// tabs: Offers (red), Shop (blue) and Cart (yellow, badge "3").
#pragma once

#include "UIKit/UITabBarController.h"

class TabBarWithEngineController : public UITabBarController {
    OBJC_CLASS(TabBarWithEngineController, UITabBarController)
public:
    struct sel : UITabBarController::sel {
        static inline const objc::Sel<void()> configureViewControllers{"configureViewControllers"};
    };
};
