// Menu: "Custom UI" / "Button Subclass"
// The button-subclass screen: four ButtonSubclass buttons (300 x 30, one centred column with 16-point
// gaps, the first at the root view's centre), each with subviews the app adds to it: a stack view of
// two labels ("StackView"), a label and an image view 100 points either side of the centre
// ("ImageAndText"), a label overlapping an 8-point symbol (no content of its own), and a label and a
// 24 x 24 image view around the button's own title and image (a custom button).
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UIViewController.h"

class ButtonSubclass : public UIButton {
    OBJC_CLASS(ButtonSubclass, UIButton)
public:
    enum class TestConfiguration { stackView, imageAndText, userAddedImageView, systemAndUserViews };

    struct sel : UIButton::sel {
        // Class method: the factory (withSubviewsConfiguration:andButtonType:).
        static inline const objc::Sel<Ref<UIButton>(long, long)> withSubviewsConfiguration_andButtonType{
            "withSubviewsConfiguration:andButtonType:"};
        static inline const objc::Sel<void()> setupStackView{"setupStackView"};
        static inline const objc::Sel<void()> setupImageAndText{"setupImageAndText"};
        static inline const objc::Sel<void()> setupUserAddedImageView{"setupUserAddedImageView"};
        static inline const objc::Sel<void()> setupSystemAndUserViews{"setupSystemAndUserViews"};
    };
    static Ref<UIButton> withSubviewsConfiguration(TestConfiguration configuration, long buttonType = UIButtonTypeSystem) {
        return objc::send(class_(), sel::withSubviewsConfiguration_andButtonType, static_cast<long>(configuration), buttonType);
    }
};

class ButtonSubclassViewController : public UIViewController {
    OBJC_CLASS(ButtonSubclassViewController, UIViewController)
};
