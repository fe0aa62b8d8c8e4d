// Finding where a label's text reaches: a recording made to find ink takes a rectangle from the
// text engine in place of the text, and that rectangle must hold every pixel the text draws (a
// backing store's window is cut to its columns) while staying close to it sideways. Each case draws into a
// recording that finds ink and into one that draws, with the same transform, and compares.
#include "UIKitFixture.h"
#include "support/TestNames.h"

#include <functional>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "CoreText/CTTextEngine.h"
#include "Foundation/NSValue.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSShadow.h"

namespace {

constexpr size_t kWidth = 900, kHeight = 300;
constexpr CGFloat kScale = 3;
// How far the rectangle may reach sideways beyond the drawn ink, in points: a point and a half on
// each side, more for outlines (their reach at the sharpest corners the miter limit allows).
constexpr CGFloat kSlackPoints = 1.5;

struct InkCase {
    const char* what;
    const char* text;
    std::function<void(NSMutableDictionary*, CTTextLayoutParams&)> apply;
    CGFloat outlinePoints = 0;  // the outline's line width, if any
};

void shadowed(NSMutableDictionary* a, CGSize offset) {
    Ref<NSShadow> shadow = NSShadow::shadow();
    shadow->setShadowOffset(offset);
    Ref<UIColor> green = UIColor::greenColor();
    shadow->setShadowColor(green);
    a->setObject(shadow, NSShadowAttributeName);
}

const InkCase kInkCases[] = {
    {"plain", "Hello world", [](NSMutableDictionary*, CTTextLayoutParams&) {}},
    {"outlined thickly with sharp corners", "VWMAW", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         a->setObject(NSNumber::numberWithInteger(12), NSStrokeWidthAttributeName);
     }, 12 * 24 / 100.0},
    {"filled and outlined", "Wave", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         a->setObject(NSNumber::numberWithInteger(-8), NSStrokeWidthAttributeName);
     }, 8 * 24 / 100.0},
    {"a shadow down and right", "Listen", [](NSMutableDictionary* a, CTTextLayoutParams&) { shadowed(a, CGSizeMake(6, 5)); }},
    {"a shadow up and left", "Listen", [](NSMutableDictionary* a, CTTextLayoutParams&) { shadowed(a, CGSizeMake(-7, -4)); }},
    {"underlined and struck through, outlined", "Paint", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         a->setObject(NSNumber::numberWithInteger(1), NSUnderlineStyleAttributeName);
         a->setObject(NSNumber::numberWithInteger(1), NSStrikethroughStyleAttributeName);
         a->setObject(NSNumber::numberWithInteger(3), NSStrokeWidthAttributeName);
     }, 3 * 24 / 100.0},
    {"a background", "  Plan  ", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         a->setObject(UIColor::yellowColor(), NSBackgroundColorAttributeName);
     }},
    {"raised", "Raised", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         a->setObject(NSNumber::numberWithInteger(9), NSBaselineOffsetAttributeName);
     }},
    {"spaced letters", "Jump", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         a->setObject(NSNumber::numberWithInteger(6), NSKernAttributeName);
     }},
    {"centred in a width", "Centre", [](NSMutableDictionary*, CTTextLayoutParams& p) {
         p.width = 250, p.alignment = NSTextAlignmentCenter;
     }},
    {"right aligned without wrapping", "Right", [](NSMutableDictionary*, CTTextLayoutParams& p) {
         p.width = 250, p.wraps = false, p.alignment = NSTextAlignmentRight;
     }},
    {"wrapped lines", "The quick brown fox jumps over the lazy dog", [](NSMutableDictionary*, CTTextLayoutParams& p) { p.width = 120; }},
    {"cut at the tail", "The quick brown fox jumps over the lazy dog", [](NSMutableDictionary*, CTTextLayoutParams& p) {
         p.width = 120, p.wraps = false, p.lineBreakMode = NSLineBreakByTruncatingTail;
     }},
    {"italic descenders", "gjpqy fff", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         a->setObject(UIFont::italicSystemFontOfSize(30), NSFontAttributeName);
     }},
};

// The pixels the text reached in a recording of the kind `make` makes, drawn at kScale in a
// downward-growing space from (12, 20) points.
CGRect inkOf(Ref<CGContext> (*make)(size_t, size_t), NSAttributedString* text, const CTTextLayoutParams& params) {
    Ref<CGContext> c = make(kWidth, kHeight);
    CGContextTranslateCTM(c, 0, double(kHeight));
    CGContextScaleCTM(c, kScale, -kScale);
    CTTextDraw(c, text, CGPointMake(12, 20), params);
    return CGRecordingContextGetInkBounds(c);
}

class TextInk : public ::testing::TestWithParam<InkCase> {};

TEST_P(TextInk, TheRectangleHoldsTheTextsInkAndStaysCloseToIt) {
    const InkCase& c = GetParam();
    Ref<NSMutableDictionary> attributes = NSMutableDictionary::dictionary();
    attributes->setObject(UIFont::systemFontOfSize(24), NSFontAttributeName);
    attributes->setObject(UIColor::redColor(), NSForegroundColorAttributeName);
    CTTextLayoutParams params;
    c.apply(attributes, params);
    Ref<NSString> words = NSString::stringWithFormat("%s", c.text);
    Ref<NSAttributedString> text = NSAttributedString::attributedString(words, attributes);

    CGRect drawn = inkOf(&CGRecordingContextCreate, text, params);
    CGRect found = inkOf(&CGRecordingContextCreateForInk, text, params);
    ASSERT_FALSE(CGRectIsNull(drawn));
    ASSERT_FALSE(CGRectIsNull(found));
    EXPECT_TRUE(CGRectContainsRect(found, drawn)) << "found " << CGRectGetMinX(found) << "," << CGRectGetMinY(found) << " to "
                                                  << CGRectGetMaxX(found) << "," << CGRectGetMaxY(found) << "; drawn "
                                                  << CGRectGetMinX(drawn) << "," << CGRectGetMinY(drawn) << " to "
                                                  << CGRectGetMaxX(drawn) << "," << CGRectGetMaxY(drawn);
    // The columns matter (a label's window is cut to them): sideways, the rectangle stays close.
    CGFloat slack = (kSlackPoints + 10 * c.outlinePoints / 2) * kScale;
    EXPECT_LE(CGRectGetMinX(drawn) - CGRectGetMinX(found), slack) << "on the left";
    EXPECT_LE(CGRectGetMaxX(found) - CGRectGetMaxX(drawn), slack) << "on the right";
}

INSTANTIATE_TEST_SUITE_P(Table, TextInk, ::testing::ValuesIn(kInkCases), test_support::NameFromWhat());

// A recording that finds ink makes no image: the text is not in it.
TEST(TextInk, ARecordingThatFindsInkMakesNoImage) {
    Ref<CGContext> c = CGRecordingContextCreateForInk(kWidth, kHeight);
    ASSERT_TRUE(c);
    EXPECT_TRUE(CGRecordingContextTakesInkRectangles(c));
    EXPECT_FALSE(CGBitmapContextCreateImage(c));
    Ref<CGContext> drawing = CGRecordingContextCreate(kWidth, kHeight);
    EXPECT_FALSE(CGRecordingContextTakesInkRectangles(drawing));
    EXPECT_TRUE(Ref<CGImage>(CGBitmapContextCreateImage(drawing)));
}

}  // namespace
