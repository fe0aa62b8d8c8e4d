// UIImage(VantoraCommon): the crop of an image to a rectangle of its bitmap. The rectangle is read
// in the bitmap's pixels (not multiplied by the image's scale), rounded out to whole pixels and cut
// to the bitmap; the crop is an upright image of scale 1. nil when the image has no bitmap or the
// rectangle lies wholly outside it. It touches only the image and may run on any thread.
#pragma once

#include "UIKit/UIImage.h"

struct UIImage_VantoraCommon {
    struct sel {
        static inline const objc::Sel<Ref<UIImage>(CGRect)> vantora_cropRect{"vantora_cropRect:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

inline Ref<UIImage> vantora_cropRect(UIImage* image, CGRect rect) {
    return objc::send(image, UIImage_VantoraCommon::sel::vantora_cropRect, rect);
}
