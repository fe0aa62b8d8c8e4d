// UILabel: a view that shows text.
//
// The shown text is attributedText, made from text with the label's font (the system font of 17
// points by default), textColor (labelColor), alignment and line-break mode when the text is set as
// a plain string. numberOfLines limits the lines (1 by default; 0 = unlimited).
//
// Measuring: textRectForBounds:limitedToNumberOfLines: (a runtime method subclasses override) gives
// the rectangle the text takes within the bounds; sizeThatFits: and intrinsicContentSize use it, with
// sizes rounded up to whole points. A multi-line label (numberOfLines != 1) takes part in the layout
// engine's second pass: its intrinsic height is the height of the text wrapped at the width layout
// gave it (_intrinsicHeightForWidth:), or at preferredMaxLayoutWidth when that is set.
//
// Drawing: drawRect: sends drawTextInRect: with textRectForBounds: of the bounds, vertically centred
// in the bounds; drawTextInRect: draws the attributed text with drawWithRect:options:context: (line
// fragment origin; truncating the last visible line), shrinking to minimumScaleFactor when
// adjustsFontSizeToFitWidth is set on a one-line label.
#pragma once

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIView.h"

class UIFont;

class OBJC_EXPORT UILabel : public UIView {
    OBJC_CLASS(UILabel, UIView)
public:
    ~UILabel() override;

    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<NSString>()> text{"text"};
        static inline const objc::Sel<void(NSString*)> setText{"setText:"};
        static inline const objc::Sel<Ref<NSAttributedString>()> attributedText{"attributedText"};
        static inline const objc::Sel<void(NSAttributedString*)> setAttributedText{"setAttributedText:"};
        static inline const objc::Sel<Ref<UIFont>()> font{"font"};
        static inline const objc::Sel<void(UIFont*)> setFont{"setFont:"};
        static inline const objc::Sel<Ref<UIColor>()> textColor{"textColor"};
        static inline const objc::Sel<void(UIColor*)> setTextColor{"setTextColor:"};
        static inline const objc::Sel<Ref<UIColor>()> highlightedTextColor{"highlightedTextColor"};
        static inline const objc::Sel<void(UIColor*)> setHighlightedTextColor{"setHighlightedTextColor:"};
        static inline const objc::Sel<Ref<UIColor>()> shadowColor{"shadowColor"};
        static inline const objc::Sel<void(UIColor*)> setShadowColor{"setShadowColor:"};
        static inline const objc::Sel<CGSize()> shadowOffset{"shadowOffset"};
        static inline const objc::Sel<void(CGSize)> setShadowOffset{"setShadowOffset:"};
        static inline const objc::Sel<long()> textAlignment{"textAlignment"};
        static inline const objc::Sel<void(long)> setTextAlignment{"setTextAlignment:"};
        static inline const objc::Sel<long()> numberOfLines{"numberOfLines"};
        static inline const objc::Sel<void(long)> setNumberOfLines{"setNumberOfLines:"};
        static inline const objc::Sel<long()> lineBreakMode{"lineBreakMode"};
        static inline const objc::Sel<void(long)> setLineBreakMode{"setLineBreakMode:"};
        static inline const objc::Sel<bool()> adjustsFontSizeToFitWidth{"adjustsFontSizeToFitWidth"};
        static inline const objc::Sel<void(bool)> setAdjustsFontSizeToFitWidth{"setAdjustsFontSizeToFitWidth:"};
        static inline const objc::Sel<CGFloat()> minimumScaleFactor{"minimumScaleFactor"};
        static inline const objc::Sel<void(CGFloat)> setMinimumScaleFactor{"setMinimumScaleFactor:"};
        static inline const objc::Sel<bool()> adjustsFontForContentSizeCategory{"adjustsFontForContentSizeCategory"};
        static inline const objc::Sel<void(bool)> setAdjustsFontForContentSizeCategory{"setAdjustsFontForContentSizeCategory:"};
        static inline const objc::Sel<CGFloat()> preferredMaxLayoutWidth{"preferredMaxLayoutWidth"};
        static inline const objc::Sel<void(CGFloat)> setPreferredMaxLayoutWidth{"setPreferredMaxLayoutWidth:"};
        static inline const objc::Sel<bool()> isEnabled{"isEnabled"};
        static inline const objc::Sel<void(bool)> setEnabled{"setEnabled:"};
        static inline const objc::Sel<bool()> isHighlighted{"isHighlighted"};
        static inline const objc::Sel<void(bool)> setHighlighted{"setHighlighted:"};
        static inline const objc::Sel<CGRect(CGRect, long)> textRectForBounds_limitedToNumberOfLines{
            "textRectForBounds:limitedToNumberOfLines:"};
        static inline const objc::Sel<void(CGRect)> drawTextInRect{"drawTextInRect:"};
    };

    Ref<NSString> text() { return objc::send(this, sel::text); }
    void setText(const Ref<NSString>& t) { objc::send(this, sel::setText, t); }
    Ref<NSAttributedString> attributedText() { return objc::send(this, sel::attributedText); }
    void setAttributedText(NSAttributedString* t) { objc::send(this, sel::setAttributedText, t); }
    Ref<UIFont> font();
    void setFont(const Ref<UIFont>& f);
    Ref<UIColor> textColor() { return objc::send(this, sel::textColor); }
    void setTextColor(const Ref<UIColor>& c) { objc::send(this, sel::setTextColor, c); }
    long textAlignment() { return objc::send(this, sel::textAlignment); }
    void setTextAlignment(long a) { objc::send(this, sel::setTextAlignment, a); }
    long numberOfLines() { return objc::send(this, sel::numberOfLines); }
    void setNumberOfLines(long n) { objc::send(this, sel::setNumberOfLines, n); }
    CGFloat preferredMaxLayoutWidth() { return objc::send(this, sel::preferredMaxLayoutWidth); }
    void setPreferredMaxLayoutWidth(CGFloat w) { objc::send(this, sel::setPreferredMaxLayoutWidth, w); }
    CGRect textRectForBounds(CGRect b, long lines) { return objc::send(this, sel::textRectForBounds_limitedToNumberOfLines, b, lines); }

    // The attributed string that is drawn (the label's attributes applied to a plain text).
    Ref<NSAttributedString> shownText();

private:
    Ref<NSString> text_;
    Ref<NSAttributedString> attributedText_;  // set directly, or nil when made from text_
    Ref<UIFont> font_;
    Ref<UIColor> textColor_, highlightedTextColor_, shadowColor_;
    CGSize shadowOffset_{0, -1};
    long textAlignment_ = 4;  // natural
    long numberOfLines_ = 1;
    long lineBreakMode_ = 4;  // truncating tail
    CGFloat minimumScaleFactor_ = 0, preferredMaxLayoutWidth_ = 0;
    bool adjustsFontSizeToFitWidth_ = false, adjustsFontForContentSizeCategory_ = false;
    bool enabled_ = true, highlighted_ = false;
    // The text as drawn, kept with everything it was made from (UILabel.cpp, buildShown).
    struct Shown {
        Ref<NSAttributedString> text;
        Ref<UIFont> font;
        Ref<UIColor> color;
        Ref<NSString> plain;
        Ref<NSAttributedString> attributed;
        long alignment = 0, lines = 0, breakMode = 0;
        bool enabled = true, made = false;
    } shown_;
};
