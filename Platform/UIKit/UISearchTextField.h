// UISearchTextField: the search field (a text field with a magnifying glass, a rounded fill and
// tokens), and UISearchToken.
//
// A search field draws no border of its own: its background is the tertiary system fill with a
// corner radius of 10; its left view (always shown) is a magnifying glass; its clear button shows
// while editing; its placeholder is "Search".
//
// Tokens come before the text: each is a capsule (tokenBackgroundColor, or the tint at 15% when it
// has none) with its icon and text, 4 points apart; textRectForBounds: starts after them.
// UISearchToken keeps its icon and text as the private _image and _text.
#pragma once

#include "UIKit/UITextField.h"

class OBJC_EXPORT UISearchToken : public NSObject {
    OBJC_CLASS(UISearchToken, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UISearchToken>(UIImage*, NSString*)> tokenWithIcon_text{"tokenWithIcon:text:"};
        static inline const objc::Sel<Ref<NSObject>()> representedObject{"representedObject"};
        static inline const objc::Sel<void(id)> setRepresentedObject{"setRepresentedObject:"};
        static inline const objc::Sel<Ref<UIImage>()> _image{"_image"};
        static inline const objc::Sel<Ref<NSString>()> _text{"_text"};
    };
    static Ref<UISearchToken> token(const Ref<UIImage>& icon, const Ref<NSString>& text) {
        return objc::send(class_(), sel::tokenWithIcon_text, icon, text);
    }

private:
    Ref<UIImage> image_;
    Ref<NSString> text_;
    Ref<NSObject> representedObject_;
};

class OBJC_EXPORT UISearchTextField : public UITextField {
    OBJC_CLASS(UISearchTextField, UITextField)
public:
    struct sel : UITextField::sel {
        static inline const objc::Sel<Ref<NSArray>()> tokens{"tokens"};
        static inline const objc::Sel<void(NSArray*)> setTokens{"setTokens:"};
        static inline const objc::Sel<void(UISearchToken*, long)> insertToken_atIndex{"insertToken:atIndex:"};
        static inline const objc::Sel<void(long)> removeTokenAtIndex{"removeTokenAtIndex:"};
        static inline const objc::Sel<Ref<UIColor>()> tokenBackgroundColor{"tokenBackgroundColor"};
        static inline const objc::Sel<void(UIColor*)> setTokenBackgroundColor{"setTokenBackgroundColor:"};
        static inline const objc::Sel<bool()> allowsDeletingTokens{"allowsDeletingTokens"};
        static inline const objc::Sel<void(bool)> setAllowsDeletingTokens{"setAllowsDeletingTokens:"};
        static inline const objc::Sel<bool()> allowsCopyingTokens{"allowsCopyingTokens"};
        static inline const objc::Sel<void(bool)> setAllowsCopyingTokens{"setAllowsCopyingTokens:"};
    };
    Ref<NSArray> tokens() { return objc::send(this, sel::tokens); }
    void insertToken(const Ref<UISearchToken>& t, long i) { objc::send(this, sel::insertToken_atIndex, t, i); }
    void setTokenBackgroundColor(const Ref<UIColor>& c) { objc::send(this, sel::setTokenBackgroundColor, c); }

private:
    Ref<NSMutableArray> tokens_;
    Ref<UIColor> tokenBackgroundColor_;
    bool allowsDeletingTokens_ = true, allowsCopyingTokens_ = true;
};
