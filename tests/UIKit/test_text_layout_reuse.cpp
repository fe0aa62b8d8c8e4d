// The text engine keeps laid-out texts for the measures and drawings that follow: a text drawn again
// with one setting changed must draw that setting, never the layout kept for the earlier one, and a
// text drawn again unchanged draws the same pixels.
#include "UIKitFixture.h"
#include "support/TestNames.h"

#include <functional>
#include <string>
#include <vector>

#include "CoreText/CTTextEngine.h"
#include "CoreText/CTTextEngineKeptLayouts.h"
#include "Foundation/NSValue.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSShadow.h"

namespace {

constexpr CGSize kCanvas = {180, 70};
constexpr CGPoint kOrigin = {10, 8};

// The pixels of the text drawn by the engine on a clear canvas, one word a pixel.
std::vector<uint32_t> reuseDrawn(NSAttributedString* text, const CTTextLayoutParams& params) {
    UIGraphicsBeginImageContextWithOptions(kCanvas, false, 1);
    CTTextDraw(UIGraphicsGetCurrentContext(), text, kOrigin, params);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref<CGImage> cg = image->CGImage();
    std::vector<uint32_t> pixels;
    for (size_t y = 0; y < cg->height(); ++y)
        for (size_t x = 0; x < cg->width(); ++x) {
            CGPixelRGBA p = CGImageGetPixelRGBA(cg, x, y);
            pixels.push_back(uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b));
        }
    return pixels;
}

// The attributes every case starts from: DejaVu Sans 20 in red, a green shadow 2 points down and to
// the right, a single underline in black, left aligned.
Ref<NSMutableDictionary> baseAttributes() {
    Ref<NSMutableDictionary> a = NSMutableDictionary::dictionary();
    a->setObject(UIFont::systemFontOfSize(20), NSFontAttributeName);
    a->setObject(UIColor::redColor(), NSForegroundColorAttributeName);
    Ref<NSShadow> shadow = NSShadow::shadow();
    shadow->setShadowOffset(CGSizeMake(2, 2));
    Ref<UIColor> green = UIColor::greenColor();
    shadow->setShadowColor(green);
    a->setObject(shadow, NSShadowAttributeName);
    a->setObject(NSNumber::numberWithInteger(1), NSUnderlineStyleAttributeName);
    a->setObject(UIColor::blackColor(), NSUnderlineColorAttributeName);
    Ref<NSMutableParagraphStyle> paragraph = NSMutableParagraphStyle::paragraphStyle();
    paragraph->setAlignment(NSTextAlignmentLeft);
    a->setObject(paragraph, NSParagraphStyleAttributeName);
    return a;
}

// Two runs: the first takes the change, the second (in purple, so that the runs never merge)
// keeps the base attributes.
Ref<NSAttributedString> textWith(NSDictionary* firstRun) {
    Ref<NSMutableAttributedString> text = NSMutableAttributedString::attributedString("Hello "_ns, firstRun);
    Ref<NSMutableDictionary> second = baseAttributes();
    second->setObject(UIColor::purpleColor(), NSForegroundColorAttributeName);
    Ref<NSAttributedString> rest = NSAttributedString::attributedString("world"_ns, second);
    text->appendAttributedString(rest);
    return text;
}

CTTextLayoutParams baseParams() {
    CTTextLayoutParams p;
    p.width = 160;
    return p;
}

struct Change {
    const char* what;
    std::function<void(NSMutableDictionary*, CTTextLayoutParams&)> apply;
};

void setShadow(NSMutableDictionary* a, CGSize offset, const Ref<UIColor>& color) {
    Ref<NSShadow> shadow = NSShadow::shadow();
    shadow->setShadowOffset(offset);
    shadow->setShadowColor(color.get());
    a->setObject(shadow, NSShadowAttributeName);
}

const Change kChanges[] = {
    {"another colour", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(UIColor::blueColor(), NSForegroundColorAttributeName); }},
    // Colours and settings whose values are all zero, or zero but one.
    {"black", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(UIColor::blackColor(), NSForegroundColorAttributeName); }},
    {"clear", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(UIColor::clearColor(), NSForegroundColorAttributeName); }},
    {"a shadow straight down", [](NSMutableDictionary* a, CTTextLayoutParams&) { setShadow(a, CGSizeMake(0, 3), UIColor::greenColor()); }},
    {"lowered", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(NSNumber::numberWithInteger(-4), NSBaselineOffsetAttributeName); }},
    {"another size", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(UIFont::systemFontOfSize(24), NSFontAttributeName); }},
    {"another face", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(UIFont::boldSystemFontOfSize(20), NSFontAttributeName); }},
    {"a shadow further away", [](NSMutableDictionary* a, CTTextLayoutParams&) { setShadow(a, CGSizeMake(5, 1), UIColor::greenColor()); }},
    {"a shadow of another colour", [](NSMutableDictionary* a, CTTextLayoutParams&) { setShadow(a, CGSizeMake(2, 2), UIColor::blueColor()); }},
    {"no underline", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->removeObjectForKey(NSUnderlineStyleAttributeName); }},
    {"an underline of another colour", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(UIColor::blueColor(), NSUnderlineColorAttributeName); }},
    {"a strikethrough", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(NSNumber::numberWithInteger(1), NSStrikethroughStyleAttributeName); }},
    {"outlined", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(NSNumber::numberWithInteger(4), NSStrokeWidthAttributeName); }},
    {"spaced letters", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(NSNumber::numberWithInteger(3), NSKernAttributeName); }},
    {"raised", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(NSNumber::numberWithInteger(4), NSBaselineOffsetAttributeName); }},
    {"a background", [](NSMutableDictionary* a, CTTextLayoutParams&) { a->setObject(UIColor::yellowColor(), NSBackgroundColorAttributeName); }},
    {"centred", [](NSMutableDictionary* a, CTTextLayoutParams&) {
         Ref<NSMutableParagraphStyle> paragraph = NSMutableParagraphStyle::paragraphStyle();
         paragraph->setAlignment(NSTextAlignmentCenter);
         a->setObject(paragraph, NSParagraphStyleAttributeName);
     }},
    {"a narrower width that wraps", [](NSMutableDictionary*, CTTextLayoutParams& p) { p.width = 60; }},
    {"one line truncated", [](NSMutableDictionary*, CTTextLayoutParams& p) { p.width = 70, p.wraps = false, p.lineBreakMode = NSLineBreakByTruncatingTail; }},
    {"a smaller scale", [](NSMutableDictionary*, CTTextLayoutParams& p) { p.fontScale = 0.6; }},
    {"right aligned by the caller", [](NSMutableDictionary*, CTTextLayoutParams& p) { p.alignment = NSTextAlignmentRight; }},
};

class TextLayoutReuse : public ::testing::TestWithParam<Change> {};

TEST_P(TextLayoutReuse, AChangedSettingDrawsAnew) {
    const Change& c = GetParam();
    Ref<NSMutableDictionary> baseRun = baseAttributes();
    Ref<NSAttributedString> base = textWith(baseRun);
    std::vector<uint32_t> before = reuseDrawn(base, baseParams());
    EXPECT_EQ(reuseDrawn(base, baseParams()), before) << "the same text drawn again";

    Ref<NSMutableDictionary> attributes = baseAttributes();
    CTTextLayoutParams params = baseParams();
    c.apply(attributes, params);
    Ref<NSAttributedString> changed = textWith(attributes);
    std::vector<uint32_t> after = reuseDrawn(changed, params);
    EXPECT_NE(after, before) << c.what << " is drawn";
    // Equal values in new objects draw what the changed text drew, and the first text still draws
    // as it did.
    Ref<NSMutableDictionary> again = baseAttributes();
    CTTextLayoutParams againParams = baseParams();
    c.apply(again, againParams);
    Ref<NSAttributedString> changedAgain = textWith(again);
    EXPECT_EQ(reuseDrawn(changedAgain, againParams), after);
    EXPECT_EQ(reuseDrawn(base, baseParams()), before);
    // The same attributes under names spelled anew (equal strings, not the names' own objects) are
    // the same attributes: the base text drawn so, then the changed one.
    auto respelled = [](NSDictionary* attributes) {
        Ref<NSMutableDictionary> out = NSMutableDictionary::dictionary();
        attributes->forEach([&](id key, id value) {
            out->setObject(value, NSString::stringWithUTF8String(static_cast<NSString*>(key)->utf8()));
        });
        return textWith(out);
    };
    Ref<NSAttributedString> baseRespelled = respelled(baseRun), changedRespelled = respelled(again);
    EXPECT_EQ(reuseDrawn(baseRespelled, baseParams()), before) << "the base text under names spelled anew";
    EXPECT_EQ(reuseDrawn(changedRespelled, againParams), after) << c.what << " under names spelled anew";
}

INSTANTIATE_TEST_SUITE_P(Table, TextLayoutReuse, ::testing::ValuesIn(kChanges), test_support::NameFromWhat());

TEST(TextLayoutReuse, AMeasureFollowsTheTextAndTheWidth) {
    Ref<NSMutableAttributedString> text = NSMutableAttributedString::attributedString("Hello world"_ns, baseAttributes());
    CTTextMetrics wide = CTTextMeasure(text, baseParams());
    EXPECT_EQ(wide.lineCount, 1);
    CTTextLayoutParams narrow = baseParams();
    narrow.width = 60;
    EXPECT_GT(CTTextMeasure(text, narrow).lineCount, 1);
    EXPECT_EQ(CTTextMeasure(text, baseParams()).size, wide.size) << "the wide measure again";
    // The same string object, changed in place, measures as it is now.
    Ref<UIFont> bigger = UIFont::systemFontOfSize(30);
    text->addAttribute(NSFontAttributeName, bigger, NSMakeRange(0, 5));
    EXPECT_GT(CTTextMeasure(text, baseParams()).size.height, wide.size.height);
}

// A label measures its text rectangle without cutting the last visible line and draws it with the
// cut: the layout of the measure serves the drawing where every line fits, and never where lines
// are dropped (the drawing ends its last line with an ellipsis), whichever comes first.
TEST(TextLayoutReuse, CuttingTheLastLineDrawsAnewOnlyWhereLinesAreDropped) {
    struct Case {
        const char* what;
        CGFloat height;
        bool cutFirst;  // the text is first drawn with the cut, then without it
        bool dropsLines;
    };
    const Case cases[] = {
        {"all lines fit, measured first", 200, false, false},
        {"all lines fit, cut first", 200, true, false},
        {"lines dropped, measured first", 30, false, true},
        {"lines dropped, cut first", 30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A text of its own per case, so that no case finds another's layouts.
        Ref<NSString> words = NSString::stringWithFormat("Hello world %s again and again", c.what);
        Ref<NSAttributedString> text = NSAttributedString::attributedString(words, baseAttributes());
        CTTextLayoutParams plain = baseParams(), cut = baseParams();
        plain.width = cut.width = 90;
        plain.height = cut.height = c.height;
        cut.truncatesLastVisibleLine = true;
        const CTTextLayoutParams& first = c.cutFirst ? cut : plain;
        const CTTextLayoutParams& second = c.cutFirst ? plain : cut;
        CTTextMetrics firstMetrics = CTTextMeasure(text, first);
        std::vector<uint32_t> firstPixels = reuseDrawn(text, first), secondPixels = reuseDrawn(text, second);
        CTTextMetrics secondMetrics = CTTextMeasure(text, second);
        EXPECT_EQ(firstMetrics.truncated, c.dropsLines);
        EXPECT_EQ(secondMetrics.truncated, c.dropsLines);
        if (c.dropsLines) {
            EXPECT_NE(firstPixels, secondPixels) << "the cut line ends in an ellipsis";
        } else {
            EXPECT_EQ(firstPixels, secondPixels);
            EXPECT_EQ(firstMetrics.size, secondMetrics.size);
            EXPECT_GT(firstMetrics.lineCount, 1);
        }
    }
}

}  // namespace

namespace {

// A short line is shaped once for all the widths it fits: each width, alignment and way of
// cutting draws and measures what the text laid out anew at that width does, also where the line
// does not fit and is wrapped or cut.
struct WidthCase {
    const char* what;
    const char* text;
    NSTextAlignment alignment;
    std::function<void(CTTextLayoutParams&)> apply;
};

const WidthCase kWidthCases[] = {
    {"left, wrapping", "Listen", NSTextAlignmentLeft, [](CTTextLayoutParams& p) { p.width = 150; }},
    {"centred, wrapping", "Listen", NSTextAlignmentCenter, [](CTTextLayoutParams& p) { p.width = 150; }},
    {"centred, wrapping, a fraction wide", "Listen", NSTextAlignmentCenter, [](CTTextLayoutParams& p) { p.width = 123.37; }},
    {"centred in a whole number of points", "Listen", NSTextAlignmentCenter, [](CTTextLayoutParams& p) { p.width = 111; }},
    {"right, wrapping", "Listen", NSTextAlignmentRight, [](CTTextLayoutParams& p) { p.width = 150.5; }},
    {"natural, wrapping", "Listen", NSTextAlignmentNatural, [](CTTextLayoutParams& p) { p.width = 150; }},
    {"centred, one line cut at the tail", "Listen", NSTextAlignmentCenter, [](CTTextLayoutParams& p) {
         p.width = 140.25, p.wraps = false, p.lineBreakMode = NSLineBreakByTruncatingTail;
     }},
    {"right, one line clipped", "Listen", NSTextAlignmentRight, [](CTTextLayoutParams& p) {
         p.width = 140.25, p.wraps = false, p.lineBreakMode = NSLineBreakByClipping;
     }},
    {"centred, one line clipped", "Listen", NSTextAlignmentCenter, [](CTTextLayoutParams& p) {
         p.width = 141, p.wraps = false, p.lineBreakMode = NSLineBreakByClipping;
     }},
    {"centred, one line of a label drawn in its height", "Listen", NSTextAlignmentCenter, [](CTTextLayoutParams& p) {
         p.width = 97.5, p.height = 24;
     }},
    {"centred, one line measured by a label", "Listen", NSTextAlignmentCenter, [](CTTextLayoutParams& p) {
         p.width = 97.5, p.wraps = false, p.numberOfLines = 1, p.truncatesLastVisibleLine = true;
     }},
    {"too wide: wrapped", "Hello wide world", NSTextAlignmentCenter, [](CTTextLayoutParams& p) { p.width = 80; }},
    {"too wide: cut", "Hello wide world", NSTextAlignmentRight, [](CTTextLayoutParams& p) {
         p.width = 80, p.wraps = false, p.lineBreakMode = NSLineBreakByTruncatingTail;
     }},
    {"two lines", "Hello\nworld", NSTextAlignmentCenter, [](CTTextLayoutParams& p) { p.width = 150; }},
    {"right to left", "\u05E9\u05DC\u05D5\u05DD", NSTextAlignmentLeft, [](CTTextLayoutParams& p) { p.width = 150; }},
};

class ShapedOnce : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ShapedOnce, DrawsAsTheTextLaidOutAnew) {
    const WidthCase& c = GetParam();
    Ref<NSMutableDictionary> attributes = baseAttributes();
    attributes->setObject(NSNumber::numberWithInteger(-3), NSStrokeWidthAttributeName);
    Ref<NSMutableParagraphStyle> paragraph = NSMutableParagraphStyle::paragraphStyle();
    paragraph->setAlignment(c.alignment);
    attributes->setObject(paragraph, NSParagraphStyleAttributeName);
    // A text of its own per case, so that no case finds another's layouts.
    Ref<NSString> words = NSString::stringWithFormat("%s", c.text);
    Ref<NSAttributedString> text = NSAttributedString::attributedString(words, attributes);
    CTTextLayoutParams params = baseParams();
    c.apply(params);

    CTTextEngineSetKeepsLayouts(false);
    CTTextMetrics fresh = CTTextMeasure(text, params);
    std::vector<uint32_t> freshPixels = reuseDrawn(text, params);
    CTTextEngineSetKeepsLayouts(true);
    // Measured unbounded first, as a label's intrinsic size is, then at the width.
    CTTextLayoutParams unbounded;
    unbounded.wraps = false, unbounded.numberOfLines = 1, unbounded.truncatesLastVisibleLine = true;
    CTTextMeasure(text, unbounded);
    CTTextMetrics kept = CTTextMeasure(text, params);
    EXPECT_EQ(kept.size, fresh.size);
    EXPECT_EQ(kept.firstBaseline, fresh.firstBaseline);
    EXPECT_EQ(kept.lineCount, fresh.lineCount);
    EXPECT_EQ(kept.truncated, fresh.truncated);
    EXPECT_EQ(reuseDrawn(text, params), freshPixels);
}

INSTANTIATE_TEST_SUITE_P(Table, ShapedOnce, ::testing::ValuesIn(kWidthCases), test_support::NameFromWhat());

}  // namespace

namespace {

// A label measures its text with its own font as the default and may draw it with another: where
// every run names its font, the default shapes nothing but tab stops and the height of empty
// lines, so the layout is shared only where the text has neither.
TEST(TextLayoutReuse, TheDefaultFontCountsOnlyWhereTheTextLeansOnIt) {
    struct Case {
        const char* what;
        const char* text;
    };
    const Case cases[] = {
        {"one paragraph", "Hello world"},
        {"a tab", "Hello\tworld"},
        {"an empty last line", "Hello world\n"},
        {"an empty line between", "Hello\n\nworld"},
    };
    Ref<UIFont> large = UIFont::systemFontOfSize(40), small = UIFont::systemFontOfSize(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<NSString> words = NSString::stringWithFormat("%s", c.text);
        Ref<NSAttributedString> text = NSAttributedString::attributedString(words, baseAttributes());
        CTTextLayoutParams measured = baseParams(), drawing = baseParams();
        measured.defaultFont = large.get();
        drawing.defaultFont = small.get();
        CTTextEngineSetKeepsLayouts(false);
        CTTextMetrics fresh = CTTextMeasure(text, drawing);
        std::vector<uint32_t> freshPixels = reuseDrawn(text, drawing);
        CTTextEngineSetKeepsLayouts(true);
        CTTextMeasure(text, measured);
        EXPECT_EQ(CTTextMeasure(text, drawing).size, fresh.size);
        EXPECT_EQ(reuseDrawn(text, drawing), freshPixels);
    }
}

}  // namespace
