// The Core Graphics call hooks: calls made from a separate shared object reach the replacements,
// which record during a recording of that context and always draw as the platform does; a library
// opened later is rebound as it loads.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Drawing/KZTCoreGraphicsHooks.h"
#include "Drawing/KZTDrawingRecorder.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Support/KZTRebind.h"

// The drawing library (tests/Vantora/fixtures/CGCaller), linked as an application's framework.
extern "C" {
void kzt_caller_fill_rect(CGContextRef c, CGRect r, CGColorRef color);
void kzt_caller_eo_fill_frame(CGContextRef c, CGRect outer, CGRect inner);
void kzt_caller_eo_clip_and_fill(CGContextRef c, CGRect outer, CGRect inner);
void kzt_caller_fill_current_path(CGContextRef c);
void kzt_caller_stroke_in_saved_state(CGContextRef c, CGFloat width);
void kzt_caller_clip_rects_and_mask(CGContextRef c, const CGRect* rects, size_t count, CGRect maskRect, CGImageRef mask);
}

namespace {

Ref<CGContext> canvas() {
    Ref space = CGColorSpaceCreateDeviceRGB();
    return CGBitmapContextCreate(nullptr, 20, 20, 8, 0, space,
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

std::vector<uint8_t> pixels(CGContextRef c) { Ref image = CGBitmapContextCreateImage(c);
return CGImageCopyRGBA8(image); }

// Alpha at (x, y) counted from the top row of the bitmap.
uint8_t alphaAt(CGContextRef c, size_t x, size_t y) {
    Ref image = CGBitmapContextCreateImage(c);
    return CGImageGetPixelRGBA(image, x, y).a;
}

nlohmann::json sequence() {
    Ref drawingSequenceDescription2 = KZTDrawingRecorder::drawingSequenceDescription();
    Ref<NSString> text = kzt_encodedStringFromJSONObject(drawingSequenceDescription2);
    return nlohmann::json::parse(text ? text->utf8() : "", nullptr, false);
}

// Records what `draw` does to a fresh canvas; returns the sequence.
template <class F>
nlohmann::json record(CGContextRef c, F&& draw) {
    KZTDrawingRecorder::initDrawingRecording(c);
    draw();
    KZTDrawingRecorder::stopDrawingRecording();
    return sequence();
}

}  // namespace

TEST(KZTCoreGraphicsHooks, CallsFromAnotherImageAreRecordedAndStillDraw) {
    kzt_hookCoreGraphics();
    void* realFill = dlsym(RTLD_DEFAULT, "CGContextFillPath");
    EXPECT_EQ(reinterpret_cast<void*>(kzt_originalCGContextFillPath), realFill);
    EXPECT_TRUE(kzt_originalCGContextClipToMask);

    Ref<CGContext> c = canvas();
    Ref<CGColor> green = CGColorCreateSRGB(0, 1, 0, 1);
    nlohmann::json s = record(c, [&] { kzt_caller_fill_rect(c, CGRectMake(0, 0, 10, 10), green); });
    ASSERT_EQ(s.size(), 1u) << s.dump();
    EXPECT_EQ(s[0]["pathDrawingMode"], 0);
    EXPECT_EQ(s[0]["fillColor"], nlohmann::json({0, 1, 0, 1}));
    EXPECT_TRUE(s[0]["path"].is_string());
    // The real fill ran: the bottom-left quarter (y up) is painted, the rest is not.
    EXPECT_EQ(alphaAt(c, 5, 15), 255);
    EXPECT_EQ(alphaAt(c, 15, 5), 0);
}

TEST(KZTCoreGraphicsHooks, WithoutRecordingDrawingIsThePlatformsAlone) {
    // The same drawing through the real functions and through the replacements, idle and recorded.
    auto draw = [](CGContextRef c) {
        kzt_caller_eo_fill_frame(c, CGRectMake(2, 2, 16, 16), CGRectMake(6, 6, 8, 8));
        kzt_caller_stroke_in_saved_state(c, 3);
    };
    Ref<CGContext> before = canvas();
    draw(before);  // before the installation, when this test runs in a process of its own
    kzt_hookCoreGraphics();
    Ref<CGContext> idle = canvas();
    Ref canvas2 = canvas();
    record(canvas2, [] {});  // an empty, finished recording
    draw(idle);
    EXPECT_EQ(pixels(idle), pixels(before));
    EXPECT_EQ(sequence().size(), 0u);

    Ref<CGContext> recorded = canvas();
    nlohmann::json s = record(recorded, [&] { draw(recorded); });
    EXPECT_EQ(pixels(recorded), pixels(before));
    EXPECT_EQ(s.size(), 3u);
}

TEST(KZTCoreGraphicsHooks, EvenOddFillAndClip) {
    kzt_hookCoreGraphics();
    Ref<CGContext> c = canvas();
    nlohmann::json s = record(c, [&] { kzt_caller_eo_fill_frame(c, CGRectMake(0, 0, 20, 20), CGRectMake(5, 5, 10, 10)); });
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["pathDrawingMode"], 1);
    EXPECT_EQ(alphaAt(c, 2, 2), 255);
    EXPECT_EQ(alphaAt(c, 10, 10), 0);  // the hole of an even-odd fill

    Ref<CGContext> clipped = canvas();
    s = record(clipped, [&] { kzt_caller_eo_clip_and_fill(clipped, CGRectMake(0, 0, 20, 20), CGRectMake(5, 5, 10, 10)); });
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0]["clippingStateArray"].size(), 1u);
    EXPECT_EQ(s[0]["clippingStateArray"][0]["isEO"], true);
    EXPECT_TRUE(s[0]["clippingStateArray"][0]["clippingPath"].is_string());
    EXPECT_TRUE(s[0]["clippingStateArray"][0]["clippingRects"].is_null());
    EXPECT_EQ(alphaAt(clipped, 2, 2), 255);
    EXPECT_EQ(alphaAt(clipped, 10, 10), 0);  // clipped even-odd
}

TEST(KZTCoreGraphicsHooks, StateCallsShapeTheRecords) {
    kzt_hookCoreGraphics();
    Ref<CGContext> c = canvas();
    nlohmann::json s = record(c, [&] { kzt_caller_stroke_in_saved_state(c, 3); });
    ASSERT_EQ(s.size(), 2u) << s.dump();
    EXPECT_EQ(s[0]["pathDrawingMode"], 2);
    EXPECT_EQ(s[0]["lineWidth"], 3.0);
    EXPECT_EQ(s[0]["lineJoin"], 1);
    EXPECT_EQ(s[0]["miterLimit"], 4.0);
    EXPECT_EQ(s[0]["shouldAntialias"], false);
    EXPECT_EQ(s[0]["allowsAntialiasing"], false);
    EXPECT_EQ(s[0]["colorRenderingIntent"], 3);
    // After the restore, the draw-path call with its own mode and the state of before the save.
    EXPECT_EQ(s[1]["pathDrawingMode"], 3);
    EXPECT_EQ(s[1]["lineWidth"], 1.0);
    EXPECT_EQ(s[1]["lineJoin"], 0);
    EXPECT_EQ(s[1]["shouldAntialias"], true);
    // The real state calls ran too.
    CGContextStateInfo info = CGContextGetStateInfo(c);
    EXPECT_EQ(info.lineWidth, 1.0);
    EXPECT_EQ(info.savedStates, 0u);
}

TEST(KZTCoreGraphicsHooks, RectangleAndMaskClips) {
    kzt_hookCoreGraphics();
    Ref<CGContext> c = canvas();
    const CGRect rects[] = {CGRectMake(0, 0, 10, 20), CGRectMake(12, 0, 8, 20)};
    Ref<CGImage> mask = CGImageCreateWithRGBA8(1, 1, std::vector<uint8_t>{255, 255, 255, 255}.data(), true);
    nlohmann::json s = record(c, [&] {
        kzt_caller_clip_rects_and_mask(c, rects, 2, CGRectMake(0, 0, 4, 4), mask);
        CGContextAddRect(c, CGRectMake(0, 0, 20, 20));
        CGContextFillPath(c);
    });
    ASSERT_EQ(s.size(), 1u);
    const nlohmann::json& clips = s[0]["clippingStateArray"];
    ASSERT_EQ(clips.size(), 3u) << clips.dump();
    EXPECT_EQ(clips[0]["clippingRects"], nlohmann::json({"{{0, 0}, {10, 20}}"}));
    EXPECT_EQ(clips[1]["clippingRects"], nlohmann::json({"{{0, 0}, {10, 20}}", "{{12, 0}, {8, 20}}"}));
    EXPECT_EQ(clips[2]["clippingRects"], nlohmann::json({"{{0, 0}, {4, 4}}"}));
    EXPECT_TRUE(clips[2]["clippingMask"].is_string());
    EXPECT_TRUE(clips[2]["clippingPath"].is_null());
    EXPECT_EQ(alphaAt(c, 1, 18), 255);  // inside every clip (bottom-left, y up)
    EXPECT_EQ(alphaAt(c, 8, 8), 0);     // outside the mask's rectangle
}

TEST(KZTCoreGraphicsHooks, NoPathOrAnotherContextRecordsNothing) {
    kzt_hookCoreGraphics();
    Ref<CGContext> c = canvas();
    Ref<CGContext> other = canvas();
    Ref<CGColor> red = CGColorCreateSRGB(1, 0, 0, 1);
    nlohmann::json s = record(c, [&] {
        kzt_caller_fill_current_path(c);  // no current path
        kzt_caller_fill_rect(other, CGRectMake(0, 0, 20, 20), red);
        CGContextSetLineWidth(other, 7);
    });
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(alphaAt(other, 10, 10), 255);
}

TEST(KZTCoreGraphicsHooks, SecondInstallationKeepsTheRealFunctions) {
    kzt_hookCoreGraphics();
    void* saved = reinterpret_cast<void*>(kzt_originalCGContextFillPath);
    ASSERT_TRUE(saved);
    kzt_hookCoreGraphics();
    EXPECT_EQ(reinterpret_cast<void*>(kzt_originalCGContextFillPath), saved);
    EXPECT_NE(saved, reinterpret_cast<void*>(&kzt_CGContextFillPath));

    Ref<CGContext> c = canvas();
    Ref<CGColor> blue = CGColorCreateSRGB(0, 0, 1, 1);
    nlohmann::json s = record(c, [&] { kzt_caller_fill_rect(c, CGRectMake(0, 0, 20, 20), blue); });
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(alphaAt(c, 10, 10), 255);
}

TEST(KZTCoreGraphicsHooks, ALibraryOpenedLaterIsRecordedFromItsFirstCall) {
    kzt_hookCoreGraphics();
    // A plain dlopen after the installation, not a bundle load: the library is rebound as it loads.
    void* handle = dlopen(KZT_CG_LATE_CALLER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto fillRect = reinterpret_cast<void (*)(CGContextRef, CGRect, CGColorRef)>(dlsym(handle, "kzt_caller_fill_rect"));
    ASSERT_TRUE(fillRect);
    ASSERT_NE(reinterpret_cast<void*>(fillRect), reinterpret_cast<void*>(&kzt_caller_fill_rect));  // its own copy

    Ref<CGContext> c = canvas();
    Ref<CGColor> red = CGColorCreateSRGB(1, 0, 0, 1);
    nlohmann::json s = record(c, [&] { fillRect(c, CGRectMake(0, 0, 10, 10), red); });
    ASSERT_EQ(s.size(), 1u) << s.dump();
    EXPECT_EQ(s[0]["pathDrawingMode"], 0);
    EXPECT_EQ(s[0]["fillColor"], nlohmann::json({1, 0, 0, 1}));
    EXPECT_EQ(alphaAt(c, 5, 15), 255);  // and it drew
    EXPECT_EQ(kzt_rebind_apply_to_new_images(), 0u);
}
