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
//
// The transition. Each presentation and dismissal has a transition coordinator (the presentation
// controllers' while it runs; UIViewControllerTransitionCoordinator.h) and lasts its duration on the
// process clock. A dismissal asked for while the presentation's transition still runs waits for
// its end; one asked for while the dismissal runs completes with it.
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIViewControllerTransitionCoordinator.h"
#include "UIKit/UIWindow.h"

namespace uikit {
// These two builders are declared here by hand, so a changed parameter list at their definitions
// has to be repeated here, or the program no longer links.
Ref<UIView> makeTransitionView(CGRect frame);
Ref<UIView> makeDimmingView(CGRect frame);
}  // namespace uikit

namespace {


// Climbs the weak parent links until one is empty and returns the last controller reached, which
// is the argument itself when it has no parent. For a child in N in T the result is T. The pointer
// returned isn't retained, so a caller that needs it beyond its own scope takes a Ref, as present
// does for its closure.
UIViewController* topOfParentChain(UIViewController* vc) {
    UIViewController* top = vc;
    for (Ref<UIViewController> p = VCState::parent_(vc).lock(); p; p = VCState::parent_(p).lock()) top = p.get();
    return top;
}

// The receiver is asked first, so a controller that defines the context itself becomes its own
// presenter. The question goes through objc::send, which lets an override of the getter decide,
// not just the stored flag.
UIViewController* contextController(UIViewController* vc) {
    for (UIViewController* v = vc; v;) {
        if (objc::send(v, UIViewController::sel::definesPresentationContext)) return v;
        Ref<UIViewController> p = VCState::parent_(v).lock();
        if (!p) break;
        v = p.get();
    }
    return topOfParentChain(vc);
}

// The presentation controller a presentation uses: the transitioning delegate's for custom styles,
// else the controller's own (made for the resolved style when missing or of another kind).
Ref<UIPresentationController> presentationControllerFor(UIViewController* presented, UIViewController* presenter, UIViewController* source, long style) {
    if (style == UIModalPresentationCustom) {
        Ref<NSObject> td = VCState::transitioningDelegate_(presented).lock();
        // The delegate is optional, may already be gone (the link is weak), may not implement this
        // method and may answer null. Each of these cases falls through to the presented
        // controller's own presentation controller at the end.
        SEL s = UIPresentationController::sel::presentationControllerForPresentedViewController_presentingViewController_sourceViewController.sel();
        if (td && objc::send(td.get(), NSObject::sel::respondsToSelector, s)) {
            Ref<UIPresentationController> pc = objc::send(
                td.get(), UIPresentationController::sel::presentationControllerForPresentedViewController_presentingViewController_sourceViewController,
                presented, presenter, source);
            if (pc) {
                // Code may have set a delegate on the presented controller's own presentation
                // controller before presenting. It is carried over to the custom one, unless that
                // one already came with a delegate of its own.
                if (VCState::presentationController_(presented) && !pc->delegateValue()) {
                    Ref<NSObject> delegate = VCState::presentationController_(presented)->delegateValue();
                    pc->setDelegateValue(delegate.get(), uikit::key);
                }
                return pc;
            }
        }
    }
    return objc::send(presented, UIViewController::sel::presentationController);
}

// Gives the class that the presentationController getter compares with the one in hand. The
// automatic style counts as a sheet, in step with _automaticModalPresentationStyle, and every
// style without a case, full screen and custom included, gets the plain base class.
Class presentationControllerClassFor(long style) {
    switch (style) {
        case UIModalPresentationAutomatic:
        case UIModalPresentationPageSheet:
        case UIModalPresentationFormSheet: return UISheetPresentationController::class_();
        case UIModalPresentationPopover: return UIPopoverPresentationController::class_();
        default: return UIPresentationController::class_();
    }
}

// Completions are optional, so an empty one is skipped instead of called.
void runCompletion(const UIViewController::Completion& c) {
    if (c) c();
}

// Works in a fixed order: argument checks, choice of presenter, links between the controllers,
// container, view loading, appearance calls, then the timed end. The checks come before any state
// is written, so a refused or raising call leaves both controllers as they were.
void present(UIViewController* self, UIViewController* vc, bool animated, UIViewController::Completion completion) {
    if (!vc)
        NSException::raise(NSInvalidArgumentException, "Application tried to present a nil modal view controller on target %@.",
                           static_cast<id>(self));
    if (Ref<UIViewController> by = VCState::presenting_(vc).lock())
        NSException::raise(NSInvalidArgumentException,
                           "Application tried to present modally a view controller %@ that is already being presented by %@.",
                           static_cast<id>(vc), static_cast<id>(by.get()));
    if (Ref<UIViewController> parent = VCState::parent_(vc).lock(); vc == self || parent)
        NSException::raise(NSInvalidArgumentException,
                           "Application tried to present modally a view controller %@ that has a parent view controller %@.",
                           static_cast<id>(vc), parent);
    // Overridable methods and callbacks run further down and could drop the last outside reference
    // to either controller, so both are held for the length of the call.
    Ref<UIViewController> keep(vc), keepSelf(self);
    // The requested style picks the presenter and the place of the container. The resolved style,
    // worked out below from the traits, picks the presentation controller and the dimming view.
    long requested = VCState::modalPresentationStyle_(vc);
    bool context = requested == UIModalPresentationCurrentContext || requested == UIModalPresentationOverCurrentContext;
    // Example: C is a child of B, B defines the presentation context and is a child of A.
    // Presenting from C with currentContext makes B the presenter; with a page sheet it is A.
    UIViewController* presenter = context ? contextController(self) : topOfParentChain(self);
    // A presenter holds one presented controller at a time. The refusal returns without running
    // the completion, so callers can't count on it being called.
    if (VCState::presented_(presenter)) {
        NSLog("Attempt to present %@ on %@ (from %@) which is already presenting %@.", static_cast<id>(vc),
              static_cast<id>(presenter), static_cast<id>(self), static_cast<id>(VCState::presented_(presenter).get()));
        return;
    }
    // The window is null while the presenter's view is outside any window. The presentation then
    // still goes ahead and links the controllers, but without appearance calls or layout for the
    // presented one.
    UIView* presenterView = presenter->view();
    UIWindow* window = presenterView ? presenterView->windowValue() : nullptr;

    Ref<UITraitCollection> traits = window ? window->traitCollection() : nullptr;
    long style = uikit::resolvedPresentationStyle(vc, traits.get());
    Ref<UIPresentationController> pc = presentationControllerFor(vc, presenter, self, style);
    pc->setUp(vc, presenter, style, uikit::key);
    VCState::presentationController_(vc) = pc;
    // The presenter owns the presented controller through presented_, while presenting_ points
    // back weakly, so the pair forms no retain cycle. Both links and the flag are set before the
    // view is loaded, so code that runs during loading already sees itself as being presented.
    VCState::presented_(presenter) = vc;
    VCState::presenting_(vc) = presenter;
    VCState::beingPresented_(vc) = true;

    // The container.
    CGRect containerFrame = window ? window->bounds() : (presenterView ? presenterView->frame() : CGRectZero);
    UIView* containerParent = window;
    UIView* above = nullptr;
    // In a context style the container becomes a sibling of the presenter's view, directly above
    // it. It therefore takes that view's frame, which is in the superview's coordinates, where the
    // window case uses bounds. A presenter's view without a superview falls back to the window.
    if (context && presenterView && presenterView->superviewValue()) {
        containerParent = presenterView->superviewValue();
        containerFrame = presenterView->frame();
        above = presenterView;
    }
    Ref<UIView> container = uikit::makeTransitionView(containerFrame);
    pc->setContainerView(container, uikit::key);
    // Without a window or superview the container is left detached, held by the presentation
    // controller alone.
    if (containerParent) {
        if (above) containerParent->insertSubviewAboveSubview(container, above);
        else containerParent->addSubview(container);
    }
    // The dimming view goes in before the presented view, so it lies behind it. It fills the
    // container's bounds.
    if (style == UIModalPresentationPageSheet || style == UIModalPresentationFormSheet)
        if (Ref<UIView> dimming = uikit::makeDimmingView(container->bounds())) container->addSubview(dimming);
    Ref<UIViewControllerTransitionCoordinator> coordinator =
        UIViewControllerTransitionCoordinator::make(animated, style, container, presenter, vc, uikit::key);
    // Set before the view loads and before the will-begin call, so that transitionCoordinator
    // already answers when code in either of them asks for it.
    pc->setTransitionCoordinator(coordinator.get(), uikit::key);

    objc::send(vc, UIViewController::sel::view);
    // The view is requested ahead of this call, so an override can work with the presented view
    // and the container, which is already in place.
    objc::send(pc.get(), UIPresentationController::sel::presentationTransitionWillBegin);
    // The answer only decides whether the presenter gets disappearance calls; its view isn't taken
    // out of the hierarchy here. It is kept in the closure below so that the begin and end calls
    // stay paired.
    bool removes = objc::send(pc.get(), UIPresentationController::sel::shouldRemovePresentersView);
    if (removes) uikit::beginAppearance(presenter, false, animated);

    objc::send(vc, UIViewController::sel::view);
    UIView* presented = objc::send(pc.get(), UIPresentationController::sel::presentedView);
    // presentedView may be an override's wrapper instead of the controller's own view. One that
    // already has a superview, for instance because the will-begin call placed it, keeps its
    // position, frame and autoresizing mask.
    if (presented && !presented->superviewValue()) {
        container->addSubview(presented);
        presented->setFrame(objc::send(pc.get(), UIPresentationController::sel::frameOfPresentedViewInContainerView));
        presented->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    if (window) uikit::beginAppearance(vc, true, animated);
    // Lays the window out now, so that the presented view has its final geometry before the
    // transition starts.
    if (window) objc::send(static_cast<UIView*>(window), UIView::sel::layoutIfNeeded);

    Ref<UIViewController> presenterRef(presenter);
    // Whether the appearance calls were begun is recorded here and not worked out again at the
    // end, since the view may have left or entered a window in between.
    bool shown = window != nullptr;
    coordinator->start(uikit::key);
    // The closure owns both controllers, the presentation controller and the window until the
    // transition ends, so none of them can go away halfway even if the caller lets go of them.
    coordinator->finishAfterDuration([keep, presenterRef, pc, removes, shown, w = Ref<UIWindow>(window), completion = std::move(completion)] {
        // The flag and the coordinator are cleared before any outside code is called. A dismissal
        // asked for from the did-end call or the completion then starts directly, instead of
        // waiting for a transition that is already over.
        VCState::beingPresented_(keep) = false;
        pc->setTransitionCoordinator(nullptr, uikit::key);
        objc::send(pc.get(), UIPresentationController::sel::presentationTransitionDidEnd, true);
        if (shown) uikit::endAppearance(keep.get());
        if (removes) uikit::endAppearance(presenterRef.get());
        runCompletion(completion);
    }, uikit::key);
}

// Finds the target, defers to a transition of the target that still runs, and otherwise takes down
// the target with everything presented above it under one coordinator.
void dismiss(UIViewController* self, bool animated, UIViewController::Completion completion) {
    // What to dismiss: what the receiver presented, else the presented controller it belongs to.
    Ref<UIViewController> target = VCState::presented_(self);
    if (!target) {
        for (UIViewController* v = self; v;) {
            if (VCState::presenting_(v).lock()) {
                target = v;
                break;
            }
            Ref<UIViewController> p = VCState::parent_(v).lock();
            v = p.get();
        }
    }
    if (!target) {
        // With nothing to dismiss the completion still gets its turn, but through afterTransition
        // and not from inside this call.
        if (completion) uikit::afterTransition([completion = std::move(completion)] { completion(); });
        return;
    }
    // A transition of the target's that still runs: a presentation is finished first, a dismissal
    // completes this request too.
    if (Ref<UIPresentationController> running = VCState::presentationController_(target);
        running && (VCState::beingPresented_(target) || VCState::beingDismissed_(target))) {
        // The checked cast gives null when the presentation controller holds no coordinator, in
        // which case the follow-up goes to afterTransition instead.
        auto* coordinator = objc::dyn<UIViewControllerTransitionCoordinator>(running->transitionCoordinatorValue());
        bool presenting = VCState::beingPresented_(target);
        Ref<UIViewController> keepSelf(self);
        // After a presentation the whole request is made again, so the target is looked up afresh
        // from the links as they are by then. During a dismissal just the completion is added, and
        // the animated value of this second request has no effect.
        std::function<void()> then = presenting ? std::function<void()>([keepSelf, animated, completion] {
            dismiss(keepSelf.get(), animated, completion);
        })
                                                : std::function<void()>([completion] { runCompletion(completion); });
        if (coordinator) coordinator->whenEnded(std::move(then), uikit::key);
        else uikit::afterTransition(std::move(then));
        return;
    }
    Ref<UIViewController> presenter = VCState::presenting_(target).lock();
    std::vector<Ref<UIViewController>> chain;  // top first
    // Collects the target and all it presents, directly or through others, each inserted at the
    // front. If A presents B and B presents C, dismissing from A gives the chain C, B. The strong
    // references matter, because the closure clears presented_, which may be the last other owner.
    for (UIViewController* v = target.get(); v; v = VCState::presented_(v).get()) chain.insert(chain.begin(), Ref<UIViewController>(v));
    for (auto& v : chain) VCState::beingDismissed_(v) = true;

    Ref<UIPresentationController> targetPC = VCState::presentationController_(target);
    // The target alone is asked, since its presenter is the one controller that comes back into
    // view. The presenters further up are in the chain themselves and disappear.
    bool restores = targetPC && objc::send(targetPC.get(), UIPresentationController::sel::shouldRemovePresentersView);
    Ref<UIViewControllerTransitionCoordinator> coordinator = UIViewControllerTransitionCoordinator::make(
        animated, targetPC ? targetPC->styleValue() : 0L, targetPC ? targetPC->containerViewValue().get() : nullptr, target,
        presenter, uikit::key);
    // All presentation controllers in the chain share the coordinator, and all of them have it
    // before the first will-begin call goes out, so a callback can reach it from whichever
    // controller it asks.
    for (auto& v : chain)
        if (VCState::presentationController_(v)) VCState::presentationController_(v)->setTransitionCoordinator(coordinator.get(), uikit::key);
    for (auto& v : chain)
        if (VCState::presentationController_(v)) objc::send(VCState::presentationController_(v).get(), UIPresentationController::sel::dismissalTransitionWillBegin);
    // Disappearance begins from the top down, and the presenter's appearance follows last. The
    // closure below ends them in the same order.
    for (auto& v : chain) uikit::beginAppearance(v.get(), false, animated);
    if (restores && presenter) uikit::beginAppearance(presenter.get(), true, animated);

    // Reads view_ directly, because the view getter would load a view just to learn its window.
    // The window is captured to keep it alive until the transition ends.
    Ref<UIWindow> window = presenter && VCState::view_(presenter) ? Ref<UIWindow>(VCState::view_(presenter)->windowValue()) : nullptr;
    coordinator->start(uikit::key);
    coordinator->finishAfterDuration([chain, presenter, restores, window, completion = std::move(completion)] {
        for (auto& v : chain) {
            Ref<UIPresentationController> pc = VCState::presentationController_(v);
            if (pc) pc->setTransitionCoordinator(nullptr, uikit::key);
            if (pc && pc->containerViewValue()) {
                // Removing the container takes its whole content off screen. The controller's view
                // is then detached from it too, so it can be placed in a new container later, but
                // only if it is still a direct child; a view moved elsewhere meanwhile is left
                // alone.
                pc->containerViewValue()->removeFromSuperview();
                if (UIView* view = VCState::view_(v).get(); view && view->superviewValue() == pc->containerViewValue().get())
                    view->removeFromSuperview();
            }
            uikit::endAppearance(v.get());
            // Sent while the container is still set, so an override can reach it for cleanup; the
            // reference is dropped right after.
            if (pc) objc::send(pc.get(), UIPresentationController::sel::dismissalTransitionDidEnd, true);
            if (pc) pc->setContainerView(nullptr, uikit::key);
            // The presenter's link is cleared only if it still names this controller, so one that
            // has since been replaced stays intact.
            if (Ref<UIViewController> p = VCState::presenting_(v).lock(); p && VCState::presented_(p).get() == v.get()) VCState::presented_(p) = nullptr;
            // Clearing this link is what allows the controller to be presented again, since
            // present raises for one that still has a presenter.
            VCState::presenting_(v) = nullptr;
            VCState::beingDismissed_(v) = false;
        }
        // Runs once after the whole chain is gone. The window is read anew, since the presenter's
        // view may have moved during the transition, and is laid out before the presenter is told
        // that it has appeared.
        if (restores && presenter) {
            if (VCState::view_(presenter))
                if (UIWindow* w = VCState::view_(presenter)->windowValue()) objc::send(static_cast<UIView*>(w), UIView::sel::layoutIfNeeded);
            uikit::endAppearance(presenter.get());
        }
        if (completion) completion();
    }, uikit::key);
}

}  // namespace

// ---- bodies of UIViewController::Impl
void UIViewController::Impl::presentViewController_animated_completion(UIViewController* self, UIViewController* vc, bool animated,
                                                                       UIViewController::Completion completion) {
    present(self, vc, animated, std::move(completion));
}

void UIViewController::Impl::dismissViewControllerAnimated_completion(UIViewController* self, bool animated,
                                                                      UIViewController::Completion completion) {
    dismiss(self, animated, std::move(completion));
}

// A child of a presented container has no link of its own and gets the container's presenter. Null
// means that neither the receiver nor any parent is presented.
UIViewController* UIViewController::Impl::presentingViewController(UIViewController* self) {
    for (UIViewController* v = self; v;) {
        if (Ref<UIViewController> p = v->presenting_.lock()) return p.get();
        Ref<UIViewController> parent = v->parent_.lock();
        v = parent.get();
    }
    return nullptr;
}

// Looks up the parents as well, so a child reports what its container presents. dismiss differs
// here: it considers only the receiver's own presented_ before it searches for a presenter.
UIViewController* UIViewController::Impl::presentedViewController(UIViewController* self) {
    for (UIViewController* v = self; v;) {
        if (v->presented_) return v->presented_.get();
        Ref<UIViewController> parent = v->parent_.lock();
        v = parent.get();
    }
    return nullptr;
}

long UIViewController::Impl::modalPresentationStyle(UIViewController* self) { return self->modalPresentationStyle_; }

void UIViewController::Impl::setModalPresentationStyle(UIViewController* self, long s) { self->modalPresentationStyle_ = s; }

Ref<NSNumber> UIViewController::Impl::_modalPresentationStyle(UIViewController* self) {
    return NSNumber::numberWithInteger(self->modalPresentationStyle_);
}

// The answer is the same for every receiver; a subclass that wants another automatic style
// overrides it.
long UIViewController::Impl::_automaticModalPresentationStyle(UIViewController*) { return UIModalPresentationPageSheet; }

long UIViewController::Impl::modalTransitionStyle(UIViewController* self) { return self->modalTransitionStyle_; }

void UIViewController::Impl::setModalTransitionStyle(UIViewController* self, long s) { self->modalTransitionStyle_ = s; }

bool UIViewController::Impl::isModalInPresentation(UIViewController* self) { return self->modalInPresentation_; }

void UIViewController::Impl::setModalInPresentation(UIViewController* self, bool b) { self->modalInPresentation_ = b; }

Ref<NSObject> UIViewController::Impl::transitioningDelegate(UIViewController* self) { return self->transitioningDelegate_.lock(); }

// The link is weak, so the caller has to keep the delegate alive at least until the presentation.
// Once it is gone the getter answers null and a custom style uses the controller's own
// presentation controller.
void UIViewController::Impl::setTransitioningDelegate(UIViewController* self, id d) {
    self->transitioningDelegate_ = static_cast<NSObject*>(d);
}

Ref<UIPresentationController> UIViewController::Impl::presentationController(UIViewController* self) {
    // A reference to the field, so the assignment at the end stores the new controller on the
    // receiver.
    Ref<UIPresentationController>& pc = self->presentationController_;
    bool active = self->presenting_.lock() != nullptr;
    Class want = presentationControllerClassFor(self->modalPresentationStyle_);
    // A presentation in progress never has its controller swapped, and the custom style keeps
    // whatever is there. Otherwise the class must match exactly: going from page sheet to form
    // sheet keeps the controller, going from page sheet to popover makes a new one.
    if (pc && (active || objc::object_getClass(pc.get()) == want || self->modalPresentationStyle_ == UIModalPresentationCustom))
        return pc;
    Ref<UIPresentationController> made = ref_cast<UIPresentationController>(objc::allocInstance(want));
    // No presenter is known at this point, so null is passed; setUp supplies it when the
    // presentation is made.
    made = objc::send(made.get(), UIPresentationController::sel::initWithPresentedViewController_presentingViewController, self,
                      static_cast<UIViewController*>(nullptr));
    if (pc && made) {
        Ref<NSObject> delegate = pc->delegateValue();
        made->setDelegateValue(delegate.get(), uikit::key);
    }
    pc = made;
    return pc;
}

Ref<UIPresentationController> UIViewController::Impl::_presentationController(UIViewController* self) {
    if (self->presented_ && self->presented_->presentationController_) return self->presented_->presentationController_;
    return self->presentationController_;
}

Ref<UIPopoverPresentationController> UIViewController::Impl::popoverPresentationController(UIViewController* self) {
    // The style is checked before the getter is sent, so asking with another style doesn't create
    // a presentation controller as a side effect.
    if (self->modalPresentationStyle_ != UIModalPresentationPopover) return nullptr;
    Ref<UIPresentationController> pc = objc::send(self, UIViewController::sel::presentationController);
    return objc::dyn<UIPopoverPresentationController>(pc);
}

Ref<UISheetPresentationController> UIViewController::Impl::sheetPresentationController(UIViewController* self) {
    long s = self->modalPresentationStyle_;
    if (s != UIModalPresentationAutomatic && s != UIModalPresentationPageSheet && s != UIModalPresentationFormSheet)
        return nullptr;
    Ref<UIPresentationController> pc = objc::send(self, UIViewController::sel::presentationController);
    // The result can be null even for a sheet style. If the style is changed to a page sheet while
    // a full screen presentation is up, the getter keeps the active plain controller and this cast
    // fails.
    return objc::dyn<UISheetPresentationController>(pc);
}

// True from the moment present links the controllers until its transition ends, whether or not the
// presentation is animated.
bool UIViewController::Impl::isBeingPresented(UIViewController* self) { return self->beingPresented_; }

// Set on every controller in the dismissed chain, not just the target, and cleared for each as the
// transition ends.
bool UIViewController::Impl::isBeingDismissed(UIViewController* self) { return self->beingDismissed_; }

bool UIViewController::Impl::definesPresentationContext(UIViewController* self) { return self->definesPresentationContext_; }

void UIViewController::Impl::setDefinesPresentationContext(UIViewController* self, bool b) { self->definesPresentationContext_ = b; }

bool UIViewController::Impl::providesPresentationContextTransitionStyle(UIViewController* self) {
    return self->providesPresentationContextTransitionStyle_;
}

void UIViewController::Impl::setProvidesPresentationContextTransitionStyle(UIViewController* self, bool b) {
    self->providesPresentationContextTransitionStyle_ = b;
}

Ref<NSObject> UIViewController::Impl::transitionCoordinator(UIViewController* self) {
    // The coordinator of the presentation or dismissal that the receiver (or a parent) takes part in,
    // as the presented or the presenting controller.
    for (UIViewController* v = self; v;) {
        // A presentation controller can exist before its controller is presented, so the presenter
        // link is checked too. The receiver's own transition is preferred; if B is settled on
        // screen and C above it is being dismissed, B has no coordinator of its own and gets C's
        // in the next step.
        if (v->presentationController_ && v->presenting_.lock())
            if (NSObject* c = v->presentationController_->transitionCoordinatorValue()) return Ref<NSObject>(c);
        if (v->presented_ && v->presented_->presentationController_)
            if (NSObject* c = v->presented_->presentationController_->transitionCoordinatorValue()) return Ref<NSObject>(c);
        Ref<UIViewController> parent = v->parent_.lock();
        v = parent.get();
    }
    return nullptr;
}

// Binds the bodies above to their selectors, so that objc::send reaches them and subclasses can
// override them. A new Impl body needs an entry here before a message can find it.
OBJC_CATEGORY(UIViewController, Presentation) {
    objc::methods(cls, {
        objc::method<&UIViewController::Impl::presentViewController_animated_completion>(UIViewController::sel::presentViewController_animated_completion),
        objc::method<&UIViewController::Impl::dismissViewControllerAnimated_completion>(UIViewController::sel::dismissViewControllerAnimated_completion),
        objc::method<&UIViewController::Impl::presentingViewController>(UIViewController::sel::presentingViewController),
        objc::method<&UIViewController::Impl::presentedViewController>(UIViewController::sel::presentedViewController),
        objc::method<&UIViewController::Impl::modalPresentationStyle>(UIViewController::sel::modalPresentationStyle),
        objc::method<&UIViewController::Impl::setModalPresentationStyle>(UIViewController::sel::setModalPresentationStyle),
        objc::method<&UIViewController::Impl::_modalPresentationStyle>(UIViewController::sel::_modalPresentationStyle),
        objc::method<&UIViewController::Impl::_automaticModalPresentationStyle>(UIViewController::sel::_automaticModalPresentationStyle),
        objc::method<&UIViewController::Impl::modalTransitionStyle>(UIViewController::sel::modalTransitionStyle),
        objc::method<&UIViewController::Impl::setModalTransitionStyle>(UIViewController::sel::setModalTransitionStyle),
        objc::method<&UIViewController::Impl::isModalInPresentation>(UIViewController::sel::isModalInPresentation),
        objc::method<&UIViewController::Impl::setModalInPresentation>(UIViewController::sel::setModalInPresentation),
        objc::method<&UIViewController::Impl::transitioningDelegate>(UIViewController::sel::transitioningDelegate),
        objc::method<&UIViewController::Impl::setTransitioningDelegate>(UIViewController::sel::setTransitioningDelegate),
        // Made on first request, for the style in force; a style change before the presentation makes a
        // controller of the new kind that keeps the delegate.
        objc::method<&UIViewController::Impl::presentationController>(UIViewController::sel::presentationController),
        // The private key answers the presentation controller of the presentation that the receiver made
        // while it presents one (tools reach a presented controller's delegate through its presenter),
        // else the receiver's own, without making one.
        objc::method<&UIViewController::Impl::_presentationController>(UIViewController::sel::_presentationController),
        objc::method<&UIViewController::Impl::popoverPresentationController>(UIViewController::sel::popoverPresentationController),
        objc::method<&UIViewController::Impl::sheetPresentationController>(UIViewController::sel::sheetPresentationController),
        objc::method<&UIViewController::Impl::isBeingPresented>(UIViewController::sel::isBeingPresented),
        objc::method<&UIViewController::Impl::isBeingDismissed>(UIViewController::sel::isBeingDismissed),
        objc::method<&UIViewController::Impl::definesPresentationContext>(UIViewController::sel::definesPresentationContext),
        objc::method<&UIViewController::Impl::setDefinesPresentationContext>(UIViewController::sel::setDefinesPresentationContext),
        objc::method<&UIViewController::Impl::providesPresentationContextTransitionStyle>(UIViewController::sel::providesPresentationContextTransitionStyle),
        objc::method<&UIViewController::Impl::setProvidesPresentationContextTransitionStyle>(UIViewController::sel::setProvidesPresentationContextTransitionStyle),
        objc::method<&UIViewController::Impl::transitionCoordinator>(UIViewController::sel::transitionCoordinator),
    });
}
