// The catalogue's tab item appearance screens and the tab bar item appearance proxy.
//
// TabBarProxyAppearanceController ("TabBarItem Proxy"): five tabs with asset images (Offers, Shop,
// Cart with the badge "3", Search, Profile) under a black tab bar, showing whatever the tab bar item
// proxy holds.
//
// TabBarAppearanceViewController ("TabBar Appearance"): three asset-image tabs (Offers, Shop, Cart with
// the badge "3"). While it is about to be and is on screen its tab bar carries a custom appearance
// (opaque grey, centred stacked items 10 points apart, yellow titles with a red shadow, a green badge
// moved 5 points left and down; purple selected titles) as its standard and scroll-edge appearance;
// when it is about to leave, the appearances found when it came are put back.
//
// KZTTabBarItemAppearanceManager.applyProxyAppearance (a class message; the scene delegate sends it
// when USE_CUSTOM_TAB_BAR_ITEM_APPEARANCE_PROXY is "YES"): the tab bar item proxy's titles in
// "Baby Coffee" 20 (yellow, purple when selected), 3 points higher, green badges with the same font
// and colours. Without the font it falls back to the system font of that size, with a log line.
#pragma once

#include "Bars/TabBarController.h"
#include "UIKit/UIBarAppearance.h"

class TabBarProxyAppearanceController : public TabBarController {
    OBJC_CLASS(TabBarProxyAppearanceController, TabBarController)
};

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

class KZTTabBarItemAppearanceManager : public NSObject {
    OBJC_CLASS(KZTTabBarItemAppearanceManager, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void()> applyProxyAppearance{"applyProxyAppearance"};
    };
    static void applyProxyAppearance() { objc::send(class_(), sel::applyProxyAppearance); }
};

namespace bars_screens {
// The app's "Baby Coffee" at that size; the system font of `fallbackSize` (with a log line naming
// `user`) when the app lacks it.
Ref<UIFont> babyCoffee(CGFloat size, CGFloat fallbackSize, const char* user);
}  // namespace bars_screens
