// Menu: "Custom UI" / "Custom Button"
// CustomButtonViewController (the scene of that name of the storyboard "Main") gives the scene's button
// an image view of the asset "image" at its top-left corner and an attributed title (its title, then a
// template "TabBarCartSelected" attachment), and adds two VerticalButtons centred vertically on the
// root view: "Passenger" (black, clipping, 8 points from the leading edge) and "Driver" (orange, 8
// points after the scene's button). The app ships "image" and "TabBarCartSelected": a bundle without
// either is broken, and the screen stops the program ("Fatal error: Could not find an image named
// "image"."), as the ground floor does for every resource the app must have.
//
// VerticalButton places its image 16 points below its top, centred, and its title 10 points below
// the image, by seven constraints that it makes afresh on every constraint-update pass after
// deactivating the constraints it holds.
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UIViewController.h"

class VerticalButton : public UIButton {
    OBJC_CLASS(VerticalButton, UIButton)
public:
    struct sel : UIButton::sel {
        static inline const objc::Sel<void()> configure{"configure"};
        static inline const objc::Sel<void()> setButtonImageAndTitleWithConstraints{"setButtonImageAndTitleWithConstraints"};
    };
};

class CustomButtonViewController : public UIViewController {
    OBJC_CLASS(CustomButtonViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        // Outlet (weak).
        static inline const objc::Sel<UIButton*()> customButton{"customButton"};
        static inline const objc::Sel<void(UIButton*)> setCustomButton{"setCustomButton:"};
    };
    UIButton* customButton() { return objc::send(this, sel::customButton); }

private:
    Weak<UIButton> customButton_;
};
