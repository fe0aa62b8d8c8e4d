// Bitmap contexts really draw: pixels are read back at known points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "support/TestNames.h"

namespace {

// Alpha in the top byte of a 32-bit word with colours multiplied by it, so opaque red reads as
// 0xFFFF0000 through a uint32_t pointer on a little-endian machine, where its bytes in memory are
// 0, 0, 255, 255.
constexpr uint32_t kNative = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

// GoogleTest builds a new fixture for each test, so each one starts with a clear 100 x 100 bitmap
// and a default graphics state. Tests draw through ctx and then sample single pixels with at(),
// choosing points well inside or outside the drawn shape so that edge coverage does not matter.
class Canvas : public ::testing::Test {
protected:
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    // Null data and a row length of 0 leave the memory and its stride to the context. The colour
    // space is declared first because members are initialised in order and this call uses it.
    Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, 100, 100, 8, 0, rgb, kNative);
    // The pixel whose centre is at (x + 0.5, y + 0.5) in the default (y-up) user space.
    CGPixelRGBA at(int x, int y) {
        // A new image is made for each sample, so the value includes everything drawn up to this
        // call.
        auto img = CGBitmapContextCreateImage(ctx);
        // Image rows count down from the top while user space counts up, hence the flip: y = 5
        // reads row 94. The 99 ties this helper to the height of 100. Changes to the CTM do not
        // affect it.
        return CGImageGetPixelRGBA(img, size_t(x), size_t(99 - y));
    }
    void fillAll(CGFloat r, CGFloat g, CGFloat b) {
        // The fill colour stays set afterwards, and the fill obeys the clip in force, which is
        // what the clipping tests rely on.
        CGContextSetRGBFillColor(ctx, r, g, b, 1);
        CGContextFillRect(ctx, CGRectMake(0, 0, 100, 100));
    }
};

const CGPixelRGBA kClear{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

TEST_F(Canvas, FilledRectLandsBottomUp) {
    ASSERT_TRUE(ctx);
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, 100, 10));
    EXPECT_EQ(at(50, 5), kRed);
    EXPECT_EQ(at(50, 50), kClear);
    auto img = CGBitmapContextCreateImage(ctx);
    // Row 95 from the top spans y from 4 to 5, inside the strip of height 10; row 5 in the next
    // check spans y from 94 to 95.
    EXPECT_EQ(CGImageGetPixelRGBA(img, 50, 95), kRed);  // bottom rows of the bitmap
    EXPECT_EQ(CGImageGetPixelRGBA(img, 50, 5), kClear);
}

TEST_F(Canvas, TopLeftFlipForToolkitContexts) {
    // The translation has to come before the flip. Together they map y to 100 - y, so the square
    // at y 0 to 10 lands in the top ten rows. In the other order y would become -(y + 100), which
    // is outside the bitmap.
    CGContextTranslateCTM(ctx, 0, 100);
    CGContextScaleCTM(ctx, 1, -1);
    CGContextSetRGBFillColor(ctx, 0, 0, 1, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, 10, 10));
    auto img = CGBitmapContextCreateImage(ctx);
    EXPECT_EQ(CGImageGetPixelRGBA(img, 5, 5), kBlue);
    EXPECT_EQ(CGImageGetPixelRGBA(img, 5, 95), kClear);
}

TEST_F(Canvas, StrokedLineHasItsWidth) {
    Ref color = CGColorCreateGenericRGB(0, 0, 1, 1);
    CGContextSetStrokeColorWithColor(ctx, color);
    // A width of 4 is centred on the line at y = 50 and covers y 48 to 52, so the pixel centres
    // 49.5 and 51.5 are painted and 53.5 is not.
    CGContextSetLineWidth(ctx, 4);
    CGContextMoveToPoint(ctx, 10, 50);
    CGContextAddLineToPoint(ctx, 90, 50);
    CGContextStrokePath(ctx);
    EXPECT_EQ(at(50, 49), kBlue);
    EXPECT_EQ(at(50, 51), kBlue);
    EXPECT_EQ(at(50, 53), kClear);
    EXPECT_EQ(at(5, 50), kClear);  // butt caps stop at the ends
    EXPECT_TRUE(CGContextIsPathEmpty(ctx));  // stroking consumed the path
}

TEST_F(Canvas, ClipToRectAndRestore) {
    CGContextSaveGState(ctx);
    CGContextClipToRect(ctx, CGRectMake(0, 0, 50, 100));
    fillAll(1, 0, 0);
    CGContextRestoreGState(ctx);
    EXPECT_EQ(at(25, 50), kRed);
    EXPECT_EQ(at(75, 50), kClear);
    CGContextSetRGBFillColor(ctx, 0, 1, 0, 1);
    CGContextFillRect(ctx, CGRectMake(50, 0, 50, 100));  // the clip is gone after restore
    EXPECT_EQ(at(75, 50), kGreen);
}

TEST_F(Canvas, PathClipsWithBothRules) {
    for (bool eo : {false, true}) {
        // The second pass must not see the red that the first one left in the middle.
        CGContextClearRect(ctx, CGRectMake(0, 0, 100, 100));
        CGContextSaveGState(ctx);
        CGContextAddRect(ctx, CGRectMake(0, 0, 100, 100));
        // Both rectangles wind the same way, so the inner area has winding number 2: inside by the
        // non-zero rule, outside by the even-odd rule because 2 is even.
        CGContextAddRect(ctx, CGRectMake(25, 25, 50, 50));
        if (eo) CGContextEOClip(ctx);
        else CGContextClip(ctx);
        fillAll(1, 0, 0);
        // Clips only ever shrink by intersection, so the first pass's clip has to be dropped here
        // before the second pass sets its own.
        CGContextRestoreGState(ctx);
        EXPECT_EQ(at(10, 10), kRed);
        EXPECT_EQ(at(50, 50), eo ? kClear : kRed);
    }
}

TEST_F(Canvas, EvenOddFillLeavesTheHole) {
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextAddRect(ctx, CGRectMake(0, 0, 100, 100));
    CGContextAddRect(ctx, CGRectMake(25, 25, 50, 50));
    CGContextEOFillPath(ctx);
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(50, 50), kClear);
    // The fill above consumed the path, so both rectangles are added again for the non-zero fill,
    // which then covers the hole.
    CGContextAddRect(ctx, CGRectMake(0, 0, 100, 100));
    CGContextAddRect(ctx, CGRectMake(25, 25, 50, 50));
    CGContextDrawPath(ctx, kCGPathFill);
    EXPECT_EQ(at(50, 50), kRed);
}

TEST_F(Canvas, FillWithoutPathDrawsNothing) {
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    // With no current path both calls must leave the bitmap alone, even though a fill colour is
    // set.
    CGContextFillPath(ctx);
    CGContextStrokePath(ctx);
    EXPECT_EQ(at(50, 50), kClear);
}

TEST_F(Canvas, LinearGradientRunsFromStartToEnd) {
    // Two RGBA colours, opaque red and opaque blue. The null locations below spread them evenly,
    // which puts them at 0 and 1.
    const CGFloat comps[] = {1, 0, 0, 1, 0, 0, 1, 1};
    Ref space = CGColorSpaceCreateDeviceRGB();
    auto g = CGGradientCreateWithColorComponents(space, comps, nullptr, 2);
    ASSERT_TRUE(g);
    CGContextDrawLinearGradient(ctx, g, CGPointMake(0, 0), CGPointMake(100, 0), 0);
    // The centres 2.5, 50.5 and 97.5 lie at the same percentages of the gradient. Red at the left
    // is about 0.975 x 255 = 249, and in the middle red is about 126 and blue about 129, within
    // the tolerance of 6.
    CGPixelRGBA left = at(2, 50), mid = at(50, 50), right = at(97, 50);
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.b, 15);
    EXPECT_GT(right.b, 240);
    EXPECT_NEAR(mid.r, 128, 6);
    EXPECT_NEAR(mid.b, 128, 6);
    EXPECT_EQ(mid.a, 255);
}

TEST_F(Canvas, LinearGradientWithoutExtendLeavesOutsideClear) {
    Ref colors = NSArray::of(CGColorCreateGenericRGB(1, 0, 0, 1), CGColorCreateGenericRGB(0, 0, 1, 1));
    auto g = CGGradientCreateWithColors(nullptr, colors, nullptr);
    // Without options nothing is painted before x = 25 or after x = 75, so the samples at 10 and
    // 90 keep alpha 0.
    CGContextDrawLinearGradient(ctx, g, CGPointMake(25, 0), CGPointMake(75, 0), 0);
    EXPECT_EQ(at(10, 50).a, 0);
    EXPECT_EQ(at(90, 50).a, 0);
    // Only the end is extended now: x = 90 takes the final colour, while x = 10 before the start
    // is still untouched.
    CGContextDrawLinearGradient(ctx, g, CGPointMake(25, 0), CGPointMake(75, 0), kCGGradientDrawsAfterEndLocation);
    EXPECT_EQ(at(10, 50).a, 0);
    EXPECT_EQ(at(90, 50), kBlue);
}

TEST_F(Canvas, BlurredShadowFallsOff) {
    Ref color = CGColorCreateGenericRGB(0, 0, 0, 1);
    CGContextSetShadowWithColor(ctx, CGSizeMake(0, 0), 10, color);
    CGContextSetRGBFillColor(ctx, 1, 1, 1, 1);
    CGContextFillRect(ctx, CGRectMake(40, 40, 20, 20));
    EXPECT_EQ(at(50, 50), (CGPixelRGBA{255, 255, 255, 255}));
    // The square's right edge is at x = 60, so these centres are 1.5, 4.5, 8.5 and 30.5 units
    // outside it. The alpha has to fall with distance and be gone entirely at the last one.
    int a1 = at(61, 50).a, a2 = at(64, 50).a, a3 = at(68, 50).a, far = at(90, 50).a;
    EXPECT_GT(a1, a2);
    EXPECT_GT(a2, a3);
    EXPECT_GT(a3, 0);
    EXPECT_EQ(far, 0);
    EXPECT_EQ(at(61, 50).r, 0);  // the shadow is black
}

TEST_F(Canvas, ShadowOffsetIsUpInTheDefaultSpace) {
    Ref color = CGColorCreateGenericRGB(0, 0, 0, 1);
    // Zero blur gives a hard-edged copy moved by (10, 10), covering 30 to 50 on both axes. (45,
    // 45) is therefore shadow alone and (25, 25) the square itself. An offset that went down and
    // left would cover 10 to 30 and paint (15, 15).
    CGContextSetShadowWithColor(ctx, CGSizeMake(10, 10), 0, color);
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextFillRect(ctx, CGRectMake(20, 20, 20, 20));
    EXPECT_EQ(at(45, 45), (CGPixelRGBA{0, 0, 0, 255}));
    EXPECT_EQ(at(15, 15), kClear);
    EXPECT_EQ(at(25, 25), kRed);
}

TEST_F(Canvas, ClipToGreyMaskPaintsWhereWhite) {
    uint8_t grey[4] = {255, 0, 0, 255};  // 2x2: white top-left and bottom-right
    Ref data = NSData::dataWithBytes(grey, 4);
    auto provider = CGDataProviderCreateWithCFData(data);
    Ref space = CGColorSpaceCreateDeviceGray();
    auto mask = CGImageCreate(2, 2, 8, 8, 2, space, kCGImageAlphaNone, provider, nullptr,
                              false, kCGRenderingIntentDefault);
    ASSERT_TRUE(mask);
    // Without smoothing each mask sample becomes a plain 50 x 50 block, and the points below sit
    // near the middle of the four blocks.
    CGContextSetInterpolationQuality(ctx, kCGInterpolationNone);
    CGContextClipToMask(ctx, CGRectMake(0, 0, 100, 100), mask);
    fillAll(1, 0, 0);
    EXPECT_EQ(at(25, 75), kRed);    // top-left of the mask image is at the top
    EXPECT_EQ(at(75, 25), kRed);
    EXPECT_EQ(at(75, 75), kClear);
    EXPECT_EQ(at(25, 25), kClear);
}

TEST_F(Canvas, AlphaAndTransparencyLayer) {
    // The alpha is set before the layer begins, so it applies once to the finished layer. Inside,
    // both fills are opaque and their overlap at x 40 to 60 stays at 0.5, about 128. Painted
    // straight into the context, the overlap would reach 0.5 + 0.5 x 0.5 = 0.75, about 191.
    CGContextSetAlpha(ctx, 0.5);
    CGContextBeginTransparencyLayer(ctx, nullptr);
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, 60, 100));
    CGContextFillRect(ctx, CGRectMake(40, 0, 60, 100));  // overlap stays at the layer's alpha
    CGContextEndTransparencyLayer(ctx);
    EXPECT_NEAR(at(20, 50).a, 128, 2);
    EXPECT_NEAR(at(50, 50).a, 128, 2);
    // Red reads 255 at half alpha, which shows that the pixel reader returns colours with the
    // premultiplication undone.
    EXPECT_EQ(at(50, 50).r, 255);
}

TEST_F(Canvas, DrawImageUprightAndScaled) {
    uint32_t px[2] = {0xFFFF0000u, 0xFF0000FFu};  // one column: red on top, blue below
    auto img = CGImageCreateWithARGB32(1, 2, px, 4);
    CGContextSetInterpolationQuality(ctx, kCGInterpolationNone);
    // The image's first row has to end up at the top of the rectangle although user space is y-up:
    // red fills y 50 to 100 and blue y 0 to 50.
    CGContextDrawImage(ctx, CGRectMake(0, 0, 100, 100), img);
    EXPECT_EQ(at(50, 80), kRed);
    EXPECT_EQ(at(50, 20), kBlue);
}

TEST_F(Canvas, CurrentPathIsKeptInUserSpace) {
    CGContextTranslateCTM(ctx, 10, 20);
    CGContextMoveToPoint(ctx, 1, 2);
    CGContextAddLineToPoint(ctx, 5, 6);
    CGContextScaleCTM(ctx, 2, 2);  // the path stays where it was drawn
    // The end point (5, 6) was placed at (15, 26) under the translation. Seen through the scaled
    // CTM it is ((15 - 10) / 2, (26 - 20) / 2) = (2.5, 3). The copied path is converted the same
    // way, so its start (1, 2) comes back as (0.5, 1).
    EXPECT_EQ(CGContextGetPathCurrentPoint(ctx), CGPointMake(2.5, 3));
    auto path = CGContextCopyPath(ctx);
    ASSERT_TRUE(path);
    auto expected = CGPathCreateMutable();
    CGPathMoveToPoint(expected, nullptr, 0.5, 1);
    CGPathAddLineToPoint(expected, nullptr, 2.5, 3);
    EXPECT_TRUE(CGPathEqualToPath(path, expected));
    CGContextBeginPath(ctx);
    // An empty path is copied as null, not as a path without elements.
    EXPECT_FALSE(CGContextCopyPath(ctx));
}

TEST_F(Canvas, SaveRestoreRestoresState) {
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextSaveGState(ctx);
    CGContextSetRGBFillColor(ctx, 0, 1, 0, 1);
    CGContextSetLineWidth(ctx, 7);
    CGContextSetLineJoin(ctx, kCGLineJoinBevel);
    CGContextSetMiterLimit(ctx, 3);
    CGContextSetShouldAntialias(ctx, false);
    CGContextSetAllowsAntialiasing(ctx, false);
    CGContextSetRenderingIntent(ctx, kCGRenderingIntentPerceptual);
    auto inside = CGContextGetStateInfo(ctx);
    EXPECT_EQ(inside.lineWidth, 7);
    EXPECT_EQ(inside.lineJoin, kCGLineJoinBevel);
    EXPECT_EQ(inside.savedStates, 1u);
    CGContextRestoreGState(ctx);
    // This extra restore must neither fail nor reset the state: the checks below still find the
    // red fill set before the save.
    CGContextRestoreGState(ctx);  // nothing saved: ignored
    auto after = CGContextGetStateInfo(ctx);
    EXPECT_EQ(after.lineWidth, 1);
    EXPECT_EQ(after.miterLimit, 10);
    EXPECT_TRUE(after.shouldAntialias);
    EXPECT_EQ(after.renderingIntent, kCGRenderingIntentDefault);
    Ref genericRGB = CGColorCreateGenericRGB(1, 0, 0, 1);
    EXPECT_TRUE(CGColorEqualToColor(CGContextGetFillColor(ctx), genericRGB));
}

TEST_F(Canvas, AntialiasingOffGivesHardEdges) {
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    // The left edge at 10.5 halves pixel column 10, so smoothing gives it a partial alpha.
    CGContextFillRect(ctx, CGRectMake(10.5, 10, 10, 10));
    EXPECT_GT(at(10, 15).a, 0);
    EXPECT_LT(at(10, 15).a, 255);
    CGContextClearRect(ctx, CGRectMake(0, 0, 100, 100));
    CGContextSetShouldAntialias(ctx, false);
    CGContextFillRect(ctx, CGRectMake(10.5, 10, 10, 10));
    int a = at(10, 15).a;
    // The edge runs exactly through the pixel's centre, so either full value is accepted; only a
    // partial one is wrong.
    EXPECT_TRUE(a == 0 || a == 255) << a;
}

// Images made from a context while it draws on ---------------------------------------------------

// One drawing step of a scene on a 60 x 40 context (default y-up space).
using Step = std::function<void(CGContextRef)>;

// Two nested ellipses: with the even-odd rule the inner one is cut out and a ring remains.
Ref<CGPath> ring() {
    Ref<CGMutablePath> p = CGPathCreateMutable();
    CGPathAddEllipseInRect(p, nullptr, CGRectMake(4, 4, 40, 30));
    CGPathAddEllipseInRect(p, nullptr, CGRectMake(14, 12, 20, 14));
    return p;
}

// The colour it sets stays in the context, like any other state a step leaves behind.
void fill(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a, CGRect rect) {
    CGContextSetRGBFillColor(c, r, g, b, a);
    CGContextFillRect(c, rect);
}

// The steps run in order on one context and may depend on state left by earlier ones, such as a
// clip, a save or an open layer. They capture nothing, so the same scene can be replayed on as
// many contexts as needed.
struct ImageScene {
    const char* what;
    uint32_t info;
    std::vector<Step> steps;
};

const CGRect kWhole = CGRectMake(0, 0, 60, 40);

const ImageScene kImageScenes[] = {
    // Each drawing step after an image moves the context to memory of its own; the steps that
    // restore right after drawing read the saved states of the context made anew.
    {"antialiased clips kept across saved states",
     kNative,
     {[](CGContextRef c) { fill(c, 0, 0, 1, 0.25, kWhole); },
      [](CGContextRef c) {
          // Fractional edges make the clip cover border pixels only partly. If the clip were
          // applied twice, a coverage of 0.5 would become 0.25 and the comparison would show it.
          CGContextAddEllipseInRect(c, CGRectMake(1.3, 0.6, 57, 38));
          CGContextClip(c);
          CGContextSaveGState(c);
      },
      [](CGContextRef c) {
          CGContextClipToRect(c, CGRectMake(2.5, 3.5, 40, 30));
          CGContextSaveGState(c);
      },
      [](CGContextRef c) {
          CGContextAddEllipseInRect(c, CGRectMake(10.3, 5.7, 37, 27));
          CGContextClip(c);
      },
      [](CGContextRef c) {
          fill(c, 1, 0, 0, 0.6, kWhole);
          // Drops the inner ellipse clip, leaving the outer ellipse and the rectangle for the next
          // fill.
          CGContextRestoreGState(c);
          fill(c, 0, 1, 0, 0.3, CGRectMake(0, 0, 30, 40));
      },
      [](CGContextRef c) {
          fill(c, 1, 1, 0, 0.5, kWhole);
          // Pops the first save, made before the rectangle clip was added, so only the outer
          // ellipse still limits the last fill.
          CGContextRestoreGState(c);
          fill(c, 0, 0, 0, 0.2, kWhole);
      }}},
    {"even-odd clip and a shadow",
     kNative,
     {[](CGContextRef c) {
          Ref path = ring();
          CGContextAddPath(c, path);
          CGContextEOClip(c);
      },
      [](CGContextRef c) {
          Ref color = CGColorCreateGenericRGB(0, 0, 0, 0.5);
          CGContextSetShadowWithColor(c, CGSizeMake(3, -2), 4, color);
          fill(c, 1, 0.5, 0, 1, CGRectMake(8, 8, 30, 20));
      },
      [](CGContextRef c) { fill(c, 0, 0.5, 1, 0.7, CGRectMake(30, 0, 30, 40)); }}},
    {"transparency layer open while images are made",
     kNative,
     {[](CGContextRef c) { fill(c, 0, 0, 1, 1, CGRectMake(0, 0, 20, 40)); },
      [](CGContextRef c) {
          CGContextClipToRect(c, CGRectMake(5, 5, 50, 30));
          CGContextSetAlpha(c, 0.5);
          // The layer stays open across three steps, so images are made while there is drawing
          // that has not yet been composited into the bitmap.
          CGContextBeginTransparencyLayer(c, nullptr);
      },
      [](CGContextRef c) { fill(c, 1, 0, 0, 1, kWhole); },
      [](CGContextRef c) { fill(c, 0, 1, 0, 1, CGRectMake(30, 0, 30, 40)); },
      [](CGContextRef c) { CGContextEndTransparencyLayer(c); },
      [](CGContextRef c) { fill(c, 1, 1, 1, 0.5, CGRectMake(0, 0, 60, 10)); }}},
    {"cleared and masked",
     kNative,
     {[](CGContextRef c) { fill(c, 0.2, 0.4, 0.6, 1, kWhole); },
      [](CGContextRef c) { CGContextClearRect(c, CGRectMake(10, 10, 20, 20)); },
      [](CGContextRef c) {
          uint8_t grey[4] = {255, 0, 0, 255};
          Ref data = NSData::dataWithBytes(grey, 4);
          Ref provider = CGDataProviderCreateWithCFData(data);
          Ref space = CGColorSpaceCreateDeviceGray();
          Ref mask = CGImageCreate(2, 2, 8, 8, 2, space, kCGImageAlphaNone, provider, nullptr, true, kCGRenderingIntentDefault);
          // The mask and its data go out of scope with this step, yet the next step fills through
          // the clip, so the context has to keep what it needs of them.
          CGContextClipToMask(c, kWhole, mask);
      },
      [](CGContextRef c) { fill(c, 1, 0, 0, 1, kWhole); }}},
    {"its own image drawn into it",
     kNative,
     {[](CGContextRef c) { fill(c, 1, 0, 0, 1, CGRectMake(0, 0, 30, 20)); },
      [](CGContextRef c) {
          Ref image = CGBitmapContextCreateImage(c);
          // Source and destination overlap, shifted by (15, 10). The image must act as a snapshot,
          // otherwise the drawing could read pixels it has just written.
          CGContextDrawImage(c, CGRectMake(15, 10, 60, 40), image);
      },
      [](CGContextRef c) {
          Ref image = CGBitmapContextCreateImage(c);
          CGContextSetAlpha(c, 0.5);
          CGContextDrawImage(c, CGRectMake(-10, 5, 60, 40), image);
      }}},
    {"opaque context",
     kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little,
     {[](CGContextRef c) { fill(c, 1, 0, 0, 0.5, CGRectMake(0, 0, 30, 40)); },
      [](CGContextRef c) {
          // Saved before the clip is added, so the restore two steps later removes the clip and
          // the last fill is limited by its own rectangle alone.
          CGContextSaveGState(c);
          CGContextAddEllipseInRect(c, CGRectMake(5.5, 5.5, 40, 30));
          CGContextClip(c);
      },
      [](CGContextRef c) { fill(c, 0, 1, 0, 0.5, kWhole); },
      [](CGContextRef c) { CGContextRestoreGState(c); },
      [](CGContextRef c) { fill(c, 0, 0, 1, 0.5, CGRectMake(20, 0, 40, 20)); }}},
};

// The pixels of an image, row after row.
std::vector<uint32_t> pixelsOf(CGImageRef image) {
    // A failed image becomes an empty list, which then differs from the expected pixels instead of
    // crashing.
    if (!image) return {};
    const uint32_t* p = image->pixelData();
    // Reads width x height consecutive words, so it relies on rows without padding between them.
    return {p, p + image->width() * image->height()};
}

// The scene's first `count` steps drawn into a new context, and its image.
std::vector<uint32_t> drawnAlone(const ImageScene& scene, size_t count) {
    Ref space = CGColorSpaceCreateDeviceRGB();
    Ref ctx = CGBitmapContextCreate(nullptr, 60, 40, 8, 0, space, scene.info);
    for (size_t i = 0; i < count; ++i) scene.steps[i](ctx);
    // The only image is made after the last step, so nothing drawn here can be influenced by
    // imaging along the way. That makes the result the reference for the interleaved run.
    Ref image = CGBitmapContextCreateImage(ctx);
    return pixelsOf(image);
}

class ImagesWhileDrawing : public ::testing::TestWithParam<ImageScene> {};

// Images made between the steps keep what was drawn when they were made, and making them changes
// nothing in what the context draws afterwards (the clips, saved states and layers in force stay as
// they were, none applied twice).
TEST_P(ImagesWhileDrawing, KeepTheirPixelsAndChangeNothingLater) {
    const ImageScene& scene = GetParam();
    Ref space = CGColorSpaceCreateDeviceRGB();
    Ref ctx = CGBitmapContextCreate(nullptr, 60, 40, 8, 0, space, scene.info);
    ASSERT_TRUE(ctx);
    std::vector<Ref<CGImage>> images;
    // Each step adds two images, so step i owns entries 2i and 2i + 1. The second is made with no
    // drawing in between and must equal the first.
    for (auto& step : scene.steps) {
        step(ctx);
        images.push_back(CGBitmapContextCreateImage(ctx));
        images.push_back(CGBitmapContextCreateImage(ctx));  // twice without drawing between
    }
    // Comparing only after all steps have run gives later drawing the chance to spoil earlier
    // images. Step i is checked against a fresh context that ran steps 0 to i.
    for (size_t i = 0; i < scene.steps.size(); ++i) {
        std::vector<uint32_t> want = drawnAlone(scene, i + 1);
        EXPECT_EQ(pixelsOf(images[2 * i]), want) << "after step " << i + 1;
        EXPECT_EQ(pixelsOf(images[2 * i + 1]), want) << "after step " << i + 1 << ", the second image";
    }
    // The alpha bits are masked out first because the info word also carries the byte order.
    if ((scene.info & kCGBitmapAlphaInfoMask) == kCGImageAlphaNoneSkipFirst) {
        for (uint32_t p : pixelsOf(images.back())) ASSERT_EQ(p >> 24, 0xFFu) << "an opaque context's image is opaque";
    }
}

// One test is made per scene; the last argument generates the test names.
INSTANTIATE_TEST_SUITE_P(Table, ImagesWhileDrawing, ::testing::ValuesIn(kImageScenes), test_support::NameFromWhat());

TEST(CGBitmapContext, MemoryHandedOutIsTheCallersAndImagesStayAsMade) {
    Ref space = CGColorSpaceCreateDeviceRGB();
    Ref ctx = CGBitmapContextCreate(nullptr, 8, 8, 8, 0, space, kNative);
    fill(ctx, 1, 0, 0, 1, CGRectMake(0, 0, 8, 8));
    Ref before = CGBitmapContextCreateImage(ctx);
    // From here on the caller can change pixels without any call to the context, so images made
    // earlier must not share this memory with it.
    auto* data = static_cast<uint32_t*>(CGBitmapContextGetData(ctx));
    ASSERT_TRUE(data);
    EXPECT_EQ(data[0], 0xFFFF0000u) << "the memory holds what was drawn";
    data[0] = 0xFF0000FFu;  // the caller writes blue into the top-left pixel
    EXPECT_EQ(CGImageGetPixelRGBA(before, 0, 0), kRed) << "an image made before keeps its pixels";
    Ref after = CGBitmapContextCreateImage(ctx);
    EXPECT_EQ(CGImageGetPixelRGBA(after, 0, 0), kBlue) << "an image made after shows the caller's write";
    data[1] = 0xFF00FF00u;
    EXPECT_EQ(CGImageGetPixelRGBA(after, 1, 0), kRed) << "and keeps its pixels when the caller writes again";
    fill(ctx, 0, 1, 0, 1, CGRectMake(0, 0, 8, 8));
    EXPECT_EQ(data[5], 0xFF00FF00u) << "the context keeps drawing into the memory it handed out";
    // Making images and drawing must not move the context to other memory once its address has
    // been given out, or the caller's pointer would go stale.
    EXPECT_EQ(CGBitmapContextGetData(ctx), data);
    EXPECT_EQ(CGImageGetPixelRGBA(after, 5, 0), kRed);
}

TEST(CGBitmapContext, NewContextsAreClearInMemoryEarlierFramesUsed) {
    Ref space = CGColorSpaceCreateDeviceRGB();
    // Frames of a megabyte and more, each with a square painted somewhere else, imaged and let go
    // before the next is made; the later ones fit into the memory of the first.
    double corner = 0;
    // 600 x 600 pixels of 4 bytes are 1,440,000 bytes, and the 590-wide frame needs 1,416,000, so
    // it is smaller than the block the first frames used.
    for (size_t width : {600u, 600u, 590u}) {
        Ref ctx = CGBitmapContextCreate(nullptr, width, 600, 8, 0, space, kNative);
        ASSERT_TRUE(ctx);
        fill(ctx, 1, 0, 0, 1, CGRectMake(corner, corner, 10, 10));
        // Moving the square keeps an old one from hiding under the new one: leftovers from an
        // earlier frame would add non-zero pixels elsewhere.
        corner += 100;
        Ref painted = CGBitmapContextCreateImage(ctx);
        std::vector<uint32_t> px = pixelsOf(painted);
        // The square sits on whole pixels and paints exactly 10 x 10 of them, so a 600-wide frame
        // must hold 360,000 - 100 = 359,900 zero words.
        EXPECT_EQ(std::count(px.begin(), px.end(), 0u), std::ptrdiff_t(px.size() - 100)) << width << " wide: clear but the square";
    }
}

TEST(CGBitmapContext, CallerMemoryInOtherLayouts) {
    struct Case {
        uint32_t info;
        uint8_t want[4];  // bytes of a pixel after filling opaque red
    } cases[] = {
        {kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big, {255, 0, 0, 255}},
        {kCGImageAlphaPremultipliedLast, {255, 0, 0, 255}},
        {kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big, {255, 255, 0, 0}},
        {kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, {0, 0, 255, 255}},
        {kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Big, {255, 0, 0, 255}},
    };
    for (auto& c : cases) {
        // Filled with 7, a value no expected pixel contains, so a byte that the drawing skipped is
        // noticed.
        std::vector<uint8_t> mem(4 * 4 * 4, 7);
        Ref space = CGColorSpaceCreateDeviceRGB();
        auto ctx = CGBitmapContextCreate(mem.data(), 4, 4, 8, 16, space, c.info);
        ASSERT_TRUE(ctx) << c.info;
        EXPECT_EQ(CGBitmapContextGetData(ctx), mem.data());
        CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
        CGContextFillRect(ctx, CGRectMake(0, 0, 4, 4));
        // Byte 20 begins the second pixel of the second row: one row of 16 bytes plus one pixel of
        // 4.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mem[20 + i], c.want[i]) << c.info << " byte " << i;
        Ref image = CGBitmapContextCreateImage(ctx);
        // Reading through an image must give the same red for each layout, whatever the byte order
        // in the caller's memory.
        EXPECT_EQ(CGImageGetPixelRGBA(image, 1, 1), kRed);
    }
}

TEST(CGBitmapContext, GreyAndAlphaOnly) {
    std::vector<uint8_t> grey(8 * 8, 0);
    Ref space = CGColorSpaceCreateDeviceGray();
    auto g = CGBitmapContextCreate(grey.data(), 8, 8, 8, 8, space, kCGImageAlphaNone);
    ASSERT_TRUE(g);
    CGContextSetGrayFillColor(g, 1, 1);
    CGContextFillRect(g, CGRectMake(0, 0, 8, 4));  // bottom half
    // The fill covers y 0 to 4, which are rows 4 to 7 in memory. Index 56 is the first byte of the
    // last row and index 0 belongs to the untouched top row.
    EXPECT_EQ(grey[7 * 8], 255);
    EXPECT_EQ(grey[0], 0);
    // An alpha-only bitmap stores no colour and so takes no colour space. The fill's grey value is
    // dropped and only its alpha remains, 0.5 x 255 or about 128.
    auto a = CGBitmapContextCreate(nullptr, 8, 8, 8, 0, nullptr, kCGImageAlphaOnly);
    ASSERT_TRUE(a);
    CGContextSetGrayFillColor(a, 0, 0.5);
    CGContextFillRect(a, CGRectMake(0, 0, 8, 8));
    EXPECT_NEAR(static_cast<uint8_t*>(CGBitmapContextGetData(a))[0], 128, 1);
}

TEST(CGBitmapContext, RefusesWhatCannotBeMade) {
    auto rgb = CGColorSpaceCreateDeviceRGB();
    auto cmyk = CGColorSpaceCreateDeviceCMYK();
    // Each row is meant to fail for the one reason it names. For example, ten 4-byte pixels need
    // 40 bytes per row, so 20 is refused, and 16384 x 16384 pixels would take 1 GiB.
    struct Case {
        const char* why;
        size_t w, h, bpc, bpr;
        CGColorSpaceRef space;
        uint32_t info;
    } cases[] = {
        {"zero width", 0, 10, 8, 0, rgb, kNative},
        {"huge side", 20000, 10, 8, 0, rgb, kNative},
        {"huge area", 16384, 16384, 8, 0, rgb, kNative},
        {"16 bits", 10, 10, 16, 0, rgb, kNative},
        {"rows too short", 10, 10, 8, 20, rgb, kNative},
        {"straight alpha", 10, 10, 8, 0, rgb, kCGImageAlphaLast},
        {"cmyk", 10, 10, 8, 0, cmyk, kCGImageAlphaNone},
        {"no space for rgb", 10, 10, 8, 0, nullptr, kNative},
    };
    // Refusal means a null result, with no context to release.
    for (auto& c : cases) EXPECT_FALSE(CGBitmapContextCreate(nullptr, c.w, c.h, c.bpc, c.bpr, c.space, c.info)) << c.why;
    // Every call accepts a nil context.
    CGContextFillRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextFillPath(nullptr);
    CGContextRestoreGState(nullptr);
    CGContextClipToMask(nullptr, CGRectZero, nullptr);
    // Functions that return an object answer a null context with null.
    EXPECT_FALSE(CGBitmapContextCreateImage(nullptr));
    EXPECT_FALSE(CGContextCopyPath(nullptr));
}

}  // namespace
