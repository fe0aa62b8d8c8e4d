// Where controllers meet the view and window code. Each piece wraps a view or window method at load
// (the previous implementation always runs), so that a replacement installed later by a library
// still sees every call:
//  - UIWindow setRootViewController: a visible window whose root controller changes sends the old
//    root's disappearance and the new root's appearance (see UIViewController.h); the window's own
//    implementation runs first (it installs the new root's view). Showing and hiding windows are
//    followed through the window notifications (UIViewController.cpp).
//  - UIView willMoveToWindow: / didMoveToWindow: child controllers' appearance (below).
//  - UIView safeAreaInsetsDidChange, layoutMarginsDidChange, traitCollectionDidChange: the
//    controller whose root view it is hears viewSafeAreaInsetsDidChange, viewLayoutMarginsDidChange
//    and traitCollectionDidChange: after the view.
//  - UIView safeAreaInsets: a controller's root view reaches at least the insets its container lays
//    over it (navigation bars): edge by edge max(inherited + additional, overlay + additional), which
//    is max(inherited, overlay) + additional.
#include <algorithm>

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
            auto asVC = [](id o) -> UIViewController* {
                return objc::isKindOf(o, UIViewController::class_()) ? static_cast<UIViewController*>(o) : nullptr;
            };
            bool visible = !objc::send(static_cast<UIView*>(self), UIView::sel::isHidden);
            // The old root hears of its disappearance while its view is still in the window.
            if (visible && old.get() != vc) uikit::beginAppearance(asVC(old.get()), false, false);
            objc::Imp<void(id)>{previous}(self, setRoot, vc);
            if (old.get() == vc) return;
            if (visible)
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

OBJC_CATEGORY_LOAD(UIView, ControllerSafeArea) {
    static const auto& safe = UIView::sel::safeAreaInsets;
    static IMP previous = nullptr;
    Method m = objc::class_getInstanceMethod(UIView::class_(), safe);
    if (!m) return;
    previous = objc::method_setImplementation(m, objc::imp_implementationWithBlock(safe, [](UIView* self) {
        UIEdgeInsets out = objc::Imp<UIEdgeInsets()>{previous}(self, safe);
        UIEdgeInsets overlay, additional;
        if (!self->viewDelegate_.lock() || !uikit::controllerSafeAreaAdjustments(self, &overlay, &additional)) return out;
        out.top = std::max(out.top, overlay.top + additional.top);
        out.left = std::max(out.left, overlay.left + additional.left);
        out.bottom = std::max(out.bottom, overlay.bottom + additional.bottom);
        out.right = std::max(out.right, overlay.right + additional.right);
        return out;
    }));
}

namespace {
template <class... A>
void relayToController(const objc::Sel<void(A...)>& viewSel, const objc::Sel<void(A...)>& controllerSel, IMP* previous) {
    Method m = objc::class_getInstanceMethod(UIView::class_(), viewSel);
    if (!m) return;
    *previous = objc::method_setImplementation(
        m, objc::imp_implementationWithBlock(viewSel, [&viewSel, &controllerSel, previous](UIView* self, A... args) {
            objc::Imp<void(A...)>{*previous}(self, viewSel, args...);
            if (UIViewController* vc = uikit::viewControllerForView(self)) {
                Ref<UIViewController> keep(vc);
                objc::send(vc, controllerSel, args...);
            }
        }));
}
}  // namespace

OBJC_CATEGORY_LOAD(UIView, ControllerNotifications) {
    static IMP safe = nullptr, margins = nullptr, traits = nullptr;
    relayToController(UIView::sel::safeAreaInsetsDidChange, UIViewController::sel::viewSafeAreaInsetsDidChange, &safe);
    relayToController(UIView::sel::layoutMarginsDidChange, UIViewController::sel::viewLayoutMarginsDidChange, &margins);
    relayToController(UIView::sel::traitCollectionDidChange, UIViewController::sel::traitCollectionDidChange, &traits);
}
