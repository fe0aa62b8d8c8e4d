// Image encoding and decoding: PNG (libspng) and JPEG (libjpeg-turbo), with the platform's image
// destination and image source objects.
//
// PNG output is deterministic: equal images give equal bytes. The chunks are IHDR, IDAT and IEND
// only (no time, text or gamma chunks); compression level 6 with the "up" row filter; pixels are
// written as straight 8-bit RGBA, or RGB for images that report no alpha.
// JPEG output drops alpha (the premultiplied colours, that is the image over black); quality is
// kCGImageDestinationLossyCompressionQuality (0...1, default 0.9).
// Decoding accepts only images within the bitmap caps of CGImage; truncated or garbage data gives
// nil, never a crash.
#pragma once

#include "CoreGraphics/CGImage.h"

class NSArray;
class NSData;
class NSDictionary;
class NSMutableData;
class NSString;

// Type identifiers.
OBJC_EXPORT extern NSString* const kUTTypePNG;        // "public.png"
OBJC_EXPORT extern NSString* const kUTTypeJPEG;       // "public.jpeg"
OBJC_EXPORT extern NSString* const kUTTypePlainText;  // "public.plain-text"
// Property keys.
OBJC_EXPORT extern NSString* const kCGImageDestinationLossyCompressionQuality;
OBJC_EXPORT extern NSString* const kCGImagePropertyPixelWidth;
OBJC_EXPORT extern NSString* const kCGImagePropertyPixelHeight;
OBJC_EXPORT extern NSString* const kCGImagePropertyHasAlpha;
OBJC_EXPORT extern NSString* const kCGImagePropertyColorModel;

// Direct encoders and decoder. nil when the image is nil or the encoder fails.
OBJC_EXPORT Ref<NSData> ImageIOEncodePNG(CGImageRef image);
OBJC_EXPORT Ref<NSData> ImageIOEncodeJPEG(CGImageRef image, double quality);
// PNG or JPEG, told apart by their signatures; nil for anything else.
OBJC_EXPORT Ref<CGImage> ImageIODecode(NSData* data);

// Destinations --------------------------------------------------------------------------------------

class OBJC_EXPORT CGImageDestination : public NSObject {
    OBJC_CLASS(CGImageDestination, NSObject)
private:
    Ref<NSMutableData> data_;
    Ref<NSString> type_;
    size_t capacity_ = 0;
    std::vector<Ref<CGImage>> images_;
    std::vector<Ref<NSDictionary>> imageProperties_;
    Ref<NSDictionary> properties_;
    bool finalized_ = false;
};
using CGImageDestinationRef = CGImageDestination*;

// nil for a nil data object, an unknown type, or a count of 0.
OBJC_EXPORT Ref<CGImageDestination> CGImageDestinationCreateWithData(NSMutableData* data, NSString* type, size_t count,
                                                                     NSDictionary* options);
OBJC_EXPORT Ref<NSArray> CGImageDestinationCopyTypeIdentifiers();
// Images beyond the count given at creation are ignored.
OBJC_EXPORT void CGImageDestinationAddImage(CGImageDestinationRef dest, CGImageRef image, NSDictionary* properties);
OBJC_EXPORT void CGImageDestinationSetProperties(CGImageDestinationRef dest, NSDictionary* properties);
// Encodes the first image and appends it to the data. false when no image was added, when it was
// already finalised, or when encoding fails. PNG and JPEG hold one image each.
OBJC_EXPORT bool CGImageDestinationFinalize(CGImageDestinationRef dest);
OBJC_EXPORT CFTypeID CGImageDestinationGetTypeID();

// Test hook: the next `count` finalisations fail as a failing encoder would, after appending the
// first kImageIOTruncatedFileLength bytes of the encoding (a truncated file) to the data. 0 cancels.
constexpr size_t kImageIOTruncatedFileLength = 8;
OBJC_EXPORT void objc_imageio_failNextFinalize(int count = 1);

// Sources -----------------------------------------------------------------------------------------

enum CGImageSourceStatus : int32_t {
    kCGImageStatusUnexpectedEOF = -5,
    kCGImageStatusInvalidData = -4,
    kCGImageStatusUnknownType = -3,
    kCGImageStatusReadingHeader = -2,
    kCGImageStatusIncomplete = -1,
    kCGImageStatusComplete = 0,
};

class OBJC_EXPORT CGImageSource : public NSObject {
    OBJC_CLASS(CGImageSource, NSObject)
private:
    Ref<NSData> data_;
    Ref<NSString> type_;    // nil when the data is neither PNG nor JPEG
    Ref<CGImage> decoded_;  // decoded on first use
    bool tried_ = false;
    size_t width_ = 0, height_ = 0;
    bool hasAlpha_ = false;
    CGImageSourceStatus status_ = kCGImageStatusUnknownType;
};
using CGImageSourceRef = CGImageSource*;

OBJC_EXPORT Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data, NSDictionary* options);  // nil for nil data
OBJC_EXPORT Ref<NSString> CGImageSourceGetType(CGImageSourceRef source);
OBJC_EXPORT size_t CGImageSourceGetCount(CGImageSourceRef source);  // 1 for a readable image, else 0
OBJC_EXPORT CGImageSourceStatus CGImageSourceGetStatus(CGImageSourceRef source);
OBJC_EXPORT Ref<CGImage> CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, NSDictionary* options);
// PixelWidth, PixelHeight (integers), HasAlpha (boolean), ColorModel ("RGB"); nil when unreadable.
OBJC_EXPORT Ref<NSDictionary> CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, size_t index,
                                                                 NSDictionary* options);
OBJC_EXPORT CFTypeID CGImageSourceGetTypeID();
