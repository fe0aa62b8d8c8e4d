// The bar that the text-view links screen offers as its input accessory view: a horizontally
// scrolling strip of three cyan suggestion buttons (50 points tall), and under it a text field with
// a yellow "Send" button that keeps its natural width. Its height is 50 points more than the taller
// of the field's fitted height and the Send button's height; its width is its current width.
//
// UITextField(ClearButton)'s modifyClearButtonWith: puts a 30 x 30 button with the image into a
// field's right view, shown always.
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextField.h"

class CustomInputAccessoryView : public UIView {
    OBJC_CLASS(CustomInputAccessoryView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<void()> commonInit{"commonInit"};
        // The three subviews, each made on first use.
        static inline const objc::Sel<UIScrollView*()> suggestionsStrip{"suggestionsStrip"};
        static inline const objc::Sel<UITextField*()> textField{"textField"};
        static inline const objc::Sel<UIButton*()> sendButton{"sendButton"};
    };
    UIScrollView* suggestionsStrip() { return objc::send(this, sel::suggestionsStrip); }
    UITextField* textField() { return objc::send(this, sel::textField); }
    UIButton* sendButton() { return objc::send(this, sel::sendButton); }

private:
    Ref<UIScrollView> suggestionsStrip_;
    Ref<UITextField> textField_;
    Ref<UIButton> sendButton_;
};

struct UITextField_ClearButton {
    struct sel {
        static inline const objc::Sel<void(UIImage*)> modifyClearButtonWith{"modifyClearButtonWith:"};
    };
    struct Impl;
};

namespace kzt {
inline void modifyClearButton(UITextField* field, UIImage* image) {
    objc::send(field, UITextField_ClearButton::sel::modifyClearButtonWith, image);
}
}  // namespace kzt
