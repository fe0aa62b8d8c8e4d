/*
 * Fills a tab bar controller by sending itself a message, then sets one more child controller
 * above the tabs. The order in viewDidLoad matters: tabs first, then the child's view, then its
 * constraints, and last the notice that the move is over. The floating child belongs to the tab
 * bar controller itself and is not in its list of tabs, so changing tabs does not replace it.
 */
#include "Bars/TabBarController.h"

#include "Bars/BarsSupport.h"
#include "Common/UIViewController+Convenience.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UITabBarItem.h"

namespace {

using T = TabBarController;
using V = UIViewController;
// Used at both ends: a safe area 700 points high leaves the child 500.
constexpr CGFloat kChildInset = 100;

// The extended-layout edges of a tab, by its place.
unsigned long edgesForTab(size_t index) {
    // Any place from the fourth on gets all edges, which is also UIKit's default, so a tab added
    // at the end needs no case of its own.
    switch (index) {
        case 0: return UIRectEdgeNone;
        case 1: return UIRectEdgeTop;
        case 2: return UIRectEdgeBottom;
        default: return UIRectEdgeAll;
    }
}

}  // namespace

struct TabBarController::Impl {
    static void viewDidLoad(T* self) {
        objc::sendSuper(self, T::class_(), V::sel::viewDidLoad);
        // Sent as a message, not called directly, so that a subclass's override is the one that
        // runs.
        objc::send(self, sel::configureViewControllers);
        Ref<V> child = kzt::coloredController(TabBarChildViewController::class_(), UIColor::lightGrayColor(),
                                                       "Child View Controller"_ns);
        self->addChildViewController(child.get());
        UIView* childView = child->view();
        UIView* view = self->view();
        // Otherwise UIKit would also turn the view's frame into constraints, which would clash
        // with the ones below.
        childView->setTranslatesAutoresizingMaskIntoConstraints(false);
        view->addSubview(childView);
        UILayoutGuide* safe = view->safeAreaLayoutGuide();
        // The two views must already share a hierarchy here, because activating constraints
        // between unrelated views raises an exception.
        kzt::activate({
            childView->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor()),
            childView->topAnchor()->constraintEqualToAnchor(safe->topAnchor(), kChildInset),
            childView->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor(), -kChildInset),
            childView->widthAnchor()->constraintEqualToAnchor(view->widthAnchor(), 0.5, 0),
        });
        // addChildViewController announces the start of the move by itself, but the end has to be
        // reported by hand once the view is in place.
        child->didMoveToParentViewController(self);
    }
    static void configureViewControllers(T* self) {
        using namespace kzt;
        std::vector<Ref<V>> tabs = newsTabs();
        // The edges are set on the inner controllers, before each is wrapped in its navigation
        // controller.
        for (size_t i = 0; i < tabs.size(); ++i) objc::send(tabs[i].get(), V::sel::setEdgesForExtendedLayout, edgesForTab(i));
        Ref<NSArray> list = inNavigationControllers(tabs);
        self->setViewControllers(list.get());
    }
};

OBJC_IMPLEMENTATION(TabBarController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        OBJC_METHOD(configureViewControllers),
    });
}

OBJC_IMPLEMENTATION(TabBarChildViewController) {}
