// UIViewController's bodies (UIViewController.cpp, and presentation in UIViewController+Presentation.cpp)
// and the door to its state for the toolkit's controller files (navigation, presentation, views,
// windows). Included only by the toolkit's files.
#pragma once

#include <vector>

#include "UIKit/UIBarItem.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIViewController.h"

// Gathers UIViewController's method bodies as static functions that take the controller as their
// first argument, and gives the toolkit's other files direct access to its private fields. Being
// nested in the class, it can reach those fields, and each accessor hands out a reference, so
// callers can both read and assign. An assignment made that way changes the field alone: no setter
// body runs and no message is sent. The predicates at the end derive their answers from
// appearState_, the state shared by the appearance code, and store nothing themselves.
struct UIViewController::Impl {
    // Tables.
    static void registerLoadingAndAppearance(Class cls);
    static void registerItemsAndContainment(Class cls);

    // The toolkit's machinery (UIViewController.cpp): the uikit:: functions of UIViewController.h.
    static void beginAppearance(UIViewController* vc, bool appearing, bool animated);
    // The direction and the animated flag are given to beginAppearance alone. This call takes just
    // the controller, so a caller cannot restate them at the end.
    static void endAppearance(UIViewController* vc);
    static void windowRootWillShow(UIWindow* window, UIViewController* root);
    static void windowRootWillHide(UIWindow* window, UIViewController* root);
    static void windowRootDidChange(UIWindow* window, UIViewController* oldRoot, UIViewController* newRoot);
    // The answer is a raw pointer and carries no reference. A caller that goes on to run code
    // which may release the controller should hold it in a Ref first.
    static UIViewController* viewControllerForView(UIView* view);
    // The two insets come back through separate pointers beside the bool answer, matching the two
    // separate fields contentOverlayInsets_ and additionalSafeAreaInsets_.
    static bool controllerSafeAreaAdjustments(UIView* view, UIEdgeInsets* overlay, UIEdgeInsets* additional);
    // The vector holds strong references, so the controllers in it stay alive while a caller walks
    // it, even if a callback on the way removes one from its parent.
    static std::vector<Ref<UIViewController>> shownChain(UIViewController* root);
    static bool childViewShown(UIViewController* parent, UIViewController* child);
    static void layoutWindowOf(UIViewController* vc);
    static UILayoutGuide* layoutSupportGuide(UIViewController* self, bool top);

    // Bodies (UIViewController.cpp).
    static Ref<NSObject> init(UIViewController* self);
    // Underscores between the words stand for the colons of the selector, here
    // initWithNibName:bundle:. As with Objective-C initializers in general, the caller goes on
    // with the returned object, not with the self it passed in.
    static Ref<UIViewController> initWithNibName_bundle(UIViewController* self, NSString* name, NSBundle* bundle);
    static Ref<UIViewController> initWithCoder(UIViewController* self, NSCoder* coder);
    static Ref<NSString> nibName(UIViewController* self);
    // Typed as NSObject although the initializer takes an NSBundle, so a caller that wants the
    // bundle's own methods has to cast.
    static Ref<NSObject> nibBundle(UIViewController* self);
    // In UIKit, asking for the view loads it when there is none, while viewIfLoaded just answers
    // nil. Code that only wants to look should use the latter, or it may trigger loadView and
    // viewDidLoad as a side effect.
    static Ref<UIView> view(UIViewController* self);
    static void setView(UIViewController* self, UIView* view);
    static Ref<UIView> viewIfLoaded(UIViewController* self);
    static bool isViewLoaded(UIViewController* self);
    static void loadView(UIViewController* self);
    static void loadViewIfNeeded(UIViewController* self);
    // From here on come methods that UIKit subclasses override. Toolkit code should reach them by
    // sending the message: a direct call to the static function runs this body and passes over a
    // subclass's override.
    static void viewDidLoad(UIViewController*);
    static void viewWillAppear(UIViewController*, bool);
    static void viewDidAppear(UIViewController*, bool);
    static void viewWillDisappear(UIViewController*, bool);
    static void viewDidDisappear(UIViewController*, bool);
    static void viewWillLayoutSubviews(UIViewController*);
    static void viewDidLayoutSubviews(UIViewController*);
    static void viewSafeAreaInsetsDidChange(UIViewController*);
    static void viewLayoutMarginsDidChange(UIViewController*);
    static void traitCollectionDidChange(UIViewController*, UITraitCollection*);
    static Ref<UITraitCollection> traitCollection(UIViewController* self);
    static bool shouldAutomaticallyForwardAppearanceMethods(UIViewController*);
    // UIKit expects each begin to be balanced by one endAppearanceTransition. Between the two the
    // controller is appearing or disappearing, which is what inTransition tests.
    static void beginAppearanceTransition_animated(UIViewController* self, bool appearing, bool animated);
    static void endAppearanceTransition(UIViewController* self);
    static int _appearState(UIViewController* self);
    static Ref<UIResponder> nextResponder(UIViewController* self);
    static Ref<NSString> title(UIViewController* self);
    static void setTitle(UIViewController* self, NSString* t);
    static Ref<UINavigationItem> navigationItem(UIViewController* self);
    static Ref<UINavigationItem> _existingNavigationItem(UIViewController* self);
    static Ref<UIBarButtonItem> editButtonItem(UIViewController* self);
    static void _toggleEditing(UIViewController* self, id);
    static Ref<NSArray> toolbarItems(UIViewController* self);
    static void setToolbarItems(UIViewController* self, NSArray* items);
    static void setToolbarItems_animated(UIViewController* self, NSArray* items, bool);
    static bool isEditing(UIViewController* self);
    static void setEditing(UIViewController* self, bool e);
    static void setEditing_animated(UIViewController* self, bool e, bool);
    // A borrowed pointer: the child refers to its parent weakly, so holding the child does not
    // keep the parent alive.
    static UIViewController* parentViewController(UIViewController* self);
    // The children are stored in a std::vector, so the array answered here is an object apart from
    // that storage.
    static Ref<NSArray> childViewControllers(UIViewController* self);
    static void addChildViewController(UIViewController* self, UIViewController* child);
    static void removeFromParentViewController(UIViewController* self);
    static void willMoveToParentViewController(UIViewController*, UIViewController*);
    static void didMoveToParentViewController(UIViewController*, UIViewController*);
    static UINavigationController* navigationController(UIViewController* self);
    static bool isMovingToParentViewController(UIViewController* self);
    static bool isMovingFromParentViewController(UIViewController* self);
    static void showViewController_sender(UIViewController* self, UIViewController* vc, id);
    static long preferredStatusBarStyle(UIViewController*);
    static bool prefersStatusBarHidden(UIViewController*);
    // A mask of orientations, not an orientation value. In UIKit portrait is orientation 1 and its
    // mask is 1 << 1 = 2, so the two must not be compared directly.
    static unsigned long supportedInterfaceOrientations(UIViewController*);
    static void setNeedsStatusBarAppearanceUpdate(UIViewController*);
    static UIViewController* childViewControllerForStatusBarStyle(UIViewController*);
    static UIViewController* childViewControllerForStatusBarHidden(UIViewController*);
    static UIEdgeInsets additionalSafeAreaInsets(UIViewController* self);
    static void setAdditionalSafeAreaInsets(UIViewController* self, UIEdgeInsets i);
    static UIEdgeInsets _contentOverlayInsets(UIViewController* self);
    static void _setContentOverlayInsets(UIViewController* self, UIEdgeInsets i);
    static unsigned long edgesForExtendedLayout(UIViewController* self);
    static void setEdgesForExtendedLayout(UIViewController* self, unsigned long e);
    static bool extendedLayoutIncludesOpaqueBars(UIViewController* self);
    static void setExtendedLayoutIncludesOpaqueBars(UIViewController* self, bool b);
    static bool viewRespectsSystemMinimumLayoutMargins(UIViewController*);
    static NSDirectionalEdgeInsets systemMinimumLayoutMargins(UIViewController*);
    static long overrideUserInterfaceStyle(UIViewController* self);
    static void setOverrideUserInterfaceStyle(UIViewController* self, long s);
    static CGSize preferredContentSize(UIViewController* self);
    static void setPreferredContentSize(UIViewController* self, CGSize s);
    static UILayoutGuide* topLayoutGuide(UIViewController* self);
    static UILayoutGuide* bottomLayoutGuide(UIViewController* self);
    static UILayoutGuide* _topLayoutGuide(UIViewController* self);
    static UILayoutGuide* _bottomLayoutGuide(UIViewController* self);

    // Bodies (UIViewController+Presentation.cpp).
    static void presentViewController_animated_completion(UIViewController* self, UIViewController* vc, bool animated, UIViewController::Completion completion);
    static void dismissViewControllerAnimated_completion(UIViewController* self, bool animated, UIViewController::Completion completion);
    static UIViewController* presentingViewController(UIViewController* self);
    static UIViewController* presentedViewController(UIViewController* self);
    static long modalPresentationStyle(UIViewController* self);
    static void setModalPresentationStyle(UIViewController* self, long s);
    // Boxed, so unlike the plain long of modalPresentationStyle this answer can also be null.
    static Ref<NSNumber> _modalPresentationStyle(UIViewController* self);
    static long _automaticModalPresentationStyle(UIViewController* self);
    static long modalTransitionStyle(UIViewController* self);
    static void setModalTransitionStyle(UIViewController* self, long s);
    static bool isModalInPresentation(UIViewController* self);
    static void setModalInPresentation(UIViewController* self, bool b);
    // The field behind it is weak while the answer is strong: the controller does not keep its
    // delegate alive, but a delegate obtained here cannot vanish while the caller uses it.
    static Ref<NSObject> transitioningDelegate(UIViewController* self);
    static void setTransitioningDelegate(UIViewController* self, id d);
    static Ref<UIPresentationController> presentationController(UIViewController* self);
    static Ref<UIPresentationController> _presentationController(UIViewController* self);
    static Ref<UIPopoverPresentationController> popoverPresentationController(UIViewController* self);
    static Ref<UISheetPresentationController> sheetPresentationController(UIViewController* self);
    static bool isBeingPresented(UIViewController* self);
    static bool isBeingDismissed(UIViewController* self);
    static bool definesPresentationContext(UIViewController* self);
    static void setDefinesPresentationContext(UIViewController* self, bool b);
    static bool providesPresentationContextTransitionStyle(UIViewController* self);
    static void setProvidesPresentationContextTransitionStyle(UIViewController* self, bool b);
    // A strong reference, so a coordinator stays valid for a caller that still holds it when the
    // transition ends.
    static Ref<NSObject> transitionCoordinator(UIViewController*);

    // The door to the controller's state, one reference a field.
    static Ref<UIView>& view_(UIViewController* vc) { return vc->view_; }
    // These accessors do not test vc, so it must not be null, unlike in the predicates below. The
    // references point into the controller and must not be used after it is gone.
    static Ref<NSString>& nibName_(UIViewController* vc) { return vc->nibName_; }
    static Ref<NSString>& title_(UIViewController* vc) { return vc->title_; }
    static Ref<NSObject>& nibBundle_(UIViewController* vc) { return vc->nibBundle_; }
    static Ref<UINavigationItem>& navigationItem_(UIViewController* vc) { return vc->navigationItem_; }
    static Ref<UIBarButtonItem>& editButtonItem_(UIViewController* vc) { return vc->editButtonItem_; }
    static Ref<NSArray>& toolbarItems_(UIViewController* vc) { return vc->toolbarItems_; }
    static Ref<NSObject>& tabBarItem_(UIViewController* vc) { return vc->tabBarItem_; }
    // Weak upwards, strong downwards in children_: a parent owns its children without forming a
    // reference cycle.
    static Weak<UIViewController>& parent_(UIViewController* vc) { return vc->parent_; }
    // This is the live vector, not a copy. A loop that calls out to code which may add or remove
    // children should walk a copy, since a change to the vector can invalidate its iterators.
    static std::vector<Ref<UIViewController>>& children_(UIViewController* vc) { return vc->children_; }
    static Weak<UIViewController>& presenting_(UIViewController* vc) { return vc->presenting_; }
    // The presenter owns what it presents, while presenting_ points back weakly. Clearing this
    // field may release the last reference, so take a Ref first if the controller is still needed
    // afterwards.
    static Ref<UIViewController>& presented_(UIViewController* vc) { return vc->presented_; }
    // One field serves every kind of presentation. In UIKit the popover and sheet controllers are
    // subclasses of this type, so code that needs their own methods must check the class first.
    static Ref<UIPresentationController>& presentationController_(UIViewController* vc) {
        return vc->presentationController_;
    }
    static Weak<NSObject>& transitioningDelegate_(UIViewController* vc) { return vc->transitioningDelegate_; }
    static Ref<UILayoutGuide>& topGuide_(UIViewController* vc) { return vc->topGuide_; }
    static Ref<UILayoutGuide>& bottomGuide_(UIViewController* vc) { return vc->bottomGuide_; }
    static long& modalPresentationStyle_(UIViewController* vc) { return vc->modalPresentationStyle_; }
    static long& modalTransitionStyle_(UIViewController* vc) { return vc->modalTransitionStyle_; }
    static long& overrideUserInterfaceStyle_(UIViewController* vc) { return vc->overrideUserInterfaceStyle_; }
    // A mask of edges in UIKit: test one edge with &, since == fails as soon as a second edge is
    // set.
    static unsigned long& edgesForExtendedLayout_(UIViewController* vc) { return vc->edgesForExtendedLayout_; }
    static UIEdgeInsets& additionalSafeAreaInsets_(UIViewController* vc) { return vc->additionalSafeAreaInsets_; }
    static UIEdgeInsets& contentOverlayInsets_(UIViewController* vc) { return vc->contentOverlayInsets_; }
    static CGSize& preferredContentSize_(UIViewController* vc) { return vc->preferredContentSize_; }
    // A write here changes the answers of shows, showsInWindow and inTransition at once.
    static int& appearState_(UIViewController* vc) { return vc->appearState_; }
    static bool& loadingView_(UIViewController* vc) { return vc->loadingView_; }
    // Kept apart from appearState_: the predicates below do not read this flag or beingDismissed_,
    // so setting one does not make inTransition true.
    static bool& beingPresented_(UIViewController* vc) { return vc->beingPresented_; }
    static bool& beingDismissed_(UIViewController* vc) { return vc->beingDismissed_; }
    static bool& movingToParent_(UIViewController* vc) { return vc->movingToParent_; }
    static bool& movingFromParent_(UIViewController* vc) { return vc->movingFromParent_; }
    static bool& definesPresentationContext_(UIViewController* vc) { return vc->definesPresentationContext_; }
    static bool& providesPresentationContextTransitionStyle_(UIViewController* vc) {
        return vc->providesPresentationContextTransitionStyle_;
    }
    static bool& modalInPresentation_(UIViewController* vc) { return vc->modalInPresentation_; }
    static bool& extendedLayoutIncludesOpaqueBars_(UIViewController* vc) {
        return vc->extendedLayoutIncludesOpaqueBars_;
    }
    // Assigning here bypasses setEditing:animated:, the method UIKit subclasses override to follow
    // the edit mode.
    static bool& editing_(UIViewController* vc) { return vc->editing_; }
    static bool& appearAnimated_(UIViewController* vc) { return vc->appearAnimated_; }
    static bool& appearanceManaged_(UIViewController* vc) { return vc->appearanceManaged_; }
    // Appeared or appearing: it shows, or is about to.
    static bool shows(UIViewController* vc) {
        // A disappearing controller does not count, even though its view may still be on screen.
        // Appearing gives true both here and in inTransition, appeared gives true only here, and
        // disappearing only there. Null answers false.
        return vc && (vc->appearState_ == UIViewControllerAppeared || vc->appearState_ == UIViewControllerAppearing);
    }
    // Its view is in a window and it shows (a container that drives its bars from what it shows).
    static bool showsInWindow(UIViewController* vc) { return vc && vc->view_ && vc->view_->windowValue() && shows(vc); }
    // Appearing or disappearing: a transition begun and not yet ended.
    static bool inTransition(UIViewController* vc) {
        // A settled state, such as appeared, gives false, and so does null.
        return vc && (vc->appearState_ == UIViewControllerAppearing || vc->appearState_ == UIViewControllerDisappearing);
    }
};

// The door to a controller's state in the toolkit's files: VCState::children_(vc).
using VCState = UIViewController::Impl;
