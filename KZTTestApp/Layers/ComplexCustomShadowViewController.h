// Menu: "Layer" / "Complex shadow path"
// ComplexCustomShadowViewController (scene "ComplexShadowPath" of the storyboard "Layer"): seven views
// from the scene, each given on every layout pass a shadow path built from its current size (ellipses
// under the view, trapezoid depth shadows, a flat band to (2000, 2000), a rectangle with a curved lower
// edge).
#pragma once

#include "UIKit/UIViewController.h"

class ComplexCustomShadowViewController : public UIViewController {
    OBJC_CLASS(ComplexCustomShadowViewController, UIViewController)
public:
    // The outlets (weak): a getter and "set...:" each.
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UIView*()> bottomShadowView{"bottomShadowView"};
        static inline const objc::Sel<void(UIView*)> setBottomShadowView{"setBottomShadowView:"};
        static inline const objc::Sel<UIView*()> bottomFloatingShadowView{"bottomFloatingShadowView"};
        static inline const objc::Sel<void(UIView*)> setBottomFloatingShadowView{"setBottomFloatingShadowView:"};
        static inline const objc::Sel<UIView*()> bottomFloatingShadowPrettyView{"bottomFloatingShadowPrettyView"};
        static inline const objc::Sel<void(UIView*)> setBottomFloatingShadowPrettyView{"setBottomFloatingShadowPrettyView:"};
        static inline const objc::Sel<UIView*()> depthShadowView{"depthShadowView"};
        static inline const objc::Sel<void(UIView*)> setDepthShadowView{"setDepthShadowView:"};
        static inline const objc::Sel<UIView*()> sideDepthShadowView{"sideDepthShadowView"};
        static inline const objc::Sel<void(UIView*)> setSideDepthShadowView{"setSideDepthShadowView:"};
        static inline const objc::Sel<UIView*()> flatShadowView{"flatShadowView"};
        static inline const objc::Sel<void(UIView*)> setFlatShadowView{"setFlatShadowView:"};
        static inline const objc::Sel<UIView*()> curvedShadowView{"curvedShadowView"};
        static inline const objc::Sel<void(UIView*)> setCurvedShadowView{"setCurvedShadowView:"};
    };
    UIView* bottomShadowView() { return objc::send(this, sel::bottomShadowView); }
    UIView* bottomFloatingShadowView() { return objc::send(this, sel::bottomFloatingShadowView); }
    UIView* bottomFloatingShadowPrettyView() { return objc::send(this, sel::bottomFloatingShadowPrettyView); }
    UIView* depthShadowView() { return objc::send(this, sel::depthShadowView); }
    UIView* sideDepthShadowView() { return objc::send(this, sel::sideDepthShadowView); }
    UIView* flatShadowView() { return objc::send(this, sel::flatShadowView); }
    UIView* curvedShadowView() { return objc::send(this, sel::curvedShadowView); }

private:
    Weak<UIView> bottomShadowView_;
    Weak<UIView> bottomFloatingShadowView_;
    Weak<UIView> bottomFloatingShadowPrettyView_;
    Weak<UIView> depthShadowView_;
    Weak<UIView> sideDepthShadowView_;
    Weak<UIView> flatShadowView_;
    Weak<UIView> curvedShadowView_;
};
