// UIApplication(VantoraCommon): the whole-application screenshot. The image covers the main
// screen's bounds joined with the frames of the application's windows that are shown, at one pixel
// per point whatever the screen's scale; the windows are drawn in the application's window order
// (later ones over earlier ones), each at its own frame. Hidden windows and the remote keyboard's
// window ("UIRemoteKeyboardWindow") are not drawn. nil when the platform gives no image.
#pragma once

#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"

struct UIApplication_VantoraCommon {
    struct sel {
        static inline const objc::Sel<Ref<UIImage>()> vantora_screenshot{"vantora_screenshot"};  // class method
    };
    struct Impl;  // the bodies (in the .cpp)
};

inline Ref<UIImage> vantora_screenshot() {
    return objc::send(UIApplication::class_(), UIApplication_VantoraCommon::sel::vantora_screenshot);
}
