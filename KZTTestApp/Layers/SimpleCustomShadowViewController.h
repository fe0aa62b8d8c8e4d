// The shadow screens of the storyboard "Layer".
//
// ComplexCustomShadowViewController (scene "ComplexShadowPath"): seven views from the scene, each
// given on every layout pass a shadow path built from its current size (ellipses under the view,
// trapezoid depth shadows, a flat band to (2000, 2000), a rectangle with a curved lower edge).
//
// SimpleCustomShadowViewController (scene "SimpleShadowPath"): one view whose shadow follows its
// content (opacity 1, no path) beside one whose shadow path is its bounds; a "Back" item on the right
// of its navigation item leaves the screen.
//
// ModalScreenNavigationBar: the bar of a screen's own scene for when the screen is shown without a
// navigation controller (presented): it shows the screen's navigation item, so that its items (the
// "Back" of the simple shadow screen) can be reached, and hides while a navigation controller's bar
// shows them.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIViewController.h"

class ModalScreenNavigationBar : public UINavigationBar {
    OBJC_CLASS(ModalScreenNavigationBar, UINavigationBar)
};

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

class SimpleCustomShadowViewController : public UIViewController {
    OBJC_CLASS(SimpleCustomShadowViewController, UIViewController)
public:
#define KZT_SIMPLE_SHADOW_OUTLETS(X)              \
    X(defaultShadowView, setDefaultShadowView)    \
    X(pathEqualBoundsView, setPathEqualBoundsView)
    struct sel : UIViewController::sel {
        KZT_SIMPLE_SHADOW_OUTLETS(KZT_OUTLET_SELS)
        static inline const objc::Sel<void(UIBarButtonItem*)> backToMainMenuWithSender{"backToMainMenuWithSender:"};
    };
#undef KZT_OUTLET_SELS
    UIView* defaultShadowView() { return objc::send(this, sel::defaultShadowView); }
    UIView* pathEqualBoundsView() { return objc::send(this, sel::pathEqualBoundsView); }

private:
    Weak<UIView> defaultShadowView_;
    Weak<UIView> pathEqualBoundsView_;
};
