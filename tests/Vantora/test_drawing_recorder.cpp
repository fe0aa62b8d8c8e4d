// The drawing recorder: states, save and restore, clips, descriptions, and a custom drawing made
// with the toolkit recorded through the Core Graphics hooks.
#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Drawing/KZTCoreGraphicsHooks.h"
#include "Drawing/KZTDrawingRecorder.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Foundation/NSData.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "Vantora/fixtures/KeyedArchiveReader.h"

namespace {

// The recorder's objects go through the project's own encoder and are parsed back, so the tests
// compare what a document would hold. Exceptions are off in the parse: a null or malformed text
// gives a discarded value instead of a throw.
nlohmann::json json(const Ref<objc_object>& object) {
    Ref<NSString> text = kzt_encodedStringFromJSONObject(object);
    return nlohmann::json::parse(text ? text->utf8() : "", nullptr, false);
}

// Encodes the recorder's sequence afresh on each call. The recorder holds it statically, so it can
// be read after recording has stopped, which is when most tests here read it.
nlohmann::json sequence() { return json(KZTDrawingRecorder::drawingSequenceDescription()); }

// Null data and zero bytes per row leave the allocation and the row length to Core Graphics. The
// tests that use this canvas look at the recorder's state, not at pixels, so its small size does
// not matter.
Ref<CGContext> canvas(size_t side = 10) {
    Ref space = CGColorSpaceCreateDeviceRGB();
    return CGBitmapContextCreate(nullptr, side, side, 8, 0, space,
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

// The points of the elements of an archived path, flattened (x, y, x, y, ...).
std::vector<double> pathPoints(const nlohmann::json& encoded) {
    // The encoded path is a keyed archive; the element bytes sit under its root object as hex
    // text.
    nlohmann::json archive = testsupport::readKeyedArchive(encoded.get<std::string>());
    std::vector<uint8_t> bytes = testsupport::bytesFromHex(archive["root"]["UIBezierPathCGPathDataKey"]["$bytes"]);
    std::vector<double> out;
    size_t i = 0;
    // Each element is one type byte followed by its points, two 8-byte doubles per point. A move
    // or a line takes 1 + 16 = 17 bytes and gives two numbers; a close is its type byte alone and
    // gives none.
    while (i < bytes.size()) {
        int n = CGPath::pointCount(CGPathElementType(bytes[i++]));
        // The bound on i keeps the copy inside the buffer when the data ends in the middle of a
        // point.
        for (int p = 0; p < 2 * n && i + 8 <= bytes.size(); ++p, i += 8) {
            double v;
            // Copied rather than cast, because the type bytes leave the doubles at unaligned
            // offsets.
            std::memcpy(&v, &bytes[i], 8);
            out.push_back(v);
        }
    }
    return out;
}

// What a fresh state describes, apart from "path", which the test checks on its own. The empty
// clip list is spelled as json::array() because empty braces would make a null, which does not
// compare equal to an empty array.
const nlohmann::json kDefaults = {
    {"text", nullptr},          {"pathDrawingMode", 0},        {"lineWidth", 1.0},
    {"lineJoin", 0},            {"lineCap", 0},                {"strokeColor", {0, 0, 0, 1}},
    {"fillColor", {0, 0, 0, 1}}, {"blendMode", 0},             {"shouldAntialias", true},
    {"allowsAntialiasing", true}, {"affineTransform", "[1, 0, 0, 1, 0, 0]"}, {"clippingStateArray", nlohmann::json::array()},
    {"flatness", 0.6},          {"miterLimit", 10.0},          {"alpha", 1.0},
    {"colorRenderingIntent", 0},
};

}  // namespace

TEST(KZTDrawingRecorder, NewStateDescribesTheDefaults) {
    Ref<CGContext> c = canvas();
    KZTDrawingRecorder::initDrawingRecording(c);
    Ref bezierPath = UIBezierPath::bezierPathWithRect(CGRectMake(1, 2, 3, 4));
    // Mode 0 is also the default, so setting the path leaves each entry of kDefaults as it was.
    KZTDrawingRecorder::currentDrawing()->setPath(bezierPath, 0);
    KZTDrawingRecorder::addCurrentDrawing();
    KZTDrawingRecorder::stopDrawingRecording();

    nlohmann::json s = sequence();
    ASSERT_EQ(s.size(), 1u) << s.dump();
    nlohmann::json d = s[0];
    // The 16 keys of kDefaults and "path"; a key added to the description fails here even if its
    // value is right.
    EXPECT_EQ(d.size(), 17u);
    ASSERT_TRUE(d["path"].is_string());
    // The rectangle at (1, 2) of size 3 by 4 runs to x = 1 + 3 = 4 and y = 2 + 4 = 6; its corners
    // come out in drawing order, starting at the origin.
    EXPECT_EQ(pathPoints(d["path"]), (std::vector<double>{1, 2, 4, 2, 4, 6, 1, 6}));
    for (auto& [key, value] : kDefaults.items()) EXPECT_EQ(d[key], value) << key;
}

TEST(KZTDrawingRecorder, SaveAndRestoreBracketAState) {
    Ref<CGContext> c = canvas();
    KZTDrawingRecorder::initDrawingRecording(c);
    KZTDrawingRecorder::saveCurrentState();
    // Held by a reference of its own, so the state can still be changed through it after it was
    // added to the sequence.
    Ref<KZTDrawing> state = KZTDrawingRecorder::currentDrawing();
    state->setLineWidth(3);
    Ref color = UIColor::colorWithRed(1, 0, 0, 1);
    state->setFillColor(color);
    Ref bezierPath = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 1, 1));
    state->setPath(bezierPath, 0);
    KZTDrawingRecorder::addCurrentDrawing();
    state->setLineWidth(5);  // later changes do not alter what was added
    // Brings back the state from before the save: the second drawing has line width 1 and black
    // fill again, not 3 and red.
    KZTDrawingRecorder::restoreState();
    Ref bezierPath2 = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 2, 2));
    KZTDrawingRecorder::currentDrawing()->setPath(bezierPath2, 2);
    KZTDrawingRecorder::addCurrentDrawing();

    // Nothing left to restore: the log line, the state stays.
    objc::log::clear();
    // The one save has already been matched, so the next restore finds nothing to go back to and
    // must leave this same object current.
    Ref<KZTDrawing> before = KZTDrawingRecorder::currentDrawing();
    KZTDrawingRecorder::restoreState();
    EXPECT_TRUE(objc::log::contains("Error, kzt_currentState is nil"));
    EXPECT_EQ(KZTDrawingRecorder::currentDrawing(), before.get());
    KZTDrawingRecorder::stopDrawingRecording();

    nlohmann::json s = sequence();
    ASSERT_EQ(s.size(), 2u);
    // 3, the width at the moment of adding, and not the 5 set on the same object afterwards.
    EXPECT_EQ(s[0]["lineWidth"], 3.0);
    EXPECT_EQ(s[0]["fillColor"], nlohmann::json({1, 0, 0, 1}));
    EXPECT_EQ(s[1]["lineWidth"], 1.0);
    EXPECT_EQ(s[1]["fillColor"], nlohmann::json({0, 0, 0, 1}));
    EXPECT_EQ(s[1]["pathDrawingMode"], 2);
}

TEST(KZTDrawingRecorder, CopyTakesTheStateButNotTheDrawing) {
    // The values set below differ from the defaults, so a property the copy forgets shows up as a
    // difference from the original.
    Ref<KZTDrawing> d = KZTDrawing::make();
    d->setLineWidth(2);
    d->setLineJoin(1);
    d->setLineCap(2);
    d->setMiterLimit(3);
    d->setFlatness(0.1);
    d->setAlpha(0.5);
    d->setBlendMode(3);
    d->setColorRenderingIntent(4);
    d->setShouldAntialias(false);
    d->setAllowsAntialiasing(false);
    d->setAffineTransform(CGAffineTransformMakeScale(2, 3));
    Ref color = UIColor::colorWithWhite(0.5, 1);
    d->setStrokeColor(color);
    Ref bezierPath = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 1, 1));
    d->setPath(bezierPath, 1);
    Ref text = NSArray::of("{{0, 0}, {1, 1}}"_ns);
    Ref clip = KZTClipState::make(nil, false, text, nil);
    d->addClip(clip);

    Ref<KZTDrawing> copy = KZTDrawingRecorder::drawingFromDrawing(d);
    nlohmann::json original = json(d->objectDescription());
    nlohmann::json copied = json(copy->objectDescription());
    for (const char* key : {"lineWidth", "lineJoin", "lineCap", "miterLimit", "flatness", "alpha", "blendMode",
                            "colorRenderingIntent", "shouldAntialias", "allowsAntialiasing", "affineTransform",
                            "strokeColor", "fillColor", "clippingStateArray"})
        EXPECT_EQ(copied[key], original[key]) << key;
    // The path and its mode 1 belong to the one drawing and are not carried over; a copied state
    // starts with no path and mode 0.
    EXPECT_TRUE(copied["path"].is_null());
    EXPECT_EQ(copied["pathDrawingMode"], 0);
    Ref clippingStateArray2 = copy->clippingStateArray();
    EXPECT_FALSE(objc::isKindOf<NSMutableArray>(clippingStateArray2));  // unchangeable copy
    // Compares the array objects, not their contents: the copy has its own, so a clip added to one
    // drawing does not appear in the other.
    EXPECT_NE(copy->clippingStateArray(), d->clippingStateArray());
}

// A drawing holds a path or a text, and the one set last wins. Setting nil is the exception: it
// empties its own slot and leaves the other alone.
TEST(KZTDrawingRecorder, TextAndPathReplaceEachOther) {
    Ref<KZTDrawing> d = KZTDrawing::make();
    Ref<UIBezierPath> path = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 1, 1));
    Ref text2 = NSAttributedString::attributedString("t"_ns);
    Ref<KZTTextDrawing> text =
        KZTTextDrawing::make(CGPointMake(1, 2), CGRectZero, text2, nil, 0);
    d->setPath(path, 2);
    d->setText(text);
    EXPECT_FALSE(d->path());
    EXPECT_EQ(d->text(), text.get());
    d->setPath(path, 1);
    EXPECT_FALSE(d->text());
    d->setText(nil);  // clears only the text
    EXPECT_EQ(d->path(), path.get());
    d->setText(text);
    d->setPath(nil, 0);  // clears only the path
    EXPECT_EQ(d->text(), text.get());
}

TEST(KZTDrawingRecorder, ClipsDescribeTheirKind) {
    Ref<CGImage> mask = CGImageCreateWithRGBA8(1, 1, std::vector<uint8_t>{255, 255, 255, 255}.data(), true);
    Ref<KZTDrawing> d = KZTDrawing::make();
    Ref point = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 2, 2));
    // A clip by path, with the even-odd flag on; rectangles and mask stay null in its description.
    d->addClip(KZTClipState::make(point, true, nil, nil));
    Ref text2 = NSArray::of("{{1, 2}, {3, 4}}"_ns);
    // A clip by rectangles and mask, without a path. Clips are described in the order they were
    // added.
    d->addClip(KZTClipState::make(nil, false, text2, mask));
    nlohmann::json clips = json(d->clippingArrayObjectDescription());
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_TRUE(clips[0]["clippingPath"].is_string());
    EXPECT_EQ(clips[0]["isEO"], true);
    EXPECT_TRUE(clips[0]["clippingRects"].is_null());
    EXPECT_TRUE(clips[0]["clippingMask"].is_null());
    EXPECT_TRUE(clips[1]["clippingPath"].is_null());
    EXPECT_EQ(clips[1]["clippingRects"], nlohmann::json({"{{1, 2}, {3, 4}}"}));
    // The mask is written as a base64 PNG. It is decoded and its pixel compared, so the check does
    // not depend on how the PNG was compressed.
    Ref<NSData> png = NSData::dataWithBase64EncodedString(clips[1]["clippingMask"].get<std::string>());
    ASSERT_TRUE(png);
    Ref image = ImageIODecode(png);
    EXPECT_EQ(CGImageGetPixelRGBA(image, 0, 0), (CGPixelRGBA{255, 255, 255, 255}));
}

TEST(KZTDrawingRecorder, FailedPNGEncodingGivesNoData) {
    Ref<CGImage> image = CGImageCreateWithRGBA8(1, 1, std::vector<uint8_t>{1, 2, 3, 255}.data(), true);
    // Encoding succeeds first, so the empty result further down comes from the forced failure and
    // not from the image.
    Ref<NSData> good = kzt_cgImageToData(image);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->isEqualToData(ImageIOEncodePNG(image)));

    objc::log::clear();
    objc_imageio_failNextFinalize(1);
    EXPECT_FALSE(kzt_cgImageToData(image));  // no truncated file is kept
    EXPECT_TRUE(objc::log::contains("Failed to write Image to destination"));
}

TEST(KZTDrawingRecorder, StopKeepsTheSequenceAndEndsRecording) {
    Ref<CGContext> c = canvas();
    KZTDrawingRecorder::initDrawingRecording(c);
    EXPECT_EQ(KZTDrawingRecorder::currentContext(), c.get());
    // The state is added although neither path nor text was set, so the sequence has one entry to
    // keep.
    KZTDrawingRecorder::addCurrentDrawing();
    KZTDrawingRecorder::stopDrawingRecording();
    EXPECT_FALSE(KZTDrawingRecorder::currentContext());
    EXPECT_FALSE(KZTDrawingRecorder::currentDrawing());

    objc::log::clear();
    KZTDrawingRecorder::addCurrentDrawing();
    EXPECT_TRUE(objc::log::contains("Error, kzt_currentState is nil"));
    // The add after the stop only logged: the count is still the 1 from before it.
    EXPECT_EQ(sequence().size(), 1u);

    // A new start begins a new sequence.
    KZTDrawingRecorder::initDrawingRecording(c);
    EXPECT_EQ(sequence().size(), 0u);
    KZTDrawingRecorder::stopDrawingRecording();
}

// The recorder refers to the context without owning it. Once the last outside reference goes, the
// context is freed and the recorder reports none; stopping must still work then.
TEST(KZTDrawingRecorder, ContextIsNotKeptAlive) {
    Ref<CGContext> c = canvas();
    Weak<CGContext> weak(c.get());
    KZTDrawingRecorder::initDrawingRecording(c);
    c = nil;
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(KZTDrawingRecorder::currentContext());
    KZTDrawingRecorder::stopDrawingRecording();
}

// A custom drawing made with the toolkit, as a view's drawRect: does, recorded through the hooks.
TEST(KZTDrawingRecorder, RecordsACustomToolkitDrawing) {
    // The hooks must be in place before the drawing below, since no path is handed to the recorder
    // directly in this test.
    kzt_hookCoreGraphics();
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 40), false, 1);
    CGContextRef c = UIGraphicsGetCurrentContext();
    // Recording is started on the context the toolkit calls below draw into.
    KZTDrawingRecorder::initDrawingRecording(c);

    UIColor::colorWithRed(0, 0, 1, 1)->setFill();
    UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 20, 20))->fill();

    Ref<UIBezierPath> line = UIBezierPath::bezierPath();
    line->moveToPoint(CGPointMake(0, 30));
    line->addLineToPoint(CGPointMake(40, 30));
    line->setLineWidth(4);
    UIColor::colorWithRed(1, 0, 0, 1)->setStroke();
    line->stroke();

    // The save goes through Core Graphics rather than saveCurrentState; the hook has to bracket
    // the recorder's state with it, or the clip and the grey would leak into the last drawing.
    CGContextSaveGState(c);
    Ref<UIBezierPath> clip = UIBezierPath::bezierPathWithRect(CGRectMake(20, 0, 20, 20));
    // Set before addClip, which is where the rule is read; the record shows it as "isEO".
    clip->setUsesEvenOddFillRule(true);
    clip->addClip();
    UIColor::colorWithWhite(0.5, 1)->setFill();
    UIRectFill(CGRectMake(0, 0, 40, 20));  // fills a rectangle without a path: no record
    UIBezierPath::bezierPathWithOvalInRect(CGRectMake(22, 2, 16, 16))->fill();
    CGContextRestoreGState(c);
    UIBezierPath::bezierPathWithRect(CGRectMake(0, 36, 4, 4))->fill();

    KZTDrawingRecorder::stopDrawingRecording();
    Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    nlohmann::json s = sequence();
    // Blue square, red line, grey oval and the last square; the rectangle fill adds nothing.
    ASSERT_EQ(s.size(), 4u) << s.dump();
    EXPECT_EQ(s[0]["fillColor"], nlohmann::json({0, 0, 1, 1}));
    EXPECT_EQ(s[0]["pathDrawingMode"], 0);
    EXPECT_EQ(pathPoints(s[0]["path"]), (std::vector<double>{0, 0, 20, 0, 20, 20, 0, 20}));
    EXPECT_EQ(s[1]["pathDrawingMode"], 2);
    EXPECT_EQ(s[1]["lineWidth"], 4.0);
    EXPECT_EQ(s[1]["strokeColor"], nlohmann::json({1, 0, 0, 1}));
    // A white of 0.5 is described by its red, green, blue and alpha components, the grey repeated
    // three times.
    EXPECT_EQ(s[2]["fillColor"], nlohmann::json({0.5, 0.5, 0.5, 1}));
    ASSERT_EQ(s[2]["clippingStateArray"].size(), 1u);
    EXPECT_EQ(s[2]["clippingStateArray"][0]["isEO"], true);
    EXPECT_EQ(pathPoints(s[2]["clippingStateArray"][0]["clippingPath"]),
              (std::vector<double>{20, 0, 40, 0, 40, 20, 20, 20}));
    // After the restore: the fill colour and clips of before the save.
    EXPECT_EQ(s[3]["fillColor"], nlohmann::json({0, 0, 1, 1}));
    EXPECT_EQ(s[3]["clippingStateArray"].size(), 0u);

    // The drawing itself is the platform's.
    Ref<CGImage> pixels = drawn->CGImage();
    EXPECT_EQ(CGImageGetPixelRGBA(pixels, 5, 5), (CGPixelRGBA{0, 0, 255, 255}));
    CGPixelRGBA grey = CGImageGetPixelRGBA(pixels, 30, 10);
    // 0.5 × 255 = 127.5, so either rounding is accepted.
    EXPECT_NEAR(grey.r, 128, 1);
    EXPECT_EQ(grey.a, 255);
    // The point lies in the clip (x from 20 to 40, y from 0 to 20) but outside the circle around
    // (30, 10) with radius 8, so only the rectangle fill can have painted it.
    EXPECT_EQ(CGImageGetPixelRGBA(pixels, 21, 1).a, 255);  // the rectangle fill reached the clipped area
    // The line at y = 30 is 4 wide and covers 28 to 32, so this pixel is inside the stroke.
    EXPECT_EQ(CGImageGetPixelRGBA(pixels, 10, 30).r, 255);
}
