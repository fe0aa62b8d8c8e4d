// Menu: "Views with unexpected subviews" / "Navigation Controller with subview"
// The catalogue's "Navigation Controller with subview": a navigation controller whose own view holds
// views the platform did not put there.
//
// CustomNavigationController: backgroundView (made on first read) is a red view inserted directly
// below the navigation bar in the controller's view, covering it from its top to the bar's bottom,
// edge to edge; showBackgroundView shows it (making it the first time). Writing backgroundView only
// replaces the stored view.
// CustomNavigationViewController: its root screen ("Custom Navigation Controller"), white, with a
// centred system "Back" button that dismisses the whole presentation without animation. In a
// CustomNavigationController it shows the background view and puts the controller's toolbar
// directly below it.
#pragma once

#include "UIKit/UINavigationController.h"

class CustomNavigationController : public UINavigationController {
    OBJC_CLASS(CustomNavigationController, UINavigationController)
public:
    struct sel : UINavigationController::sel {
        static inline const objc::Sel<UIView*()> backgroundView{"backgroundView"};
        static inline const objc::Sel<void(UIView*)> setBackgroundView{"setBackgroundView:"};
        static inline const objc::Sel<void()> showBackgroundView{"showBackgroundView"};
    };
    UIView* backgroundView() { return objc::send(this, sel::backgroundView); }
    void showBackgroundView() { objc::send(this, sel::showBackgroundView); }

private:
    Ref<UIView> backgroundView_;
};

class CustomNavigationViewController : public UIViewController {
    OBJC_CLASS(CustomNavigationViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> back{"back"};
    };
};
