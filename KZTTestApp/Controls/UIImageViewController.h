// Menu: "Image View" / "Image Rendering Mode"
// The image rendering-mode screen (scene "UIImageViewController" of the storyboard "Main"): two image
// views and two buttons of the scene show their images as template and as original, then three
// buttons made in code show the "minus.square" symbol (32 points) as template and as original and
// the "icons8-information-50" asset as a template background image, all tinted green.
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIViewController.h"

class UIImageViewController : public UIViewController {
    OBJC_CLASS(UIImageViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        // Outlets (weak).
        static inline const objc::Sel<UIImageView*()> originalImageView{"originalImageView"};
        static inline const objc::Sel<void(UIImageView*)> setOriginalImageView{"setOriginalImageView:"};
        static inline const objc::Sel<UIImageView*()> templateImageView{"templateImageView"};
        static inline const objc::Sel<void(UIImageView*)> setTemplateImageView{"setTemplateImageView:"};
        static inline const objc::Sel<UIButton*()> originalButton{"originalButton"};
        static inline const objc::Sel<void(UIButton*)> setOriginalButton{"setOriginalButton:"};
        static inline const objc::Sel<UIButton*()> templateButton{"templateButton"};
        static inline const objc::Sel<void(UIButton*)> setTemplateButton{"setTemplateButton:"};
    };
    UIImageView* originalImageView() { return objc::send(this, sel::originalImageView); }
    UIImageView* templateImageView() { return objc::send(this, sel::templateImageView); }
    UIButton* originalButton() { return objc::send(this, sel::originalButton); }
    UIButton* templateButton() { return objc::send(this, sel::templateButton); }

private:
    Weak<UIImageView> originalImageView_, templateImageView_;
    Weak<UIButton> originalButton_, templateButton_;
};
