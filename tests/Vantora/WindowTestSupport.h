// Helpers of the window tests: a screen with a key window and a root controller on a chosen device
// (put back to the default device afterwards), scroll views with content of a given size, windows of
// classes named at run time, and counters of the capture notifications.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Capture/UIWindow+KZT.h"
#include "Foundation/NSNotification.h"
#include "PackagingTestSupport.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

namespace window_test {

using packaging_test::ScopedEnv;

// A phone without safe-area insets or status bar: frames and contents add up as written.
inline DeviceProfile flatProfile(double scale = 3) {
    DeviceProfile p;
    p.scale = scale;
    p.safeAreaPortrait = p.safeAreaPortraitUpsideDown = p.safeAreaLandscapeLeft = p.safeAreaLandscapeRight = UIEdgeInsets{};
    p.statusBarHeightPortrait = p.statusBarHeightLandscape = 0;
    return p;
}

// A key window of the device's size showing a plain controller; every window and scene goes at the
// end.
struct Screen {
    UIKitTesting::TestWindow tw;
    Ref<UIViewController> controller = UIViewController::new_();
    explicit Screen(const DeviceProfile& profile = flatProfile()) : tw(UIKitTesting::makeWindow(profile)) {
        tw.window->setRootViewController(controller);
        tw.window->layoutIfNeeded();
    }
    ~Screen() {
        objc::send(tw.window.get(), UIWindow_KZT::sel::setKzt_capturing, false);
        UIKitTesting::reset();
    }
    UIWindow* window() const { return tw.window.get(); }
    UIView* root() const { return controller->view(); }

};

// A scroll view at the frame with content of the size, whose insets are its own (no safe area).
inline Ref<UIScrollView> scrollView(CGRect frame, CGSize content) {
    Ref<UIScrollView> view = objc::ref_cast<UIScrollView>(objc::init(UIScrollView::alloc(), UIView::sel::initWithFrame, frame));
    view->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
    view->setContentSize(content);
    return view;
}

// A subclass of UIWindow with the run-time name, made once.
inline Class windowClassNamed(const char* name) {
    Class cls = objc::objc_getClass(name);
    if (!cls) {
        cls = objc::objc_allocateClassPair(UIWindow::class_(), name);
        objc::objc_registerClassPair(cls);
    }
    return cls;
}

inline Ref<UIWindow> windowOfClass(Class cls, UIWindowScene* scene) {
    return objc::ref_cast<UIWindow>(objc::init(objc::ref_cast<UIWindow>(objc::allocInstance(cls)),
                                               UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene)));
}

// Counts the posts of a notification while it lives.
struct NotificationCount {
    int count = 0;
    Ref<NSObject> token;
    explicit NotificationCount(NSString* name) {
        token = NSNotificationCenter::defaultCenter()->addObserverForName(name, nullptr, nullptr,
                                                                          [this](NSNotification*) { ++count; });
    }
    ~NotificationCount() { NSNotificationCenter::defaultCenter()->removeObserver(token.get()); }
    NotificationCount(const NotificationCount&) = delete;
    NotificationCount& operator=(const NotificationCount&) = delete;
};

inline bool isSubviewOf(UIView* view, UIView* parent) { return view && view->superview() == parent; }

}  // namespace window_test
