// Recording contexts draw what bitmap contexts draw and tell where their drawing reached; image
// windows stand for the whole image they are a band of: the same drawing is made both ways and the
// pixels compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "Foundation/NSString.h"

namespace {

constexpr uint32_t kContextNative = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host;
constexpr size_t kWidth = 300, kHeight = 60;

using Drawing = std::function<void(CGContextRef)>;

// A small opaque image: a red left half and a blue right half.
Ref<CGImage> halves() {
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> c = CGBitmapContextCreate(nullptr, 8, 4, 8, 0, rgb, kContextNative);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(4, 0, 4, 4));
    return CGBitmapContextCreateImage(c);
}

// The drawing made in a bitmap context and in a recording context of the same size.
Ref<CGImage> drawnInBitmap(const Drawing& draw) {
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> c = CGBitmapContextCreate(nullptr, kWidth, kHeight, 8, 0, rgb, kContextNative);
    draw(c);
    return CGBitmapContextCreateImage(c);
}
Ref<CGContext> recorded(const Drawing& draw) {
    Ref<CGContext> c = CGRecordingContextCreate(kWidth, kHeight);
    if (c) draw(c);
    return c;
}

// The first pixel where two images differ by more than `levels` in a channel ("" where none does).
std::string firstDifference(CGImage* a, CGImage* b, int levels = 0) {
    if (!a || !b) return "missing image";
    if (a->width() != b->width() || a->height() != b->height())
        return "sizes " + std::to_string(a->width()) + "x" + std::to_string(a->height()) + " and " +
               std::to_string(b->width()) + "x" + std::to_string(b->height());
    for (size_t y = 0; y < a->height(); ++y)
        for (size_t x = 0; x < a->width(); ++x) {
            uint32_t p = a->pixel(x, y), q = b->pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > levels)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

struct Case {
    const char* name;
    Drawing draw;
    CGRect ink;  // the pixels the drawing reaches, to a pixel (null: nothing)
};

// Drawings near the left edge, in the middle, across the whole width, with clips, shadows, alpha,
// images and transparency layers.
std::vector<Case> cases() {
    return {
        {"nothing", [](CGContextRef) {}, CGRectNull},
        {"a rectangle at the left",
         [](CGContextRef c) {
             CGContextSetRGBFillColor(c, 1, 0, 0, 1);
             CGContextFillRect(c, CGRectMake(2.5, 10.25, 30, 20.5));
         },
         CGRectMake(2, 29, 31, 21)},
        {"a stroked line in the middle",
         [](CGContextRef c) {
             CGContextSetRGBStrokeColor(c, 0, 0.5, 1, 0.8);
             CGContextSetLineWidth(c, 1.5);
             CGContextMoveToPoint(c, 100.3, 5);
             CGContextAddLineToPoint(c, 140.7, 50);
             CGContextStrokePath(c);
         },
         CGRectMake(99, 9, 43, 47)},
        {"a shadowed rectangle",
         [](CGContextRef c) {
             CGContextSetShadowWithColor(c, CGSizeMake(4, -4), 3, nullptr);
             CGContextSetRGBFillColor(c, 0, 1, 0, 1);
             CGContextFillRect(c, CGRectMake(20, 20, 40, 20));
         },
         CGRectMake(20, 20, 44, 24)},
        {"an image under a clip and alpha",
         [](CGContextRef c) {
             CGContextClipToRect(c, CGRectMake(10, 5, 50, 30));
             CGContextSetAlpha(c, 0.5);
             Ref<CGImage> image = halves();
             CGContextDrawImage(c, CGRectMake(0, 0, 80, 40), image);
         },
         CGRectMake(10, 25, 50, 30)},
        {"a transparency layer",
         [](CGContextRef c) {
             CGContextSetAlpha(c, 0.6);
             CGContextBeginTransparencyLayer(c, nullptr);
             CGContextSetRGBFillColor(c, 0, 0, 1, 1);
             CGContextFillRect(c, CGRectMake(10, 10, 30, 30));
             CGContextFillRect(c, CGRectMake(25, 25, 30, 30));
             CGContextEndTransparencyLayer(c);
         },
         CGRectMake(0, 0, kWidth, kHeight)},
    };
}

TEST(RecordingContext, DrawsAsABitmapContextAndTellsWhereTheDrawingReached) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        Ref<CGImage> expected = drawnInBitmap(k.draw);
        Ref<CGContext> c = recorded(k.draw);
        ASSERT_TRUE(c);
        Ref<CGImage> whole = CGBitmapContextCreateImage(c);
        EXPECT_EQ(firstDifference(expected, whole), "") << "the record made into the whole image";
        EXPECT_EQ(CGBitmapContextGetData(c), nullptr) << "a recording has no pixels to hand out";
        CGRect ink = CGRecordingContextGetInkBounds(c);
        if (CGRectIsNull(k.ink)) {
            EXPECT_TRUE(CGRectIsNull(ink));
            continue;
        }
        // The ink holds every pixel drawn on (bar the antialiased edge: a pixel around it) ...
        CGRect around = CGRectInset(CGRectIntegral(ink), -1, -1);
        for (size_t y = 0; y < kHeight; ++y)
            for (size_t x = 0; x < kWidth; ++x)
                if (expected->pixel(x, y) >> 24) {
                    ASSERT_TRUE(CGRectContainsPoint(around, CGPointMake(x + 0.5, y + 0.5))) << x << "," << y;
                }
        // ... and no more than the drawing's own extent.
        EXPECT_TRUE(CGRectContainsRect(CGRectInset(k.ink, -1, -1), ink)) << NSStringFromCGRect(ink)->utf8();
    }
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> bitmap = CGBitmapContextCreate(nullptr, 4, 4, 8, 0, rgb, kContextNative);
    EXPECT_TRUE(CGRectIsNull(CGRecordingContextGetInkBounds(bitmap))) << "only a recording measures its ink";
    EXPECT_FALSE(CGRecordingContextCreate(0, 10));
}

// The part [x0, x1) x [y0, y1) of an image (pixel columns and rows from the top left), as a window.
Ref<CGImage> windowOf(CGImage* whole, size_t x0, size_t x1, size_t y0, size_t y1) {
    Ref<CGImage> part = CGImageCreateWithImageInRect(whole, CGRectMake(double(x0), double(y0), double(x1 - x0), double(y1 - y0)));
    Ref<CGImage> window = CGImageCreateWithARGB32(part->width(), part->height(), part->pixelData(), part->width() * 4,
                                                  part->alphaInfo());
    EXPECT_TRUE(CGImageSetWindowPlacement(window, {x0, y0, whole->width(), whole->height()}));
    return window;
}

// The window [x0, x1) x [y0, y1) of the whole image drawn in several ways, against the whole image.
void windowDrawsAsTheWholeImage(CGImage* whole, size_t x0, size_t x1, size_t y0, size_t y1);

// A window drawn as the whole image, where the window alone is painted (plain blending, at a
// scale and an offset of a fraction of a pixel) and where the whole image is made first (another
// blend mode, a scale far below one); windows of columns (a label's text) and of rows (a picker's
// selection band).
TEST(RecordingContext, WindowDrawsAsTheWholeImage) {
    struct Kind {
        const char* name;
        Drawing mark;
        size_t x0, x1, y0, y1;  // the window: 8 transparent pixels beyond the marks
    };
    const Kind kinds[] = {
        {"columns",
         [](CGContextRef c) {
             CGContextSetRGBFillColor(c, 0.9, 0.2, 0.1, 0.7);
             CGContextFillRect(c, CGRectMake(3, 3, 40.5, 50));
             CGContextSetRGBFillColor(c, 0.1, 0.2, 0.9, 1);
             CGContextFillRect(c, CGRectMake(20, 20, 10, 10));
         },
         0, 64, 0, kHeight},
        {"rows",
         [](CGContextRef c) {  // rows 20 to 36.5 from the top, across
             CGContextSetRGBFillColor(c, 0.5, 0.5, 0.6, 0.3);
             Ref<CGPath> band = CGPathCreateWithRoundedRect(CGRectMake(8, 23.5, kWidth - 16, 16.5), 6, 6, nullptr);
             CGContextAddPath(c, band);
             CGContextFillPath(c);
         },
         0, kWidth, 12, 48},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Ref<CGImage> whole = drawnInBitmap(kind.mark);
        windowDrawsAsTheWholeImage(whole, kind.x0, kind.x1, kind.y0, kind.y1);
    }
}

void windowDrawsAsTheWholeImage(CGImage* whole, size_t x0, size_t x1, size_t y0, size_t y1) {
    Ref<CGImage> window = windowOf(whole, x0, x1, y0, y1);
    CGImageWindowPlacement placement;
    ASSERT_TRUE(CGImageGetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.x, x0);
    EXPECT_EQ(placement.y, y0);
    EXPECT_EQ(placement.fullWidth, kWidth);
    EXPECT_EQ(placement.fullHeight, kHeight);
    Ref<CGImage> made = CGImageCreateFromWindow(window);
    EXPECT_EQ(firstDifference(whole, made), "") << "the whole image made from the window";
    struct Target {
        const char* name;
        CGRect rect;
        CGBlendMode blend;
    };
    const Target targets[] = {
        {"pixel for pixel", CGRectMake(0, 0, kWidth, kHeight), kCGBlendModeNormal},
        {"a third of a pixel off", CGRectMake(10.33, 4.67, kWidth, kHeight), kCGBlendModeNormal},
        {"scaled up", CGRectMake(-5, 0, kWidth * 1.7, kHeight * 1.7), kCGBlendModeNormal},
        {"scaled down", CGRectMake(0, 0, kWidth * 0.6, kHeight * 0.6), kCGBlendModeNormal},
        {"scaled far down", CGRectMake(0, 0, kWidth * 0.1, kHeight * 0.1), kCGBlendModeNormal},
        {"copied over the destination", CGRectMake(0, 0, kWidth, kHeight), kCGBlendModeCopy},
    };
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        Ref<CGImage> drawn[2];
        for (int i = 0; i < 2; ++i) {
            Ref<CGContext> c = CGBitmapContextCreate(nullptr, 520, 120, 8, 0, rgb, kContextNative);
            CGContextSetRGBFillColor(c, 0.3, 0.8, 0.3, 1);  // a background the copy must clear
            CGContextFillRect(c, CGRectMake(0, 0, 520, 120));
            CGContextSetBlendMode(c, t.blend);
            if (i == 0) CGContextDrawImage(c, t.rect, whole);
            else CGContextDrawImageWindow(c, t.rect, window);
            drawn[i] = CGBitmapContextCreateImage(c);
        }
        EXPECT_EQ(firstDifference(drawn[0], drawn[1]), "");
    }
}

// A context that measures ink alone counts rectangles given in user space as drawn: through its
// transform, grown by an outline's reach, within its clip and its pixels, together with what is
// drawn into it; it makes no image.
TEST(RecordingContext, InkContextCountsRectanglesWhereDrawingWouldReach) {
    struct InkCase {
        const char* name;
        Drawing prepare;  // before the rectangle is added
        CGRect rect;
        CGFloat strokeWidth;
        CGRect ink;  // device pixels, rows from the top
    };
    const InkCase cases[] = {
        {"user space upwards", [](CGContextRef) {}, CGRectMake(10, 5, 20, 10), 0, CGRectMake(10, 45, 20, 10)},
        {"flipped and scaled as views draw",
         [](CGContextRef c) {
             CGContextTranslateCTM(c, 0, kHeight);
             CGContextScaleCTM(c, 2, -2);
         },
         CGRectMake(10, 5, 20, 10), 0, CGRectMake(20, 10, 40, 20)},
        {"an outline's reach at the miter limit", [](CGContextRef) {}, CGRectMake(100, 20, 20, 10), 2,
         CGRectMake(90, 20, 40, 30)},
        {"an outline's reach at a lower miter limit", [](CGContextRef c) { CGContextSetMiterLimit(c, 2); },
         CGRectMake(100, 20, 20, 10), 2, CGRectMake(98, 28, 24, 14)},
        {"within the clip", [](CGContextRef c) { CGContextClipToRect(c, CGRectMake(0, 0, 15, kHeight)); },
         CGRectMake(10, 5, 20, 10), 0, CGRectMake(10, 45, 5, 10)},
        {"within the context's pixels", [](CGContextRef) {}, CGRectMake(-10, 50, 30, 30), 0, CGRectMake(0, 0, 20, 10)},
        {"with a drawing recorded",
         [](CGContextRef c) {
             CGContextSetRGBFillColor(c, 1, 0, 0, 1);
             CGContextFillRect(c, CGRectMake(200, 40, 10, 10));
         },
         CGRectMake(10, 5, 20, 10), 0, CGRectMake(10, 10, 200, 45)},
        {"outside everything", [](CGContextRef) {}, CGRectMake(400, 5, 20, 10), 0, CGRectNull},
    };
    for (const InkCase& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<CGContext> c = CGRecordingContextCreateForInk(kWidth, kHeight);
        ASSERT_TRUE(c);
        k.prepare(c);
        ASSERT_TRUE(CGRecordingContextTakesInk(c));
        EXPECT_TRUE(CGRecordingContextAddInk(c, k.rect, k.strokeWidth));
        CGRect ink = CGRecordingContextGetInkBounds(c);
        if (CGRectIsNull(k.ink)) {
            EXPECT_TRUE(CGRectIsNull(ink)) << NSStringFromCGRect(ink)->utf8();
        } else {
            EXPECT_TRUE(CGRectEqualToRect(ink, k.ink)) << NSStringFromCGRect(ink)->utf8();
        }
        EXPECT_FALSE(CGBitmapContextCreateImage(c)) << "it keeps no image";
    }
    // Where the drawing would go elsewhere, or the context keeps what is drawn, the caller draws.
    const std::pair<const char*, std::function<Ref<CGContext>()>> refusing[] = {
        {"a recording context", [] { return CGRecordingContextCreate(kWidth, kHeight); }},
        {"a bitmap context",
         [] {
             Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
             return CGBitmapContextCreate(nullptr, kWidth, kHeight, 8, 0, rgb, kContextNative);
         }},
        {"a shadow set",
         [] {
             Ref<CGContext> c = CGRecordingContextCreateForInk(kWidth, kHeight);
             CGContextSetShadow(c, CGSizeMake(3, 3), 2);
             return c;
         }},
        {"in a transparency layer",
         [] {
             Ref<CGContext> c = CGRecordingContextCreateForInk(kWidth, kHeight);
             CGContextBeginTransparencyLayer(c, nullptr);
             return c;
         }},
    };
    for (const auto& [name, make] : refusing) {
        SCOPED_TRACE(name);
        Ref<CGContext> c = make();
        ASSERT_TRUE(c);
        EXPECT_FALSE(CGRecordingContextTakesInk(c));
        EXPECT_FALSE(CGRecordingContextAddInk(c, CGRectMake(10, 5, 20, 10)));
        EXPECT_TRUE(CGRectIsNull(CGRecordingContextGetInkBounds(c)));
    }
}

TEST(RecordingContext, PlainImagesAreNoWindowsAndWindowsHoldTheirPlacement) {
    Ref<CGImage> image = halves();
    EXPECT_FALSE(CGImageGetWindowPlacement(image, nullptr));
    Ref<CGImage> same = CGImageCreateFromWindow(image);
    EXPECT_EQ(same.get(), image.get());
    EXPECT_FALSE(CGImageCreateFromWindow(nullptr));
    EXPECT_FALSE(CGImageSetWindowPlacement(image, {1, 0, 8, 4})) << "8 columns from the second do not fit 8 wide";
    EXPECT_FALSE(CGImageSetWindowPlacement(image, {0, 1, 8, 4}));
    EXPECT_FALSE(CGImageGetWindowPlacement(image, nullptr)) << "a refused placement leaves a plain image";
    EXPECT_TRUE(CGImageSetWindowPlacement(image, {4, 0, 12, 4}));
    Ref<CGImage> whole = CGImageCreateFromWindow(image);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width(), 12u);
    EXPECT_EQ(CGImageGetPixelRGBA(whole, 0, 0).a, 0) << "transparent left of the window";
    EXPECT_EQ(CGImageGetPixelRGBA(whole, 4, 0), (CGPixelRGBA{255, 0, 0, 255}));
    EXPECT_EQ(CGImageGetPixelRGBA(whole, 11, 3), (CGPixelRGBA{0, 0, 255, 255}));
}

}  // namespace

namespace {

// Large bitmaps reuse the memory of freed ones; a new context is transparent all over whatever the
// last one drew where, though only the pages it wrote are cleared.
// A bitmap from heap memory that other code wrote and freed (beyond any bitmap's before, where only
// the pages written are cleared) starts transparent.
TEST(BitmapMemory, HeapMemoryWrittenByOtherCodeStartsTransparent) {
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    for (size_t side : {100, 200, 300}) {  // 40 KB to 360 KB
        SCOPED_TRACE(side);
        size_t bytes = side * side * 4;
        // Written on every other page, the way a partly drawn bitmap leaves its memory.
        auto* dirty = static_cast<unsigned char*>(std::malloc(bytes));
        ASSERT_TRUE(dirty);
        for (size_t i = 0; i < bytes; i += 8192) std::memset(dirty + i, 0xAB, std::min<size_t>(4096, bytes - i));
        std::free(dirty);
        Ref<CGContext> c = CGBitmapContextCreate(nullptr, side, side, 8, 0, rgb, kContextNative);
        auto* words = static_cast<const uint32_t*>(CGBitmapContextGetData(c));
        size_t written = 0;
        for (size_t i = 0; i < side * side; ++i) written += words[i] != 0;
        EXPECT_EQ(written, 0u);
    }
}

TEST(BitmapMemory, ReusedMemoryStartsTransparent) {
    struct Size {
        const char* name;
        size_t side;
        bool pooled;  // kept for reuse when freed (else the heap's)
    };
    const Size sizes[] = {
        {"1.6 MB, kept when freed", 640, true},
        {"160 KB from the heap, cleared where written", 200, false},
        {"6 KB from the heap", 40, false},
    };
    struct Case {
        const char* name;
        std::function<void(CGContextRef, double side)> draw;
    };
    const Case cases[] = {
        {"a band of rows at the top", [](CGContextRef c, double side) { CGContextFillRect(c, CGRectMake(0, side - 40, side, 40)); }},
        {"a band of rows at the bottom", [](CGContextRef c, double side) { CGContextFillRect(c, CGRectMake(0, 0, side, 3)); }},
        {"single pixels here and there",
         [](CGContextRef c, double side) {
             for (double i = 0; i < side; i += 97) CGContextFillRect(c, CGRectMake(i, i, 1, 1));
         }},
        {"everything", [](CGContextRef c, double side) { CGContextFillRect(c, CGRectMake(0, 0, side, side)); }},
    };
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    for (const Size& size : sizes)
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(size.name) + ": " + k.name);
            size_t side = size.side;
            void* before = nullptr;
            {
                Ref<CGContext> c = CGBitmapContextCreate(nullptr, side, side, 8, 0, rgb, kContextNative);
                before = CGBitmapContextGetData(c);
                CGContextSetRGBFillColor(c, 0.2, 0.4, 0.6, 1);
                k.draw(c, double(side));
            }
            Ref<CGContext> again = CGBitmapContextCreate(nullptr, side, side, 8, 0, rgb, kContextNative);
            auto* words = static_cast<const uint32_t*>(CGBitmapContextGetData(again));
            if (size.pooled) {
                ASSERT_EQ(static_cast<const void*>(words), before) << "the freed memory is reused";
            }
            size_t written = 0;
            for (size_t i = 0; i < side * side; ++i) written += words[i] != 0;
            EXPECT_EQ(written, 0u);
        }
}

}  // namespace
