// The string-drawing messages of NSString and NSAttributedString, over the text engine.
#include "UIKit/NSStringDrawing.h"

#include <algorithm>
#include <cmath>

#include "UIKit/UIGraphics.h"

namespace {

// A width that means "no limit".
CGFloat limit(CGFloat v) { return (v > 0 && std::isfinite(v) && v < 1e7) ? v : 0; }

CGRect measure(NSAttributedString* text, CGSize size, long options, NSStringDrawingContext* context) {
    CTTextLayoutParams p;
    CGRect out = CGRectZero;
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        p.width = limit(size.width);
        p.wraps = true;
        if (options & NSStringDrawingTruncatesLastVisibleLine) p.height = limit(size.height);
        CTTextMetrics m = CTTextMeasure(text, p);
        out = CGRectMake(0, 0, m.size.width, m.size.height);
    } else {
        p.wraps = false;
        CTTextMetrics m = CTTextMeasure(text, p);
        out = CGRectMake(0, -m.firstBaseline, m.size.width, m.size.height);
    }
    if (context) {
        context->actualScaleFactor_ = 1;
        context->totalBounds_ = out;
    }
    return out;
}

void drawAt(const Ref<NSAttributedString>& text, CGPoint point) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CTTextLayoutParams p;
    p.wraps = false;
    CTTextDraw(c, text, point, p);
}

void drawIn(NSAttributedString* text, CGRect rect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || !(rect.size.width > 0) || !(rect.size.height > 0)) return;
    CTTextLayoutParams p;
    p.wraps = true;
    p.width = limit(rect.size.width);
    p.height = limit(rect.size.height);
    CTTextDraw(c, text, rect.origin, p);
}

// One line too wide for the width shrinks, down to the context's minimum scale factor.
CGFloat shrinkScale(NSAttributedString* text, CGFloat width, NSStringDrawingContext* context) {
    if (!context || !(context->minimumScaleFactor_ > 0) || context->minimumScaleFactor_ >= 1 || !(width > 0)) return 1;
    CTTextLayoutParams p;
    p.wraps = false;
    CGFloat natural = CTTextMeasure(text, p).size.width;
    if (natural <= width) return 1;
    return std::max(context->minimumScaleFactor_, width / natural);
}

void drawWith(NSAttributedString* text, CGRect rect, long options, NSStringDrawingContext* context) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (context) {
        context->totalBounds_ = measure(text, rect.size, options, nullptr);
        context->actualScaleFactor_ =
            (options & NSStringDrawingUsesLineFragmentOrigin) ? 1 : shrinkScale(text, rect.size.width, context);
    }
    if (!c) return;
    CTTextLayoutParams p;
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        p.wraps = true;
        p.width = limit(rect.size.width);
        if (options & NSStringDrawingTruncatesLastVisibleLine) {
            p.height = limit(rect.size.height);
            p.truncatesLastVisibleLine = true;
        }
        CTTextDraw(c, text, rect.origin, p);
    } else {
        p.wraps = false;
        p.fontScale = shrinkScale(text, rect.size.width, context);
        CTTextMetrics m = CTTextMeasure(text, p);
        CTTextDraw(c, text, CGPointMake(rect.origin.x, rect.origin.y - m.firstBaseline), p);
    }
}

Ref<NSAttributedString> attributed(NSString* s, NSDictionary* attrs) {
    return NSAttributedString::attributedString(s ? s : ""_ns, attrs);
}

}  // namespace

OBJC_IMPLEMENTATION(NSStringDrawingContext) {
    objc::addMethod(cls, sel::minimumScaleFactor, [](NSStringDrawingContext* self) { return self->minimumScaleFactor_; });
    objc::addMethod(cls, sel::setMinimumScaleFactor,
                    [](NSStringDrawingContext* self, CGFloat v) { self->minimumScaleFactor_ = v; });
    objc::addMethod(cls, sel::actualScaleFactor, [](NSStringDrawingContext* self) { return self->actualScaleFactor_; });
    objc::addMethod(cls, sel::totalBounds, [](NSStringDrawingContext* self) { return self->totalBounds_; });
}

OBJC_CATEGORY(NSString, UIStringDrawing) {
    using S = UIStringDrawing::sel;
    objc::addMethod(cls, S::drawAtPoint_withAttributes,
                    [](NSString* self, CGPoint p, NSDictionary* attrs) { drawAt(attributed(self, attrs), p); });
    objc::addMethod(cls, S::drawInRect_withAttributes,
                    [](NSString* self, CGRect r, NSDictionary* attrs) {
                        Ref text = attributed(self, attrs);
                        drawIn(text, r);
                    });
    objc::addMethod(cls, S::drawWithRect_options_attributes_context,
                    [](NSString* self, CGRect r, long options, NSDictionary* attrs, NSStringDrawingContext* ctx) {
                        Ref text = attributed(self, attrs);
                        drawWith(text, r, options, ctx);
                    });
    objc::addMethod(cls, S::sizeWithAttributes, [](NSString* self, NSDictionary* attrs) {
        Ref text = attributed(self, attrs);
        return measure(text, CGSizeZero, 0, nullptr).size;
    });
    objc::addMethod(cls, S::boundingRectWithSize_options_attributes_context,
                    [](NSString* self, CGSize size, long options, NSDictionary* attrs, NSStringDrawingContext* ctx) {
                        Ref text = attributed(self, attrs);
                        return measure(text, size, options, ctx);
                    });
}

OBJC_CATEGORY(NSAttributedString, UIStringDrawing) {
    using S = UIStringDrawing::sel;
    objc::addMethod(cls, S::drawAtPoint, [](NSAttributedString* self, CGPoint p) { drawAt(self, p); });
    objc::addMethod(cls, S::drawInRect, [](NSAttributedString* self, CGRect r) { drawIn(self, r); });
    objc::addMethod(cls, S::drawWithRect_options_context,
                    [](NSAttributedString* self, CGRect r, long options, NSStringDrawingContext* ctx) {
                        drawWith(self, r, options, ctx);
                    });
    objc::addMethod(cls, S::size,
                    [](NSAttributedString* self) { return measure(self, CGSizeZero, 0, nullptr).size; });
    objc::addMethod(cls, S::boundingRectWithSize_options_context,
                    [](NSAttributedString* self, CGSize size, long options, NSStringDrawingContext* ctx) {
                        return measure(self, size, options, ctx);
                    });
}
