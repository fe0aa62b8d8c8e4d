// UINavigationController: a stack of controllers with a navigation bar.
//
// Its view (a UILayoutContainerView) holds a UINavigationTransitionView filling it, which holds the
// top controller's view inside a UIViewControllerWrapperView, the toolbar (once shown) and the
// navigation bar above them (real subviews: views can be inserted below them). The bar sits under the
// status bar area (at the view's top safe-area inset) unless hidden, as tall as its parts that show
// (44 points, 32 in compact height, with the prompt, the large title and the search area:
// UINavigationBar.h); its background reaches up under the status bar. The toolbar (shown while
// toolbarHidden is NO; it holds the top controller's toolbarItems) sits on the bottom safe-area inset,
// 44 points tall (32 in compact height), its background reaching down over the home indicator. Each
// child's view fills the container (or starts below the bar / ends above the toolbar when the child's
// edgesForExtendedLayout leaves out the top / bottom edge); the child's safe area reaches at least the
// bar's bottom and the toolbar's top (the controller's content overlay). Each layout tells the bars
// whether the top controller's content (its scroll view) is at its top and bottom edges, which
// chooses their appearances and the large title. The controller is both bars' delegate: the
// navigation bar is attached to the top, the toolbar at the bottom (positionForBar:).
//
// Push and pop exchange the top view at once and send the appearance callbacks (old willDisappear, new
// willAppear, then on the next main-queue turn old didDisappear, new didAppear), the delegate's
// navigationController:willShowViewController:animated: before and ...didShow... after (sent only when
// the delegate answers them), and keep the bar's items (one navigation item per controller) in step.
// Pushing a controller that is already in a stack raises; popping the root does nothing and answers nil.
//
// The interactive pop: interactivePopGestureRecognizer, a screen-edge pan of the left edge on the
// controller's view, begins for a touch that starts within 20 points of the window's left edge and
// moves right, while more than one controller is on the stack, no push or pop is under way, the bar
// shows and the top item keeps its back button (no hidden back button, no left items in its place).
// The top view follows the finger, the one below shows from under it a third of its width behind;
// a layout meanwhile keeps them there. At the end a finger past half the width (and not moving
// back), or a flick to the right faster than 1,000 points a second, pops as the back button does
// (popViewControllerAnimated: YES: the same delegate and appearance calls); anything less puts the top
// view back and changes nothing. Its delegate, the controller itself unless the application sets
// another, answers these conditions (gestureRecognizerShouldBegin:).
#pragma once

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIViewController.h"

class UINavigationBar;
class UIScrollView;

class OBJC_EXPORT UINavigationController : public UIViewController {
    OBJC_CLASS(UINavigationController, UIViewController)
public:
    ~UINavigationController() override;

    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UINavigationController>(UIViewController*)> initWithRootViewController{
            "initWithRootViewController:"};
        static inline const objc::Sel<Ref<UINavigationController>(Class, Class)> initWithNavigationBarClass_toolbarClass{
            "initWithNavigationBarClass:toolbarClass:"};
        static inline const objc::Sel<Ref<NSArray>()> viewControllers{"viewControllers"};
        static inline const objc::Sel<void(NSArray*)> setViewControllers{"setViewControllers:"};
        static inline const objc::Sel<void(NSArray*, bool)> setViewControllers_animated{"setViewControllers:animated:"};
        static inline const objc::Sel<UIViewController*()> topViewController{"topViewController"};
        static inline const objc::Sel<UIViewController*()> visibleViewController{"visibleViewController"};
        static inline const objc::Sel<void(UIViewController*, bool)> pushViewController_animated{"pushViewController:animated:"};
        static inline const objc::Sel<Ref<UIViewController>(bool)> popViewControllerAnimated{"popViewControllerAnimated:"};
        static inline const objc::Sel<Ref<NSArray>(bool)> popToRootViewControllerAnimated{"popToRootViewControllerAnimated:"};
        static inline const objc::Sel<Ref<NSArray>(UIViewController*, bool)> popToViewController_animated{
            "popToViewController:animated:"};
        static inline const objc::Sel<UINavigationBar*()> navigationBar{"navigationBar"};
        static inline const objc::Sel<bool()> isNavigationBarHidden{"isNavigationBarHidden"};
        static inline const objc::Sel<void(bool)> setNavigationBarHidden{"setNavigationBarHidden:"};
        static inline const objc::Sel<void(bool, bool)> setNavigationBarHidden_animated{"setNavigationBarHidden:animated:"};
        static inline const objc::Sel<bool()> isToolbarHidden{"isToolbarHidden"};
        static inline const objc::Sel<void(bool)> setToolbarHidden{"setToolbarHidden:"};
        static inline const objc::Sel<void(bool, bool)> setToolbarHidden_animated{"setToolbarHidden:animated:"};
        static inline const objc::Sel<UIToolbar*()> toolbar{"toolbar"};
        static inline const objc::Sel<UIGestureRecognizer*()> interactivePopGestureRecognizer{"interactivePopGestureRecognizer"};
        // Private: the interactive pop's action.
        static inline const objc::Sel<void(UIGestureRecognizer*)> _handleInteractivePop{"_handleInteractivePop:"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        // The delegate's (sent when it answers them).
        static inline const objc::Sel<void(UINavigationController*, UIViewController*, bool)>
            navigationController_willShowViewController_animated{"navigationController:willShowViewController:animated:"};
        static inline const objc::Sel<void(UINavigationController*, UIViewController*, bool)>
            navigationController_didShowViewController_animated{"navigationController:didShowViewController:animated:"};
    };

    Ref<UINavigationController> initWithRootViewController(UIViewController* root) {
        return objc::send(this, sel::initWithRootViewController, root);
    }
    Ref<NSArray> viewControllers() { return objc::send(this, sel::viewControllers); }
    void setViewControllers(NSArray* vcs, bool animated = false) { objc::send(this, sel::setViewControllers_animated, vcs, animated); }
    UIViewController* topViewController() { return objc::send(this, sel::topViewController); }
    UIViewController* visibleViewController() { return objc::send(this, sel::visibleViewController); }
    void pushViewController(UIViewController* vc, bool animated) { objc::send(this, sel::pushViewController_animated, vc, animated); }
    Ref<UIViewController> popViewControllerAnimated(bool animated) { return objc::send(this, sel::popViewControllerAnimated, animated); }
    Ref<NSArray> popToRootViewControllerAnimated(bool animated) { return objc::send(this, sel::popToRootViewControllerAnimated, animated); }
    UINavigationBar* navigationBar() { return objc::send(this, sel::navigationBar); }
    bool isNavigationBarHidden() { return objc::send(this, sel::isNavigationBarHidden); }
    void setNavigationBarHidden(bool h, bool animated = false) { objc::send(this, sel::setNavigationBarHidden_animated, h, animated); }
    void setToolbarHidden(bool h, bool animated = false) { objc::send(this, sel::setToolbarHidden_animated, h, animated); }
    UIToolbar* toolbar() { return objc::send(this, sel::toolbar); }

private:
    Class navigationBarClass_ = nullptr, toolbarClass_ = nullptr;
    Ref<UINavigationBar> navigationBar_;
    Ref<UIToolbar> toolbar_;
    Ref<UIView> transitionView_, wrapperView_;
    Weak<NSObject> delegate_;
    Weak<UIViewController> shownTop_;  // the controller whose view is in the wrapper
    bool navigationBarHidden_ = false, toolbarHidden_ = true;
    // The interactive pop: its recogniser, and while a finger drags, the controller uncovered and the
    // top view's way to the right.
    Ref<UIGestureRecognizer> popGesture_;
    Weak<UIViewController> popTarget_;
    CGFloat popOffset_ = 0;
    bool popping_ = false;
    int transitions_ = 0;  // pushes and pops under way
    // The shown content as the last layout measured it under the bar: its offset, top inset and top
    // edge, whether it lay under the bar, how far it had scrolled, how far the bar's parts had closed
    // ahead of content below the bar, and how far the bar's parts could close (see scrolledUnderBar).
    Weak<UIScrollView> measuredContent_;
    CGFloat measuredOffset_ = 0, measuredInset_ = 0, measuredTop_ = 0, measuredScrolled_ = 0, measuredAhead_ = 0,
            measuredClosable_ = 0;
    bool measuredUnder_ = false;
};
