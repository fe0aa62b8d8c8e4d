// The toolkit's graphics contexts: the per-thread stack of current contexts, bitmap image contexts
// and the image renderer.
//
// Image contexts use the toolkit's coordinates: origin at the top-left corner, y growing
// downwards, one unit per point; the bitmap has size * scale pixels (rounded up). A scale of 0
// means the main screen's scale, UIGraphicsGetMainScreenScale() (3 until a screen model sets it).
// An empty size, a negative or non-finite size or scale, or a bitmap beyond CoreGraphics' caps
// makes no context: the begin functions then push an empty entry, so that
// UIGraphicsGetCurrentContext() answers nil, UIGraphicsGetImageFromCurrentImageContext() nil, and
// the matching end removes it.
#pragma once

#include <functional>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSData.h"

class UIImage;

OBJC_EXPORT CGContextRef UIGraphicsGetCurrentContext();
OBJC_EXPORT void UIGraphicsPushContext(CGContextRef context);
OBJC_EXPORT void UIGraphicsPopContext();  // does nothing on an empty stack

OBJC_EXPORT void UIGraphicsBeginImageContext(CGSize size);  // opaque NO, scale 1
OBJC_EXPORT void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
// An image of the current context when it is an image context, else nil.
OBJC_EXPORT Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Pops the current context when it is an image context.
OBJC_EXPORT void UIGraphicsEndImageContext();

// The scale used for scale 0 and for choosing @2x/@3x resources.
OBJC_EXPORT CGFloat UIGraphicsGetMainScreenScale();
OBJC_EXPORT void UIGraphicsSetMainScreenScale(CGFloat scale);

// A flipped, scaled bitmap context as image contexts make (nil as described above); not pushed.
OBJC_EXPORT Ref<CGContext> UIGraphicsCreateImageContext(CGSize size, bool opaque, CGFloat scale);

// Small drawing helpers of the toolkit, into the current context.
OBJC_EXPORT void UIRectFill(CGRect rect);
OBJC_EXPORT void UIRectFrame(CGRect rect);
OBJC_EXPORT void UIRectClip(CGRect rect);

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UIGraphicsImageRendererFormat : public NSObject {
    OBJC_CLASS(UIGraphicsImageRendererFormat, NSObject)
public:
    struct sel : NSObject::sel {
        // Class methods: a new format at the main screen's scale, not opaque; the preferred one is it.
        static inline const objc::Sel<Ref<UIGraphicsImageRendererFormat>()> defaultFormat{"defaultFormat"};
        static inline const objc::Sel<Ref<UIGraphicsImageRendererFormat>()> preferredFormat{"preferredFormat"};
        // Points to pixels (0: the main screen's scale), whether the images are opaque, the colour range.
        static inline const objc::Sel<CGFloat()> scale{"scale"};
        static inline const objc::Sel<void(CGFloat)> setScale{"setScale:"};
        static inline const objc::Sel<bool()> opaque{"opaque"};
        static inline const objc::Sel<void(bool)> setOpaque{"setOpaque:"};
        static inline const objc::Sel<long()> preferredRange{"preferredRange"};
        static inline const objc::Sel<void(long)> setPreferredRange{"setPreferredRange:"};
    };
    static Ref<UIGraphicsImageRendererFormat> defaultFormat() { return objc::send(class_(), sel::defaultFormat); }
    static Ref<UIGraphicsImageRendererFormat> preferredFormat() { return objc::send(class_(), sel::preferredFormat); }
    CGFloat scale() { return objc::send(this, sel::scale); }
    void setScale(CGFloat scale) { objc::send(this, sel::setScale, scale); }
    bool opaque() { return objc::send(this, sel::opaque); }
    void setOpaque(bool opaque) { objc::send(this, sel::setOpaque, opaque); }
    long preferredRange() { return objc::send(this, sel::preferredRange); }
    void setPreferredRange(long range) { objc::send(this, sel::setPreferredRange, range); }

private:
    CGFloat scale_ = 0;
    bool opaque_ = false;
    long preferredRange_ = 0;
};

class OBJC_EXPORT UIGraphicsImageRendererContext : public NSObject {
    OBJC_CLASS(UIGraphicsImageRendererContext, NSObject)
public:
    CGContextRef CGContext() const { return context_; }
    UIGraphicsImageRendererFormat* format() const { return format_; }
    Ref<UIImage> currentImage() const;
    void fillRect(CGRect rect);
    void strokeRect(CGRect rect);
    void clipToRect(CGRect rect);

    // The renderer's door: the context it draws into and its format.
    void setUp(::CGContext* context, UIGraphicsImageRendererFormat* format, const uikit::Key&) {
        context_ = context;
        format_ = format;
    }

private:
    Ref<::CGContext> context_;
    Ref<UIGraphicsImageRendererFormat> format_;
};

class OBJC_EXPORT UIGraphicsImageRenderer : public NSObject {
    OBJC_CLASS(UIGraphicsImageRenderer, NSObject)
public:
    using Actions = std::function<void(UIGraphicsImageRendererContext*)>;
    static Ref<UIGraphicsImageRenderer> rendererWithSize(CGSize size,
                                                         const Ref<UIGraphicsImageRendererFormat>& format = nullptr);
    static Ref<UIGraphicsImageRenderer> rendererWithBounds(CGRect bounds, UIGraphicsImageRendererFormat* format = nullptr);

    // The context is current (pushed) while actions run. nil when no context can be made.
    Ref<UIImage> imageWithActions(const Actions& actions);
    Ref<NSData> PNGDataWithActions(const Actions& actions);
    Ref<NSData> JPEGDataWithCompressionQuality(CGFloat quality, const Actions& actions);
    UIGraphicsImageRendererFormat* format() const { return format_; }
    bool allowsImageOutput() const { return true; }

private:
    CGRect bounds_;
    Ref<UIGraphicsImageRendererFormat> format_;
};
