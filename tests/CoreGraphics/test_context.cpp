// Bitmap contexts really draw: pixels are read back at known points.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"

namespace {

constexpr uint32_t kNative = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

class Canvas : public ::testing::Test {
protected:
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> ctx = CGBitmapContextCreate(nullptr, 100, 100, 8, 0, rgb, kNative);
    // The pixel whose centre is at (x + 0.5, y + 0.5) in the default (y-up) user space.
    CGPixelRGBA at(int x, int y) {
        auto img = CGBitmapContextCreateImage(ctx);
        return CGImageGetPixelRGBA(img, size_t(x), size_t(99 - y));
    }
    void fillAll(CGFloat r, CGFloat g, CGFloat b) {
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
    EXPECT_EQ(CGImageGetPixelRGBA(img, 50, 95), kRed);  // bottom rows of the bitmap
    EXPECT_EQ(CGImageGetPixelRGBA(img, 50, 5), kClear);
}

TEST_F(Canvas, TopLeftFlipForToolkitContexts) {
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
        CGContextClearRect(ctx, CGRectMake(0, 0, 100, 100));
        CGContextSaveGState(ctx);
        CGContextAddRect(ctx, CGRectMake(0, 0, 100, 100));
        CGContextAddRect(ctx, CGRectMake(25, 25, 50, 50));
        if (eo) CGContextEOClip(ctx);
        else CGContextClip(ctx);
        fillAll(1, 0, 0);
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
    CGContextAddRect(ctx, CGRectMake(0, 0, 100, 100));
    CGContextAddRect(ctx, CGRectMake(25, 25, 50, 50));
    CGContextDrawPath(ctx, kCGPathFill);
    EXPECT_EQ(at(50, 50), kRed);
}

TEST_F(Canvas, FillWithoutPathDrawsNothing) {
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextFillPath(ctx);
    CGContextStrokePath(ctx);
    EXPECT_EQ(at(50, 50), kClear);
}

TEST_F(Canvas, LinearGradientRunsFromStartToEnd) {
    const CGFloat comps[] = {1, 0, 0, 1, 0, 0, 1, 1};
    Ref space = CGColorSpaceCreateDeviceRGB();
    auto g = CGGradientCreateWithColorComponents(space, comps, nullptr, 2);
    ASSERT_TRUE(g);
    CGContextDrawLinearGradient(ctx, g, CGPointMake(0, 0), CGPointMake(100, 0), 0);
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
    CGContextDrawLinearGradient(ctx, g, CGPointMake(25, 0), CGPointMake(75, 0), 0);
    EXPECT_EQ(at(10, 50).a, 0);
    EXPECT_EQ(at(90, 50).a, 0);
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
    int a1 = at(61, 50).a, a2 = at(64, 50).a, a3 = at(68, 50).a, far = at(90, 50).a;
    EXPECT_GT(a1, a2);
    EXPECT_GT(a2, a3);
    EXPECT_GT(a3, 0);
    EXPECT_EQ(far, 0);
    EXPECT_EQ(at(61, 50).r, 0);  // the shadow is black
}

TEST_F(Canvas, ShadowOffsetIsUpInTheDefaultSpace) {
    Ref color = CGColorCreateGenericRGB(0, 0, 0, 1);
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
    CGContextSetInterpolationQuality(ctx, kCGInterpolationNone);
    CGContextClipToMask(ctx, CGRectMake(0, 0, 100, 100), mask);
    fillAll(1, 0, 0);
    EXPECT_EQ(at(25, 75), kRed);    // top-left of the mask image is at the top
    EXPECT_EQ(at(75, 25), kRed);
    EXPECT_EQ(at(75, 75), kClear);
    EXPECT_EQ(at(25, 25), kClear);
}

TEST_F(Canvas, AlphaAndTransparencyLayer) {
    CGContextSetAlpha(ctx, 0.5);
    CGContextBeginTransparencyLayer(ctx, nullptr);
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, 60, 100));
    CGContextFillRect(ctx, CGRectMake(40, 0, 60, 100));  // overlap stays at the layer's alpha
    CGContextEndTransparencyLayer(ctx);
    EXPECT_NEAR(at(20, 50).a, 128, 2);
    EXPECT_NEAR(at(50, 50).a, 128, 2);
    EXPECT_EQ(at(50, 50).r, 255);
}

TEST_F(Canvas, DrawImageUprightAndScaled) {
    uint32_t px[2] = {0xFFFF0000u, 0xFF0000FFu};  // one column: red on top, blue below
    auto img = CGImageCreateWithARGB32(1, 2, px, 4);
    CGContextSetInterpolationQuality(ctx, kCGInterpolationNone);
    CGContextDrawImage(ctx, CGRectMake(0, 0, 100, 100), img);
    EXPECT_EQ(at(50, 80), kRed);
    EXPECT_EQ(at(50, 20), kBlue);
}

TEST_F(Canvas, CurrentPathIsKeptInUserSpace) {
    CGContextTranslateCTM(ctx, 10, 20);
    CGContextMoveToPoint(ctx, 1, 2);
    CGContextAddLineToPoint(ctx, 5, 6);
    CGContextScaleCTM(ctx, 2, 2);  // the path stays where it was drawn
    EXPECT_EQ(CGContextGetPathCurrentPoint(ctx), CGPointMake(2.5, 3));
    auto path = CGContextCopyPath(ctx);
    ASSERT_TRUE(path);
    auto expected = CGPathCreateMutable();
    CGPathMoveToPoint(expected, nullptr, 0.5, 1);
    CGPathAddLineToPoint(expected, nullptr, 2.5, 3);
    EXPECT_TRUE(CGPathEqualToPath(path, expected));
    CGContextBeginPath(ctx);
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
    CGContextFillRect(ctx, CGRectMake(10.5, 10, 10, 10));
    EXPECT_GT(at(10, 15).a, 0);
    EXPECT_LT(at(10, 15).a, 255);
    CGContextClearRect(ctx, CGRectMake(0, 0, 100, 100));
    CGContextSetShouldAntialias(ctx, false);
    CGContextFillRect(ctx, CGRectMake(10.5, 10, 10, 10));
    int a = at(10, 15).a;
    EXPECT_TRUE(a == 0 || a == 255) << a;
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
        std::vector<uint8_t> mem(4 * 4 * 4, 7);
        Ref space = CGColorSpaceCreateDeviceRGB();
        auto ctx = CGBitmapContextCreate(mem.data(), 4, 4, 8, 16, space, c.info);
        ASSERT_TRUE(ctx) << c.info;
        EXPECT_EQ(CGBitmapContextGetData(ctx), mem.data());
        CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
        CGContextFillRect(ctx, CGRectMake(0, 0, 4, 4));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mem[20 + i], c.want[i]) << c.info << " byte " << i;
        Ref image = CGBitmapContextCreateImage(ctx);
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
    EXPECT_EQ(grey[7 * 8], 255);
    EXPECT_EQ(grey[0], 0);
    auto a = CGBitmapContextCreate(nullptr, 8, 8, 8, 0, nullptr, kCGImageAlphaOnly);
    ASSERT_TRUE(a);
    CGContextSetGrayFillColor(a, 0, 0.5);
    CGContextFillRect(a, CGRectMake(0, 0, 8, 8));
    EXPECT_NEAR(static_cast<uint8_t*>(CGBitmapContextGetData(a))[0], 128, 1);
}

TEST(CGBitmapContext, RefusesWhatCannotBeMade) {
    auto rgb = CGColorSpaceCreateDeviceRGB();
    auto cmyk = CGColorSpaceCreateDeviceCMYK();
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
    for (auto& c : cases) EXPECT_FALSE(CGBitmapContextCreate(nullptr, c.w, c.h, c.bpc, c.bpr, c.space, c.info)) << c.why;
    // Every call accepts a nil context.
    CGContextFillRect(nullptr, CGRectMake(0, 0, 1, 1));
    CGContextFillPath(nullptr);
    CGContextRestoreGState(nullptr);
    CGContextClipToMask(nullptr, CGRectZero, nullptr);
    EXPECT_FALSE(CGBitmapContextCreateImage(nullptr));
    EXPECT_FALSE(CGContextCopyPath(nullptr));
}

}  // namespace
