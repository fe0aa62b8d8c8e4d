// Menu: "Navigation Bar" / "Navigation Bar Items"
// NavigationBarItemsViewController ("Navigation Bar Items"): on the leading side a green "Back"
// (pops the screen, animated, when it is in a navigation controller), a purple warning triangle and a
// trash can (crossed out in landscape on a phone); on the trailing side "Globe" with its globe
// (outermost), then "Sun". Each item comes from its own initialiser; the left items replace the
// back button.
// The screen fills its own navigation item.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UIViewController.h"

class NavigationBarItemsViewController : public UIViewController {
    OBJC_CLASS(NavigationBarItemsViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void(UIBarButtonItem*)> backToPreviousControllerWithSender{
            "backToPreviousControllerWithSender:"};
        // Each read makes a new item, with the initialiser its name says.
        static inline const objc::Sel<Ref<UIBarButtonItem>()> titleStyleTargetActionBarButtonItem{
            "titleStyleTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> imageStyleTargetActionBarButtonItem{
            "imageStyleTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> imageLandscapeImageStyleTargetActionBarButtonItem{
            "imageLandscapeImageStyleTargetActionBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> titlePrimaryActionMenuBarButtonItem{
            "titlePrimaryActionMenuBarButtonItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> titleImagePrimaryActionMenuBarButtonItem{
            "titleImagePrimaryActionMenuBarButtonItem"};
    };
};
