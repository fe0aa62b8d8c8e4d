// String drawing: the toolkit's drawing and measuring messages of NSString and NSAttributedString.
//
// They are runtime methods (a library may replace them), drawn by the text engine of CoreText into
// UIGraphicsGetCurrentContext() (nothing is drawn without a current context). The C++ faces below
// send the messages.
//
//   drawAtPoint: / drawAtPoint:withAttributes:   one line per paragraph, no wrapping, top-left at
//                                                the point
//   drawInRect: / drawInRect:withAttributes:     wrapped to the rectangle's width; lines that do not
//                                                fit its height are not drawn (the paragraph
//                                                style's truncation applies to the last shown line)
//   drawWithRect:options:...                     with NSStringDrawingUsesLineFragmentOrigin: wrapped
//                                                to the width, top-left at the rectangle's origin,
//                                                the height limits lines only with
//                                                NSStringDrawingTruncatesLastVisibleLine; without it:
//                                                one line whose baseline is at the rectangle's origin
//   size / sizeWithAttributes:                   the size of the unwrapped text
//   boundingRectWithSize:options:...             with UsesLineFragmentOrigin: the wrapped text's
//                                                rectangle at the origin; without: the one-line
//                                                rectangle relative to the baseline (origin.y = -ascent)
// Missing attributes: the system font at 12 points and black. The drawing context answers
// totalBounds (the measured rectangle) and actualScaleFactor: one-line drawing (without
// UsesLineFragmentOrigin) that is wider than the rectangle shrinks every font, down to the
// context's minimumScaleFactor (when it is between 0 and 1); wrapped drawing does not shrink.
#pragma once

#include "CoreText/CTTextEngine.h"
#include "Foundation/NSAttributedString.h"

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT NSStringDrawingContext : public NSObject {
    OBJC_CLASS(NSStringDrawingContext, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<CGFloat()> minimumScaleFactor{"minimumScaleFactor"};
        static inline const objc::Sel<void(CGFloat)> setMinimumScaleFactor{"setMinimumScaleFactor:"};
        static inline const objc::Sel<CGFloat()> actualScaleFactor{"actualScaleFactor"};
        static inline const objc::Sel<CGRect()> totalBounds{"totalBounds"};
    };
    static Ref<NSStringDrawingContext> context() { return objc::ref_cast<NSStringDrawingContext>(alloc()->init()); }
    CGFloat minimumScaleFactor() { return objc::send(this, sel::minimumScaleFactor); }
    void setMinimumScaleFactor(CGFloat v) { objc::send(this, sel::setMinimumScaleFactor, v); }
    CGFloat actualScaleFactor() { return objc::send(this, sel::actualScaleFactor); }
    CGRect totalBounds() { return objc::send(this, sel::totalBounds); }

    // The drawing code's door: it reads the minimum and records what it measured and drew.
    CGFloat minimumScaleFactorValue(const uikit::Key&) const { return minimumScaleFactor_; }
    void setResult(CGRect totalBounds, CGFloat actualScaleFactor, const uikit::Key&) {
        totalBounds_ = totalBounds;
        actualScaleFactor_ = actualScaleFactor;
    }

private:
    CGFloat minimumScaleFactor_ = 0;
    CGFloat actualScaleFactor_ = 1;
    CGRect totalBounds_;
};

namespace UIStringDrawing {
struct sel {
    // NSString.
    static inline const objc::Sel<void(CGPoint, NSDictionary*)> drawAtPoint_withAttributes{"drawAtPoint:withAttributes:"};
    static inline const objc::Sel<void(CGRect, NSDictionary*)> drawInRect_withAttributes{"drawInRect:withAttributes:"};
    static inline const objc::Sel<void(CGRect, long, NSDictionary*, NSStringDrawingContext*)>
        drawWithRect_options_attributes_context{"drawWithRect:options:attributes:context:"};
    static inline const objc::Sel<CGSize(NSDictionary*)> sizeWithAttributes{"sizeWithAttributes:"};
    static inline const objc::Sel<CGRect(CGSize, long, NSDictionary*, NSStringDrawingContext*)>
        boundingRectWithSize_options_attributes_context{"boundingRectWithSize:options:attributes:context:"};
    // NSAttributedString.
    static inline const objc::Sel<void(CGPoint)> drawAtPoint{"drawAtPoint:"};
    static inline const objc::Sel<void(CGRect)> drawInRect{"drawInRect:"};
    static inline const objc::Sel<void(CGRect, long, NSStringDrawingContext*)> drawWithRect_options_context{
        "drawWithRect:options:context:"};
    static inline const objc::Sel<CGSize()> size{"size"};
    static inline const objc::Sel<CGRect(CGSize, long, NSStringDrawingContext*)> boundingRectWithSize_options_context{
        "boundingRectWithSize:options:context:"};
};

// C++ faces: one send each.
inline void drawAtPoint(NSString* s, CGPoint p, NSDictionary* attrs) { objc::send(s, sel::drawAtPoint_withAttributes, p, attrs); }
inline void drawInRect(NSString* s, CGRect r, NSDictionary* attrs) { objc::send(s, sel::drawInRect_withAttributes, r, attrs); }
inline void drawWithRect(NSString* s, CGRect r, long options, NSDictionary* attrs, NSStringDrawingContext* ctx = nullptr) {
    objc::send(s, sel::drawWithRect_options_attributes_context, r, options, attrs, ctx);
}
inline CGSize sizeWithAttributes(NSString* s, NSDictionary* attrs) { return objc::send(s, sel::sizeWithAttributes, attrs); }
inline CGRect boundingRect(NSString* s, CGSize size, long options, NSDictionary* attrs, NSStringDrawingContext* ctx = nullptr) {
    return objc::send(s, sel::boundingRectWithSize_options_attributes_context, size, options, attrs, ctx);
}
inline void drawAtPoint(NSAttributedString* s, CGPoint p) { objc::send(s, sel::drawAtPoint, p); }
inline void drawInRect(NSAttributedString* s, CGRect r) { objc::send(s, sel::drawInRect, r); }
inline void drawWithRect(NSAttributedString* s, CGRect r, long options, NSStringDrawingContext* ctx = nullptr) {
    objc::send(s, sel::drawWithRect_options_context, r, options, ctx);
}
inline CGSize size(NSAttributedString* s) { return objc::send(s, sel::size); }
inline CGRect boundingRect(NSAttributedString* s, CGSize size, long options, NSStringDrawingContext* ctx = nullptr) {
    return objc::send(s, sel::boundingRectWithSize_options_context, size, options, ctx);
}
}  // namespace UIStringDrawing
