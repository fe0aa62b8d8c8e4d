/*
 * Crops an image by cutting its underlying bitmap and wrapping the part in a new image.
 */
#include "Support/UIImage+VantoraCommon.h"

#include "CoreGraphics/CGImage.h"

struct UIImage_VantoraCommon::Impl {
    static Ref<UIImage> vantora_cropRect(UIImage* self, CGRect rect) {
        Ref<CGImage> bitmap = self->CGImage();
        if (!bitmap) return nil;
        Ref<CGImage> part = CGImageCreateWithImageInRect(bitmap.get(), rect);
        if (!part) return nil;
        // Scale 1 makes one pixel one point, so a part of 100 by 50 pixels measures 100 by 50
        // points. The source's own scale and orientation are not carried over.
        return UIImage::imageWithCGImage(part.get(), 1, UIImageOrientationUp);
    }
};

OBJC_CATEGORY(UIImage, VantoraCommon) {
    using Impl = UIImage_VantoraCommon::Impl;
    using sel = UIImage_VantoraCommon::sel;
    objc::methods(cls, {
        OBJC_METHOD(vantora_cropRect),
    });
}
