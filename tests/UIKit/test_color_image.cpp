// Colours and images: spaces and components, equality, description, pattern colours, archiving
// through the runtime, named colours and images, scales, rendering modes, symbol images, and the
// image renderer's format, and the symbols and tints drawn once.
#include "UIKitFixture.h"

#include <functional>
#include <optional>

#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "support/TestNames.h"

namespace {

using uikit_test::runPython;

// Makes an image of w by h points filled with one colour. The scale is set explicitly so that the
// pixel size does not follow the main screen scale, which some tests change: 2 by 2 points at
// scale 2 give 4 by 4 pixels.
Ref<UIImage> solidImage(CGFloat w, CGFloat h, CGFloat scale, const Ref<UIColor>& color) {
    // The lambda is called on the spot, which lets the format be set up inside the argument.
    auto r = UIGraphicsImageRenderer::rendererWithSize(CGSizeMake(w, h), [&] {
        auto f = UIGraphicsImageRendererFormat::defaultFormat();
        f->setScale(scale);
        return f;
    }());
    return r->imageWithActions([&](UIGraphicsImageRendererContext* ctx) {
        color->setFill();
        ctx->fillRect(CGRectMake(0, 0, w, h));
    });
}

TEST(UIColor, ComponentsAndSpaces) {
    struct Case {
        Ref<UIColor> color;
        CGColorSpaceModel model;
        // What getRed should return. When false, the r, g, b and a of the row are not compared.
        bool rgbOK;
        CGFloat r, g, b, a;
        // Null leaves the description unchecked.
        const char* description;
    };
    Ref color2 = CGColorCreateGenericCMYK(0, 1, 1, 0, 1);
    // Grey colours do convert to RGB, with white 0.5 giving 0.5 for red, green and blue, while a
    // CMYK colour refuses and keeps its five components in the description.
    const Case cases[] = {
        {UIColor::colorWithRed(1, 0, 0, 1), kCGColorSpaceModelRGB, true, 1, 0, 0, 1, "UIExtendedSRGBColorSpace 1 0 0 1"},
        {UIColor::colorWithWhite(0.5, 1), kCGColorSpaceModelMonochrome, true, 0.5, 0.5, 0.5, 1, "UIExtendedGrayColorSpace 0.5 1"},
        {UIColor::clearColor(), kCGColorSpaceModelMonochrome, true, 0, 0, 0, 0, "UIExtendedGrayColorSpace 0 0"},
        {UIColor::systemBlueColor(), kCGColorSpaceModelRGB, true, 0, 122 / 255.0, 1, 1, nullptr},
        {UIColor::colorWithCGColor(color2), kCGColorSpaceModelCMYK, false, 0, 0, 0, 0,
         "UIDeviceCMYKColorSpace 0 1 1 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color->description()->utf8());
        EXPECT_EQ(c.color->colorSpaceModel(), c.model);
        // No row expects -1, so a component that getRed leaves unwritten fails its comparison.
        CGFloat r = -1, g = -1, b = -1, a = -1;
        EXPECT_EQ(c.color->getRed(&r, &g, &b, &a), c.rgbOK);
        if (c.rgbOK) {
            EXPECT_DOUBLE_EQ(r, c.r);
            EXPECT_DOUBLE_EQ(g, c.g);
            EXPECT_DOUBLE_EQ(b, c.b);
            EXPECT_DOUBLE_EQ(a, c.a);
        }
        if (c.description) {
            EXPECT_EQ(c.color->description()->utf8(), c.description);
        }
        EXPECT_TRUE(c.color->CGColor());
    }
    CGFloat w = -1, a = -1;
    EXPECT_TRUE(UIColor::colorWithWhite(0.25, 0.5)->getWhite(&w, &a));
    EXPECT_DOUBLE_EQ(w, 0.25);
    EXPECT_DOUBLE_EQ(a, 0.5);
    // The alpha is read from the CGColor to show that the change reaches the Core Graphics colour
    // and not just the UIColor around it.
    Ref color3 = UIColor::redColor()->colorWithAlphaComponent(0.3)->CGColor();
    EXPECT_DOUBLE_EQ(CGColorGetAlpha(color3), 0.3);
}

TEST(UIColor, EqualityFollowsSpaceAndComponents) {
    Ref color = UIColor::colorWithRed(0.2, 0.4, 0.6, 1);
    Ref color2 = UIColor::colorWithRed(0.2, 0.4, 0.6, 1);
    EXPECT_TRUE(objc::isEqual(color, color2));
    // Equal colours need equal hashes, or a hashed collection could miss one when asked with the
    // other.
    EXPECT_EQ(UIColor::colorWithRed(0.2, 0.4, 0.6, 1)->hash(), UIColor::colorWithRed(0.2, 0.4, 0.6, 1)->hash());
    Ref color3 = UIColor::colorWithRed(0.2, 0.4, 0.6, 1);
    Ref color4 = UIColor::colorWithRed(0.2, 0.4, 0.6, 0.5);
    EXPECT_FALSE(objc::isEqual(color3, color4));
    // Black in grey is not black in RGB: the spaces differ, as on the platform.
    Ref blackColor2 = UIColor::blackColor();
    Ref color5 = UIColor::colorWithRed(0, 0, 0, 1);
    EXPECT_FALSE(objc::isEqual(blackColor2, color5));
    Ref blackColor3 = UIColor::blackColor();
    Ref color6 = UIColor::colorWithWhite(0, 1);
    // blackColor is a grey colour, so it equals white 0 with alpha 1, which has the same space and
    // components.
    EXPECT_TRUE(objc::isEqual(blackColor3, color6));
    // An unknown name gives null, not some default colour.
    EXPECT_EQ(UIColor::namedSystemColor("nope"), nullptr);
}

TEST(UIColor, PatternColourExposesItsImageByKeyValueCoding) {
    Ref<UIImage> tile = solidImage(2, 2, 1, UIColor::greenColor());
    Ref<UIColor> pattern = UIColor::colorWithPatternImage(tile);
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->colorSpaceModel(), kCGColorSpaceModelPattern);
    // The very same image object comes back, not an equal copy. The cast only gives both pointers
    // one type to compare.
    EXPECT_EQ(pattern->valueForKey("image"_ns), static_cast<NSObject*>(tile.get()));
    // A plain colour knows the key as well and answers null.
    EXPECT_EQ(UIColor::redColor()->valueForKey("image"_ns), nullptr);
    // Null outputs are accepted, and the result still tells that a pattern has no RGB components.
    EXPECT_FALSE(pattern->getRed(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(UIColor::colorWithPatternImage(nullptr), nullptr);
}

TEST(UIColor, ColourSetsFromTheBundle) {
    // The named lookups below read from the bundle, so the fixture bundle has to be in place
    // first.
    uikit_test::useFixtureBundle();
    Ref<UIColor> tint = UIColor::colorNamed("brandTint"_ns);
    ASSERT_TRUE(tint);
    EXPECT_EQ(tint->description()->utf8(), "UIExtendedSRGBColorSpace 1 0.5 0 1");
    // One colour set yields both appearances: the lookup returns the light colour, and the dark
    // one hangs on it. The assertion stops the test before the next line uses a null pointer.
    ASSERT_TRUE(tint->darkVariant());
    EXPECT_EQ(tint->darkVariant()->description()->utf8(), "UIExtendedSRGBColorSpace 0.5 0.25 0 1");
    // For a grey colour the description lists white first and alpha second, so this is 0.25 white
    // at half opacity.
    EXPECT_EQ(UIColor::colorNamed("shadowGrey"_ns)->description()->utf8(), "UIExtendedGrayColorSpace 0.25 0.5");
    EXPECT_EQ(UIColor::colorNamed("missing"_ns), nullptr);
    // The argument is a colour set's name and not a path, so a name that climbs out of the
    // directory finds nothing.
    EXPECT_EQ(UIColor::colorNamed("../Info"_ns), nullptr);
}

TEST(UIColor, ArchivesThroughTheRuntimeMethodWhichCanBeReplaced) {
    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    Ref<NSData> plain = NSKeyedArchiver::archivedDataWithRootObject(red, false);
    ASSERT_TRUE(plain);
    std::string out = runPython(plain, std::string(uikit_test::kArchivePrelude) + R"PY(
print(cls(root), root['UIColorComponentCount'], root['UIRed'], root['UIGreen'], root['NSColorSpace'], root['NSRGB'])
)PY");
    // The components are stored twice: as numbers under UIRed and its like, and as text under
    // NSRGB, closed by a zero byte and without the alpha. The doubled backslash is there because
    // Python prints that byte as the four characters \x00.
    EXPECT_EQ(out, "UIColor 4 1.0 0.0 2 b'1 0 0\\x00'\n");

    // Replace encodeWithCoder: on the class: an archive of an attributed string holding a colour
    // reaches the replacement with the archiver as coder.
    Method m = objc::class_getInstanceMethod(UIColor::class_(), NSCoding::encodeWithCoder);
    ASSERT_TRUE(m);
    // The replacement affects every UIColor in the process, so the previous implementation is kept
    // to be put back.
    IMP previous = objc::method_getImplementation(m);
    int calls = 0;
    bool keyedCoder = false;
    objc::method_setImplementation(
        m, objc::imp_implementationWithBlock(NSCoding::encodeWithCoder, [&](UIColor*, NSCoder* coder) {
            ++calls;
            // The parameter is typed as the base class NSCoder, so the kind is tested at run time.
            keyedCoder = objc::isKindOf<NSKeyedArchiver>(coder);
            coder->encodeObject(NSStr("replaced"), "kztMarker"_ns);
        }));
    // The colour sits inside the string's attribute dictionary, so the archiver comes to it while
    // encoding another object and must still go through the replaced method.
    auto text = NSAttributedString::attributedString(
        NSStr("hi"), NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, red}}));
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(text, false);
    // Put back before the checks, so that a failing one cannot leave the class changed for later
    // tests. The block also refers to locals of this test and must not be called once they are
    // gone.
    objc::method_setImplementation(m, previous);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(keyedCoder);
    out = runPython(data, std::string(uikit_test::kArchivePrelude) + R"PY(
d = obj(root['NSAttributes'])
c = obj(d['NS.objects'][0])
print(cls(c), obj(c['kztMarker']), 'UIRed' in c)
)PY");
    // The class name is still UIColor because the archiver records it, not encodeWithCoder. UIRed
    // is missing because the replacement does not call the previous implementation.
    EXPECT_EQ(out, "UIColor replaced False\n");
}

TEST(UIImage, DataAtScaleGivesSizeInPoints) {
    Ref<UIImage> source = solidImage(4, 6, 1, UIColor::redColor());
    Ref<NSData> png = UIImagePNGRepresentation(source);
    ASSERT_TRUE(png);
    // Deterministic encoding.
    EXPECT_TRUE(png->isEqualToData(UIImagePNGRepresentation(source)));
    // The bitmap is 4 by 6 pixels in both rounds and the scale only divides it: at 2 the size is 2
    // by 3 points, while the pixel width stays 4.
    for (CGFloat scale : {1.0, 2.0}) {
        Ref<UIImage> img = UIImage::imageWithData(png, scale);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->size(), CGSizeMake(4 / scale, 6 / scale));
        EXPECT_EQ(img->scale(), scale);
        Ref image = img->CGImage();
        EXPECT_EQ(CGImageGetWidth(image), 4u);
    }
    // Even the lowest quality must give data that decodes again. Only the size is compared, since
    // JPEG does not keep exact pixels.
    Ref<NSData> jpeg = UIImageJPEGRepresentation(source, 0.0);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(UIImage::imageWithData(jpeg)->size(), CGSizeMake(4, 6));

    // Undecodable bytes, empty data and null all give a null image; none of them raises.
    Ref data2 = NSData::dataWithString("not an image");
    EXPECT_EQ(UIImage::imageWithData(data2), nullptr);
    Ref data3 = NSData::data();
    EXPECT_EQ(UIImage::imageWithData(data3), nullptr);
    EXPECT_EQ(UIImage::imageWithData(nullptr), nullptr);
    EXPECT_EQ(UIImagePNGRepresentation(nullptr), nullptr);
    EXPECT_EQ(UIImage::imageWithCGImage(nullptr), nullptr);
}

TEST(UIImage, NamedImagesPickTheScreenScale) {
    uikit_test::useFixtureBundle();
    struct Case {
        CGFloat screen;
        const char* name;
        CGFloat scale;
        CGSize size;
        CGPixelRGBA colour;
    };
    const CGPixelRGBA red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    const Case cases[] = {
        {2, "dot", 2, {4, 6}, blue},    // dot@2x.png
        {3, "dot", 2, {4, 6}, blue},    // no @3x: the highest other scale
        {1, "dot", 1, {4, 6}, red},     // dot.png
        {3, "only1x", 1, {10, 10}, green},
        {2, "dot@2x.png", 2, {4, 6}, blue},  // a file name with its extension
    };
    // The main screen scale is shared by the whole process, so it is noted here and set back after
    // the loop.
    CGFloat saved = UIGraphicsGetMainScreenScale();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screen));
        UIGraphicsSetMainScreenScale(c.screen);
        // Named images are cached, and "dot" is asked for under several screen scales; without
        // clearing, a row could get the file chosen for an earlier one.
        UIImage::clearNamedCache();
        Ref name2 = NSStr(c.name);
        Ref<UIImage> img = UIImage::imageNamed(name2);
        ASSERT_TRUE(img);
        // The image reports the scale of the file that was found, not the screen's: on a screen of
        // scale 3, "dot" stays at 2 and "only1x" at 1.
        EXPECT_EQ(img->scale(), c.scale);
        EXPECT_EQ(img->size(), c.size);
        Ref image = img->CGImage();
        EXPECT_EQ(CGImageGetPixelRGBA(image, 0, 0), c.colour);
    }
    UIGraphicsSetMainScreenScale(saved);
    // JPEG by its extension; missing names.
    Ref<UIImage> photo = UIImage::imageNamed("photo.jpg"_ns);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), CGSizeMake(5, 3));
    EXPECT_EQ(UIImage::imageNamed("nothing"_ns), nullptr);
    EXPECT_EQ(UIImage::imageNamed(""_ns), nullptr);
    // Cached like the platform's.
    EXPECT_EQ(UIImage::imageNamed("only1x"_ns), UIImage::imageNamed("only1x"_ns));
}

TEST(UIImage, RenderingModesTintAndCaps) {
    Ref<UIImage> img = solidImage(3, 3, 1, UIColor::redColor());
    EXPECT_EQ(img->renderingMode(), UIImageRenderingModeAutomatic);
    Ref<UIImage> tmpl = img->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    EXPECT_EQ(tmpl->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    EXPECT_EQ(img->renderingMode(), UIImageRenderingModeAutomatic);  // a new image, the old one unchanged
    // The rendering mode belongs to the image object, so the new image can go on using the same
    // bitmap.
    EXPECT_EQ(tmpl->CGImage(), img->CGImage());
    // Sent as a message, the key gives the mode as an object, whose description for the automatic
    // mode is "0".
    EXPECT_EQ(objc::send(img.get(), NSObject::sel::valueForKey, "renderingMode"_ns)->description()->utf8(), "0");

    Ref color = UIColor::blueColor();
    // A tint keeps the image's coverage and replaces its colour, so the solid red square turns
    // solid blue.
    Ref<UIImage> tinted = img->imageWithTintColor(color);
    Ref image2 = tinted->CGImage();
    EXPECT_EQ(CGImageGetPixelRGBA(image2, 1, 1), (CGPixelRGBA{0, 0, 255, 255}));
    // An image without alpha covers all of itself, whatever its colours: tinted, it is a full square.
    for (const Ref<UIColor>& fill : {UIColor::blackColor(), UIColor::whiteColor(), UIColor::grayColor()}) {
        // The second argument asks for an opaque context, which is what yields an image without
        // alpha.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(3, 3), true, 1);
        fill->setFill();
        UIRectFill(CGRectMake(0, 0, 3, 3));
        Ref<UIImage> opaque = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        Ref opaqueCG = opaque->CGImage();
        CGImageAlphaInfo alpha = CGImageGetAlphaInfo(opaqueCG);
        // Checks the premise of this loop: if the image did carry alpha, the tint check below
        // would say nothing about images without it.
        ASSERT_TRUE(alpha == kCGImageAlphaNone || alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast);
        // If brightness were taken for coverage, black, white and grey would each tint
        // differently. All three must give the same full blue.
        Ref tintedOpaque = opaque->imageWithTintColor(color)->CGImage();
        EXPECT_EQ(CGImageGetPixelRGBA(tintedOpaque, 1, 1), (CGPixelRGBA{0, 0, 255, 255})) << fill->description()->utf8();
    }

    Ref<UIImage> caps = img->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1), UIImageResizingModeStretch);
    EXPECT_EQ(caps->capInsets(), UIEdgeInsetsMake(1, 1, 1, 1));
    EXPECT_EQ(caps->resizingMode(), UIImageResizingModeStretch);

    Ref images2 = NSArray::of(img, tinted);
    Ref<UIImage> anim = UIImage::animatedImageWithImages(images2, 0.5);
    EXPECT_EQ(anim->images()->count(), 2u);
    EXPECT_EQ(anim->duration(), 0.5);
    Ref images3 = NSArray::array();
    // An empty list of frames gives null, not an image without content.
    EXPECT_EQ(UIImage::animatedImageWithImages(images3, 1), nullptr);
}

TEST(UIImage, SymbolImagesAreOurArtworkAndMarked) {
    for (const char* name : {"star", "star.fill", "heart", "heart.fill", "chevron.right", "chevron.left", "checkmark",
                             "xmark", "plus", "minus", "gear", "house", "person", "magnifyingglass", "trash",
                             "square.and.arrow.up", "info.circle"}) {
        SCOPED_TRACE(name);
        Ref name2 = NSStr(name);
        Ref<UIImage> img = UIImage::systemImageNamed(name2);
        ASSERT_TRUE(img);
        EXPECT_TRUE(img->isSymbolImage());
        EXPECT_EQ(img->renderingMode(), UIImageRenderingModeAlwaysTemplate);
        // The size is in points, so it does not depend on the main screen scale.
        EXPECT_EQ(img->size(), CGSizeMake(20, 20));
        // Something is drawn.
        Ref image = img->CGImage();
        // A 20 point symbol stays far below 1000 pixels a side at usual screen scales, so the
        // rectangle takes in the whole bitmap. More than 10 pixels above half opacity rule out an
        // empty drawing.
        EXPECT_GT(uikit_test::countPixels(image, CGRectMake(0, 0, 1000, 1000),
                                          [](CGPixelRGBA p) { return p.a > 128; }),
                  10);
    }
    EXPECT_EQ(UIImage::systemImageNamed("no.such.symbol"_ns), nullptr);
    // At point size 34 the side is 40, twice the 20 of the requests above that give no point size.
    EXPECT_EQ(UIImage::systemImageNamed("plus"_ns, 34)->size(), CGSizeMake(40, 40));
    EXPECT_FALSE(solidImage(1, 1, 1, UIColor::redColor())->isSymbolImage());
}

// Symbol artwork and tints are drawn once and shared by later requests for the same pixels; whatever
// changes the pixels draws anew. Each case asks twice: whether the two share one bitmap, and what the
// second shows at its centre (for tints).
struct KeptDrawingCase {
    const char* what;
    // These are functions and not finished images so that drawing and scale changes happen inside
    // the test body, not while the table is being built at program start.
    std::function<Ref<UIImage>()> first, second;
    // Whether both requests should end in the same CGImage object, compared by address.
    bool shared;
    // Left empty in the symbol rows, which skips the pixel check.
    std::optional<CGPixelRGBA> centre;
};

class KeptDrawings : public ::testing::TestWithParam<KeptDrawingCase> {
protected:
    // symbolAt changes the main screen scale for the whole process. Doing the reset here means it
    // also runs when an assertion ends the test body early.
    void TearDown() override { UIGraphicsSetMainScreenScale(savedScale_); }
    // Read when the fixture object is built, which happens anew for each test and before its body
    // can change the scale.
    CGFloat savedScale_ = UIGraphicsGetMainScreenScale();
};

// Kept in a static so that each call returns the same image over the same bitmap. The row that
// expects a shared tint depends on this: a separate square with equal pixels is not matched, as
// another row shows.
Ref<UIImage> templateSquare() {
    static Ref<UIImage> square = solidImage(3, 3, 1, UIColor::redColor())->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    return square;
}
Ref<UIImage> tinted(const Ref<UIImage>& image, const Ref<UIColor>& color) { return image->imageWithTintColor(color); }
Ref<UIImage> tintedSquare(CGFloat r, CGFloat g, CGFloat b, CGFloat a) { return tinted(templateSquare(), UIColor::colorWithRed(r, g, b, a)); }
// Each call makes a new tile and a new pattern colour, and the row using it expects a new drawing
// each time.
Ref<UIImage> patternTintedSquare() {
    Ref<UIImage> green = solidImage(1, 1, 1, UIColor::greenColor());
    return tinted(templateSquare(), UIColor::colorWithPatternImage(green));
}
Ref<UIImage> symbolAt(const char* name, CGFloat pointSize, CGFloat scale) {
    // The scale has to be set before the request, because the symbol is drawn for the main screen
    // scale of that moment. It is left changed here; the fixture restores it.
    UIGraphicsSetMainScreenScale(scale);
    Ref<NSString> text = NSStr(name);
    return UIImage::systemImageNamed(text, pointSize);
}
// systemImageNamed returns a new image object at each call, over a shared bitmap. The two tints
// can therefore share only if they are matched by that bitmap and not by the image object.
Ref<UIImage> tintedPlus() { return tinted(symbolAt("plus", 17, 3), UIColor::systemBlueColor()); }

const KeptDrawingCase kKeptDrawingCases[] = {
    {"symbol again", [] { return symbolAt("star", 17, 3); }, [] { return symbolAt("star", 17, 3); }, true, {}},
    {"symbol named otherwise", [] { return symbolAt("star", 17, 3); }, [] { return symbolAt("heart", 17, 3); }, false, {}},
    {"symbol of another point size", [] { return symbolAt("star", 17, 3); }, [] { return symbolAt("star", 34, 3); }, false, {}},
    {"symbol at another scale", [] { return symbolAt("star", 17, 3); }, [] { return symbolAt("star", 17, 2); }, false, {}},
    {"tint again with another colour object", [] { return tintedSquare(0, 0, 1, 1); }, [] { return tintedSquare(0, 0, 1, 1); }, true,
     CGPixelRGBA{0, 0, 255, 255}},
    {"tint of another red", [] { return tintedSquare(0, 0, 1, 1); }, [] { return tintedSquare(1, 0, 1, 1); }, false,
     CGPixelRGBA{255, 0, 255, 255}},
    {"tint of another green", [] { return tintedSquare(0, 0, 1, 1); }, [] { return tintedSquare(0, 1, 1, 1); }, false,
     CGPixelRGBA{0, 255, 255, 255}},
    {"tint of another blue", [] { return tintedSquare(0, 0, 1, 1); }, [] { return tintedSquare(0, 0, 0, 1); }, false,
     CGPixelRGBA{0, 0, 0, 255}},
    {"tint of another alpha", [] { return tintedSquare(0, 0, 1, 1); }, [] { return tintedSquare(0, 0, 1, 0.5); }, false,
     CGPixelRGBA{0, 0, 255, 128}},
    {"tint of another image with the same pixels", [] { return tintedSquare(0, 0, 1, 1); },
     [] { return tinted(solidImage(3, 3, 1, UIColor::redColor()), UIColor::colorWithRed(0, 0, 1, 1)); }, false,
     CGPixelRGBA{0, 0, 255, 255}},
    {"tint with a pattern colour", patternTintedSquare, patternTintedSquare, false, CGPixelRGBA{0, 255, 0, 255}},
    {"tinted symbol again", tintedPlus, tintedPlus, true, {}},
};

TEST_P(KeptDrawings, ShareOnlyWhatDrawsTheSamePixels) {
    const KeptDrawingCase& c = GetParam();
    // Both images are held until the end of the test, so equal addresses mean sharing and cannot
    // come from a freed bitmap whose memory was used again.
    Ref<UIImage> first = c.first(), second = c.second();
    ASSERT_TRUE(first && second);
    Ref firstImage = first->CGImage(), secondImage = second->CGImage();
    EXPECT_EQ(firstImage.get() == secondImage.get(), c.shared);
    if (c.centre) {
        // The rows with a centre all tint 3 by 3 pixel squares, so (1, 1) is the middle pixel.
        EXPECT_EQ(CGImageGetPixelRGBA(secondImage, 1, 1), *c.centre);
    }
    // A shared bitmap is still a new image of its own.
    EXPECT_NE(first.get(), second.get());
}

INSTANTIATE_TEST_SUITE_P(Table, KeptDrawings, ::testing::ValuesIn(kKeptDrawingCases), test_support::NameFromWhat());

TEST(UIImage, DrawsUprightAndStretchesAroundCaps) {
    // Top half red, bottom half blue, 4 x 4 points at scale 1.
    auto renderer = UIGraphicsImageRenderer::rendererWithSize(CGSizeMake(4, 4), [] {
        auto f = UIGraphicsImageRendererFormat::defaultFormat();
        f->setScale(1);
        return f;
    }());
    Ref<UIImage> img = renderer->imageWithActions([](UIGraphicsImageRendererContext* ctx) {
        UIColor::redColor()->setFill();
        ctx->fillRect(CGRectMake(0, 0, 4, 2));
        UIColor::blueColor()->setFill();
        ctx->fillRect(CGRectMake(0, 2, 4, 2));
    });
    const CGPixelRGBA red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    Ref image2 = img->CGImage();
    // Pixel (0, 0) is the top left one. The assertion settles that the source itself is upright
    // before its drawn copies are judged.
    ASSERT_EQ(CGImageGetPixelRGBA(image2, 0, 0), red);

    // Not opaque, so the ground stays clear, and the three drawings below are placed so that they
    // do not overlap.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 40), false, 1);
    img->drawInRect(CGRectMake(0, 0, 8, 8));  // scaled, upright
    // The 1 point caps keep their size and the 2 by 2 middle is stretched to 18 by 18. Its red and
    // blue rows take 9 points each, so the colours meet at y = 10 + 1 + 9 = 20, halfway between
    // the samples at 15 and 25.
    img->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1), UIImageResizingModeStretch)
        ->drawInRect(CGRectMake(10, 10, 20, 20));
    // On clear ground the alpha read back is that of this drawing alone, 0.5 x 255 or about 128;
    // the check allows 2 either way for rounding.
    img->drawInRect(CGRectMake(0, 30, 4, 4), kCGBlendModeNormal, 0.5);
    Ref<UIImage> out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref<CGImage> o = out->CGImage();
    // Drawn 8 points high, the image changes colour at y = 4, so rows 1 and 6 lie well inside the
    // red and blue halves, away from any blending at the edge.
    EXPECT_EQ(CGImageGetPixelRGBA(o, 4, 1), red);
    EXPECT_EQ(CGImageGetPixelRGBA(o, 4, 6), blue);
    // The stretched image: the top row of caps stays red, the bottom blue, the middle splits.
    EXPECT_EQ(CGImageGetPixelRGBA(o, 10, 10), red);
    EXPECT_EQ(CGImageGetPixelRGBA(o, 29, 29), blue);
    EXPECT_EQ(CGImageGetPixelRGBA(o, 20, 15), red);
    EXPECT_EQ(CGImageGetPixelRGBA(o, 20, 25), blue);
    // Drawn at half opacity.
    EXPECT_NEAR(CGImageGetPixelRGBA(o, 1, 30).a, 128, 2);
}

// A renderer's format answers messages: key-value coding sets its scale and opacity, and the renderer
// draws with what the format answers.
TEST(UIGraphicsImageRenderer, DrawsWithWhatItsFormatAnswers) {
    Ref<UIGraphicsImageRendererFormat> format = UIGraphicsImageRendererFormat::preferredFormat();
    // A preferred format starts out with the main screen's scale and is not opaque; the two keys
    // set below must override both.
    EXPECT_EQ(format->scale(), UIGraphicsGetMainScreenScale());
    EXPECT_FALSE(format->opaque());
    // The values go in as NSNumber objects, and the format has to unbox them into its own scale
    // and flag.
    format->setValueForKey(NSNumber::numberWithDouble(3), "scale"_ns);
    format->setValueForKey(NSNumber::numberWithBool(true), "opaque"_ns);
    EXPECT_EQ(format->valueForKey("scale"_ns)->description()->utf8(), "3");
    EXPECT_EQ(format->valueForKey("opaque"_ns)->description()->utf8(), "1");
    Ref<UIImage> image = UIGraphicsImageRenderer::rendererWithSize(CGSizeMake(2, 1), format)->imageWithActions(
        [](UIGraphicsImageRendererContext* ctx) {
            UIColor::redColor()->setFill();
            ctx->fillRect(CGRectMake(0, 0, 2, 1));
        });
    ASSERT_TRUE(image);
    // A scale of 3 can only come from the value set by key if the main screen's differs, so the
    // pixel width is checked too: 2 points x 3 = 6.
    EXPECT_EQ(image->scale(), 3);
    Ref<CGImage> pixels = image->CGImage();
    EXPECT_EQ(CGImageGetWidth(pixels), 6u);
    // Setting "opaque" must reach the bitmap itself, which then has no alpha channel in use.
    EXPECT_EQ(CGImageGetAlphaInfo(pixels), kCGImageAlphaNoneSkipFirst);
}

TEST(UIImage, ArchiveHoldsPNGDataAndScale) {
    Ref<UIImage> img = solidImage(2, 2, 2, UIColor::redColor())->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(img, false);
    // The raw string passes \x89 through unchanged, so Python reads it as one byte and compares
    // the first four bytes of the PNG signature.
    std::string out = runPython(data, std::string(uikit_test::kArchivePrelude) + R"PY(
png = obj(root['UIImageData'])
print(cls(root), png[:4] == b'\x89PNG', root['UIImageScale'], root['UIImageRenderingMode'])
)PY");
    // The scale is stored as a floating-point number and prints as 2.0. The final 2 is the stored
    // form of the always-template mode set above.
    EXPECT_EQ(out, "UIImage True 2.0 2\n");
}

}  // namespace
