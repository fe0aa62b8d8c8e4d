// UITextView(KZT): the two text-input switches for text views, and the text view's entries.
//
// Load: with KZT_DISABLE_PREDICTIVE_KEYBOARD exactly "YES", canBecomeFirstResponder of UITextView
// first sends kzt_canBecomeFirstResponder (autocorrection type 1), then answers as before; with
// KZT_HIDE_TEXT_INPUT_CARET exactly "YES", caretRectForPosition: answers the zero rectangle. Both are
// read once, at load.
//
// List: the scroll-view list (the base class's), then "kztAttributedTextEncodedString",
// "kztTextContainerInset" (boxed insets), "kztTextContainerLineFragmentPadding" (double),
// "kztUsesStandardTextScaling" and "kztLinkTextAttributes" (the private "_linkTextAttributes",
// encoded as text attributes; nothing when the view has none). Names compare by string equality.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UITextView.h"

extern OBJC_EXPORT NSString* const KZTTextContainerInsetPropertyName;                // "kztTextContainerInset"
extern OBJC_EXPORT NSString* const KZTTextContainerLineFragmentPaddingPropertyName;  // "kztTextContainerLineFragmentPadding"
extern OBJC_EXPORT NSString* const KZTUsesStandardTextScalingPropertyName;           // "kztUsesStandardTextScaling"
extern OBJC_EXPORT NSString* const KZTLinkTextAttributesPropertyName;                // "kztLinkTextAttributes"

struct UITextView_KZT {
    struct sel {
        static inline const objc::Sel<void()> kzt_canBecomeFirstResponder{"kzt_canBecomeFirstResponder"};
    };
    struct Impl;
};
