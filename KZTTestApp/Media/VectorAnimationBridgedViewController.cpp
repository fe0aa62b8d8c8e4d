/*
 * Shows two still animations, one above the other, through the bridging view class. viewDidLoad
 * builds each view with its animation already set, adds it to the root, pins the pair and then
 * moves both to their end. Nothing here starts playback.
 */
#include "Media/VectorAnimationBridgedViewController.h"

#include "Foundation/NSBundle.h"
#include "Media/MediaSupport.h"
#include "VectorAnimation/VectorAnimationView.h"

namespace {

Ref<VectorAnimationBridgeView> bridgedView(const char* name) {
    Ref<VectorAnimationBridgeView> v = VectorAnimationBridgeView::new_();
    Ref<NSString> animationName = NSStr(name);
    // The local string reference keeps the name alive while the initialiser uses the borrowed
    // pointer.
    v->setCompatibleAnimation(VectorAnimationBridge::alloc()->initWithName(animationName.get(), NSBundle::mainBundle()));
    v->setContentMode(UIViewContentModeScaleAspectFill);
    // Left on, the autoresizing mask would turn into constraints that clash with those of
    // pinAnimationViews.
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
        // Comes after both addSubview calls, since the constraints need root as common ancestor.
        // In a safe area 390 points wide each view is 390 - 5 - 5 = 380 wide.
        kzt::pinAnimationViews(root, upper, lower, 5, 5);
        // Progress runs from 0 to 1 over the animation, so it is set once the animation is in
        // place.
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
