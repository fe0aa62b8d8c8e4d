// Menu: "Core Graphics" / "Core Graphics Shape"
// ShapeViewController ("Core Graphics Shape"): one white BirdShapeView, 60 points in, 0.7 of the
// root's width wide, from 100 points below the root's top to 50 above its bottom. Its drawRect: fills
// and strokes the bird (scaled by 300 when the view is wider than 270 points, else 200) brown with a
// yellow rim inside a saved and restored state, then draws "hello" at its `center` (a point of its
// superview, used as is) and "hello" on a blue text background in (10, 10, 120, 60).
#pragma once

#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

class BirdShapeView : public UIView {
    OBJC_CLASS(BirdShapeView, UIView)
};

class ShapeViewController : public UIViewController {
    OBJC_CLASS(ShapeViewController, UIViewController)
};
