// The catalogue's toolbar screens. Every item comes from the initialiser its property names, and each
// read makes a new item; no item has a target or an action.
//
// BuiltInToolbarViewController ("Built-in Toolbar"): nine toolbar items for its navigation
// controller's toolbar (purple warning triangle, flexible space, trash can with its image outset 5
// points at the top and left, flexible space, the green done-style "Hey", a 100-point fixed space,
// the camera over the image "barButtonItem_background", flexible space, a paper plane), shown from
// the moment the screen is about to appear until it is about to disappear.
// ToolbarViewController ("Toolbar"): a toolbar centred in its view, as wide as the view and 44 points
// high, of seven items mostly made with a primary action and a menu (none given): bookmarks, a
// 100-point gap, the red numbered list outset 5 points at the top and left, compose, "Sun", a
// 100-point gap, "Globe".
// ToolbarAppearanceViewController ("Toolbar Appearance"): a toolbar placed the same way, opaque red,
// with yellow done-style and green plain item titles: Done, Plain, the paper plane, Plain, Done with
// flexible spaces between them.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UIToolbar.h"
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

class ToolbarAppearanceViewController : public UIViewController {
    OBJC_CLASS(ToolbarAppearanceViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UIBarButtonItem>()> doneBarButtonItem{"doneBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> plainBarButtonItem{"plainBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> customViewBarButtonItem{"customViewBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> flexibleSpaceBarButtonItem{"flexibleSpaceBarButtonItem"};
        static inline const objc::Sel<void(UIToolbar*)> configureAppearanceFor{"configureAppearanceFor:"};
    };
};
