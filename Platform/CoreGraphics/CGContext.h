// Graphics contexts drawing with cairo.
//
// Coordinates: a bitmap context's default user space has its origin at the bottom-left corner of
// the bitmap, y growing upwards, one unit per pixel, as on the platform. A caller that wants the
// top-left convention (image contexts of the UI toolkit) concatenates a flip once after creation:
//     CGContextTranslateCTM(c, 0, height); CGContextScaleCTM(c, 1, -1);
// CGContextDrawImage draws an image upright in the default space (its top row at the rectangle's
// maximum y), so under such a flip it appears upside down, exactly as on the platform.
//
// The current path is kept in device pixels: points are transformed by the CTM in force when they
// are added, and CGContextCopyPath gives the path back in the current user space.
//
// Shadow offsets are in the default (unflipped, y-up) space and ignore the CTM; the blur is a
// Gaussian of deviation blur / 2 made of three box passes.
//
// The drawing-state and path-drawing functions that a drawing recorder may rebind are exported C
// functions (declared extern "C" below). This library never calls them itself, so rebinding them
// changes what callers reach and nothing inside the library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGGradient.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"
#include "CoreGraphics/CGRebindable.h"

typedef struct _cairo cairo_t;

enum CGBlendMode : int32_t {
    kCGBlendModeNormal, kCGBlendModeMultiply, kCGBlendModeScreen, kCGBlendModeOverlay, kCGBlendModeDarken,
    kCGBlendModeLighten, kCGBlendModeColorDodge, kCGBlendModeColorBurn, kCGBlendModeSoftLight, kCGBlendModeHardLight,
    kCGBlendModeDifference, kCGBlendModeExclusion, kCGBlendModeHue, kCGBlendModeSaturation, kCGBlendModeColor,
    kCGBlendModeLuminosity, kCGBlendModeClear, kCGBlendModeCopy, kCGBlendModeSourceIn, kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop, kCGBlendModeDestinationOver, kCGBlendModeDestinationIn, kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop, kCGBlendModeXOR, kCGBlendModePlusDarker, kCGBlendModePlusLighter,
};

enum CGTextDrawingMode : int32_t {
    kCGTextFill, kCGTextStroke, kCGTextFillStroke, kCGTextInvisible, kCGTextFillClip, kCGTextStrokeClip,
    kCGTextFillStrokeClip, kCGTextClip,
};

class OBJC_EXPORT CGContext : public NSObject {
    OBJC_CLASS(CGContext, NSObject)
public:
    ~CGContext() override;
    struct State;  // the drawing state and the cairo surface (CGContext.cpp)

private:
    std::unique_ptr<State> state_;
};
using CGContextRef = CGContext*;

OBJC_EXPORT CFTypeID CGContextGetTypeID();
OBJC_EXPORT CGContextRef CGContextRetain(CGContextRef c);
OBJC_EXPORT void CGContextRelease(CGContextRef c);

// Bitmap contexts ---------------------------------------------------------------------------------
// Supported layouts (8 bits per component): RGB with premultiplied alpha or a skipped alpha byte,
// first or last, either 32-bit byte order; 8-bit alpha only (nil colour space); 8-bit grey without
// alpha. data may be nil (the context then owns zeroed memory); bytesPerRow 0 means the smallest.
// nil for any other layout, a too small bytesPerRow, or a size outside the image caps.
// Layouts other than the host's ARGB (premultiplied or skipped alpha first, 32-bit little-endian)
// and 8-bit alpha only draw into an internal surface that is copied into the caller's memory after
// every drawing call; memory changed by the caller afterwards is not read back.
OBJC_EXPORT Ref<CGContext> CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                                 size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
OBJC_EXPORT Ref<CGImage> CGBitmapContextCreateImage(CGContextRef c);  // a copy of the pixels; nil for nil
OBJC_EXPORT void* CGBitmapContextGetData(CGContextRef c);
OBJC_EXPORT size_t CGBitmapContextGetWidth(CGContextRef c);
OBJC_EXPORT size_t CGBitmapContextGetHeight(CGContextRef c);
OBJC_EXPORT size_t CGBitmapContextGetBytesPerRow(CGContextRef c);
OBJC_EXPORT size_t CGBitmapContextGetBitsPerComponent(CGContextRef c);
OBJC_EXPORT size_t CGBitmapContextGetBitsPerPixel(CGContextRef c);
OBJC_EXPORT CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef c);
OBJC_EXPORT uint32_t CGBitmapContextGetBitmapInfo(CGContextRef c);
OBJC_EXPORT CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef c);

// The rebindable functions (CoreGraphics/CGRebindable.h) ------------------------------------------
#define CG_DECLARE_REBINDABLE(R, name, params) extern "C" OBJC_EXPORT __attribute__((noinline)) R name params;
CG_REBINDABLE_FUNCTIONS(CG_DECLARE_REBINDABLE)
#undef CG_DECLARE_REBINDABLE

// Drawing state ----------------------------------------------------------------------------------
OBJC_EXPORT void CGContextSetLineCap(CGContextRef c, CGLineCap cap);
OBJC_EXPORT void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, size_t count);
OBJC_EXPORT void CGContextSetFlatness(CGContextRef c, CGFloat flatness);
OBJC_EXPORT void CGContextSetAlpha(CGContextRef c, CGFloat alpha);
OBJC_EXPORT void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);
OBJC_EXPORT void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality q);
OBJC_EXPORT CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c);
OBJC_EXPORT void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
OBJC_EXPORT void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
OBJC_EXPORT void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a);
OBJC_EXPORT void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a);
OBJC_EXPORT void CGContextSetCMYKFillColor(CGContextRef c, CGFloat cy, CGFloat m, CGFloat y, CGFloat k, CGFloat a);
OBJC_EXPORT void CGContextSetCMYKStrokeColor(CGContextRef c, CGFloat cy, CGFloat m, CGFloat y, CGFloat k, CGFloat a);
OBJC_EXPORT CGColorRef CGContextGetFillColor(CGContextRef c);    // the current fill colour object
OBJC_EXPORT CGColorRef CGContextGetStrokeColor(CGContextRef c);
OBJC_EXPORT void CGContextSetShadow(CGContextRef c, CGSize offset, CGFloat blur);  // black, alpha 1/3
OBJC_EXPORT void CGContextSetShadowWithColor(CGContextRef c, CGSize offset, CGFloat blur, CGColorRef color);  // nil: none
// Held values (no effect on cairo output, but saved and restored with the state).
OBJC_EXPORT void CGContextSetShouldSmoothFonts(CGContextRef c, bool v);
OBJC_EXPORT void CGContextSetAllowsFontSmoothing(CGContextRef c, bool v);
OBJC_EXPORT void CGContextSetCharacterSpacing(CGContextRef c, CGFloat spacing);
OBJC_EXPORT void CGContextSetFontSize(CGContextRef c, CGFloat size);
OBJC_EXPORT void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode);
OBJC_EXPORT void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t);
OBJC_EXPORT CGAffineTransform CGContextGetTextMatrix(CGContextRef c);
OBJC_EXPORT void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y);
OBJC_EXPORT CGPoint CGContextGetTextPosition(CGContextRef c);

// Read-back of the state, for the toolkit's own drawing code and for tests.
struct CGContextStateInfo {
    CGFloat lineWidth, miterLimit, alpha, flatness;
    CGLineJoin lineJoin;
    CGLineCap lineCap;
    CGBlendMode blendMode;
    bool shouldAntialias, allowsAntialiasing;
    CGColorRenderingIntent renderingIntent;
    size_t savedStates;
};
OBJC_EXPORT CGContextStateInfo CGContextGetStateInfo(CGContextRef c);

// Transforms -------------------------------------------------------------------------------------
OBJC_EXPORT void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
OBJC_EXPORT void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
OBJC_EXPORT void CGContextRotateCTM(CGContextRef c, CGFloat angle);
OBJC_EXPORT void CGContextConcatCTM(CGContextRef c, CGAffineTransform t);
OBJC_EXPORT CGAffineTransform CGContextGetCTM(CGContextRef c);
OBJC_EXPORT CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef c);
OBJC_EXPORT CGPoint CGContextConvertPointToDeviceSpace(CGContextRef c, CGPoint p);
OBJC_EXPORT CGPoint CGContextConvertPointToUserSpace(CGContextRef c, CGPoint p);
OBJC_EXPORT CGRect CGContextConvertRectToDeviceSpace(CGContextRef c, CGRect r);
OBJC_EXPORT CGRect CGContextConvertRectToUserSpace(CGContextRef c, CGRect r);

// The current path ---------------------------------------------------------------------------------
OBJC_EXPORT void CGContextBeginPath(CGContextRef c);
OBJC_EXPORT void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
OBJC_EXPORT void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
OBJC_EXPORT void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y,
                                          CGFloat x, CGFloat y);
OBJC_EXPORT void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
OBJC_EXPORT void CGContextClosePath(CGContextRef c);
OBJC_EXPORT void CGContextAddRect(CGContextRef c, CGRect rect);
OBJC_EXPORT void CGContextAddRects(CGContextRef c, const CGRect* rects, size_t count);
OBJC_EXPORT void CGContextAddLines(CGContextRef c, const CGPoint* points, size_t count);
OBJC_EXPORT void CGContextAddEllipseInRect(CGContextRef c, CGRect rect);
OBJC_EXPORT void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                                 CGFloat endAngle, int clockwise);
OBJC_EXPORT void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
OBJC_EXPORT void CGContextAddPath(CGContextRef c, CGPathRef path);
OBJC_EXPORT Ref<CGPath> CGContextCopyPath(CGContextRef c);  // in user space; nil when there is no path
OBJC_EXPORT bool CGContextIsPathEmpty(CGContextRef c);
OBJC_EXPORT CGPoint CGContextGetPathCurrentPoint(CGContextRef c);
OBJC_EXPORT CGRect CGContextGetPathBoundingBox(CGContextRef c);
OBJC_EXPORT bool CGContextPathContainsPoint(CGContextRef c, CGPoint point, CGPathDrawingMode mode);

// Painting ---------------------------------------------------------------------------------------
// These leave the current path alone.
OBJC_EXPORT void CGContextFillRect(CGContextRef c, CGRect rect);
OBJC_EXPORT void CGContextFillRects(CGContextRef c, const CGRect* rects, size_t count);
OBJC_EXPORT void CGContextStrokeRect(CGContextRef c, CGRect rect);
OBJC_EXPORT void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width);
OBJC_EXPORT void CGContextClearRect(CGContextRef c, CGRect rect);  // transparent, ignoring alpha and shadow
OBJC_EXPORT void CGContextFillEllipseInRect(CGContextRef c, CGRect rect);
OBJC_EXPORT void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect);
OBJC_EXPORT void CGContextStrokeLineSegments(CGContextRef c, const CGPoint* points, size_t count);
OBJC_EXPORT void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
OBJC_EXPORT void CGContextDrawTiledImage(CGContextRef c, CGRect rect, CGImageRef image);
OBJC_EXPORT void CGContextDrawLinearGradient(CGContextRef c, CGGradientRef g, CGPoint start, CGPoint end, uint32_t options);
OBJC_EXPORT void CGContextDrawRadialGradient(CGContextRef c, CGGradientRef g, CGPoint startCenter, CGFloat startRadius,
                                             CGPoint endCenter, CGFloat endRadius, uint32_t options);
OBJC_EXPORT CGRect CGContextGetClipBoundingBox(CGContextRef c);

// Transparency layers: drawing between begin and end is collected and composited at the end with
// the alpha, shadow, blend mode and mask in force at the begin (inside, those are reset).
OBJC_EXPORT void CGContextBeginTransparencyLayer(CGContextRef c, id auxiliaryInfo);
OBJC_EXPORT void CGContextBeginTransparencyLayerWithRect(CGContextRef c, CGRect rect, id auxiliaryInfo);
OBJC_EXPORT void CGContextEndTransparencyLayer(CGContextRef c);

OBJC_EXPORT void CGContextFlush(CGContextRef c);
OBJC_EXPORT void CGContextSynchronize(CGContextRef c);

// For the toolkit's text and layer rendering: runs `draw` with a cairo context whose matrix is the
// user space and whose clip is the context's, through the same alpha, shadow, blend mode and mask
// handling as every other drawing call. The callback sets its own source.
OBJC_EXPORT void CGContextDrawWithCairo(CGContextRef c, const std::function<void(cairo_t* cr, CGFloat alpha)>& draw);
