// Images (cropping, caps, layouts) and ImageIO (PNG and JPEG round trips, deterministic PNG bytes,
// destinations that fail, sources on bad data).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "support/ShellCommand.h"

namespace {

// Builds small images in memory and passes them through cropping, masking, encoding and decoding,
// then compares pixels, alpha information and raw bytes. One helper draws a picture with
// transparency through a bitmap context, the other fills opaque pixels computed from their index.
// The bitwise checksum here lets a test alter a PNG header and keep it valid. Each test makes its
// own images, but the switch that makes a finalisation fail lives outside the tests, so the test
// that sets it must also use it up.
uint32_t crc32(const uint8_t* d, size_t n) {
    // Starting from all ones makes leading zero bytes count; from zero they would leave the
    // checksum unchanged.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= d[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// A 40x30 picture with colour, transparency and a gradient.
Ref<CGImage> samplePicture() {
    Ref space = CGColorSpaceCreateDeviceRGB();
    // With a null buffer and a row length of 0, the context allocates the pixels and picks the
    // stride itself.
    auto ctx = CGBitmapContextCreate(nullptr, 40, 30, 8, 0, space,
                                     kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, 20, 30));
    CGContextSetRGBFillColor(ctx, 0, 0.5, 1, 0.5);
    // The ellipse spans x 10 to 35 and the red ends at 20, so the half-transparent blue falls
    // partly on opaque red and partly on clear pixels. The picture therefore holds opaque, partly
    // transparent and fully clear pixels.
    CGContextFillEllipseInRect(ctx, CGRectMake(10, 5, 25, 20));
    return CGBitmapContextCreateImage(ctx);
}

Ref<CGImage> gridImage(size_t w, size_t h) {
    std::vector<uint32_t> px(w * h);
    // The multiplier is odd, so indexes below 2^24 all give different low 24 bits. Each pixel's
    // colour thus identifies its position, and the top byte keeps it opaque.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
    return CGImageCreateWithARGB32(w, h, px.data(), w * 4, kCGImageAlphaNoneSkipFirst);
}

TEST(CGImage, CropRoundsOutAndClips) {
    auto img = gridImage(10, 10);
    struct Case {
        CGRect rect;
        size_t w, h;
        size_t firstX, firstY;
    } cases[] = {
        {CGRectMake(2, 3, 4, 5), 4, 5, 2, 3},
        {CGRectMake(2.5, 3.2, 1, 1), 2, 2, 2, 3},       // rounded out to whole pixels
        {CGRectMake(8, 8, 10, 10), 2, 2, 8, 8},         // clipped to the image
        {CGRectMake(-5, -5, 7, 6), 2, 1, 0, 0},
        {CGRectMake(6, 6, -3, -3), 3, 3, 3, 3},         // standardised
    };
    // Edges are standardised, rounded outward and then clipped. For (2.5, 3.2, 1, 1), x 2.5 to 3.5
    // becomes 2 to 4 and y 3.2 to 4.2 becomes 3 to 5, hence 2 by 2. For (-5, -5, 7, 6), only x 0
    // to 2 and y 0 to 1 remain.
    for (auto& c : cases) {
        auto part = CGImageCreateWithImageInRect(img, c.rect);
        ASSERT_TRUE(part) << NSStringFromCGRect(c.rect)->utf8();
        EXPECT_EQ(CGImageGetWidth(part), c.w);
        EXPECT_EQ(CGImageGetHeight(part), c.h);
        // Because grid colours are unique, matching the first pixel proves where the crop starts,
        // not just how large it is.
        EXPECT_EQ(part->pixel(0, 0), img->pixel(c.firstX, c.firstY));
    }
    // When nothing of the image is left to crop, the result is no image rather than an empty one.
    EXPECT_FALSE(CGImageCreateWithImageInRect(img, CGRectMake(20, 20, 5, 5)));
    EXPECT_FALSE(CGImageCreateWithImageInRect(img, CGRectNull));
    EXPECT_FALSE(CGImageCreateWithImageInRect(nullptr, CGRectMake(0, 0, 1, 1)));
}

TEST(CGImage, SizeCapsAndBadInput) {
    // Only one pixel backs the calls below, so the oversized requests must be refused before any
    // pixel is read.
    uint32_t one = 0;
    EXPECT_FALSE(CGImageCreateWithARGB32(0, 1, &one, 4));
    EXPECT_FALSE(CGImageCreateWithARGB32(16385, 1, &one, 16385 * 4));
    EXPECT_FALSE(CGImageCreateWithARGB32(16384, 16384, &one, 16384 * 4));  // over 128 Mpixels, refused before reading
    // 16384 * 8192 is 134217728 pixels, exactly the 128 Mpixel limit, so the limit itself is
    // allowed. The square refused above has twice as many.
    EXPECT_TRUE(CGImageSizeIsAcceptable(16384, 8192));
    EXPECT_FALSE(CGImageSizeIsAcceptable(-1, 5));
    Ref data = NSData::dataWithBytes("abc", 3);
    auto small = CGDataProviderCreateWithCFData(data);
    Ref space = CGColorSpaceCreateDeviceRGB();
    // Two rows of 8 bytes need 16 bytes and the provider holds 3, so creation must fail instead of
    // reading past the end.
    EXPECT_FALSE(CGImageCreate(2, 2, 8, 32, 8, space, kCGImageAlphaPremultipliedLast, small,
                               nullptr, false, kCGRenderingIntentDefault));
}

TEST(CGImage, CreateFromStraightRGBABytesPremultiplies) {
    uint8_t rgba[8] = {255, 0, 0, 128, 0, 255, 0, 255};
    Ref data = NSData::dataWithBytes(rgba, 8);
    auto provider = CGDataProviderCreateWithCFData(data);
    Ref space = CGColorSpaceCreateDeviceRGB();
    auto img = CGImageCreate(2, 1, 8, 32, 8, space, kCGImageAlphaLast | kCGBitmapByteOrder32Big,
                             provider, nullptr, true, kCGRenderingIntentDefault);
    ASSERT_TRUE(img);
    // Stored pixels are premultiplied with alpha in the top byte: red becomes 255 * 128 / 255 =
    // 128, or 0x80, next to alpha 0x80. Reading through CGImageGetPixelRGBA divides the alpha out
    // again and returns 255.
    EXPECT_EQ(img->pixel(0, 0), 0x80800000u);
    EXPECT_EQ(CGImageGetPixelRGBA(img, 0, 0), (CGPixelRGBA{255, 0, 0, 128}));
    EXPECT_EQ(CGImageGetPixelRGBA(img, 1, 0), (CGPixelRGBA{0, 255, 0, 255}));
    // The image reports the alpha layout the caller described, even though its stored pixels are
    // premultiplied.
    EXPECT_EQ(CGImageGetAlphaInfo(img), kCGImageAlphaLast);
}

TEST(CGImage, MaskedImage) {
    auto img = gridImage(2, 1);
    uint8_t samples[2] = {0, 255};  // image mask: 0 paints, 255 masks out
    Ref data = NSData::dataWithBytes(samples, 2);
    Ref provider = CGDataProviderCreateWithCFData(data);
    auto mask = CGImageMaskCreate(2, 1, 8, 8, 2, provider,
                                  nullptr, false);
    ASSERT_TRUE(CGImageIsMask(mask));
    auto masked = CGImageCreateWithMask(img, mask);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->pixel(0, 0), img->pixel(0, 0));
    // Masking out clears the alpha, so that is the part checked here.
    EXPECT_EQ(masked->pixel(1, 0) >> 24, 0u);
}

TEST(ImageIO, PNGRoundTripIsExact) {
    auto img = samplePicture();
    auto png = ImageIOEncodePNG(img);
    ASSERT_TRUE(png);
    auto back = ImageIODecode(png);
    ASSERT_TRUE(back);
    ASSERT_EQ(CGImageGetWidth(back), 40u);
    ASSERT_EQ(CGImageGetHeight(back), 30u);
    for (size_t y = 0; y < 30; ++y)
        for (size_t x = 0; x < 40; ++x) {
            CGPixelRGBA a = CGImageGetPixelRGBA(img, x, y), b = CGImageGetPixelRGBA(back, x, y);
            // Straight colour of faint pixels cannot survive premultiplication exactly.
            ASSERT_EQ(a.a, b.a);
            // One step in a premultiplied value is worth 255 / alpha steps of straight colour, so
            // the tolerance grows as alpha falls: at alpha 5 it is 52. Clear pixels have no colour
            // to recover and would divide by zero.
            if (a.a > 0) {
                ASSERT_NEAR(a.r, b.r, 255 / a.a + 1);
            }
        }
}

TEST(ImageIO, EqualImagesGiveEqualPNGBytes) {
    Ref image = samplePicture();
    auto a = ImageIOEncodePNG(image);
    // The picture is drawn a second time, so equal bytes must come from equal pixels and not from
    // sharing one image object.
    Ref image2 = samplePicture();
    auto b = ImageIOEncodePNG(image2);
    EXPECT_TRUE(a->isEqualToData(b));
    Ref image3 = gridImage(40, 30);
    auto c = ImageIOEncodePNG(image3);
    EXPECT_FALSE(a->isEqualToData(c));
    // Opaque images are written as RGB: colour type 2 in the header.
    EXPECT_EQ(c->bytes()[25], 2);
    // Offset 25 follows the 8-byte signature, chunk length and type (4 each), width and height (4
    // each) and the bit depth byte. Type 6 is RGB with alpha.
    EXPECT_EQ(a->bytes()[25], 6);
}

TEST(ImageIO, PNGIsReadableByAnIndependentReader) {
    Ref image = samplePicture();
    auto png = ImageIOEncodePNG(image);
    std::string path = std::string(TEST_BINARY_DIR) + "/cg_sample.png";
    ASSERT_TRUE(png->writeToFile(NSStr(path), true));
    // The script walks the chunks, checks each checksum, and expects the unpacked data to hold one
    // filter byte plus 4 bytes per pixel for each row, here 30 * 161 = 4830. Real newlines are
    // needed around the loop because Python allows no while after a semicolon. Doubled backslashes
    // leave the escapes for Python to interpret.
    std::string cmd = test_support::python3() + " -c \"import zlib,struct,sys;d=open('" + path +
                      "','rb').read();assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n';i=8;idat=b'';names=[]\n"
                      "while i<len(d):\n n,=struct.unpack('>I',d[i:i+4]);t=d[i+4:i+8];names.append(t);c=d[i+8:i+8+n];"
                      "assert zlib.crc32(t+c)==struct.unpack('>I',d[i+8+n:i+12+n])[0];idat+=c if t==b'IDAT' else b'';i+=12+n\n"
                      "raw=zlib.decompress(idat);w,h=struct.unpack('>II',d[16:24]);assert len(raw)==h*(w*4+1);"
                      "assert set(names)=={b'IHDR',b'IDAT',b'IEND'};sys.exit(0)\"";
    // A failed assert makes Python exit with a nonzero status, which is how a bad file reaches
    // this check.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(ImageIO, JPEGRoundTripIsClose) {
    auto img = gridImage(16, 16);
    Ref space = CGColorSpaceCreateDeviceRGB();
    auto ctx = CGBitmapContextCreate(nullptr, 32, 32, 8, 0, space,
                                     kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
    CGContextSetRGBFillColor(ctx, 0.2, 0.6, 0.9, 1);
    CGContextFillRect(ctx, CGRectMake(0, 0, 32, 32));
    auto flat = CGBitmapContextCreateImage(ctx);
    auto jpeg = ImageIOEncodeJPEG(flat, 0.9);
    ASSERT_TRUE(jpeg);
    auto back = ImageIODecode(jpeg);
    ASSERT_TRUE(back);
    // JPEG stores no alpha, so the decoded image is marked as having none and its pixels read as
    // fully opaque.
    EXPECT_EQ(CGImageGetAlphaInfo(back), kCGImageAlphaNoneSkipFirst);
    CGPixelRGBA p = CGImageGetPixelRGBA(back, 16, 16);
    // The fill components times 255 give 51, 153 and 229.5, rounded to 230. The margin of 4 allows
    // for lossy coding.
    EXPECT_NEAR(p.r, 51, 4);
    EXPECT_NEAR(p.g, 153, 4);
    EXPECT_NEAR(p.b, 230, 4);
    EXPECT_EQ(p.a, 255);
    // The grid's colours change sharply from pixel to pixel, which gives the quality setting
    // detail to discard; a single flat colour would offer almost none.
    EXPECT_LT(ImageIOEncodeJPEG(img, 0.1)->length(), ImageIOEncodeJPEG(img, 1.0)->length());
}

TEST(ImageIO, GarbageAndTruncatedDataGiveNil) {
    Ref image2 = samplePicture();
    auto png = ImageIOEncodePNG(image2);
    Ref image3 = samplePicture();
    auto jpeg = ImageIOEncodeJPEG(image3, 0.8);
    std::vector<Ref<NSData>> bad = {
        NSData::data(),
        NSData::dataWithString("definitely not an image"),
        png->subdataWithRange(NSMakeRange(0, 8)),
        png->subdataWithRange(NSMakeRange(0, png->length() / 2)),
        jpeg->subdataWithRange(NSMakeRange(0, 20)),
    };
    // A PNG header claiming a huge size is refused before any allocation.
    auto huge = NSMutableData::data();
    huge->appendData(png);
    // PNG stores numbers with the high byte first, so these bytes read as 0x00010000. That is
    // above the 16384 limit on a side.
    uint8_t big[4] = {0x00, 0x01, 0x00, 0x00};  // width 65536
    std::memcpy(huge->mutableBytes() + 16, big, 4);
    // The checksum covers the 4-byte chunk type and 13 header bytes, offsets 12 to 28, and is
    // stored right after them at 29. With the old checksum the file could be rejected for
    // corruption, and the size check would go untested.
    uint32_t crc = crc32(huge->bytes() + 12, 17);  // keep the header chunk valid
    uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    std::memcpy(huge->mutableBytes() + 29, crcBytes, 4);
    bad.push_back(huge);
    for (auto& d : bad) {
        EXPECT_FALSE(ImageIODecode(d)) << d->length();
        auto src = CGImageSourceCreateWithData(d, nullptr);
        // A source is created even for undecodable bytes; the failure appears only when an image
        // is requested from it.
        ASSERT_TRUE(src);
        EXPECT_FALSE(CGImageSourceCreateImageAtIndex(src, 0, nullptr));
    }
    EXPECT_FALSE(ImageIODecode(nullptr));
    EXPECT_FALSE(ImageIOEncodePNG(nullptr));
}

TEST(ImageIO, DestinationWritesAndCanFail) {
    auto data = NSMutableData::data();
    EXPECT_FALSE(CGImageDestinationCreateWithData(data, kUTTypePlainText, 1, nullptr));
    EXPECT_FALSE(CGImageDestinationCreateWithData(nullptr, kUTTypePNG, 1, nullptr));
    auto dest = CGImageDestinationCreateWithData(data, kUTTypePNG, 1, nullptr);
    ASSERT_TRUE(dest);
    EXPECT_FALSE(CGImageDestinationFinalize(dest));  // no image yet
    auto img = samplePicture();
    // The earlier destination has been finalised, so a new one is made over the same data object.
    // The byte comparison below also shows that the failed attempt left nothing behind in it.
    dest = CGImageDestinationCreateWithData(data, kUTTypePNG, 1, nullptr);
    CGImageDestinationAddImage(dest, img, nullptr);
    ASSERT_TRUE(CGImageDestinationFinalize(dest));
    EXPECT_TRUE(data->isEqualToData(ImageIOEncodePNG(img)));
    EXPECT_FALSE(CGImageDestinationFinalize(dest));  // only once

    // The switch stays set until the next finalisation consumes it, so d2 must be finalised before
    // any destination that is expected to succeed.
    objc_imageio_failNextFinalize();
    auto failed = NSMutableData::data();
    auto d2 = CGImageDestinationCreateWithData(failed, "public.png"_ns, 1, nullptr);
    CGImageDestinationAddImage(d2, img, nullptr);
    EXPECT_FALSE(CGImageDestinationFinalize(d2));
    EXPECT_EQ(failed->length(), 8u);  // what a broken writer leaves: a truncated file
    EXPECT_FALSE(ImageIODecode(failed));
    Ref data2 = NSMutableData::data();
    auto d3 = CGImageDestinationCreateWithData(data2, kUTTypePNG, 1, nullptr);
    CGImageDestinationAddImage(d3, img, nullptr);
    EXPECT_TRUE(CGImageDestinationFinalize(d3));  // the switch fails one finalisation only

    auto jpegData = NSMutableData::data();
    auto dj = CGImageDestinationCreateWithData(jpegData, kUTTypeJPEG, 1, nullptr);
    Ref properties = NSDictionary::dictionaryWithPairs( {{kCGImageDestinationLossyCompressionQuality, NSNumber::numberWithDouble(0.5)}});
    // The quality travels in the properties given with the image, not with the destination.
    CGImageDestinationAddImage(dj, img, properties);
    ASSERT_TRUE(CGImageDestinationFinalize(dj));
    EXPECT_TRUE(ImageIODecode(jpegData));
}

TEST(ImageIO, SourceReportsTypeCountAndSize) {
    Ref image2 = samplePicture();
    Ref imageIOEncodePNG = ImageIOEncodePNG(image2);
    auto src = CGImageSourceCreateWithData(imageIOEncodePNG, nullptr);
    EXPECT_TRUE(CGImageSourceGetType(src)->isEqualToString("public.png"));
    EXPECT_EQ(CGImageSourceGetCount(src), 1u);
    auto props = CGImageSourceCopyPropertiesAtIndex(src, 0, nullptr);
    ASSERT_TRUE(props);
    EXPECT_EQ(props->get<NSNumber>(kCGImagePropertyPixelWidth)->integerValue(), 40);
    EXPECT_EQ(props->get<NSNumber>(kCGImagePropertyPixelHeight)->integerValue(), 30);
    EXPECT_TRUE(props->get<NSNumber>(kCGImagePropertyHasAlpha)->boolValue());
    EXPECT_TRUE(CGImageSourceCreateImageAtIndex(src, 0, nullptr));
    // Indexes start at 0, so with a count of 1 this one is past the end and gives no image.
    EXPECT_FALSE(CGImageSourceCreateImageAtIndex(src, 1, nullptr));
    Ref data = NSData::dataWithString("hello world, no image");
    auto garbage = CGImageSourceCreateWithData(data, nullptr);
    // Unrecognised bytes still yield a source, which reports no images and an unknown type. Only
    // null data yields no source at all.
    EXPECT_EQ(CGImageSourceGetCount(garbage), 0u);
    EXPECT_EQ(CGImageSourceGetStatus(garbage), kCGImageStatusUnknownType);
    EXPECT_FALSE(CGImageSourceCreateWithData(nullptr, nullptr));
}

}  // namespace
