// Bitmap images.
//
// Pixel format: every image holds premultiplied ARGB, one native-endian 32-bit word per pixel
// (alpha in bits 24-31, then red, green, blue; the memory order on little-endian machines is B, G,
// R, A), rows top to bottom, 4 * width bytes per row. This is cairo's ARGB32 format, so an image
// can be painted without conversion. The alpha info an image reports says what its source held
// (an opaque JPEG reports kCGImageAlphaNoneSkipFirst); the stored pixels are always as above.
//
// Sizes are capped: width and height from 1 to 16384 and at most 128 million pixels. Anything else
// gives nil, never an allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CoreGraphics/CGColor.h"

class NSData;

enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

enum CGBitmapInfo : uint32_t {
    kCGBitmapAlphaInfoMask = 0x1F,
    kCGBitmapFloatComponents = 1u << 8,
    kCGBitmapByteOrderMask = 0x7000,
    kCGBitmapByteOrderDefault = 0,
    kCGBitmapByteOrder16Little = 1u << 12,
    kCGBitmapByteOrder32Little = 2u << 12,
    kCGBitmapByteOrder16Big = 3u << 12,
    kCGBitmapByteOrder32Big = 4u << 12,
};
constexpr uint32_t kCGBitmapByteOrder32Host = kCGBitmapByteOrder32Little;
// Alpha info and byte order combine into one bitmap info value, as on the platform.
constexpr uint32_t operator|(CGImageAlphaInfo a, CGBitmapInfo b) { return uint32_t(a) | uint32_t(b); }
constexpr uint32_t operator|(CGBitmapInfo b, CGImageAlphaInfo a) { return uint32_t(a) | uint32_t(b); }

enum CGInterpolationQuality : int32_t {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationMedium = 4,
    kCGInterpolationHigh = 3,
};

// Largest accepted bitmap side and area.
constexpr size_t kCGMaxImageSide = 16384;
constexpr size_t kCGMaxImagePixels = 128u * 1024 * 1024;
// Whether a width and height are within the caps (and positive).
OBJC_EXPORT bool CGImageSizeIsAcceptable(long width, long height);

// A byte source for images: holds a copy of, or a reference to, immutable data.
class OBJC_EXPORT CGDataProvider : public NSObject {
    OBJC_CLASS(CGDataProvider, NSObject)
public:
    NSData* data() const { return data_.get(); }

private:
    Ref<NSData> data_;
};
using CGDataProviderRef = CGDataProvider*;
OBJC_EXPORT Ref<CGDataProvider> CGDataProviderCreateWithCFData(NSData* data);  // nil for nil
OBJC_EXPORT Ref<NSData> CGDataProviderCopyData(CGDataProviderRef provider);

// An image never changes after it is made; copies share its pixels, and so may the bitmap context
// that made it (until it draws again).
class OBJC_EXPORT CGImage : public NSObject {
    OBJC_CLASS(CGImage, NSObject)
public:
    size_t width() const { return width_; }
    size_t height() const { return height_; }
    // width * height words, see above.
    const uint32_t* pixelData() const { return pixels_.get(); }
    uint32_t pixel(size_t x, size_t y) const { return pixels_.get()[y * width_ + x]; }
    CGImageAlphaInfo alphaInfo() const { return alphaInfo_; }
    CGColorSpace* colorSpace() const { return colorSpace_.get(); }
    bool isMask() const { return isMask_; }  // an image mask (grey levels saying where to paint)
    bool shouldInterpolate() const { return shouldInterpolate_; }

private:
    size_t width_ = 0, height_ = 0;
    std::shared_ptr<uint32_t> pixels_;  // CoreGraphics' pixel memory (CGPixels_internal.h)
    CGImageAlphaInfo alphaInfo_ = kCGImageAlphaPremultipliedFirst;
    Ref<CGColorSpace> colorSpace_;
    bool isMask_ = false;
    bool shouldInterpolate_ = true;
};
using CGImageRef = CGImage*;

// Makes an image from premultiplied ARGB words (rows of `stride` bytes); nil outside the caps.
OBJC_EXPORT Ref<CGImage> CGImageCreateWithARGB32(size_t width, size_t height, const uint32_t* pixels, size_t stride,
                                                 CGImageAlphaInfo reportedAlpha = kCGImageAlphaPremultipliedFirst);
// Makes an image from straight (not premultiplied) RGBA bytes, 4 * width bytes per row.
OBJC_EXPORT Ref<CGImage> CGImageCreateWithRGBA8(size_t width, size_t height, const uint8_t* rgba, bool opaque);

// The platform's general constructor. Supported: 8 bits per component, 32 bits per pixel RGB with
// any alpha placement and either 32-bit byte order; 8 bits per pixel grey or alpha only; 24 bits
// per pixel RGB. nil for anything else, for a provider holding too few bytes, or outside the caps.
OBJC_EXPORT Ref<CGImage> CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                                       size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo,
                                       CGDataProviderRef provider, const CGFloat* decode, bool shouldInterpolate,
                                       CGColorRenderingIntent intent);
// An image mask: 8-bit grey samples, 0 paints and 255 masks out, as the platform's masks do.
OBJC_EXPORT Ref<CGImage> CGImageMaskCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                                           size_t bytesPerRow, CGDataProviderRef provider, const CGFloat* decode,
                                           bool shouldInterpolate);

OBJC_EXPORT size_t CGImageGetWidth(CGImageRef image);
OBJC_EXPORT size_t CGImageGetHeight(CGImageRef image);
OBJC_EXPORT size_t CGImageGetBitsPerComponent(CGImageRef image);  // 8
OBJC_EXPORT size_t CGImageGetBitsPerPixel(CGImageRef image);      // 32
OBJC_EXPORT size_t CGImageGetBytesPerRow(CGImageRef image);       // 4 * width
OBJC_EXPORT CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
OBJC_EXPORT uint32_t CGImageGetBitmapInfo(CGImageRef image);      // alpha info | 32-bit little-endian order
OBJC_EXPORT CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
OBJC_EXPORT bool CGImageIsMask(CGImageRef image);
OBJC_EXPORT bool CGImageGetShouldInterpolate(CGImageRef image);
// A provider holding the pixels as the image reports them (premultiplied ARGB words).
OBJC_EXPORT Ref<CGDataProvider> CGImageGetDataProvider(CGImageRef image);
OBJC_EXPORT Ref<CGImage> CGImageCreateCopy(CGImageRef image);
OBJC_EXPORT Ref<CGImage> CGImageCreateCopyWithColorSpace(CGImageRef image, CGColorSpaceRef space);
// The part of the image inside rect (pixel units, origin top-left), rounded out to whole pixels and
// clipped to the image; nil when nothing of the image is inside.
OBJC_EXPORT Ref<CGImage> CGImageCreateWithImageInRect(CGImageRef image, CGRect rect);
// The image with the mask applied: an image mask's samples (0 paints), or a grey image's levels
// (white paints), scaled to the image's size. nil for a nil argument.
OBJC_EXPORT Ref<CGImage> CGImageCreateWithMask(CGImageRef image, CGImageRef mask);
OBJC_EXPORT CGImageRef CGImageRetain(CGImageRef image);
OBJC_EXPORT void CGImageRelease(CGImageRef image);
OBJC_EXPORT CFTypeID CGImageGetTypeID();

// Pixel access (for tests and encoders). Straight RGBA of one pixel, 0...255; zero outside.
struct CGPixelRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const CGPixelRGBA&, const CGPixelRGBA&) = default;
};
OBJC_EXPORT CGPixelRGBA CGImageGetPixelRGBA(CGImageRef image, size_t x, size_t y);
// Straight RGBA bytes of the whole image, 4 * width per row.
OBJC_EXPORT std::vector<uint8_t> CGImageCopyRGBA8(CGImageRef image);
OBJC_EXPORT CGPixelRGBA CGPixelFromARGB32(uint32_t premultiplied);
OBJC_EXPORT uint32_t CGPixelToARGB32(CGPixelRGBA straight);
