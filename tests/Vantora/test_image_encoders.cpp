// The image, colour and path encoders: colour arrays and equality, image dictionaries and per-state
// sets, image equality, pattern colours in archives, and path encodings read back independently.
#include <gtest/gtest.h>

#include <cstring>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Encoders/Values/UIBezierPath+KZT.h"
#include "Encoders/Values/UIColor+KZT.h"
#include "Encoders/Values/UIImage+KZT.h"
#include "Foundation/NSData.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "Vantora/fixtures/KeyedArchiveReader.h"

namespace {

// A square, opaque image of one colour. The side is given in pixels, so its size in points is
// pixels / scale: 8 pixels at scale 2 measure 4 points.
Ref<UIImage> solidImage(size_t pixels, uint8_t r, uint8_t g, uint8_t b, CGFloat scale = 1) {
    std::vector<uint8_t> rgba(pixels * pixels * 4);
    for (size_t i = 0; i < pixels * pixels; ++i) {
        rgba[i * 4] = r;
        rgba[i * 4 + 1] = g;
        rgba[i * 4 + 2] = b;
        rgba[i * 4 + 3] = 255;
    }
    Ref image = CGImageCreateWithRGBA8(pixels, pixels, rgba.data(), true);
    return UIImage::imageWithCGImage(image, scale);
}

// A missing array becomes an empty vector and a null element becomes -1, so either one fails the
// comparison with the expected components instead of being dereferenced.
std::vector<double> doubles(NSArray* array) {
    std::vector<double> out;
    if (!array) return out;
    for (NSNumber* n : array->of<NSNumber>()) out.push_back(n ? n->doubleValue() : -1);
    return out;
}

// Parses with exceptions turned off: malformed or missing text gives a discarded value, which
// fails the caller's is_array() check rather than throwing out of the test.
nlohmann::json parseJSON(const Ref<NSString>& text) { return nlohmann::json::parse(text ? text->utf8() : "", nullptr, false); }

std::string base64Of(NSData* data) { return data ? data->base64EncodedString()->utf8() : ""; }

// Finds, depth first, the first archived object of the class.
const nlohmann::json* findObject(const nlohmann::json& j, const std::string& className) {
    // An object is tested before its children, so the outermost match wins. The returned pointer
    // points into the JSON passed in, which must outlive it.
    if (j.is_object()) {
        if (j.contains("$class") && j["$class"] == className) return &j;
        for (auto& [k, v] : j.items())
            if (auto* found = findObject(v, className)) return found;
    } else if (j.is_array()) {
        for (auto& v : j)
            if (auto* found = findObject(v, className)) return found;
    }
    return nullptr;
}

// A colour whose colour space is a pattern, so it has no red, green and blue components to read.
Ref<CGColor> solidColorPattern() {
    Ref image = solidImage(2, 0, 0, 255);
    return UIColor::colorWithPatternImage(image)->CGColor();
}

}  // namespace

// Colour arrays ----------------------------------------------------------------------------------

struct ColorCase {
    const char* name;
    // A plain function pointer, so each colour is made only when its case runs. It may return
    // null, which is the "none" case.
    Ref<CGColor> (*make)();
    std::vector<double> expected;
    // Whether the conversion must log that it cannot handle the colour space. In the table this
    // goes together with four zeros as the result.
    bool logs;
};

TEST(UIColorKZT, RGBAArrayFollowsTheColorSpaceModel) {
    const ColorCase cases[] = {
        {"grey", [] { return CGColorCreateGenericGray(0.5, 1); }, {0.5, 0.5, 0.5, 1}, false},
        {"grey with alpha", [] { return CGColorCreateGenericGray(0.25, 0.75); }, {0.25, 0.25, 0.25, 0.75}, false},
        {"opaque red", [] { return CGColorCreateSRGB(1, 0, 0, 1); }, {1, 0, 0, 1}, false},
        {"rgb with alpha", [] { return CGColorCreateGenericRGB(0.2, 0.4, 0.6, 0.8); }, {0.2, 0.4, 0.6, 0.8}, false},
        {"cmyk", [] { return CGColorCreateGenericCMYK(0.1, 0.2, 0.3, 0.4, 1); }, {0, 0, 0, 0}, true},
        {"pattern", [] { return solidColorPattern(); }, {0, 0, 0, 0}, true},
        {"none", [] { return Ref<CGColor>(); }, {0, 0, 0, 0}, true},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log gathers across cases, so it is emptied first; otherwise the message of an
        // earlier case would satisfy or break the check of a later one.
        objc::log::clear();
        Ref color = c.make();
        Ref<NSArray> rgba = kzt_RGBAArrayFromCGColor(color);
        EXPECT_EQ(doubles(rgba), c.expected);
        EXPECT_EQ(objc::log::contains("Non RGB or Monochrome colorSpace"), c.logs);
    }
}

TEST(UIColorKZT, EqualityComparesThePlatformColours) {
    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    Ref color = UIColor::colorWithRed(1, 0, 0, 1);
    EXPECT_TRUE(kzt_isEqualToColor(red, color));
    Ref color2 = UIColor::colorWithRed(1, 0, 0, 0.5);
    EXPECT_FALSE(kzt_isEqualToColor(red, color2));
    Ref color3 = UIColor::colorWithWhite(1, 1);
    EXPECT_FALSE(kzt_isEqualToColor(red, color3));  // another colour space
    EXPECT_FALSE(kzt_isEqualToColor(red, nil));
    Ref color4 = UIColor::colorWithWhite(0.5, 1);
    // A second object with the same components, so equality must come from the values and not from
    // the pointer.
    Ref color5 = UIColor::colorWithWhite(0.5, 1);
    EXPECT_TRUE(kzt_isEqualToColor(color4, color5));
}

// Pattern colours in archives --------------------------------------------------------------------

TEST(UIColorKZT, LibraryArchivesCarryThePatternImageOnly) {
    Ref<UIImage> tile = solidImage(3, 0, 200, 0);
    Ref<UIColor> pattern = UIColor::colorWithPatternImage(tile);
    // The pattern colour sits inside an attributed string, so the test covers a colour met deep in
    // an archive, not just one at its root. That is why findObject has to search for it.
    Ref<NSAttributedString> text = NSAttributedString::attributedString(
        "patterned"_ns, NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, pattern.get()}}));

    nlohmann::json archive = testsupport::readKeyedArchive(kzt_base64EncodedString(text)->utf8());
    ASSERT_EQ(archive["archiver"], "NSKeyedArchiver") << archive.dump();
    const nlohmann::json* color = findObject(archive["root"], "UIColor");
    ASSERT_TRUE(color) << archive.dump();
    EXPECT_EQ(color->size(), 2u) << color->dump();  // "$class" and the image, nothing else
    ASSERT_TRUE(color->contains("kztPatternImage")) << color->dump();
    // The reader gives raw data as hex. Decoded, it must be byte for byte the PNG of the tile, so
    // the pixels survive and not merely the key.
    EXPECT_EQ(testsupport::bytesFromHex((*color)["kztPatternImage"]["$bytes"]), UIImagePNGRepresentation(tile)->vector());
}

TEST(UIColorKZT, ApplicationArchivesKeepThePlatformEncoding) {
    // A pattern colour archived by the application itself stays decodable: the platform's keys.
    Ref image2 = solidImage(3, 0, 200, 0);
    Ref<UIColor> pattern = UIColor::colorWithPatternImage(image2);
    // Archived directly through NSKeyedArchiver, without the library's entry point. The library's
    // replacement of the pattern encoding must not leak into this path.
    Ref<NSData> own = NSKeyedArchiver::archivedDataWithRootObject(pattern, NO);
    ASSERT_TRUE(own);
    nlohmann::json archive = testsupport::readKeyedArchive(base64Of(own));
    EXPECT_TRUE(archive["root"].contains("UIPatternImage")) << archive.dump();
    EXPECT_FALSE(archive["root"].contains("kztPatternImage")) << archive.dump();

    // A plain colour archived by the library is exactly what the platform writes.
    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    Ref<NSData> platform = NSKeyedArchiver::archivedDataWithRootObject(red, NO);
    Ref<NSData> library = KZTArchivedDataWithRootObject(red);
    ASSERT_TRUE(platform && library);
    EXPECT_TRUE(library->isEqualToData(platform));
    // The string form must be the base64 of those same bytes, with nothing wrapped around them.
    EXPECT_EQ(kzt_archiveAndBase64EncodeRootObject(red)->utf8(), base64Of(platform));
}

// Image dictionaries -----------------------------------------------------------------------------

TEST(UIImageKZT, DictionaryHoldsSizeScaleModeAndThePixels) {
    struct Case {
        const char* name;
        Ref<UIImage> image;
        // The size in points, as text. The 8 pixel image at scale 2 therefore reads "{4, 4}", the
        // same as the 4 pixel image at scale 1, and only the scale entry tells them apart.
        const char* size;
        double scale;
        long mode;
    };
    Ref<UIImage> plain = solidImage(4, 255, 0, 0);
    const Case cases[] = {
        {"plain", plain, "{4, 4}", 1, UIImageRenderingModeAutomatic},
        {"scale 2", solidImage(8, 0, 0, 255, 2), "{4, 4}", 2, UIImageRenderingModeAutomatic},
        {"template", plain->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), "{4, 4}", 1,
         UIImageRenderingModeAlwaysTemplate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<NSDictionary> d = kzt_dictionaryForControlFrom(c.image);
        ASSERT_TRUE(d);
        // The four entries are the ones read below; the count makes an additional key fail too.
        EXPECT_EQ(d->count(), 4u);
        EXPECT_EQ(d->get<NSString>("originalImageSize"_ns)->utf8(), c.size);
        EXPECT_EQ(d->get<NSNumber>("kztImageScale"_ns)->doubleValue(), c.scale);
        EXPECT_EQ(d->get<NSNumber>("kztImageRenderingMode"_ns)->integerValue(), c.mode);
        // The encoded image is the image's own pixels (a template keeps its colours).
        Ref<NSData> png = NSData::dataWithBase64EncodedString(d->get<NSString>("encodedImage"_ns)->utf8());
        ASSERT_TRUE(png);
        EXPECT_TRUE(png->isEqualToData(UIImagePNGRepresentation(c.image)));
    }
    // Decodes the template's PNG and reads a pixel, so the check does not rest on comparing two
    // results of the same PNG encoder. Red must come back as red, not as a tint or a bare mask.
    Ref<NSDictionary> templ = kzt_dictionaryForControlFrom(cases[2].image);
    Ref data = NSData::dataWithBase64EncodedString(templ->get<NSString>("encodedImage"_ns)->utf8());
    Ref<CGImage> decoded =
        ImageIODecode(data);
    EXPECT_EQ(CGImageGetPixelRGBA(decoded, 1, 1), (CGPixelRGBA{255, 0, 0, 255}));
}

// The size entry is still there for a missing image, so a reader can rely on finding it, while
// scale, mode and pixels are left out.
TEST(UIImageKZT, MissingImageGivesAZeroSizeOnly) {
    Ref<NSDictionary> d = kzt_dictionaryForControlFrom(nil);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(d->get<NSString>("originalImageSize"_ns)->utf8(), "{0, 0}");
}

namespace {
// The dumper's serialisation as the symbol-image case sees it; a stand-in records its arguments
// when the library's dumper is not part of this build.
Ref<NSDictionary> gSerializedDescription;
id gSerializedObject = nullptr;

bool installStandInDumperIfMissing() {
    if (objc::objc_getClass("KZTSupplementaryDumper")) return false;
    Class cls = objc::objc_allocateClassPair(NSObject::class_(), "KZTSupplementaryDumper");
    // Added as a class method because the serialiser is called on the class itself, without an
    // instance.
    objc::addClassMethod(cls, KZTSupplementaryDumperSerializing::serializeProperty_object_error,
                         [](Class, NSDictionary* description, id object, Ref<NSError>*) -> Ref<NSDictionary> {
        gSerializedDescription = description;
        gSerializedObject = object;
        return NSDictionary::dictionaryWithPairs({{"fetchStatus"_ns, NSNumber::numberWithInt(4)},
                                                  {"propertyFormat"_ns, description->objectForKey(KZTPropertyFormatKey)},
                                                  {"propertyName"_ns, description->objectForKey(KZTPropertyNameKey)},
                                                  {"propertyValue"_ns, "encoded"_ns}});
    });
    objc::objc_registerClassPair(cls);
    return true;
}
}  // namespace

TEST(UIImageKZT, SymbolImageIsSerialisedByTheDumper) {
    Ref<UIImage> star = UIImage::systemImageNamed("star"_ns);
    // The symbol path is taken only for images that report themselves as symbols, so the test
    // stops here if the platform's image does not.
    ASSERT_TRUE(star && star->isSymbolImage());
    bool standIn = installStandInDumperIfMissing();
    Ref<NSDictionary> d = kzt_dictionaryForControlFrom(star);
    if (!standIn) {
        // The library's own dumper: the serialised property of "kztSymbolImage", if any.
        if (d) {
            // With the real dumper a null result is accepted, and only the property name is
            // checked when there is one.
            EXPECT_EQ(d->get<NSString>("propertyName"_ns)->utf8(), "kztSymbolImage");
        }
        return;
    }
    ASSERT_TRUE(d);
    EXPECT_EQ(d->get<NSString>("propertyName"_ns)->utf8(), "kztSymbolImage");
    EXPECT_EQ(d->get<NSString>("propertyValue"_ns)->utf8(), "encoded");
    // The dumper's dictionary replaces the usual one instead of being merged into it, so the
    // bitmap keys must be absent.
    EXPECT_FALSE(d->objectForKey("originalImageSize"_ns));
    ASSERT_TRUE(gSerializedDescription);
    EXPECT_EQ(gSerializedDescription->get<NSString>(KZTPropertyRuntimeTypeKey)->utf8(), "UIImage");
    EXPECT_EQ(gSerializedDescription->get<NSString>(KZTPropertyLogicalTypeKey)->utf8(),
              "DebugHierarchyLogicalPropertyTypeImage");
    EXPECT_EQ(gSerializedDescription->get<NSString>(KZTPropertyFormatKey)->utf8(), "public.png");
    // The description must carry the very same image object, not a copy or an encoded form.
    EXPECT_EQ(gSerializedDescription->objectForKey(KZTPropertyValueKey), static_cast<id>(star.get()));
    EXPECT_EQ(gSerializedObject, static_cast<id>(star.get()));
}

// An empty and a missing dictionary both give an empty JSON array, so the reader gets valid JSON
// either way. Otherwise each state adds one element: the image dictionary plus its key as a string
// under "state".
TEST(UIImageKZT, PerStateImagesAreAJSONArrayInKeyOrder) {
    Ref images = NSDictionary::dictionary();
    EXPECT_EQ(kzt_encodedStringFromImagesForState(images)->utf8(), "[]");
    EXPECT_EQ(kzt_encodedStringFromImagesForState(nil)->utf8(), "[]");

    Ref<UIImage> normal = solidImage(2, 255, 0, 0);
    Ref<UIImage> highlighted = solidImage(3, 0, 255, 0);
    // The images differ in size as well as colour, 2 and 3 pixels, so a swapped order or a wrong
    // pairing of state and image is caught by the size alone.
    Ref<NSDictionary> perState = NSDictionary::dictionaryWithPairs({
        {NSNumber::numberWithInteger(0), normal.get()},
        {NSNumber::numberWithInteger(1), highlighted.get()},
    });
    nlohmann::json j = parseJSON(kzt_encodedStringFromImagesForState(perState));
    ASSERT_TRUE(j.is_array()) << j.dump();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["state"], "0");
    EXPECT_EQ(j[0]["originalImageSize"], "{2, 2}");
    EXPECT_EQ(j[1]["state"], "1");
    EXPECT_EQ(j[1]["originalImageSize"], "{3, 3}");
    Ref<NSData> png = NSData::dataWithBase64EncodedString(j[1]["encodedImage"].get<std::string>());
    EXPECT_TRUE(png && png->isEqualToData(UIImagePNGRepresentation(highlighted)));
}

// Only the encoded pixels count. The same 4 × 4 pixels at scale 2 are equal although they draw at
// half the size, while 8 × 8 pixels at scale 2 draw at the same 4 points and are not. An image
// without PNG data does not equal a real one.
TEST(UIImageKZT, EqualityIsByPNGData) {
    Ref<UIImage> red = solidImage(4, 255, 0, 0);
    struct Case {
        const char* name;
        Ref<UIImage> a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same pixels", red, solidImage(4, 255, 0, 0), true},
        {"same pixels, other scale", red, solidImage(4, 255, 0, 0, 2), true},
        {"draws alike at another scale", red, solidImage(8, 255, 0, 0, 2), false},
        {"other colour", red, solidImage(4, 0, 255, 0), false},
        {"other is missing", red, nil, false},
        {"receiver has no PNG", objc::ref_cast<UIImage>(UIImage::alloc()->init()), red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kzt_isEqualToImage(c.a, c.b), c.equal);
    }
}

// Path encodings -----------------------------------------------------------------------------------

namespace {
// The elements of a UIBezierPathCGPathDataKey blob: a type byte, then its points as little-endian
// doubles.
std::vector<CGPath::Element> elementsFromPathData(const std::vector<uint8_t>& bytes) {
    std::vector<CGPath::Element> out;
    size_t i = 0;
    while (i < bytes.size()) {
        // Value-initialised, so the point slots an element type does not use hold zeros rather
        // than leftovers.
        CGPath::Element e{};
        e.type = CGPathElementType(bytes[i++]);
        // The type decides how many points follow: one for a move or line, two for a quadratic
        // curve, three for a cubic one and none for a close. A line thus takes 1 + 16 bytes.
        for (int p = 0; p < CGPath::pointCount(e.type); ++p) {
            double xy[2];
            // A blob cut off inside a point gives an empty result, which cannot equal the elements
            // of a path that has some.
            if (i + 16 > bytes.size()) return {};
            // The type byte leaves the doubles at unaligned positions, so they are copied out
            // rather than read through a pointer. The copy takes the machine's byte order, which
            // has to be little-endian as well.
            std::memcpy(xy, &bytes[i], 16);
            i += 16;
            e.points[p] = CGPointMake(xy[0], xy[1]);
        }
        out.push_back(e);
    }
    return out;
}
}  // namespace

TEST(UIBezierPathKZT, EncodingReadsBackToTheSameElements) {
    // The path uses all five element types. The first subpath has five elements, and the rectangle
    // adds a move, three lines and a close, ten in total. In the blob that is 17 + 17 + 33 + 49 +
    // 1 = 117 bytes, then 4 × 17 + 1 = 69, so 186.
    Ref<CGMutablePath> path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, 1, 2);
    CGPathAddLineToPoint(path, nullptr, 10.5, 2);
    CGPathAddQuadCurveToPoint(path, nullptr, 12, 4, 10, 8);
    CGPathAddCurveToPoint(path, nullptr, 8, 9, 4, 9, 1, 8);
    CGPathCloseSubpath(path);
    CGPathAddRect(path, nullptr, CGRectMake(20, 20, 5, 6));

    Ref<NSString> encoded = kzt_encodedStringFromCGPath(path);
    ASSERT_TRUE(encoded);
    // The base64 must be one unbroken line, without the line breaks some encoders insert.
    EXPECT_EQ(encoded->utf8().find('\n'), std::string::npos);
    nlohmann::json archive = testsupport::readKeyedArchive(encoded->utf8());
    ASSERT_EQ(archive["root"]["$class"], "UIBezierPath") << archive.dump();
    std::vector<CGPath::Element> elements =
        elementsFromPathData(testsupport::bytesFromHex(archive["root"]["UIBezierPathCGPathDataKey"]["$bytes"]));
    // Compares types, points and order in one step, against the elements of the source path and
    // not a second encoding.
    EXPECT_EQ(elements, path->elements());
}

// A path without elements still gives a readable archive with a UIBezierPath at its root, not a
// null string, so callers need no special case for it.
TEST(UIBezierPathKZT, EmptyPathStillEncodes) {
    Ref path2 = CGPathCreateMutable();
    Ref<NSString> encoded = kzt_encodedStringFromCGPath(path2);
    ASSERT_TRUE(encoded);
    nlohmann::json archive = testsupport::readKeyedArchive(encoded->utf8());
    EXPECT_EQ(archive["root"]["$class"], "UIBezierPath") << archive.dump();
}
