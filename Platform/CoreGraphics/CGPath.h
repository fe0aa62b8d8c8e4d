// Paths: sequences of move, line, quadratic curve, cubic curve and close elements.
//
// A path's points are stored as given (after the optional transform of the call that added them).
// CGPathApply hands every element, in order, with its points: one for a move or line, two for a
// quadratic curve (control, end), three for a cubic curve (control 1, control 2, end), none for a
// close.
#pragma once

#include <functional>
#include <vector>

#include "CoreGraphics/CGBase.h"

enum CGPathElementType : int32_t {
    kCGPathElementMoveToPoint = 0,
    kCGPathElementAddLineToPoint = 1,
    kCGPathElementAddQuadCurveToPoint = 2,
    kCGPathElementAddCurveToPoint = 3,
    kCGPathElementCloseSubpath = 4,
};

struct CGPathElement {
    CGPathElementType type;
    CGPoint* points;
};

enum CGPathDrawingMode : int32_t {
    kCGPathFill = 0,
    kCGPathEOFill = 1,
    kCGPathStroke = 2,
    kCGPathFillStroke = 3,
    kCGPathEOFillStroke = 4,
};

enum CGLineJoin : int32_t { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };
enum CGLineCap : int32_t { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };

class OBJC_EXPORT CGPath : public NSObject {
    OBJC_CLASS(CGPath, NSObject)
public:
    struct Element {
        CGPathElementType type;
        CGPoint points[3];
        friend bool operator==(const Element& a, const Element& b);
    };
    const std::vector<Element>& elements() const { return elements_; }
    CGPoint currentPoint() const { return currentPoint_; }  // end of the last element (start of the subpath after a close)
    CGPoint subpathStart() const { return subpathStart_; }

    // Number of points an element of the given type carries.
    static int pointCount(CGPathElementType t);

private:
    std::vector<Element> elements_;
    CGPoint currentPoint_{};
    CGPoint subpathStart_{};
};
using CGPathRef = CGPath*;

class OBJC_EXPORT CGMutablePath : public CGPath {
    OBJC_CLASS(CGMutablePath, CGPath)
};
using CGMutablePathRef = CGMutablePath*;

using CGPathApplierFunction = void (*)(void* info, const CGPathElement* element);
using CGPathApplyBlock = std::function<void(const CGPathElement* element)>;

OBJC_EXPORT Ref<CGMutablePath> CGPathCreateMutable();
OBJC_EXPORT Ref<CGPath> CGPathCreateCopy(CGPathRef path);  // nil for nil
OBJC_EXPORT Ref<CGMutablePath> CGPathCreateMutableCopy(CGPathRef path);
OBJC_EXPORT Ref<CGPath> CGPathCreateCopyByTransformingPath(CGPathRef path, const CGAffineTransform* t);
OBJC_EXPORT Ref<CGMutablePath> CGPathCreateMutableCopyByTransformingPath(CGPathRef path, const CGAffineTransform* t);
OBJC_EXPORT Ref<CGPath> CGPathCreateWithRect(CGRect rect, const CGAffineTransform* t);
OBJC_EXPORT Ref<CGPath> CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* t);
// Corner sizes must fit: 0 <= 2 * cornerWidth <= width and likewise for the height; nil otherwise.
OBJC_EXPORT Ref<CGPath> CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                                    const CGAffineTransform* t);

OBJC_EXPORT void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y);
OBJC_EXPORT void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y);
OBJC_EXPORT void CGPathAddQuadCurveToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat cpx, CGFloat cpy,
                                           CGFloat x, CGFloat y);
OBJC_EXPORT void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat cp1x, CGFloat cp1y,
                                       CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
OBJC_EXPORT void CGPathCloseSubpath(CGMutablePathRef path);
OBJC_EXPORT void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* t, CGRect rect);
OBJC_EXPORT void CGPathAddRects(CGMutablePathRef path, const CGAffineTransform* t, const CGRect* rects, size_t count);
OBJC_EXPORT void CGPathAddLines(CGMutablePathRef path, const CGAffineTransform* t, const CGPoint* points, size_t count);
OBJC_EXPORT void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* t, CGRect rect);
OBJC_EXPORT void CGPathAddRoundedRect(CGMutablePathRef path, const CGAffineTransform* t, CGRect rect,
                                      CGFloat cornerWidth, CGFloat cornerHeight);
// An arc of a circle from startAngle to endAngle (radians, measured from the x axis towards the y
// axis); clockwise means decreasing angles. A line joins the current point to the arc's start.
OBJC_EXPORT void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y, CGFloat radius,
                              CGFloat startAngle, CGFloat endAngle, bool clockwise);
OBJC_EXPORT void CGPathAddRelativeArc(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y,
                                      CGFloat radius, CGFloat startAngle, CGFloat delta);
OBJC_EXPORT void CGPathAddArcToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x1, CGFloat y1,
                                     CGFloat x2, CGFloat y2, CGFloat radius);
OBJC_EXPORT void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform* t, CGPathRef other);

OBJC_EXPORT bool CGPathIsEmpty(CGPathRef path);  // true for nil
OBJC_EXPORT bool CGPathIsRect(CGPathRef path, CGRect* rect);
OBJC_EXPORT CGPoint CGPathGetCurrentPoint(CGPathRef path);
OBJC_EXPORT CGRect CGPathGetBoundingBox(CGPathRef path);      // with control points; null when empty
OBJC_EXPORT CGRect CGPathGetPathBoundingBox(CGPathRef path);  // of the curves themselves
OBJC_EXPORT bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform* t, CGPoint point, bool eoFill);
OBJC_EXPORT bool CGPathEqualToPath(CGPathRef a, CGPathRef b);  // same elements and points
OBJC_EXPORT void CGPathApply(CGPathRef path, void* info, CGPathApplierFunction function);
OBJC_EXPORT void CGPathApplyWithBlock(CGPathRef path, const CGPathApplyBlock& block);
OBJC_EXPORT CGPathRef CGPathRetain(CGPathRef path);
OBJC_EXPORT void CGPathRelease(CGPathRef path);
OBJC_EXPORT CFTypeID CGPathGetTypeID();

// Flattens a path into closed or open polylines (curves cut into short straight pieces).
struct CGPolyline {
    std::vector<CGPoint> points;
    bool closed = false;
};
OBJC_EXPORT std::vector<CGPolyline> CGPathFlatten(CGPathRef path, CGFloat tolerance = 0.1);
