// Paths (elements, iteration, copy, equality, bounds, hit testing) and colours (spaces, components,
// equality, conversion), including their life as runtime objects in collections.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"

namespace {

// One path element with its own copy of its points. The size of the vector follows from the type:
// one point for a move or a line, two for a quadratic curve, three for a cubic, none for a close.
struct Recorded {
    CGPathElementType type;
    std::vector<CGPoint> points;
};

std::vector<Recorded> elementsOf(CGPathRef p) {
    std::vector<Recorded> out;
    // The points are copied out during the walk, so a list taken from a path stays usable after
    // that path is changed or released.
    CGPathApplyWithBlock(p, [&](const CGPathElement* e) {
        // An element carries a bare pointer and no length, so the type has to say how many points
        // may be read from it.
        int n = CGPath::pointCount(e->type);
        out.push_back({e->type, std::vector<CGPoint>(e->points, e->points + n)});
    });
    return out;
}

TEST(CGPath, ElementsAreIteratedInOrderWithTheirPoints) {
    auto p = CGPathCreateMutable();
    CGAffineTransform shift = CGAffineTransformMakeTranslation(100, 0);
    CGPathMoveToPoint(p, nullptr, 1, 2);
    // The transform is applied as the point is added, so the path stores (3 + 100, 4) = (103, 4),
    // and iteration later hands out that stored point.
    CGPathAddLineToPoint(p, &shift, 3, 4);
    CGPathAddQuadCurveToPoint(p, nullptr, 5, 6, 7, 8);
    CGPathAddCurveToPoint(p, nullptr, 9, 10, 11, 12, 13, 14);
    CGPathCloseSubpath(p);
    auto els = elementsOf(p);
    // Asserted rather than expected, because a shorter list would make the indexing below read
    // past its end.
    ASSERT_EQ(els.size(), 5u);
    EXPECT_EQ(els[0].type, kCGPathElementMoveToPoint);
    EXPECT_EQ(els[1].points[0], CGPointMake(103, 4));
    EXPECT_EQ(els[2].type, kCGPathElementAddQuadCurveToPoint);
    // Control points come first and the end point last, so index 1 of a quadratic curve and index
    // 2 of a cubic one are where the curve ends.
    EXPECT_EQ(els[2].points[1], CGPointMake(7, 8));
    EXPECT_EQ(els[3].points.size(), 3u);
    EXPECT_EQ(els[3].points[2], CGPointMake(13, 14));
    EXPECT_EQ(els[4].type, kCGPathElementCloseSubpath);
    EXPECT_EQ(CGPathGetCurrentPoint(p), CGPointMake(1, 2));  // back at the subpath's start

    // The C function form sees the same elements.
    int count = 0;
    // A lambda without captures converts to the plain function pointer needed here, so the counter
    // has to travel through the info pointer.
    CGPathApply(p, &count, [](void* info, const CGPathElement*) { ++*static_cast<int*>(info); });
    EXPECT_EQ(count, 5);
}

TEST(CGPath, LinesWithoutACurrentPointAreIgnored) {
    auto p = CGPathCreateMutable();
    // No move came first, so neither segment has a start. Both calls must leave the path without
    // elements instead of starting from some default point.
    CGPathAddLineToPoint(p, nullptr, 5, 5);
    CGPathAddCurveToPoint(p, nullptr, 1, 1, 2, 2, 3, 3);
    EXPECT_TRUE(CGPathIsEmpty(p));
    EXPECT_TRUE(CGPathIsEmpty(nullptr));
}

TEST(CGPath, CopyIsIndependentAndEqual) {
    auto p = CGPathCreateMutable();
    CGPathAddRect(p, nullptr, CGRectMake(0, 0, 10, 20));
    Ref<CGPath> copy = CGPathCreateCopy(p);
    EXPECT_TRUE(CGPathEqualToPath(p, copy));
    // The same comparison sent as a runtime message: two distinct objects with equal elements must
    // answer that they are equal.
    EXPECT_TRUE(objc::send(copy.get(), NSObject::sel::isEqual, static_cast<id>(p.get())));
    // Closing the rectangle left the current point at its start, so this line is added and not
    // ignored. Only the original grows.
    CGPathAddLineToPoint(p, nullptr, 50, 50);
    EXPECT_FALSE(CGPathEqualToPath(p, copy));
    // A rectangle is a move, three lines and a close, which makes five elements. The copy still
    // has just those.
    EXPECT_EQ(elementsOf(copy).size(), 5u);
    EXPECT_FALSE(CGPathEqualToPath(p, nullptr));
    EXPECT_TRUE(CGPathEqualToPath(nullptr, nullptr));
    EXPECT_EQ(CFGetTypeID(copy), CGPathGetTypeID());
    EXPECT_EQ(CFGetTypeID(p), CGPathGetTypeID());  // mutable paths are paths
    EXPECT_NE(CGPathGetTypeID(), CGColorGetTypeID());
}

TEST(CGPath, ShapesAndBounds) {
    CGRect rr;
    auto rect = CGPathCreateWithRect(CGRectMake(1, 2, 3, 4), nullptr);
    // The assertion also guards rr, which has no value until the call fills it in.
    ASSERT_TRUE(CGPathIsRect(rect, &rr));
    EXPECT_EQ(rr, CGRectMake(1, 2, 3, 4));
    auto ellipse = CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 20, 10), nullptr);
    EXPECT_FALSE(CGPathIsRect(ellipse, nullptr));
    CGRect tight = CGPathGetPathBoundingBox(ellipse);
    EXPECT_NEAR(tight.origin.x, 0, 1e-9);
    EXPECT_NEAR(tight.size.width, 20, 1e-9);
    EXPECT_NEAR(tight.size.height, 10, 1e-9);
    // A path without elements has the null rectangle as its bounds, which is not the same as a
    // zero-sized rectangle at the origin.
    Ref path = CGPathCreateMutable();
    EXPECT_TRUE(CGRectIsNull(CGPathGetBoundingBox(path)));
    // A curve whose control points stick out: the control box is larger than the curve's.
    auto bulge = CGPathCreateMutable();
    CGPathMoveToPoint(bulge, nullptr, 0, 0);
    // The height of this curve is 3(1-t)²t·40 + 3(1-t)t²·40 = 120t(1-t), which peaks at t = 0.5
    // with 30. The control points lie at 40, so the two boxes must differ by 10.
    CGPathAddCurveToPoint(bulge, nullptr, 0, 40, 10, 40, 10, 0);
    EXPECT_EQ(CGPathGetBoundingBox(bulge).size.height, 40);
    EXPECT_NEAR(CGPathGetPathBoundingBox(bulge).size.height, 30, 1e-9);
    // Two corner widths of 6 need 12 across a side of 10. The corner height of 1 would fit, so one
    // axis that fails is enough to get no path.
    EXPECT_FALSE(CGPathCreateWithRoundedRect(CGRectMake(0, 0, 10, 10), 6, 1, nullptr));  // corners do not fit
}

TEST(CGPath, ArcsFollowTheirDirection) {
    auto ccw = CGPathCreateMutable();
    CGPathAddArc(ccw, nullptr, 0, 0, 10, 0, M_PI / 2, false);  // through (7.07, 7.07)
    auto cw = CGPathCreateMutable();
    CGPathAddArc(cw, nullptr, 0, 0, 10, 0, M_PI / 2, true);    // the long way, through (0, -10)
    EXPECT_NEAR(CGPathGetCurrentPoint(ccw).y, 10, 1e-9);
    // The short arc runs from (10, 0) to (0, 10) and stays in the quarter where both coordinates
    // are positive, so its box starts at 0. The other arc covers three quarters and passes both
    // (0, -10) and (-10, 0).
    EXPECT_NEAR(CGPathGetPathBoundingBox(ccw).origin.y, 0, 1e-9);
    EXPECT_NEAR(CGPathGetPathBoundingBox(cw).origin.y, -10, 1e-6);
    EXPECT_NEAR(CGPathGetPathBoundingBox(cw).origin.x, -10, 1e-6);
}

TEST(CGPath, ContainsPointWithBothFillRules) {
    auto p = CGPathCreateMutable();
    CGPathAddRect(p, nullptr, CGRectMake(0, 0, 100, 100));
    CGPathAddRect(p, nullptr, CGRectMake(25, 25, 50, 50));  // same direction: a hole only for even-odd
    // At (50, 50) both rectangles wind the same way, giving a winding number of 2. That is not
    // zero, so the point is inside by the winding rule, but 2 is even, so it is outside by the
    // even-odd rule.
    struct { CGPoint pt; bool winding, evenOdd; } cases[] = {
        {{10, 10}, true, true}, {{50, 50}, true, false}, {{150, 50}, false, false}};
    for (auto& c : cases) {
        // The last argument picks the rule: false for winding, true for even-odd.
        EXPECT_EQ(CGPathContainsPoint(p, nullptr, c.pt, false), c.winding);
        EXPECT_EQ(CGPathContainsPoint(p, nullptr, c.pt, true), c.evenOdd);
    }
    auto circle = CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 10, 10), nullptr);
    EXPECT_TRUE(CGPathContainsPoint(circle, nullptr, CGPointMake(5, 5), false));
    // This point is inside the circle's bounding box but not in the circle: it lies 4.5·√2, about
    // 6.36, from the centre, and the radius is 5. A test against the box alone would fail here.
    EXPECT_FALSE(CGPathContainsPoint(circle, nullptr, CGPointMake(0.5, 0.5), false));
}

// Colours ------------------------------------------------------------------------------------------

TEST(CGColor, SpacesModelsAndComponents) {
    struct Case {
        Ref<CGColorSpace> space;
        CGColorSpaceModel model;
        // Counts the colour components without alpha, so a pattern space with no base space has 0.
        size_t components;
    } cases[] = {
        {CGColorSpaceCreateDeviceGray(), kCGColorSpaceModelMonochrome, 1},
        {CGColorSpaceCreateDeviceRGB(), kCGColorSpaceModelRGB, 3},
        {CGColorSpaceCreateDeviceCMYK(), kCGColorSpaceModelCMYK, 4},
        {CGColorSpaceCreatePattern(nullptr), kCGColorSpaceModelPattern, 0},
        {CGColorSpaceCreateWithName(kCGColorSpaceSRGB), kCGColorSpaceModelRGB, 3},
        {CGColorSpaceCreateWithName(kCGColorSpaceGenericGrayGamma2_2), kCGColorSpaceModelMonochrome, 1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(CGColorSpaceGetModel(c.space), c.model);
        EXPECT_EQ(CGColorSpaceGetNumberOfComponents(c.space), c.components);
    }
    // An unknown name gives null and not a fallback space.
    EXPECT_FALSE(CGColorSpaceCreateWithName("no such space"_ns));
    EXPECT_EQ(CGColorSpaceGetModel(nullptr), kCGColorSpaceModelUnknown);
}

TEST(CGColor, CreationComponentsAndEquality) {
    // The array holds the components of the space followed by alpha, so a grey colour takes two
    // values and reports two components.
    const CGFloat grey[] = {0.5, 1};
    Ref space2 = CGColorSpaceCreateDeviceGray();
    auto g = CGColorCreate(space2, grey);
    ASSERT_TRUE(g);
    EXPECT_EQ(CGColorGetNumberOfComponents(g), 2u);
    EXPECT_EQ(CGColorGetComponents(g)[0], 0.5);
    EXPECT_EQ(CGColorGetAlpha(g), 1);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(g)), kCGColorSpaceModelMonochrome);

    auto red = CGColorCreateGenericRGB(1, 0, 0, 1);
    auto red2 = CGColorCreateSRGB(1, 0, 0, 1);
    // The space takes part in equality, as the grey and RGB blacks below show, so both creators
    // must use spaces that compare equal.
    EXPECT_TRUE(CGColorEqualToColor(red, red2));
    Ref copyWithAlpha = CGColorCreateCopyWithAlpha(red, 0.5);
    EXPECT_FALSE(CGColorEqualToColor(red, copyWithAlpha));
    Ref color = CGColorCreateCopyWithAlpha(red, 0.5);
    EXPECT_EQ(CGColorGetAlpha(color), 0.5);
    // Grey 0 and RGB black are different colours (different spaces).
    Ref genericGray = CGColorCreateGenericGray(0, 1);
    Ref genericRGB = CGColorCreateGenericRGB(0, 0, 0, 1);
    EXPECT_FALSE(CGColorEqualToColor(genericGray, genericRGB));
    EXPECT_TRUE(CGColorEqualToColor(nullptr, nullptr));
    EXPECT_FALSE(CGColorEqualToColor(red, nullptr));
    EXPECT_FALSE(CGColorCreate(nullptr, grey));
    Ref space3 = CGColorSpaceCreatePattern(nullptr);
    // A pattern space is refused here because such a colour needs a pattern too, which
    // CGColorCreateWithPattern takes.
    EXPECT_FALSE(CGColorCreate(space3, grey));
    Ref genericGray2 = CGColorCreateGenericGray(0, 0);
    // The constant clear colour is grey 0 with alpha 0. An RGB colour with the same look would not
    // be equal to it.
    EXPECT_TRUE(CGColorEqualToColor(CGColorGetConstantColor(kCGColorClear), genericGray2));

    // Colours live in arrays and compare by value there.
    auto list = NSArray::of(red.get(), g.get());
    // The array holds red, not red2, so a search by pointer would miss it.
    EXPECT_TRUE(list->containsObject(red2));
    EXPECT_EQ(CFGetTypeID(red), CGColorGetTypeID());
}

TEST(CGColor, ConversionToRGBAForDrawing) {
    // The wanted values are not premultiplied: grey 0.25 at alpha 0.5 stays 0.25. Full cyan takes
    // all the red away, giving (0, 1, 1), and black 0.5 leaves half of each channel.
    struct Case {
        Ref<CGColor> color;
        CGColorRGBA want;
    } cases[] = {
        {CGColorCreateGenericGray(0.25, 0.5), {0.25, 0.25, 0.25, 0.5}},
        {CGColorCreateGenericRGB(0.1, 0.2, 0.3, 1), {0.1, 0.2, 0.3, 1}},
        {CGColorCreateGenericCMYK(1, 0, 0, 0, 1), {0, 1, 1, 1}},
        {CGColorCreateGenericCMYK(0, 0, 0, 0.5, 1), {0.5, 0.5, 0.5, 1}},
        {CGColorCreateGenericRGB(2, -1, 0.5, 1), {1, 0, 0.5, 1}},  // clamped
    };
    for (auto& c : cases) {
        CGColorRGBA got = CGColorGetRGBA(c.color);
        EXPECT_NEAR(got.r, c.want.r, 1e-12);
        EXPECT_NEAR(got.g, c.want.g, 1e-12);
        EXPECT_NEAR(got.b, c.want.b, 1e-12);
        EXPECT_NEAR(got.a, c.want.a, 1e-12);
    }
}

TEST(CGColor, PatternColoursHoldTheirImage) {
    uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // The last argument is the row length in bytes: 2 pixels of 4 bytes are 8.
    auto img = CGImageCreateWithARGB32(2, 2, px, 8);
    auto pattern = CGPatternCreateWithImage(img);
    // With no base space under the pattern there are no colour components, so alpha is the only
    // value passed.
    const CGFloat alpha[] = {1};
    auto space = CGColorSpaceCreatePattern(nullptr);
    auto color = CGColorCreateWithPattern(space, pattern, alpha);
    ASSERT_TRUE(color);
    EXPECT_EQ(CGColorSpaceGetModel(CGColorGetColorSpace(color)), kCGColorSpaceModelPattern);
    // Compares pointers: the image must come back through colour and pattern as the same object,
    // not as an equal copy.
    EXPECT_EQ(CGPatternGetImage(CGColorGetPattern(color)), img.get());
    EXPECT_EQ(CGColorGetAlpha(color), 1);
    Ref space2 = CGColorSpaceCreateDeviceRGB();
    // A pattern needs a pattern space, so an RGB space gives no colour.
    EXPECT_FALSE(CGColorCreateWithPattern(space2, pattern, alpha));
}

}  // namespace
