// UIViewController: modal presentation and dismissal (see UIViewController.h for the orders).
//
// The presenter. A presentation in a context style (currentContext, overCurrentContext) is made by
// the nearest controller, from the receiver up its parents, that defines the presentation context
// (else the top of the receiver's parent chain); every other style by the top of the parent chain.
// A presenter that already presents something refuses (a logged warning, as on the platform).
//
// The container. A UITransitionView covering the window (for context styles: covering the context
// controller's view, inserted above it in its superview) holds the presented view at the frame its
// presentation controller gives. Sheets and form sheets put a UIDimmingView behind it. The
// presenting view stays where it is, under the container.
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace uikit {
Ref<UIView> makeTransitionView(CGRect frame);
Ref<UIView> makeDimmingView(CGRect frame);
}  // namespace uikit

namespace {

using S = UIViewController::sel;
using V = UIViewController;
using PS = UIPresentationController::sel;

V* topOfParentChain(V* vc) {
    V* top = vc;
    for (Ref<V> p = vc->parent_.lock(); p; p = p->parent_.lock()) top = p.get();
    return top;
}

V* contextController(V* vc) {
    for (V* v = vc; v;) {
        if (objc::send(v, S::definesPresentationContext)) return v;
        Ref<V> p = v->parent_.lock();
        if (!p) break;
        v = p.get();
    }
    return topOfParentChain(vc);
}

// The presentation controller a presentation uses: the transitioning delegate's for custom styles,
// else the controller's own (made for the resolved style when missing or of another kind).
Ref<UIPresentationController> presentationControllerFor(V* presented, V* presenter, V* source, long style) {
    if (style == UIModalPresentationCustom) {
        Ref<NSObject> td = presented->transitioningDelegate_.lock();
        SEL s = PS::presentationControllerForPresentedViewController_presentingViewController_sourceViewController.sel();
        if (td && objc::send(td.get(), NSObject::sel::respondsToSelector, s)) {
            Ref<UIPresentationController> pc = objc::send(
                td.get(), PS::presentationControllerForPresentedViewController_presentingViewController_sourceViewController,
                presented, presenter, source);
            if (pc) {
                if (presented->presentationController_ && !pc->delegate_.lock())
                    pc->delegate_ = presented->presentationController_->delegate_;
                return pc;
            }
        }
    }
    return objc::send(presented, S::presentationController);
}

Class presentationControllerClassFor(long style) {
    switch (style) {
        case UIModalPresentationAutomatic:
        case UIModalPresentationPageSheet:
        case UIModalPresentationFormSheet: return UISheetPresentationController::class_();
        case UIModalPresentationPopover: return UIPopoverPresentationController::class_();
        default: return UIPresentationController::class_();
    }
}

void runCompletion(const V::Completion& c) {
    if (c) c();
}

void present(V* self, V* vc, bool animated, V::Completion completion) {
    if (!vc)
        NSException::raise(NSInvalidArgumentException, "Application tried to present a nil modal view controller on target %@.",
                           static_cast<id>(self));
    if (Ref<V> by = vc->presenting_.lock())
        NSException::raise(NSInvalidArgumentException,
                           "Application tried to present modally a view controller %@ that is already being presented by %@.",
                           static_cast<id>(vc), static_cast<id>(by.get()));
    if (Ref<V> parent = vc->parent_.lock(); vc == self || parent)
        NSException::raise(NSInvalidArgumentException,
                           "Application tried to present modally a view controller %@ that has a parent view controller %@.",
                           static_cast<id>(vc), parent);
    Ref<V> keep(vc), keepSelf(self);
    long requested = vc->modalPresentationStyle_;
    bool context = requested == UIModalPresentationCurrentContext || requested == UIModalPresentationOverCurrentContext;
    V* presenter = context ? contextController(self) : topOfParentChain(self);
    if (presenter->presented_) {
        NSLog("Attempt to present %@ on %@ (from %@) which is already presenting %@.", static_cast<id>(vc),
              static_cast<id>(presenter), static_cast<id>(self), static_cast<id>(presenter->presented_.get()));
        return;
    }
    UIView* presenterView = presenter->view();
    UIWindow* window = presenterView ? presenterView->windowValue() : nullptr;

    long style = uikit::resolvedPresentationStyle(vc);
    Ref<UIPresentationController> pc = presentationControllerFor(vc, presenter, self, style);
    pc->presented_ = vc;
    pc->presenting_ = presenter;
    pc->style_ = style;
    vc->presentationController_ = pc;
    presenter->presented_ = vc;
    vc->presenting_ = presenter;
    vc->beingPresented_ = true;

    // The container.
    CGRect containerFrame = window ? window->bounds() : (presenterView ? presenterView->frame() : CGRectZero);
    UIView* containerParent = window;
    UIView* above = nullptr;
    if (context && presenterView && presenterView->superview_) {
        containerParent = presenterView->superview_;
        containerFrame = presenterView->frame();
        above = presenterView;
    }
    Ref<UIView> container = uikit::makeTransitionView(containerFrame);
    pc->containerView_ = container;
    if (containerParent) {
        if (above) containerParent->insertSubviewAboveSubview(container, above);
        else containerParent->addSubview(container);
    }
    if (style == UIModalPresentationPageSheet || style == UIModalPresentationFormSheet)
        if (Ref<UIView> dimming = uikit::makeDimmingView(container->bounds())) container->addSubview(dimming);

    objc::send(vc, S::view);
    objc::send(pc.get(), PS::presentationTransitionWillBegin);
    bool removes = objc::send(pc.get(), PS::shouldRemovePresentersView);
    if (removes) uikit::beginAppearance(presenter, false, animated);

    objc::send(vc, S::view);
    UIView* presented = objc::send(pc.get(), PS::presentedView);
    if (presented && !presented->superview_) {
        container->addSubview(presented);
        presented->setFrame(objc::send(pc.get(), PS::frameOfPresentedViewInContainerView));
        presented->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    if (window) uikit::beginAppearance(vc, true, animated);
    if (window) objc::send(static_cast<UIView*>(window), UIView::sel::layoutIfNeeded);

    Ref<V> presenterRef(presenter);
    bool shown = window != nullptr;
    uikit::afterTransition([keep, presenterRef, pc, removes, shown, w = Ref<UIWindow>(window), completion = std::move(completion)] {
        keep->beingPresented_ = false;
        objc::send(pc.get(), PS::presentationTransitionDidEnd, true);
        if (shown) uikit::endAppearance(keep.get());
        if (removes) uikit::endAppearance(presenterRef.get());
        runCompletion(completion);
    });
}

void dismiss(V* self, bool animated, V::Completion completion) {
    // What to dismiss: what the receiver presented, else the presented controller it belongs to.
    Ref<V> target = self->presented_;
    if (!target) {
        for (V* v = self; v;) {
            if (v->presenting_.lock()) {
                target = v;
                break;
            }
            Ref<V> p = v->parent_.lock();
            v = p.get();
        }
    }
    if (!target || target->beingDismissed_) {
        if (completion) uikit::afterTransition([completion = std::move(completion)] { completion(); });
        return;
    }
    Ref<V> presenter = target->presenting_.lock();
    std::vector<Ref<V>> chain;  // top first
    for (V* v = target.get(); v; v = v->presented_.get()) chain.insert(chain.begin(), Ref<V>(v));
    for (auto& v : chain) v->beingDismissed_ = true;

    Ref<UIPresentationController> targetPC = target->presentationController_;
    bool restores = targetPC && objc::send(targetPC.get(), PS::shouldRemovePresentersView);
    for (auto& v : chain)
        if (v->presentationController_) objc::send(v->presentationController_.get(), PS::dismissalTransitionWillBegin);
    for (auto& v : chain) uikit::beginAppearance(v.get(), false, animated);
    if (restores && presenter) uikit::beginAppearance(presenter.get(), true, animated);

    Ref<UIWindow> window = presenter && presenter->view_ ? Ref<UIWindow>(presenter->view_->windowValue()) : nullptr;
    uikit::afterTransition([chain, presenter, restores, window, completion = std::move(completion)] {
        for (auto& v : chain) {
            Ref<UIPresentationController> pc = v->presentationController_;
            if (pc && pc->containerView_) {
                pc->containerView_->removeFromSuperview();
                if (UIView* view = v->view_.get(); view && view->superview_ == pc->containerView_.get())
                    view->removeFromSuperview();
            }
            uikit::endAppearance(v.get());
            if (pc) objc::send(pc.get(), PS::dismissalTransitionDidEnd, true);
            if (pc) pc->containerView_ = nullptr;
            if (Ref<V> p = v->presenting_.lock(); p && p->presented_.get() == v.get()) p->presented_ = nullptr;
            v->presenting_ = nullptr;
            v->beingDismissed_ = false;
        }
        if (restores && presenter) {
            if (presenter->view_)
                if (UIWindow* w = presenter->view_->windowValue()) objc::send(static_cast<UIView*>(w), UIView::sel::layoutIfNeeded);
            uikit::endAppearance(presenter.get());
        }
        if (completion) completion();
    });
}

}  // namespace

OBJC_CATEGORY(UIViewController, Presentation) {
    objc::addMethod(cls, S::presentViewController_animated_completion,
                    [](V* self, V* vc, bool animated, V::Completion completion) { present(self, vc, animated, std::move(completion)); });
    objc::addMethod(cls, S::dismissViewControllerAnimated_completion,
                    [](V* self, bool animated, V::Completion completion) { dismiss(self, animated, std::move(completion)); });
    objc::addMethod(cls, S::presentingViewController, [](V* self) -> V* {
        for (V* v = self; v;) {
            if (Ref<V> p = v->presenting_.lock()) return p.get();
            Ref<V> parent = v->parent_.lock();
            v = parent.get();
        }
        return nullptr;
    });
    objc::addMethod(cls, S::presentedViewController, [](V* self) -> V* {
        for (V* v = self; v;) {
            if (v->presented_) return v->presented_.get();
            Ref<V> parent = v->parent_.lock();
            v = parent.get();
        }
        return nullptr;
    });
    objc::addMethod(cls, S::modalPresentationStyle, [](V* self) { return self->modalPresentationStyle_; });
    objc::addMethod(cls, S::setModalPresentationStyle, [](V* self, long s) { self->modalPresentationStyle_ = s; });
    objc::addMethod(cls, S::_modalPresentationStyle, [](V* self) { return NSNumber::numberWithInteger(self->modalPresentationStyle_); });
    objc::addMethod(cls, S::modalTransitionStyle, [](V* self) { return self->modalTransitionStyle_; });
    objc::addMethod(cls, S::setModalTransitionStyle, [](V* self, long s) { self->modalTransitionStyle_ = s; });
    objc::addMethod(cls, S::isModalInPresentation, [](V* self) { return self->modalInPresentation_; });
    objc::addMethod(cls, S::setModalInPresentation, [](V* self, bool b) { self->modalInPresentation_ = b; });
    objc::addMethod(cls, S::transitioningDelegate, [](V* self) { return self->transitioningDelegate_.lock(); });
    objc::addMethod(cls, S::setTransitioningDelegate, [](V* self, id d) { self->transitioningDelegate_ = static_cast<NSObject*>(d); });
    // Made on first request, for the style in force; a style change before the presentation makes a
    // controller of the new kind that keeps the delegate.
    objc::addMethod(cls, S::presentationController, [](V* self) -> Ref<UIPresentationController> {
        Ref<UIPresentationController>& pc = self->presentationController_;
        bool active = self->presenting_.lock() != nullptr;
        Class want = presentationControllerClassFor(self->modalPresentationStyle_);
        if (pc && (active || objc::object_getClass(pc.get()) == want || self->modalPresentationStyle_ == UIModalPresentationCustom))
            return pc;
        Ref<UIPresentationController> made = ref_cast<UIPresentationController>(objc::allocInstance(want));
        made = objc::send(made.get(), PS::initWithPresentedViewController_presentingViewController, self,
                          static_cast<V*>(nullptr));
        if (pc && made) made->delegate_ = pc->delegate_;
        pc = made;
        return pc;
    });
    // The private key answers the presentation controller of the presentation that the receiver made
    // while it presents one (tools reach a presented controller's delegate through its presenter),
    // else the receiver's own, without making one.
    objc::addMethod(cls, S::_presentationController, [](V* self) -> Ref<UIPresentationController> {
        if (self->presented_ && self->presented_->presentationController_) return self->presented_->presentationController_;
        return self->presentationController_;
    });
    objc::addMethod(cls, S::popoverPresentationController, [](V* self) -> Ref<UIPopoverPresentationController> {
        if (self->modalPresentationStyle_ != UIModalPresentationPopover) return nullptr;
        Ref<UIPresentationController> pc = objc::send(self, S::presentationController);
        return objc::dyn<UIPopoverPresentationController>(pc);
    });
    objc::addMethod(cls, S::sheetPresentationController, [](V* self) -> Ref<UISheetPresentationController> {
        long s = self->modalPresentationStyle_;
        if (s != UIModalPresentationAutomatic && s != UIModalPresentationPageSheet && s != UIModalPresentationFormSheet)
            return nullptr;
        Ref<UIPresentationController> pc = objc::send(self, S::presentationController);
        return objc::dyn<UISheetPresentationController>(pc);
    });
    objc::addMethod(cls, S::isBeingPresented, [](V* self) { return self->beingPresented_; });
    objc::addMethod(cls, S::isBeingDismissed, [](V* self) { return self->beingDismissed_; });
    objc::addMethod(cls, S::definesPresentationContext, [](V* self) { return self->definesPresentationContext_; });
    objc::addMethod(cls, S::setDefinesPresentationContext, [](V* self, bool b) { self->definesPresentationContext_ = b; });
    objc::addMethod(cls, S::providesPresentationContextTransitionStyle,
                    [](V* self) { return self->providesPresentationContextTransitionStyle_; });
    objc::addMethod(cls, S::setProvidesPresentationContextTransitionStyle,
                    [](V* self, bool b) { self->providesPresentationContextTransitionStyle_ = b; });
    objc::addMethod(cls, S::transitionCoordinator, [](V*) -> Ref<NSObject> { return nullptr; });
}
