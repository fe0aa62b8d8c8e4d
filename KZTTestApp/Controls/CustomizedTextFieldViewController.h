// Menu: "Text View and Text Fields" / "Customized Text Field"
// The customized text-field screen: two CustomizedTextFields, each a tenth of the root view's height
// and 16 points in from its sides, the first with the placeholder "TextField placeholder" and the
// second with the text "TextField Text". Return ends editing in either.
//
// CustomizedTextField moves its text, editing and placeholder areas to x = 0.1 x width and
// y = 0.2 x height of its bounds (keeping the standard areas' sizes) and carries a "Label text" label
// (system font, 10 points) 8 points from its top and leading edges.
#pragma once

#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIViewController.h"

class CustomizedTextField : public UITextField {
    OBJC_CLASS(CustomizedTextField, UITextField)
public:
    struct sel : UITextField::sel {
        static inline const objc::Sel<void()> commonInit{"commonInit"};
        static inline const objc::Sel<UILabel*()> label{"label"};  // the field's own label
    };
    UILabel* label() { return objc::send(this, sel::label); }

private:
    Ref<UILabel> label_;
};

class CustomizedTextFieldViewController : public UIViewController {
    OBJC_CLASS(CustomizedTextFieldViewController, UIViewController)
};
