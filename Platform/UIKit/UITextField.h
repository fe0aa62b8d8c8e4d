// UITextField: a one-line editable text control.
//
// Rectangles. Every placement goes through the runtime methods, so a subclass's overrides decide it:
// borderRectForBounds: (the bounds), textRectForBounds: (the bounds inset by the border style's
// padding — none 0, line 2, bezel and roundedRect 7 points — then cut at the left view, the right
// view and the clear button while they show), placeholderRectForBounds: and editingRectForBounds:
// (both send textRectForBounds:), clearButtonRectForBounds: (19 x 19 points, 5 points left of the
// right view or the trailing edge, vertically centred), leftViewRectForBounds: and
// rightViewRectForBounds: (the view's size at the leading or trailing edge, vertically centred).
// layoutSubviews places the side views and the clear button at theirs; drawRect: draws the border
// (or the background image) in the border rectangle, then the text with drawTextInRect: in the
// editing rectangle while editing and the text rectangle otherwise, or the placeholder with
// drawPlaceholderInRect: in the placeholder rectangle, then the caret.
//
// Side views show by their modes (never 0, whileEditing 1, unlessEditing 2, always 3); the clear
// button (_UITextFieldClearButton, the "xmark.circle.fill" symbol) by clearButtonMode, and only while
// there is text. Tapping it asks the delegate (textFieldShouldClear:) and empties the text.
//
// Editing. canBecomeFirstResponder answers whether the field is enabled. becomeFirstResponder asks
// the delegate (textFieldShouldBeginEditing:), becomes first responder through UIResponder (which
// asks canBecomeFirstResponder and shows the keyboard, UIKeyboard.h), then begins editing: the caret
// goes to the end (the text is emptied first with clearsOnBeginEditing), the delegate hears
// textFieldDidBeginEditing:, editingDidBegin is sent and UITextFieldTextDidBeginEditingNotification
// posted. resignFirstResponder asks textFieldShouldEndEditing:, then ends: textFieldDidEndEditing:
// (or textFieldDidEndEditing:reason: with 0), editingDidEnd,
// UITextFieldTextDidEndEditingNotification. A tap on a field begins editing when it is not editing,
// and puts the caret at closestPositionToPoint: of the tap (the nearest place between two characters
// of the line), moved to the nearer edge of the word it falls inside.
//
// Typing (insertText:, deleteBackward) replaces the selection (an empty range at the caret) when the
// delegate allows it (textField:shouldChangeCharactersInRange:replacementString:), then sends
// editingChanged and posts UITextFieldTextDidChangeNotification. A return ("\n") asks
// textFieldShouldReturn: instead and, unless the delegate answers NO, sends editingDidEndOnExit.
//
// The caret is the rectangle caretRectForPosition: answers for the selection's start (2 points wide,
// the font's line height, in the tint colour), drawn while editing; an empty rectangle draws none.
// Secure text entry draws a bullet per character. The intrinsic size is the text's (or placeholder's)
// with the padding and side views; the height at least the font's line height plus twice the
// vertical padding (7 points for roundedRect and bezel, 2 for line).
#pragma once

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UITextInput.h"

class UIFont;
class UIImage;

enum UITextBorderStyle : long {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

enum UITextFieldViewMode : long {
    UITextFieldViewModeNever = 0,
    UITextFieldViewModeWhileEditing = 1,
    UITextFieldViewModeUnlessEditing = 2,
    UITextFieldViewModeAlways = 3,
};

OBJC_EXPORT extern NSString* const UITextFieldTextDidBeginEditingNotification;
OBJC_EXPORT extern NSString* const UITextFieldTextDidEndEditingNotification;
OBJC_EXPORT extern NSString* const UITextFieldTextDidChangeNotification;

class OBJC_EXPORT UITextField : public UIControl {
    OBJC_CLASS(UITextField, UIControl)
public:
    struct sel : UIControl::sel, UITextInputSels {
        static inline const objc::Sel<Ref<NSString>()> text{"text"};
        static inline const objc::Sel<void(NSString*)> setText{"setText:"};
        static inline const objc::Sel<Ref<NSAttributedString>()> attributedText{"attributedText"};
        static inline const objc::Sel<void(NSAttributedString*)> setAttributedText{"setAttributedText:"};
        static inline const objc::Sel<Ref<NSString>()> placeholder{"placeholder"};
        static inline const objc::Sel<void(NSString*)> setPlaceholder{"setPlaceholder:"};
        static inline const objc::Sel<Ref<NSAttributedString>()> attributedPlaceholder{"attributedPlaceholder"};
        static inline const objc::Sel<void(NSAttributedString*)> setAttributedPlaceholder{"setAttributedPlaceholder:"};
        static inline const objc::Sel<Ref<UIFont>()> font{"font"};
        static inline const objc::Sel<void(UIFont*)> setFont{"setFont:"};
        static inline const objc::Sel<Ref<UIColor>()> textColor{"textColor"};
        static inline const objc::Sel<void(UIColor*)> setTextColor{"setTextColor:"};
        static inline const objc::Sel<long()> textAlignment{"textAlignment"};
        static inline const objc::Sel<void(long)> setTextAlignment{"setTextAlignment:"};
        static inline const objc::Sel<long()> borderStyle{"borderStyle"};
        static inline const objc::Sel<void(long)> setBorderStyle{"setBorderStyle:"};
        static inline const objc::Sel<Ref<UIImage>()> background{"background"};
        static inline const objc::Sel<void(UIImage*)> setBackground{"setBackground:"};
        static inline const objc::Sel<Ref<UIImage>()> disabledBackground{"disabledBackground"};
        static inline const objc::Sel<void(UIImage*)> setDisabledBackground{"setDisabledBackground:"};
        static inline const objc::Sel<long()> clearButtonMode{"clearButtonMode"};
        static inline const objc::Sel<void(long)> setClearButtonMode{"setClearButtonMode:"};
        static inline const objc::Sel<Ref<UIView>()> leftView{"leftView"};
        static inline const objc::Sel<void(UIView*)> setLeftView{"setLeftView:"};
        static inline const objc::Sel<long()> leftViewMode{"leftViewMode"};
        static inline const objc::Sel<void(long)> setLeftViewMode{"setLeftViewMode:"};
        static inline const objc::Sel<Ref<UIView>()> rightView{"rightView"};
        static inline const objc::Sel<void(UIView*)> setRightView{"setRightView:"};
        static inline const objc::Sel<long()> rightViewMode{"rightViewMode"};
        static inline const objc::Sel<void(long)> setRightViewMode{"setRightViewMode:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<bool()> isEditing{"isEditing"};
        static inline const objc::Sel<bool()> clearsOnBeginEditing{"clearsOnBeginEditing"};
        static inline const objc::Sel<void(bool)> setClearsOnBeginEditing{"setClearsOnBeginEditing:"};
        static inline const objc::Sel<bool()> adjustsFontSizeToFitWidth{"adjustsFontSizeToFitWidth"};
        static inline const objc::Sel<void(bool)> setAdjustsFontSizeToFitWidth{"setAdjustsFontSizeToFitWidth:"};
        static inline const objc::Sel<CGFloat()> minimumFontSize{"minimumFontSize"};
        static inline const objc::Sel<void(CGFloat)> setMinimumFontSize{"setMinimumFontSize:"};
        static inline const objc::Sel<Ref<NSDictionary>()> defaultTextAttributes{"defaultTextAttributes"};
        static inline const objc::Sel<void(NSDictionary*)> setDefaultTextAttributes{"setDefaultTextAttributes:"};
        // Rectangles.
        static inline const objc::Sel<CGRect(CGRect)> borderRectForBounds{"borderRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> textRectForBounds{"textRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> placeholderRectForBounds{"placeholderRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> editingRectForBounds{"editingRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> clearButtonRectForBounds{"clearButtonRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> leftViewRectForBounds{"leftViewRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> rightViewRectForBounds{"rightViewRectForBounds:"};
        static inline const objc::Sel<void(CGRect)> drawTextInRect{"drawTextInRect:"};
        static inline const objc::Sel<void(CGRect)> drawPlaceholderInRect{"drawPlaceholderInRect:"};
        // Private: the clear button and its action.
        static inline const objc::Sel<UIView*()> _clearButton{"_clearButton"};
        static inline const objc::Sel<void(id)> _clearButtonTapped{"_clearButtonTapped:"};
        // The delegate's (UITextFieldDelegate), each sent only when the delegate answers it.
        static inline const objc::Sel<bool(UITextField*)> textFieldShouldBeginEditing{"textFieldShouldBeginEditing:"};
        static inline const objc::Sel<void(UITextField*)> textFieldDidBeginEditing{"textFieldDidBeginEditing:"};
        static inline const objc::Sel<bool(UITextField*)> textFieldShouldEndEditing{"textFieldShouldEndEditing:"};
        static inline const objc::Sel<void(UITextField*)> textFieldDidEndEditing{"textFieldDidEndEditing:"};
        static inline const objc::Sel<void(UITextField*, long)> textFieldDidEndEditing_reason{"textFieldDidEndEditing:reason:"};
        static inline const objc::Sel<bool(UITextField*, NSRange, NSString*)> textField_shouldChangeCharactersInRange_replacementString{
            "textField:shouldChangeCharactersInRange:replacementString:"};
        static inline const objc::Sel<bool(UITextField*)> textFieldShouldClear{"textFieldShouldClear:"};
        static inline const objc::Sel<bool(UITextField*)> textFieldShouldReturn{"textFieldShouldReturn:"};
        static inline const objc::Sel<void(UITextField*)> textFieldDidChangeSelection{"textFieldDidChangeSelection:"};
    };

    Ref<NSString> text() { return objc::send(this, sel::text); }
    void setText(const Ref<NSString>& t) { objc::send(this, sel::setText, t); }
    void setPlaceholder(const Ref<NSString>& t) { objc::send(this, sel::setPlaceholder, t); }
    void setBorderStyle(long s) { objc::send(this, sel::setBorderStyle, s); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    bool isEditing() { return objc::send(this, sel::isEditing); }
    void setLeftView(const Ref<UIView>& v) { objc::send(this, sel::setLeftView, v); }
    void setLeftViewMode(long m) { objc::send(this, sel::setLeftViewMode, m); }
    void setRightView(const Ref<UIView>& v) { objc::send(this, sel::setRightView, v); }
    void setRightViewMode(long m) { objc::send(this, sel::setRightViewMode, m); }
    void setClearButtonMode(long m) { objc::send(this, sel::setClearButtonMode, m); }
    CGRect textRectForBounds(CGRect b) { return objc::send(this, sel::textRectForBounds, b); }
    CGRect caretRectForPosition(UITextPosition* p) { return objc::send(this, sel::caretRectForPosition, p); }
    void insertText(const Ref<NSString>& t) { objc::send(this, sel::insertText, t); }

    // The toolkit's door to the traits (UITextInput_internal.h).
    UITextInputTraitValues& traitValues(const uikit::Key&) { return traits_; }

private:
    Ref<NSString> text_, placeholder_;
    Ref<NSAttributedString> attributedText_, attributedPlaceholder_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    Ref<UIImage> background_, disabledBackground_;
    Ref<UIView> leftView_, rightView_, clearButton_;
    Ref<NSDictionary> defaultTextAttributes_;
    Ref<NSObject> inputView_;
    Weak<NSObject> delegate_;
    UITextInputTraitValues traits_;
    long textAlignment_ = 4, borderStyle_ = UITextBorderStyleNone, clearButtonMode_ = UITextFieldViewModeNever;
    long leftViewMode_ = UITextFieldViewModeNever, rightViewMode_ = UITextFieldViewModeNever;
    long caret_ = 0;  // the selection: an empty range at this offset
    CGFloat minimumFontSize_ = 0;
    bool editing_ = false, clearsOnBeginEditing_ = false, adjustsFontSizeToFitWidth_ = false;
};
