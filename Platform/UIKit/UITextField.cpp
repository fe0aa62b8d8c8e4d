// UITextField: text and placeholder, rectangles, side views and the clear button, editing, typing,
// drawing and the caret (see UITextField.h).
#include "UIKit/UITextField.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSObject+Foundation.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UITextInput_internal.h"

// Implements a one-line text field that draws its own text, placeholder, border and caret, and
// lays out side views and a clear button around them. Setters store a value and invalidate size,
// layout or drawing as needed; layout and drawing later read the same rectangle methods, so views
// and text agree on where things go. Typing, deleting and range replacement meet in one replace
// step that asks the delegate, updates the text and caret, then announces the change. The text,
// the caret offset and the editing flag are shared by nearly all of this, with offsets counted in
// UTF-16 units.
NSString* const UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification"_ns;
NSString* const UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification"_ns;
NSString* const UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification"_ns;

// The clear button of a text field.
class _UITextFieldClearButton : public UIButton {
    OBJC_CLASS(_UITextFieldClearButton, UIButton)
};
OBJC_IMPLEMENTATION(_UITextFieldClearButton) {}

namespace {

using F = UITextField;

// Side and margin together take 19 + 5 = 24 points off the trailing end of the text when the
// button shows, and contentSize adds the same 24.
constexpr CGFloat kClearButtonSide = 19;
constexpr CGFloat kClearButtonMargin = 5;
constexpr CGFloat kCaretWidth = 2;
constexpr CGFloat kRoundedRectCornerRadius = 5;
constexpr CGFloat kDisabledAlpha = 0.5;

// Padding for one side, so contentSize doubles it while textRectForBounds applies it at each end.
// Styles not listed get none.
CGFloat horizontalPadding(long style) {
    switch (style) {
        case UITextBorderStyleLine: return 2;
        case UITextBorderStyleBezel:
        case UITextBorderStyleRoundedRect: return 7;
        default: return 0;
    }
}

// Used for the field's preferred height alone. The text rectangle keeps the full height of the
// bounds, and lineTop places the line within it.
CGFloat verticalPadding(long style) {
    switch (style) {
        case UITextBorderStyleLine: return 2;
        case UITextBorderStyleBezel:
        case UITextBorderStyleRoundedRect: return 7;
        default: return 0;
    }
}

// A null object answers false, so callers can pass a delegate that is unset or already gone and
// skip the message through short-circuit evaluation.
bool responds(id o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

// Turns a view mode and the editing state into visibility. A mode outside the three listed,
// including the one for never, hides the view.
bool shows(long mode, bool editing) {
    switch (mode) {
        case UITextFieldViewModeAlways: return true;
        case UITextFieldViewModeWhileEditing: return editing;
        case UITextFieldViewModeUnlessEditing: return !editing;
        default: return false;
    }
}

// Reduces an alignment to the three cases the drawing code handles: 1 for centred, 2 for right,
// and 0 for the left edge, which also takes in values such as justified or natural.
long drawingAlignment(long textAlignment) {
    if (textAlignment == 1) return 1;
    if (textAlignment == 2) return 2;
    return 0;
}

void post(NSString* name, id object) { NSNotificationCenter::defaultCenter()->postNotificationName(name, object); }

}  // namespace

// Holds the method bodies as static functions that take the field as `self`. A body that calls
// another through objc::send lets a subclass's override take part, while a direct call such as
// length(self) or clearButtonShows(self) bypasses overrides. Keep that difference when moving code
// between the two forms.
struct UITextField::Impl {
    // Values --------------------------------------------------------------------------------------
    static Ref<UIView> initWithFrame(F* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, F::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setOpaque(false);
        // Border, alignment and caret all depend on the bounds, so a resize has to draw again
        // instead of stretching the old picture.
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        return me;
    }
    // For changes that can alter the preferred size or which side views show, as well as the
    // picture. Setters that affect pixels alone call setNeedsDisplay directly and spare the layout
    // pass.
    static void changed(F* self) {
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsDisplay();
        self->setNeedsLayout();
    }
    // Counts UTF-16 units, the unit of NSRange and of caret_, so an emoji outside the basic plane
    // counts as 2. Mixing in byte or character counts would misplace the caret.
    static long length(F* self) { return long(objc::utf16Length(self->text_.get())); }
    // A field without stored text answers an empty string, so callers needn't handle null.
    static Ref<NSString> text(F* self) { return self->text_ ? self->text_ : Ref<NSString>(""_ns); }
    // Drops the attributed text, which would otherwise still win in attributedText. The delegate
    // isn't asked and no editing event or notification goes out, unlike a change made through
    // replace.
    static void setText(F* self, NSString* t) {
        self->attributedText_ = nullptr;
        self->text_ = t ? NSString::stringWithString(t) : nullptr;
        // Has to follow the assignment, as length reads the new text_; the caret lands at the end.
        self->caret_ = length(self);
        changed(self);
    }
    // The text as drawn: the field's font, colour and alignment under the set attributes.
    static Ref<NSAttributedString> attributedText(F* self) {
        // Attributes are layered: the default ones go in first, then the field's font and colour
        // overwrite any entries under the same keys.
        Ref<NSMutableDictionary> attrs = NSMutableDictionary::dictionary();
        if (self->defaultTextAttributes_) attrs->addEntriesFromDictionary(self->defaultTextAttributes_);
        attrs->setObject(Ref<UIFont>(objc::send(self, UITextField::sel::font)), NSFontAttributeName);
        attrs->setObject(Ref<UIColor>(objc::send(self, UITextField::sel::textColor)), NSForegroundColorAttributeName);
        if (self->attributedText_) {
            Ref<NSMutableAttributedString> m = NSMutableAttributedString::attributedString(""_ns);
            m->setAttributedString(self->attributedText_);
            NSRange all{0, m->length()};
            // Fills gaps run by run and leaves what a run already has. A run with its own red
            // colour and no font stays red and gains the field's font.
            m->enumerateAttributesInRange(all, 0, [&](NSDictionary* have, NSRange r, bool*) {
                attrs->forEach([&](id key, id value) {
                    if (!have->objectForKey(key)) m->addAttribute(static_cast<NSString*>(key), value, r);
                });
            });
            return m;
        }
        return NSAttributedString::attributedString(text(self), attrs);
    }
    static void setAttributedText(F* self, NSAttributedString* t) {
        self->attributedText_ = t ? objc::init(NSAttributedString::alloc(), NSAttributedString::sel::initWithAttributedString, t) : nullptr;
        // The plain text is kept in step because length, and with it hasText, the caret limits and
        // the clear button, reads text_ and not attributedText_.
        self->text_ = t ? NSString::stringWithString(t->string()) : nullptr;
        self->caret_ = length(self);
        changed(self);
    }
    static Ref<NSString> placeholder(F* self) {
        if (self->attributedPlaceholder_) return NSString::stringWithString(self->attributedPlaceholder_->string());
        return self->placeholder_;
    }
    // The plain and attributed placeholders replace each other, so whichever was set last is the
    // one shown.
    static void setPlaceholder(F* self, NSString* t) {
        self->attributedPlaceholder_ = nullptr;
        self->placeholder_ = t ? NSString::stringWithString(t) : nullptr;
        changed(self);
    }
    static Ref<NSAttributedString> attributedPlaceholder(F* self) {
        // A styled placeholder is returned just as it was set, with no font or colour filled in,
        // in contrast to attributedText. The plain one below takes the field's font and the system
        // placeholder colour.
        if (self->attributedPlaceholder_) return self->attributedPlaceholder_;
        if (!self->placeholder_) return nullptr;
        Ref<NSDictionary> attrs = NSDictionary::dictionaryWithPairs({
            {NSFontAttributeName, Ref<UIFont>(objc::send(self, UITextField::sel::font))},
            {NSForegroundColorAttributeName, UIColor::placeholderTextColor()},
        });
        return NSAttributedString::attributedString(self->placeholder_, attrs);
    }
    static void setAttributedPlaceholder(F* self, NSAttributedString* t) {
        self->attributedPlaceholder_ =
            t ? objc::init(NSAttributedString::alloc(), NSAttributedString::sel::initWithAttributedString, t) : nullptr;
        self->placeholder_ = t ? NSString::stringWithString(t->string()) : nullptr;
        changed(self);
    }
    // The fallback is applied on reading and not stored, so setting a null font returns the field
    // to the system font. textColor works the same way.
    static Ref<UIFont> font(F* self) { return self->font_ ? self->font_ : UIFont::systemFontOfSize(uikit::kSystemFontSize); }
    static void setFont(F* self, UIFont* f) {
        self->font_ = f;
        changed(self);
    }
    static Ref<UIColor> textColor(F* self) { return self->textColor_ ? self->textColor_ : UIColor::labelColor(); }
    static void setTextColor(F* self, UIColor* c) {
        self->textColor_ = c;
        // Colour changes neither the measured size nor the layout, so a redraw is enough.
        self->setNeedsDisplay();
    }
    static long textAlignment(F* self) { return self->textAlignment_; }
    static void setTextAlignment(F* self, long a) {
        self->textAlignment_ = a;
        self->setNeedsDisplay();
    }
    static long borderStyle(F* self) { return self->borderStyle_; }
    static void setBorderStyle(F* self, long s) {
        self->borderStyle_ = s;
        // The style decides the padding, which changes both the preferred size and the text
        // rectangle.
        changed(self);
    }
    static Ref<UIImage> background(F* self) { return self->background_; }
    static void setBackground(F* self, UIImage* i) {
        self->background_ = i;
        self->setNeedsDisplay();
    }
    static Ref<UIImage> disabledBackground(F* self) { return self->disabledBackground_; }
    static void setDisabledBackground(F* self, UIImage* i) {
        self->disabledBackground_ = i;
        self->setNeedsDisplay();
    }
    static long clearButtonMode(F* self) { return self->clearButtonMode_; }
    static void setClearButtonMode(F* self, long m) {
        self->clearButtonMode_ = m;
        changed(self);
    }
    // Shared by both sides: `slot` is a reference to leftView_ or rightView_, so the assignment
    // below updates the field itself. A null view just removes the old one.
    static void setSideView(F* self, Ref<UIView>& slot, UIView* v) {
        if (slot == v) return;
        // The old view may have been moved to another parent since it was set; removing it without
        // this check would pull it out of that parent.
        if (slot && slot->superviewValue() == self) slot->removeFromSuperview();
        slot = v;
        if (v) self->addSubview(v);
        changed(self);
    }
    static Ref<UIView> leftView(F* self) { return self->leftView_; }
    static void setLeftView(F* self, UIView* v) { setSideView(self, self->leftView_, v); }
    static long leftViewMode(F* self) { return self->leftViewMode_; }
    static void setLeftViewMode(F* self, long m) {
        self->leftViewMode_ = m;
        changed(self);
    }
    static Ref<UIView> rightView(F* self) { return self->rightView_; }
    static void setRightView(F* self, UIView* v) { setSideView(self, self->rightView_, v); }
    static long rightViewMode(F* self) { return self->rightViewMode_; }
    static void setRightViewMode(F* self, long m) {
        self->rightViewMode_ = m;
        changed(self);
    }
    // The delegate is held weakly, so this locks it and answers null once it has gone. Bodies that
    // message it keep the locked reference in a local for their whole run.
    static Ref<NSObject> delegate(F* self) { return self->delegate_.lock(); }
    static void setDelegate(F* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static bool isEditing(F* self) { return self->editing_; }
    static bool clearsOnBeginEditing(F* self) { return self->clearsOnBeginEditing_; }
    static void setClearsOnBeginEditing(F* self, bool b) { self->clearsOnBeginEditing_ = b; }
    static bool adjustsFontSizeToFitWidth(F* self) { return self->adjustsFontSizeToFitWidth_; }
    static void setAdjustsFontSizeToFitWidth(F* self, bool b) { self->adjustsFontSizeToFitWidth_ = b; }
    static CGFloat minimumFontSize(F* self) { return self->minimumFontSize_; }
    static void setMinimumFontSize(F* self, CGFloat s) { self->minimumFontSize_ = s; }
    // Answers a fresh dictionary in which the current font and colour replace the stored entries,
    // so a setFont made after setDefaultTextAttributes shows up here.
    static Ref<NSDictionary> defaultTextAttributes(F* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        if (self->defaultTextAttributes_) d->addEntriesFromDictionary(self->defaultTextAttributes_);
        d->setObject(Ref<UIFont>(objc::send(self, UITextField::sel::font)), NSFontAttributeName);
        d->setObject(Ref<UIColor>(objc::send(self, UITextField::sel::textColor)), NSForegroundColorAttributeName);
        return d;
    }
    static void setDefaultTextAttributes(F* self, NSDictionary* attrs) {
        self->defaultTextAttributes_ = attrs ? NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(attrs)) : nullptr;
        // The font and colour move into their own fields because attributedText and
        // defaultTextAttributes let those fields win; left in the dictionary alone they would have
        // no effect. Passing null clears the dictionary but keeps the font and colour set earlier.
        if (attrs)
            if (auto* f = attrs->get<UIFont>(NSFontAttributeName)) self->font_ = f;
        if (attrs)
            if (auto* c = attrs->get<UIColor>(NSForegroundColorAttributeName)) self->textColor_ = c;
        changed(self);
    }
    static Ref<NSObject> inputView(F* self) { return self->inputView_; }
    static void setInputView(F* self, id v) { self->inputView_ = static_cast<NSObject*>(v); }
    static void setInputAccessoryView(F* self, id v) { self->setInputAccessoryViewValue(static_cast<UIResponder*>(v)); }

    // Rectangles ----------------------------------------------------------------------------------
    static bool clearButtonShows(F* self) {
        // The mode alone isn't enough: with no text there is nothing to clear, so even the always
        // mode hides the button.
        return shows(self->clearButtonMode_, self->editing_) && length(self) > 0;
    }
    static CGRect borderRectForBounds(F*, CGRect b) { return b; }
    static CGSize sideViewSize(UIView* v) {
        CGSize s = v->bounds().size;
        // Measured by content only when neither dimension is positive. A view of width 0 and
        // height 20 counts as sized by its owner and keeps those values.
        if (s.width <= 0 && s.height <= 0) s = objc::send(v, UIView::sel::sizeThatFits, CGSizeZero);
        return s;
    }
    // Answers where the view would go, whether or not its mode shows it; callers check the mode
    // first. Rounding the vertical offset keeps it on whole points relative to the bounds: a
    // 15-point view in a 44-point field gives 14.5, rounded to 15.
    static CGRect leftViewRectForBounds(F* self, CGRect b) {
        if (!self->leftView_) return CGRectZero;
        CGSize s = sideViewSize(self->leftView_);
        return CGRectMake(b.origin.x, b.origin.y + std::round((b.size.height - s.height) / 2), s.width, s.height);
    }
    static CGRect rightViewRectForBounds(F* self, CGRect b) {
        if (!self->rightView_) return CGRectZero;
        CGSize s = sideViewSize(self->rightView_);
        // Flush with the trailing edge: in bounds 200 wide from x 0, a 30-point view starts at x
        // 170.
        return CGRectMake(b.origin.x + b.size.width - s.width, b.origin.y + std::round((b.size.height - s.height) / 2), s.width,
                          s.height);
    }
    // With bounds 200 by 31 at the origin and no right view, the button lands at x 200 - 5 - 19 =
    // 176 and y (31 - 19) / 2 = 6. A visible right view 30 points wide moves the limit to 170 and
    // the button to x 146.
    static CGRect clearButtonRectForBounds(F* self, CGRect b) {
        CGFloat right = b.origin.x + b.size.width;
        if (self->rightView_ && shows(self->rightViewMode_, self->editing_))
            right = CGRect(objc::send(self, UITextField::sel::rightViewRectForBounds, b)).origin.x;
        return CGRectMake(right - kClearButtonMargin - kClearButtonSide,
                          b.origin.y + std::round((b.size.height - kClearButtonSide) / 2), kClearButtonSide, kClearButtonSide);
    }
    // Narrows the bounds from both ends by whatever is visible. With the rounded style, bounds 200
    // wide, a 30-point left view and the clear button showing, the start is max(7, 30) = 30 and
    // the end min(193, 176) = 176, leaving 146 points. Padding and a side view overlap instead of
    // adding up.
    static CGRect textRectForBounds(F* self, CGRect b) {
        CGFloat pad = horizontalPadding(self->borderStyle_);
        CGFloat x0 = b.origin.x + pad, x1 = b.origin.x + b.size.width - pad;
        if (self->leftView_ && shows(self->leftViewMode_, self->editing_)) {
            // Asked through a message, so a subclass that moves a side view moves the text along
            // with it.
            CGRect l = objc::send(self, UITextField::sel::leftViewRectForBounds, b);
            x0 = std::max(x0, l.origin.x + l.size.width);
        }
        if (self->rightView_ && shows(self->rightViewMode_, self->editing_)) {
            CGRect r = objc::send(self, UITextField::sel::rightViewRectForBounds, b);
            x1 = std::min(x1, r.origin.x);
        }
        if (clearButtonShows(self)) {
            CGRect c = objc::send(self, UITextField::sel::clearButtonRectForBounds, b);
            x1 = std::min(x1, c.origin.x);
        }
        // In a field too narrow for its side views the end can fall before the start; the width
        // then becomes 0 and not negative.
        return CGRectMake(x0, b.origin.y, std::max<CGFloat>(0, x1 - x0), b.size.height);
    }
    // Sent as a message, so a subclass that overrides textRectForBounds alone also moves the
    // placeholder, and editingRectForBounds below follows in the same way.
    static CGRect placeholderRectForBounds(F* self, CGRect b) { return objc::send(self, UITextField::sel::textRectForBounds, b); }
    static CGRect editingRectForBounds(F* self, CGRect b) { return objc::send(self, UITextField::sel::textRectForBounds, b); }

    // Layout and size -----------------------------------------------------------------------------
    static void layoutSubviews(F* self) {
        objc::sendSuper(self, F::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        // Visibility is worked out again on each pass, which is why mode and editing changes have
        // to request layout. A hidden view keeps its old frame until it shows again.
        if (self->leftView_) {
            bool show = shows(self->leftViewMode_, self->editing_);
            self->leftView_->setHidden(!show);
            if (show) self->leftView_->setFrame(objc::send(self, UITextField::sel::leftViewRectForBounds, b));
        }
        if (self->rightView_) {
            bool show = shows(self->rightViewMode_, self->editing_);
            self->rightView_->setHidden(!show);
            if (show) self->rightView_->setFrame(objc::send(self, UITextField::sel::rightViewRectForBounds, b));
        }
        bool clear = clearButtonShows(self);
        // The button is created the first time it has to show and is then kept and hidden, so a
        // field that doesn't use it pays nothing.
        if (clear && !self->clearButton_) {
            Ref<UIButton> button = _UITextFieldClearButton::buttonWithType(UIButtonTypeCustom);
            button->setImage(UIImage::systemImageNamed("xmark.circle.fill"_ns), UIControlStateNormal);
            button->setTintColor(UIColor::systemGray3Color());
            button->addTarget(self, UITextField::sel::_clearButtonTapped.sel(), UIControlEventTouchUpInside);
            Ref<NSString> label = "Clear text"_ns;
            button->setAccessibilityLabel(label);
            self->clearButton_ = button;
            self->addSubview(button);
        }
        if (self->clearButton_) {
            self->clearButton_->setHidden(!clear);
            if (clear) self->clearButton_->setFrame(objc::send(self, UITextField::sel::clearButtonRectForBounds, b));
        }
        // The text rectangle depends on which side views show, so text drawn before this pass may
        // now sit in the wrong place.
        self->setNeedsDisplay();
    }
    // The preferred size comes from the content and ignores the size offered to sizeThatFits. With
    // the rounded style, text 80.3 wide and 20.1 high, a line height of 21 and a clear button mode
    // other than never, it is 81 + 14 + 24 = 119 wide and 21 + 14 = 35 high.
    static CGSize contentSize(F* self) {
        Ref<UIFont> font = objc::send(self, UITextField::sel::font);
        // An empty field is measured by its placeholder; with neither, the font's line height
        // still gives it a usable height.
        Ref<NSAttributedString> shown = length(self) ? attributedText(self) : attributedPlaceholder(self);
        CGSize text = shown ? UIStringDrawing::size(shown) : CGSizeZero;
        CGFloat lineHeight = std::ceil(objc::send(font.get(), UIFont::sel::lineHeight));
        CGFloat w = std::ceil(text.width) + 2 * horizontalPadding(self->borderStyle_);
        CGFloat h = std::max(lineHeight, std::ceil(text.height));
        // Side views count here whatever their mode, so the preferred width stays the same when
        // editing shows or hides them.
        for (UIView* v : {self->leftView_.get(), self->rightView_.get()})
            if (v) {
                CGSize s = sideViewSize(v);
                w += s.width;
                h = std::max(h, s.height);
            }
        // Room is reserved by mode and not by current visibility, so typing the first character
        // doesn't widen the field by 24 points.
        if (self->clearButtonMode_ != UITextFieldViewModeNever) w += kClearButtonSide + kClearButtonMargin;
        return CGSizeMake(w, h + 2 * verticalPadding(self->borderStyle_));
    }
    static CGSize intrinsicContentSize(F* self) { return contentSize(self); }
    static CGSize sizeThatFits(F* self, CGSize) { return contentSize(self); }

    // Drawing -------------------------------------------------------------------------------------
    // The text that is drawn: bullets for secure entry.
    static Ref<NSAttributedString> shownText(F* self) {
        Ref<NSAttributedString> a = attributedText(self);
        // The length check also protects the read of the first character's attributes below, which
        // needs at least one character.
        if (!self->traits_.secureTextEntry || !a || a->length() == 0) return a;
        std::string bullets;
        // One bullet for each UTF-16 unit keeps the drawn string as long as the real one, so a
        // caret offset means the same place in both.
        for (unsigned long i = 0; i < a->length(); ++i) bullets += "\u2022";
        // The first character's attributes style the whole row of bullets; differences between
        // later runs aren't shown.
        NSRange first{0, 1};
        Ref<NSAttributedString> firstRun = a->attributedSubstringFromRange(first);
        NSDictionary* attrs = firstRun->attributesAtIndex(0);
        return NSAttributedString::attributedString(NSStr(bullets), Ref<NSDictionary>(attrs));
    }
    // Where the text starts in `rect`: by alignment, and shifted so that the caret's end of a text
    // wider than the rectangle shows while editing.
    static CGFloat textOrigin(F* self, CGRect rect, CGFloat width) {
        long a = drawingAlignment(self->textAlignment_);
        // Overflow is tested before alignment, which applies only to text that fits. For 150
        // points of text in a rectangle at x 7 and 100 wide, editing starts it at 7 + 100 - 150 =
        // -43, so its end meets the right edge at 107; otherwise it starts at 7 and its beginning
        // shows.
        if (width > rect.size.width) return self->editing_ ? rect.origin.x + rect.size.width - width : rect.origin.x;
        if (a == 1) return rect.origin.x + std::round((rect.size.width - width) / 2);
        if (a == 2) return rect.origin.x + rect.size.width - width;
        return rect.origin.x;
    }
    // Gives the top of the line for text, placeholder and caret alike, which keeps them level. The
    // font's line height is used and not the measured text: a 20-point line in a 31-point
    // rectangle sits round(5.5) = 6 below its top.
    static CGFloat lineTop(F* self, CGRect rect) {
        Ref<UIFont> font = objc::send(self, UITextField::sel::font);
        CGFloat lineHeight = objc::send(font.get(), UIFont::sel::lineHeight);
        switch (long(objc::send(self, UIControl::sel::contentVerticalAlignment))) {
            case UIControlContentVerticalAlignmentTop: return rect.origin.y;
            case UIControlContentVerticalAlignmentBottom: return rect.origin.y + rect.size.height - lineHeight;
            default: return rect.origin.y + std::round((rect.size.height - lineHeight) / 2);
        }
    }
    static void drawTextInRect(F* self, CGRect rect) {
        Ref<NSAttributedString> t = shownText(self);
        if (!t || t->length() == 0) return;
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        if (!ctx) return;
        CGSize s = UIStringDrawing::size(t);
        CGContextSaveGState(ctx);
        // Text wider than the rectangle may start left of it or run past its end, and the clip
        // keeps it from covering side views. The saved state must be restored, or the clip would
        // affect later drawing too.
        CGContextClipToRect(ctx, rect);
        UIStringDrawing::drawAtPoint(t, CGPointMake(textOrigin(self, rect, s.width), lineTop(self, rect)));
        CGContextRestoreGState(ctx);
    }
    static void drawPlaceholderInRect(F* self, CGRect rect) {
        Ref<NSAttributedString> p = objc::send(self, UITextField::sel::attributedPlaceholder);
        if (!p || p->length() == 0) return;
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        if (!ctx) return;
        CGSize s = UIStringDrawing::size(p);
        CGContextSaveGState(ctx);
        CGContextClipToRect(ctx, rect);
        // Doesn't use textOrigin, whose shift for overlong text follows the caret. A left-aligned
        // placeholder that is too long therefore keeps its beginning visible, even while editing.
        long a = drawingAlignment(self->textAlignment_);
        CGFloat x = a == 1 ? rect.origin.x + std::round((rect.size.width - s.width) / 2)
                  : a == 2 ? rect.origin.x + rect.size.width - s.width
                           : rect.origin.x;
        UIStringDrawing::drawAtPoint(p, CGPointMake(x, lineTop(self, rect)));
        CGContextRestoreGState(ctx);
    }
    static void drawBorder(F* self, CGRect r) {
        bool enabled = objc::send(self, UIControl::sel::isEnabled);
        // A disabled field without its own image falls back to the regular background.
        Ref<UIImage> image = enabled ? self->background_ : (self->disabledBackground_ ? self->disabledBackground_ : self->background_);
        // The rounded style draws its own fill and outline and ignores the images. With the other
        // styles an image replaces the border altogether.
        if (image && self->borderStyle_ != UITextBorderStyleRoundedRect) {
            image->drawInRect(r);
            return;
        }
        switch (self->borderStyle_) {
            case UITextBorderStyleRoundedRect:
                uikit::fillRoundedRect(r, kRoundedRectCornerRadius, UIColor::systemBackgroundColor());
                uikit::strokeRoundedRect(r, kRoundedRectCornerRadius, UIColor::systemGray4Color(), 1);
                break;
            case UITextBorderStyleLine: uikit::strokeRoundedRect(r, 0, UIColor::labelColor(), 1); break;
            case UITextBorderStyleBezel:
                uikit::strokeRoundedRect(r, 0, UIColor::systemGrayColor(), 1);
                // A lighter line one point inside the top edge, drawn after the outline, gives the
                // bezel its depth.
                uikit::fillRoundedRect(CGRectMake(r.origin.x + 1, r.origin.y + 1, r.size.width - 2, 1), 0, UIColor::systemGray3Color());
                break;
            default: break;
        }
    }
    static void drawRect(F* self, CGRect) {
        CGRect b = self->bounds();
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        if (!ctx) return;
        // Set before anything is drawn so that it applies to the border and text that follow.
        if (!objc::send(self, UIControl::sel::isEnabled)) CGContextSetAlpha(ctx, kDisabledAlpha);
        drawBorder(self, objc::send(self, UITextField::sel::borderRectForBounds, b));
        if (length(self) > 0) {
            // Both rectangles and the drawing itself go through messages, so a subclass can change
            // the placement, the drawing or both.
            CGRect r = self->editing_ ? objc::send(self, UITextField::sel::editingRectForBounds, b) : objc::send(self, UITextField::sel::textRectForBounds, b);
            objc::send(self, UITextField::sel::drawTextInRect, r);
        } else {
            objc::send(self, UITextField::sel::drawPlaceholderInRect, objc::send(self, UITextField::sel::placeholderRectForBounds, b));
        }
        // The caret comes last, on top of the text, and needs both the editing flag and first
        // responder status.
        if (self->editing_ && self->isFirstResponder()) {
            Ref<UITextRange> selection = objc::send(self, UITextField::sel::selectedTextRange);
            Ref<UITextPosition> start = selection ? selection->start() : nullptr;
            CGRect caret = objc::send(self, UITextField::sel::caretRectForPosition, start.get());
            // An override of caretRectForPosition can hide the caret by returning an empty
            // rectangle.
            if (!CGRectIsEmpty(caret)) uikit::fillRoundedRect(caret, kCaretWidth / 2, Ref<UIColor>(objc::send(self, UIView::sel::tintColor)));
        }
    }
    // The line's carets: where the shown text is drawn in the rectangle that editing or showing uses.
    struct CaretLine {
        CGRect rect;
        Ref<NSAttributedString> text;
        CGFloat origin;  // the x of the text's start
        // Length of the shown text in UTF-16 units, the upper limit for offsets passed to caretX.
        long length;
    };
    // Has to choose the rectangle and origin just as drawRect and drawTextInRect do, or the caret
    // would drift from the characters. Measuring the shown text means a secure field gets carets
    // between its bullets.
    static CaretLine caretLine(F* self) {
        CGRect b = self->bounds();
        CGRect rect = self->editing_ ? objc::send(self, UITextField::sel::editingRectForBounds, b) : objc::send(self, UITextField::sel::textRectForBounds, b);
        Ref<NSAttributedString> t = shownText(self);
        CGFloat width = t ? UIStringDrawing::size(t).width : 0;
        return {rect, t, textOrigin(self, rect, width), long(t ? t->length() : 0)};
    }
    // The caret's x before the character at `offset` of the line, kept within its rectangle.
    static CGFloat caretX(const CaretLine& line, long offset) {
        CGFloat before = 0;
        if (line.text && offset > 0) {
            // Measures the text before the offset, so the offset must not exceed the line's
            // length; callers limit it first.
            Ref<NSAttributedString> head = line.text->attributedSubstringFromRange(NSRange{0, static_cast<unsigned long>(offset)});
            before = UIStringDrawing::size(head).width;
        }
        const CGRect& r = line.rect;
        // For text that fills a rectangle from 7 to 107, the end caret is pulled back to 105 so
        // that its 2 points stay visible. The inner max keeps the upper limit from falling below
        // the lower one in a rectangle narrower than the caret, which std::clamp doesn't allow.
        return std::clamp(line.origin + before, r.origin.x, std::max(r.origin.x, r.origin.x + r.size.width - kCaretWidth));
    }
    static CGRect caretRectForPosition(F* self, UITextPosition* position) {
        CaretLine line = caretLine(self);
        // A null position stands for the field's own caret. Limiting the offset covers positions
        // made before the text became shorter.
        long offset = std::clamp(position ? position->offset() : self->caret_, 0L, line.length);
        Ref<UIFont> font = objc::send(self, UITextField::sel::font);
        CGFloat lineHeight = std::ceil(objc::send(font.get(), UIFont::sel::lineHeight));
        return CGRectMake(caretX(line, offset), lineTop(self, line.rect), kCaretWidth, lineHeight);
    }

    // Editing -------------------------------------------------------------------------------------
    static bool canBecomeFirstResponder(F* self) { return objc::send(self, UIControl::sel::isEnabled); }
    // The order matters: the delegate may refuse, then the superclass may refuse, and only after
    // both agree does the field change its state and announce it.
    static bool becomeFirstResponder(F* self) {
        // A field that already has the focus reports success without clearing its text or
        // repeating the begin messages.
        if (self->isFirstResponder()) return YES;
        // Delegate methods, actions and observers run arbitrary code that may release the field,
        // so a reference is held until the method returns. The other bodies with `keep` do so for
        // the same reason.
        Ref<F> keep(self);
        Ref<NSObject> d = self->delegate_.lock();
        if (responds(d.get(), UITextField::sel::textFieldShouldBeginEditing.sel()) && !objc::send(d.get(), UITextField::sel::textFieldShouldBeginEditing, self))
            return NO;
        if (!objc::sendSuper(self, F::class_(), UIResponder::sel::becomeFirstResponder)) return NO;
        // This clearing is part of starting to edit: textFieldShouldClear isn't asked and no
        // editing-changed event is sent.
        if (self->clearsOnBeginEditing_) {
            self->text_ = nullptr;
            self->attributedText_ = nullptr;
        }
        // Set before the delegate and observers hear of it, so that isEditing already answers true
        // in their handlers.
        self->editing_ = true;
        self->caret_ = length(self);
        changed(self);
        if (responds(d.get(), UITextField::sel::textFieldDidBeginEditing.sel())) objc::send(d.get(), UITextField::sel::textFieldDidBeginEditing, self);
        self->sendActionsForControlEvents(UIControlEventEditingDidBegin);
        post(UITextFieldTextDidBeginEditingNotification, self);
        return YES;
    }
    static bool resignFirstResponder(F* self) {
        // Without the focus there is no editing to end, so the superclass decides and no end
        // messages go out.
        if (!self->isFirstResponder()) return objc::sendSuper(self, F::class_(), UIResponder::sel::resignFirstResponder);
        Ref<F> keep(self);
        Ref<NSObject> d = self->delegate_.lock();
        if (responds(d.get(), UITextField::sel::textFieldShouldEndEditing.sel()) && !objc::send(d.get(), UITextField::sel::textFieldShouldEndEditing, self))
            return NO;
        if (!objc::sendSuper(self, F::class_(), UIResponder::sel::resignFirstResponder)) return NO;
        // Reached only once the superclass has given up the focus; after a refusal the field stays
        // in editing with its caret.
        self->editing_ = false;
        changed(self);
        // A delegate that implements both forms gets just the one with a reason; the plain form is
        // the fallback.
        if (responds(d.get(), UITextField::sel::textFieldDidEndEditing_reason.sel())) objc::send(d.get(), UITextField::sel::textFieldDidEndEditing_reason, self, 0L);
        else if (responds(d.get(), UITextField::sel::textFieldDidEndEditing.sel())) objc::send(d.get(), UITextField::sel::textFieldDidEndEditing, self);
        self->sendActionsForControlEvents(UIControlEventEditingDidEnd);
        post(UITextFieldTextDidEndEditingNotification, self);
        return YES;
    }
    // The place between two characters whose caret lies nearest across to the point (the field has
    // one line).
    static Ref<UITextPosition> closestPositionToPoint(F* self, CGPoint p) {
        CaretLine line = caretLine(self);
        // Starts from the end of the text, which remains the answer if no distance compares as
        // smaller, as with a NaN coordinate.
        long n = length(self), best = n;
        CGFloat nearest = INFINITY;
        for (long o = 0; o <= n; ++o) {
            CGFloat d = std::fabs(caretX(line, std::min(o, line.length)) - p.x);
            // The strict comparison gives a tie to the earlier offset. With carets at x 10 and 20,
            // a point at x 15 picks the one at 10.
            if (d < nearest) {
                nearest = d;
                best = o;
            }
        }
        return UITextPosition::positionWithOffset(best);
    }
    // A tap begins editing and puts the caret where the finger lifted, at the nearer edge of the word
    // under it.
    static void endTrackingWithTouch_withEvent(F* self, UITouch* touch, UIEvent*) {
        // Lifting the finger outside the field cancels the tap. A call without a touch has no
        // point to place the caret by, so it only begins editing if that hasn't happened yet.
        if (!touch || !self->pointInside(touch->locationInView(self))) {
            if (!touch && !self->editing_) self->becomeFirstResponder();
            return;
        }
        Ref<F> keep(self);
        if (!self->editing_) self->becomeFirstResponder();
        if (!self->editing_) return;  // refused
        // Measured after editing has begun, because that may clear the text, hide side views or
        // shift overlong text and so change where each caret lies.
        Ref<UITextPosition> at = objc::send(self, UITextField::sel::closestPositionToPoint, touch->locationInView(self));
        long offset = uikit::TextInputTraitBodies<UITextField>::tapOffset(self, at ? at->offset() : length(self));
        Ref<UITextRange> caret = UITextRange::rangeWithOffsets(offset, offset);
        // Goes through the setter so that the caret is limited to the text and the delegate hears
        // of the new selection.
        objc::send(self, UITextField::sel::setSelectedTextRange, caret.get());
    }
    // Replaces `range` with `replacement` when the delegate agrees; answers whether it did.
    static bool replace(F* self, NSRange range, NSString* replacement) {
        Ref<F> keep(self);
        Ref<NSObject> d = self->delegate_.lock();
        if (responds(d.get(), UITextField::sel::textField_shouldChangeCharactersInRange_replacementString.sel()) &&
            !objc::send(d.get(), UITextField::sel::textField_shouldChangeCharactersInRange_replacementString, self, range, replacement))
            return false;
        // Plain text is edited through an attributed string too, so one replacement serves both
        // cases. The result is stored as attributed only if the field already had attributed text.
        Ref<NSMutableAttributedString> m = NSMutableAttributedString::attributedString(""_ns);
        if (self->attributedText_) m->setAttributedString(self->attributedText_);
        else {
            Ref<NSString> current = text(self);
            m->replaceCharactersInRange(NSRange{0, 0}, current.get());
        }
        m->replaceCharactersInRange(range, replacement);
        if (self->attributedText_) self->attributedText_ = m;
        self->text_ = NSString::stringWithString(m->string());
        // The caret goes just after the new text. Replacing range {1, 2} of "abcd" with "X" gives
        // "aXd" and caret 1 + 1 = 2; a deletion leaves it at the start of the range.
        self->caret_ = long(range.location + objc::utf16Length(replacement));
        changed(self);
        // Sent once text, caret and invalidation are up to date, so handlers read the new value.
        self->sendActionsForControlEvents(UIControlEventEditingChanged);
        post(UITextFieldTextDidChangeNotification, self);
        return true;
    }
    static bool hasText(F* self) { return length(self) > 0; }
    static void insertText(F* self, NSString* t) {
        if (!t) return;
        // A lone newline is the return key and isn't inserted; a longer string that contains one
        // goes in as it is. Without a delegate answer the exit event is sent. The focus isn't
        // given up here.
        if (t->isEqualToString("\n")) {
            Ref<F> keep(self);
            Ref<NSObject> d = self->delegate_.lock();
            bool go = !responds(d.get(), UITextField::sel::textFieldShouldReturn.sel()) || objc::send(d.get(), UITextField::sel::textFieldShouldReturn, self);
            if (go) self->sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            return;
        }
        // The selection has no length, so new text goes in at the caret and replaces nothing.
        long caret = std::clamp(self->caret_, 0L, length(self));
        replace(self, NSRange{static_cast<unsigned long>(caret), 0}, t);
    }
    static void deleteBackward(F* self) {
        long caret = std::clamp(self->caret_, 0L, length(self));
        // At the start of the text nothing happens, and the delegate isn't asked either.
        if (caret == 0) return;
        // With "abc" and the caret at 2 the range is {1, 1}, which leaves "ac" and the caret at 1.
        replace(self, NSRange{static_cast<unsigned long>(caret - 1), 1}, ""_ns);
    }
    // The field keeps a single caret offset, so the answer is an empty range whose start and end
    // are equal.
    static Ref<UITextRange> selectedTextRange(F* self) {
        long caret = std::clamp(self->caret_, 0L, length(self));
        return UITextRange::rangeWithOffsets(caret, caret);
    }
    static void setSelectedTextRange(F* self, UITextRange* r) {
        if (!r) return;
        Ref<UITextPosition> start = r->start();
        // Only the start of the range is used; a range with some length collapses to its
        // beginning.
        self->caret_ = std::clamp(start->offset(), 0L, length(self));
        self->setNeedsDisplay();
        Ref<NSObject> d = self->delegate_.lock();
        // Sent even when the caret ends up where it was, and on direct calls as well as taps.
        if (responds(d.get(), UITextField::sel::textFieldDidChangeSelection.sel())) objc::send(d.get(), UITextField::sel::textFieldDidChangeSelection, self);
    }
    static Ref<NSString> textInRange(F* self, UITextRange* r) {
        if (!r) return nullptr;
        Ref<UITextPosition> a = r->start(), b = r->end();
        long n = length(self);
        // The end is limited by the start as well as the length, so a reversed range becomes empty
        // and the subtraction can't go negative. In a text of 5 units, 3 to 9 becomes 3 to 5, a
        // length of 2.
        long s = std::clamp(a->offset(), 0L, n), e = std::clamp(b->offset(), s, n);
        Ref<NSAttributedString> t = attributedText(self);
        return NSString::stringWithString(t->attributedSubstringFromRange(NSRange{static_cast<unsigned long>(s),
                                                                                    static_cast<unsigned long>(e - s)})->string());
    }
    static void replaceRange_withText(F* self, UITextRange* r, NSString* t) {
        if (!r) return;
        Ref<UITextPosition> a = r->start(), b = r->end();
        long n = length(self);
        long s = std::clamp(a->offset(), 0L, n), e = std::clamp(b->offset(), s, n);
        // A null text deletes the range. The delegate can still refuse, and nothing is reported
        // back to the caller.
        replace(self, NSRange{static_cast<unsigned long>(s), static_cast<unsigned long>(e - s)}, t ? t : ""_ns);
    }
    // Null until a layout pass has first needed the button.
    static UIView* _clearButton(F* self) { return self->clearButton_.get(); }
    static void _clearButtonTapped(F* self, id) {
        Ref<F> keep(self);
        Ref<NSObject> d = self->delegate_.lock();
        // Asked before the empty check. This path doesn't go through replace, so the delegate gets
        // this question and not the one about changing characters.
        if (responds(d.get(), UITextField::sel::textFieldShouldClear.sel()) && !objc::send(d.get(), UITextField::sel::textFieldShouldClear, self)) return;
        // The delegate may have emptied the field itself while answering; a change event is then
        // not sent a second time.
        if (length(self) == 0) return;
        self->text_ = nullptr;
        self->attributedText_ = nullptr;
        self->caret_ = 0;
        changed(self);
        self->sendActionsForControlEvents(UIControlEventEditingChanged);
        post(UITextFieldTextDidChangeNotification, self);
    }

    static void registerValues(Class cls);
    static void registerRectangles(Class cls);
    static void registerEditing(Class cls);
};

// The initializer is bound to UIView's own selector so that it overrides the inherited method;
// binding it to a new one would leave callers with the superclass's version. A body added to Impl
// has no effect as a message until it is listed in one of these three functions.
void UITextField::Impl::registerValues(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(text),
        OBJC_METHOD(setText),
        OBJC_METHOD(attributedText),
        OBJC_METHOD(setAttributedText),
        OBJC_METHOD(placeholder),
        OBJC_METHOD(setPlaceholder),
        OBJC_METHOD(attributedPlaceholder),
        OBJC_METHOD(setAttributedPlaceholder),
        OBJC_METHOD(font),
        OBJC_METHOD(setFont),
        OBJC_METHOD(textColor),
        OBJC_METHOD(setTextColor),
        OBJC_METHOD(textAlignment),
        OBJC_METHOD(setTextAlignment),
        OBJC_METHOD(borderStyle),
        OBJC_METHOD(setBorderStyle),
        OBJC_METHOD(background),
        OBJC_METHOD(setBackground),
        OBJC_METHOD(disabledBackground),
        OBJC_METHOD(setDisabledBackground),
        OBJC_METHOD(clearButtonMode),
        OBJC_METHOD(setClearButtonMode),
        OBJC_METHOD(leftView),
        OBJC_METHOD(setLeftView),
        OBJC_METHOD(leftViewMode),
        OBJC_METHOD(setLeftViewMode),
        OBJC_METHOD(rightView),
        OBJC_METHOD(setRightView),
        OBJC_METHOD(rightViewMode),
        OBJC_METHOD(setRightViewMode),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(isEditing),
        OBJC_METHOD(clearsOnBeginEditing),
        OBJC_METHOD(setClearsOnBeginEditing),
        OBJC_METHOD(adjustsFontSizeToFitWidth),
        OBJC_METHOD(setAdjustsFontSizeToFitWidth),
        OBJC_METHOD(minimumFontSize),
        OBJC_METHOD(setMinimumFontSize),
        OBJC_METHOD(defaultTextAttributes),
        OBJC_METHOD(setDefaultTextAttributes),
        OBJC_METHOD(inputView),
        OBJC_METHOD(setInputView),
        OBJC_METHOD(setInputAccessoryView),
    });
}

// Geometry and drawing. The last four entries override UIView's messages, which is how layout and
// display passes reach the bodies above.
void UITextField::Impl::registerRectangles(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(borderRectForBounds),
        OBJC_METHOD(textRectForBounds),
        OBJC_METHOD(placeholderRectForBounds),
        OBJC_METHOD(editingRectForBounds),
        OBJC_METHOD(clearButtonRectForBounds),
        OBJC_METHOD(leftViewRectForBounds),
        OBJC_METHOD(rightViewRectForBounds),
        OBJC_METHOD(drawTextInRect),
        OBJC_METHOD(drawPlaceholderInRect),
        OBJC_METHOD(caretRectForPosition),
        OBJC_METHOD(closestPositionToPoint),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

// Focus and touch entries override UIResponder's and UIControl's messages; the rest are the text
// input messages and the clear button's action, which layoutSubviews names as the button's target
// method.
void UITextField::Impl::registerEditing(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::canBecomeFirstResponder>(UIResponder::sel::canBecomeFirstResponder),
        objc::method<&Impl::becomeFirstResponder>(UIResponder::sel::becomeFirstResponder),
        objc::method<&Impl::resignFirstResponder>(UIResponder::sel::resignFirstResponder),
        objc::method<&Impl::endTrackingWithTouch_withEvent>(UIControl::sel::endTrackingWithTouch_withEvent),
        OBJC_METHOD(hasText),
        OBJC_METHOD(insertText),
        OBJC_METHOD(deleteBackward),
        OBJC_METHOD(selectedTextRange),
        OBJC_METHOD(setSelectedTextRange),
        OBJC_METHOD(textInRange),
        OBJC_METHOD(replaceRange_withText),
        OBJC_METHOD(_clearButton),
        OBJC_METHOD(_clearButtonTapped),
    });
}

OBJC_IMPLEMENTATION(UITextField) {
    Impl::registerValues(cls);
    Impl::registerRectangles(cls);
    Impl::registerEditing(cls);
    // The input trait methods come from a shared template instantiated for this class, which also
    // supplies the tapOffset used when a tap ends.
    uikit::TextInputTraitBodies<UITextField>::registerTraits(cls);
}
