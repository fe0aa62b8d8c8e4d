// Menu: "UIView" / "Mask View"
// MaskViewController ("Mask View"): on a white root, a black 100 x 100 view centred in the root whose
// mask view is an image view of the symbol "sun.max.fill" at its own size in the corner: only the
// symbol's shape of the square shows. The mask is not a subview.
#pragma once

#include "UIKit/UIViewController.h"

class MaskViewController : public UIViewController {
    OBJC_CLASS(MaskViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> setUpMaskedView{"setUpMaskedView"};
    };
};
