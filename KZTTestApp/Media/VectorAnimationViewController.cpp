/*
 * Shows two still animations, one above the other, through the plain view class. plainView loads
 * and configures a view, and viewDidLoad adds, pins and then moves both views to their end. The
 * appearance override just forwards to super, so showing the screen starts no playback.
 */
#include "Media/VectorAnimationViewController.h"

#include "Media/MediaSupport.h"
#include "VectorAnimation/VectorAnimationView.h"

namespace {

Ref<VectorAnimationView> plainView(const char* name) {
    Ref<VectorAnimationView> v = VectorAnimationView::new_();
    v->setAnimation(VectorAnimation::named(NSStr(name)));
    v->setContentMode(UIViewContentModeScaleAspectFit);
    v->setBackgroundBehavior(VectorAnimationBackgroundBehaviorPauseAndRestore);
    // The views are placed by explicit constraints, which mask-derived ones would contradict.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

}  // namespace

struct VectorAnimationViewController::Impl {
    static void viewDidLoad(VectorAnimationViewController* self) {
        objc::sendSuper(self, VectorAnimationViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        Ref<VectorAnimationView> upper = plainView("IconTransitions");
        root->addSubview(upper);
        Ref<VectorAnimationView> lower = plainView("9squares-Quintaro");
        root->addSubview(lower);
        // Side 10 and gap 2: in a safe area 390 points wide each view is 370 wide, and the two
        // heights add up to the safe height less 5 + 2 + 5 = 12.
        kzt::pinAnimationViews(root, upper, lower, 10, 2);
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
