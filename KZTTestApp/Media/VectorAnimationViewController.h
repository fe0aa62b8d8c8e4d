// Menu: "Custom UI" / "Vector Animation"
// VectorAnimationViewController (a scene of the storyboard "Main"): two animation views of the
// package's plain interface, stacked (aspect-fit, insets of 10, the pause-and-restore background
// behaviour), held at their last frame.
#pragma once

#include "UIKit/UIViewController.h"

class VectorAnimationViewController : public UIViewController {
    OBJC_CLASS(VectorAnimationViewController, UIViewController)
};
