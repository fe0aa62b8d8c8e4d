// Image contexts and the context stack, paths, fonts and text drawing with the pinned fonts.
#include "UIKitFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <pango/pango.h>
#include <pango/pangofc-font.h>

#include <cmath>

#include "Foundation/NSError.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "CoreText/CTTextEngine.h"
#include "support/TestNames.h"

namespace {

using uikit_test::countPixels;

// The channels are tested with slack rather than for exactly 255 and 0, so small rounding passes.
// Alpha must be above 200, so a half covered edge pixel (alpha about 128) counts neither as red
// nor as blue.
bool isRed(CGPixelRGBA p) { return p.r > 200 && p.g < 60 && p.b < 60 && p.a > 200; }
bool isBlue(CGPixelRGBA p) { return p.b > 200 && p.r < 60 && p.g < 60 && p.a > 200; }
// Colour is ignored here: a pixel counts from about 40% coverage (101 of 255), which takes in the
// soft edges of glyphs that isRed and isBlue turn away.
bool isInk(CGPixelRGBA p) { return p.a > 100; }

// The bounding box (pixels) of the pixels satisfying pred, or a null-size rect.
template <class P>
CGRect inkBox(CGImageRef img, P pred) {
    // The minimums start above any real pixel index and the maximums at -1, so the first match
    // sets all four. A maxX that is still -1 after the loops means that nothing matched.
    long minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    for (size_t y = 0; y < img->height(); ++y)
        for (size_t x = 0; x < img->width(); ++x)
            if (pred(CGImageGetPixelRGBA(img, x, y))) {
                minX = std::min(minX, long(x));
                maxX = std::max(maxX, long(x));
                minY = std::min(minY, long(y));
                maxY = std::max(maxY, long(y));
            }
    if (maxX < 0) return CGRectZero;
    // The maximums are the last matching pixels themselves, hence the + 1: matches in columns 3 to
    // 5 give a width of 5 - 3 + 1 = 3.
    return CGRectMake(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

// Graphics contexts ----------------------------------------------------------------------------

TEST(UIGraphics, ImageContextIsTopLeftAndScaled) {
    // 10 x 8 points at scale 2 make a bitmap of 20 x 16 pixels. The false asks for a context that
    // is not opaque, so the pixels nobody paints keep alpha 0, which the checks below rely on.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 8), false, 2);
    CGContextRef c = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(c);
    UIColor::redColor()->setFill();
    // In pixels the strip covers columns 0 to 9 and rows 0 to 3. So (9, 3) is its last pixel, (10,
    // 1) the first column past it and (1, 4) the first row below it; a flipped or unscaled context
    // would fail one of these.
    UIRectFill(CGRectMake(0, 0, 5, 2));  // top-left quarter strip
    // The image has to be taken before the end call, which pops the context it is read from.
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), CGSizeMake(10, 8));
    EXPECT_EQ(img->scale(), 2);
    Ref image = img->CGImage();
    ASSERT_EQ(CGImageGetWidth(image), 20u);
    Ref image2 = img->CGImage();
    EXPECT_TRUE(isRed(CGImageGetPixelRGBA(image2, 1, 1)));
    Ref image3 = img->CGImage();
    EXPECT_TRUE(isRed(CGImageGetPixelRGBA(image3, 9, 3)));
    Ref image4 = img->CGImage();
    EXPECT_EQ(CGImageGetPixelRGBA(image4, 10, 1).a, 0);  // right of the strip
    Ref image5 = img->CGImage();
    EXPECT_EQ(CGImageGetPixelRGBA(image5, 1, 4).a, 0);   // below it
}

// Walks the stack through its states: empty, an image context, a plain context pushed over it,
// failed contexts over it, and empty again. Each step checks what is current, because drawing goes
// to whatever lies on top.
TEST(UIGraphics, PushAndPopNestAndEmptySizesMakeNoContext) {
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), true, 1);
    CGContextRef outer = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(outer);
    // Creating a context does not make it current; the push does. That gives the test an entry on
    // the stack which did not come from a begin call.
    Ref<CGContext> other = UIGraphicsCreateImageContext(CGSizeMake(2, 2), false, 1);
    UIGraphicsPushContext(other);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), other.get());
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);  // pushed, not an image context
    UIGraphicsEndImageContext();                                      // not an image context: stays
    EXPECT_EQ(UIGraphicsGetCurrentContext(), other.get());
    // A pushed context leaves by the pop call and an image context by the end call. Mixing the two
    // would leave the wrong context current for whatever draws next.
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);

    // Contexts that cannot be made: nothing current, no image, and the end pops the empty entry.
    const CGSize bad[] = {{0, 10}, {10, 0}, {-1, 5}, {100000, 100000}, {NAN, 1}, {1, INFINITY}};
    // NAN and INFINITY are in the list because ordinary comparisons let them through easily: NAN
    // <= 0 is false, so a check for sizes of zero or less would accept it.
    for (CGSize s : bad) {
        // A failed begin still adds an entry and so hides outer. Drawing meant for the failed
        // context therefore does not land in outer, and a caller can pair begin and end without
        // asking whether the begin worked.
        UIGraphicsBeginImageContextWithOptions(s, false, 1);
        EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
        EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
        UIGraphicsEndImageContext();
        EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    }
    // A negative scale is refused as well, with a size that is fine in itself.
    EXPECT_EQ(UIGraphicsCreateImageContext(CGSizeMake(10, 10), false, -2), nullptr);
    // This end belongs to the begin of outer at the top of the test; the failed begins in the loop
    // have had theirs.
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    UIGraphicsPopContext();  // on an empty stack: harmless
    UIGraphicsEndImageContext();
}

TEST(UIGraphics, RendererMakesImagesAndPNGData) {
    auto format = UIGraphicsImageRendererFormat::defaultFormat();
    // Scale 1 makes pixel and point coordinates the same, so the pixel checks below can use the
    // numbers of the filled rectangle.
    format->setScale(1);
    auto renderer = UIGraphicsImageRenderer::rendererWithSize(CGSizeMake(6, 6), format);
    CGContextRef seen = nullptr;
    Ref<UIImage> img = renderer->imageWithActions([&](UIGraphicsImageRendererContext* ctx) {
        // Records that the renderer's context is current while the block runs. After the block the
        // pointer is compared with null and not used to draw, as the context need not outlive the
        // call.
        seen = UIGraphicsGetCurrentContext();
        UIColor::blueColor()->setFill();
        // The rectangle covers pixels 3 to 5 both ways, so (4, 4) is inside it and (1, 1) is left
        // clear.
        ctx->fillRect(CGRectMake(3, 3, 3, 3));
    });
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(img);
    Ref image = img->CGImage();
    EXPECT_TRUE(isBlue(CGImageGetPixelRGBA(image, 4, 4)));
    Ref image2 = img->CGImage();
    EXPECT_EQ(CGImageGetPixelRGBA(image2, 1, 1).a, 0);
    Ref<NSData> png = renderer->PNGDataWithActions([](UIGraphicsImageRendererContext*) {});
    ASSERT_TRUE(png);
    // A PNG file starts with one byte that is not text, followed by the letters PNG, so the
    // comparison starts at offset 1.
    EXPECT_EQ(png->view().substr(1, 3), "PNG");
    EXPECT_EQ(UIGraphicsImageRenderer::rendererWithSize(CGSizeZero)->imageWithActions(nullptr), nullptr);
}

// Paths ------------------------------------------------------------------------------------------

TEST(UIBezierPath, ShapesAndBounds) {
    // For each shape: the bounds it must report, a point that it contains and one that it does
    // not.
    struct Case {
        const char* name;
        Ref<UIBezierPath> path;
        CGRect bounds;
        CGPoint inside, outside;
    };
    // The outside points of the curved shapes lie within their bounds, so a test of the box alone
    // would fail. For the oval, (0.5, 0.5) is about 6.4 from the centre (5, 5), past the radius of
    // 5. The "corner" row has its inside point at (19.5, 19.5), in a corner that must stay square.
    // The arc runs from 0 to pi through (10, 15), as y grows downwards, so its bounds are the
    // lower half of the circle and (10, 8) is outside.
    const Case cases[] = {
        {"rect", UIBezierPath::bezierPathWithRect(CGRectMake(1, 2, 10, 20)), CGRectMake(1, 2, 10, 20), {5, 5}, {12, 5}},
        {"oval", UIBezierPath::bezierPathWithOvalInRect(CGRectMake(0, 0, 10, 10)), CGRectMake(0, 0, 10, 10), {5, 5}, {0.5, 0.5}},
        {"rounded", UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 20, 20), 5), CGRectMake(0, 0, 20, 20), {10, 10}, {0.5, 0.5}},
        {"corner", UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 20, 20), UIRectCornerTopLeft, CGSizeMake(8, 8)),
         CGRectMake(0, 0, 20, 20), {19.5, 19.5}, {0.5, 0.5}},
        {"arc", UIBezierPath::bezierPathWithArcCenter(CGPointMake(10, 10), 5, 0, M_PI, true), CGRectMake(5, 10, 10, 5),
         {10, 12}, {10, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGRect b = c.path->bounds();
        // Bounds of curves come out of floating point arithmetic, so they are compared with a
        // tolerance and not for equality.
        EXPECT_NEAR(b.origin.x, c.bounds.origin.x, 1e-6);
        EXPECT_NEAR(b.origin.y, c.bounds.origin.y, 1e-6);
        EXPECT_NEAR(b.size.width, c.bounds.size.width, 1e-6);
        EXPECT_NEAR(b.size.height, c.bounds.size.height, 1e-6);
        EXPECT_TRUE(c.path->containsPoint(c.inside));
        EXPECT_FALSE(c.path->containsPoint(c.outside));
        EXPECT_FALSE(c.path->isEmpty());
        Ref path2 = c.path->CGPath();
        Ref cGPath = c.path->CGPath();
        Ref cGPath2 = UIBezierPath::bezierPathWithCGPath(path2)->CGPath();
        // Going to a CGPath and back must keep the elements themselves, not just the outline: the
        // two paths are compared element by element.
        EXPECT_TRUE(CGPathEqualToPath(cGPath, cGPath2));
    }
    auto p = UIBezierPath::bezierPath();
    EXPECT_TRUE(p->isEmpty());
    EXPECT_EQ(p->bounds(), CGRectZero);
    p->moveToPoint(CGPointMake(0, 0));
    p->addLineToPoint(CGPointMake(10, 0));
    // The end point comes first and the control point second: the curve runs from (10, 0) to (10,
    // 10), pulled towards (20, 5).
    p->addQuadCurveToPoint(CGPointMake(10, 10), CGPointMake(20, 5));
    p->closePath();
    p->applyTransform(CGAffineTransformMakeTranslation(5, 5));
    // Closing takes the current point back to the start of the subpath, (0, 0), and the transform
    // moves it along with the elements, to (5, 5).
    EXPECT_EQ(p->currentPoint(), CGPointMake(5, 5));
    auto q = UIBezierPath::bezierPathWithRect(CGRectMake(100, 100, 1, 1));
    p->appendPath(q);
    // After the move p starts at x = 5, and the appended rectangle ends at 101, so the joint width
    // is 101 - 5 = 96.
    EXPECT_NEAR(p->bounds().size.width, 96, 1e-6);
}

// Fill and stroke take no context argument: colours and shapes both go to the current context, so
// the colour has to be set after the begin call and before the drawing.
TEST(UIBezierPath, FillAndStrokeIntoTheCurrentContext) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 20), false, 1);
    UIColor::redColor()->setFill();
    UIBezierPath::bezierPathWithOvalInRect(CGRectMake(0, 0, 10, 10))->fill();
    UIColor::blueColor()->setStroke();
    auto line = UIBezierPath::bezierPath();
    line->moveToPoint(CGPointMake(0, 15));
    line->addLineToPoint(CGPointMake(20, 15));
    // A width of 2 centred on y = 15 covers y from 14 to 16, which is the whole of pixel rows 14
    // and 15. The pixel read below is therefore solid blue; a width of 1 would spread half
    // coverage over both rows and fail isBlue.
    line->setLineWidth(2);
    line->stroke();
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref image = img->CGImage();
    EXPECT_TRUE(isRed(CGImageGetPixelRGBA(image, 5, 5)));
    Ref image2 = img->CGImage();
    EXPECT_EQ(CGImageGetPixelRGBA(image2, 15, 5).a, 0);
    Ref image3 = img->CGImage();
    EXPECT_TRUE(isBlue(CGImageGetPixelRGBA(image3, 10, 15)));
    // Without a context nothing happens.
    UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 1, 1))->fill();
}

// The archive is read back by a Python script and not by the unarchiver, so a mistake made alike
// in writing and in reading cannot hide.
TEST(UIBezierPath, ArchiveCarriesElementsAndNonDefaultAttributes) {
    auto p = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 2, 3));
    // The line width is changed and the miter limit left alone, to have one attribute that must be
    // in the archive and one that must be missing from it.
    p->setLineWidth(4);
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(p, false);
    // The script walks the path's bytes: a type byte, then n points of two little-endian doubles,
    // 16 bytes a point. A move or a line has one point, a quadratic curve two, a cubic curve three
    // and a close none. An unknown type fails in the table lookup instead of putting the walk out
    // of step.
    std::string out = uikit_test::runPython(data, std::string(uikit_test::kArchivePrelude) + R"PY(
import struct
b = obj(root['UIBezierPathCGPathDataKey'])
types = []
i = 0
while i < len(b):
    t = b[i]; i += 1
    n = {0: 1, 1: 1, 2: 2, 3: 3, 4: 0}[t]
    types.append((t, struct.unpack('<%dd' % (2 * n), b[i:i + 16 * n])))
    i += 16 * n
print(cls(root), types[0], types[2][0], root['UIBezierPathLineWidthKey'], 'UIBezierPathMiterLimitKey' in root)
)PY");
    // In order: the class name, the first element (a move to the origin), the type of the third
    // element (1, a line), the changed line width, and False for the key of the untouched miter
    // limit.
    EXPECT_EQ(out, "UIBezierPath (0, (0.0, 0.0)) 1 4.0 False\n");
}

// Fonts ------------------------------------------------------------------------------------------

TEST(UIFont, SystemFontsAreThePinnedFaces) {
    // A font carries two names: name is what the program sees through fontName, and face is the
    // PostScript name of the installed face that supplies the glyphs.
    struct Case {
        Ref<UIFont> font;
        const char* name;
        const char* face;
        uint32_t traits;
    };
    // The platform's weight names and Inter's do not line up: Thin maps to ExtraLight, Ultralight
    // to Thin and Heavy to ExtraBold. Semibold already counts as bold in the traits. The thin
    // monospaced font has a single face to draw on and keeps the weight in its name alone, and
    // Helvetica keeps its name while DejaVu Sans draws it.
    const Case cases[] = {
        {UIFont::systemFontOfSize(17), ".SFUI-Regular", "Inter-Regular", 0},
        {UIFont::boldSystemFontOfSize(16), ".SFUI-Bold", "Inter-Bold", kCTFontTraitBold},
        {UIFont::italicSystemFontOfSize(16), ".SFUI-RegularItalic", "Inter-Italic", kCTFontTraitItalic},
        {UIFont::systemFontOfSize(10, UIFontWeightHeavy), ".SFUI-Heavy", "Inter-ExtraBold", kCTFontTraitBold},
        {UIFont::systemFontOfSize(10, UIFontWeightThin), ".SFUI-Thin", "Inter-ExtraLight", 0},
        {UIFont::systemFontOfSize(10, UIFontWeightUltraLight), ".SFUI-Ultralight", "Inter-Thin", 0},
        {UIFont::systemFontOfSize(10, UIFontWeightSemibold), ".SFUI-Semibold", "Inter-SemiBold", kCTFontTraitBold},
        {UIFont::monospacedSystemFontOfSize(30, UIFontWeightThin), ".SFUIMono-Thin", "DejaVuSansMono", kCTFontTraitMonoSpace},
        {UIFont::fontWithName("Helvetica"_ns, 12), "Helvetica", "DejaVuSans", 0},
        {UIFont::fontWithName("DejaVuSans-Bold"_ns, 12), "DejaVuSans-Bold", "DejaVuSans-Bold", kCTFontTraitBold},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.font) << c.name;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font->fontName()->utf8(), c.name);
        ASSERT_TRUE(c.font->face());
        EXPECT_EQ(c.font->face()->postScriptName, c.face);
        // The mask keeps the comparison to the three traits the table speaks of; other trait bits
        // may be set without failing a row.
        EXPECT_EQ(c.font->symbolicTraits() & (kCTFontTraitBold | kCTFontTraitItalic | kCTFontTraitMonoSpace), c.traits);
    }
    Ref<UIFont> body = UIFont::systemFontOfSize(17);
    EXPECT_EQ(body->familyName()->utf8(), ".AppleSystemUIFont");
    // Inter's metrics: ascender 2728, descender -680 of 2816 units.
    EXPECT_NEAR(body->ascender(), 17 * 2728.0 / 2816, 1e-9);
    // The descender is negative, as it lies below the baseline: at 17 points it is about -4.11,
    // against an ascender of about 16.47.
    EXPECT_NEAR(body->descender(), -17 * 680.0 / 2816, 1e-9);
    // The line height may equal ascender minus descender, about 20.57 here, or exceed it. Taking
    // 1e-9 off lets the equal case pass a strict comparison.
    EXPECT_GT(body->lineHeight(), body->ascender() - body->descender() - 1e-9);
    EXPECT_GT(body->CTFont::capHeight(), body->CTFont::xHeight());
    EXPECT_EQ(body->fontWithSize(30)->pointSize(), 30);
    // Resizing has to keep the platform's name; answering with the name of the Inter face would
    // break code that looks the font up again by it.
    EXPECT_EQ(body->fontWithSize(30)->fontName()->utf8(), ".SFUI-Regular");
}

// System fonts asked for again and again, more sizes and weights than are kept at once, in turns:
// each answer has the size and the weight's face it was asked for.
TEST(UIFont, SystemFontsAskedInTurnsHaveTheirSizeAndWeight) {
    struct Ask {
        CGFloat size;
        UIFontWeight weight;
        const char* name;
    };
    // Ten sizes in two weights give 20 different requests, with the regular weight at even
    // positions and the bold at odd ones.
    std::vector<Ask> asks;
    for (CGFloat size : {9.0, 11.0, 12.5, 13.0, 15.0, 17.0, 20.0, 24.0, 34.0, 40.0})
        for (auto [weight, name] : {std::pair{UIFontWeightRegular, ".SFUI-Regular"}, std::pair{UIFontWeightBold, ".SFUI-Bold"}})
            asks.push_back({size, weight, name});
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < asks.size(); ++i) {
            // 7 and 20 have no common factor, so each round visits every request once, in jumps:
            // 0, 7, 14, 1, 8 and so on. Neighbouring requests differ in size and weight, and the
            // round number shifts the start, so a kept font handed out for the wrong request shows
            // up at once.
            const Ask& a = asks[(i * 7 + size_t(round)) % asks.size()];
            Ref<UIFont> f = UIFont::systemFontOfSize(a.size, a.weight);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->pointSize(), a.size) << a.name;
            EXPECT_EQ(f->fontName()->utf8(), a.name) << a.size;
            EXPECT_EQ(f->weight(), a.weight) << a.name << " " << a.size;
        }
    // The short forms are asked last, when regular and bold fonts of 17 points have both been
    // requested many times over.
    EXPECT_EQ(UIFont::boldSystemFontOfSize(17)->fontName()->utf8(), ".SFUI-Bold");
    EXPECT_EQ(UIFont::systemFontOfSize(17)->pointSize(), 17);
}

// Headline and Body are both 17 points, so the size cannot tell them apart; the bold trait does.
TEST(UIFont, TextStylesUseThePlatformSizes) {
    struct Case {
        NSString* style;
        CGFloat size;
        bool bold;
    };
    const Case cases[] = {
        {UIFontTextStyleLargeTitle, 34, false}, {UIFontTextStyleTitle1, 28, false},   {UIFontTextStyleTitle2, 22, false},
        {UIFontTextStyleTitle3, 20, false},     {UIFontTextStyleHeadline, 17, true},  {UIFontTextStyleBody, 17, false},
        {UIFontTextStyleCallout, 16, false},    {UIFontTextStyleSubheadline, 15, false}, {UIFontTextStyleFootnote, 13, false},
        {UIFontTextStyleCaption1, 12, false},   {UIFontTextStyleCaption2, 11, false},
    };
    for (const Case& c : cases) {
        Ref<UIFont> f = UIFont::preferredFontForTextStyle(c.style);
        EXPECT_EQ(f->pointSize(), c.size) << c.style->utf8();
        EXPECT_EQ((f->symbolicTraits() & kCTFontTraitBold) != 0, c.bold) << c.style->utf8();
    }
}

// Covers the ways to reach a bundled font: look-up by several names, the family list, and
// registration calls that must be turned down.
TEST(UIFont, ApplicationFontsAreFoundByNameAndUnknownNamesGiveNil) {
    // This has to come before the look-ups, as they expect the bundle's font to be registered.
    uikit_test::useFixtureBundle();
    // The spaced name, the PostScript name and a spelling in small letters must lead to the same
    // face, and the font reports its PostScript name whichever was asked for.
    for (NSString* name : {"Baby Coffee"_ns, "BabyCoffee"_ns, "baby coffee"_ns}) {
        Ref<UIFont> f = UIFont::fontWithName(name, 20);
        ASSERT_TRUE(f) << name->utf8();
        EXPECT_EQ(f->fontName()->utf8(), "BabyCoffee");
        EXPECT_EQ(f->familyName()->utf8(), "Baby Coffee");
        EXPECT_TRUE(f->face()->application);
    }
    for (NSString* name : {"Zapfino"_ns, "Noto Sans Kannada SemiBold"_ns, ""_ns})
        EXPECT_EQ(UIFont::fontWithName(name, 10), nullptr) << name->utf8();
    EXPECT_EQ(UIFont::fontWithName(nullptr, 10), nullptr);

    Ref<NSArray> families = UIFont::familyNames();
    EXPECT_TRUE(families->containsObject("Baby Coffee"_ns));
    EXPECT_TRUE(families->containsObject("DejaVu Sans"_ns));
    EXPECT_TRUE(families->containsObject("Inter"_ns));
    EXPECT_TRUE(UIFont::fontNamesForFamilyName("Baby Coffee"_ns)->containsObject("BabyCoffee"_ns));
    EXPECT_EQ(UIFont::fontNamesForFamilyName("Nope"_ns)->count(), 0u);

    // Registering again, or a missing file, reports an error and changes nothing.
    Ref<NSError> error;
    // The bundle's font is registered by now, so its file is refused a second time, with a code
    // that tells this from a broken file.
    EXPECT_FALSE(CTFontManagerRegisterFontFile(uikit_test::fixtureBundlePath() + "/Fonts/BabyCoffee.ttf", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kCTFontManagerErrorAlreadyRegistered);
    // Info.plist is not a font, so here the contents are refused. The same error variable is
    // passed again and must hold the new code afterwards.
    EXPECT_FALSE(CTFontManagerRegisterFontFile(uikit_test::fixtureBundlePath() + "/Info.plist", &error));
    EXPECT_EQ(error->code(), kCTFontManagerErrorInvalidFontData);
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL(nullptr, kCTFontManagerScopeProcess, &error));
    // With the bundle's font registered already, asking for the application's fonts once more
    // gives 0.
    EXPECT_EQ(UIFontRegisterApplicationFonts(), 0);
}

// Names are answered from an index of the catalogue: a font registered after its names were asked
// for (and not found) is found by each of them (PostScript name, full name, in any case).
TEST(UIFont, AFontRegisteredAfterALookUpIsFoundByItsNames) {
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
    if (!std::ifstream(file)) GTEST_SKIP() << file << " is not installed";
    NSString* const names[] = {"DejaVuSansCondensed"_ns, "DejaVu Sans Condensed"_ns, "dejavu sans condensed"_ns};
    // A registration lasts as long as the process (a second one of the file fails): a repeated run
    // finds the font there already.
    static bool registered = false;
    // The flag is set after the registration has succeeded; a failed assertion above it leaves the
    // function first, so a repeated run tries again.
    if (!registered) {
        // These misses are the heart of the test: they make the index answer for the three names
        // before the font exists. An index that kept its old answers would fail the look-ups after
        // the registration.
        for (NSString* name : names) ASSERT_EQ(UIFont::fontWithName(name, 12), nullptr) << name->utf8() << " before";
        Ref<NSError> error;
        ASSERT_TRUE(CTFontManagerRegisterFontFile(file, &error));
        registered = true;
    }
    for (NSString* name : names) {
        Ref<UIFont> f = UIFont::fontWithName(name, 12);
        ASSERT_TRUE(f) << name->utf8() << " after";
        EXPECT_EQ(f->fontName()->utf8(), "DejaVuSansCondensed") << name->utf8();
        // Condensed is a width within the family and not a family of its own, so the family name
        // is shorter than the full name.
        EXPECT_EQ(f->familyName()->utf8(), "DejaVu Sans") << name->utf8();
    }
}

TEST(UIFont, FamilyListIsSortedAndReachesPastEightyFamiliesWithTheirFaces) {
    Ref<NSArray> families = UIFont::familyNames();
    ASSERT_GE(families->count(), 80u);  // screens pick families by position, up to 79
    // Starts at 1 because each pass compares a family with the one before it. A strict "less than"
    // proves order and uniqueness together, since a duplicate would compare equal.
    for (unsigned long i = 1; i < families->count(); ++i) {
        auto* a = objc::dyn<NSString>(families->objectAtIndex(i - 1));
        auto* b = objc::dyn<NSString>(families->objectAtIndex(i));
        ASSERT_TRUE(a && b);
        EXPECT_LT(a->utf8(), b->utf8()) << "sorted and unique at " << i;
        EXPECT_NE(b->utf8()[0], '.') << "the platform's hidden system families are not listed";
    }
    EXPECT_TRUE(families->containsObject("Noto Sans"_ns));
    EXPECT_TRUE(families->containsObject("Helvetica"_ns));
    // Every face the list names makes a UIFont and a CGFont of that name (the positions move with the
    // application's own fonts).
    for (unsigned long k : {0ul, 25ul, 79ul, families->count() - 1}) {
        // Position 79 exists because the test has stopped by now if there are fewer than 80
        // families; the last position is worked out from the count.
        Ref<NSArray> faces = UIFont::fontNamesForFamilyName(objc::dyn<NSString>(families->objectAtIndex(k)));
        ASSERT_GE(faces->count(), 1u) << k;
        // A listed name has to survive the round trip: the font made from it, through UIKit and
        // through Core Graphics, must report that same name. A font that merely stands in for the
        // name would report another.
        for (unsigned long j = 0; j < faces->count(); ++j) {
            auto* name = objc::dyn<NSString>(faces->objectAtIndex(j));
            Ref<UIFont> f = UIFont::fontWithName(name, 25);
            ASSERT_TRUE(f) << name->utf8();
            EXPECT_EQ(f->fontName()->utf8(), name->utf8());
            Ref<CGFont> g = CGFontCreateWithFontName(name);
            ASSERT_TRUE(g) << name->utf8();
            EXPECT_EQ(CGFontCopyPostScriptName(g)->utf8(), name->utf8());
        }
    }
    // Unlike CTFontCreateWithName, which falls back to the system font, the Core Graphics call
    // gives null for a name it does not know.
    EXPECT_EQ(CGFontCreateWithFontName("NoSuchFace-Regular"_ns), nullptr);
    EXPECT_EQ(CGFontCreateWithFontName(nullptr), nullptr);
}

TEST(CoreText, FullNamesAndTypeIdentifiers) {
    uikit_test::useFixtureBundle();
    Ref<CGFont> g = CGFontCreateWithFontName("BabyCoffee"_ns);
    ASSERT_TRUE(g);
    EXPECT_EQ(CGFontCopyFullName(g)->utf8(), "Baby Coffee");
    EXPECT_EQ(CGFontCopyPostScriptName(g)->utf8(), "BabyCoffee");
    // The type identifier tells the two kinds of font apart at run time. A UIFont must answer with
    // CTFont's, so code that checks the type before using it as a CTFont accepts it.
    EXPECT_EQ(CFGetTypeID(g), CGFontGetTypeID());
    EXPECT_EQ(CGFontCreateWithFontName("Zapfino"_ns), nullptr);

    Ref<CTFont> f = CTFontCreateWithName("DejaVuSerif-Bold"_ns, 14, nullptr);
    EXPECT_EQ(CTFontCopyFullName(f)->utf8(), "DejaVu Serif Bold");
    EXPECT_EQ(CTFontCopyFamilyName(f)->utf8(), "DejaVu Serif");
    EXPECT_EQ(CFGetTypeID(f), CTFontGetTypeID());
    Ref systemFontOfSize2 = UIFont::systemFontOfSize(12);
    EXPECT_EQ(CFGetTypeID(systemFontOfSize2), CTFontGetTypeID());  // bridged
    EXPECT_NE(CTFontGetTypeID(), CGFontGetTypeID());
    // CTFontCreateWithName falls back to the system font; the graphics font keeps the names.
    Ref font2 = CTFontCreateWithName("Zapfino"_ns, 10, nullptr);
    EXPECT_EQ(CTFontCopyPostScriptName(font2)->utf8(), ".SFUI-Regular");
    Ref font3 = CTFontCreateWithGraphicsFont(g, 9, nullptr, nullptr);
    EXPECT_EQ(CTFontCopyFullName(font3)->utf8(), "Baby Coffee");
    // The last two arguments are the wanted value and the mask of traits to change. With italic in
    // both, the bold trait is left as it is, so DejaVuSerif-Bold becomes BoldItalic. A size of 0
    // keeps the font's own size.
    Ref<CTFont> italic = CTFontCreateCopyWithSymbolicTraits(f, 0, nullptr, kCTFontTraitItalic, kCTFontTraitItalic);
    ASSERT_TRUE(italic);
    EXPECT_EQ(CTFontCopyPostScriptName(italic)->utf8(), "DejaVuSerif-BoldItalic");
}

// Text -------------------------------------------------------------------------------------------

Ref<NSDictionary> textAttrs(const Ref<UIFont>& font, const Ref<UIColor>& color) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    d->setObject(font, NSFontAttributeName);
    // Without a colour the key is left out altogether; tests that measure text pass null, as the
    // colour has no bearing on the size.
    if (color) d->setObject(color, NSForegroundColorAttributeName);
    return d;
}

TEST(TextDrawing, DrawsInkOfTheColourInTheExpectedArea) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(100, 40), false, 1);
    Ref attrs = textAttrs(UIFont::systemFontOfSize(17), UIColor::redColor());
    UIStringDrawing::drawAtPoint("Hello"_ns, CGPointMake(10, 10), attrs);
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Setting UIKIT_TEST_DUMP to a folder writes the picture there for a look by eye. It has no
    // part in the checks.
    if (const char* dir = std::getenv("UIKIT_TEST_DUMP")) UIImagePNGRepresentation(img)->writeToFile(NSStr(std::string(dir) + "/hello.png"), true);
    Ref img2 = img->CGImage();
    CGRect box = inkBox(img2, isInk);
    Ref attrs2 = textAttrs(UIFont::systemFontOfSize(17), UIColor::redColor());
    CGSize size = UIStringDrawing::sizeWithAttributes("Hello"_ns, attrs2);
    // Ink inside the measured box at the point, and solid red at the glyphs' centres.
    EXPECT_GE(box.origin.x, 10);
    EXPECT_GE(box.origin.y, 10);
    // The measured size is rounded up, with a pixel to spare for soft edges. "Hello" at 17 points
    // is about 40.7 wide, so its ink must end by 10 + 41 + 1 = 52.
    EXPECT_LE(box.origin.x + box.size.width, 10 + std::ceil(size.width) + 1);
    EXPECT_LE(box.origin.y + box.size.height, 10 + std::ceil(size.height) + 1);
    // The upper limits alone would pass for a measurement far too large. Asking the ink to fill
    // over 80% of the measured width bounds it from the other side.
    EXPECT_GT(box.size.width, size.width * 0.8);
    Ref image = img->CGImage();
    EXPECT_GT(countPixels(image, box, isRed), 20);
    Ref<CGImage> cg = img->CGImage();
    // Red text has no blue in it, so one covered pixel with blue would mean swapped colour
    // channels or the wrong colour.
    EXPECT_EQ(countPixels(cg, box, [](CGPixelRGBA p) { return p.a > 100 && p.b > 100; }), 0);
}

// Characters the system font lacks are drawn with the wider collection's faces from the text engine's
// start: what a process drew before anything listed the families or asked for a missing name is what
// it draws after (the font map is not made anew under the kept layouts).
TEST(TextDrawing, FallbackGlyphsAreTheSameBeforeAndAfterTheCollectionIsAskedFor) {
    // Makes a context of its own for each call, so the two pictures share nothing but the state of
    // the fonts, which is what the test compares.
    auto drawn = [] {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(160, 40), false, 2);
        Ref attrs = textAttrs(UIFont::systemFontOfSize(17), UIColor::blackColor());
        // Latin and Cyrillic letters around a Kannada word. U+0CCD joins the letters beside it, so
        // the word depends on the shaping of the fallback font as well as on its glyphs.
        UIStringDrawing::drawAtPoint("A \u0C95\u0CA8\u0CCD\u0CA8\u0CA1 \u0416"_ns, CGPointMake(4, 8), attrs);
        Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return img->CGImage();
    };
    // The order matters: this picture is drawn before the two calls below, a missing name and the
    // family list, which must not change what text looks like.
    Ref<CGImage> before = drawn();
    EXPECT_EQ(UIFont::fontWithName("Zapfino"_ns, 10), nullptr);
    EXPECT_TRUE(UIFont::familyNames()->containsObject("Noto Sans Kannada"_ns));
    Ref<CGImage> after = drawn();
    // The loop reads both images with the bounds of the first, so a difference in size has to stop
    // the test here.
    ASSERT_EQ(before->width(), after->width());
    ASSERT_EQ(before->height(), after->height());
    long differing = 0, ink = 0;
    for (size_t y = 0; y < before->height(); ++y)
        for (size_t x = 0; x < before->width(); ++x) {
            CGPixelRGBA a = CGImageGetPixelRGBA(before, x, y), b = CGImageGetPixelRGBA(after, x, y);
            // The comparison yields 0 or 1, so this counts the pixels that differ in at least one
            // channel.
            differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
            ink += isInk(a);
        }
    EXPECT_EQ(differing, 0);
    // Two blank pictures would also be equal; the ink count rules that out.
    EXPECT_GT(ink, 100);
}

// Checks the measuring calls against figures worked out from the font itself, then against each
// other, with the size of "Hello" as the unit for counting lines.
TEST(TextDrawing, MeasurementsAreStableWithThePinnedFont) {
    // Inter at 17: line height = (2728 + 680) / 2816 * 17; width of "Hello" from the font's advances.
    Ref attrs2 = textAttrs(UIFont::systemFontOfSize(17), UIColor::blackColor());
    CGSize size = UIStringDrawing::sizeWithAttributes("Hello"_ns, attrs2);
    // (2728 + 680) / 2816 * 17 is about 20.57 points.
    EXPECT_NEAR(size.height, (2728.0 + 680.0) / 2816 * 17, 0.05);
    EXPECT_NEAR(size.width, 40.7, 1.0);
    Ref attrs3 = textAttrs(UIFont::systemFontOfSize(17), UIColor::blackColor());
    // Compared exactly, with a newly made font and dictionary: measuring again must give the same
    // numbers to the last bit, or layouts would shift between passes.
    EXPECT_EQ(size, UIStringDrawing::sizeWithAttributes("Hello"_ns, attrs3));

    // Single-line bounding rectangles sit on the baseline.
    Ref attrs4 = textAttrs(UIFont::systemFontOfSize(17), UIColor::blackColor());
    // With options of 0 the rectangle is relative to the baseline, so its top lies an ascender
    // above zero, at a negative y. The size is the same as without a limit, as one line fits
    // easily.
    CGRect line = UIStringDrawing::boundingRect("Hello"_ns, CGSizeMake(1000, 1000), 0,
                                                attrs4);
    EXPECT_LT(line.origin.y, -10);
    EXPECT_EQ(line.size, size);

    // Wrapping within a width adds lines; the width stays within the limit.
    auto attrs = textAttrs(UIFont::systemFontOfSize(17), UIColor::blackColor());
    NSString* text = "The quick brown fox jumps over the lazy dog"_ns;
    // A height of 0 sets no limit, so the text may take as many lines as the width calls for.
    CGRect wide = UIStringDrawing::boundingRect(text, CGSizeMake(1000, 0), NSStringDrawingUsesLineFragmentOrigin, attrs);
    CGRect narrow = UIStringDrawing::boundingRect(text, CGSizeMake(100, 0), NSStringDrawingUsesLineFragmentOrigin, attrs);
    EXPECT_EQ(wide.origin, CGPointZero);
    EXPECT_NEAR(wide.size.height, size.height, 0.01);
    EXPECT_LE(narrow.size.width, 100);
    EXPECT_GE(narrow.size.height, 3 * size.height - 0.01);
    // Truncating to the height keeps whole lines only.
    CGRect capped = UIStringDrawing::boundingRect(text, CGSizeMake(100, 2.5 * size.height),
                                                  NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine, attrs);
    // The limit of 2.5 lines is about 51.4 points. Two lines take about 41.1 and a third would
    // need 61.7, so the height drops to two whole lines instead of filling the limit.
    EXPECT_NEAR(capped.size.height, 2 * size.height, 0.01);

    // A bigger font measures bigger; empty text measures nothing.
    Ref attrs5 = textAttrs(UIFont::systemFontOfSize(30), nullptr);
    EXPECT_GT(UIStringDrawing::sizeWithAttributes(text, attrs5).width,
              UIStringDrawing::sizeWithAttributes(text, attrs).width);
    EXPECT_EQ(UIStringDrawing::sizeWithAttributes(""_ns, attrs), CGSizeZero);
    EXPECT_GT(UIStringDrawing::sizeWithAttributes("x"_ns, nullptr).height, 0);  // default font
}

// The system font's widths come from Inter's own advances (its file read with FreeType, not through
// the catalogue): a fallback to another face, DejaVu Sans (about 4% wider in its regular face and
// 11% in its bold one) or any other, is more than 3% off for some of these texts.
constexpr const char* kInterFolder = "/usr/share/fonts/opentype/inter";

// The width of a text at a size from the advances of a font file's glyphs (no kerning); -1 when the
// file cannot be read or lacks a character.
double advanceWidth(const std::string& file, const char* text, double size) {
    FT_Library lib = nullptr;
    // Nothing has been created yet when this fails, so there is nothing to release.
    if (FT_Init_FreeType(&lib) != 0) return -1;
    FT_Face face = nullptr;
    double units = 0;
    // Goes false at the first failure, whether the file will not open or a glyph is missing, which
    // ends the loop and makes the result -1 instead of a sum that is too short.
    bool whole = FT_New_Face(lib, file.c_str(), 0, &face) == 0;
    for (const char* c = text; whole && *c; ++c) {
        // The text is read byte by byte, one character each, so it must be plain ASCII; a longer
        // UTF-8 sequence would be looked up as several wrong characters.
        FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(*c));
        whole = glyph && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0;
        if (whole) units += face->glyph->advance.x;
    }
    // Font units become points here: with 2816 units to the em, an advance of 1408 at 17 points is
    // 1408 * 17 / 2816 = 8.5.
    double width = whole ? units * size / face->units_per_EM : -1;
    // The face has to go before the library that owns it. It is still null when the file could not
    // be opened.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return width;
}

// what becomes part of the test's name, so it has to be unique in the table and made of letters
// and digits; text has to be ASCII for advanceWidth.
struct SystemFontWidthCase {
    const char* what;
    const char* text;
    bool bold;
};

// Each text comes in both weights, since a fallback may be close in one and well off in the other.
// Long titles, capitals and digits spread the check over different parts of the alphabet.
const SystemFontWidthCase kSystemFontWidthCases[] = {
    {"RowTitle", "Customized Cell Subviews", false},
    {"RowTitleBold", "Customized Cell Subviews", true},
    {"PropertyName", "hidesWhenStopped", false},
    {"PropertyNameBold", "hidesWhenStopped", true},
    {"ScreenTitle", "Calculated Size Item Grid", false},
    {"ScreenTitleBold", "Calculated Size Item Grid", true},
    {"ControllerName", "Orange View Controller", false},
    {"ControllerNameBold", "Orange View Controller", true},
    {"Pangram", "The quick brown fox jumps over the lazy dog", false},
    {"PangramBold", "The quick brown fox jumps over the lazy dog", true},
    {"Capitals", "WAVY MEADOWS", false},
    {"CapitalsBold", "WAVY MEADOWS", true},
    {"Digits", "0123456789", false},
    {"DigitsBold", "0123456789", true},
};

class SystemFontWidth : public ::testing::TestWithParam<SystemFontWidthCase> {};

// Compares two independent ways to a width: the text engine's, through the system font, and the
// plain sum of advances from the font file that should be behind it.
TEST_P(SystemFontWidth, IsWithinThreePercentOfIntersOwnAdvances) {
    const SystemFontWidthCase& c = GetParam();
    Ref<UIFont> font = c.bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17);
    double expected = advanceWidth(std::string(kInterFolder) + (c.bold ? "/Inter-Bold.otf" : "/Inter-Regular.otf"), c.text, 17);
    // advanceWidth answers -1 when the file is missing or lacks a character. Stopping here names
    // the cause; going on would give the comparisons below a negative tolerance.
    ASSERT_GT(expected, 0) << "Inter (fonts-inter) cannot be read from " << kInterFolder;
    Ref attrs = textAttrs(font, UIColor::blackColor());
    Ref<NSString> text = NSStr(c.text);
    double measured = UIStringDrawing::sizeWithAttributes(text, attrs).width;
    // The sum has no kerning while the engine may apply it, hence a tolerance in place of
    // equality: for an expected width of 200 points the measured one may be 6 off either way.
    EXPECT_NEAR(measured, expected, expected * 0.03) << c.text;
    // The label that shows it asks for the same width.
    Ref<UILabel> label = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
    label->setFont(font);
    label->setText(text);
    // The extra point leaves room for a label that rounds its size.
    EXPECT_NEAR(label->intrinsicContentSize().width, expected, expected * 0.03 + 1) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, SystemFontWidth, ::testing::ValuesIn(kSystemFontWidthCases), test_support::NameFromWhat());

// Each of the platform's system font names is drawn from its own Inter file: the text engine's
// Pango font map, on the catalogue's fontconfig configuration, picks that file and no fallback.
struct SystemFaceFileCase {
    // name is the platform's name for the font, and file is the last part of the path the glyphs
    // must come from; the folder is left open.
    const char* what;
    const char* name;
    const char* file;
};

const SystemFaceFileCase kSystemFaceFileCases[] = {
    {"Regular", ".SFUI-Regular", "Inter-Regular.otf"},
    {"Medium", ".SFUI-Medium", "Inter-Medium.otf"},
    {"Semibold", ".SFUI-Semibold", "Inter-SemiBold.otf"},
    {"Bold", ".SFUI-Bold", "Inter-Bold.otf"},
    {"Heavy", ".SFUI-Heavy", "Inter-ExtraBold.otf"},
    {"Black", ".SFUI-Black", "Inter-Black.otf"},
    {"Italic", ".SFUI-RegularItalic", "Inter-Italic.otf"},
    {"BoldItalic", ".SFUI-BoldItalic", "Inter-BoldItalic.otf"},
    {"Light", ".SFUI-Light", "Inter-Light.otf"},
    {"Thin", ".SFUI-Thin", "Inter-ExtraLight.otf"},
    {"Ultralight", ".SFUI-Ultralight", "Inter-Thin.otf"},
    {"Monospaced", ".SFUIMono-Regular", "DejaVuSansMono.ttf"},
};

class SystemFaceFile : public ::testing::TestWithParam<SystemFaceFileCase> {};

// Follows a font all the way down: from the platform's name to the catalogue's face, from there to
// a Pango description, and from the font that Pango loads back to a file on disk.
TEST_P(SystemFaceFile, IsTheFileTheTextEngineDrawsWith) {
    const SystemFaceFileCase& c = GetParam();
    Ref<NSString> name = NSStr(c.name);
    Ref<CTFont> font = CTFontCreateWithName(name, 17, nullptr);
    ASSERT_TRUE(font && font->face());
    EXPECT_EQ(CTFontCopyPostScriptName(font)->utf8(), c.name);  // the documents' name stays the platform's
    // The context, the description and the loaded font are owned by this test and released below.
    // No assertion that could leave the function stands in between, so they are released whatever
    // the outcome.
    PangoContext* context = CTTextEngineCreatePangoContext();
    PangoFontDescription* description = CTTextEngineCreateFontDescription(font->face(), 17);
    PangoFont* loaded = pango_context_load_font(context, description);
    std::string file;
    // The file can be read from a font of the fontconfig kind alone. With no font, or one of
    // another kind, file stays empty and the comparison below fails with a plain message.
    if (loaded && PANGO_IS_FC_FONT(loaded)) {
        FcChar8* path = nullptr;
        // The path belongs to the font's pattern: it must not be freed, and it has to be copied
        // into the string before the font is released.
        if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(loaded)), FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
    }
    if (loaded) g_object_unref(loaded);
    pango_font_description_free(description);
    g_object_unref(context);
    // Leaves the part after the last slash. Without a slash rfind gives npos, and npos + 1 wraps
    // to 0, so the whole string is compared and an empty one does not throw.
    EXPECT_EQ(file.substr(file.rfind('/') + 1), c.file) << file;
    // The whole path must match too: the catalogue, which supplies the metrics, and Pango, which
    // draws, have to use one and the same file.
    EXPECT_EQ(font->face()->file, file);
}

INSTANTIATE_TEST_SUITE_P(Table, SystemFaceFile, ::testing::ValuesIn(kSystemFaceFileCases), test_support::NameFromWhat());

TEST(TextDrawing, AttributedRunsDrawTheirOwnColoursAndAttachments) {
    auto text = NSMutableAttributedString::attributedString(NSStr("AAAA BBBB "),
                                                            textAttrs(UIFont::boldSystemFontOfSize(20), UIColor::redColor()));
    Ref blueColor2 = UIColor::blueColor();
    // The string is "AAAA BBBB ": the second word holds positions 5 to 8, so the range is 5 with a
    // length of 4. The new colour replaces the red there and leaves the font alone.
    text->addAttribute(NSForegroundColorAttributeName, blueColor2, NSMakeRange(5, 4));
    text->addAttribute(NSKernAttributeName, NSNull::null(), NSMakeRange(0, 2));  // ignored, never a crash
    Ref image = UIImage::systemImageNamed("star.fill"_ns);
    auto attachment = NSTextAttachment::textAttachmentWithImage(image);
    // Fixes the star at 16 x 16 points whatever the image's own size, which the width check at the
    // end depends on.
    attachment->setBounds(CGRectMake(0, 0, 16, 16));
    Ref attributedString2 = NSTextAttachment::attributedStringWithAttachment(attachment);
    text->appendAttributedString(attributedString2);

    UIGraphicsBeginImageContextWithOptions(CGSizeMake(200, 40), false, 1);
    UIStringDrawing::drawAtPoint(text, CGPointMake(0, 5));
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    if (const char* dir = std::getenv("UIKIT_TEST_DUMP")) UIImagePNGRepresentation(img)->writeToFile(NSStr(std::string(dir) + "/runs.png"), true);
    Ref img2 = img->CGImage();
    Ref img3 = img->CGImage();
    CGRect red = inkBox(img2, isRed), blue = inkBox(img3, isBlue);
    ASSERT_GT(red.size.width, 0);
    ASSERT_GT(blue.size.width, 0);
    // The space between the words keeps the two boxes apart, so a strict comparison holds even
    // with soft edges.
    EXPECT_LT(red.origin.x + red.size.width, blue.origin.x);  // the red run comes first
    // The star is drawn black after the text.
    Ref<CGImage> cg = img->CGImage();
    // The star is given no colour, and the letters are red or blue, so solid black pixels can come
    // from the attachment alone.
    CGRect black = inkBox(cg, [](CGPixelRGBA p) { return p.a > 200 && p.r < 40 && p.g < 40 && p.b < 40; });
    EXPECT_GT(black.origin.x, blue.origin.x + blue.size.width - 1);
    // The star's tips are thin and soft, so just over half of its 16 points has to be solid black.
    EXPECT_GT(black.size.width, 8);
}

// The text is longer than the rectangle has room for, both ways, so it has to wrap at the right
// edge and stop at the bottom one.
TEST(TextDrawing, DrawInRectWrapsAndStaysInside) {
    auto attrs = textAttrs(UIFont::systemFontOfSize(14), UIColor::blackColor());
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(120, 120), false, 2);
    UIStringDrawing::drawInRect("one two three four five six seven eight nine ten"_ns, CGRectMake(10, 10, 60, 60), attrs);
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    if (const char* dir = std::getenv("UIKIT_TEST_DUMP")) UIImagePNGRepresentation(img)->writeToFile(NSStr(std::string(dir) + "/wrap.png"), true);
    Ref img2 = img->CGImage();
    CGRect box = inkBox(img2, isInk);
    EXPECT_GE(box.origin.x, 20);                        // pixels at scale 2
    // The rectangle runs from 10 to 70 points, which is 20 to 140 pixels; 2 * 71 = 142 allows one
    // point beyond it for soft edges.
    EXPECT_LE(box.origin.x + box.size.width, 2 * 71);
    EXPECT_LE(box.origin.y + box.size.height, 2 * 71);  // lines beyond the height are not drawn
    // A line at 14 points is about 16.9 points high, so ink over more than 30 points needs at
    // least two lines. Three lines, about 50.8 points, fit into the 60; a fourth would not.
    EXPECT_GT(box.size.height, 2 * 30);                 // several lines
}

TEST(TextDrawing, StringDrawingMethodsAreRuntimeMethodsThatCanBeReplaced) {
    Method m = objc::class_getInstanceMethod(NSString::class_(), UIStringDrawing::sel::drawAtPoint_withAttributes);
    ASSERT_TRUE(m);
    // Kept for two uses: the replacement calls it to do the drawing, and the test puts it back
    // afterwards.
    IMP previous = objc::method_getImplementation(m);
    int calls = 0;
    // The block holds calls and previous by reference, so it must be out of use before this
    // function returns; the method is restored below for that reason as well as for the tests that
    // follow.
    objc::method_setImplementation(m, objc::imp_implementationWithBlock(
                                          UIStringDrawing::sel::drawAtPoint_withAttributes,
                                          [&](NSString* self, CGPoint p, NSDictionary* a) {
                                              ++calls;
                                              // The old implementation is called directly and not
                                              // by sending the message again, which would arrive
                                              // back in this block without end.
                                              objc::Imp<void(CGPoint, NSDictionary*)> call(previous);
                                              call(self, UIStringDrawing::sel::drawAtPoint_withAttributes.sel(), p, a);
                                          }));
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 20), false, 1);
    UIStringDrawing::drawAtPoint("Hi"_ns, CGPointZero, nullptr);
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Restored before the checks, so that nothing after this point runs through the block.
    objc::method_setImplementation(m, previous);
    // Exactly one call: the C++ function went through the runtime's method, and the previous
    // implementation did not send the same message again.
    EXPECT_EQ(calls, 1);
    Ref image = img->CGImage();
    EXPECT_GT(countPixels(image, CGRectMake(0, 0, 40, 20), isInk), 5);  // the previous one drew

    // The methods for plain strings live on NSString and take the attributes as an argument; those
    // for attributed strings carry their own and live on NSAttributedString. Both sets must be
    // there for a program to find and replace.
    for (SEL s : {UIStringDrawing::sel::drawInRect_withAttributes.sel(), UIStringDrawing::sel::drawWithRect_options_attributes_context.sel(),
                  UIStringDrawing::sel::sizeWithAttributes.sel()})
        EXPECT_TRUE(objc::class_getInstanceMethod(NSString::class_(), s)) << objc::sel_getName(s);
    for (SEL s : {UIStringDrawing::sel::drawAtPoint.sel(), UIStringDrawing::sel::drawInRect.sel(),
                  UIStringDrawing::sel::drawWithRect_options_context.sel(), UIStringDrawing::sel::size.sel(),
                  UIStringDrawing::sel::boundingRectWithSize_options_context.sel()})
        EXPECT_TRUE(objc::class_getInstanceMethod(NSAttributedString::class_(), s)) << objc::sel_getName(s);
    // No current context: nothing drawn, no crash.
    UIStringDrawing::drawAtPoint("Hi"_ns, CGPointZero, nullptr);
}

TEST(TextDrawing, BaselineOriginWithoutLineFragmentOrigin) {
    auto attrs = textAttrs(UIFont::systemFontOfSize(20), UIColor::blackColor());
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(80, 60), false, 1);
    // With options of 0 the y of 40 is the baseline and not the top of the text. Were it taken as
    // the top, the ink would lie wholly below 40.
    UIStringDrawing::drawWithRect("xxx"_ns, CGRectMake(5, 40, 70, 20), 0, attrs);
    Ref<UIImage> img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref img2 = img->CGImage();
    CGRect box = inkBox(img2, isInk);
    // "x" sits on the baseline: its bottom is at y = 40, its top an x-height above.
    EXPECT_NEAR(box.origin.y + box.size.height, 40, 1.5);
    // The letter x has neither ascender nor descender, so its ink is as high as the font's
    // x-height, give or take soft edges.
    EXPECT_NEAR(box.size.height, UIFont::systemFontOfSize(20)->CTFont::xHeight(), 2);
}

}  // namespace
