// The three small modal screens, each with one "close" button 20 points below the top of the safe
// area at the readable-content leading edge (it dismisses without animation):
//   AdaptivePresentationViewController  the delegate of its own presentation controller (set in init),
//                                       answering form sheet for a regular horizontal size class and
//                                       full screen otherwise; green.
//   NonAdaptiveViewController           no presentation delegate; blue.
//   BogusModalViewController            no presentation delegate; sets its own modalPresentationStyle
//                                       to full screen when its view loads, during its presentation;
//                                       blue.
// isAdaptive and isBogus are runtime methods, so a subclass's answer governs the superclass's
// initialiser and view loading. None can come from a coder or a nib.
#pragma once

#include "UIKit/UIPresentationController.h"
#include "UIKit/UIViewController.h"

class AdaptivePresentationViewController : public UIViewController {
    OBJC_CLASS(AdaptivePresentationViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<bool()> isAdaptive{"isAdaptive"};
        static inline const objc::Sel<bool()> isBogus{"isBogus"};
        static inline const objc::Sel<void()> close{"close"};
    };
    bool isAdaptive() { return objc::send(this, sel::isAdaptive); }
    bool isBogus() { return objc::send(this, sel::isBogus); }
};

class NonAdaptiveViewController : public AdaptivePresentationViewController {
    OBJC_CLASS(NonAdaptiveViewController, AdaptivePresentationViewController)
};

class BogusModalViewController : public AdaptivePresentationViewController {
    OBJC_CLASS(BogusModalViewController, AdaptivePresentationViewController)
};
