/*
 * Puts extra views straight into a navigation controller's own view: a red one behind the bar and,
 * just below that, the toolbar. The root screen drives this from its viewDidLoad, where it asks
 * its controller to show the background and then reorders the toolbar. The background is built on
 * the first read, and the controller keeps it in a field that later reads return.
 */
#include "Bars/CustomNavigationController.h"

#include "Bars/BarsSupport.h"
#include "UIKit/UIButton.h"

namespace {
using V = UIViewController;
using CN = CustomNavigationController;
using CV = CustomNavigationViewController;
}  // namespace

struct CustomNavigationController::Impl {
    static UIView* backgroundView(CN* self) {
        if (self->backgroundView_) return self->backgroundView_.get();
        Ref<UIView> red = UIView::new_();
        red->setTranslatesAutoresizingMaskIntoConstraints(false);
        red->setBackgroundColor(UIColor::redColor());
        // Stored before the controller's view is requested, so a read made while that view loads
        // finds this one and doesn't build a second.
        self->backgroundView_ = red;
        UIView* view = self->view();
        UINavigationBar* bar = self->navigationBar();
        // The red view has to join the hierarchy before the constraints are activated, because
        // Auto Layout needs a common ancestor for both ends.
        view->insertSubviewBelowSubview(red.get(), bar);
        kzt::activate({
            red->topAnchor()->constraintEqualToAnchor(view->topAnchor()),
            red->bottomAnchor()->constraintEqualToAnchor(bar->bottomAnchor()),
            red->leadingAnchor()->constraintEqualToAnchor(view->leadingAnchor()),
            red->trailingAnchor()->constraintEqualToAnchor(view->trailingAnchor()),
        });
        return red.get();
    }
    static void setBackgroundView(CN* self, UIView* view) { self->backgroundView_ = view; }
    static void showBackgroundView(CN* self) {
        UIView* background = objc::send(self, sel::backgroundView);
        if (background) background->setHidden(false);
    }
};

OBJC_IMPLEMENTATION(CustomNavigationController) {
    objc::methods(cls, {
        OBJC_METHOD(backgroundView),
        OBJC_METHOD(setBackgroundView),
        OBJC_METHOD(showBackgroundView),
    });
}

struct CustomNavigationViewController::Impl {
    static void viewDidLoad(CV* self) {
        objc::sendSuper(self, CV::class_(), V::sel::viewDidLoad);
        UIView* view = self->view();
        view->setBackgroundColor(UIColor::whiteColor());
        self->navigationItem()->setTitle("Custom Navigation Controller"_ns);
        UINavigationController* nav = self->navigationController();
        if (nav) objc::send(nav, UINavigationController::sel::toolbar);
        // The cast gives null for a plain navigation controller or for none at all, and then the
        // screen shows just its button.
        if (auto* custom = objc::dyn<CN>(nav)) {
            custom->showBackgroundView();
            // Runs after showBackgroundView, whose first call makes the background and inserts it
            // in this same view; the insertion needs it there as its reference.
            custom->view()->insertSubviewBelowSubview(custom->toolbar(), custom->backgroundView());
        }
        Ref<UIButton> back = UIButton::buttonWithType(UIButtonTypeSystem);
        back->setTranslatesAutoresizingMaskIntoConstraints(false);
        back->setTitle("Back"_ns, UIControlStateNormal);
        view->addSubview(back.get());
        kzt::activate({back->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor())});
        kzt::activate({back->centerYAnchor()->constraintEqualToAnchor(view->centerYAnchor())});
        back->addTarget(self, sel::back.sel(), UIControlEventTouchUpInside);
    }
    static void back(CV* self) { self->dismissViewControllerAnimated(false); }
};

OBJC_IMPLEMENTATION(CustomNavigationViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        OBJC_METHOD(back),
    });
}
