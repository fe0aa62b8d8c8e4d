// Menu: "Views with unexpected subviews" / "UIWindow subviews order"
// The second-window screen ("UIWindow subviews order"): a second UIWindow on the catalogue's window
// scene, with a navigation controller as its root ("Window Subviews Order", a close item "Back" and a
// mint view) and a plain gray bar added straight onto the window after the root is set and before the
// window is shown. The pushed screen's own view stays as the toolkit makes it.
//
// The close item hides and drops the second window, makes the catalogue's window key again (when it
// still exists) and pops the screen: the second window never outlives its use, whatever holds the
// screen during the pop.
#pragma once

#include "UIKit/UIBarItem.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

class UIWindowViewController : public UIViewController {
    OBJC_CLASS(UIWindowViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void(UIBarButtonItem*)> backAction{"backAction:"};
    };
    UIWindow* secondWindow() const { return window_.get(); }
    UIWindow* mainWindow() const { return mainWindow_.get(); }

private:
    Ref<UIWindow> window_;
    Ref<UIWindow> mainWindow_;
};
