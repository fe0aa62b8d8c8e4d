// Menu: "Layer" / "Simple shadow path"
// SimpleCustomShadowViewController (scene "SimpleShadowPath" of the storyboard "Layer"): one view whose
// shadow follows its content (opacity 1, no path) beside one whose shadow path is its bounds; a "Back"
// item on the right of its navigation item leaves the screen. The menu presents it; its scene's own bar
// (ModalScreenNavigationBar) then shows its navigation item.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UIViewController.h"

class SimpleCustomShadowViewController : public UIViewController {
    OBJC_CLASS(SimpleCustomShadowViewController, UIViewController)
public:
#define KZT_SIMPLE_SHADOW_OUTLETS(X)              \
    X(defaultShadowView, setDefaultShadowView)    \
    X(pathEqualBoundsView, setPathEqualBoundsView)
    struct sel : UIViewController::sel {
#define KZT_OUTLET_SELS(name, setter)                                                \
    static inline const objc::Sel<UIView*()> name{#name};                          \
    static inline const objc::Sel<void(UIView*)> setter{#setter ":"};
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
