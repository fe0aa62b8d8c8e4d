// CAShapeLayer: fills and strokes a path in the layer's coordinates (top-left, as every layer).
// Defaults: fill opaque black, non-zero rule, no stroke, line width 1, miter limit 10, butt caps,
// miter joins, no dashes, the whole path (strokeStart 0, strokeEnd 1).
#pragma once

#include "QuartzCore/CALayer.h"

OBJC_EXPORT extern NSString* const kCAFillRuleNonZero;  // "non-zero"
OBJC_EXPORT extern NSString* const kCAFillRuleEvenOdd;  // "even-odd"
OBJC_EXPORT extern NSString* const kCALineJoinMiter;
OBJC_EXPORT extern NSString* const kCALineJoinRound;
OBJC_EXPORT extern NSString* const kCALineJoinBevel;
OBJC_EXPORT extern NSString* const kCALineCapButt;
OBJC_EXPORT extern NSString* const kCALineCapRound;
OBJC_EXPORT extern NSString* const kCALineCapSquare;

#define CA_SHAPE_PROPERTIES(X)                   \
    X(CGPath*, path, Path)                       \
    X(CGColor*, fillColor, FillColor)            \
    X(NSString*, fillRule, FillRule)             \
    X(CGColor*, strokeColor, StrokeColor)        \
    X(CGFloat, lineWidth, LineWidth)             \
    X(CGFloat, miterLimit, MiterLimit)           \
    X(NSString*, lineCap, LineCap)               \
    X(NSString*, lineJoin, LineJoin)             \
    X(NSArray*, lineDashPattern, LineDashPattern) \
    X(CGFloat, lineDashPhase, LineDashPhase)     \
    X(CGFloat, strokeStart, StrokeStart)         \
    X(CGFloat, strokeEnd, StrokeEnd)

class OBJC_EXPORT CAShapeLayer : public CALayer {
    OBJC_CLASS(CAShapeLayer, CALayer)
public:
    struct sel : CALayer::sel {
        CA_SHAPE_PROPERTIES(CA_PROPERTY_SELS)
    };
    CA_SHAPE_PROPERTIES(CA_PROPERTY_FACES)
    static Ref<CAShapeLayer> layer();

    CAShapeLayer();

private:
    struct ShapeProps {
        Ref<CGPath> path;
        Ref<CGColor> fillColor, strokeColor;
        Ref<NSString> fillRule, lineCap, lineJoin;
        CGFloat lineWidth = 1, miterLimit = 10, lineDashPhase = 0, strokeStart = 0, strokeEnd = 1;
        Ref<NSArray> lineDashPattern;
    };
    ShapeProps shape_;
};
