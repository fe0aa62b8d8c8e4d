// Menu: "Layout Views" / "Autoresizing Mask Subviews"
// AutoresizingMaskSubviewsViewController ("Autoresizing Mask Subviews"): red, green and blue
// translucent views nested by frame (masks empty set explicitly, unset, flexible width and height),
// the innermost holding an aspect-fit "velmora"; every frame is the root's bounds at load time.
#pragma once

#include "UIKit/UIViewController.h"

class AutoresizingMaskSubviewsViewController : public UIViewController {
    OBJC_CLASS(AutoresizingMaskSubviewsViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> addSubviews{"addSubviews"};
    };
};
