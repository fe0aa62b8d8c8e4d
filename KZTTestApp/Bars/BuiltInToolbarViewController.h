// Menu: "Toolbars" / "Built-in Toolbar"
// BuiltInToolbarViewController ("Built-in Toolbar"): nine toolbar items for its navigation
// controller's toolbar (purple warning triangle, flexible space, trash can with its image outset 5
// points at the top and left, flexible space, the green done-style "Hey", a 100-point fixed space,
// the camera over the image "barButtonItem_background", flexible space, a paper plane), shown from
// the moment the screen is about to appear until it is about to disappear.
// Every item comes from the initialiser its property names, and each read makes a new item; no item
// has a target or an action.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UIViewController.h"

class BuiltInToolbarViewController : public UIViewController {
    OBJC_CLASS(BuiltInToolbarViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UIBarButtonItem>()> imageStyleTargetActionBarButtonItem{
            "imageStyleTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> imageLandscapeImageStyleTargetActionBarButtonItem{
            "imageLandscapeImageStyleTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> titleStyleTargetActionBarButtonItem{
            "titleStyleTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> systemItemTargetActionBarButtonItem{
            "systemItemTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> customViewBarButtonItem{"customViewBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> flexibleSpaceBarButtonItem{"flexibleSpaceBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> fixedSpaceBarButtonItem{"fixedSpaceBarButtonItem"};
    };
};
