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
    // The outlets (weak), in declaration order: getter, then "set...:".
#define KZT_COMPLEX_SHADOW_OUTLETS(X)                                        \
    X(bottomShadowView, setBottomShadowView)                                 \
    X(bottomFloatingShadowView, setBottomFloatingShadowView)                 \
    X(bottomFloatingShadowPrettyView, setBottomFloatingShadowPrettyView)     \
    X(depthShadowView, setDepthShadowView)                                   \
    X(sideDepthShadowView, setSideDepthShadowView)                           \
    X(flatShadowView, setFlatShadowView)                                     \
    X(curvedShadowView, setCurvedShadowView)
    struct sel : UIViewController::sel {
#define KZT_OUTLET_SELS(name, setter)                                                \
    static inline const objc::Sel<UIView*()> name{#name};                          \
    static inline const objc::Sel<void(UIView*)> setter{#setter ":"};
        KZT_COMPLEX_SHADOW_OUTLETS(KZT_OUTLET_SELS)
#undef KZT_OUTLET_SELS
    };
#define KZT_OUTLET_FACE(name, setter) \
    UIView* name() { return objc::send(this, sel::name); }
    KZT_COMPLEX_SHADOW_OUTLETS(KZT_OUTLET_FACE)
#undef KZT_OUTLET_FACE

private:
#define KZT_OUTLET_FIELD(name, setter) Weak<UIView> name##_;
    KZT_COMPLEX_SHADOW_OUTLETS(KZT_OUTLET_FIELD)
#undef KZT_OUTLET_FIELD
};
