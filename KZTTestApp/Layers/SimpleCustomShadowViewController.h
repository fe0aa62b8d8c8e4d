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
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UIView*()> defaultShadowView{"defaultShadowView"};
        static inline const objc::Sel<void(UIView*)> setDefaultShadowView{"setDefaultShadowView:"};
        static inline const objc::Sel<UIView*()> pathEqualBoundsView{"pathEqualBoundsView"};
        static inline const objc::Sel<void(UIView*)> setPathEqualBoundsView{"setPathEqualBoundsView:"};
        static inline const objc::Sel<void(UIBarButtonItem*)> backToMainMenuWithSender{"backToMainMenuWithSender:"};
    };
    UIView* defaultShadowView() { return objc::send(this, sel::defaultShadowView); }
    UIView* pathEqualBoundsView() { return objc::send(this, sel::pathEqualBoundsView); }

private:
    Weak<UIView> defaultShadowView_;
    Weak<UIView> pathEqualBoundsView_;
};
