// The window's root controller and appearance: a visible window whose root controller changes sends
// the old root's disappearance and the new root's appearance (see UIViewController.h). Showing and
// hiding windows are followed through the window notifications (UIViewController.cpp).
//
// UIWindow's setRootViewController: is wrapped at load: the window's own implementation runs first
// (it installs the new root's view), then the appearance transition starts.
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

OBJC_CATEGORY_LOAD(UIWindow, ControllerAppearance) {
    static const auto& setRoot = UIWindow::sel::setRootViewController;
    Method m = objc::class_getInstanceMethod(UIWindow::class_(), setRoot);
    if (!m) return;
    static IMP previous = nullptr;
    previous = objc::method_setImplementation(
        m, objc::imp_implementationWithBlock(setRoot, [](UIWindow* self, id vc) {
            Ref<NSObject> old = self->rootViewController_;
            objc::Imp<void(id)>{previous}(self, setRoot, vc);
            if (old.get() == vc) return;
            auto asVC = [](id o) -> UIViewController* {
                return objc::isKindOf(o, UIViewController::class_()) ? static_cast<UIViewController*>(o) : nullptr;
            };
            if (!objc::send(static_cast<UIView*>(self), UIView::sel::isHidden))
                uikit::windowRootDidChange(self, asVC(old.get()), asVC(vc));
            else if (UIViewController* o = asVC(old.get()); o && o->appearState_ != UIViewControllerDisappeared)
                uikit::windowRootWillHide(self, o);
        }));
}

// Child controllers whose views enter or leave a window while their parent shows: the view's moves
// drive their appearance (parent's forwarding covers the children already in place when the parent
// itself appears). UIView's willMoveToWindow: and didMoveToWindow are wrapped at load, the toolkit's
// step running before the view's own implementation.
namespace {

UIViewController* childControllerOf(UIView* view) {
    UIViewController* vc = uikit::viewControllerForView(view);
    if (!vc || vc->appearanceManaged_) return nullptr;
    Ref<UIViewController> parent = vc->parent_.lock();
    if (!parent || !objc::send(parent.get(), UIViewController::sel::shouldAutomaticallyForwardAppearanceMethods)) return nullptr;
    return vc;
}

bool shows(UIViewController* vc) {
    return vc->appearState_ == UIViewControllerAppeared || vc->appearState_ == UIViewControllerAppearing;
}

}  // namespace

OBJC_CATEGORY_LOAD(UIView, ControllerAppearance) {
    static const auto& willMove = UIView::sel::willMoveToWindow;
    static const auto& didMove = UIView::sel::didMoveToWindow;
    static IMP previousWill = nullptr, previousDid = nullptr;
    if (Method m = objc::class_getInstanceMethod(UIView::class_(), willMove))
        previousWill = objc::method_setImplementation(
            m, objc::imp_implementationWithBlock(willMove, [](UIView* self, UIView* newWindow) {
                if (UIViewController* vc = childControllerOf(self)) {
                    Ref<UIViewController> parent = vc->parent_.lock();
                    if (newWindow && !self->windowValue() && shows(parent.get())) uikit::beginAppearance(vc, true, false);
                    else if (!newWindow && self->windowValue() && shows(vc)) uikit::beginAppearance(vc, false, false);
                }
                objc::Imp<void(UIView*)>{previousWill}(self, willMove, newWindow);
            }));
    if (Method m = objc::class_getInstanceMethod(UIView::class_(), didMove))
        previousDid = objc::method_setImplementation(m, objc::imp_implementationWithBlock(didMove, [](UIView* self) {
            if (UIViewController* vc = childControllerOf(self)) {
                int st = vc->appearState_;
                if (st == UIViewControllerAppearing || st == UIViewControllerDisappearing) {
                    Ref<UIViewController> keep(vc);
                    uikit::afterTransition([keep] { uikit::endAppearance(keep.get()); });
                }
            }
            objc::Imp<void()>{previousDid}(self, didMove);
        }));
}
