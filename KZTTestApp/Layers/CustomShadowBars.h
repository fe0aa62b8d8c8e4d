// Bars whose own layer casts a faint shadow shaped like their bounds, one device pixel off, and that
// keep one-pixel overlay views at an edge (the overlays have no colour of their own):
//   CustomShadowNavigationBar  black, opacity 0.05, 1 pixel down; bottomBorderOverlay just below the bar
//   CustomShadowToolbar        green, opacity 0.5, 1 pixel down; topBorderOverlay along the top edge,
//                              bottomBorderOverlay just below the bar
//   CustomShadowTabBar         black, opacity 0.05, 1 pixel up; topBorderOverlay just above the bar
// The overlays are made with the bar, added on its first layout pass (again only when the first one
// has left the bar) and framed on every pass. An interface file names these classes for its bars.
#pragma once

#include "UIKit/UINavigationBar.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UIToolbar.h"

class CustomShadowNavigationBar : public UINavigationBar {
    OBJC_CLASS(CustomShadowNavigationBar, UINavigationBar)
public:
    struct sel : UINavigationBar::sel {
        static inline const objc::Sel<UIView*()> bottomBorderOverlay{"bottomBorderOverlay"};
        static inline const objc::Sel<void(UIView*)> setBottomBorderOverlay{"setBottomBorderOverlay:"};
    };
    UIView* bottomBorderOverlay() { return objc::send(this, sel::bottomBorderOverlay); }

private:
    Ref<UIView> bottomBorderOverlay_;
};

class CustomShadowToolbar : public UIToolbar {
    OBJC_CLASS(CustomShadowToolbar, UIToolbar)
public:
    struct sel : UIToolbar::sel {
        static inline const objc::Sel<UIView*()> topBorderOverlay{"topBorderOverlay"};
        static inline const objc::Sel<void(UIView*)> setTopBorderOverlay{"setTopBorderOverlay:"};
        static inline const objc::Sel<UIView*()> bottomBorderOverlay{"bottomBorderOverlay"};
        static inline const objc::Sel<void(UIView*)> setBottomBorderOverlay{"setBottomBorderOverlay:"};
    };
    UIView* topBorderOverlay() { return objc::send(this, sel::topBorderOverlay); }
    UIView* bottomBorderOverlay() { return objc::send(this, sel::bottomBorderOverlay); }

private:
    Ref<UIView> topBorderOverlay_, bottomBorderOverlay_;
};

class CustomShadowTabBar : public UITabBar {
    OBJC_CLASS(CustomShadowTabBar, UITabBar)
public:
    struct sel : UITabBar::sel {
        static inline const objc::Sel<UIView*()> topBorderOverlay{"topBorderOverlay"};
        static inline const objc::Sel<void(UIView*)> setTopBorderOverlay{"setTopBorderOverlay:"};
    };
    UIView* topBorderOverlay() { return objc::send(this, sel::topBorderOverlay); }

private:
    Ref<UIView> topBorderOverlay_;
};
