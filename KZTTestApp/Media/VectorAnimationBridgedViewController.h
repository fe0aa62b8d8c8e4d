// Menu: "Custom UI" / "Vector Animation Bridged"
// VectorAnimationBridgedViewController (a scene of the storyboard "Main"): two animation views of the
// package's bridging interface, stacked (aspect-fill, insets of 5), held at their last frame.
#pragma once

#include "UIKit/UIViewController.h"

class VectorAnimationBridgedViewController : public UIViewController {
    OBJC_CLASS(VectorAnimationBridgedViewController, UIViewController)
};
