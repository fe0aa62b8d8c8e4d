// UIBezierPath: a CGPath with line attributes, drawn into the current context.
//
// encodeWithCoder: writes "UIBezierPathCGPathDataKey": data holding the path's elements in order,
// each a type byte (the CGPathElementType values) followed by its points as little-endian
// doubles (x, y); and, when not the default, "UIBezierPathLineWidthKey" (1),
// "UIBezierPathLineCapStyleKey" (butt), "UIBezierPathLineJoinStyleKey" (miter),
// "UIBezierPathMiterLimitKey" (10), "UIBezierPathFlatnessKey" (0.6),
// "UIBezierPathUsesEvenOddFillRuleKey" (NO) and "UIBezierPathLineDashPatternKey" (an array of
// numbers) with "UIBezierPathLineDashPhaseKey".
#pragma once

#include <vector>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSString.h"

enum UIRectCorner : unsigned long {
    UIRectCornerTopLeft = 1 << 0,
    UIRectCornerTopRight = 1 << 1,
    UIRectCornerBottomLeft = 1 << 2,
    UIRectCornerBottomRight = 1 << 3,
    UIRectCornerAllCorners = 0xF,
};

class OBJC_EXPORT UIBezierPath : public NSObject {
    OBJC_CLASS(UIBezierPath, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<::CGPath>()> CGPath{"CGPath"};
        static inline const objc::Sel<void()> fill{"fill"};
        static inline const objc::Sel<void()> stroke{"stroke"};
        static inline const objc::Sel<void()> addClip{"addClip"};
    };

    static Ref<UIBezierPath> bezierPath();
    static Ref<UIBezierPath> bezierPathWithRect(CGRect rect);
    static Ref<UIBezierPath> bezierPathWithOvalInRect(CGRect rect);
    static Ref<UIBezierPath> bezierPathWithRoundedRect(CGRect rect, CGFloat cornerRadius);
    static Ref<UIBezierPath> bezierPathWithRoundedRect(CGRect rect, unsigned long corners, CGSize radii);
    static Ref<UIBezierPath> bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle,
                                                     CGFloat endAngle, bool clockwise);
    static Ref<UIBezierPath> bezierPathWithCGPath(CGPathRef path);

    void moveToPoint(CGPoint p);
    void addLineToPoint(CGPoint p);
    void addCurveToPoint(CGPoint end, CGPoint cp1, CGPoint cp2);
    void addQuadCurveToPoint(CGPoint end, CGPoint cp);
    // Angles in radians; clockwise in the toolkit's downward-growing space (increasing angles).
    void addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void closePath();
    void removeAllPoints();
    void appendPath(UIBezierPath* other);
    void applyTransform(CGAffineTransform t);
    Ref<UIBezierPath> bezierPathByReversingPath() const;

    Ref<::CGPath> CGPath() { return objc::send(this, sel::CGPath); }
    void setCGPath(CGPathRef path);
    CGRect bounds() const;  // of the curves, zero rect when empty
    CGPoint currentPoint() const;
    bool isEmpty() const;
    bool containsPoint(CGPoint p) const;

    // The stroke and fill attributes (1, butt, miter, 10, 0.6 and the non-zero rule at first).
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width) { lineWidth_ = width; }
    CGLineCap lineCapStyle() const { return lineCapStyle_; }
    void setLineCapStyle(CGLineCap cap) { lineCapStyle_ = cap; }
    CGLineJoin lineJoinStyle() const { return lineJoinStyle_; }
    void setLineJoinStyle(CGLineJoin join) { lineJoinStyle_ = join; }
    CGFloat miterLimit() const { return miterLimit_; }
    void setMiterLimit(CGFloat limit) { miterLimit_ = limit; }
    CGFloat flatness() const { return flatness_; }
    void setFlatness(CGFloat flatness) { flatness_ = flatness; }
    bool usesEvenOddFillRule() const { return usesEvenOddFillRule_; }
    void setUsesEvenOddFillRule(bool evenOdd) { usesEvenOddFillRule_ = evenOdd; }
    void setLineDash(const CGFloat* pattern, long count, CGFloat phase);
    const std::vector<CGFloat>& lineDash() const { return dash_; }
    CGFloat lineDashPhase() const { return dashPhase_; }

    // Into the current context (nothing without one).
    void fill() { objc::send(this, sel::fill); }
    void stroke() { objc::send(this, sel::stroke); }
    void fillWithBlendMode(CGBlendMode mode, CGFloat alpha);
    void strokeWithBlendMode(CGBlendMode mode, CGFloat alpha);
    void addClip() { objc::send(this, sel::addClip); }

private:
    void applyStrokeState(CGContextRef c) const;
    Ref<CGMutablePath> path_ = CGPathCreateMutable();
    CGFloat lineWidth_ = 1;
    CGLineCap lineCapStyle_ = kCGLineCapButt;
    CGLineJoin lineJoinStyle_ = kCGLineJoinMiter;
    CGFloat miterLimit_ = 10;
    CGFloat flatness_ = 0.6;
    bool usesEvenOddFillRule_ = false;
    std::vector<CGFloat> dash_;
    CGFloat dashPhase_ = 0;
};
