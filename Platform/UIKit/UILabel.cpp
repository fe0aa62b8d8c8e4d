// UILabel: text, attributes, measuring with the text engine, drawing through the string-drawing
// messages.
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILabel_internal.h"
#include "UIKit/UIView_internal.h"

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSShadow.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace {


Ref<UIFont> defaultFont() { return UIFont::systemFontOfSize(uikit::kSystemFontSize); }

// For changes that can alter the text's size. Setters that change just the look, such as colour,
// shadow or alignment, ask for a redraw alone and spare a layout pass.
void textChanged(UILabel* self) {
    objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
    self->setNeedsDisplay();
    self->setNeedsLayout();
}

// Turns the label's values into the text engine's, where 0 stands for no limit. One line does not
// wrap; 0 or a negative count wraps without a line limit; 3 wraps and stops at three.
CTTextLayoutParams paramsFor(UIFont* font, CGFloat width, CGFloat height, long lines) {
    CTTextLayoutParams p;
    p.width = width > 0 ? width : 0;
    p.height = height > 0 ? height : 0;
    p.wraps = lines != 1;
    p.numberOfLines = lines > 0 ? lines : 0;
    p.truncatesLastVisibleLine = true;
    p.defaultFont = font;
    return p;
}

// Rounds up to whole points but forgives tiny errors of calculation: 20.3 becomes 21, while
// 20.0000001 stays 20 instead of gaining a point.
CGFloat ceilPt(CGFloat v) { return std::ceil(v - 1e-6); }

// UILabel's own drawing methods, and the messages a keyed drawing reads through besides them, as the
// class was made.
IMP gOwnDrawRect = nullptr, gOwnDrawTextInRect = nullptr;
// Compared with the implementations a label's class has at the time of asking. A difference means
// a subclass or a replaced method answers, and then the label's fields do not tell what is drawn.
IMP gOwnFont = nullptr, gOwnTextColor = nullptr, gOwnNumberOfLines = nullptr, gOwnTextRect = nullptr;

}  // namespace

// Goes through the message rather than the field, so that a subclass that overrides font is heard.
Ref<UIFont> UILabel::font() { return objc::send(this, sel::font); }
void UILabel::setFont(const Ref<UIFont>& f) { objc::send(this, sel::setFont, f); }

UILabel::~UILabel() = default;

struct UILabel::Impl {
    // The accessibility label: the one set, else the text shown.
    static Ref<NSString> accessibilityLabel(UILabel* self) { return UIAccessibilityLabelOrShown(self, objc::send(self, UILabel::sel::text)); }
    // The text as drawn: an attributed text set directly keeps its attributes (missing font and colour
    // come from the label); a plain text takes the label's attributes. Asked again and again by
    // measuring, drawing and the labels' keys, it is kept and made again only when what it is made
    // from changed: the font answered (an equal one is the same), the colour answered (the object
    // itself), the text, the alignment, the lines, the line breaks and the enabled state.
    static Ref<NSAttributedString> buildShown(UILabel* self) {
        // Font and colour are asked by message, so an override in a subclass shows in the text and
        // in the comparison below.
        Ref<UIFont> font = objc::send(self, UILabel::sel::font);
        Ref<UIColor> color = objc::send(self, UILabel::sel::textColor);
        // The highlighted state has no place of its own in the kept record: it shows through the
        // colour, which is compared.
        if (self->highlighted_ && self->highlightedTextColor_) color = self->highlightedTextColor_;
        UILabel::Shown& kept = self->shown_;
        // The made flag tells a kept null text (a label without text) from nothing kept yet.
        if (kept.made && sameFont(kept.font, font) && kept.color == color && kept.attributed == self->attributedText_ &&
            kept.plain == self->text_ && kept.alignment == self->textAlignment_ && kept.lines == self->numberOfLines_ &&
            kept.breakMode == self->lineBreakMode_ && kept.enabled == self->enabled_)
            return kept.text;
        Ref<NSAttributedString> made = makeShown(self, font, color);
        // The values are given by position, so their order must match the fields of Shown.
        kept = UILabel::Shown{made, font, color, self->text_, self->attributedText_, self->textAlignment_, self->numberOfLines_,
                              self->lineBreakMode_, self->enabled_, true};
        return made;
    }
    // The default font is made anew at each answer: an equal font is the same.
    static bool sameFont(const Ref<UIFont>& kept, const Ref<UIFont>& now) {
        return kept == now || (kept && now && objc::send(kept.get(), NSObject::sel::isEqual, static_cast<id>(now.get())));
    }
    static Ref<NSAttributedString> makeShown(UILabel* self, const Ref<UIFont>& font, Ref<UIColor> color) {
        if (!self->enabled_ && color) color = color->colorWithAlphaComponent(0.5);
        if (self->attributedText_) {
            Ref<NSMutableAttributedString> m = NSMutableAttributedString::attributedString(self->attributedText_->string());
            m->setAttributedString(self->attributedText_);
            NSRange all{0, m->length()};
            // Goes run by run, so a gap is filled where it is: if the first two of five characters
            // have a font, the label's font is added to the other three. Adding attributes leaves
            // the length alone, so the ranges stay right.
            m->enumerateAttributesInRange(all, 0, [&](NSDictionary* attrs, NSRange r, bool*) {
                if (font && !attrs->objectForKey(NSFontAttributeName)) m->addAttribute(NSFontAttributeName, font, r);
                if (color && !attrs->objectForKey(NSForegroundColorAttributeName))
                    m->addAttribute(NSForegroundColorAttributeName, color, r);
            });
            // Kept and handed out: a copy no caller can change.
            return objc::init(NSAttributedString::alloc(), NSAttributedString::sel::initWithAttributedString,
                              static_cast<NSAttributedString*>(m.get()));
        }
        // No text gives null, an empty text an empty attributed string; measuring and drawing
        // treat the two alike.
        if (!self->text_) return nullptr;
        Ref<NSMutableParagraphStyle> para = NSMutableParagraphStyle::paragraphStyle();
        para->setAlignment(self->textAlignment_);
        // The label's own mode applies to a single line. For several lines the style says word
        // wrapping, as a truncating mode in a paragraph style keeps the paragraph on one line on
        // the platform; cutting the last visible line is asked for separately, in paramsFor and
        // the drawing options.
        para->setLineBreakMode(self->numberOfLines_ == 1 ? self->lineBreakMode_ : NSLineBreakByWordWrapping);
        Ref<NSMutableDictionary> attrs = NSMutableDictionary::dictionary();
        if (font) attrs->setObject(font, NSFontAttributeName);
        if (color) attrs->setObject(color, NSForegroundColorAttributeName);
        attrs->setObject(para, NSParagraphStyleAttributeName);
        return NSAttributedString::attributedString(self->text_, attrs);
    }
    static Ref<UIView> initWithFrame(UILabel* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UILabel::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setUserInteractionEnabledValue(false, uikit::key);
        self->setOpaque(false);
        // Where the text sits depends on the bounds, so a new size needs a new drawing and not a
        // stretched one.
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        self->layerValue()->setNeedsDisplay();
        return me;
    }
    static Ref<NSString> text(UILabel* self) {
        if (self->attributedText_) return Ref<NSString>(self->attributedText_->string());
        return self->text_;
    }
    static void setText(UILabel* self, NSString* t) {
        // The same plain text again changes nothing (a button sets its title on every layout pass, a
        // list its rows' texts as it places them).
        if (!self->attributedText_ && (t ? self->text_ && self->text_->isEqualToString(t) : !self->text_)) return;
        // Reached even when the characters are the same if an attributed text was set, since its
        // attributes must go.
        self->attributedText_ = nullptr;
        // Takes the string's value now, so that a caller's mutable string can change later without
        // changing the label unnoticed.
        self->text_ = t ? NSString::stringWithString(t) : nullptr;
        textChanged(self);
    }
    // Answers the text as drawn: a plain text comes back with the label's font, colour and
    // paragraph style, and in a disabled label with the dimmed colour.
    static Ref<NSAttributedString> attributedText(UILabel* self) { return buildShown(self); }
    static void setAttributedText(UILabel* self, NSAttributedString* t) {
        // Copied for the same reason as a plain text. No shortcut for an equal text here: setting
        // one measures and draws again.
        self->attributedText_ = t ? objc::init(NSAttributedString::alloc(), NSAttributedString::sel::initWithAttributedString, t)
                                  : nullptr;
        self->text_ = t ? NSString::stringWithString(t->string()) : nullptr;
        textChanged(self);
    }
    static Ref<UIFont> font(UILabel* self) { return self->font_ ? self->font_ : defaultFont(); }
    static void setFont(UILabel* self, UIFont* f) {
        self->font_ = f;
        textChanged(self);
    }
    static Ref<UIColor> textColor(UILabel* self) { return self->textColor_ ? self->textColor_ : UIColor::labelColor(); }
    static void setTextColor(UILabel* self, UIColor* c) {
        self->textColor_ = c;
        // Colour does not change the text's size, so the intrinsic size stays valid.
        self->setNeedsDisplay();
    }
    static Ref<UIColor> highlightedTextColor(UILabel* self) { return self->highlightedTextColor_; }
    static void setHighlightedTextColor(UILabel* self, UIColor* c) {
        self->highlightedTextColor_ = c;
        // The colour is in use just while the label is highlighted; setHighlighted asks for the
        // redraw when that changes.
        if (self->highlighted_) self->setNeedsDisplay();
    }
    static Ref<UIColor> shadowColor(UILabel* self) { return self->shadowColor_; }
    static void setShadowColor(UILabel* self, UIColor* c) {
        self->shadowColor_ = c;
        self->setNeedsDisplay();
    }
    static CGSize shadowOffset(UILabel* self) { return self->shadowOffset_; }
    static void setShadowOffset(UILabel* self, CGSize s) {
        self->shadowOffset_ = s;
        self->setNeedsDisplay();
    }
    static long textAlignment(UILabel* self) { return self->textAlignment_; }
    static void setTextAlignment(UILabel* self, long a) {
        self->textAlignment_ = a;
        self->setNeedsDisplay();
    }
    static long numberOfLines(UILabel* self) { return self->numberOfLines_; }
    static void setNumberOfLines(UILabel* self, long n) {
        self->numberOfLines_ = n;
        textChanged(self);
    }
    static long lineBreakMode(UILabel* self) { return self->lineBreakMode_; }
    static void setLineBreakMode(UILabel* self, long m) {
        self->lineBreakMode_ = m;
        textChanged(self);
    }
    static bool adjustsFontSizeToFitWidth(UILabel* self) { return self->adjustsFontSizeToFitWidth_; }
    static void setAdjustsFontSizeToFitWidth(UILabel* self, bool b) {
        self->adjustsFontSizeToFitWidth_ = b;
        // Shrinking happens while drawing. The measured size is that of the text at full size, so
        // it need not be invalidated.
        self->setNeedsDisplay();
    }
    static CGFloat minimumScaleFactor(UILabel* self) { return self->minimumScaleFactor_; }
    static void setMinimumScaleFactor(UILabel* self, CGFloat f) {
        self->minimumScaleFactor_ = f;
        self->setNeedsDisplay();
    }
    static bool adjustsFontForContentSizeCategory(UILabel* self) { return self->adjustsFontForContentSizeCategory_; }
    static void setAdjustsFontForContentSizeCategory(UILabel* self, bool b) { self->adjustsFontForContentSizeCategory_ = b; }
    static CGFloat preferredMaxLayoutWidth(UILabel* self) { return self->preferredMaxLayoutWidth_; }
    static void setPreferredMaxLayoutWidth(UILabel* self, CGFloat w) {
        self->preferredMaxLayoutWidth_ = w;
        // Changes the size the label asks for, not how the text is drawn in given bounds.
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
    }
    static bool isEnabled(UILabel* self) { return self->enabled_; }
    static void setEnabled(UILabel* self, bool e) {
        self->enabled_ = e;
        self->setNeedsDisplay();
    }
    static bool isHighlighted(UILabel* self) { return self->highlighted_; }
    static void setHighlighted(UILabel* self, bool h) {
        if (self->highlighted_ == h) return;  // nothing to draw again
        self->highlighted_ = h;
        self->setNeedsDisplay();
    }
    // Asked again for the same room and lines, with nothing it measures from changed, a label of
    // plain text answers what it measured last, at the bounds' origin (a label measured to be placed
    // at a width is drawn in bounds of that width; a capture's walk asks each label's baseline after
    // the label measured itself to draw).
    static CGRect textRectForBounds_limitedToNumberOfLines(UILabel* self, CGRect bounds, long lines) {
        uikit::LabelDrawing key;
        // The key holds the room instead of the bounds, so a label that merely moved still
        // matches. The scale is 0 because measuring does not depend on it. A label that cannot be
        // keyed is measured at each call.
        bool keyed = drawingKey(self, roomOf(bounds, lines), 0, &key);
        if (keyed) {
            const auto& last = self->layoutState(uikit::key).labelMeasure;
            // The lines asked for are compared apart from the key, which holds the label's own
            // numberOfLines; a caller may ask with another count.
            if (last && last->lines == lines && uikit::sameLabelDrawing(last->key, key)) return CGRect{bounds.origin, last->rect.size};
        }
        CGRect rect = measureTextRect(self, bounds, lines);
        if (keyed)
            self->layoutState(uikit::key).labelMeasure = std::make_unique<uikit::LabelMeasure>(uikit::LabelMeasure{std::move(key), lines, rect});
        return rect;
    }
    // What of the bounds the text is measured in: the width and, for more than one line, the height
    // (each 0 where unbounded).
    static CGRect roomOf(CGRect bounds, long lines) {
        // Lengths from 1e6 up count as unbounded, so kUnboundedLength (1e7) becomes 0, the
        // engine's sign for no limit. One line drops the height, so asking with a height of 20 and
        // then 30 finds the same kept measure.
        CGFloat w = bounds.size.width > 0 && bounds.size.width < 1e6 ? bounds.size.width : 0;
        CGFloat h = bounds.size.height > 0 && bounds.size.height < 1e6 ? bounds.size.height : 0;
        return CGRectMake(0, 0, w, lines == 1 ? 0 : h);
    }
    static CGRect measureTextRect(UILabel* self, CGRect bounds, long lines) {
        Ref<NSAttributedString> text = buildShown(self);
        // Without text the rectangle is empty but still at the bounds' origin.
        if (!text || text->length() == 0) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
        CGRect room = roomOf(bounds, lines);
        CGFloat w = room.size.width;
        Ref<UIFont> font = objc::send(self, UILabel::sel::font);
        CTTextMetrics m = CTTextMeasure(text, paramsFor(font, w, room.size.height, lines));
        CGSize s{ceilPt(m.size.width), ceilPt(m.size.height)};
        // Rounding up may pass the width allowed: text 100.2 wide in 100.5 rounds to 101 and is
        // brought back to 100.5.
        if (w > 0 && s.width > w) s.width = w;
        return CGRect{bounds.origin, s};
    }
    static CGSize sizeThatFits(UILabel* self, CGSize size) {
        // A width of 0 or less means no limit. The given height is not used, so the answer can be
        // taller than the size asked with.
        CGFloat w = size.width > 0 ? size.width : 0;
        CGRect r = objc::send(self, UILabel::sel::textRectForBounds_limitedToNumberOfLines, CGRectMake(0, 0, w > 0 ? w : uikit::kUnboundedLength, uikit::kUnboundedLength),
                              objc::send(self, UILabel::sel::numberOfLines));
        return r.size;
    }
    static CGSize intrinsicContentSize(UILabel* self) {
        long lines = objc::send(self, UILabel::sel::numberOfLines);
        CGFloat w = uikit::kUnboundedLength;
        // A single line ignores the preferred width. Several lines without one are measured
        // unbounded, so the text breaks just where it has line breaks itself; the layout engine's
        // second pass then corrects the height.
        if (lines != 1 && self->preferredMaxLayoutWidth_ > 0) w = self->preferredMaxLayoutWidth_;
        CGRect r = objc::send(self, UILabel::sel::textRectForBounds_limitedToNumberOfLines, CGRectMake(0, 0, w, uikit::kUnboundedLength), lines);
        return r.size;
    }
    static bool _needsDoubleUpdateConstraintsPass(UILabel* self) {
        // The second pass is needed when the height depends on a width the label does not know
        // beforehand: it may have several lines and no preferred width was set.
        return objc::send(self, UILabel::sel::numberOfLines) != 1 && self->preferredMaxLayoutWidth_ <= 0;
    }
    static CGFloat _intrinsicHeightForWidth(UILabel* self, CGFloat width) {
        CGRect r = objc::send(self, UILabel::sel::textRectForBounds_limitedToNumberOfLines, CGRectMake(0, 0, width, uikit::kUnboundedLength),
                              objc::send(self, UILabel::sel::numberOfLines));
        return r.size.height;
    }
    static CGFloat _firstBaselineOffsetFromTop(UILabel* self) {
        Ref<UIFont> f = objc::send(self, UILabel::sel::font);
        CGRect b = self->bounds();
        CGRect t = objc::send(self, UILabel::sel::textRectForBounds_limitedToNumberOfLines, b, objc::send(self, UILabel::sel::numberOfLines));
        // The text is centred vertically, so with bounds 44 high, text 21 high and an ascender of
        // 16 the first baseline is at 11.5 + 16 = 27.5.
        return (b.size.height - t.size.height) / 2 + (f ? objc::send(f.get(), UIFont::sel::ascender) : 0);
    }
    // Collects in the key what the label's own drawing reads, so that equal keys mean equal
    // drawings. False means the label cannot be described this way, and the key is then left
    // untouched. A new field that changes the drawing must be added here and in sameLabelDrawing.
    static bool drawingKey(UILabel* self, CGRect bounds, CGFloat scale, uikit::LabelDrawing* key) {
        // An attributed text has attributes of its own that the key does not hold.
        if (self->attributedText_ || !uikit::drawsOwnLabelText(self)) return false;
        Class c = objc::object_getClass(self);
        // The key is filled from the fields, while drawing asks by message. If one of these
        // methods is not the label's own, the fields may differ from what is drawn, so no key is
        // given.
        if (objc::lookUpImp(c, UILabel::sel::font) != gOwnFont || objc::lookUpImp(c, UILabel::sel::textColor) != gOwnTextColor ||
            objc::lookUpImp(c, UILabel::sel::numberOfLines) != gOwnNumberOfLines ||
            objc::lookUpImp(c, UILabel::sel::textRectForBounds_limitedToNumberOfLines) != gOwnTextRect)
            return false;
        key->text = self->text_;
        key->font = self->font_;
        key->color = self->textColor_;
        key->highlightedColor = self->highlightedTextColor_;
        key->shadowColor = self->shadowColor_;
        key->shadowOffset = self->shadowOffset_;
        key->alignment = self->textAlignment_;
        key->lines = self->numberOfLines_;
        key->lineBreak = self->lineBreakMode_;
        key->minimumScale = self->minimumScaleFactor_;
        key->adjustsToFit = self->adjustsFontSizeToFitWidth_;
        key->enabled = self->enabled_;
        key->highlighted = self->highlighted_;
        // The caller decides what stands here: measuring passes the room with scale 0,
        // labelDrawingKey what it was given.
        key->bounds = bounds;
        key->scale = scale;
        return true;
    }
    static void drawRect(UILabel* self, CGRect) {
        CGRect b = self->bounds();
        CGRect t = objc::send(self, UILabel::sel::textRectForBounds_limitedToNumberOfLines, b, objc::send(self, UILabel::sel::numberOfLines));
        // Centres the text on a whole point: 44 high bounds with text 21 high give 11.5, taken
        // down to 11. Text a point taller than the bounds gives -0.5 and starts one point above
        // them.
        t.origin.y = b.origin.y + std::floor((b.size.height - t.size.height) / 2);
        t.origin.x = b.origin.x;
        // The full width is handed on, not the text's, so that the paragraph's alignment has room
        // to work in.
        t.size.width = b.size.width;
        // Sent as a message, so a subclass can override drawTextInRect to move or inset the text.
        objc::send(self, UILabel::sel::drawTextInRect, t);
    }
    static void drawTextInRect(UILabel* self, CGRect rect) {
        Ref<NSAttributedString> text = buildShown(self);
        if (!text || text->length() == 0) return;
        // The label's shadow falls under every run that brings none of its own.
        if (self->shadowColor_) {
            Ref<NSShadow> shadow = NSShadow::shadow();
            shadow->setShadowColor(self->shadowColor_.get());
            shadow->setShadowOffset(self->shadowOffset_);
            // The shadow is put on a mutable copy, because the text from buildShown is kept and
            // handed out by attributedText, which should not carry it.
            Ref<NSMutableAttributedString> m = NSMutableAttributedString::attributedString(text->string());
            m->setAttributedString(text);
            m->enumerateAttributesInRange(NSRange{0, m->length()}, 0, [&](NSDictionary* attrs, NSRange r, bool*) {
                if (!attrs->objectForKey(NSShadowAttributeName)) m->addAttribute(NSShadowAttributeName, shadow, r);
            });
            text = m;
        }
        long lines = objc::send(self, UILabel::sel::numberOfLines);
        if (self->adjustsFontSizeToFitWidth_ && lines == 1) {
            Ref<NSStringDrawingContext> ctx = NSStringDrawingContext::context();
            // The scale is the smallest the text may shrink to: 0.5 lets 17 point text go down to
            // 8.5. A factor of 0 or less is passed as 1, which allows no shrinking.
            ctx->setMinimumScaleFactor(self->minimumScaleFactor_ > 0 ? self->minimumScaleFactor_ : 1);
            // One-line drawing shrinks: the baseline sits at the text's top plus the ascent.
            Ref<UIFont> f = objc::send(self, UILabel::sel::font);
            CGFloat ascent = f ? objc::send(f.get(), UIFont::sel::ascender) : 0;
            // With no options the rectangle's origin is taken as the baseline and not as the top
            // left corner, hence the ascent added to y.
            UIStringDrawing::drawWithRect(text, CGRectMake(rect.origin.x, rect.origin.y + ascent, rect.size.width, rect.size.height),
                                          0, ctx);
            return;
        }
        // No drawing context: nothing reads what it would be told, and the text is not measured again.
        long options = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine;
        UIStringDrawing::drawWithRect(text, rect, options, nullptr);
    }
};

Ref<NSAttributedString> UILabel::shownText() { return Impl::buildShown(this); }

bool uikit::drawsOwnLabelText(UIView* view) {
    if (!view || !objc::isKindOf(view, UILabel::class_())) return false;
    Class c = objc::object_getClass(view);
    // Both methods must be the label's own, as overriding either one changes what appears. Until
    // the class is set up gOwnDrawRect is null and the answer is false.
    return gOwnDrawRect && objc::lookUpImp(c, UIView::sel::drawRect) == gOwnDrawRect &&
           objc::lookUpImp(c, UILabel::sel::drawTextInRect) == gOwnDrawTextInRect;
}

namespace {
// Colours, fonts and texts do not change: equal ones draw the same.
bool sameObject(NSObject* a, NSObject* b) { return a == b || (a && b && a->isEqual(Ref<objc_object>(b))); }
}  // namespace

bool uikit::labelDrawingKey(UIView* view, CGRect bounds, CGFloat scale, LabelDrawing* key) {
    // The class is checked before the cast below; a null view or one that is no label gets no key.
    if (!view || !objc::isKindOf(view, UILabel::class_())) return false;
    return UILabel::Impl::drawingKey(static_cast<UILabel*>(view), bounds, scale, key);
}

bool uikit::sameLabelDrawing(const LabelDrawing& a, const LabelDrawing& b) {
    // Numbers and flags are compared first, being cheap; the objects follow, by identity and then
    // isEqual, so two labels with separate but equal strings match.
    return CGRectEqualToRect(a.bounds, b.bounds) && a.scale == b.scale && a.shadowOffset == b.shadowOffset &&
           a.alignment == b.alignment && a.lines == b.lines && a.lineBreak == b.lineBreak &&
           a.minimumScale == b.minimumScale && a.adjustsToFit == b.adjustsToFit && a.enabled == b.enabled &&
           a.highlighted == b.highlighted && sameObject(a.text.get(), b.text.get()) &&
           sameObject(a.font.get(), b.font.get()) && sameObject(a.color.get(), b.color.get()) &&
           sameObject(a.highlightedColor.get(), b.highlightedColor.get()) &&
           sameObject(a.shadowColor.get(), b.shadowColor.get());
}

OBJC_IMPLEMENTATION(UILabel) {
    struct OwnDrawing {
        Class cls;
        // The implementations are read in a destructor so that it happens when this block ends,
        // after objc::methods has added them. Read earlier, drawRect would still be the one
        // inherited from UIView, and the later comparisons with a label's class would fail.
        ~OwnDrawing() {
            gOwnDrawRect = objc::class_getMethodImplementation(cls, UIView::sel::drawRect);
            gOwnDrawTextInRect = objc::class_getMethodImplementation(cls, UILabel::sel::drawTextInRect);
            gOwnFont = objc::class_getMethodImplementation(cls, UILabel::sel::font);
            gOwnTextColor = objc::class_getMethodImplementation(cls, UILabel::sel::textColor);
            gOwnNumberOfLines = objc::class_getMethodImplementation(cls, UILabel::sel::numberOfLines);
            gOwnTextRect = objc::class_getMethodImplementation(cls, UILabel::sel::textRectForBounds_limitedToNumberOfLines);
        }
    } own{cls};
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(text),
        OBJC_METHOD(setText),
        objc::method<&Impl::accessibilityLabel>(UIAccessibilitySels::accessibilityLabel),
        OBJC_METHOD(attributedText),
        OBJC_METHOD(setAttributedText),
        OBJC_METHOD(font),
        OBJC_METHOD(setFont),
        OBJC_METHOD(textColor),
        OBJC_METHOD(setTextColor),
        OBJC_METHOD(highlightedTextColor),
        OBJC_METHOD(setHighlightedTextColor),
        OBJC_METHOD(shadowColor),
        OBJC_METHOD(setShadowColor),
        OBJC_METHOD(shadowOffset),
        OBJC_METHOD(setShadowOffset),
        OBJC_METHOD(textAlignment),
        OBJC_METHOD(setTextAlignment),
        OBJC_METHOD(numberOfLines),
        OBJC_METHOD(setNumberOfLines),
        OBJC_METHOD(lineBreakMode),
        OBJC_METHOD(setLineBreakMode),
        OBJC_METHOD(adjustsFontSizeToFitWidth),
        OBJC_METHOD(setAdjustsFontSizeToFitWidth),
        OBJC_METHOD(minimumScaleFactor),
        OBJC_METHOD(setMinimumScaleFactor),
        OBJC_METHOD(adjustsFontForContentSizeCategory),
        OBJC_METHOD(setAdjustsFontForContentSizeCategory),
        OBJC_METHOD(preferredMaxLayoutWidth),
        OBJC_METHOD(setPreferredMaxLayoutWidth),
        OBJC_METHOD(isEnabled),
        OBJC_METHOD(setEnabled),
        OBJC_METHOD(isHighlighted),
        OBJC_METHOD(setHighlighted),
        // Measuring. The text rectangle starts at the bounds' origin; its size is the text's, within the
        // bounds' width (no limit for a width of 0 or more than 1e6) and at most the given lines.
        OBJC_METHOD(textRectForBounds_limitedToNumberOfLines),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        // Multi-line labels: the layout engine's second pass asks for the height at the solved width.
        objc::method<&Impl::_needsDoubleUpdateConstraintsPass>(UIView::sel::_needsDoubleUpdateConstraintsPass),
        objc::method<&Impl::_intrinsicHeightForWidth>(UIView::sel::_intrinsicHeightForWidth),
        objc::method<&Impl::_firstBaselineOffsetFromTop>(UIView::sel::_firstBaselineOffsetFromTop),
        // Drawing.
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        OBJC_METHOD(drawTextInRect),
    });
}
