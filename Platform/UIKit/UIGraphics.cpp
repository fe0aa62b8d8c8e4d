// The per-thread context stack, image contexts and the image renderer.
#include "UIKit/UIGraphics.h"
#include "UIKit/UIGraphics_internal.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"

namespace {

// Keeps a stack of current drawing contexts for each thread, and makes the flipped bitmap contexts
// that are pushed on it. An entry records whether it is an image context and at what scale, which
// decides whether an image can be taken from it and whether the image end function may pop it.
// Begin, draw, get image and end therefore have to run on one thread and in that order. The
// renderer wraps the same steps: it makes a context, pushes it while the caller's actions run,
// pops it, and turns the bitmap into a UIImage.
struct Entry {
    Ref<CGContext> context;
    bool image = false;
    CGFloat scale = 1;
};

// Being thread-local, the stack needs no lock, and a context pushed on one thread is not current
// on another. The entries hold references, so a pushed context lives at least until it is popped.
std::vector<Entry>& stack() {
    thread_local std::vector<Entry> s;
    return s;
}

// Shared by all threads, unlike the stack, hence atomic.
std::atomic<double> gScreenScale{3.0};

// Replaces exactly 0. A negative or NaN scale passes through, for imageContextPixels to refuse.
CGFloat effectiveScale(CGFloat scale) { return scale == 0 ? UIGraphicsGetMainScreenScale() : scale; }

}  // namespace

CGFloat UIGraphicsGetMainScreenScale() { return gScreenScale.load(); }
// A zero, negative or non-finite scale is ignored and the previous one stays, so effectiveScale
// can rely on a usable value here.
void UIGraphicsSetMainScreenScale(CGFloat scale) {
    if (scale > 0 && std::isfinite(scale)) gScreenScale.store(scale);
}

// The pointer is borrowed from the top entry; a caller that needs the context after the pop must
// hold its own reference.
CGContextRef UIGraphicsGetCurrentContext() {
    auto& s = stack();
    return s.empty() ? nullptr : s.back().context.get();
}

void UIGraphicsPushContext(CGContextRef context) { stack().push_back({context, false, 1}); }

void UIGraphicsPopContext() {
    auto& s = stack();
    if (!s.empty()) s.pop_back();
}

namespace {

// The pixel size of an image context of that size at that scale (false where it makes none).
bool imageContextPixels(CGSize size, CGFloat scale, double* w, double* h) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(size.width) || !std::isfinite(size.height) ||
        !(size.width > 0) || !(size.height > 0))
        return false;
    *w = std::ceil(size.width * scale - 1e-9), *h = std::ceil(size.height * scale - 1e-9);
    // The sides are compared as doubles first, so a huge size is refused before the casts to long
    // could overflow. The 1e-9 taken off above keeps rounding noise from adding a pixel: 10.5
    // points at scale 3 give 31.5, so 32 pixels, but a product a hair above 30 stays 30.
    return *w <= double(kCGMaxImageSide) && *h <= double(kCGMaxImageSide) && CGImageSizeIsAcceptable(long(*w), long(*h));
}

// Top-left user space in points.
void flipToPoints(CGContextRef c, double h, CGFloat scale) {
    // h is the height in pixels, so the translation has to come before the scaling. With h = 60
    // and scale 3, the point y = 0 lands on pixel row 60, the top edge in CoreGraphics' upward
    // space, and y = 20 lands on 0.
    CGContextTranslateCTM(c, 0, h);
    CGContextScaleCTM(c, scale, -scale);
}

}  // namespace

Ref<CGContext> UIGraphicsCreateImageContext(CGSize size, bool opaque, CGFloat scale) {
    scale = effectiveScale(scale);
    double w = 0, h = 0;
    if (!imageContextPixels(size, scale, &w, &h)) return nullptr;
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    // Both layouts take 32 bits a pixel; the opaque one ignores its alpha byte, the other stores
    // colours premultiplied.
    uint32_t info = (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Little;
    Ref<CGContext> c = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, rgb, info);
    if (!c) return nullptr;
    flipToPoints(c, h, scale);
    return c;
}

void uikit::pushImageContext(CGContextRef context, CGFloat scale) { stack().push_back({context, true, effectiveScale(scale)}); }

bool uikit::beginInkImageContext(CGSize size, CGFloat scale) {
    scale = effectiveScale(scale);
    double w = 0, h = 0;
    if (!imageContextPixels(size, scale, &w, &h)) return false;
    Ref<CGContext> c = CGRecordingContextCreateForInk(size_t(w), size_t(h));
    if (!c) return false;
    flipToPoints(c, h, scale);
    // Pushed after the context exists and is flipped, so a false return leaves the stack untouched
    // and needs no matching end.
    stack().push_back({c, true, scale});
    return true;
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    // Resolved once, so that the bitmap and the scale recorded for its image agree. The entry is
    // pushed even with a null context, which keeps begin and end paired.
    CGFloat s = effectiveScale(scale);
    stack().push_back({UIGraphicsCreateImageContext(size, opaque, s), true, s});
}

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    auto& s = stack();
    // Refuses a plain pushed context as well as the empty entry of a failed begin.
    if (s.empty() || !s.back().image || !s.back().context) return nullptr;
    Ref<CGImage> cg = CGBitmapContextCreateImage(s.back().context);
    return cg ? UIImage::imageWithCGImage(cg, s.back().scale, UIImageOrientationUp) : nullptr;
}

void UIGraphicsEndImageContext() {
    auto& s = stack();
    // A context from UIGraphicsPushContext on top is left alone, so an unmatched end cannot remove
    // it.
    if (!s.empty() && s.back().image) s.pop_back();
}

void UIRectFill(CGRect rect) {
    if (CGContextRef c = UIGraphicsGetCurrentContext()) CGContextFillRect(c, rect);
}
void UIRectFrame(CGRect rect) {
    // A 1-point line straddles its path, so the half-point inset keeps it inside rect: for 0 to 10
    // the path runs from 0.5 to 9.5 and the ink covers 0 to 10.
    if (CGContextRef c = UIGraphicsGetCurrentContext()) CGContextStrokeRectWithWidth(c, CGRectInset(rect, 0.5, 0.5), 1);
}
void UIRectClip(CGRect rect) {
    if (CGContextRef c = UIGraphicsGetCurrentContext()) CGContextClipToRect(c, rect);
}

// Renderer --------------------------------------------------------------------------------------

struct UIGraphicsImageRendererFormat::Impl {
    using F = UIGraphicsImageRendererFormat;
    static Ref<F> defaultFormat(Class) {
        Ref<F> f = objc::ref_cast<F>(F::alloc()->init());
        // The scale is fixed when the format is made; a format set to 0 instead takes the screen's
        // scale at drawing time.
        f->setScale(UIGraphicsGetMainScreenScale());
        return f;
    }
    static Ref<F> preferredFormat(Class) { return F::defaultFormat(); }
    static CGFloat scale(F* self) { return self->scale_; }
    static void setScale(F* self, CGFloat scale) { self->scale_ = scale; }
    static bool opaque(F* self) { return self->opaque_; }
    static void setOpaque(F* self, bool opaque) { self->opaque_ = opaque; }
    static long preferredRange(F* self) { return self->preferredRange_; }
    static void setPreferredRange(F* self, long range) { self->preferredRange_ = range; }
};

OBJC_IMPLEMENTATION(UIGraphicsImageRendererFormat) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(defaultFormat),
        OBJC_CLASS_METHOD(preferredFormat),
        OBJC_METHOD(scale),
        OBJC_METHOD(setScale),
        OBJC_METHOD(opaque),
        OBJC_METHOD(setOpaque),
        OBJC_METHOD(preferredRange),
        OBJC_METHOD(setPreferredRange),
    });
}

OBJC_IMPLEMENTATION(UIGraphicsImageRendererContext) {}

Ref<UIImage> UIGraphicsImageRendererContext::currentImage() const {
    Ref<CGImage> cg = CGBitmapContextCreateImage(context_);
    return cg ? UIImage::imageWithCGImage(cg, effectiveScale(format_ ? format_->scale() : 0), UIImageOrientationUp) : nullptr;
}
void UIGraphicsImageRendererContext::fillRect(CGRect rect) { CGContextFillRect(context_, rect); }
void UIGraphicsImageRendererContext::strokeRect(CGRect rect) { CGContextStrokeRect(context_, rect); }
void UIGraphicsImageRendererContext::clipToRect(CGRect rect) { CGContextClipToRect(context_, rect); }

OBJC_IMPLEMENTATION(UIGraphicsImageRenderer) {}

Ref<UIGraphicsImageRenderer> UIGraphicsImageRenderer::rendererWithSize(CGSize size,
                                                                       const Ref<UIGraphicsImageRendererFormat>& format) {
    return rendererWithBounds(CGRectMake(0, 0, size.width, size.height), format);
}

Ref<UIGraphicsImageRenderer> UIGraphicsImageRenderer::rendererWithBounds(CGRect bounds, UIGraphicsImageRendererFormat* format) {
    Ref<UIGraphicsImageRenderer> r = objc::ref_cast<UIGraphicsImageRenderer>(alloc()->init());
    r->bounds_ = bounds;
    r->format_ = format ? Ref<UIGraphicsImageRendererFormat>(format) : UIGraphicsImageRendererFormat::defaultFormat();
    return r;
}

Ref<UIImage> UIGraphicsImageRenderer::imageWithActions(const Actions& actions) {
    // Read before the actions run, so the bitmap and the finished image use one scale even if the
    // actions change the format.
    CGFloat scale = effectiveScale(format_->scale());
    Ref<CGContext> c = UIGraphicsCreateImageContext(bounds_.size, format_->opaque(), scale);
    if (!c) return nullptr;
    // Moves the bounds' origin to the bitmap's corner: with bounds starting at (5, 5), a drawing
    // at (5, 5) lands in the top-left pixel.
    CGContextTranslateCTM(c, -bounds_.origin.x, -bounds_.origin.y);
    Ref<UIGraphicsImageRendererContext> rc = objc::ref_cast<UIGraphicsImageRendererContext>(
        UIGraphicsImageRendererContext::alloc()->init());
    rc->setUp(c, format_, uikit::key);
    UIGraphicsPushContext(c);
    // The pop must also happen when the actions throw, or the context would stay current on this
    // thread. It takes whatever is on top, so the actions have to leave the stack as they found
    // it.
    try {
        if (actions) actions(rc);
    } catch (...) {
        UIGraphicsPopContext();
        throw;
    }
    UIGraphicsPopContext();
    Ref<CGImage> cg = CGBitmapContextCreateImage(c);
    return cg ? UIImage::imageWithCGImage(cg, scale, UIImageOrientationUp) : nullptr;
}

Ref<NSData> UIGraphicsImageRenderer::PNGDataWithActions(const Actions& actions) {
    Ref image = imageWithActions(actions);
    return UIImagePNGRepresentation(image);
}

Ref<NSData> UIGraphicsImageRenderer::JPEGDataWithCompressionQuality(CGFloat quality, const Actions& actions) {
    Ref image = imageWithActions(actions);
    return UIImageJPEGRepresentation(image, quality);
}
