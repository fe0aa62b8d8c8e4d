// The custom presentation's four classes.
#include "Presentation/CustomPresentation.h"

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIStackView.h"
#include "UIKit/UIViewControllerTransitionCoordinator.h"

namespace {

using CP = CustomPresentationViewController;
using TC = UIViewControllerTransitionCoordinator::sel;

constexpr const char* kBody =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Nullam malesuada vulputate mauris, vitae tristique "
    "lacus rhoncus id. Morbi mi leo, scelerisque et faucibus nec, egestas semper dolor. Etiam rutrum diam sit amet "
    "quam aliquet, vel vulputate ex blandit. Nam porta pretium ligula vel rutrum. Cras ultricies purus sit amet "
    "iaculis congue. Fusce pulvinar velit semper dolor sagittis vulputate. Vivamus ut sapien a tellus finibus "
    "pharetra. Sed at massa turpis. Nullam venenatis sodales nibh vel tempor. Cras pulvinar dui vel justo egestas, "
    "et viverra felis tincidunt. Suspendisse luctus elementum est, et venenatis est rhoncus at. Nulla maximus elit "
    "nisl, et congue nisl aliquet id.";

// The zero frame is only a start: Auto Layout sizes the label once it stands in a stack view.
Ref<UILabel> makePresentedLabel(const char* text, CGFloat size) {
    Ref<UILabel> label = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
    label->setText(NSString::stringWithUTF8String(text));
    // Zero means no line limit, so the long body text wraps onto as many lines as the width needs.
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(size));
    return label;
}

// The presenting controller's transition coordinator, when a transition runs.
Ref<NSObject> coordinatorOf(CustomPresentationController* self) {
    // With no presenting controller there is nothing to ask, so the result is null and both
    // callers return without animating.
    UIViewController* presenting = self->presentingViewController();
    return presenting ? objc::send(presenting, UIViewController::sel::transitionCoordinator) : nullptr;
}

}  // namespace

// ContentViewController -------------------------------------------------------------------------

struct ContentViewController::Impl {
    // Both initialisers call this before the superclass initialiser, so the three views exist by
    // the time viewDidLoad puts them into stacks. CustomPresentationViewController gets here as
    // well, because its init goes through initWithNibName:bundle: of this class.
    static void makeSubviews(ContentViewController* self) {
        self->titleLabel_ = makePresentedLabel("Lorem ipsum", 20);
        self->dismissButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
        self->dismissButton_->setTitle("Dismiss"_ns, UIControlStateNormal);
        // The button hugs its title at high priority along the row, so spare width goes to the
        // title label and the button is not stretched.
        objc::send(self->dismissButton_.get(), UIView::sel::setContentHuggingPriority_forAxis, UILayoutPriorityDefaultHigh,
                   long(UILayoutConstraintAxisHorizontal));
        objc::send(self->dismissButton_.get(), UIView::sel::setContentCompressionResistancePriority_forAxis,
                   UILayoutPriorityDefaultHigh, long(UILayoutConstraintAxisHorizontal));
        self->contentLabel_ = makePresentedLabel(kBody, 17);
    }
    static Ref<UIViewController> initWithNibName_bundle(ContentViewController* self, NSString* nib, NSBundle* bundle) {
        makeSubviews(self);
        return objc::sendSuper(self, ContentViewController::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<UIViewController> initWithCoder(ContentViewController* self, NSCoder* coder) {
        makeSubviews(self);
        return objc::sendSuper(self, ContentViewController::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static void viewDidLoad(ContentViewController* self) {
        objc::sendSuper(self, ContentViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::systemBackgroundColor());
        // The row is left on the stack view's default horizontal axis; only the outer stack is
        // switched to vertical.
        Ref<UIStackView> row = UIStackView::make(NSArray::of(self->titleLabel_, self->dismissButton_));
        Ref<UIStackView> stack = UIStackView::make(NSArray::of(row, self->contentLabel_));
        stack->setAxis(UILayoutConstraintAxisVertical);
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(stack.get());
        UILayoutGuide* safe = root->safeAreaLayoutGuide();
        // The trailing and bottom constraints start from the safe area and end at the stack, which
        // keeps their constants positive: safe trailing = stack trailing + 20 leaves 20 points
        // inside the edge. Pinning both top and bottom also lets the content's height push the
        // root view open, and the sheet's height depends on that.
        Ref<NSArray> constraints = NSArray::of(stack->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor(), 20),
                                               safe->trailingAnchor()->constraintEqualToAnchor(stack->trailingAnchor(), 20),
                                               stack->topAnchor()->constraintEqualToAnchor(safe->topAnchor(), 20),
                                               safe->bottomAnchor()->constraintEqualToAnchor(stack->bottomAnchor(), 25));
        NSLayoutConstraint::activateConstraints(constraints.get());
        self->dismissButton_->addTarget(self, sel::onDismiss, UIControlEventPrimaryActionTriggered);
    }
    // UIKit passes a dismissal sent to the presented controller on to its presenter, so this
    // screen needs no reference back to it.
    static void onDismiss(ContentViewController* self) { self->dismissViewControllerAnimated(true); }
};

// onDismiss is registered because the button sends it by selector at run time; makeSubviews is
// called directly and needs no entry.
OBJC_IMPLEMENTATION(ContentViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithNibName_bundle),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(viewDidLoad),
        OBJC_METHOD(onDismiss),
    });
}

// CustomPresentationViewController --------------------------------------------------------------

struct CustomPresentationViewController::Impl {
    // Runs the inherited initWithNibName:bundle: with null arguments, so ContentViewController
    // still makes its subviews. The style and the delegate are set here, before a caller can
    // present the controller, because UIKit reads them when the presentation starts.
    static Ref<NSObject> init(CP* self) {
        self->customTransitioningDelegate_ = CustomTransitioningDelegate::new_();
        Ref<UIViewController> me = objc::sendSuper(self, CP::class_(), UIViewController::sel::initWithNibName_bundle,
                                                   static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        // A null result means the superclass initialiser failed, so self must not be configured
        // any further.
        if (!me) return nullptr;
        // The custom style makes UIKit ask the transitioning delegate for a presentation
        // controller; the delegate set on the next line answers with CustomPresentationController.
        self->setModalPresentationStyle(UIModalPresentationCustom);
        objc::send(self, UIViewController::sel::setTransitioningDelegate, self->customTransitioningDelegate_.get());
        return me;
    }
    static Ref<UIViewController> initWithCoder(CP* self, NSCoder*) {
        self->customTransitioningDelegate_ = CustomTransitioningDelegate::new_();
        kzt::initWithCoderNotImplemented();
    }
};

OBJC_IMPLEMENTATION(CustomPresentationViewController) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(initWithCoder),
    });
}

// CustomTransitioningDelegate -------------------------------------------------------------------

struct CustomTransitioningDelegate::Impl {
    static Ref<UIPresentationController> presentationControllerForPresentedViewController_presentingViewController_sourceViewController(
        CustomTransitioningDelegate*, UIViewController* presented, UIViewController* presenting, UIViewController* source) {
        Ref<CustomPresentationController> made = CustomPresentationController::alloc();
        // The presenting controller may be null when UIKit asks, and then the controller on which
        // the presentation was started takes its place. The initialiser's result is returned, not
        // the bare allocation, since an initialiser may return null or another object.
        return objc::send(made.get(), UIPresentationController::sel::initWithPresentedViewController_presentingViewController, presented,
                          presenting ? presenting : source);
    }
};

OBJC_IMPLEMENTATION(CustomTransitioningDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::presentationControllerForPresentedViewController_presentingViewController_sourceViewController>(
            UIPresentationController::sel::presentationControllerForPresentedViewController_presentingViewController_sourceViewController),
    });
}

// CustomPresentationController ------------------------------------------------------------------

struct CustomPresentationController::Impl {
    // Makes the dimming view up front but leaves it outside any hierarchy.
    // presentationTransitionWillBegin inserts it and fades it in, and dismissalTransitionWillBegin
    // fades it out and removes it, so all three work on the same view.
    static Ref<UIPresentationController> initWithPresentedViewController_presentingViewController(CustomPresentationController* self, UIViewController* presented,
                                                                                             UIViewController* presenting) {
        self->backgroundView_ = UIView::new_();
        self->backgroundView_->setBackgroundColor(UIColor::blackColor());
        // Starts fully transparent so that the fade alongside the presentation has a value to
        // animate from.
        self->backgroundView_->setAlpha(0);
        return objc::sendSuper(self, CustomPresentationController::class_(), UIPresentationController::sel::initWithPresentedViewController_presentingViewController, presented,
                               presenting);
    }
    // Runs just before the presentation animates, in a fixed order: style the presented view,
    // insert the dimming view, insert and constrain the presented view, then start the fade. The
    // first two steps that lack their view or container end the method early.
    static void presentationTransitionWillBegin(CustomPresentationController* self) {
        UIView* presented = self->presentedView();
        if (!presented) return;
        CALayer* layer = presented->layer();
        layer->setCornerRadius(10);
        Ref<UIColor> black = UIColor::blackColor();
        Ref<CGColor> shadow = black->CGColor();
        layer->setShadowColor(shadow.get());
        layer->setShadowOffset(CGSizeMake(0, 0));
        layer->setShadowOpacity(0.3f);
        layer->setShadowRadius(10);
        // The shadow is drawn outside the view's bounds, so clipping to the bounds would cut it
        // off.
        presented->setClipsToBounds(false);
        UIView* container = self->containerView();
        if (!container) return;
        // The dimming view covers the container's bounds and follows its size.
        container->addSubview(self->backgroundView_.get());
        self->backgroundView_->setFrame(container->bounds());
        self->backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Added after the dimming view and therefore in front of it; swapping the two would dim
        // the sheet itself.
        container->addSubview(presented);
        presented->setTranslatesAutoresizingMaskIntoConstraints(false);
        // A wish for zero height pulls the sheet as short as it can go. At priority 50 it loses to
        // the content's own size: content that needs 300 points gives a sheet of 300, not 0.
        Ref<NSLayoutConstraint> height = presented->heightAnchor()->constraintEqualToConstant(0);
        // Set before activation, because UIKit does not support moving an installed constraint
        // from required to optional.
        height->setPriority(50);
        // Three edges are fixed and the top is only limited. In a container 800 points high with a
        // top safe-area inset of 50, the sheet's top stays at 74 or lower, so the sheet is at most
        // 726 high.
        Ref<NSArray> constraints = NSArray::of(
            presented->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor()),
            presented->trailingAnchor()->constraintEqualToAnchor(container->trailingAnchor()),
            presented->topAnchor()->constraintGreaterThanOrEqualToAnchor(container->safeAreaLayoutGuide()->topAnchor(), 24),
            presented->bottomAnchor()->constraintEqualToAnchor(container->bottomAnchor()), height);
        NSLayoutConstraint::activateConstraints(constraints.get());
        Ref<NSObject> coordinator = coordinatorOf(self);
        if (!coordinator) return;
        // The blocks hold their own strong reference to the view, so they do not capture self and
        // the view lives until they have run.
        Ref<UIView> dimming = self->backgroundView_;
        // The alpha change runs with the transition's own timing, and the empty function means
        // nothing is left to do at its end.
        objc::send(coordinator.get(), TC::animateAlongsideTransition_completion,
                   std::function<void(id)>([dimming](id) { dimming->setAlpha(0.3); }), std::function<void(id)>());
    }
    static void dismissalTransitionWillBegin(CustomPresentationController* self) {
        Ref<NSObject> coordinator = coordinatorOf(self);
        if (!coordinator) return;
        Ref<UIView> dimming = self->backgroundView_;
        // Removal waits for the completion block; taking the view out at once would end the fade
        // before it could be seen.
        objc::send(coordinator.get(), TC::animateAlongsideTransition_completion,
                   std::function<void(id)>([dimming](id) { dimming->setAlpha(0); }),
                   std::function<void(id)>([dimming](id) { dimming->removeFromSuperview(); }));
    }
};

// UIKit sends the initialiser and the two transition hooks by selector, so these entries are what
// lead its messages to the functions above.
OBJC_IMPLEMENTATION(CustomPresentationController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithPresentedViewController_presentingViewController),
        OBJC_METHOD(presentationTransitionWillBegin),
        OBJC_METHOD(dismissalTransitionWillBegin),
    });
}
