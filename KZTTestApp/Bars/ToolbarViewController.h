// Menu: "Toolbars" / "Toolbar"
// ToolbarViewController ("Toolbar"): a toolbar centred in its view, as wide as the view and 44 points
// high, of seven items mostly made with a primary action and a menu (none given): bookmarks, a
// 100-point gap, the red numbered list outset 5 points at the top and left, compose, "Sun", a
// 100-point gap, "Globe".
// Every item comes from the initialiser its property names, and each read makes a new item; no item
// has a target or an action.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UIViewController.h"

class ToolbarViewController : public UIViewController {
    OBJC_CLASS(ToolbarViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UIBarButtonItem>()> systemItemPrimaryActionBarButtonItem{
            "systemItemPrimaryActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> imageMenuBarButtonItem{"imageMenuBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> systemItemPrimaryActionMenuBarButtonItem{
            "systemItemPrimaryActionMenuBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> titlePrimaryActionMenuBarButtonItem{
            "titlePrimaryActionMenuBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> titleImagePrimaryActionMenuBarButtonItem{
            "titleImagePrimaryActionMenuBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> fixedSpaceBarButtonItem{"fixedSpaceBarButtonItem"};
    };
};
