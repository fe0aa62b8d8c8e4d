// Colour spaces and colours.
//
// A colour holds its colour space and its components, alpha last (grey: white, alpha; RGB: red,
// green, blue, alpha; CMYK: cyan, magenta, yellow, black, alpha). A pattern colour holds a pattern
// (an image repeated over the filled area) and only an alpha component.
#pragma once

#include <string>
#include <vector>

#include "CoreGraphics/CGBase.h"

class NSString;
class CGImage;

enum CGColorSpaceModel : int32_t {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
    kCGColorSpaceModelLab = 3,
    kCGColorSpaceModelDeviceN = 4,
    kCGColorSpaceModelIndexed = 5,
    kCGColorSpaceModelPattern = 6,
    kCGColorSpaceModelXYZ = 7,
};

enum CGColorRenderingIntent : int32_t {
    kCGRenderingIntentDefault = 0,
    kCGRenderingIntentAbsoluteColorimetric = 1,
    kCGRenderingIntentRelativeColorimetric = 2,
    kCGRenderingIntentPerceptual = 3,
    kCGRenderingIntentSaturation = 4,
};

class OBJC_EXPORT CGColorSpace : public NSObject {
    OBJC_CLASS(CGColorSpace, NSObject)
public:
    CGColorSpaceModel model() const { return model_; }
    const std::string& name() const { return name_; }  // "kCGColorSpaceDeviceRGB", "kCGColorSpaceSRGB", ...
    CGColorSpace* base() const { return base_.get(); }  // of a pattern space, or nil

private:
    CGColorSpaceModel model_ = kCGColorSpaceModelRGB;
    std::string name_;
    Ref<CGColorSpace> base_;
};
using CGColorSpaceRef = CGColorSpace*;

// A pattern: an image tiled over the painted area, top row up on the page, with its top-left corner
// at the origin of the device. The platform's callback-drawn patterns are drawn once into an image.
class OBJC_EXPORT CGPattern : public NSObject {
    OBJC_CLASS(CGPattern, NSObject)
public:
    CGImage* image() const { return image_.get(); }

private:
    Ref<CGImage> image_;
};
using CGPatternRef = CGPattern*;

class OBJC_EXPORT CGColor : public NSObject {
    OBJC_CLASS(CGColor, NSObject)
public:
    CGColorSpace* space() const { return space_.get(); }
    const std::vector<CGFloat>& components() const { return components_; }  // alpha last
    CGPattern* pattern() const { return pattern_.get(); }                   // pattern colours only

private:
    Ref<CGColorSpace> space_;
    std::vector<CGFloat> components_;
    Ref<CGPattern> pattern_;
};
using CGColorRef = CGColor*;

// Names of colour spaces (NSString constants holding the names above).
OBJC_EXPORT extern NSString* const kCGColorSpaceSRGB;
OBJC_EXPORT extern NSString* const kCGColorSpaceExtendedSRGB;
OBJC_EXPORT extern NSString* const kCGColorSpaceDisplayP3;
OBJC_EXPORT extern NSString* const kCGColorSpaceGenericRGB;
OBJC_EXPORT extern NSString* const kCGColorSpaceGenericGray;
OBJC_EXPORT extern NSString* const kCGColorSpaceGenericGrayGamma2_2;
OBJC_EXPORT extern NSString* const kCGColorSpaceExtendedGray;
OBJC_EXPORT extern NSString* const kCGColorSpaceGenericCMYK;
// Constant colours for CGColorGetConstantColor.
OBJC_EXPORT extern NSString* const kCGColorWhite;
OBJC_EXPORT extern NSString* const kCGColorBlack;
OBJC_EXPORT extern NSString* const kCGColorClear;

OBJC_EXPORT Ref<CGColorSpace> CGColorSpaceCreateDeviceGray();
OBJC_EXPORT Ref<CGColorSpace> CGColorSpaceCreateDeviceRGB();
OBJC_EXPORT Ref<CGColorSpace> CGColorSpaceCreateDeviceCMYK();
OBJC_EXPORT Ref<CGColorSpace> CGColorSpaceCreatePattern(CGColorSpaceRef base);  // base may be nil
OBJC_EXPORT Ref<CGColorSpace> CGColorSpaceCreateWithName(NSString* name);      // nil for an unknown name
OBJC_EXPORT CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);     // unknown for nil
OBJC_EXPORT size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);   // without alpha
OBJC_EXPORT CGColorSpaceRef CGColorSpaceGetBaseColorSpace(CGColorSpaceRef space);
OBJC_EXPORT Ref<NSString> CGColorSpaceCopyName(CGColorSpaceRef space);
OBJC_EXPORT bool CGColorSpaceEqualToColorSpace(CGColorSpaceRef a, CGColorSpaceRef b);
OBJC_EXPORT CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
OBJC_EXPORT void CGColorSpaceRelease(CGColorSpaceRef space);
OBJC_EXPORT CFTypeID CGColorSpaceGetTypeID();

OBJC_EXPORT Ref<CGPattern> CGPatternCreateWithImage(CGImage* image);  // nil for a nil image
OBJC_EXPORT CGImage* CGPatternGetImage(CGPatternRef pattern);

// nil for a nil or pattern space, or missing components.
OBJC_EXPORT Ref<CGColor> CGColorCreate(CGColorSpaceRef space, const CGFloat* components);
OBJC_EXPORT Ref<CGColor> CGColorCreateGenericRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
OBJC_EXPORT Ref<CGColor> CGColorCreateSRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
OBJC_EXPORT Ref<CGColor> CGColorCreateGenericGray(CGFloat gray, CGFloat a);
OBJC_EXPORT Ref<CGColor> CGColorCreateGenericCMYK(CGFloat c, CGFloat m, CGFloat y, CGFloat k, CGFloat a);
// A pattern colour: the space must be a pattern space; components holds the alpha.
OBJC_EXPORT Ref<CGColor> CGColorCreateWithPattern(CGColorSpaceRef space, CGPatternRef pattern, const CGFloat* components);
OBJC_EXPORT Ref<CGColor> CGColorCreateCopy(CGColorRef color);
OBJC_EXPORT Ref<CGColor> CGColorCreateCopyWithAlpha(CGColorRef color, CGFloat alpha);
OBJC_EXPORT CGColorRef CGColorGetConstantColor(NSString* name);  // shared; nil for an unknown name
OBJC_EXPORT const CGFloat* CGColorGetComponents(CGColorRef color);
OBJC_EXPORT size_t CGColorGetNumberOfComponents(CGColorRef color);  // with alpha
OBJC_EXPORT CGFloat CGColorGetAlpha(CGColorRef color);
OBJC_EXPORT CGColorSpaceRef CGColorGetColorSpace(CGColorRef color);
OBJC_EXPORT CGPatternRef CGColorGetPattern(CGColorRef color);
// Same colour space (model and name) and the same components (and pattern); two nils are equal.
OBJC_EXPORT bool CGColorEqualToColor(CGColorRef a, CGColorRef b);
OBJC_EXPORT CGColorRef CGColorRetain(CGColorRef color);
OBJC_EXPORT void CGColorRelease(CGColorRef color);
OBJC_EXPORT CFTypeID CGColorGetTypeID();

// Straight (not premultiplied) RGBA in 0...1 for drawing: grey repeated, CMYK converted naively
// (r = (1 - c)(1 - k), ...); a pattern colour gives black with its alpha; nil gives transparent black.
struct CGColorRGBA {
    CGFloat r = 0, g = 0, b = 0, a = 0;
};
OBJC_EXPORT CGColorRGBA CGColorGetRGBA(CGColorRef color);
