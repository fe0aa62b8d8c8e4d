// Text attributes in drawing (alignment, truncation, underline, outline, shadow) and in archives.
#include "UIKitFixture.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"

#include <thread>

#include "support/TestNames.h"

namespace {

using uikit_test::countPixels;

// Draws at scale 1 so that one point is one pixel, and the counts below can use point coordinates.
// The context is not opaque, so untouched pixels keep alpha 0 and alpha alone tells ink from
// background. The callback runs before the function returns, so lambdas may capture locals by
// reference; it must leave the context stack as it found it, or the wrong image is taken.
Ref<UIImage> drawn(CGSize size, const std::function<void()>& draw) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    draw();
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return img;
}

// Mean x of the inked pixels.
double inkCentreX(CGImageRef img) {
    double sum = 0;
    long n = 0;
    for (size_t y = 0; y < img->height(); ++y)
        for (size_t x = 0; x < img->width(); ++x)
            if (CGImageGetPixelRGBA(img, x, y).a > 100) {
                sum += double(x);
                ++n;
            }
    // A blank image gives -1, below every lower bound the tests use, so text that was never drawn
    // cannot pass as left-aligned.
    return n ? sum / double(n) : -1;
}

// Builds a new dictionary on each call, so a test may add or replace keys without touching
// another's attributes.
Ref<NSMutableDictionary> baseAttrs(CGFloat size = 16) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    d->setObject(UIFont::systemFontOfSize(size), NSFontAttributeName);
    d->setObject(UIColor::blackColor(), NSForegroundColorAttributeName);
    return d;
}

TEST(TextAttributes, AlignmentPlacesLinesInTheRect) {
    struct Case {
        long alignment;
        double minCentre, maxCentre;
    };
    // The ranges do not overlap: a mean below 60, between 90 and 110, or above 140 can satisfy one
    // alignment only.
    const Case cases[] = {{NSTextAlignmentLeft, 0, 60}, {NSTextAlignmentCenter, 90, 110}, {NSTextAlignmentRight, 140, 200}};
    for (const Case& c : cases) {
        auto style = NSMutableParagraphStyle::paragraphStyle();
        style->setAlignment(c.alignment);
        auto attrs = baseAttrs();
        attrs->setObject(style, NSParagraphStyleAttributeName);
        Ref<UIImage> img = drawn(CGSizeMake(200, 30), [&] { UIStringDrawing::drawInRect("abc"_ns, CGRectMake(0, 0, 200, 30), attrs); });
        Ref img2 = img->CGImage();
        double centre = inkCentreX(img2);
        EXPECT_GT(centre, c.minCentre) << c.alignment;
        EXPECT_LT(centre, c.maxCentre) << c.alignment;
    }
}

TEST(TextAttributes, UnwrappedTextAlignsWithinTheGivenWidth) {
    auto attrs = baseAttrs();
    for (long alignment : {NSTextAlignmentCenter, NSTextAlignmentRight}) {
        Ref<UIImage> img = drawn(CGSizeMake(200, 30), [&] {
            CTTextLayoutParams p;
            // Without wrapping the width no longer breaks lines, but it must still serve as the
            // box to align in; the text starts at x 0, so its centre is expected near 100.
            p.wraps = false;
            p.width = 200;
            p.alignment = alignment;
            Ref text = NSAttributedString::attributedString("abc"_ns, attrs);
            CTTextDraw(UIGraphicsGetCurrentContext(), text, CGPointZero, p);
        });
        Ref img2 = img->CGImage();
        double centre = inkCentreX(img2);
        if (alignment == NSTextAlignmentCenter) {
            EXPECT_NEAR(centre, 100, 8);
        } else {
            EXPECT_GT(centre, 170);
        }
    }
}

TEST(TextAttributes, TailTruncationKeepsOneLineWithinTheWidth) {
    auto style = NSMutableParagraphStyle::paragraphStyle();
    style->setLineBreakMode(NSLineBreakByTruncatingTail);
    auto attrs = baseAttrs();
    attrs->setObject(style, NSParagraphStyleAttributeName);
    // Measured with the same attributes as the long text, so that the height limit set below has
    // room for one line and not for a second.
    CGFloat lineHeight = UIStringDrawing::sizeWithAttributes("x"_ns, attrs).height;
    CTTextLayoutParams p;
    p.width = 80;
    p.height = lineHeight;
    Ref text = NSAttributedString::attributedString("a long sentence that cannot fit"_ns, attrs);
    CTTextMetrics m = CTTextMeasure(text, p);
    EXPECT_EQ(m.lineCount, 1);
    EXPECT_TRUE(m.truncated);
    EXPECT_LE(m.size.width, 80);
    // numberOfLines limits too.
    p.height = 0;
    // With the height back at 0 two lines are laid out, so it is the line count that cuts the text
    // here, not the height.
    p.numberOfLines = 2;
    Ref text2 = NSAttributedString::attributedString("one two three four five six seven eight"_ns, attrs);
    m = CTTextMeasure(text2, p);
    EXPECT_EQ(m.lineCount, 2);
    EXPECT_TRUE(m.truncated);
}

TEST(TextAttributes, UnderlineOutlineAndShadowAddInk) {
    auto plain = baseAttrs(20);
    CGRect box = CGRectMake(0, 0, 120, 40);
    // Draws the same word at the same place each time, so a difference in the count comes from the
    // attributes alone. The predicate is a plain function pointer: lambdas passed to it cannot
    // capture.
    auto inkOf = [&](NSDictionary* attrs, bool (*pred)(CGPixelRGBA)) {
        Ref<UIImage> img = drawn(box.size, [&] { UIStringDrawing::drawAtPoint("oooo"_ns, CGPointMake(5, 5), attrs); });
        Ref image = img->CGImage();
        return countPixels(image, box, pred);
    };
    auto any = [](CGPixelRGBA p) { return p.a > 100; };
    int base = inkOf(plain, any);
    // The later checks compare with this count, and would mean little if the plain word left
    // almost no ink.
    ASSERT_GT(base, 50);

    // Each variant starts from a copy, so the underline does not leak into the outlined or
    // shadowed text.
    auto underlined = NSMutableDictionary::dictionaryWithDictionary(plain);
    underlined->setObject(NSInt(NSUnderlineStyleSingle), NSUnderlineStyleAttributeName);
    EXPECT_GT(inkOf(underlined, any), base + 30);

    // A positive stroke width draws the outline only: less ink than the filled glyphs.
    auto outlined = NSMutableDictionary::dictionaryWithDictionary(plain);
    outlined->setObject(NSDouble(3), NSStrokeWidthAttributeName);
    int outline = inkOf(outlined, any);
    // The lower bound shows that the outline is drawn at all; the upper one, that the glyphs are
    // not filled.
    EXPECT_GT(outline, 20);
    EXPECT_LT(outline, base);

    // Outlined text keeps its decorations: a purple strikethrough and a blue underline across the word.
    auto outlinedStruck = NSMutableDictionary::dictionaryWithDictionary(outlined);
    outlinedStruck->setObject(NSInt(1), NSStrikethroughStyleAttributeName);
    outlinedStruck->setObject(UIColor::purpleColor(), NSStrikethroughColorAttributeName);
    outlinedStruck->setObject(NSInt(NSUnderlineStyleSingle), NSUnderlineStyleAttributeName);
    outlinedStruck->setObject(UIColor::blueColor(), NSUnderlineColorAttributeName);
    // The black outline has neither red nor blue and the underline has no red, so only the
    // strikethrough can meet this predicate. The next one asks for strong blue with little red,
    // which leaves out the purple line.
    EXPECT_GT(inkOf(outlinedStruck, [](CGPixelRGBA p) { return p.r > 50 && p.b > 50 && p.g < 30 && p.a > 60; }), 30);
    EXPECT_GT(inkOf(outlinedStruck, [](CGPixelRGBA p) { return p.b > 200 && p.r < 60 && p.g < 60 && p.a > 200; }), 30);

    auto shadowed = NSMutableDictionary::dictionaryWithDictionary(plain);
    auto shadow = NSShadow::shadow();
    // The offset moves the shadow out from under the black glyphs; red pixels would otherwise be
    // mostly covered.
    shadow->setShadowOffset(CGSizeMake(3, 3));
    Ref redColor2 = UIColor::redColor();
    shadow->setShadowColor(redColor2);
    shadowed->setObject(shadow, NSShadowAttributeName);
    EXPECT_GT(inkOf(shadowed, [](CGPixelRGBA p) { return p.r > 200 && p.g < 80 && p.a > 200; }), 20);
}

TEST(TextAttributes, RichAttributedStringArchivesEveryAttribute) {
    uikit_test::useFixtureBundle();
    auto style = NSMutableParagraphStyle::paragraphStyle();
    style->setAlignment(NSTextAlignmentCenter);
    auto shadow = NSShadow::shadow();
    shadow->setShadowOffset(CGSizeMake(1, 2));
    // Five characters, with ranges that overlap on purpose: the first has font, colour, kern and
    // style, the second a shadow in place of the kern, the next two neither, and the space has no
    // font. The archive therefore has to hold several different attribute sets.
    auto text = NSMutableAttributedString::attributedString(NSStr("Rich "));
    Ref font = UIFont::fontWithName("Baby Coffee"_ns, 20);
    text->addAttribute(NSFontAttributeName, font, NSMakeRange(0, 4));
    Ref systemRedColor2 = UIColor::systemRedColor();
    text->addAttribute(NSForegroundColorAttributeName, systemRedColor2, NSMakeRange(0, 5));
    // A null object where a number is usual: both archiving and drawing have to cope with it.
    text->addAttribute(NSKernAttributeName, NSNull::null(), NSMakeRange(0, 1));
    text->addAttribute(NSParagraphStyleAttributeName, style, NSMakeRange(0, 5));
    text->addAttribute(NSShadowAttributeName, shadow, NSMakeRange(1, 1));
    Ref image = UIImage::systemImageNamed("heart"_ns);
    Ref attachment = NSTextAttachment::textAttachmentWithImage(image);
    text->appendAttributedString(NSTextAttachment::attributedStringWithAttachment(
        attachment));
    Ref<NSError> error;
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(text, false, &error);
    ASSERT_TRUE(data) << (error ? error->localizedDescription()->utf8() : "");
    // Python reads the archive, so the check does not depend on the toolkit's own decoder. Class
    // names go through a set and are sorted, so neither repeats nor the order of objects matter;
    // other NS classes are left out of the list.
    std::string out = uikit_test::runPython(data, std::string(uikit_test::kArchivePrelude) + R"PY(
names = set()
for o in objs:
    if isinstance(o, dict) and '$class' in o:
        names.add(cls(o))
print(sorted(n for n in names if not n.startswith('NS') or n in ('NSMutableParagraphStyle', 'NSShadow', 'NSTextAttachment')))
fonts = [o for o in objs if isinstance(o, dict) and '$class' in o and cls(o) == 'UIFont']
print(obj(fonts[0]['UIFontName']), fonts[0]['UIFontPointSize'])
)PY");
    // The font is archived as "BabyCoffee", not under the spaced name it was looked up by.
    EXPECT_EQ(out, "['NSMutableParagraphStyle', 'NSShadow', 'NSTextAttachment', 'UIColor', 'UIFont', 'UIImage']\nBabyCoffee 20.0\n");
    // Drawing it never fails either.
    Ref<UIImage> img = drawn(CGSizeMake(120, 40), [&] { UIStringDrawing::drawAtPoint(text, CGPointZero); });
    Ref image2 = img->CGImage();
    EXPECT_GT(countPixels(image2, CGRectMake(0, 0, 120, 40), [](CGPixelRGBA p) { return p.a > 100; }), 30);
}

TEST(TextEngine, DrawsCoreTextValuesIntoAPlainBitmapContext) {
    // What a text layer hands over: a CTFont and a CGColor as attribute values, a context that the
    // caller flipped itself.
    Ref space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> c = CGBitmapContextCreate(nullptr, 60, 30, 8, 0, space,
                                             kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    ASSERT_TRUE(c);
    // The order matters: translating first and then scaling maps y to 30 - y, so the text's y of 2
    // lands at 28, just under the top edge. Scaling first would map it to -(y + 30), outside the
    // bitmap.
    CGContextTranslateCTM(c, 0, 30);
    CGContextScaleCTM(c, 1, -1);
    Ref<NSMutableDictionary> attrs = NSMutableDictionary::dictionary();
    attrs->setObject(CTFontCreateWithName("DejaVuSans"_ns, 18, nullptr), NSFontAttributeName);
    attrs->setObject(CGColorCreateGenericRGB(0, 0, 1, 1), NSForegroundColorAttributeName);
    CTTextLayoutParams p;
    p.width = 60;
    Ref text2 = NSAttributedString::attributedString("Ab"_ns, attrs);
    CTTextMetrics m = CTTextDraw(c, text2, CGPointMake(2, 2), p);
    EXPECT_EQ(m.lineCount, 1);
    Ref<CGImage> img = CGBitmapContextCreateImage(c);
    // Blue ink shows that the CGColor value was used and not a default black.
    EXPECT_GT(countPixels(img, CGRectMake(0, 0, 60, 30), [](CGPixelRGBA px) { return px.b > 200 && px.r < 60 && px.a > 200; }), 20);
    // A font name string works as a font value too; an unusable value falls back to the default.
    EXPECT_TRUE(CTTextFontFromValue("Helvetica-Bold"_ns));
    Ref number = NSInt(3);
    EXPECT_FALSE(CTTextFontFromValue(number));
    Ref number2 = NSInt(3);
    EXPECT_FALSE(CTTextColorFromValue(number2));
    // Only the font is replaced by a number; a width above 0 shows that layout went on with a
    // default font.
    attrs->setObject(NSInt(3), NSFontAttributeName);
    Ref text3 = NSAttributedString::attributedString("Ab"_ns, attrs);
    EXPECT_GT(CTTextMeasure(text3, {}).size.width, 0);
}

// The insertion point of an offset and the offset nearest to a point agree, past accented letters,
// a character of two UTF-16 units and a new line; the caret stands on its line, as tall as it.
struct CaretCase {
    const char* what;
    long offset;
    long line;  // from 0
};
// Offsets count UTF-16 units: the emoji takes 12 and 13, the new line is at 17, and the second
// line runs from 18 to 29. Offset 13 is not listed because it would split the pair.
const CaretCase kCarets[] = {
    {"start", 0, 0},
    {"after an accented letter", 2, 0},
    {"before the two-unit character", 12, 0},
    {"after the two-unit character", 14, 0},
    {"end of the first line", 17, 0},
    {"start of the second line", 18, 1},
    {"end of the text", 29, 1},
};

class TextEngineCarets : public ::testing::TestWithParam<CaretCase> {};

TEST_P(TextEngineCarets, OffsetsAndPointsMeet) {
    const CaretCase& c = GetParam();
    Ref text = NSAttributedString::attributedString(NSStr("h\u00e9llo w\u00f6rld \U0001F600 ok\nsecond line"), baseAttrs(20));
    // Pins the length the table's offsets rest on: each accented letter must be one unit and the
    // emoji two.
    ASSERT_EQ(text->length(), 29u);
    CTTextLayoutParams p;
    // Wide enough that only the new line breaks the text, as the line count below confirms.
    p.width = 400;
    CTTextMetrics m = CTTextMeasure(text, p);
    ASSERT_EQ(m.lineCount, 2);
    CGRect caret = CTTextCaretRect(text, p, c.offset);
    EXPECT_GE(caret.size.height, 20) << "as tall as its line";
    if (c.line == 0) {
        EXPECT_NEAR(caret.origin.y, 0, 0.5);
    } else {
        EXPECT_NEAR(CGRectGetMaxY(caret), m.size.height, 0.5) << "the last line ends the text";
    }
    // Probes half a point right of the caret, at mid-height of its line, so the nearest insertion
    // point is the caret's own and not a neighbour's.
    EXPECT_EQ(CTTextOffsetAtPoint(text, p, CGPointMake(caret.origin.x + 0.5, caret.origin.y + caret.size.height / 2)), c.offset);
    if (c.offset > 0 && c.line == 0) {
        // Steps back one character: from 14 to 12 over the emoji, otherwise by one unit. The
        // second line is left out, since x starts again there and offset 18 lies left of 17.
        CGRect before = CTTextCaretRect(text, p, c.offset - (c.offset == 14 ? 2 : 1));
        EXPECT_GT(caret.origin.x, before.origin.x) << "the caret moves on along the line";
    }
}

INSTANTIATE_TEST_SUITE_P(Text, TextEngineCarets, ::testing::ValuesIn(kCarets), test_support::NameFromWhat());

TEST(TextEngine, CaretsOfAnEmptyTextAndPointsBeyondTheText) {
    Ref empty = NSAttributedString::attributedString(""_ns, baseAttrs());
    // An empty text has no line to stand on, so the result is the null rectangle; callers have to
    // test for it before using its origin or height.
    EXPECT_TRUE(CGRectIsNull(CTTextCaretRect(empty, {}, 0)));
    EXPECT_EQ(CTTextOffsetAtPoint(empty, {}, CGPointMake(10, 10)), 0);
    Ref text = NSAttributedString::attributedString("one two"_ns, baseAttrs());
    EXPECT_EQ(CTTextOffsetAtPoint(text, {}, CGPointMake(500, 5)), 7) << "right of the line: its end";
    EXPECT_EQ(CTTextOffsetAtPoint(text, {}, CGPointMake(-20, 5)), 0) << "left of the line: its start";
    EXPECT_EQ(CTTextOffsetAtPoint(text, {}, CGPointMake(500, 300)), 7) << "under the text: the last line";
}

TEST(TextAttributes, OneLineDrawingShrinksToTheMinimumScaleFactor) {
    auto attrs = baseAttrs(20);
    NSString* text = "shrink me to fit"_ns;
    CGFloat natural = UIStringDrawing::sizeWithAttributes(text, attrs).width;
    struct Case {
        CGFloat width, minimum, expected;
    };
    // Half the natural width needs a factor of 0.5. A minimum of 0.8 stops the shrinking at 0.8,
    // while 0.3 allows the full 0.5. Twice the width stays at 1, as text is never enlarged, and a
    // minimum of 0 means no shrinking at all.
    const Case cases[] = {{natural / 2, 0.8, 0.8}, {natural / 2, 0.3, 0.5}, {natural * 2, 0.5, 1}, {natural / 2, 0, 1}};
    for (const Case& c : cases) {
        auto ctx = NSStringDrawingContext::context();
        ctx->setMinimumScaleFactor(c.minimum);
        // With options 0 the rectangle's origin is the baseline, not the top of the line, so y is
        // 30 to leave room for the glyphs above it. The drawing writes the factor it used into the
        // context, which is why each case makes its own.
        drawn(CGSizeMake(400, 40), [&] { UIStringDrawing::drawWithRect(text, CGRectMake(0, 30, c.width, 30), 0, attrs, ctx); });
        EXPECT_NEAR(ctx->actualScaleFactor(), c.expected, 1e-6) << c.width << " " << c.minimum;
    }
    // The shrunk text really is narrower.
    auto ctx = NSStringDrawingContext::context();
    ctx->setMinimumScaleFactor(0.5);
    Ref<UIImage> small = drawn(CGSizeMake(400, 40), [&] { UIStringDrawing::drawWithRect(text, CGRectMake(0, 30, natural / 2, 30), 0, attrs, ctx); });
    Ref image = small->CGImage();
    // Counts ink from 2 points past the allowed width onwards; a stray edge pixel or two is
    // tolerated.
    EXPECT_LT(countPixels(image, CGRectMake(natural / 2 + 2, 0, 400, 40), [](CGPixelRGBA p) { return p.a > 100; }), 3);
}

TEST(UIGraphicsThreads, EachThreadHasItsOwnContextStack) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(2, 2), false, 1);
    CGContextRef mine = UIGraphicsGetCurrentContext();
    // Starts as a non-null pointer, so the null expected at the end can only have been written by
    // the other thread.
    CGContextRef theirs = mine;
    // Joined before the context ends: this thread's context is still open while the other one
    // looks, and its write is complete before the value is read.
    std::thread([&] { theirs = UIGraphicsGetCurrentContext(); }).join();
    UIGraphicsEndImageContext();
    EXPECT_TRUE(mine);
    EXPECT_EQ(theirs, nullptr);
}

}  // namespace
