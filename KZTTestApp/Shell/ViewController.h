// The Demo screen (scene "Demo" of the storyboard "Main"): a label, a button, a switch and an image
// view from the scene. The switch shows the image and writes "Velmora" (on) or "Torvane" (off); each
// button tap moves the background to the next colour of the cycle (system teal, yellow, purple) and
// the button's title to the colour after that; a swipe to the right dismisses the screen.
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UIViewController.h"

class UIGestureRecognizer;

class ViewController : public UIViewController {
    OBJC_CLASS(ViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        // Outlets (weak).
        static inline const objc::Sel<UILabel*()> label{"label"};
        static inline const objc::Sel<void(UILabel*)> setLabel{"setLabel:"};
        static inline const objc::Sel<UIButton*()> button{"button"};
        static inline const objc::Sel<void(UIButton*)> setButton{"setButton:"};
        static inline const objc::Sel<UISwitch*()> switch_{"switch"};
        static inline const objc::Sel<void(UISwitch*)> setSwitch{"setSwitch:"};
        static inline const objc::Sel<UIImageView*()> imageView{"imageView"};
        static inline const objc::Sel<void(UIImageView*)> setImageView{"setImageView:"};
        // Actions.
        static inline const objc::Sel<void(id)> changeSwitch{"changeSwitch:"};
        static inline const objc::Sel<void(id)> buttonTapped{"buttonTapped:"};
        static inline const objc::Sel<void()> exitDemo{"exitDemo"};
        static inline const objc::Sel<Ref<UIGestureRecognizer>()> swipeToExit{"swipeToExit"};
        static inline const objc::Sel<long()> currentColorIndex{"currentColorIndex"};
    };
    UILabel* label() { return objc::send(this, sel::label); }
    UIButton* button() { return objc::send(this, sel::button); }
    UISwitch* switchControl() { return objc::send(this, sel::switch_); }
    UIImageView* imageView() { return objc::send(this, sel::imageView); }

    // The colour cycle: system teal, system yellow, system purple.
    static std::vector<Ref<UIColor>> colorCycle();

private:
    Weak<UILabel> label_;
    Weak<UIButton> button_;
    Weak<UISwitch> switch_;
    Weak<UIImageView> imageView_;
    long currentColorIndex_ = 0;
    std::vector<Ref<UIColor>> allColors_;
};
