// The catalogue's navigation bar appearance screens and the bar button item appearance proxy.
//
// NavigationBarAppearanceViewController ("Nav Bar Appearance"): while it is about to be and is on
// screen, the shared navigation bar's standard appearance is a custom one (green, a red hairline, a
// yellow "Baby Coffee" 30 title with a red shadow, moved 50 right and 10 down, the double chevron as
// back indicator); when it is about to leave, the bar gets back the standard appearance it had when
// the screen came (a clean default one when none was found). A centred white label says "Custom
// navigation bar appearance".
// NavigationItemAppearanceViewController ("Nav Item Appearance"): its own navigation item's standard
// and scroll-edge appearance (one object: opaque red, light title, green plain and yellow done item
// titles) and a done-style "Hey Hey" item.
// BarButtonItemProxyAppearanceViewController: one titled item "Hey Hey" showing the proxy's styling.
//
// KZTBarButtonItemAppearanceManager.applyCustomAppearanceByProxy (a class message; the scene delegate
// sends it when USE_CUSTOM_BAR_BUTTON_ITEM_PROXY_APPEARANCE is "YES"): every titled bar button item's
// title in "Baby Coffee" 25, red, with a grey shadow offset 5 and 5, moved 5 right and 5 down. Without
// the font it falls back to the system font of that size, with a log line.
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

class NavigationItemAppearanceViewController : public UIViewController {
    OBJC_CLASS(NavigationItemAppearanceViewController, UIViewController)
};

class BarButtonItemProxyAppearanceViewController : public UIViewController {
    OBJC_CLASS(BarButtonItemProxyAppearanceViewController, UIViewController)
};

class KZTBarButtonItemAppearanceManager : public NSObject {
    OBJC_CLASS(KZTBarButtonItemAppearanceManager, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void()> applyCustomAppearanceByProxy{"applyCustomAppearanceByProxy"};
    };
    static void applyCustomAppearanceByProxy() { objc::send(class_(), sel::applyCustomAppearanceByProxy); }
};
