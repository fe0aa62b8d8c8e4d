// UIImageView(KZT): image views registered for the dump and the capture phases when made, a running
// frame animation held still on its last frame during a capture, and the image's rendering mode.
//
// Load: initWithFrame:, initWithCoder:, initWithImage: and initWithImage:highlightedImage: of the
// image view class send kzt_setupObservers (kzt_setUpObservation, kzt_setUpPreCaptureObservation,
// kzt_setUpPostCaptureObservation, each once per view) before the previous initialiser.
//
// Freeze (kzt_preCapture): a view that is animating stops, keeps the image it shows
// (preCaptureCachedImage), shows the last of its animation images and notes that it stopped
// (wasAnimationStoppedInPreCapture). Restore (kzt_postCapture): only when it stopped, it shows the
// kept image again, clears the note and animates again. A view that was not animating is left alone
// by both; a second pre-capture while frozen changes nothing, and a second post-capture neither.
//
// List: the view list, then "kztImageRenderingMode" (while the view has an image), names compared by
// string equality.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIImageView.h"

extern OBJC_EXPORT NSString* const KZTImageRenderingModePropertyName;  // "kztImageRenderingMode"

struct UIImageView_KZT {
    struct sel {
        static inline const objc::Sel<void()> kzt_setupObservers{"kzt_setupObservers"};
        static inline const objc::Sel<Ref<UIImage>()> preCaptureCachedImage{"preCaptureCachedImage"};
        static inline const objc::Sel<void(UIImage*)> setPreCaptureCachedImage{"setPreCaptureCachedImage:"};
        static inline const objc::Sel<bool()> wasAnimationStoppedInPreCapture{"wasAnimationStoppedInPreCapture"};
        static inline const objc::Sel<void(bool)> setWasAnimationStoppedInPreCapture{"setWasAnimationStoppedInPreCapture:"};
    };
    struct Impl;
};
