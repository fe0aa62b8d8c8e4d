// The catalogue's navigation bar item screens; each fills its own navigation item.
//
// NavigationBarItemsViewController ("Navigation Bar Items"): on the leading side a green "Back"
// (pops the screen, animated, when it is in a navigation controller), a purple warning triangle and a
// trash can (crossed out in landscape on a phone); on the trailing side "Globe" with its globe
// (outermost), then "Sun". Each item comes from its own initialiser; the left items replace the
// back button.
// CustomNavigationBarItemsViewController ("Custom Items"): a 130 x 32 segmented control ["★", "All"]
// with "All" selected in green (outermost) and a switch that is on, as custom-view items.
// NavigationBarImageTitleViewViewController ("Nav Bar Image TitleView"): the image "ThisIsAnImage"
// in a 60 x 30 image view as the title view.
// NavigationBarLabelTitleViewViewController ("Nav Bar Label TitleView"): a 60 x 30 label "This Is A
// Label" (system font 20) as the title view.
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

class CustomNavigationBarItemsViewController : public UIViewController {
    OBJC_CLASS(CustomNavigationBarItemsViewController, UIViewController)
};

class NavigationBarImageTitleViewViewController : public UIViewController {
    OBJC_CLASS(NavigationBarImageTitleViewViewController, UIViewController)
};

class NavigationBarLabelTitleViewViewController : public UIViewController {
    OBJC_CLASS(NavigationBarLabelTitleViewViewController, UIViewController)
};
