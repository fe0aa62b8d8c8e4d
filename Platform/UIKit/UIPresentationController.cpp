// UIPresentationController, UISheetPresentationController, UIPopoverPresentationController, and the
// container views of presentations (UITransitionView, UIDimmingView, UIDropShadowView).
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIView_internal.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

// The container of a presentation. Its presentation controller is told before and after each layout
// of it, so a sheet follows the container's size and safe area when the device turns.
class UITransitionView : public UIView {
    OBJC_CLASS(UITransitionView, UIView)
public:
    // setContainerView sets this link on a new container and leaves the link of the previous one
    // alone. A container may therefore name a controller that has moved on, and
    // transitionViewLayoutSubviews checks for that before it sends anything.
    Weak<UIPresentationController> controller;  // the controller holds its container
};
namespace {
// Holds one strong reference across the whole pass, so the same controller gets both messages and
// stays alive even if the layout drops its other owners.
void transitionViewLayoutSubviews(UITransitionView* self) {
    Ref<UIPresentationController> pc = self->controller.lock();
    // A container the controller no longer uses still lays out its subviews, but stays silent.
    // Otherwise a stale container's layout would make the controller place views in its current
    // one.
    if (pc && pc->containerViewValue().get() != self) pc = nullptr;
    if (pc) objc::send(pc.get(), UIPresentationController::sel::containerViewWillLayoutSubviews);
    // The superclass layout has to run between the two messages: the sheet's
    // containerViewDidLayoutSubviews corrects the presented view's frame after this pass may have
    // resized it.
    objc::sendSuper(self, UITransitionView::class_(), UIView::sel::layoutSubviews);
    if (pc) objc::send(pc.get(), UIPresentationController::sel::containerViewDidLayoutSubviews);
}
}  // namespace
OBJC_IMPLEMENTATION(UITransitionView) {
    objc::methods(cls, {objc::method<&transitionViewLayoutSubviews>(UIView::sel::layoutSubviews)});
}

// The dimming layer behind sheets and form sheets.
class UIDimmingView : public UIView {
    OBJC_CLASS(UIDimmingView, UIView)
};
OBJC_IMPLEMENTATION(UIDimmingView) {}

class UIDropShadowView : public UIView {
    OBJC_CLASS(UIDropShadowView, UIView)
};
OBJC_IMPLEMENTATION(UIDropShadowView) {}

namespace {
}

namespace uikit {

// The flexible width and height make the container follow its superview's size. The link back to a
// controller is not made here but in setContainerView, and until then layouts of this view notify
// nobody.
Ref<UIView> makeTransitionView(CGRect frame) {
    Ref<UIView> v = UITransitionView::alloc()->initWithFrame(frame);
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return v;
}

// The dimming strength sits in the background colour, which leaves the view's own alpha free for
// applyLooks to fade with a drag. The two multiply: at a quarter of the way down the view's alpha
// is 0.75, so three quarters of kDimmingAlpha shows.
Ref<UIView> makeDimmingView(CGRect frame) {
    Ref<UIView> v = UIDimmingView::alloc()->initWithFrame(frame);
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    v->setBackgroundColor(UIColor::colorWithWhite(0, uikit::kDimmingAlpha));
    return v;
}

// Works in two steps: an unset style is first turned into a concrete one, then the delegate of the
// controller's existing presentation controller may adapt it. With no such controller or no
// delegate, the result of the first step stands. Custom presentations are not offered for
// adaptation.
long resolvedPresentationStyle(UIViewController* presented, UITraitCollection* given) {
    long style = VCState::modalPresentationStyle_(presented);
    // Must come before the delegate's part, since the test there compares against concrete styles
    // and an Automatic left in place would match none of them.
    if (style == UIModalPresentationAutomatic || style == UIModalPresentationNone)
        style = objc::send(presented, UIViewController::sel::_automaticModalPresentationStyle);
    Ref<UIPresentationController> pc = VCState::presentationController_(presented);
    Ref<NSObject> delegate = pc ? pc->delegateValue() : nullptr;
    if (delegate && style != UIModalPresentationCustom) {
        // The caller's traits win, so a style can be resolved for a size class other than the
        // current one.
        Ref<UITraitCollection> traits = given ? Ref<UITraitCollection>(given) : UITraitCollection::currentTraitCollection();
        // None stands for "no adaptation", so a delegate that implements neither message leaves
        // the style as it was.
        long adaptive = UIModalPresentationNone;
        bool compact = traits && objc::send(traits.get(), UITraitCollection::sel::horizontalSizeClass) == 1;
        // The message that takes traits is preferred and is asked at any width. The older one
        // carries no traits, so it is asked just when the width is compact (size class 1).
        if (objc::send(delegate.get(), NSObject::sel::respondsToSelector,
                       UIPresentationController::sel::adaptivePresentationStyleForPresentationController_traitCollection.sel()))
            adaptive = objc::send(delegate.get(), UIPresentationController::sel::adaptivePresentationStyleForPresentationController_traitCollection,
                                  pc.get(), traits.get());
        else if (compact && objc::send(delegate.get(), NSObject::sel::respondsToSelector,
                                       UIPresentationController::sel::adaptivePresentationStyleForPresentationController.sel()))
            adaptive = objc::send(delegate.get(), UIPresentationController::sel::adaptivePresentationStyleForPresentationController, pc.get());
        // Sheets and popovers are the styles an answer can replace; for a full-screen style the
        // answer is dropped. For example, a popover whose delegate answers FullScreen becomes full
        // screen, while with an answer of None it remains a popover.
        if (adaptive != UIModalPresentationNone && adaptive != UIModalPresentationAutomatic &&
            (style == UIModalPresentationPageSheet || style == UIModalPresentationFormSheet ||
             style == UIModalPresentationPopover))
            style = adaptive;
    }
    return style;
}

// Sheets, popovers and the other styles answer false, so the presenter's view stays. The sheet
// depends on that: presentingViewOf finds a card to shrink just while that view is in the window.
bool styleRemovesPresenter(long style) {
    return style == UIModalPresentationFullScreen || style == UIModalPresentationCurrentContext;
}

}  // namespace uikit

UIPresentationController::~UIPresentationController() = default;

// Gives a strong reference, or null once the view controller is gone, so callers test it and can
// then use it without it vanishing under them.
Ref<UIViewController> UIPresentationController::presentedValue() const { return presented_.lock(); }

// The style given here replaces the one the initializer read from the view controller. From then
// on style_ decides the frame, the looks and whether the swipe may begin.
void UIPresentationController::setUp(UIViewController* presented, UIViewController* presenting, long style,
                                     const uikit::Key&) {
    presented_ = presented;
    presenting_ = presenting;
    style_ = style;
}

// A UITransitionView gets the link back that makes its layouts reach this controller. Another kind
// of view still serves as the container, but sends no layout messages.
void UIPresentationController::setContainerView(UIView* view, const uikit::Key&) {
    containerView_ = view;
    if (auto* transition = objc::dyn<UITransitionView>(view)) transition->controller = this;
}

struct UIPresentationController::Impl {
    using P = UIPresentationController;
    static Ref<P> initWithPresentedViewController_presentingViewController(P* self, UIViewController* presented,
                                                                           UIViewController* presenting) {
        Ref<NSObject> me = objc::sendSuper(self, P::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->presented_ = presented;
        self->presenting_ = presenting;
        // This is the view controller's setting as it stands, which may still be Automatic; setUp
        // stores the style to be used.
        if (presented) self->style_ = VCState::modalPresentationStyle_(presented);
        return Ref<P>(self);
    }
    // The strong reference ends with this call, so the pointer is good just as long as something
    // else owns the view controller. Code that needs it to last takes presentedValue instead.
    static UIViewController* presentedViewController(P* self) {
        Ref<UIViewController> vc = self->presented_.lock();
        return vc.get();
    }
    static UIViewController* presentingViewController(P* self) {
        Ref<UIViewController> vc = self->presenting_.lock();
        return vc.get();
    }
    static UIView* containerView(P* self) { return self->containerView_.get(); }
    // Goes through view() rather than the stored VCState::view_ field, which holdsPresentation and
    // presentingViewOf read instead.
    static UIView* presentedView(P* self) {
        Ref<UIViewController> vc = self->presented_.lock();
        return vc ? vc->view() : nullptr;
    }
    // The default fills the container. The sheet and popover classes replace it, so the frame has
    // to be asked for by message, not by calling this function, or their geometry would be
    // bypassed.
    static CGRect frameOfPresentedViewInContainerView(P* self) {
        return self->containerView_ ? self->containerView_->bounds() : CGRectZero;
    }
    static long presentationStyle(P* self) { return self->style_; }
    static long adaptivePresentationStyle(P* self) { return self->style_; }
    static bool shouldRemovePresentersView(P* self) { return uikit::styleRemovesPresenter(self->style_); }
    static bool shouldPresentInFullscreen(P*) { return true; }
    static Ref<NSObject> delegate(P* self) { return self->delegate_.lock(); }
    static void setDelegate(P* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    // The container's traits describe the place where the presentation is shown; the current
    // traits stand in until there is a container.
    static Ref<UITraitCollection> traitCollection(P* self) {
        if (self->containerView_) return self->containerView_->traitCollection();
        return UITraitCollection::currentTraitCollection();
    }
    // Empty hooks for subclasses to override. They must exist even so, because the sheet's
    // overrides of the first and last of these transition messages pass them on with sendSuper.
    static void presentationTransitionWillBegin(P*) {}
    static void presentationTransitionDidEnd(P*, bool) {}
    static void dismissalTransitionWillBegin(P*) {}
    static void dismissalTransitionDidEnd(P*, bool) {}
    static void containerViewWillLayoutSubviews(P*) {}
    static void containerViewDidLayoutSubviews(P*) {}
};

OBJC_IMPLEMENTATION(UIPresentationController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithPresentedViewController_presentingViewController),
        // Borrowed, as the platform's weak controllers are.
        OBJC_METHOD(presentedViewController),
        OBJC_METHOD(presentingViewController),
        OBJC_METHOD(containerView),
        OBJC_METHOD(presentedView),
        OBJC_METHOD(frameOfPresentedViewInContainerView),
        OBJC_METHOD(presentationStyle),
        OBJC_METHOD(adaptivePresentationStyle),
        OBJC_METHOD(shouldRemovePresentersView),
        OBJC_METHOD(shouldPresentInFullscreen),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(traitCollection),
        OBJC_METHOD(presentationTransitionWillBegin),
        OBJC_METHOD(presentationTransitionDidEnd),
        OBJC_METHOD(dismissalTransitionWillBegin),
        OBJC_METHOD(dismissalTransitionDidEnd),
        OBJC_METHOD(containerViewWillLayoutSubviews),
        OBJC_METHOD(containerViewDidLayoutSubviews),
    });
}

// The sheet's swipe: a pan that begins downward and takes downward drags from scroll views at rest
// at their top.
class _UISheetInteractionPanGestureRecognizer : public UIPanGestureRecognizer {
    OBJC_CLASS(_UISheetInteractionPanGestureRecognizer, UIPanGestureRecognizer)
};
struct _UISheetInteractionPanGestureRecognizer::Impl {
    // Rows of thumb: (3, 5) and (5, 5) may begin, (-6, 5) may not because it is more sideways than
    // down, and (0, 0) may not because y has to be positive. Upward and mainly sideways drags are
    // left to other recognizers.
    static bool _mayBeginWithTranslation(_UISheetInteractionPanGestureRecognizer*, CGPoint t) { return t.y > 0 && t.y >= std::fabs(t.x); }
    static bool _takesDownwardDragsAtTop(_UISheetInteractionPanGestureRecognizer*) { return YES; }
};
OBJC_IMPLEMENTATION(_UISheetInteractionPanGestureRecognizer) {
    objc::methods(cls, {
        objc::method<&Impl::_mayBeginWithTranslation>(UIPanGestureRecognizer::sel::_mayBeginWithTranslation),
        objc::method<&Impl::_takesDownwardDragsAtTop>(UIGestureRecognizer::sel::_takesDownwardDragsAtTop),
    });
}

namespace {

// The style is tested, not the class: a UISheetPresentationController may have been given an
// adapted style such as full screen, and then it gets no card looks and no swipe.
bool isSheetStyle(long style) { return style == UIModalPresentationPageSheet || style == UIModalPresentationFormSheet; }

// Places a view at a frame of its superview (by its bounds and centre when a card's transform is on it).
void placeView(UIView* v, CGRect frame) {
    // Containers place their sheet after each layout, so an unchanged frame is not written again.
    if (!CGRectEqualToRect(uikit::layoutFrame(v), frame)) uikit::setLayoutFrame(v, frame);
}

// Whether the controller or a controller it shows keeps itself on screen.
bool holdsPresentation(UIViewController* vc) {
    if (!vc) return false;
    if (objc::send(vc, UIViewController::sel::isModalInPresentation)) return true;
    for (auto& child : VCState::children_(vc)) {
        UIView* v = VCState::view_(child).get();
        // A child whose view is missing or in no window is skipped along with its own children, so
        // a controller that is covered or off screen cannot hold the sheet open.
        if (v && v->windowValue() && holdsPresentation(child.get())) return true;
    }
    return false;
}

}  // namespace

struct UISheetPresentationController::Impl {
    using P = UISheetPresentationController;
    using SS = P::sel;
    // Whether the container's height is compact (a phone on its side): a sheet there fills it.
    static bool compactHeight(P* self) {
        // Reads the container's traits, not the presented controller's. Without a container the
        // answer is false, so callers check for one themselves.
        UIView* container = self->containerViewValue().get();
        Ref<UITraitCollection> traits = container ? container->traitCollection() : nullptr;
        return traits && traits->verticalSizeClass() == UIUserInterfaceSizeClassCompact;
    }
    // This is the frame at rest. It leaves out dragOffset_, which the layout and the swipe add
    // afterwards; adding it here too would move the sheet twice as far and upset dragProgress.
    static CGRect frameOfPresentedViewInContainerView(P* self) {
        if (!self->containerViewValue()) return CGRectZero;
        CGRect b = self->containerViewValue()->bounds();
        long style = self->styleValue();
        // Adapted to a style that is no sheet, or a sheet in a compact height: the container's bounds.
        if (!isSheetStyle(style) || compactHeight(self)) return b;
        // In a 1024 x 768 container the 540 x 620 sheet lands at (242, 74); in one 500 high its
        // height becomes 500 and y is the container's top. A container 540 wide or narrower falls
        // through to the page-sheet frame below.
        if (style == UIModalPresentationFormSheet && b.size.width > uikit::kFormSheetSize.width) {
            CGFloat w = uikit::kFormSheetSize.width, h = std::min<CGFloat>(uikit::kFormSheetSize.height, b.size.height);
            return CGRectMake(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
        }
        // With a 390 x 844 container, a top inset of 47 and the gap of 10, the sheet starts at 57
        // and is 787 high, reaching the bottom edge. The maximum keeps the height from going
        // negative in a container shorter than that top.
        CGFloat top = self->containerViewValue()->safeAreaInsets().top + uikit::kPageSheetTopGap;
        return CGRectMake(b.origin.x, b.origin.y + top, b.size.width, std::max<CGFloat>(0, b.size.height - top));
    }
    // Answers null unless the presented view is a direct subview of the container. Frames here are
    // in the container's coordinates, so placing a view that sits under another superview would
    // put it in the wrong spot.
    static UIView* presentedViewOf(P* self) {
        UIView* container = self->containerViewValue().get();
        UIView* presented = objc::send(self, UIPresentationController::sel::presentedView);
        return container && presented && presented->superviewValue() == container ? presented : nullptr;
    }
    // How far the sheet has gone on its way down (0 at rest, 1 at the container's bottom).
    static CGFloat dragProgress(P* self) {
        CGRect rest = objc::send(self, UIPresentationController::sel::frameOfPresentedViewInContainerView);
        // With a rest height of 800, an offset of 200 gives 0.25, and anything past 800 stays at
        // 1. A height of zero counts as no progress, which avoids the division.
        return rest.size.height > 0 ? std::clamp<CGFloat>(self->dragOffset_ / rest.size.height, 0, 1) : 0;
    }
    // The sheet and the card behind it ---------------------------------------------------------------
    static void save(SavedLook& look, UIView* v) {
        // applyLooks saves on each layout and drag step. Without this test the second call would
        // record the card's rounded, shrunken look as the original, and restore could no longer
        // bring the real one back.
        if (look.view.lock() == v) return;
        look.view = v;
        CALayer* l = v->layer();
        look.transform = objc::send(l, CALayer::sel::affineTransform);
        look.cornerRadius = objc::send(l, CALayer::sel::cornerRadius);
        look.corners = objc::send(l, CALayer::sel::maskedCorners);
        look.masksToBounds = objc::send(l, CALayer::sel::masksToBounds);
    }
    static void restore(SavedLook& look) {
        Ref<UIView> v = look.view.lock();
        // Cleared first, so a second restore does nothing and the next save records the view's
        // look afresh.
        look.view = nullptr;
        if (!v) return;
        CALayer* l = v->layer();
        if (objc::send(l, CALayer::sel::affineTransform) != look.transform) v->setTransform(look.transform);
        objc::send(l, CALayer::sel::setCornerRadius, look.cornerRadius);
        objc::send(l, CALayer::sel::setMaskedCorners, look.corners);
        objc::send(l, CALayer::sel::setMasksToBounds, look.masksToBounds);
    }
    // The view the sheet stands in front of: the presenting controller's, when it is not removed.
    static UIView* presentingViewOf(P* self) {
        UIViewController* presenting = objc::send(self, UIPresentationController::sel::presentingViewController);
        UIView* v = presenting ? VCState::view_(presenting).get() : nullptr;
        UIView* container = self->containerViewValue().get();
        // Sharing the container's window is the test for "not removed": a presenter's view that
        // has left the screen has no window and must not be transformed.
        return v && container && v->windowValue() && v->windowValue() == container->windowValue() ? v : nullptr;
    }
    // The width tells a card from a floating sheet. A form sheet 540 wide in a 1024-wide container
    // leaves the presenter at full size; a page sheet, or a form sheet in a 390-wide container,
    // shrinks it.
    static bool showsCard(P* self, CGRect sheet) {
        UIView* container = self->containerViewValue().get();
        if (!container || !isSheetStyle(self->styleValue())) return false;
        return !compactHeight(self) && sheet.size.width >= container->bounds().size.width;
    }
    // A sheet in a regular height is a card (its top corners rounded, the presenting screen shrunk
    // behind it); in a compact height it fills the container as a full-screen presentation looks,
    // with nothing rounded and nothing shrunk, and goes back to a card when the height is regular again.
    static void applyLooks(P* self) {
        // Runs when the transition begins, after container layouts, on drag steps and from settle,
        // so repeating it must give the same result. It does, because save keeps the first look
        // and the transform is worked out from bounds and centre, which a transform does not
        // change.
        UIView* container = self->containerViewValue().get();
        if (!container || !isSheetStyle(self->styleValue())) return;
        CGRect rest = objc::send(self, UIPresentationController::sel::frameOfPresentedViewInContainerView);
        bool fullWidth = rest.size.width >= container->bounds().size.width;
        if (compactHeight(self)) {
            restore(self->sheetLook_);
        } else if (UIView* presented = objc::send(self, UIPresentationController::sel::presentedView)) {
            save(self->sheetLook_, presented);
            CALayer* l = presented->layer();
            objc::send(l, CALayer::sel::setCornerRadius, self->preferredCornerRadius_);
            // A full-width sheet ends at the container's bottom edge, so just its top corners are
            // rounded; a floating form sheet gets all four.
            objc::send(l, CALayer::sel::setMaskedCorners,
                       fullWidth ? CACornerMask(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner) : kCALayerAllCorners);
            objc::send(l, CALayer::sel::setMasksToBounds, true);
        }
        CGFloat progress = dragProgress(self);
        // The dimming fades as the sheet goes down and is fully clear when the sheet reaches the
        // bottom. It is found among the container's direct subviews by class.
        for (auto& sub : container->subviewsValue())
            if (objc::isKindOf(sub.get(), UIDimmingView::class_())) sub->setAlpha(1 - progress);
        UIView* card = presentingViewOf(self);
        // Also undoes a card made earlier, for example when a turn of the device makes the height
        // compact or the container becomes wider than the form sheet.
        if (!card || !showsCard(self, rest)) {
            restore(self->cardLook_);
            return;
        }
        save(self->cardLook_, card);
        CGRect b = card->bounds();
        // An empty card would divide by zero in the scale below.
        if (b.size.width <= 0) return;
        // Leaves the inset free on either side. If the inset were 20, a card 400 wide would get
        // (400 - 40) / 400 = 0.9; a card narrower than both insets gets 0 rather than a negative
        // scale.
        CGFloat scale = std::max<CGFloat>(0, b.size.width - 2 * uikit::kSheetCardSideInset) / b.size.width;
        CGPoint centre = card->center();
        // The card's centre is in its superview's coordinates, so the container's safe-area top is
        // converted to them before the two are compared.
        CGFloat top = card->superviewValue()
                          ? objc::send(card->superviewValue(), UIView::sel::convertPoint_fromView,
                                       CGPointMake(0, container->safeAreaInsets().top), container).y
                          : container->safeAreaInsets().top;
        // Grows the card back to full size with the drag: a scale of 0.9 is 0.95 halfway down and
        // 1 at the bottom.
        CGFloat s = scale + (1 - scale) * progress;
        // Scaling happens about the centre, so the shift brings the card's scaled top edge to the
        // safe-area top. With a height of 800, a centre at 400, top 47 and s 0.9, that edge is at
        // 40 and the shift is 7. Halfway down, s is 0.95, the edge is at 20 and the shift is 27 x
        // 0.5 = 13.5. At full progress it is 0, so the transform ends as the identity.
        CGFloat ty = (top - (centre.y - s * b.size.height / 2)) * (1 - progress);
        CGAffineTransform t{s, 0, 0, s, 0, ty};
        if (objc::send(card->layer(), CALayer::sel::affineTransform) != t) card->setTransform(t);
        objc::send(card->layer(), CALayer::sel::setCornerRadius, uikit::kSheetCornerRadius);
        objc::send(card->layer(), CALayer::sel::setMasksToBounds, true);
    }
    static void presentationTransitionWillBegin(P* self) {
        objc::sendSuper(self, P::class_(), UIPresentationController::sel::presentationTransitionWillBegin);
        UIView* container = self->containerViewValue().get();
        if (!container || !isSheetStyle(self->styleValue())) return;
        // The recognizer is made once and kept, so a controller that presents again adds the same
        // one instead of collecting several.
        if (!self->dismissPan_) {
            self->dismissPan_ = ref_cast<UIGestureRecognizer>(objc::init(
                _UISheetInteractionPanGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action,
                static_cast<id>(self), SS::_handleDismissPan.sel()));
            // Being the delegate is what lets gestureRecognizerShouldBegin turn the swipe down.
            objc::send(self->dismissPan_.get(), UIGestureRecognizer::sel::setDelegate, static_cast<id>(self));
        }
        // It goes on the container, not on the sheet, so it also sees touches beside the sheet;
        // gestureRecognizerShouldBegin rejects those.
        objc::send(container, UIView::sel::addGestureRecognizer, static_cast<id>(self->dismissPan_.get()));
        applyLooks(self);
    }
    static void dismissalTransitionDidEnd(P* self, bool completed) {
        objc::sendSuper(self, P::class_(), UIPresentationController::sel::dismissalTransitionDidEnd, completed);
        // A cancelled dismissal leaves the sheet up, so its looks, the card and the saved
        // originals must stay. After a completed one the drag state is cleared for another
        // presentation and both views get their own looks back.
        if (!completed) return;
        self->dragOffset_ = 0;
        self->dragging_ = false;
        restore(self->cardLook_);
        restore(self->sheetLook_);
    }
    // The sheet is placed again after each layout of its container (a turn of the device changes the container's
    // size and safe area, and the layout has resized the sheet with it), but not while a transition moves it.
    static void containerViewDidLayoutSubviews(P* self) {
        UIView* container = self->containerViewValue().get();
        if (!container) return;
        // The looks are refreshed even during a transition; just the placing below is left to the
        // transition.
        applyLooks(self);
        if (self->transitionCoordinatorValue()) return;
        UIView* presented = presentedViewOf(self);
        if (!presented) return;
        CGRect frame = objc::send(self, UIPresentationController::sel::frameOfPresentedViewInContainerView);
        // Keeps the sheet under the finger when a layout comes in the middle of a drag.
        frame.origin.y += self->dragOffset_;
        placeView(presented, frame);
    }
    // The swipe ---------------------------------------------------------------------------------------
    static bool gestureRecognizerShouldBegin(P* self, UIGestureRecognizer* g) {
        // Other recognizers that have this object as their delegate are not restricted.
        if (g != self->dismissPan_.get()) return YES;
        if (!isSheetStyle(self->styleValue()) || self->transitionCoordinatorValue() || self->dragging_) return NO;
        Ref<UIViewController> presented = self->presentedValue();
        UIView* view = presentedViewOf(self);
        // A sheet that has presented something itself cannot be swiped away from under it, and one
        // already being dismissed must not start a second dismissal.
        if (!presented || !view || VCState::presented_(presented) || VCState::beingDismissed_(presented)) return NO;
        auto* pan = objc::dyn<UIPanGestureRecognizer>(static_cast<NSObject*>(g));
        // A null source view means window coordinates. The point tested is where the touch began,
        // not where it is now, so a drag that starts on the dimmed area and slides onto the sheet
        // does not move it.
        CGPoint start = objc::send(view, UIView::sel::convertPoint_fromView, pan->startValue(), static_cast<UIView*>(nullptr));
        return CGRectContainsPoint(view->bounds(), start);
    }
    static void tellDelegate(P* self, const objc::Sel<void(UIPresentationController*)>& s) {
        Ref<NSObject> d = self->delegateValue();
        // The delegate's messages are optional, so each is sent just when the delegate answers it.
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, s.sel())) objc::send(d.get(), s, static_cast<UIPresentationController*>(self));
    }
    static bool refusesDismissal(P* self) {
        // A controller that holds itself on screen decides the matter, and the delegate is then
        // not asked.
        if (Ref<UIViewController> presented = self->presentedValue(); holdsPresentation(presented.get())) return true;
        Ref<NSObject> d = self->delegateValue();
        // A delegate without this message allows the dismissal; one that answers false refuses it.
        return d && objc::send(d.get(), NSObject::sel::respondsToSelector, UIPresentationController::sel::presentationControllerShouldDismiss.sel()) &&
               !objc::send(d.get(), UIPresentationController::sel::presentationControllerShouldDismiss, static_cast<UIPresentationController*>(self));
    }
    // Brings the sheet back to rest after a swipe that does not dismiss. The offset must be zero
    // before applyLooks, which derives the dimming and the card's scale from it.
    static void settle(P* self) {
        self->dragging_ = false;
        self->dragOffset_ = 0;
        if (UIView* container = self->containerViewValue().get()) {
            applyLooks(self);
            if (UIView* presented = presentedViewOf(self)) placeView(presented, objc::send(self, UIPresentationController::sel::frameOfPresentedViewInContainerView));
            (void)container;
        }
    }
    static void _handleDismissPan(P* self, UIGestureRecognizer* g) {
        // The delegate's messages and the dismissal run outside code that may release this
        // controller. The completion below captures the same reference.
        Ref<P> keep(self);
        auto* pan = objc::dyn<UIPanGestureRecognizer>(static_cast<NSObject*>(g));
        UIView* container = self->containerViewValue().get();
        Ref<UIViewController> presented = self->presentedValue();
        long state = pan ? pan->state() : UIGestureRecognizerStateFailed;
        // The presentation ended or is ending meanwhile (a second finger closed it): nothing to move.
        if (!container || !presented || self->transitionCoordinatorValue() || VCState::beingDismissed_(presented)) {
            // The sheet is left where it is for the running transition; dismissalTransitionDidEnd
            // clears the offset once a dismissal completes.
            self->dragging_ = false;
            return;
        }
        if (state == UIGestureRecognizerStateBegan) {
            self->dragging_ = true;
            // Decided once per swipe, so the delegate is not asked at each movement and the
            // sheet's resistance does not change under the finger.
            self->refused_ = refusesDismissal(self);
            // Sent as the swipe starts, before its outcome is known. A swipe that is too short is
            // followed by settle and no didDismiss, so a delegate must not treat this message as
            // final.
            if (!self->refused_) tellDelegate(self, UIPresentationController::sel::presentationControllerWillDismiss);
        }
        // Ignores what is left of a swipe whose start was not taken or whose drag was ended by the
        // check above.
        if (!self->dragging_) return;
        // An upward drag counts as zero, so the sheet does not rise above its place at rest. When
        // dismissal is refused the sheet follows at a reduced rate: if kRefusedSheetTravel were
        // 0.2, a drag of 100 points would move it 20.
        CGFloat way = std::max<CGFloat>(0, pan->translationInView(container).y);
        self->dragOffset_ = self->refused_ ? way * uikit::kRefusedSheetTravel : way;
        if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged) {
            applyLooks(self);
            if (UIView* presented = presentedViewOf(self)) {
                CGRect frame = objc::send(self, UIPresentationController::sel::frameOfPresentedViewInContainerView);
                frame.origin.y += self->dragOffset_;
                placeView(presented, frame);
            }
            return;
        }
        CGRect rest = objc::send(self, UIPresentationController::sel::frameOfPresentedViewInContainerView);
        CGFloat velocity = pan->velocityInView(container).y;
        // A fast downward flick dismisses from any distance. A slower release needs enough
        // distance and must not be moving up: if the fraction were 0.5, a sheet 800 high dragged
        // 400 goes when the finger is still or moving down, and returns when it moves up. A
        // cancelled pan is not Ended, so it returns too.
        bool dismisses = state == UIGestureRecognizerStateEnded && !self->refused_ &&
                         (velocity > uikit::kDismissVelocity || (self->dragOffset_ >= rest.size.height * uikit::kSheetDismissFraction && velocity >= 0));
        if (!dismisses) {
            // A refused swipe is reported when the finger lifts, not when the pan is cancelled,
            // and after settle, so the delegate finds the sheet back at rest if it puts up a
            // question of its own.
            bool attempted = state == UIGestureRecognizerStateEnded && self->refused_;
            settle(self);
            if (attempted) tellDelegate(self, UIPresentationController::sel::presentationControllerDidAttemptToDismiss);
            return;
        }
        // The offset is kept on purpose: the sheet stays where the finger left it as the dismissal
        // starts, and dismissalTransitionDidEnd sets it to zero.
        self->dragging_ = false;
        Ref<UIViewController> presenting(static_cast<UIViewController*>(objc::send(self, UIPresentationController::sel::presentingViewController)));
        // With no presenter left there is nobody to send the dismissal to, so the sheet goes back
        // to rest.
        if (!presenting) return settle(self);
        // The delegate hears of the dismissal from the completion, and the captured reference
        // keeps this controller alive until then, even after the presentation has let go of it.
        objc::send(presenting.get(), UIViewController::sel::dismissViewControllerAnimated_completion, true,
                   UIViewController::Completion([keep] { tellDelegate(keep.get(), UIPresentationController::sel::presentationControllerDidDismiss); }));
    }
    static bool prefersGrabberVisible(P* self) { return self->prefersGrabberVisible_; }
    static void setPrefersGrabberVisible(P* self, bool v) { self->prefersGrabberVisible_ = v; }
    static CGFloat preferredCornerRadius(P* self) { return self->preferredCornerRadius_; }
    // Stores the value without touching the layer; it shows the next time applyLooks runs, such as
    // at the container's next layout.
    static void setPreferredCornerRadius(P* self, CGFloat v) { self->preferredCornerRadius_ = v; }
};

// The swipe's recognizer has this object as target and delegate and reaches it by selector, so
// _handleDismissPan and gestureRecognizerShouldBegin must both be in this table.
OBJC_IMPLEMENTATION(UISheetPresentationController) {
    using P = UISheetPresentationController;
    using SS = P::sel;
    // The page sheet: full width, from 10 points below the top safe-area inset to the bottom. A form
    // sheet: 540 x 620 centred, within the container. Both are cards a downward swipe dismisses (see
    // the header); in a compact height both fill the container, and the swipe still dismisses them.
    objc::methods(cls, {
        objc::method<&Impl::frameOfPresentedViewInContainerView>(UIPresentationController::sel::frameOfPresentedViewInContainerView),
        objc::method<&Impl::presentationTransitionWillBegin>(UIPresentationController::sel::presentationTransitionWillBegin),
        objc::method<&Impl::dismissalTransitionDidEnd>(UIPresentationController::sel::dismissalTransitionDidEnd),
        objc::method<&Impl::containerViewDidLayoutSubviews>(UIPresentationController::sel::containerViewDidLayoutSubviews),
        objc::method<&Impl::gestureRecognizerShouldBegin>(UIGestureRecognizer::sel::gestureRecognizerShouldBegin),
        objc::method<&Impl::_handleDismissPan>(SS::_handleDismissPan),
        objc::method<&Impl::prefersGrabberVisible>(SS::prefersGrabberVisible),
        objc::method<&Impl::setPrefersGrabberVisible>(SS::setPrefersGrabberVisible),
        objc::method<&Impl::preferredCornerRadius>(SS::preferredCornerRadius),
        objc::method<&Impl::setPreferredCornerRadius>(SS::setPreferredCornerRadius),
    });
}

UIPopoverPresentationController::~UIPopoverPresentationController() = default;

struct UIPopoverPresentationController::Impl {
    using P = UIPopoverPresentationController;
    using PS = P::sel;
    // Besides answering the frame, this records arrowDirection_, so the arrow matches the frame
    // worked out last.
    static CGRect frameOfPresentedViewInContainerView(P* self) {
        if (!self->containerViewValue()) return CGRectZero;
        CGRect b = self->containerViewValue()->bounds();
        Ref<UIViewController> vc = self->presentedValue();
        CGSize size = vc ? VCState::preferredContentSize_(vc) : CGSizeZero;
        // Width and height fall back separately: a preferred size of 300 x 0 becomes 300 x 480.
        if (size.width <= 0) size.width = uikit::kPopoverDefaultSize.width;
        if (size.height <= 0) size.height = uikit::kPopoverDefaultSize.height;
        // The size is cut to the container before the clamp of x, which needs its upper bound not
        // to be below its lower one.
        size.width = std::min(size.width, b.size.width);
        size.height = std::min(size.height, b.size.height);
        CGRect src = self->sourceRect_;
        // The source rectangle is in the source view's coordinates; without a source view it is
        // taken as already being in the container's.
        if (Ref<UIView> sv = self->sourceView_.lock()) src = sv->convertRectToView(src, self->containerViewValue());
        CGFloat x = src.origin.x + src.size.width / 2 - size.width / 2;
        // Centred on the source, then pushed inside. In a container 1024 wide, a source at x 900
        // and 100 wide has its middle at 950, so a popover 320 wide would start at 790 and is
        // moved to 704.
        x = std::clamp(x, b.origin.x, b.origin.x + b.size.width - size.width);
        CGFloat y = src.origin.y + src.size.height;
        self->arrowDirection_ = UIPopoverArrowDirectionUp;
        // In a container 768 high, a source at y 600 and 40 high leaves no room for 480 below (640
        // + 480 = 1120), so the popover goes to y 120 with its arrow down. If there is too little
        // room above as well, it stays at the container's top and may cover the source.
        if (y + size.height > b.origin.y + b.size.height) {
            y = std::max(b.origin.y, src.origin.y - size.height);
            self->arrowDirection_ = UIPopoverArrowDirectionDown;
        }
        return CGRectMake(x, y, size.width, size.height);
    }
    static UIView* sourceView(P* self) {
        Ref<UIView> view = self->sourceView_.lock();
        return view.get();  // borrowed, as the platform's weak sourceView is
    }
    static void setSourceView(P* self, UIView* v) { self->sourceView_ = v; }
    static CGRect sourceRect(P* self) { return self->sourceRect_; }
    static void setSourceRect(P* self, CGRect r) { self->sourceRect_ = r; }
    static Ref<NSObject> barButtonItem(P* self) { return self->barButtonItem_; }
    static void setBarButtonItem(P* self, id item) { self->barButtonItem_ = static_cast<NSObject*>(item); }
    static Ref<UIColor> backgroundColor(P* self) { return self->backgroundColor_; }
    static void setBackgroundColor(P* self, UIColor* c) { self->backgroundColor_ = c; }
    static unsigned long permittedArrowDirections(P* self) { return self->permittedArrowDirections_; }
    static void setPermittedArrowDirections(P* self, unsigned long d) { self->permittedArrowDirections_ = d; }
    // Set by the frame calculation; before the first one this is the field's initial value.
    static unsigned long arrowDirection(P* self) { return self->arrowDirection_; }
};

OBJC_IMPLEMENTATION(UIPopoverPresentationController) {
    using P = UIPopoverPresentationController;
    using PS = P::sel;
    // The preferred content size (320 x 480 by default) below the source rectangle, or above it when
    // there is no room below; kept inside the container.
    objc::methods(cls, {
        objc::method<&Impl::frameOfPresentedViewInContainerView>(UIPresentationController::sel::frameOfPresentedViewInContainerView),
        objc::method<&Impl::sourceView>(PS::sourceView),
        objc::method<&Impl::setSourceView>(PS::setSourceView),
        objc::method<&Impl::sourceRect>(PS::sourceRect),
        objc::method<&Impl::setSourceRect>(PS::setSourceRect),
        objc::method<&Impl::barButtonItem>(PS::barButtonItem),
        objc::method<&Impl::setBarButtonItem>(PS::setBarButtonItem),
        objc::method<&Impl::backgroundColor>(PS::backgroundColor),
        objc::method<&Impl::setBackgroundColor>(PS::setBackgroundColor),
        objc::method<&Impl::permittedArrowDirections>(PS::permittedArrowDirections),
        objc::method<&Impl::setPermittedArrowDirections>(PS::setPermittedArrowDirections),
        objc::method<&Impl::arrowDirection>(PS::arrowDirection),
    });
}
