// The emulated software keyboard and the input accessory view.
//
// Whenever the first responder changes, the toolkit decides what the bottom of the screen shows for
// the new one (nothing when the first responder leaves):
//   - the keyboard (UIKeyboard), when it takes text (answers insertText:) and brings no inputView of
//     its own; its inputView instead when it has one;
//   - its inputAccessoryView (a UIView) above that, or alone at the bottom of the screen. A responder
//     without one of its own that lies inside the accessory on screen keeps that accessory.
// They sit in a UIInputSetHostView inside a UITextEffectsWindow, a window of the responder's scene
// above every other (level 10000000) that covers only the host's rectangle and never becomes key.
// The host spans the screen's width at its bottom: the accessory is as tall as its intrinsic height
// (its frame's height when it has none), the keyboard 216 points plus 44 for the prediction bar,
// plus the window's bottom safe-area inset.
//
// The keyboard reads the responder's traits when it shows: keyboardType (letters, or the digit pad
// for the number, decimal and phone pads), keyboardAppearance (dark keys for dark), returnKeyType (the
// return key's title) and autocorrectionType: the prediction bar shows unless autocorrection is no
// (1). It draws its keys; it types nothing itself (the host's typing sends insertText:).
//
// Showing posts UIKeyboardWillShowNotification, then UIKeyboardDidShowNotification; hiding posts
// UIKeyboardWillHideNotification and UIKeyboardDidHideNotification; a change of frame while shown
// posts UIKeyboardWillChangeFrameNotification and UIKeyboardDidChangeFrameNotification. Their user
// info holds UIKeyboardFrameBeginUserInfoKey and UIKeyboardFrameEndUserInfoKey (screen rectangles of
// the host), UIKeyboardAnimationDurationUserInfoKey (0.25), UIKeyboardAnimationCurveUserInfoKey (7)
// and UIKeyboardIsLocalUserInfoKey (YES). Notifications are posted only when the keyboard (not an
// accessory alone) shows or hides.
#pragma once

#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

OBJC_EXPORT extern NSString* const UIKeyboardWillShowNotification;
OBJC_EXPORT extern NSString* const UIKeyboardDidShowNotification;
OBJC_EXPORT extern NSString* const UIKeyboardWillHideNotification;
OBJC_EXPORT extern NSString* const UIKeyboardDidHideNotification;
OBJC_EXPORT extern NSString* const UIKeyboardWillChangeFrameNotification;
OBJC_EXPORT extern NSString* const UIKeyboardDidChangeFrameNotification;
OBJC_EXPORT extern NSString* const UIKeyboardFrameBeginUserInfoKey;
OBJC_EXPORT extern NSString* const UIKeyboardFrameEndUserInfoKey;
OBJC_EXPORT extern NSString* const UIKeyboardAnimationDurationUserInfoKey;
OBJC_EXPORT extern NSString* const UIKeyboardAnimationCurveUserInfoKey;
OBJC_EXPORT extern NSString* const UIKeyboardIsLocalUserInfoKey;

// The keyboard view.
class OBJC_EXPORT UIKeyboard : public UIView {
    OBJC_CLASS(UIKeyboard, UIView)
public:
    struct sel : UIView::sel {
        // Class method: the keyboard on screen, or nil.
        static inline const objc::Sel<UIKeyboard*()> activeKeyboard{"activeKeyboard"};
        static inline const objc::Sel<long()> returnKeyType{"returnKeyType"};
        static inline const objc::Sel<long()> keyboardType{"keyboardType"};
        static inline const objc::Sel<long()> keyboardAppearance{"keyboardAppearance"};
        static inline const objc::Sel<bool()> _showsPredictionBar{"_showsPredictionBar"};
    };
    static UIKeyboard* activeKeyboard() { return objc::send(class_(), sel::activeKeyboard); }
    bool showsPredictionBar() { return objc::send(this, sel::_showsPredictionBar); }
    void setTraits(long keyboardType, long appearance, long returnKey, bool predictions, const uikit::Key&);

private:
    long keyboardType_ = 0, appearance_ = 0, returnKeyType_ = 0;
    bool predictions_ = true;
};

// The view at the bottom of the screen that holds the accessory and the keyboard (or input view).
class OBJC_EXPORT UIInputSetHostView : public UIView {
    OBJC_CLASS(UIInputSetHostView, UIView)
public:
    struct sel : UIView::sel {
        // Class method: the host on screen, or nil.
        static inline const objc::Sel<UIInputSetHostView*()> activeHostView{"activeHostView"};
        static inline const objc::Sel<UIView*()> accessoryView{"accessoryView"};
        static inline const objc::Sel<UIView*()> inputView{"inputView"};
    };
    static UIInputSetHostView* activeHostView() { return objc::send(class_(), sel::activeHostView); }
    UIView* accessoryView() { return objc::send(this, sel::accessoryView); }
    UIView* inputView() { return objc::send(this, sel::inputView); }
    void setViews(UIView* accessory, UIView* input, const uikit::Key&);

private:
    Ref<UIView> accessory_, input_;
};

// The window above the others that holds the host.
class OBJC_EXPORT UITextEffectsWindow : public UIWindow {
    OBJC_CLASS(UITextEffectsWindow, UIWindow)
};
