// The layout screens: stack views, autoresizing masks, layout margins and storyboard scroll views.
//
// StackViewsViewController ("Inserted Arranged Subviews"): an outer horizontal stack centred on the
// root's margins holding, after two insertions at the front, an image view "velmora" and a vertical
// stack of the label "E pluribus unum" above another "velmora".
// StackViewsWithSpacingViewController ("UIStackView With Spacing"): a vertical stack as wide as the
// root's margins and centred on them, holding a horizontal stack 20 high (centre alignment, spacing 5)
// of "Lorem Ipsum", "145" (40 wide), a clear spacer, a black bar 2 x 20 centred on the safe area, a
// clear spacer, "veni vidi vici" and "32" (40 wide).
// AutoresizingMaskSubviewsViewController ("Autoresizing Mask Subviews"): red, green and blue
// translucent views nested by frame (masks empty set explicitly, unset, flexible width and height),
// the innermost holding an aspect-fit "velmora"; every frame is the root's bounds at load time.
// LayoutMarginsViewController ("Layout Margins"): the scene of "Main" of the same name.
// ScrollViewViewController, ScrollViewWithHeaderFooterViewController,
// ContentLayoutGuidesScrollViewController and LegacyLayoutGuidesScrollViewViewController: scenes of
// "ScrollViews" named after their classes; the last two hold their scroll view in `scrollView` (strong).
#pragma once

#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

class StackViewsViewController : public UIViewController {
    OBJC_CLASS(StackViewsViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> uiSetup{"uiSetup"};
    };
};

class StackViewsWithSpacingViewController : public UIViewController {
    OBJC_CLASS(StackViewsWithSpacingViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> uiSetup{"uiSetup"};
    };
};

class AutoresizingMaskSubviewsViewController : public UIViewController {
    OBJC_CLASS(AutoresizingMaskSubviewsViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> addSubviews{"addSubviews"};
    };
};

class LayoutMarginsViewController : public UIViewController {
    OBJC_CLASS(LayoutMarginsViewController, UIViewController)
};

class ScrollViewViewController : public UIViewController {
    OBJC_CLASS(ScrollViewViewController, UIViewController)
};

class ScrollViewWithHeaderFooterViewController : public UIViewController {
    OBJC_CLASS(ScrollViewWithHeaderFooterViewController, UIViewController)
};

class ContentLayoutGuidesScrollViewController : public UIViewController {
    OBJC_CLASS(ContentLayoutGuidesScrollViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UIScrollView*()> scrollView{"scrollView"};
        static inline const objc::Sel<void(UIScrollView*)> setScrollView{"setScrollView:"};
    };
    UIScrollView* scrollView() { return objc::send(this, sel::scrollView); }

private:
    Ref<UIScrollView> scrollView_;
};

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
