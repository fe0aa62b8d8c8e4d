/*
 * Computes on rectangles, points, sizes and affine transforms held as plain values, and turns them
 * into text and back. Rectangle code mostly deals with null input first, then passes through
 * CGRectStandardize, so the arithmetic after it can assume non-negative sizes. The transform
 * builders feed CGAffineTransformConcat, which fixes the order of application for the whole group.
 * Text output goes through CGFloatText, and parsing goes through CGFloatsFromString into
 * fixed-size arrays.
 */
#include "CoreGraphics/CGGeometry+Functions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Foundation/NSString.h"

const CGRect CGRectNull = {{INFINITY, INFINITY}, {0, 0}};
// The values are huge but finite, so the far edge comes out as max / 2 and edge arithmetic gives
// no NaN, as infinity minus infinity would.
const CGRect CGRectInfinite = {{-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2},
                               {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};

// Only the origin decides: both coordinates must be positive infinity, and the size is ignored.
bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) && r.origin.x > 0 && std::isinf(r.origin.y) && r.origin.y > 0; }
// Sizes are tested unstandardised, which is enough because flipping a negative size never makes it
// zero.
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }
// An exact comparison with the constant; a rectangle that is merely very large does not count.
bool CGRectIsInfinite(CGRect r) { return r == CGRectInfinite; }

// A negative size means the origin sits on the far edge, so the origin moves back by that size and
// the sign flips: x 10 with width -4 becomes x 6 with width 4. Null input comes back as the
// canonical CGRectNull, whatever size it carried.
CGRect CGRectStandardize(CGRect r) {
    if (CGRectIsNull(r)) return CGRectNull;
    if (r.size.width < 0) { r.origin.x += r.size.width; r.size.width = -r.size.width; }
    if (r.size.height < 0) { r.origin.y += r.size.height; r.size.height = -r.size.height; }
    return r;
}

CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width; }
CGFloat CGRectGetMaxY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height; }
CGFloat CGRectGetMidX(CGRect r) { r = CGRectStandardize(r); return r.origin.x + r.size.width / 2; }
CGFloat CGRectGetMidY(CGRect r) { r = CGRectStandardize(r); return r.origin.y + r.size.height / 2; }
// The absolute value equals the standardised width, so the origin need not be touched.
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }

// Two null rectangles are equal whatever their sizes. Otherwise the areas are compared: x 10 with
// width -4 equals x 6 with width 4. The comparison is exact, with no tolerance for rounding.
bool CGRectEqualToRect(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
    return CGRectStandardize(a) == CGRectStandardize(b);
}
bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a.x == b.x && a.y == b.y; }
bool CGSizeEqualToSize(CGSize a, CGSize b) { return a.width == b.width && a.height == b.height; }

// Null has to be dropped before the min and max, because its infinite origin would spoil the far
// edges. An empty rectangle still stretches the result: {{0, 0}, {10, 10}} with {{20, 5}, {5, 0}}
// gives {{0, 0}, {25, 10}}.
CGRect CGRectUnion(CGRect a, CGRect b) {
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

namespace {
// The overlap of [a0, a1] and [b0, b1]; false when they are apart, or only touch while both have
// extent (a zero-width rectangle inside the other one still overlaps it).
bool overlap(double a0, double a1, double b0, double b1, double& lo, double& hi) {
    lo = std::max(a0, b0);
    hi = std::min(a1, b1);
    if (lo > hi) return false;
    // [0, 10] and [10, 20] meet at 10 and both have extent, so they are apart; [0, 10] and [10,
    // 10] overlap with lo and hi both 10.
    if (lo == hi && a1 > a0 && b1 > b0) return false;
    return true;
}
}  // namespace

// Each axis is tested alone and both must overlap. If x fails, y0 and y1 are never set, and the
// early return keeps them from being read. A result that is not null can still have zero width or
// height.
CGRect CGRectIntersection(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    double x0, x1, y0, y1;
    if (!overlap(a.origin.x, a.origin.x + a.size.width, b.origin.x, b.origin.x + b.size.width, x0, x1) ||
        !overlap(a.origin.y, a.origin.y + a.size.height, b.origin.y, b.origin.y + b.size.height, y0, y1))
        return CGRectNull;
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIsNull(CGRectIntersection(a, b)); }

// Half-open edges let neighbours share no point: x = 10 lies in a rectangle spanning 10 to 20, not
// in one spanning 0 to 10. A rectangle of zero width or height therefore contains no point.
bool CGRectContainsPoint(CGRect r, CGPoint p) {
    if (CGRectIsNull(r)) return false;
    r = CGRectStandardize(r);
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
}

// The order of the null checks matters: a null outer holds nothing, not even null, while any other
// outer holds null. Far edges may coincide here, unlike in CGRectContainsPoint, so a rectangle
// contains itself.
bool CGRectContainsRect(CGRect outer, CGRect inner) {
    if (CGRectIsNull(outer)) return false;
    if (CGRectIsNull(inner)) return true;
    outer = CGRectStandardize(outer);
    inner = CGRectStandardize(inner);
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

// Negative dx or dy grows the rectangle. Standardising first keeps a negative input size from
// being taken for one that turned inside out. With width 10, dx 5 leaves a zero-width rectangle,
// which is empty but not null, while dx 6 would leave -2 and gives null.
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(r)) return CGRectNull;
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
    return r;
}

CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(r)) return CGRectNull;
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

// Edges are rounded rather than the size, so the result covers the input: x 0.5 with width 1 ends
// at 1.5, giving x 0 and width 2.
CGRect CGRectIntegral(CGRect r) {
    if (CGRectIsNull(r)) return CGRectNull;
    r = CGRectStandardize(r);
    double x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    double x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Cuts a strip of the given amount off the named edge and returns the rest as the remainder.
// Cutting 30 from the max x edge of a rectangle at x 0 with width 100 gives a slice at x 70 and a
// remainder at x 0 with width 70. Null input makes both results null, and either output pointer
// may be null.
void CGRectDivide(CGRect r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge) {
    CGRect s = CGRectNull, rem = CGRectNull;
    if (!CGRectIsNull(r)) {
        r = CGRectStandardize(r);
        bool horizontal = edge == CGRectMinXEdge || edge == CGRectMaxXEdge;
        double extent = horizontal ? r.size.width : r.size.height;
        // Clamping keeps both parts non-negative: a negative amount gives an empty slice, an
        // oversized one an empty remainder.
        amount = std::clamp(amount, 0.0, extent);
        s = rem = r;
        if (horizontal) {
            s.size.width = amount;
            rem.size.width = extent - amount;
            if (edge == CGRectMinXEdge) rem.origin.x += amount;
            else s.origin.x = r.origin.x + extent - amount;
        } else {
            s.size.height = amount;
            rem.size.height = extent - amount;
            if (edge == CGRectMinYEdge) rem.origin.y += amount;
            else s.origin.y = r.origin.y + extent - amount;
        }
    }
    if (slice) *slice = s;
    if (remainder) *remainder = rem;
}

// Affine transforms ------------------------------------------------------------------------------

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
    return {a, b, c, d, tx, ty};
}
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
// The angle is in radians; a positive one turns the +x axis towards +y.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
    double s = std::sin(angle), c = std::cos(angle);
    return {c, s, -s, c, 0, 0};
}
// Multiplies the matrices for row vectors, so t1 acts on the point first. Scaling by 2 and then
// translating by 10 takes x = 1 to 12; swapping the arguments gives 22.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
    return {t1.a * t2.a + t1.b * t2.c,          t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,          t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
// The new step is put before t, so it works in t's own coordinates: translating a scale of 2 by 10
// stores tx = 20. CGAffineTransformScale and CGAffineTransformRotate follow the same order.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    double det = t.a * t.d - t.b * t.c;
    if (det == 0 || !std::isfinite(det)) return t;
    CGAffineTransform r{t.d / det, -t.b / det, -t.c / det, t.a / det, 0, 0};
    // The translation uses the inverted linear part, so that must be ready first. For scale 2 with
    // tx 10, r.a is 0.5 and r.tx is -5, which takes 12 back to 1.
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}
bool CGAffineTransformIsIdentity(CGAffineTransform t) { return t == CGAffineTransformIdentity; }
bool CGAffineTransformEqualToTransform(CGAffineTransform a, CGAffineTransform b) { return a == b; }
CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// A size has no position, so tx and ty are left out. The result may be negative, for example after
// a half turn.
CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// Rotation or skew can make any corner the extreme one, so all four are mapped and their bounds
// taken. A 10 by 10 square turned by 45 degrees yields a box about 14.14 wide. Undoing the
// transform on that box does not restore the original square.
CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    if (CGRectIsNull(r)) return CGRectNull;
    r = CGRectStandardize(r);
    CGPoint p[4] = {CGPointApplyAffineTransform(r.origin, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y}, t),
                    CGPointApplyAffineTransform({r.origin.x, r.origin.y + r.size.height}, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y + r.size.height}, t)};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Text forms -------------------------------------------------------------------------------------

std::string CGFloatText(CGFloat v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (v == 0) v = 0;  // a negative zero reads "0", not "-0"
    char buf[64];
    // Without a precision argument to_chars writes the shortest text that reads back exactly,
    // independent of locale. It adds no terminator, so the string is built from res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

namespace {
std::string pair(double a, double b) { return "{" + CGFloatText(a) + ", " + CGFloatText(b) + "}"; }

// N comes from the array itself, so the count requested always matches the storage.
template <size_t N>
void numbers(NSString* s, double (&out)[N]) {
    CGFloatsFromString(s, out, N);
}
}  // namespace

// A null string is read as empty text. The caller must provide room for count values; the callers
// below pass uninitialised arrays and depend on every entry being written.
void CGFloatsFromString(NSString* s, CGFloat* out, size_t count) {
    objc::numbersInText(s ? s->utf8() : std::string(), out, count);
}

Ref<NSString> NSStringFromCGRect(CGRect r) {
    return NSStr("{" + pair(r.origin.x, r.origin.y) + ", " + pair(r.size.width, r.size.height) + "}");
}
Ref<NSString> NSStringFromCGPoint(CGPoint p) { return NSStr(pair(p.x, p.y)); }
Ref<NSString> NSStringFromCGSize(CGSize s) { return NSStr(pair(s.width, s.height)); }
Ref<NSString> NSStringFromCGVector(CGVector v) { return NSStr(pair(v.dx, v.dy)); }
Ref<NSString> NSStringFromCGAffineTransform(CGAffineTransform t) {
    return NSStr("[" + CGFloatText(t.a) + ", " + CGFloatText(t.b) + ", " + CGFloatText(t.c) + ", " + CGFloatText(t.d) +
                 ", " + CGFloatText(t.tx) + ", " + CGFloatText(t.ty) + "]");
}

// Reads x, y, width, height, the order NSStringFromCGRect writes. Negative sizes are kept as read,
// not standardised.
CGRect CGRectFromString(NSString* s) {
    double v[4];
    numbers(s, v);
    return {{v[0], v[1]}, {v[2], v[3]}};
}
CGPoint CGPointFromString(NSString* s) {
    double v[2];
    numbers(s, v);
    return {v[0], v[1]};
}
CGSize CGSizeFromString(NSString* s) {
    double v[2];
    numbers(s, v);
    return {v[0], v[1]};
}
CGVector CGVectorFromString(NSString* s) {
    double v[2];
    numbers(s, v);
    return {v[0], v[1]};
}
CGAffineTransform CGAffineTransformFromString(NSString* s) {
    double v[6];
    numbers(s, v);
    // Text without a bracket gives the identity, since an all-zero matrix would collapse every
    // point onto the origin.
    if (!s || !s->containsString("[")) return CGAffineTransformIdentity;
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

