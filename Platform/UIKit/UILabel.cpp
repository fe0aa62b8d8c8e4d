// UILabel: text, attributes, measuring with the text engine, drawing through the string-drawing
// messages.
#include "UIKit/UILabel.h"

#include <cmath>

#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace {

using S = UILabel::sel;
using L = UILabel;

Ref<UIFont> defaultFont() { return UIFont::systemFontOfSize(17); }

// The text as drawn: an attributed text set directly keeps its attributes (missing font and colour
// come from the label); a plain text takes the label's attributes.
Ref<NSAttributedString> buildShown(L* self) {
    Ref<UIFont> font = objc::send(self, S::font);
    Ref<UIColor> color = objc::send(self, S::textColor);
    if (self->highlighted_ && self->highlightedTextColor_) color = self->highlightedTextColor_;
    if (!self->enabled_ && color) color = color->colorWithAlphaComponent(0.5);
    if (self->attributedText_) {
        Ref<NSMutableAttributedString> m = NSMutableAttributedString::attributedString(self->attributedText_->string());
        m->setAttributedString(self->attributedText_);
        NSRange all{0, m->length()};
        m->enumerateAttributesInRange(all, 0, [&](NSDictionary* attrs, NSRange r, bool*) {
            if (font && !attrs->objectForKey(NSFontAttributeName)) m->addAttribute(NSFontAttributeName, font, r);
            if (color && !attrs->objectForKey(NSForegroundColorAttributeName))
                m->addAttribute(NSForegroundColorAttributeName, color, r);
        });
        return m;
    }
    if (!self->text_) return nullptr;
    Ref<NSMutableParagraphStyle> para = NSMutableParagraphStyle::paragraphStyle();
    para->setAlignment(self->textAlignment_);
    para->setLineBreakMode(self->numberOfLines_ == 1 ? self->lineBreakMode_ : NSLineBreakByWordWrapping);
    Ref<NSMutableDictionary> attrs = NSMutableDictionary::dictionary();
    if (font) attrs->setObject(font, NSFontAttributeName);
    if (color) attrs->setObject(color, NSForegroundColorAttributeName);
    attrs->setObject(para, NSParagraphStyleAttributeName);
    return NSAttributedString::attributedString(self->text_, attrs);
}

void textChanged(L* self) {
    objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
    self->setNeedsDisplay();
    self->setNeedsLayout();
}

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

CGFloat ceilPt(CGFloat v) { return std::ceil(v - 1e-6); }

}  // namespace

Ref<UIFont> UILabel::font() { return objc::send(this, sel::font); }
void UILabel::setFont(const Ref<UIFont>& f) { objc::send(this, sel::setFont, f); }
Ref<NSAttributedString> UILabel::shownText() { return buildShown(this); }

UILabel::~UILabel() = default;

OBJC_IMPLEMENTATION(UILabel) {
    objc::addMethod(cls, UIView::sel::initWithFrame, [](L* self, CGRect frame) -> Ref<UIView> {
        Ref<UIView> me = objc::sendSuper(self, L::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->userInteractionEnabled_ = false;
        self->setOpaque(false);
        self->contentMode_ = UIViewContentModeRedraw;
        self->layerValue()->setNeedsDisplay();
        return me;
    });
    objc::addMethod(cls, S::text, [](L* self) -> Ref<NSString> {
        if (self->attributedText_) return Ref<NSString>(self->attributedText_->string());
        return self->text_;
    });
    objc::addMethod(cls, S::setText, [](L* self, NSString* t) {
        self->attributedText_ = nullptr;
        self->text_ = t ? NSString::stringWithString(t) : nullptr;
        textChanged(self);
    });
    objc::addMethod(cls, S::attributedText, [](L* self) { return buildShown(self); });
    objc::addMethod(cls, S::setAttributedText, [](L* self, NSAttributedString* t) {
        self->attributedText_ = t ? objc::init(NSAttributedString::alloc(), NSAttributedString::sel::initWithAttributedString, t)
                                  : nullptr;
        self->text_ = t ? NSString::stringWithString(t->string()) : nullptr;
        textChanged(self);
    });
    objc::addMethod(cls, S::font, [](L* self) -> Ref<UIFont> { return self->font_ ? self->font_ : defaultFont(); });
    objc::addMethod(cls, S::setFont, [](L* self, UIFont* f) {
        self->font_ = f;
        textChanged(self);
    });
    objc::addMethod(cls, S::textColor, [](L* self) -> Ref<UIColor> { return self->textColor_ ? self->textColor_ : UIColor::labelColor(); });
    objc::addMethod(cls, S::setTextColor, [](L* self, UIColor* c) {
        self->textColor_ = c;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::highlightedTextColor, [](L* self) { return self->highlightedTextColor_; });
    objc::addMethod(cls, S::setHighlightedTextColor, [](L* self, UIColor* c) { self->highlightedTextColor_ = c; });
    objc::addMethod(cls, S::shadowColor, [](L* self) { return self->shadowColor_; });
    objc::addMethod(cls, S::setShadowColor, [](L* self, UIColor* c) {
        self->shadowColor_ = c;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::shadowOffset, [](L* self) { return self->shadowOffset_; });
    objc::addMethod(cls, S::setShadowOffset, [](L* self, CGSize s) { self->shadowOffset_ = s; });
    objc::addMethod(cls, S::textAlignment, [](L* self) { return self->textAlignment_; });
    objc::addMethod(cls, S::setTextAlignment, [](L* self, long a) {
        self->textAlignment_ = a;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::numberOfLines, [](L* self) { return self->numberOfLines_; });
    objc::addMethod(cls, S::setNumberOfLines, [](L* self, long n) {
        self->numberOfLines_ = n;
        textChanged(self);
    });
    objc::addMethod(cls, S::lineBreakMode, [](L* self) { return self->lineBreakMode_; });
    objc::addMethod(cls, S::setLineBreakMode, [](L* self, long m) {
        self->lineBreakMode_ = m;
        textChanged(self);
    });
    objc::addMethod(cls, S::adjustsFontSizeToFitWidth, [](L* self) { return self->adjustsFontSizeToFitWidth_; });
    objc::addMethod(cls, S::setAdjustsFontSizeToFitWidth, [](L* self, bool b) {
        self->adjustsFontSizeToFitWidth_ = b;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::minimumScaleFactor, [](L* self) { return self->minimumScaleFactor_; });
    objc::addMethod(cls, S::setMinimumScaleFactor, [](L* self, CGFloat f) { self->minimumScaleFactor_ = f; });
    objc::addMethod(cls, S::adjustsFontForContentSizeCategory, [](L* self) { return self->adjustsFontForContentSizeCategory_; });
    objc::addMethod(cls, S::setAdjustsFontForContentSizeCategory, [](L* self, bool b) { self->adjustsFontForContentSizeCategory_ = b; });
    objc::addMethod(cls, S::preferredMaxLayoutWidth, [](L* self) { return self->preferredMaxLayoutWidth_; });
    objc::addMethod(cls, S::setPreferredMaxLayoutWidth, [](L* self, CGFloat w) {
        self->preferredMaxLayoutWidth_ = w;
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
    });
    objc::addMethod(cls, S::isEnabled, [](L* self) { return self->enabled_; });
    objc::addMethod(cls, S::setEnabled, [](L* self, bool e) {
        self->enabled_ = e;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::isHighlighted, [](L* self) { return self->highlighted_; });
    objc::addMethod(cls, S::setHighlighted, [](L* self, bool h) {
        self->highlighted_ = h;
        self->setNeedsDisplay();
    });

    // Measuring. The text rectangle starts at the bounds' origin; its size is the text's, within the
    // bounds' width (no limit for a width of 0 or more than 1e6) and at most the given lines.
    objc::addMethod(cls, S::textRectForBounds_limitedToNumberOfLines, [](L* self, CGRect bounds, long lines) -> CGRect {
        Ref<NSAttributedString> text = buildShown(self);
        if (!text || text->length() == 0) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
        CGFloat w = bounds.size.width > 0 && bounds.size.width < 1e6 ? bounds.size.width : 0;
        CGFloat h = bounds.size.height > 0 && bounds.size.height < 1e6 ? bounds.size.height : 0;
        Ref<UIFont> font = objc::send(self, S::font);
        CTTextMetrics m = CTTextMeasure(text, paramsFor(font, w, lines == 1 ? 0 : h, lines));
        CGSize s{ceilPt(m.size.width), ceilPt(m.size.height)};
        if (w > 0 && s.width > w) s.width = w;
        return CGRect{bounds.origin, s};
    });
    objc::addMethod(cls, UIView::sel::sizeThatFits, [](L* self, CGSize size) -> CGSize {
        CGFloat w = size.width > 0 ? size.width : 0;
        CGRect r = objc::send(self, S::textRectForBounds_limitedToNumberOfLines, CGRectMake(0, 0, w > 0 ? w : 1e7, 1e7),
                              objc::send(self, S::numberOfLines));
        return r.size;
    });
    objc::addMethod(cls, UIView::sel::intrinsicContentSize, [](L* self) -> CGSize {
        long lines = objc::send(self, S::numberOfLines);
        CGFloat w = 1e7;
        if (lines != 1 && self->preferredMaxLayoutWidth_ > 0) w = self->preferredMaxLayoutWidth_;
        CGRect r = objc::send(self, S::textRectForBounds_limitedToNumberOfLines, CGRectMake(0, 0, w, 1e7), lines);
        return r.size;
    });
    // Multi-line labels: the layout engine's second pass asks for the height at the solved width.
    objc::addMethod(cls, UIView::sel::_needsDoubleUpdateConstraintsPass, [](L* self) {
        return objc::send(self, S::numberOfLines) != 1 && self->preferredMaxLayoutWidth_ <= 0;
    });
    objc::addMethod(cls, UIView::sel::_intrinsicHeightForWidth, [](L* self, CGFloat width) -> CGFloat {
        CGRect r = objc::send(self, S::textRectForBounds_limitedToNumberOfLines, CGRectMake(0, 0, width, 1e7),
                              objc::send(self, S::numberOfLines));
        return r.size.height;
    });
    objc::addMethod(cls, UIView::sel::_firstBaselineOffsetFromTop, [](L* self) -> CGFloat {
        Ref<UIFont> f = objc::send(self, S::font);
        CGRect b = self->bounds();
        CGRect t = objc::send(self, S::textRectForBounds_limitedToNumberOfLines, b, objc::send(self, S::numberOfLines));
        return (b.size.height - t.size.height) / 2 + (f ? objc::send(f.get(), UIFont::sel::ascender) : 0);
    });

    // Drawing.
    objc::addMethod(cls, UIView::sel::drawRect, [](L* self, CGRect) {
        CGRect b = self->bounds();
        CGRect t = objc::send(self, S::textRectForBounds_limitedToNumberOfLines, b, objc::send(self, S::numberOfLines));
        t.origin.y = b.origin.y + std::floor((b.size.height - t.size.height) / 2);
        t.origin.x = b.origin.x;
        t.size.width = b.size.width;
        objc::send(self, S::drawTextInRect, t);
    });
    objc::addMethod(cls, S::drawTextInRect, [](L* self, CGRect rect) {
        Ref<NSAttributedString> text = buildShown(self);
        if (!text || text->length() == 0) return;
        long lines = objc::send(self, S::numberOfLines);
        Ref<NSStringDrawingContext> ctx = NSStringDrawingContext::context();
        if (self->adjustsFontSizeToFitWidth_ && lines == 1) {
            ctx->setMinimumScaleFactor(self->minimumScaleFactor_ > 0 ? self->minimumScaleFactor_ : 1);
            // One-line drawing shrinks: the baseline sits at the text's top plus the ascent.
            Ref<UIFont> f = objc::send(self, S::font);
            CGFloat ascent = f ? objc::send(f.get(), UIFont::sel::ascender) : 0;
            UIStringDrawing::drawWithRect(text, CGRectMake(rect.origin.x, rect.origin.y + ascent, rect.size.width, rect.size.height),
                                          0, ctx);
            return;
        }
        long options = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine;
        UIStringDrawing::drawWithRect(text, rect, options, ctx);
    });
}
