#include "Media/VectorAnimationViewController.h"

#include "Foundation/NSBundle.h"
#include "UIKit/NSLayoutConstraint.h"
#include "VectorAnimation/VectorAnimationView.h"

namespace {

// The seven constraints of both screens: the upper view under the safe area's top, the lower one
// below it down to the safe area's bottom, both inset at the sides.
void pin(UIView* root, UIView* upper, UIView* lower, double side, double gap) {
    UILayoutGuide* safe = root->safeAreaLayoutGuide();
    Ref<NSArray> constraints = NSArray::of(upper->topAnchor()->constraintEqualToAnchor(safe->topAnchor(), 5),
                                                        upper->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor(), side),
                                                        upper->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -side),
                                                        lower->topAnchor()->constraintEqualToAnchor(upper->bottomAnchor(), gap),
                                                        lower->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor(), side),
                                                        lower->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor(), -5),
                                                        lower->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -side));
    NSLayoutConstraint::activateConstraints(constraints);
}

Ref<VectorAnimationBridgeView> bridgedView(const char* name) {
    Ref<VectorAnimationBridgeView> v = VectorAnimationBridgeView::new_();
    Ref<NSString> animationName = NSStr(name);
    v->setCompatibleAnimation(VectorAnimationBridge::alloc()->initWithName(animationName.get(), NSBundle::mainBundle()));
    v->setContentMode(UIViewContentModeScaleAspectFill);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

Ref<VectorAnimationView> plainView(const char* name) {
    Ref<VectorAnimationView> v = VectorAnimationView::new_();
    v->setAnimation(VectorAnimation::named(NSStr(name)));
    v->setContentMode(UIViewContentModeScaleAspectFit);
    v->setBackgroundBehavior(VectorAnimationBackgroundBehaviorPauseAndRestore);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

}  // namespace

struct VectorAnimationBridgedViewController::Impl {
    static void viewDidLoad(VectorAnimationBridgedViewController* self) {
        objc::sendSuper(self, VectorAnimationBridgedViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        Ref<VectorAnimationBridgeView> upper = bridgedView("Watermelon");
        root->addSubview(upper);
        Ref<VectorAnimationBridgeView> lower = bridgedView("Boat_Loader");
        root->addSubview(lower);
        pin(root, upper, lower, 5, 5);
        upper->setCurrentProgress(1.0);
        lower->setCurrentProgress(1.0);
    }
    static void viewDidAppear(VectorAnimationBridgedViewController* self, bool animated) {
        objc::sendSuper(self, VectorAnimationBridgedViewController::class_(), UIViewController::sel::viewDidAppear, animated);
    }
};

OBJC_IMPLEMENTATION(VectorAnimationBridgedViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(viewDidAppear)});
}

struct VectorAnimationViewController::Impl {
    static void viewDidLoad(VectorAnimationViewController* self) {
        objc::sendSuper(self, VectorAnimationViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        Ref<VectorAnimationView> upper = plainView("IconTransitions");
        root->addSubview(upper);
        Ref<VectorAnimationView> lower = plainView("9squares-Quintaro");
        root->addSubview(lower);
        pin(root, upper, lower, 10, 2);
        upper->setCurrentProgress(1.0);
        lower->setCurrentProgress(1.0);
    }
    static void viewDidAppear(VectorAnimationViewController* self, bool animated) {
        objc::sendSuper(self, VectorAnimationViewController::class_(), UIViewController::sel::viewDidAppear, animated);
    }
};

OBJC_IMPLEMENTATION(VectorAnimationViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(viewDidAppear)});
}
