// Menu: "Custom UI" / "Custom Fonts"
// CustomFontsViewController (the scene of that name of the storyboard "Main") shows what its scene
// holds: texts in the app's bundled fonts.
#pragma once

#include "UIKit/UIViewController.h"

class CustomFontsViewController : public UIViewController {
    OBJC_CLASS(CustomFontsViewController, UIViewController)
};
