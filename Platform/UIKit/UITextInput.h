// Text input: the text input traits, positions and ranges in a text, and the messages of the key
// input and text input protocols that text fields and text views answer.
//
// Traits (UITextInputTraits): autocapitalization, autocorrection, spell checking, smart quotes,
// dashes and insertion, keyboard type and appearance, return key type, whether the return key needs
// text, secure entry and the text content type. They are plain values read by the keyboard when the
// object becomes first responder (UIKeyboard.h): autocorrectionType no (1) takes the prediction bar
// away, returnKeyType names the return key, keyboardType picks the layout.
//
// Positions are offsets in UTF-16 units from the start of the text (UITextPosition answers its
// offset through the private _offset); a range is two positions. caretRectForPosition: is how the
// text classes place their caret, always through the runtime, so a replacement or a subclass's
// override decides where (and whether) the caret is drawn: an empty rectangle draws none.
#pragma once

#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"
#include "objc/NSObject.h"

enum UITextAutocapitalizationType : long {
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeWords = 1,
    UITextAutocapitalizationTypeSentences = 2,
    UITextAutocapitalizationTypeAllCharacters = 3,
};

enum UITextAutocorrectionType : long {
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UITextAutocorrectionTypeYes = 2,
};

enum UITextSpellCheckingType : long {
    UITextSpellCheckingTypeDefault = 0,
    UITextSpellCheckingTypeNo = 1,
    UITextSpellCheckingTypeYes = 2,
};

enum UIKeyboardType : long {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypeNumberPad = 4,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeNamePhonePad = 6,
    UIKeyboardTypeEmailAddress = 7,
    UIKeyboardTypeDecimalPad = 8,
    UIKeyboardTypeTwitter = 9,
    UIKeyboardTypeWebSearch = 10,
    UIKeyboardTypeASCIICapableNumberPad = 11,
};

enum UIKeyboardAppearance : long { UIKeyboardAppearanceDefault = 0, UIKeyboardAppearanceDark = 1, UIKeyboardAppearanceLight = 2 };

enum UIReturnKeyType : long {
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeyGoogle = 2,
    UIReturnKeyJoin = 3,
    UIReturnKeyNext = 4,
    UIReturnKeyRoute = 5,
    UIReturnKeySearch = 6,
    UIReturnKeySend = 7,
    UIReturnKeyYahoo = 8,
    UIReturnKeyDone = 9,
    UIReturnKeyEmergencyCall = 10,
    UIReturnKeyContinue = 11,
};

class UITextPosition;
class UITextRange;

// The selectors of the traits and of the key input and text input protocols; the text classes' sel
// structs include them.
struct OBJC_EXPORT UITextInputSels {
    // Traits.
    static inline const objc::Sel<long()> autocapitalizationType{"autocapitalizationType"};
    static inline const objc::Sel<void(long)> setAutocapitalizationType{"setAutocapitalizationType:"};
    static inline const objc::Sel<long()> autocorrectionType{"autocorrectionType"};
    static inline const objc::Sel<void(long)> setAutocorrectionType{"setAutocorrectionType:"};
    static inline const objc::Sel<long()> spellCheckingType{"spellCheckingType"};
    static inline const objc::Sel<void(long)> setSpellCheckingType{"setSpellCheckingType:"};
    static inline const objc::Sel<long()> smartQuotesType{"smartQuotesType"};
    static inline const objc::Sel<void(long)> setSmartQuotesType{"setSmartQuotesType:"};
    static inline const objc::Sel<long()> smartDashesType{"smartDashesType"};
    static inline const objc::Sel<void(long)> setSmartDashesType{"setSmartDashesType:"};
    static inline const objc::Sel<long()> smartInsertDeleteType{"smartInsertDeleteType"};
    static inline const objc::Sel<void(long)> setSmartInsertDeleteType{"setSmartInsertDeleteType:"};
    static inline const objc::Sel<long()> keyboardType{"keyboardType"};
    static inline const objc::Sel<void(long)> setKeyboardType{"setKeyboardType:"};
    static inline const objc::Sel<long()> keyboardAppearance{"keyboardAppearance"};
    static inline const objc::Sel<void(long)> setKeyboardAppearance{"setKeyboardAppearance:"};
    static inline const objc::Sel<long()> returnKeyType{"returnKeyType"};
    static inline const objc::Sel<void(long)> setReturnKeyType{"setReturnKeyType:"};
    static inline const objc::Sel<bool()> enablesReturnKeyAutomatically{"enablesReturnKeyAutomatically"};
    static inline const objc::Sel<void(bool)> setEnablesReturnKeyAutomatically{"setEnablesReturnKeyAutomatically:"};
    static inline const objc::Sel<bool()> isSecureTextEntry{"isSecureTextEntry"};
    static inline const objc::Sel<void(bool)> setSecureTextEntry{"setSecureTextEntry:"};
    static inline const objc::Sel<Ref<NSString>()> textContentType{"textContentType"};
    static inline const objc::Sel<void(NSString*)> setTextContentType{"setTextContentType:"};
    // Key input.
    static inline const objc::Sel<bool()> hasText{"hasText"};
    static inline const objc::Sel<void(NSString*)> insertText{"insertText:"};
    static inline const objc::Sel<void()> deleteBackward{"deleteBackward"};
    // Text input.
    static inline const objc::Sel<Ref<UITextPosition>()> beginningOfDocument{"beginningOfDocument"};
    static inline const objc::Sel<Ref<UITextPosition>()> endOfDocument{"endOfDocument"};
    static inline const objc::Sel<Ref<UITextRange>()> selectedTextRange{"selectedTextRange"};
    static inline const objc::Sel<void(UITextRange*)> setSelectedTextRange{"setSelectedTextRange:"};
    static inline const objc::Sel<Ref<UITextPosition>(UITextPosition*, long)> positionFromPosition_offset{
        "positionFromPosition:offset:"};
    static inline const objc::Sel<long(UITextPosition*, UITextPosition*)> offsetFromPosition_toPosition{
        "offsetFromPosition:toPosition:"};
    static inline const objc::Sel<Ref<UITextRange>(UITextPosition*, UITextPosition*)> textRangeFromPosition_toPosition{
        "textRangeFromPosition:toPosition:"};
    static inline const objc::Sel<Ref<NSString>(UITextRange*)> textInRange{"textInRange:"};
    static inline const objc::Sel<void(UITextRange*, NSString*)> replaceRange_withText{"replaceRange:withText:"};
    static inline const objc::Sel<CGRect(UITextPosition*)> caretRectForPosition{"caretRectForPosition:"};
    static inline const objc::Sel<Ref<UITextPosition>(CGPoint)> closestPositionToPoint{"closestPositionToPoint:"};
    // The input views a first responder may bring with the keyboard.
    static inline const objc::Sel<Ref<NSObject>()> inputView{"inputView"};
    static inline const objc::Sel<void(id)> setInputView{"setInputView:"};
    static inline const objc::Sel<void(id)> setInputAccessoryView{"setInputAccessoryView:"};
};

// The trait values of one text object.
struct UITextInputTraitValues {
    long autocapitalization = UITextAutocapitalizationTypeSentences;
    long autocorrection = UITextAutocorrectionTypeDefault;
    long spellChecking = UITextSpellCheckingTypeDefault;
    long smartQuotes = 0, smartDashes = 0, smartInsertDelete = 0;
    long keyboardType = UIKeyboardTypeDefault;
    long keyboardAppearance = UIKeyboardAppearanceDefault;
    long returnKeyType = UIReturnKeyDefault;
    bool enablesReturnKeyAutomatically = false, secureTextEntry = false;
    Ref<NSString> textContentType;
};

class OBJC_EXPORT UITextPosition : public NSObject {
    OBJC_CLASS(UITextPosition, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<long()> _offset{"_offset"};
    };
    static Ref<UITextPosition> positionWithOffset(long offset);
    long offset() { return objc::send(this, sel::_offset); }

private:
    long offset_ = 0;
};

class OBJC_EXPORT UITextRange : public NSObject {
    OBJC_CLASS(UITextRange, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UITextPosition>()> start{"start"};
        static inline const objc::Sel<Ref<UITextPosition>()> end{"end"};
        static inline const objc::Sel<bool()> isEmpty{"isEmpty"};
    };
    static Ref<UITextRange> rangeWithOffsets(long start, long end);
    Ref<UITextPosition> start() { return objc::send(this, sel::start); }
    Ref<UITextPosition> end() { return objc::send(this, sel::end); }

private:
    Ref<UITextPosition> start_, end_;
};
