// Geometry functions: the null and empty rectangle rules, transforms, text forms and parsing.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSString.h"

namespace {

// Pins exact results for rectangle, point, size and transform functions, so a change in any edge
// rule shows up as a failed comparison. The rectangle A, spanning 0 to 10 on both axes, is the
// operand most rectangle checks share; it is const, so no test depends on another having run.
// Operations on two rectangles run from a table of named cases, while the other rules are single
// expectations. Only rotation results get a tolerance, because the sine and cosine of a rounded pi
// are not exact.
const CGRect A = CGRectMake(0, 0, 10, 10);

// One row feeds four functions. Containment is directional: it asks whether a holds b, so swapping
// the operands can change the answer, as the two null rows show.
struct TwoRectCase {
    const char* name;
    CGRect a, b;
    CGRect union_, intersection;
    bool intersects, aContainsB;
};

TEST(CGGeometry, UnionIntersectionContainmentTable) {
    // A null rectangle adds nothing to a union, but a zero-size one still adds its origin: the
    // point at (20, 20) stretches A to 20 by 20. Sharing only the edge x = 10 is no intersection.
    const TwoRectCase cases[] = {
        {"overlap", A, CGRectMake(5, 5, 10, 10), CGRectMake(0, 0, 15, 15), CGRectMake(5, 5, 5, 5), true, false},
        {"inside", A, CGRectMake(2, 2, 3, 3), A, CGRectMake(2, 2, 3, 3), true, true},
        {"disjoint", A, CGRectMake(20, 20, 5, 5), CGRectMake(0, 0, 25, 25), CGRectNull, false, false},
        {"touching edge", A, CGRectMake(10, 0, 5, 10), CGRectMake(0, 0, 15, 10), CGRectNull, false, false},
        {"negative size standardised", A, CGRectMake(15, 15, -10, -10), CGRectMake(0, 0, 15, 15),
         CGRectMake(5, 5, 5, 5), true, false},
        {"null second", A, CGRectNull, A, CGRectNull, false, true},
        {"null first", CGRectNull, A, A, CGRectNull, false, false},
        {"empty rect inside counts in union", CGRectMake(20, 20, 0, 0), A, CGRectMake(0, 0, 20, 20), CGRectNull, false, false},
        {"zero-size point inside", A, CGRectMake(5, 5, 0, 0), A, CGRectMake(5, 5, 0, 0), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(CGRectEqualToRect(CGRectUnion(c.a, c.b), c.union_));
        CGRect i = CGRectIntersection(c.a, c.b);
        EXPECT_TRUE(CGRectEqualToRect(i, c.intersection)) << NSStringFromCGRect(i)->utf8();
        // Intersecting means that the intersection is not null, even if it has no area: the point
        // at (5, 5) intersects A.
        EXPECT_EQ(CGRectIntersectsRect(c.a, c.b), c.intersects);
        EXPECT_EQ(CGRectContainsRect(c.a, c.b), c.aContainsB);
    }
}

TEST(CGGeometry, NullAndEmptyRules) {
    EXPECT_TRUE(CGRectIsNull(CGRectNull));
    // An infinite origin marks the null rectangle. Its size is zero, so it also counts as empty,
    // while an empty rectangle such as CGRectZero is not null.
    EXPECT_TRUE(std::isinf(CGRectNull.origin.x));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(1, 1, 0, 5)));
    EXPECT_FALSE(CGRectIsNull(CGRectZero));
    EXPECT_TRUE(CGRectIsEmpty(CGRectZero));
    EXPECT_FALSE(CGRectIsEmpty(A));
    EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 3, 3)));
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectNull, 1, 1)));
    // The inset applies to both sides, so the width would be 10 - 2 * 6 = -2.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(A, 6, 0)));  // would turn inside out
    EXPECT_TRUE(CGRectIsNull(CGRectIntegral(CGRectNull)));
    EXPECT_TRUE(CGRectIsNull(CGRectApplyAffineTransform(CGRectNull, CGAffineTransformMakeScale(2, 2))));
    EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectNull));
    EXPECT_FALSE(CGRectEqualToRect(CGRectNull, CGRectZero));
    EXPECT_TRUE(CGRectContainsPoint(CGRectInfinite, CGPointMake(1e300, -1e300)));
}

TEST(CGGeometry, AccessorsContainsPointInsetIntegralDivide) {
    CGRect r = CGRectMake(10, 20, -4, 6);  // standardises to x 6...10
    EXPECT_EQ(CGRectGetMinX(r), 6);
    EXPECT_EQ(CGRectGetMaxX(r), 10);
    EXPECT_EQ(CGRectGetMidX(r), 8);
    EXPECT_EQ(CGRectGetMidY(r), 23);
    EXPECT_EQ(CGRectGetWidth(r), 4);
    EXPECT_TRUE(CGRectContainsPoint(A, CGPointMake(0, 0)));
    EXPECT_FALSE(CGRectContainsPoint(A, CGPointMake(10, 5)));  // max edge is outside
    EXPECT_TRUE(CGRectEqualToRect(CGRectInset(A, 2, 3), CGRectMake(2, 3, 6, 4)));
    // The edges are rounded, not the size: y runs from 1.2 to 4.1, which becomes 1 to 5, a height
    // of 4 although 2.9 alone would round up to 3.
    EXPECT_TRUE(CGRectEqualToRect(CGRectIntegral(CGRectMake(0.5, 1.2, 2.1, 2.9)), CGRectMake(0, 1, 3, 4)));
    CGRect slice, rest;
    CGRectDivide(A, &slice, &rest, 3, CGRectMaxYEdge);
    EXPECT_TRUE(CGRectEqualToRect(slice, CGRectMake(0, 7, 10, 3)));
    EXPECT_TRUE(CGRectEqualToRect(rest, CGRectMake(0, 0, 10, 7)));
    // An amount beyond the width is clamped: the slice takes all 10 and the remainder keeps a
    // width of 0.
    CGRectDivide(A, &slice, &rest, 30, CGRectMinXEdge);
    EXPECT_TRUE(CGRectEqualToRect(slice, A));
    EXPECT_EQ(rest.size.width, 0);
}

TEST(CGGeometry, AffineTransforms) {
    CGAffineTransform t = CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 3), 1, 1);
    // (1, 1) moves to (2, 2) and scales to (4, 6). The opposite order would give (3, 4).
    CGPoint p = CGPointApplyAffineTransform(CGPointMake(1, 1), t);  // translate first, then scale
    EXPECT_EQ(p, CGPointMake(4, 6));
    CGAffineTransform inv = CGAffineTransformInvert(t);
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformConcat(t, inv)));
    CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    // A transform with no inverse comes back unchanged.
    EXPECT_EQ(CGAffineTransformInvert(singular), singular);
    CGAffineTransform rot = CGAffineTransformMakeRotation(M_PI / 2);
    CGPoint q = CGPointApplyAffineTransform(CGPointMake(1, 0), rot);
    EXPECT_NEAR(q.x, 0, 1e-12);
    EXPECT_NEAR(q.y, 1, 1e-12);
    // The quarter turn sends (x, y) to (-y, x), so the result is the bounding box from x -1 to 0
    // and y 0 to 2, with width and height swapped.
    CGRect box = CGRectApplyAffineTransform(CGRectMake(0, 0, 2, 1), rot);
    EXPECT_NEAR(box.origin.x, -1, 1e-12);
    EXPECT_NEAR(box.size.width, 1, 1e-12);
    EXPECT_NEAR(box.size.height, 2, 1e-12);
    EXPECT_EQ(CGSizeApplyAffineTransform(CGSizeMake(2, 3), CGAffineTransformMakeScale(2, -1)), CGSizeMake(4, -3));
}

TEST(CGGeometry, TextForms) {
    struct Case {
        Ref<NSString> got;
        const char* want;
    } cases[] = {
        {NSStringFromCGRect(CGRectMake(0, 0, 100, 50)), "{{0, 0}, {100, 50}}"},
        {NSStringFromCGRect(CGRectMake(-1.5, 0.5, 2730.6666666666665, 1e20)), "{{-1.5, 0.5}, {2730.6666666666665, 1e+20}}"},
        {NSStringFromCGRect(CGRectNull), "{{inf, inf}, {0, 0}}"},
        {NSStringFromCGPoint(CGPointMake(0.1, -0.0)), "{0.1, 0}"},  // never "-0"
        {NSStringFromCGSize(CGSizeMake(24, 24)), "{24, 24}"},
        {NSStringFromCGVector(CGVector{1, 2}), "{1, 2}"},
        {NSStringFromCGAffineTransform(CGAffineTransformMake(1, 0, 0, 1, 10.25, -3)), "[1, 0, 0, 1, 10.25, -3]"},
    };
    // Numbers use few digits but still enough to read back the same double: 0.1 stays short, while
    // 2730.6666666666665 needs all of its digits.
    for (auto& c : cases) EXPECT_EQ(c.got->utf8(), c.want);
}

TEST(CGGeometry, ParsingRoundTripsAndFallsBackToZero) {
    // Neither 2730.6666666666665 nor 0.1 is exact in binary, so equality after parsing holds only
    // if the text keeps full precision.
    CGRect r = CGRectMake(1.25, -2, 2730.6666666666665, 0.1);
    Ref nSStringFromCGRect = NSStringFromCGRect(r);
    EXPECT_EQ(CGRectFromString(nSStringFromCGRect), r);
    EXPECT_EQ(CGRectFromString("{{3,2},{4,5}}"_ns), CGRectMake(3, 2, 4, 5));
    EXPECT_EQ(CGRectFromString("garbage"_ns), CGRectZero);
    EXPECT_EQ(CGRectFromString(nullptr), CGRectZero);
    // Numbers read before the text breaks off are kept and the missing ones become 0.
    EXPECT_EQ(CGPointFromString("{7"_ns), CGPointMake(7, 0));
    Ref nSStringFromCGSize = NSStringFromCGSize(CGSizeMake(3.5, 4));
    EXPECT_EQ(CGSizeFromString(nSStringFromCGSize), CGSizeMake(3.5, 4));
    EXPECT_EQ(CGAffineTransformFromString("[1, 2, 3, 4, 5, 6]"_ns), CGAffineTransformMake(1, 2, 3, 4, 5, 6));
}

}  // namespace
