// UITextField(KZT): text fields' encoder, the text-rectangle recorder and the two text-input
// switches.
//
// Load step, in order:
//   1. KZT_DISABLE_PREDICTIVE_KEYBOARD: canBecomeFirstResponder of UITextField first sends
//      kzt_canBecomeFirstResponder (autocorrection type 1, none) to the field, then answers what the
//      previous implementation answers.
//   2. KZT_HIDE_TEXT_INPUT_CARET: caretRectForPosition: of UITextField answers the zero rectangle.
//   3. Always: textRectForBounds: of every strict subclass of UITextField known then (the runtime's
//      order), then of UITextField itself, records each answer in the field's record
//      (kzt_textRectForBounds: bounds text -> answer text, NSStringFromCGRect) and returns it. A
//      subclass without its own implementation gets one that calls the one it inherited then.
// A switch is on only when its value is exactly "YES", read once at load.
//
// The record keeps the latest 64 distinct bounds: a new bounds beyond that drops the oldest entry.
//
// List: the control list of UIControl(KZT), then "kztAttributedTextEncodedString",
// "kztAttributedPlaceholderEncodedString", "kztLeftViewMode", "kztRightViewMode", "kztLeftViewFrame",
// "kztRightViewFrame" (the zero rectangle without the view). Lightweight list: the base one, then the
// two frames. Instance results: for each of borderRectForBounds:, textRectForBounds: (as
// "kztTextRectData", the record), placeholderRectForBounds:, editingRectForBounds:,
// clearButtonRectForBounds:, leftViewRectForBounds: and rightViewRectForBounds: that the field's class
// implements otherwise than its reference class (UISearchTextField for search fields, else
// UITextField), its description with the method's answer for the current bounds. For
// textRectForBounds: the recorder itself does not count: the record is reported when the field's
// class, or one between it and the reference class, implemented the method before the recorder was
// installed (or, for a class made later, implements it at all).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UITextField.h"

extern OBJC_EXPORT NSString* const KZTAttributedTextEncodedStringPropertyName;         // "kztAttributedTextEncodedString"
extern OBJC_EXPORT NSString* const KZTAttributedPlaceholderEncodedStringPropertyName;  // "kztAttributedPlaceholderEncodedString"
extern OBJC_EXPORT NSString* const KZTLeftViewModePropertyName;                        // "kztLeftViewMode"
extern OBJC_EXPORT NSString* const KZTRightViewModePropertyName;                       // "kztRightViewMode"
extern OBJC_EXPORT NSString* const KZTLeftViewFramePropertyName;                       // "kztLeftViewFrame"
extern OBJC_EXPORT NSString* const KZTRightViewFramePropertyName;                      // "kztRightViewFrame"

// How many distinct bounds a field's text-rectangle record keeps.
inline constexpr unsigned long KZTTextRectRecordCapacity = 64;

struct UITextField_KZT {
    struct sel {
        static inline const objc::Sel<void()> kzt_canBecomeFirstResponder{"kzt_canBecomeFirstResponder"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> kzt_textRectForBounds{"kzt_textRectForBounds"};
        static inline const objc::Sel<void(NSMutableDictionary*)> setKzt_textRectForBounds{"setKzt_textRectForBounds:"};
    };
    struct Impl;
};

// Whether an environment switch of the text-input encoders is on: exactly "YES".
OBJC_EXPORT bool KZTTextInputSwitchIsOn(const char* name);
