// UITabBarController: tabs of view controllers, one shown at a time, with a tab bar.
//
// viewControllers: setViewControllers: sends setViewControllers:animated: (the one body, so that a
// replacement of it sees every list). The controllers become its children (willMove/didMove); those
// that leave stop being children; children added otherwise (addChildViewController:) stay. The
// selected controller stays selected when it is in the new list, else the first is. The tab bar
// shows each controller's tabBarItem (made with init on first request, titled after the controller;
// setting a controller's title retitles it).
//
// Its view (a _UITabBarContainerView) holds a transition view with the selected controller's view and
// the tab bar above it, at the bottom: 49 points (32 in compact height) plus the bottom safe area.
// The selected view fills the container (or ends at the bar when its edgesForExtendedLayout leaves
// out the bottom edge); its safe area reaches at least the bar's top (the content overlay). Each
// layout tells the bar whether the selected content shows its bottom edge (its appearance follows).
//
// Selection. selectedIndex / selectedViewController, and taps on the bar (the controller is the
// bar's delegate: the delegate's tabBarController:shouldSelectViewController: is asked first, when it
// answers it, then tabBarController:didSelectViewController: is sent). Switching tabs while shown
// sends the appearance callbacks as a push does: old willDisappear, new willAppear, then on the next
// main-queue turn old didDisappear, new didAppear. initWithCoder: takes the decoded "UIViewControllers".
#pragma once

#include "UIKit/UITabBar.h"
#include "UIKit/UIViewController.h"

class OBJC_EXPORT UITabBarController : public UIViewController {
    OBJC_CLASS(UITabBarController, UIViewController)
public:
    ~UITabBarController() override;

    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<NSArray>()> viewControllers{"viewControllers"};
        static inline const objc::Sel<void(NSArray*)> setViewControllers{"setViewControllers:"};
        static inline const objc::Sel<void(NSArray*, bool)> setViewControllers_animated{"setViewControllers:animated:"};
        static inline const objc::Sel<unsigned long()> selectedIndex{"selectedIndex"};
        static inline const objc::Sel<void(unsigned long)> setSelectedIndex{"setSelectedIndex:"};
        static inline const objc::Sel<UIViewController*()> selectedViewController{"selectedViewController"};
        static inline const objc::Sel<void(UIViewController*)> setSelectedViewController{"setSelectedViewController:"};
        static inline const objc::Sel<UITabBar*()> tabBar{"tabBar"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        // The delegate's (sent when it answers them).
        static inline const objc::Sel<bool(UITabBarController*, UIViewController*)> tabBarController_shouldSelectViewController{
            "tabBarController:shouldSelectViewController:"};
        static inline const objc::Sel<void(UITabBarController*, UIViewController*)> tabBarController_didSelectViewController{
            "tabBarController:didSelectViewController:"};
    };

    Ref<NSArray> viewControllers() { return objc::send(this, sel::viewControllers); }
    void setViewControllers(const Ref<NSArray>& vcs, bool animated = false) { objc::send(this, sel::setViewControllers_animated, vcs, animated); }
    unsigned long selectedIndex() { return objc::send(this, sel::selectedIndex); }
    void setSelectedIndex(unsigned long i) { objc::send(this, sel::setSelectedIndex, i); }
    UIViewController* selectedViewController() { return objc::send(this, sel::selectedViewController); }
    UITabBar* tabBar() { return objc::send(this, sel::tabBar); }

private:
    std::vector<Ref<UIViewController>> tabs_;
    Weak<UIViewController> selected_, shown_;
    Ref<UITabBar> tabBar_;
    Ref<UIView> transitionView_;
    Weak<NSObject> delegate_;
};

// What every controller answers about tabs (a category of UIViewController).
struct UIViewController_UITabBarControllerItem {
    struct sel {
        static inline const objc::Sel<Ref<UITabBarItem>()> tabBarItem{"tabBarItem"};
        static inline const objc::Sel<void(UITabBarItem*)> setTabBarItem{"setTabBarItem:"};
        static inline const objc::Sel<UITabBarController*()> tabBarController{"tabBarController"};
    };
    struct Impl;
};

inline Ref<UITabBarItem> UITabBarItemOf(UIViewController* vc) {
    return objc::send(vc, UIViewController_UITabBarControllerItem::sel::tabBarItem);
}
