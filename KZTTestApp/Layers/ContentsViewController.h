// Menu: "Layer" / "Layer Contents"
// ContentsViewController ("Layer Contents"): on a white root, a clear 100 x 100 view centred in the
// root whose layer holds one plain sublayer with the image "icons8-information-50" as its contents
// (none when the app lacks the image). The sublayer's frame is the view's bounds right after the view
// was laid out in viewDidLoad, and is never updated.
#pragma once

#include "UIKit/UIViewController.h"

class ContentsViewController : public UIViewController {
    OBJC_CLASS(ContentsViewController, UIViewController)
};
