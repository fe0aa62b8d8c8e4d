// Menu: "Scroll" / "Legacy Layout Scroll"
// LegacyLayoutGuidesScrollViewViewController: the scene of "ScrollViews" of the same name; it holds its
// scroll view in `scrollView` (strong), which both initialisers set to nil.
#pragma once

#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

class LegacyLayoutGuidesScrollViewViewController : public UIViewController {
    OBJC_CLASS(LegacyLayoutGuidesScrollViewViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UIScrollView*()> scrollView{"scrollView"};
        static inline const objc::Sel<void(UIScrollView*)> setScrollView{"setScrollView:"};
    };
    UIScrollView* scrollView() { return objc::send(this, sel::scrollView); }

private:
    Ref<UIScrollView> scrollView_;
};
