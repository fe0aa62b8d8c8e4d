// Two screens of one view each on a white root.
//
// ContentsViewController ("Layer Contents"): a clear 100 x 100 view centred in the root whose layer
// holds one plain sublayer with the image "icons8-information-50" as its contents (none when the app
// lacks the image). The sublayer's frame is the view's bounds right after the view was laid out in
// viewDidLoad, and is never updated.
//
// MaskViewController ("Mask View"): a black 100 x 100 view centred in the root whose mask view is an
// image view of the symbol "sun.max.fill" at its own size in the corner: only the symbol's shape of
// the square shows. The mask is not a subview.
#pragma once

#include "UIKit/UIViewController.h"

class ContentsViewController : public UIViewController {
    OBJC_CLASS(ContentsViewController, UIViewController)
};

class MaskViewController : public UIViewController {
    OBJC_CLASS(MaskViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> setUpMaskedView{"setUpMaskedView"};
    };
};
