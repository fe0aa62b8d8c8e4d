/*
 * Builds, copies, compares, measures, flattens and hit-tests paths held as a flat list of
 * elements. The adding functions apply the caller's optional transform to their points first, then
 * append through CGPath::Impl, which keeps the current point and the subpath start in step with
 * the list, so both are held in transformed space. Lines, curves and closes are ignored while a
 * path is empty, so a non-empty path begins with a move. Immutable paths are first built as
 * mutable ones, whose elements are then moved across. Containment is decided on the polylines of
 * CGPathFlatten, while bounding boxes and equality read the elements directly.
 */
#include "CoreGraphics/CGPath.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSString.h"

namespace {

constexpr double kKappa = 0.5522847498307936;  // control distance of a quarter circle, per radius
// Lengths, cross products and determinants below this are zero.
constexpr double kNearZero = 1e-12;
// Straight pieces per flattened curve, at least and at most; the smallest flattening tolerance.
constexpr int kMinCurvePieces = 2, kMaxCurvePieces = 256;
constexpr double kMinFlatteningTolerance = 1e-3;
// How far the outline tested for containment may stray from the curves.
constexpr CGFloat kContainmentFlatness = 0.05;

CGPoint apply(const CGAffineTransform* t, CGPoint p) { return t ? CGPointApplyAffineTransform(p, *t) : p; }

// The four weights add up to 1. At s = 1 all but the last are exactly 0, so a flattened curve ends
// exactly on p3, where the next element starts.
CGPoint cubicAt(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, double s) {
    double u = 1 - s;
    double a = u * u * u, b = 3 * u * u * s, c = 3 * u * s * s, d = s * s * s;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}
CGPoint quadAt(CGPoint p0, CGPoint p1, CGPoint p2, double s) {
    double u = 1 - s;
    return {u * u * p0.x + 2 * u * s * p1.x + s * s * p2.x, u * u * p0.y + 2 * u * s * p1.y + s * s * p2.y};
}
double dist(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Roots in (0, 1) of the derivative of a one-dimensional cubic Bezier.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& out) {
    // These are the coefficients of a third of the derivative, a * s^2 + b * s + c. For 0, 10, 10,
    // 0 they are 0, -20 and 10, which leaves the linear case and its root 10 / 20 = 0.5.
    double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    if (std::fabs(a) < kNearZero) {
        if (std::fabs(b) > kNearZero) out.push_back(-c / b);
        return;
    }
    // A negative discriminant means the coordinate runs one way along the whole curve, so its end
    // points already bound it. Roots are pushed wherever they fall; the caller drops those outside
    // 0 to 1.
    double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    double sq = std::sqrt(disc);
    out.push_back((-b + sq) / (2 * a));
    out.push_back((-b - sq) / (2 * a));
}

// Smallest box around the points added so far. It starts inside out, so the first point sets all
// four sides, and a box that got no point is still recognised by x0 > x1 and becomes the null
// rect.
struct Box {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(CGPoint p) {
        x0 = std::min(x0, p.x); y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x); y1 = std::max(y1, p.y);
    }
    CGRect rect() const { return x0 > x1 ? CGRectNull : CGRect{{x0, y0}, {x1 - x0, y1 - y0}}; }
};

}  // namespace

// Compares only the points that the type uses; the remaining slots of the fixed array do not
// count.
bool operator==(const CGPath::Element& a, const CGPath::Element& b) {
    if (a.type != b.type) return false;
    for (int i = 0; i < CGPath::pointCount(a.type); ++i)
        if (a.points[i] != b.points[i]) return false;
    return true;
}

// The end point of an element is its last used point, at index pointCount - 1; appendElement
// relies on that. A close has no points, so that index must not be formed for it.
int CGPath::pointCount(CGPathElementType t) {
    switch (t) {
        case kCGPathElementMoveToPoint: case kCGPathElementAddLineToPoint: return 1;
        case kCGPathElementAddQuadCurveToPoint: return 2;
        case kCGPathElementAddCurveToPoint: return 3;
        default: return 0;
    }
}

// The paths' elements are written here only.
struct CGPath::Impl {
    // Takes the points already transformed. There must be as many as pointCount gives for t, never
    // more than the three the element has room for; unused slots stay zero.
    static void append(CGPath* path, CGPathElementType t, std::initializer_list<CGPoint> pts) {
        Element e{t, {}};
        int i = 0;
        for (CGPoint p : pts) e.points[i++] = p;
        appendElement(path, e);
    }
    // Every appended element passes through here, which keeps the two cached points right. A close
    // returns the current point to the start of the subpath, and only a move changes that start,
    // so a line added after a close sets out from the old start.
    static void appendElement(CGPath* path, const Element& e) {
        path->elements_.push_back(e);
        if (e.type == kCGPathElementCloseSubpath) {
            path->currentPoint_ = path->subpathStart_;
        } else {
            path->currentPoint_ = e.points[pointCount(e.type) - 1];
            if (e.type == kCGPathElementMoveToPoint) path->subpathStart_ = path->currentPoint_;
        }
    }
    // Cubic curves along an arc of the circle of centre c and radius r, from the angle start turning
    // by delta, each at most a quarter turn.
    static void addArcSegments(CGPath* path, const CGAffineTransform* t, CGPoint c, double r, double start, double delta) {
        // The small subtraction keeps rounding from adding a piece when delta is a whole number of
        // quarter turns. A delta of 1.25 pi is 2.5 quarters and gives three pieces of 75 degrees;
        // a tiny delta still gives one.
        int n = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (M_PI / 2) - 1e-9)));
        double step = delta / n;
        // Control distance per radius for one piece. For a quarter turn it is 4/3 * tan(pi / 8),
        // about 0.5523, the same as kKappa. It takes the sign of step, so the control points also
        // fall on the right side for decreasing angles.
        double k = 4.0 / 3.0 * std::tan(step / 4);
        double a = start;
        for (int i = 0; i < n; ++i) {
            double b = a + step;
            CGPoint p0{c.x + r * std::cos(a), c.y + r * std::sin(a)};
            CGPoint p3{c.x + r * std::cos(b), c.y + r * std::sin(b)};
            CGPoint c1{p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
            CGPoint c2{p3.x + k * r * std::sin(b), p3.y - k * r * std::cos(b)};
            // The start of the arc is not appended, so the caller must have brought the path there
            // first. Transforming the control points transforms the whole curve, so a t that
            // scales unevenly yields an elliptical arc without further work.
            append(path, kCGPathElementAddCurveToPoint, {apply(t, c1), apply(t, c2), apply(t, p3)});
            a = b;
        }
    }
    // A mutable copy of the path, its points transformed by t when given.
    static Ref<CGMutablePath> copy(CGPath* path, const CGAffineTransform* t) {
        // A null path gives an empty one here; the public copy functions return nil before getting
        // this far.
        Ref<CGMutablePath> p = CGMutablePath::alloc();
        if (!path) return p;
        p->elements_ = path->elements_;
        p->currentPoint_ = path->currentPoint_;
        p->subpathStart_ = path->subpathStart_;
        if (t) {
            for (auto& e : p->elements_)
                for (int i = 0; i < pointCount(e.type); ++i) e.points[i] = apply(t, e.points[i]);
            // The cached points must be transformed along with the elements, or the next line or
            // close on the copy would go on from a place in the old space.
            p->currentPoint_ = apply(t, p->currentPoint_);
            p->subpathStart_ = apply(t, p->subpathStart_);
        }
        return p;
    }
    // An immutable path taking the mutable one's elements.
    static Ref<CGPath> freeze(const Ref<CGMutablePath>& m) {
        // The elements are moved, not copied, which leaves m without them. Pass only a mutable
        // path that nobody else uses afterwards, such as one just built or copied.
        Ref<CGPath> p = CGPath::alloc();
        p->elements_ = std::move(m->elements_);
        p->currentPoint_ = m->currentPoint_;
        p->subpathStart_ = m->subpathStart_;
        return p;
    }

    static bool isEqual(CGPath* self, id other) { return CGPathEqualToPath(self, objc::dyn<CGPath>(other)); }
    // Equal paths have equally many elements, so they hash alike as isEqual requires. Adding an
    // element changes the hash, so a mutable path should not grow while a hashed collection holds
    // it.
    static unsigned long hash(CGPath* self) { return static_cast<unsigned long>(self->elements_.size()); }
    static Ref<NSString> description(CGPath* self) {
        std::string s = "<CGPath " + objc::pointerText(self) + ">{";
        // Indexed by the element type, so the order must follow the values of CGPathElementType.
        static const char* const names[] = {"moveto", "lineto", "quadto", "curveto", "close"};
        bool first = true;
        for (auto& e : self->elements_) {
            s += first ? "" : ", ";
            first = false;
            s += names[e.type];
            for (int i = 0; i < pointCount(e.type); ++i)
                s += " (" + CGFloatText(e.points[i].x) + ", " + CGFloatText(e.points[i].y) + ")";
        }
        return NSStr(s + "}");
    }
};

OBJC_IMPLEMENTATION(CGPath) {
    CFRegisterTypeIDForClass(cls);
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
    });
}
OBJC_IMPLEMENTATION(CGMutablePath) {}

namespace {
using PathImpl = CGPath::Impl;
}  // namespace

Ref<CGMutablePath> CGPathCreateMutable() { return CGMutablePath::alloc(); }
// Makes a separate copy even when the path is immutable already. The mutable copy in between is a
// temporary, so freeze can take its elements.
Ref<CGPath> CGPathCreateCopy(CGPathRef path) { return path ? PathImpl::freeze(PathImpl::copy(path, nullptr)) : nil; }
Ref<CGMutablePath> CGPathCreateMutableCopy(CGPathRef path) { return path ? PathImpl::copy(path, nullptr) : nil; }
Ref<CGPath> CGPathCreateCopyByTransformingPath(CGPathRef path, const CGAffineTransform* t) {
    return path ? PathImpl::freeze(PathImpl::copy(path, t)) : nil;
}
Ref<CGMutablePath> CGPathCreateMutableCopyByTransformingPath(CGPathRef path, const CGAffineTransform* t) {
    return path ? PathImpl::copy(path, t) : nil;
}
Ref<CGPath> CGPathCreateWithRect(CGRect rect, const CGAffineTransform* t) {
    auto p = CGPathCreateMutable();
    CGPathAddRect(p, t, rect);
    return PathImpl::freeze(p);
}
Ref<CGPath> CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* t) {
    auto p = CGPathCreateMutable();
    CGPathAddEllipseInRect(p, t, rect);
    return PathImpl::freeze(p);
}
Ref<CGPath> CGPathCreateWithRoundedRect(CGRect rect, CGFloat cw, CGFloat ch, const CGAffineTransform* t) {
    CGRect r = CGRectStandardize(rect);
    // Corners that do not fit are refused here, whereas CGPathAddRoundedRect shrinks them. With a
    // width of 20 a corner width of 10 is still accepted, and anything larger returns nil.
    if (CGRectIsNull(r) || cw < 0 || ch < 0 || 2 * cw > r.size.width || 2 * ch > r.size.height) return nil;
    auto p = CGPathCreateMutable();
    CGPathAddRoundedRect(p, t, rect, cw, ch);
    return PathImpl::freeze(p);
}

// Unlike a line, a curve or a close, a move is accepted on an empty path. Each move is stored,
// even directly after another one.
void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y) {
    if (path) PathImpl::append(path, kCGPathElementMoveToPoint, {apply(t, {x, y})});
}
void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y) {
    if (!path || path->elements().empty()) return;  // no current point
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x, y})});
}
void CGPathAddQuadCurveToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat cpx, CGFloat cpy, CGFloat x,
                               CGFloat y) {
    if (!path || path->elements().empty()) return;
    PathImpl::append(path, kCGPathElementAddQuadCurveToPoint, {apply(t, {cpx, cpy}), apply(t, {x, y})});
}
void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                           CGFloat cp2y, CGFloat x, CGFloat y) {
    if (!path || path->elements().empty()) return;
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {cp1x, cp1y}), apply(t, {cp2x, cp2y}), apply(t, {x, y})});
}
void CGPathCloseSubpath(CGMutablePathRef path) {
    // A second close in a row adds nothing, but a close directly after a move is kept.
    if (!path || path->elements().empty() || path->elements().back().type == kCGPathElementCloseSubpath) return;
    PathImpl::append(path, kCGPathElementCloseSubpath, {});
}
void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* t, CGRect rect) {
    if (!path || CGRectIsNull(rect)) return;
    // The rect is not standardized. With a negative width x1 lies left of x0; the subpath still
    // starts at the rect's origin, and if only one size is negative it runs round the other way,
    // which matters for the winding rule.
    double x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    PathImpl::append(path, kCGPathElementMoveToPoint, {apply(t, {x0, y0})});
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x1, y0})});
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x1, y1})});
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x0, y1})});
    PathImpl::append(path, kCGPathElementCloseSubpath, {});
}
void CGPathAddRects(CGMutablePathRef path, const CGAffineTransform* t, const CGRect* rects, size_t count) {
    for (size_t i = 0; rects && i < count; ++i) CGPathAddRect(path, t, rects[i]);
}
void CGPathAddLines(CGMutablePathRef path, const CGAffineTransform* t, const CGPoint* points, size_t count) {
    // With no points nothing is added, not even a move. Otherwise the points form a new open
    // subpath, which needs no current point.
    if (!path || !points || count == 0) return;
    PathImpl::append(path, kCGPathElementMoveToPoint, {apply(t, points[0])});
    for (size_t i = 1; i < count; ++i) PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, points[i])});
}
void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* t, CGRect rect) {
    if (!path || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    // Four quarter curves, starting at the point with the largest x and going towards increasing
    // angles. For a rect of 20 by 10 at the origin the start is (20, 5), with kx about 5.52 and ky
    // about 2.76.
    double cx = CGRectGetMidX(r), cy = CGRectGetMidY(r), rx = r.size.width / 2, ry = r.size.height / 2;
    double kx = rx * kKappa, ky = ry * kKappa;
    PathImpl::append(path, kCGPathElementMoveToPoint, {apply(t, {cx + rx, cy})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {cx + rx, cy + ky}), apply(t, {cx + kx, cy + ry}), apply(t, {cx, cy + ry})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {cx - kx, cy + ry}), apply(t, {cx - rx, cy + ky}), apply(t, {cx - rx, cy})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {cx - rx, cy - ky}), apply(t, {cx - kx, cy - ry}), apply(t, {cx, cy - ry})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {cx + kx, cy - ry}), apply(t, {cx + rx, cy - ky}), apply(t, {cx + rx, cy})});
    PathImpl::append(path, kCGPathElementCloseSubpath, {});
}
void CGPathAddRoundedRect(CGMutablePathRef path, const CGAffineTransform* t, CGRect rect, CGFloat cw, CGFloat ch) {
    if (!path || CGRectIsNull(rect)) return;
    CGRect r = CGRectStandardize(rect);
    // Each corner size is limited to half the side, at which the straight pieces shrink to zero
    // length but are still stored.
    cw = std::clamp(cw, 0.0, r.size.width / 2);
    ch = std::clamp(ch, 0.0, r.size.height / 2);
    // A corner without width or height is square, so a plain rect does. That subpath begins at the
    // corner itself, not cw further along.
    if (cw == 0 || ch == 0) return CGPathAddRect(path, t, r);
    double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    // Distance from the rect's corner to the control points, which is what remains of the corner
    // size after kKappa of it. A corner width of 10 gives about 4.48, so the control point lies
    // about 5.52 from the curve's end.
    double kx = cw * (1 - kKappa), ky = ch * (1 - kKappa);
    PathImpl::append(path, kCGPathElementMoveToPoint, {apply(t, {x0 + cw, y0})});
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x1 - cw, y0})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {x1 - kx, y0}), apply(t, {x1, y0 + ky}), apply(t, {x1, y0 + ch})});
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x1, y1 - ch})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {x1, y1 - ky}), apply(t, {x1 - kx, y1}), apply(t, {x1 - cw, y1})});
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x0 + cw, y1})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {x0 + kx, y1}), apply(t, {x0, y1 - ky}), apply(t, {x0, y1 - ch})});
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, {x0, y0 + ch})});
    PathImpl::append(path, kCGPathElementAddCurveToPoint, {apply(t, {x0, y0 + ky}), apply(t, {x0 + kx, y0}), apply(t, {x0 + cw, y0})});
    PathImpl::append(path, kCGPathElementCloseSubpath, {});
}

void CGPathAddRelativeArc(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y, CGFloat radius,
                          CGFloat startAngle, CGFloat delta) {
    if (!path || !std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(delta)) return;
    // A negative radius counts as its absolute value; the start angle is not turned round.
    radius = std::fabs(radius);
    CGPoint start{x + radius * std::cos(startAngle), y + radius * std::sin(startAngle)};
    if (path->elements().empty()) PathImpl::append(path, kCGPathElementMoveToPoint, {apply(t, start)});
    else PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, start)});
    // With no turn or no radius only the move or line to the start remains. Delta is not limited
    // here, so several turns are drawn as several turns.
    if (delta != 0 && radius > 0) PathImpl::addArcSegments(path, t, {x, y}, radius, startAngle, delta);
}

void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    double delta = endAngle - startAngle;
    const double full = 2 * M_PI;
    if (!clockwise) {
        // Brings a difference of the wrong sign into the asked direction. From 0 to -pi / 2 with
        // increasing angles, the arc turns by 3/2 pi.
        if (delta < 0) delta = std::fmod(delta, full) + full;
        // More than a full turn is drawn as exactly one.
        delta = std::min(delta, full);
    } else {
        // The mirror case: from 0 to pi / 2 clockwise turns by -3/2 pi.
        if (delta > 0) delta = std::fmod(delta, full) - full;
        delta = std::max(delta, -full);
    }
    CGPathAddRelativeArc(path, t, x, y, radius, startAngle, delta);
}

void CGPathAddArcToPoint(CGMutablePathRef path, const CGAffineTransform* t, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius) {
    if (!path || path->elements().empty()) return;
    // The current point is stored transformed; work in the untransformed space of the call.
    CGPoint p0 = path->currentPoint();
    // The corner points and the radius are given before the transform, so the current point is
    // taken back through the inverse. The results go through t again when appended.
    if (t) p0 = CGPointApplyAffineTransform(p0, CGAffineTransformInvert(*t));
    CGPoint p1{x1, y1}, p2{x2, y2};
    double ax = p0.x - p1.x, ay = p0.y - p1.y, bx = p2.x - p1.x, by = p2.y - p1.y;
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    double cross = ax * by - ay * bx;
    // There is no arc to fit when the three points lie on one line, two of them coincide or the
    // radius is not positive. The steps below would then divide by zero, so the path just goes
    // straight to the corner.
    if (radius <= 0 || la == 0 || lb == 0 || std::fabs(cross) < kNearZero) {
        PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, p1)});
        return;
    }
    ax /= la; ay /= la; bx /= lb; by /= lb;
    double cosTheta = ax * bx + ay * by;
    // Rounding can carry the cosine slightly past 1 or -1, where acos gives NaN.
    double theta = std::acos(std::clamp(cosTheta, -1.0, 1.0));
    // Distance from the corner to the points where the circle touches both sides. Going from (0,
    // 0) with corner (10, 0), second point (10, 10) and radius 2, theta is a right angle and the
    // distance 2, so the arc runs from (8, 0) to (10, 2) about the centre (8, 2).
    double tangent = radius / std::tan(theta / 2);
    CGPoint t0{p1.x + ax * tangent, p1.y + ay * tangent};
    CGPoint t1{p1.x + bx * tangent, p1.y + by * tangent};
    double bisx = ax + bx, bisy = ay + by, lbis = std::hypot(bisx, bisy);
    double centreDist = radius / std::sin(theta / 2);
    CGPoint c{p1.x + bisx / lbis * centreDist, p1.y + bisy / lbis * centreDist};
    double a0 = std::atan2(t0.y - c.y, t0.x - c.x), a1 = std::atan2(t1.y - c.y, t1.x - c.x);
    // Both angles lie between -pi and pi, so their difference may go the long way round. From 3.0
    // to -3.0 it is -6.0; adding 2 pi gives about 0.28, the short arc that touches both sides.
    double delta = a1 - a0;
    while (delta > M_PI) delta -= 2 * M_PI;
    while (delta < -M_PI) delta += 2 * M_PI;
    // addArcSegments expects the path to be at the start of the arc. The path ends at t1 and does
    // not go on to p2.
    PathImpl::append(path, kCGPathElementAddLineToPoint, {apply(t, t0)});
    PathImpl::addArcSegments(path, t, c, radius, a0, delta);
}

void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform* t, CGPathRef other) {
    if (!path || !other) return;
    // Working from a copy lets a path be added to itself: appending to the list while walking it
    // would invalidate the iteration.
    Ref<CGMutablePath> copy = PathImpl::copy(other, t);
    for (auto& e : copy->elements()) PathImpl::appendElement(path, e);
}

bool CGPathIsEmpty(CGPathRef path) { return !path || path->elements().empty(); }

bool CGPathIsRect(CGPathRef path, CGRect* rect) {
    if (!path) return false;
    auto& e = path->elements();
    size_t n = e.size();
    // From a move with three lines up to a move with four lines and a close. A close is accepted
    // only as the last element.
    if (n < 4 || n > 6 || e[0].type != kCGPathElementMoveToPoint) return false;
    std::vector<CGPoint> pts{e[0].points[0]};
    for (size_t i = 1; i < n; ++i) {
        if (e[i].type == kCGPathElementAddLineToPoint) pts.push_back(e[i].points[0]);
        else if (e[i].type != kCGPathElementCloseSubpath || i != n - 1) return false;
    }
    // A line back to the start repeats the first corner, so the fifth point is dropped.
    if (pts.size() == 5 && pts[4] == pts[0]) pts.pop_back();
    if (pts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        CGPoint a = pts[i], b = pts[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y) return false;
    }
    if (pts[0].x == pts[1].x) {  // vertical first edge: the next must be horizontal
        if (pts[1].y != pts[2].y) return false;
    } else if (pts[1].x != pts[2].x) {
        return false;
    }
    // Written only when the answer is true. Going through Box gives positive sizes whichever
    // corner came first and whichever way the path runs.
    if (rect) {
        Box b;
        for (auto p : pts) b.add(p);
        *rect = b.rect();
    }
    return true;
}

CGPoint CGPathGetCurrentPoint(CGPathRef path) { return path && !path->elements().empty() ? path->currentPoint() : CGPointZero; }

// Control points count too, so the box can be larger than the drawn shape. It needs no curve
// arithmetic; CGPathGetPathBoundingBox gives the tighter one.
CGRect CGPathGetBoundingBox(CGPathRef path) {
    if (!path) return CGRectNull;
    Box b;
    for (auto& e : path->elements())
        for (int i = 0; i < CGPath::pointCount(e.type); ++i) b.add(e.points[i]);
    return b.rect();
}

CGRect CGPathGetPathBoundingBox(CGPathRef path) {
    if (!path) return CGRectNull;
    Box b;
    CGPoint cur{};
    for (auto& e : path->elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint: case kCGPathElementAddLineToPoint:
                b.add(e.points[0]);
                cur = e.points[0];
                break;
            case kCGPathElementAddQuadCurveToPoint: {
                b.add(e.points[1]);
                for (int axis = 0; axis < 2; ++axis) {
                    double p0 = axis ? cur.y : cur.x, p1 = axis ? e.points[0].y : e.points[0].x,
                           p2 = axis ? e.points[1].y : e.points[1].x;
                    // The derivative of a quadratic curve is zero at (p0 - p1) / den. For 0, 10, 0
                    // that is -10 / -20 = 0.5, where the curve reaches 5, although its control
                    // point lies at 10. A den of zero means an even run along this axis, which has
                    // no turning point.
                    double den = p0 - 2 * p1 + p2;
                    if (std::fabs(den) > kNearZero) {
                        double s = (p0 - p1) / den;
                        if (s > 0 && s < 1) b.add(quadAt(cur, e.points[0], e.points[1], s));
                    }
                }
                cur = e.points[1];
                break;
            }
            case kCGPathElementAddCurveToPoint: {
                b.add(e.points[2]);
                // Turning points of x and y share one list. Adding the whole point for either is
                // harmless, since it lies on the curve anyway.
                std::vector<double> roots;
                cubicExtrema(cur.x, e.points[0].x, e.points[1].x, e.points[2].x, roots);
                cubicExtrema(cur.y, e.points[0].y, e.points[1].y, e.points[2].y, roots);
                for (double s : roots)
                    if (s > 0 && s < 1) b.add(cubicAt(cur, e.points[0], e.points[1], e.points[2], s));
                cur = e.points[2];
                break;
            }
            case kCGPathElementCloseSubpath: break;
        }
    }
    return b.rect();
}

std::vector<CGPolyline> CGPathFlatten(CGPathRef path, CGFloat tolerance) {
    std::vector<CGPolyline> out;
    if (!path) return out;
    CGPoint cur{}, start{};
    // Drawing may go on after a close without a move. A new polyline then starts at cur, which the
    // close has set back to the start of the subpath.
    auto ensure = [&] {
        if (out.empty() || out.back().closed) out.push_back({{cur}, false});
    };
    auto segments = [&](double len) {
        // The piece count grows with the square root of the control polygon's length over the
        // tolerance: length 40 at tolerance 0.1 gives sqrt(400) = 20 pieces. The lower limit on
        // the tolerance keeps a zero or negative one out of the division.
        return std::clamp(static_cast<int>(std::ceil(std::sqrt(len / std::max(tolerance, kMinFlatteningTolerance)))),
                          kMinCurvePieces, kMaxCurvePieces);
    };
    for (auto& e : path->elements()) {
        switch (e.type) {
            case kCGPathElementMoveToPoint:
                out.push_back({{e.points[0]}, false});
                cur = start = e.points[0];
                break;
            case kCGPathElementAddLineToPoint:
                ensure();
                out.back().points.push_back(e.points[0]);
                cur = e.points[0];
                break;
            case kCGPathElementAddQuadCurveToPoint: {
                ensure();
                int n = segments(dist(cur, e.points[0]) + dist(e.points[0], e.points[1]));
                // Starts at 1 because the polyline already ends at cur; the last piece, at n / n =
                // 1, lands exactly on the end point.
                for (int i = 1; i <= n; ++i) out.back().points.push_back(quadAt(cur, e.points[0], e.points[1], double(i) / n));
                cur = e.points[1];
                break;
            }
            case kCGPathElementAddCurveToPoint: {
                ensure();
                int n = segments(dist(cur, e.points[0]) + dist(e.points[0], e.points[1]) + dist(e.points[1], e.points[2]));
                for (int i = 1; i <= n; ++i)
                    out.back().points.push_back(cubicAt(cur, e.points[0], e.points[1], e.points[2], double(i) / n));
                cur = e.points[2];
                break;
            }
            case kCGPathElementCloseSubpath:
                // Closing only sets the flag and repeats no point, so users of the polyline must
                // join the last point to the first themselves.
                if (!out.empty()) out.back().closed = true;
                cur = start;
                break;
        }
    }
    return out;
}

bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform* t, CGPoint point, bool eoFill) {
    if (!path) return false;
    // Moving the one point back through the inverse spares transforming the path. The flatness
    // therefore applies in the path's own units.
    if (t) point = CGPointApplyAffineTransform(point, CGAffineTransformInvert(*t));
    int winding = 0, crossings = 0;
    for (auto& line : CGPathFlatten(path, kContainmentFlatness)) {
        auto& pts = line.points;
        size_t n = pts.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {  // every subpath is closed for filling
            CGPoint a = pts[i], b = pts[(i + 1) % n];
            // Counts the edges crossed by a ray from the point towards larger x. Because only one
            // side of the test includes equality, a vertex at the ray's height is not counted
            // twice where the outline passes through it, and horizontal edges drop out, so b.y -
            // a.y is never zero below.
            if ((a.y <= point.y) != (b.y <= point.y)) {
                double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > point.x) {
                    ++crossings;
                    // Upward edges add 1 and downward ones take 1 away. For the square from 0 to
                    // 10 and the point (5, 5) only the edge at x = 10 counts, giving one crossing
                    // and a winding of 1 or -1, which is inside under both rules.
                    winding += b.y > a.y ? 1 : -1;
                }
            }
        }
    }
    return eoFill ? (crossings % 2) == 1 : winding != 0;
}

bool CGPathEqualToPath(CGPathRef a, CGPathRef b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->elements() == b->elements();
}

void CGPathApply(CGPathRef path, void* info, CGPathApplierFunction function) {
    if (!path || !function) return;
    // The function gets info back untouched, and the walk over a copy of the elements applies here
    // too.
    CGPathApplyWithBlock(path, [&](const CGPathElement* e) { function(info, e); });
}

void CGPathApplyWithBlock(CGPathRef path, const CGPathApplyBlock& block) {
    if (!path || !block) return;
    auto elements = path->elements();  // the block may change the path
    for (auto& e : elements) {
        // The points are copied once more, so writing through el.points does not reach the path.
        // The pointer is valid only during the call; a block that wants to keep the points must
        // copy them.
        CGPoint pts[3] = {e.points[0], e.points[1], e.points[2]};
        CGPathElement el{e.type, pts};
        block(&el);
    }
}

CGPathRef CGPathRetain(CGPathRef path) { return static_cast<CGPathRef>(objc_retain(path)); }
void CGPathRelease(CGPathRef path) { objc_release(path); }
CFTypeID CGPathGetTypeID() { return CFRegisterTypeIDForClass(CGPath::class_()); }
