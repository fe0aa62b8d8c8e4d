// The string-drawing messages of NSString and NSAttributedString, over the text engine.
#include "UIKit/NSStringDrawing.h"

#include <algorithm>
#include <cmath>

#include "UIKit/UIGraphics.h"
#include "UIKit/UIKit_internal.h"

namespace {

// A width that means "no limit".
CGFloat limit(CGFloat v) { return (v > 0 && std::isfinite(v) && v < uikit::kUnboundedLength) ? v : 0; }

// Measures in one of two coordinate systems. With UsesLineFragmentOrigin the text wraps to
// size.width and the rectangle starts at (0, 0). Without it, size is not read at all and the
// rectangle is placed around the baseline. A limit of 0 means unlimited, so a width of 0, NaN or
// infinity leaves the text as wide as its longest line.
CGRect measure(NSAttributedString* text, CGSize size, long options, NSStringDrawingContext* context) {
    CTTextLayoutParams p;
    CGRect out = CGRectZero;
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        p.width = limit(size.width);
        p.wraps = true;
        // The height reaches the engine only with the truncating option; otherwise the result may
        // be taller than size.height, which lets callers ask how much room the text needs.
        if (options & NSStringDrawingTruncatesLastVisibleLine) p.height = limit(size.height);
        CTTextMetrics m = CTTextMeasure(text, p);
        out = CGRectMake(0, 0, m.size.width, m.size.height);
    } else {
        p.wraps = false;
        CTTextMetrics m = CTTextMeasure(text, p);
        // The baseline is y = 0 and y grows downwards, so a first baseline 9 points below the top
        // gives origin.y = -9.
        out = CGRectMake(0, -m.firstBaseline, m.size.width, m.size.height);
    }
    // Measuring never shrinks the text, so the recorded scale is 1 whatever minimum the context
    // holds.
    if (context) context->setResult(out, 1, uikit::key);
    return out;
}

// Taking a Ref by const reference lets a caller pass a freshly made string, which then lives until
// the call returns.
void drawAt(const Ref<NSAttributedString>& text, CGPoint point) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CTTextLayoutParams p;
    p.wraps = false;
    CTTextDraw(c, text, point, p);
}

void drawIn(NSAttributedString* text, CGRect rect) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    // An empty rectangle must stop here: limit() turns 0 into "no limit", so going on would draw
    // the text unbounded instead of not at all. The negated comparisons also catch NaN.
    if (!c || !(rect.size.width > 0) || !(rect.size.height > 0)) return;
    CTTextLayoutParams p;
    p.wraps = true;
    p.width = limit(rect.size.width);
    // Unlike drawWith, the height always limits the lines here, with no option needed.
    p.height = limit(rect.size.height);
    CTTextDraw(c, text, rect.origin, p);
}

// One line too wide for the width shrinks, down to the context's minimum scale factor.
CGFloat shrinkScale(NSAttributedString* text, CGFloat width, NSStringDrawingContext* context) {
    // Without a context the minimum is 0, which the next test treats as shrinking turned off.
    CGFloat minimum = context ? context->minimumScaleFactorValue(uikit::key) : 0;
    // Only a minimum strictly between 0 and 1 permits shrinking. Writing the tests as !(x > 0)
    // makes a NaN minimum or width end in scale 1 too.
    if (!(minimum > 0) || minimum >= 1 || !(width > 0)) return 1;
    CTTextLayoutParams p;
    p.wraps = false;
    CGFloat natural = CTTextMeasure(text, p).size.width;
    if (natural <= width) return 1;
    // With a natural width of 200 and a minimum of 0.5, a width of 150 gives 0.75. A width of 80
    // would need 0.4, so the minimum wins and the line still runs past the rectangle.
    return std::max(minimum, width / natural);
}

// The context is filled in before the check for a current graphics context, so a caller gets its
// measurements even when nothing can be drawn.
void drawWith(NSAttributedString* text, CGRect rect, long options, NSStringDrawingContext* context) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (context) {
        // Passing no context keeps measure() from recording a scale of 1; the one setResult below
        // stores the bounds together with the scale chosen for this mode.
        CGRect bounds = measure(text, rect.size, options, nullptr);
        context->setResult(bounds,
                           (options & NSStringDrawingUsesLineFragmentOrigin) ? 1 : shrinkScale(text, rect.size.width, context),
                           uikit::key);
    }
    if (!c) return;
    CTTextLayoutParams p;
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        p.wraps = true;
        p.width = limit(rect.size.width);
        // Without this option the rectangle's height is ignored and lines may run below its bottom
        // edge.
        if (options & NSStringDrawingTruncatesLastVisibleLine) {
            p.height = limit(rect.size.height);
            p.truncatesLastVisibleLine = true;
        }
        CTTextDraw(c, text, rect.origin, p);
    } else {
        p.wraps = false;
        // The same inputs as for the recorded scale, so the context reports the factor that is
        // drawn with.
        p.fontScale = shrinkScale(text, rect.size.width, context);
        // This must follow the setting of fontScale, because a shrunk font has a smaller ascent
        // and the baseline offset has to match it.
        CTTextMetrics m = CTTextMeasure(text, p);
        // The engine places text by its top, while this mode puts the baseline at the rectangle's
        // origin. With origin.y = 50 and a baseline 9 below the top, drawing starts at y = 41.
        CTTextDraw(c, text, CGPointMake(rect.origin.x, rect.origin.y - m.firstBaseline), p);
    }
}

// Turns the plain string and its attributes into the one form the helpers above take. A null
// string becomes an empty one, and the attributes are handed on as they are.
Ref<NSAttributedString> attributed(NSString* s, NSDictionary* attrs) {
    return NSAttributedString::attributedString(s ? s : ""_ns, attrs);
}

}  // namespace

// The bodies behind the messages. They touch the fields directly, because the public methods of
// the same names send these very messages and would come straight back here.
struct NSStringDrawingContext::Impl {
    static CGFloat minimumScaleFactor(NSStringDrawingContext* self) { return self->minimumScaleFactor_; }
    static void setMinimumScaleFactor(NSStringDrawingContext* self, CGFloat v) { self->minimumScaleFactor_ = v; }
    static CGFloat actualScaleFactor(NSStringDrawingContext* self) { return self->actualScaleFactor_; }
    static CGRect totalBounds(NSStringDrawingContext* self) { return self->totalBounds_; }
};

// The scale and the bounds have getters but no setter messages; setResult, which takes the
// toolkit's key, is what writes them.
OBJC_IMPLEMENTATION(NSStringDrawingContext) {
    objc::methods(cls, {
        OBJC_METHOD(minimumScaleFactor),
        OBJC_METHOD(setMinimumScaleFactor),
        OBJC_METHOD(actualScaleFactor),
        OBJC_METHOD(totalBounds),
    });
}

// The NSString side: each method builds an attributed string and then shares the helpers with
// NSAttributedString, so both classes lay out text alike.
struct OBJC_EXPORT NSString_UIStringDrawing {
    using S = UIStringDrawing::sel;
    static void drawAtPoint_withAttributes(NSString* self, CGPoint p, NSDictionary* attrs) {
        drawAt(attributed(self, attrs), p);
    }
    static void drawInRect_withAttributes(NSString* self, CGRect r, NSDictionary* attrs) {
        // The named Ref owns the new string while drawIn works with a plain pointer to it.
        Ref text = attributed(self, attrs);
        drawIn(text, r);
    }
    static void drawWithRect_options_attributes_context(NSString* self, CGRect r, long options, NSDictionary* attrs,
                                                        NSStringDrawingContext* ctx) {
        Ref text = attributed(self, attrs);
        drawWith(text, r, options, ctx);
    }
    static CGSize sizeWithAttributes(NSString* self, NSDictionary* attrs) {
        Ref text = attributed(self, attrs);
        // Options of 0 choose the one-line branch, which never reads the size, so CGSizeZero is no
        // limit here. Only the extent is kept; the baseline offset in the origin is dropped.
        return measure(text, CGSizeZero, 0, nullptr).size;
    }
    static CGRect boundingRectWithSize_options_attributes_context(NSString* self, CGSize size, long options,
                                                                  NSDictionary* attrs, NSStringDrawingContext* ctx) {
        Ref text = attributed(self, attrs);
        return measure(text, size, options, ctx);
    }
};

// Each entry ties a function to a typed selector, so the signatures here and in
// UIStringDrawing::sel have to change together.
OBJC_CATEGORY(NSString, UIStringDrawing) {
    using S = UIStringDrawing::sel;
    objc::methods(cls, {
        objc::method<&NSString_UIStringDrawing::drawAtPoint_withAttributes>(S::drawAtPoint_withAttributes),
        objc::method<&NSString_UIStringDrawing::drawInRect_withAttributes>(S::drawInRect_withAttributes),
        objc::method<&NSString_UIStringDrawing::drawWithRect_options_attributes_context>(S::drawWithRect_options_attributes_context),
        objc::method<&NSString_UIStringDrawing::sizeWithAttributes>(S::sizeWithAttributes),
        objc::method<&NSString_UIStringDrawing::boundingRectWithSize_options_attributes_context>(S::boundingRectWithSize_options_attributes_context),
    });
}

// The receiver already carries its attributes, so these methods go straight to the shared helpers
// with no conversion.
struct OBJC_EXPORT NSAttributedString_UIStringDrawing {
    using S = UIStringDrawing::sel;
    static void drawAtPoint(NSAttributedString* self, CGPoint p) { drawAt(self, p); }
    static void drawInRect(NSAttributedString* self, CGRect r) { drawIn(self, r); }
    static void drawWithRect_options_context(NSAttributedString* self, CGRect r, long options,
                                             NSStringDrawingContext* ctx) {
        drawWith(self, r, options, ctx);
    }
    // Matches sizeWithAttributes: the unwrapped one-line measurement with its origin left out.
    static CGSize size(NSAttributedString* self) { return measure(self, CGSizeZero, 0, nullptr).size; }
    static CGRect boundingRectWithSize_options_context(NSAttributedString* self, CGSize size, long options,
                                                       NSStringDrawingContext* ctx) {
        return measure(self, size, options, ctx);
    }
};

OBJC_CATEGORY(NSAttributedString, UIStringDrawing) {
    using S = UIStringDrawing::sel;
    objc::methods(cls, {
        objc::method<&NSAttributedString_UIStringDrawing::drawAtPoint>(S::drawAtPoint),
        objc::method<&NSAttributedString_UIStringDrawing::drawInRect>(S::drawInRect),
        objc::method<&NSAttributedString_UIStringDrawing::drawWithRect_options_context>(S::drawWithRect_options_context),
        objc::method<&NSAttributedString_UIStringDrawing::size>(S::size),
        objc::method<&NSAttributedString_UIStringDrawing::boundingRectWithSize_options_context>(S::boundingRectWithSize_options_context),
    });
}
