// Menu: "Tab Bar" / "TabBarItem Proxy"
// TabBarProxyAppearanceController ("TabBarItem Proxy"): five tabs with asset images (Offers, Shop,
// Cart with the badge "3", Search, Profile) under a black tab bar, showing whatever the tab bar item
// proxy holds (KZTTabBarItemAppearanceManager).
#pragma once

#include "Bars/TabBarController.h"

class TabBarProxyAppearanceController : public TabBarController {
    OBJC_CLASS(TabBarProxyAppearanceController, TabBarController)
};
