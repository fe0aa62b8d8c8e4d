// UIPresentationController and its kinds: the object that manages one modal presentation. It holds
// the presented and presenting controllers, the container view (a UITransitionView over the window,
// or over the presentation context's view), and answers the presented view's frame.
//
// frameOfPresentedViewInContainerView: the container's bounds (UIPresentationController); the page
// sheet of this system for UISheetPresentationController (full width, from 10 points below the
// container's top safe-area inset to the bottom); a form sheet is 540 x 620 points centred, clipped to
// the container; in a container of compact height (a phone on its side) both sheets fill the
// container; a popover is its preferred content size (320 x 480 by default) next to the source
// rectangle.
//
// Sheets (page and form sheets: UISheetPresentationController with one of those styles in force) in a
// container of compact height fill it as a full-screen presentation does (nothing rounded, nothing
// shrunk behind, the presenting screen covered), yet stay sheets: the swipe below dismisses them and
// the presenting screen shows behind while one is pulled down. Everywhere else they are
// cards: the presented view's top corners (all four for a centred form sheet) are rounded by
// preferredCornerRadius (10), and where the sheet spans the container's width and height is regular
// (a phone upright), the presenting controller's view shrinks behind it to 16 points in from each
// side with its top at the container's top safe-area inset, its corners rounded, under the dimming
// (a sheet presenting another sheet shrinks the same way). The looks are the view's own layer values
// and transform while the sheet shows, and what they were comes back once it is dismissed; layout
// places a view under a transform by its bounds and centre, so window frames and sizes stay as they
// are. A downward swipe that starts on the sheet (a pan of the container; content that scrolls keeps
// a drag until it rests at its top) moves it with the finger, the card behind growing back and the
// dimming fading as it goes: the delegate is asked presentationControllerShouldDismiss: when the drag
// begins, and when it or the presented controller (isModalInPresentation, of it or of a controller it
// shows) refuses, the sheet follows a fraction of the way and springs back, and the delegate hears
// presentationControllerDidAttemptToDismiss: when the finger lifts. Otherwise it hears
// presentationControllerWillDismiss: as the drag begins; past half the sheet's height (not moving
// back up), or a downward flick faster than 1,000 points a second, dismisses it (animated) and the
// delegate hears presentationControllerDidDismiss: once the dismissal has ended; less puts it back.
// Full-screen and custom presentations take no swipe. The transition calls presentationTransitionWillBegin, presentationTransitionDidEnd:,
// dismissalTransitionWillBegin and dismissalTransitionDidEnd:, and the container calls
// containerViewWillLayoutSubviews and containerViewDidLayoutSubviews around each of its layouts, through
// the runtime, so subclasses override them (a sheet is placed and shaped again after its container's
// layout, so it follows a turn of the device: a card upright, filling the screen on its side, a card
// again once upright); a custom subclass that put the presented view into the
// container itself (with constraints) keeps it there: the transition only adds the view when it has
// no superview.
#pragma once

#include "QuartzCore/CALayer.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

class UIView;
namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}
class UIColor;

enum UIPopoverArrowDirection : unsigned long {
    UIPopoverArrowDirectionUp = 1 << 0,
    UIPopoverArrowDirectionDown = 1 << 1,
    UIPopoverArrowDirectionLeft = 1 << 2,
    UIPopoverArrowDirectionRight = 1 << 3,
    UIPopoverArrowDirectionAny = 15,
    UIPopoverArrowDirectionUnknown = ~0ul,
};

class OBJC_EXPORT UIPresentationController : public NSObject {
    OBJC_CLASS(UIPresentationController, NSObject)
public:
    ~UIPresentationController() override;

    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIPresentationController>(UIViewController*, UIViewController*)>
            initWithPresentedViewController_presentingViewController{
                "initWithPresentedViewController:presentingViewController:"};
        static inline const objc::Sel<UIViewController*()> presentedViewController{"presentedViewController"};
        static inline const objc::Sel<UIViewController*()> presentingViewController{"presentingViewController"};
        static inline const objc::Sel<UIView*()> containerView{"containerView"};
        static inline const objc::Sel<UIView*()> presentedView{"presentedView"};
        static inline const objc::Sel<CGRect()> frameOfPresentedViewInContainerView{"frameOfPresentedViewInContainerView"};
        static inline const objc::Sel<long()> presentationStyle{"presentationStyle"};
        static inline const objc::Sel<long()> adaptivePresentationStyle{"adaptivePresentationStyle"};
        static inline const objc::Sel<bool()> shouldRemovePresentersView{"shouldRemovePresentersView"};
        static inline const objc::Sel<bool()> shouldPresentInFullscreen{"shouldPresentInFullscreen"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<Ref<UITraitCollection>()> traitCollection{"traitCollection"};
        static inline const objc::Sel<void()> presentationTransitionWillBegin{"presentationTransitionWillBegin"};
        static inline const objc::Sel<void(bool)> presentationTransitionDidEnd{"presentationTransitionDidEnd:"};
        static inline const objc::Sel<void()> dismissalTransitionWillBegin{"dismissalTransitionWillBegin"};
        static inline const objc::Sel<void(bool)> dismissalTransitionDidEnd{"dismissalTransitionDidEnd:"};
        static inline const objc::Sel<void()> containerViewWillLayoutSubviews{"containerViewWillLayoutSubviews"};
        static inline const objc::Sel<void()> containerViewDidLayoutSubviews{"containerViewDidLayoutSubviews"};
        // The delegate's (UIAdaptivePresentationControllerDelegate), sent when it responds.
        static inline const objc::Sel<long(UIPresentationController*, UITraitCollection*)>
            adaptivePresentationStyleForPresentationController_traitCollection{
                "adaptivePresentationStyleForPresentationController:traitCollection:"};
        static inline const objc::Sel<long(UIPresentationController*)> adaptivePresentationStyleForPresentationController{
            "adaptivePresentationStyleForPresentationController:"};
        static inline const objc::Sel<void(UIPresentationController*)> presentationControllerWillDismiss{
            "presentationControllerWillDismiss:"};
        static inline const objc::Sel<void(UIPresentationController*)> presentationControllerDidDismiss{
            "presentationControllerDidDismiss:"};
        static inline const objc::Sel<bool(UIPresentationController*)> presentationControllerShouldDismiss{
            "presentationControllerShouldDismiss:"};
        static inline const objc::Sel<void(UIPresentationController*)> presentationControllerDidAttemptToDismiss{
            "presentationControllerDidAttemptToDismiss:"};
        // The transitioning delegate's.
        static inline const objc::Sel<Ref<UIPresentationController>(UIViewController*, UIViewController*, UIViewController*)>
            presentationControllerForPresentedViewController_presentingViewController_sourceViewController{
                "presentationControllerForPresentedViewController:presentingViewController:sourceViewController:"};
    };

    Ref<UIPresentationController> initWithPresentedViewController(UIViewController* presented, UIViewController* presenting) {
        return objc::send(this, sel::initWithPresentedViewController_presentingViewController, presented, presenting);
    }
    UIViewController* presentedViewController() { return objc::send(this, sel::presentedViewController); }
    UIViewController* presentingViewController() { return objc::send(this, sel::presentingViewController); }
    UIView* containerView() { return objc::send(this, sel::containerView); }
    UIView* presentedView() { return objc::send(this, sel::presentedView); }
    CGRect frameOfPresentedViewInContainerView() { return objc::send(this, sel::frameOfPresentedViewInContainerView); }
    long presentationStyle() { return objc::send(this, sel::presentationStyle); }
    Ref<NSObject> delegate() { return objc::send(this, sel::delegate); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }

    // Direct reads for the toolkit's own code (no dispatch; nobody replaces these), and the
    // presentation machinery's door: it sets the controller up and gives it its container.
    Ref<UIViewController> presentedValue() const;
    const Ref<UIView>& containerViewValue() const { return containerView_; }
    long styleValue() const { return style_; }
    Ref<NSObject> delegateValue() const { return delegate_.lock(); }
    void setUp(UIViewController* presented, UIViewController* presenting, long style, const uikit::Key&);
    void setContainerView(UIView* view, const uikit::Key&);
    void setDelegateValue(NSObject* delegate, const uikit::Key&) { delegate_ = delegate; }
    // The coordinator of the transition (presentation or dismissal) that runs, nil between them.
    NSObject* transitionCoordinatorValue() const { return transitionCoordinator_.get(); }
    void setTransitionCoordinator(NSObject* coordinator, const uikit::Key&) { transitionCoordinator_ = coordinator; }

private:
    Weak<UIViewController> presented_;  // the presented controller holds this object
    Weak<UIViewController> presenting_;
    Ref<UIView> containerView_;
    Weak<NSObject> delegate_;
    Ref<NSObject> transitionCoordinator_;
    long style_ = UIModalPresentationFullScreen;  // the resolved style this controller presents with
};

class OBJC_EXPORT UISheetPresentationController : public UIPresentationController {
    OBJC_CLASS(UISheetPresentationController, UIPresentationController)
public:
    struct sel : UIPresentationController::sel {
        static inline const objc::Sel<bool()> prefersGrabberVisible{"prefersGrabberVisible"};
        static inline const objc::Sel<void(bool)> setPrefersGrabberVisible{"setPrefersGrabberVisible:"};
        static inline const objc::Sel<CGFloat()> preferredCornerRadius{"preferredCornerRadius"};
        static inline const objc::Sel<void(CGFloat)> setPreferredCornerRadius{"setPreferredCornerRadius:"};

        // Private: the swipe's action.
        static inline const objc::Sel<void(UIGestureRecognizer*)> _handleDismissPan{"_handleDismissPan:"};
    };

private:
    // A view's layer values and transform as they were before the sheet changed them.
    struct SavedLook {
        Weak<UIView> view;
        CGAffineTransform transform{};
        CGFloat cornerRadius = 0;
        CACornerMask corners = kCALayerAllCorners;
        bool masksToBounds = false;
    };
    bool prefersGrabberVisible_ = false;
    CGFloat preferredCornerRadius_ = 10;
    Ref<UIGestureRecognizer> dismissPan_;
    SavedLook sheetLook_, cardLook_;
    CGFloat dragOffset_ = 0;  // how far a finger has pulled the sheet down
    bool dragging_ = false, refused_ = false;
};

class OBJC_EXPORT UIPopoverPresentationController : public UIPresentationController {
    OBJC_CLASS(UIPopoverPresentationController, UIPresentationController)
public:
    ~UIPopoverPresentationController() override;

    struct sel : UIPresentationController::sel {
        static inline const objc::Sel<UIView*()> sourceView{"sourceView"};
        static inline const objc::Sel<void(UIView*)> setSourceView{"setSourceView:"};
        static inline const objc::Sel<CGRect()> sourceRect{"sourceRect"};
        static inline const objc::Sel<void(CGRect)> setSourceRect{"setSourceRect:"};
        static inline const objc::Sel<Ref<NSObject>()> barButtonItem{"barButtonItem"};
        static inline const objc::Sel<void(id)> setBarButtonItem{"setBarButtonItem:"};
        static inline const objc::Sel<Ref<UIColor>()> backgroundColor{"backgroundColor"};
        static inline const objc::Sel<void(UIColor*)> setBackgroundColor{"setBackgroundColor:"};
        static inline const objc::Sel<unsigned long()> permittedArrowDirections{"permittedArrowDirections"};
        static inline const objc::Sel<void(unsigned long)> setPermittedArrowDirections{"setPermittedArrowDirections:"};
        static inline const objc::Sel<unsigned long()> arrowDirection{"arrowDirection"};
    };

private:
    Weak<UIView> sourceView_;
    CGRect sourceRect_{};
    Ref<NSObject> barButtonItem_;
    Ref<UIColor> backgroundColor_;
    unsigned long permittedArrowDirections_ = UIPopoverArrowDirectionAny;
    unsigned long arrowDirection_ = UIPopoverArrowDirectionUnknown;
};

namespace uikit {
// The style a presentation resolves to: automatic becomes the page sheet; the delegate's adaptive
// style for `traits` (the presenting window's; the current traits when nil), when it answers one
// other than none, replaces sheets and popovers. The delegate's traitless question is asked for
// compact widths only.
OBJC_EXPORT long resolvedPresentationStyle(UIViewController* presented, UITraitCollection* traits = nullptr);
// Whether the style takes the presenting controller's view off screen.
OBJC_EXPORT bool styleRemovesPresenter(long style);
}  // namespace uikit
