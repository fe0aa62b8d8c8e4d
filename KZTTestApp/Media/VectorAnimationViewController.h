// The vector-animation screens: two animation views each, stacked, held at their last frame.
// VectorAnimationBridgedViewController uses the package's bridging interface (aspect-fill, insets of
// 5), VectorAnimationViewController its plain interface (aspect-fit, insets of 10, the
// pause-and-restore background behaviour). Both are scenes of the storyboard "Main".
#pragma once

#include "UIKit/UIViewController.h"

class VectorAnimationBridgedViewController : public UIViewController {
    OBJC_CLASS(VectorAnimationBridgedViewController, UIViewController)
};

class VectorAnimationViewController : public UIViewController {
    OBJC_CLASS(VectorAnimationViewController, UIViewController)
};
