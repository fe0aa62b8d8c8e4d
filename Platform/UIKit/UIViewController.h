// UIViewController: a screen's controller. View loading, appearance callbacks, child containment,
// modal presentation and dismissal, navigation item and title, safe-area additions.
//
// Every message that an application subclass overrides or the capture library replaces is a runtime
// method, and the toolkit's own calls to it are sends: the initialisers (init sends
// initWithNibName:nil bundle:nil; initWithCoder: is the storyboard loader's), loadView, viewDidLoad,
// the appearance and layout callbacks, containment callbacks, presentation, title and navigationItem.
//
// View loading. `view` loads the view on first access: loadView (UIViewController's makes a plain
// UIView of the screen's size with flexible width and height), then viewDidLoad. The loaded view's
// "_viewDelegate" is the controller (so the view's next responder is the controller).
//
// Appearance. Each controller has an appearance state (disappeared, appearing, appeared,
// disappearing). A transition sends viewWillAppear:/viewWillDisappear: at its start and
// viewDidAppear:/viewDidDisappear: at its end; a controller whose
// shouldAutomaticallyForwardAppearanceMethods is YES forwards each of them, after its own, to the
// children whose views are in its view's hierarchy. The orders:
//   window root     root willAppear when the window shows it; root didAppear on the next main-queue
//                   turn. Replacing the root of a visible window: old willDisappear (its view still
//                   in the window), new willAppear, then old didDisappear, new didAppear.
//   push / pop      old willDisappear, new willAppear, then (next turn) old didDisappear, new didAppear.
//   present         full-screen styles (fullScreen, currentContext): presenting willDisappear,
//                   presented willAppear, then (next turn) presented didAppear, presenting
//                   didDisappear. Other styles (sheets, over-full-screen, popover, custom) leave the
//                   presenting controller alone: presented willAppear, then didAppear.
//   dismiss         presented willDisappear, presenting willAppear (full-screen styles only), then
//                   (next turn) presented didDisappear, presenting didAppear; then the completion.
//   children        addChildViewController: sends willMoveToParentViewController: (the parent);
//                   removeFromParentViewController sends didMoveToParentViewController:nil. The
//                   container calls the other two, as on the platform.
// A controller that answers canBecomeFirstResponder YES becomes first responder when it has appeared
// (after viewDidAppear:), unless there is one already, so that its inputAccessoryView shows at the
// bottom of the screen; it resigns when it has disappeared (before viewDidDisappear:).
// Animated flags are accepted; there is no animation: container transitions complete on the next
// turn of the main queue (pump the run loop); a presentation or dismissal lasts its duration on the
// process clock (uikit::kModalTransitionDuration when animated, else the next turn), with a
// transition coordinator while it runs (UIViewControllerTransitionCoordinator.h). Completion blocks
// run once, after the did-callbacks. A dismissal asked for while the presentation still runs waits
// for its end.
//
// Presentation styles are the platform's raw values (UIModalPresentationStyle). The default is
// automatic (-2), which resolves to the page sheet on phones and pads. The page sheet of this system:
// the presented view fills the container's width and starts 10 points below the container's top safe
// area inset, to the container's bottom; the presenting view stays in place. The presentation
// controller exists before the presentation (made on first request for the current style; a custom
// style asks the transitioning delegate's presentationControllerForPresentedViewController:
// presentingViewController:sourceViewController: at presentation).
#pragma once

#include <functional>

#include "Foundation/NSArray.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIStatusBarManager.h"
#include "UIKit/UITraitCollection.h"
#include "UIKit/UIView.h"

class NSBundle;
class NSCoder;
class NSNumber;
class UIView;
class UIWindow;
class UILayoutGuide;
class UINavigationItem;
class UINavigationController;
class UIBarButtonItem;
class UIPresentationController;
class UIPopoverPresentationController;
class UISheetPresentationController;

enum UIModalPresentationStyle : long {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet = 1,
    UIModalPresentationFormSheet = 2,
    UIModalPresentationCurrentContext = 3,
    UIModalPresentationCustom = 4,
    UIModalPresentationOverFullScreen = 5,
    UIModalPresentationOverCurrentContext = 6,
    UIModalPresentationPopover = 7,
    UIModalPresentationNone = -1,
    UIModalPresentationAutomatic = -2,
};

enum UIModalTransitionStyle : long {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal = 1,
    UIModalTransitionStyleCrossDissolve = 2,
    UIModalTransitionStylePartialCurl = 3,
};

enum UIRectEdge : unsigned long {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1 << 0,
    UIRectEdgeLeft = 1 << 1,
    UIRectEdgeBottom = 1 << 2,
    UIRectEdgeRight = 1 << 3,
    UIRectEdgeAll = 15,
};

// The appearance state of a controller (the platform's private _appearState values).
enum UIViewControllerAppearState : int {
    UIViewControllerDisappeared = 0,
    UIViewControllerAppearing = 1,
    UIViewControllerAppeared = 2,
    UIViewControllerDisappearing = 3,
};

class OBJC_EXPORT UIViewController : public UIResponder {
    OBJC_CLASS(UIViewController, UIResponder)
public:
    UIViewController();
    ~UIViewController() override;

    using Completion = std::function<void()>;

    struct sel : UIResponder::sel {
        // The edit button item's action.
        static inline const objc::Sel<void(id)> _toggleEditing{"_toggleEditing:"};
        // Initialisers.
        static inline const objc::Sel<Ref<UIViewController>(NSString*, NSBundle*)> initWithNibName_bundle{
            "initWithNibName:bundle:"};
        static inline const objc::Sel<Ref<UIViewController>(NSCoder*)> initWithCoder{"initWithCoder:"};
        static inline const objc::Sel<Ref<NSString>()> nibName{"nibName"};
        static inline const objc::Sel<Ref<NSObject>()> nibBundle{"nibBundle"};

        // The view.
        static inline const objc::Sel<Ref<UIView>()> view{"view"};
        static inline const objc::Sel<void(UIView*)> setView{"setView:"};
        static inline const objc::Sel<Ref<UIView>()> viewIfLoaded{"viewIfLoaded"};
        static inline const objc::Sel<bool()> isViewLoaded{"isViewLoaded"};
        static inline const objc::Sel<void()> loadView{"loadView"};
        static inline const objc::Sel<void()> loadViewIfNeeded{"loadViewIfNeeded"};
        static inline const objc::Sel<void()> viewDidLoad{"viewDidLoad"};

        // Appearance and layout callbacks.
        static inline const objc::Sel<void(bool)> viewWillAppear{"viewWillAppear:"};
        static inline const objc::Sel<void(bool)> viewDidAppear{"viewDidAppear:"};
        static inline const objc::Sel<void(bool)> viewWillDisappear{"viewWillDisappear:"};
        static inline const objc::Sel<void(bool)> viewDidDisappear{"viewDidDisappear:"};
        static inline const objc::Sel<void()> viewWillLayoutSubviews{"viewWillLayoutSubviews"};
        static inline const objc::Sel<void()> viewDidLayoutSubviews{"viewDidLayoutSubviews"};
        static inline const objc::Sel<void()> viewSafeAreaInsetsDidChange{"viewSafeAreaInsetsDidChange"};
        static inline const objc::Sel<void()> viewLayoutMarginsDidChange{"viewLayoutMarginsDidChange"};
        static inline const objc::Sel<void(UITraitCollection*)> traitCollectionDidChange{"traitCollectionDidChange:"};
        static inline const objc::Sel<Ref<UITraitCollection>()> traitCollection{"traitCollection"};
        static inline const objc::Sel<bool()> shouldAutomaticallyForwardAppearanceMethods{
            "shouldAutomaticallyForwardAppearanceMethods"};
        static inline const objc::Sel<void(bool, bool)> beginAppearanceTransition_animated{
            "beginAppearanceTransition:animated:"};
        static inline const objc::Sel<void()> endAppearanceTransition{"endAppearanceTransition"};

        // Title and items.
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<Ref<UINavigationItem>()> navigationItem{"navigationItem"};
        // The navigation item when one was made already, else nil (makes none).
        static inline const objc::Sel<Ref<UINavigationItem>()> _existingNavigationItem{"_existingNavigationItem"};
        static inline const objc::Sel<Ref<UIBarButtonItem>()> editButtonItem{"editButtonItem"};
        static inline const objc::Sel<Ref<NSArray>()> toolbarItems{"toolbarItems"};
        static inline const objc::Sel<void(NSArray*)> setToolbarItems{"setToolbarItems:"};
        static inline const objc::Sel<void(NSArray*, bool)> setToolbarItems_animated{"setToolbarItems:animated:"};
        static inline const objc::Sel<bool()> isEditing{"isEditing"};
        static inline const objc::Sel<void(bool)> setEditing{"setEditing:"};
        static inline const objc::Sel<void(bool, bool)> setEditing_animated{"setEditing:animated:"};

        // Containment.
        static inline const objc::Sel<UIViewController*()> parentViewController{"parentViewController"};
        static inline const objc::Sel<Ref<NSArray>()> childViewControllers{"childViewControllers"};
        static inline const objc::Sel<void(UIViewController*)> addChildViewController{"addChildViewController:"};
        static inline const objc::Sel<void()> removeFromParentViewController{"removeFromParentViewController"};
        static inline const objc::Sel<void(UIViewController*)> willMoveToParentViewController{
            "willMoveToParentViewController:"};
        static inline const objc::Sel<void(UIViewController*)> didMoveToParentViewController{
            "didMoveToParentViewController:"};
        static inline const objc::Sel<UINavigationController*()> navigationController{"navigationController"};
        static inline const objc::Sel<bool()> isMovingToParentViewController{"isMovingToParentViewController"};
        static inline const objc::Sel<bool()> isMovingFromParentViewController{"isMovingFromParentViewController"};
        static inline const objc::Sel<void(UIViewController*, id)> showViewController_sender{"showViewController:sender:"};

        // Presentation.
        static inline const objc::Sel<void(UIViewController*, bool, Completion)> presentViewController_animated_completion{
            "presentViewController:animated:completion:"};
        static inline const objc::Sel<void(bool, Completion)> dismissViewControllerAnimated_completion{
            "dismissViewControllerAnimated:completion:"};
        static inline const objc::Sel<UIViewController*()> presentingViewController{"presentingViewController"};
        static inline const objc::Sel<UIViewController*()> presentedViewController{"presentedViewController"};
        static inline const objc::Sel<long()> modalPresentationStyle{"modalPresentationStyle"};
        static inline const objc::Sel<void(long)> setModalPresentationStyle{"setModalPresentationStyle:"};
        static inline const objc::Sel<long()> modalTransitionStyle{"modalTransitionStyle"};
        static inline const objc::Sel<void(long)> setModalTransitionStyle{"setModalTransitionStyle:"};
        static inline const objc::Sel<bool()> isModalInPresentation{"isModalInPresentation"};
        static inline const objc::Sel<void(bool)> setModalInPresentation{"setModalInPresentation:"};
        static inline const objc::Sel<Ref<NSObject>()> transitioningDelegate{"transitioningDelegate"};
        static inline const objc::Sel<void(id)> setTransitioningDelegate{"setTransitioningDelegate:"};
        static inline const objc::Sel<Ref<UIPresentationController>()> presentationController{"presentationController"};
        static inline const objc::Sel<Ref<UIPopoverPresentationController>()> popoverPresentationController{
            "popoverPresentationController"};
        static inline const objc::Sel<Ref<UISheetPresentationController>()> sheetPresentationController{
            "sheetPresentationController"};
        static inline const objc::Sel<bool()> isBeingPresented{"isBeingPresented"};
        static inline const objc::Sel<bool()> isBeingDismissed{"isBeingDismissed"};
        static inline const objc::Sel<bool()> definesPresentationContext{"definesPresentationContext"};
        static inline const objc::Sel<void(bool)> setDefinesPresentationContext{"setDefinesPresentationContext:"};
        static inline const objc::Sel<bool()> providesPresentationContextTransitionStyle{
            "providesPresentationContextTransitionStyle"};
        static inline const objc::Sel<void(bool)> setProvidesPresentationContextTransitionStyle{
            "setProvidesPresentationContextTransitionStyle:"};
        static inline const objc::Sel<Ref<NSObject>()> transitionCoordinator{"transitionCoordinator"};
        static inline const objc::Sel<CGSize()> preferredContentSize{"preferredContentSize"};
        static inline const objc::Sel<void(CGSize)> setPreferredContentSize{"setPreferredContentSize:"};

        // Status bar.
        static inline const objc::Sel<long()> preferredStatusBarStyle{"preferredStatusBarStyle"};
        static inline const objc::Sel<bool()> prefersStatusBarHidden{"prefersStatusBarHidden"};
        static inline const objc::Sel<void()> setNeedsStatusBarAppearanceUpdate{"setNeedsStatusBarAppearanceUpdate"};
        static inline const objc::Sel<UIViewController*()> childViewControllerForStatusBarStyle{
            "childViewControllerForStatusBarStyle"};
        static inline const objc::Sel<UIViewController*()> childViewControllerForStatusBarHidden{
            "childViewControllerForStatusBarHidden"};
        // The interface orientations the controller supports (a UIInterfaceOrientationMask): all but
        // upside down on a phone, all on a tablet.
        static inline const objc::Sel<unsigned long()> supportedInterfaceOrientations{"supportedInterfaceOrientations"};

        // Layout values.
        static inline const objc::Sel<UIEdgeInsets()> additionalSafeAreaInsets{"additionalSafeAreaInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> setAdditionalSafeAreaInsets{"setAdditionalSafeAreaInsets:"};
        static inline const objc::Sel<unsigned long()> edgesForExtendedLayout{"edgesForExtendedLayout"};
        static inline const objc::Sel<void(unsigned long)> setEdgesForExtendedLayout{"setEdgesForExtendedLayout:"};
        static inline const objc::Sel<bool()> extendedLayoutIncludesOpaqueBars{"extendedLayoutIncludesOpaqueBars"};
        static inline const objc::Sel<void(bool)> setExtendedLayoutIncludesOpaqueBars{
            "setExtendedLayoutIncludesOpaqueBars:"};
        static inline const objc::Sel<bool()> viewRespectsSystemMinimumLayoutMargins{
            "viewRespectsSystemMinimumLayoutMargins"};
        static inline const objc::Sel<NSDirectionalEdgeInsets()> systemMinimumLayoutMargins{"systemMinimumLayoutMargins"};
        static inline const objc::Sel<long()> overrideUserInterfaceStyle{"overrideUserInterfaceStyle"};
        static inline const objc::Sel<void(long)> setOverrideUserInterfaceStyle{"setOverrideUserInterfaceStyle:"};
        static inline const objc::Sel<UILayoutGuide*()> topLayoutGuide{"topLayoutGuide"};
        static inline const objc::Sel<UILayoutGuide*()> bottomLayoutGuide{"bottomLayoutGuide"};

        // Private keys that tools read by key-value coding. "_presentationController": while the
        // receiver presents a controller, that presentation's controller; else the receiver's own (nil
        // until made). "_modalPresentationStyle": the style as set, as a number. "_topLayoutGuide" and
        // "_bottomLayoutGuide": the guides of topLayoutGuide and bottomLayoutGuide once made, else nil.
        static inline const objc::Sel<Ref<UIPresentationController>()> _presentationController{"_presentationController"};
        static inline const objc::Sel<Ref<NSNumber>()> _modalPresentationStyle{"_modalPresentationStyle"};
        static inline const objc::Sel<UILayoutGuide*()> _topLayoutGuide{"_topLayoutGuide"};
        static inline const objc::Sel<UILayoutGuide*()> _bottomLayoutGuide{"_bottomLayoutGuide"};
        static inline const objc::Sel<int()> _appearState{"_appearState"};
        // The style that the automatic style stands for when the receiver is presented: a page sheet,
        // unless its class is one that the system shows over the full screen (the Safari view).
        static inline const objc::Sel<long()> _automaticModalPresentationStyle{"_automaticModalPresentationStyle"};
        // Insets that a container lays over the controller's view (its bars): the view's safe area is
        // at least these (see uikit::controllerSafeAreaAdjustments).
        static inline const objc::Sel<UIEdgeInsets()> _contentOverlayInsets{"_contentOverlayInsets"};
        static inline const objc::Sel<void(UIEdgeInsets)> _setContentOverlayInsets{"_setContentOverlayInsets:"};
    };

    // C++ faces; each is one send through the runtime.
    Ref<UIViewController> init() { return objc::ref_cast<UIViewController>(objc::send(this, NSObject::sel::init)); }
    Ref<UIViewController> initWithNibName(NSString* name, NSBundle* bundle) {
        return objc::send(this, sel::initWithNibName_bundle, name, bundle);
    }
    Ref<UIViewController> initWithCoder(NSCoder* coder);
    UIView* view();
    void setView(UIView* v) { objc::send(this, sel::setView, v); }
    Ref<UIView> viewIfLoaded() { return objc::send(this, sel::viewIfLoaded); }
    bool isViewLoaded() { return objc::send(this, sel::isViewLoaded); }
    void loadViewIfNeeded() { objc::send(this, sel::loadViewIfNeeded); }
    Ref<NSString> title() { return objc::send(this, sel::title); }
    void setTitle(NSString* t) { objc::send(this, sel::setTitle, t); }
    Ref<UINavigationItem> navigationItem();
    UIViewController* parentViewController() { return objc::send(this, sel::parentViewController); }
    Ref<NSArray> childViewControllers() { return objc::send(this, sel::childViewControllers); }
    void addChildViewController(UIViewController* c) { objc::send(this, sel::addChildViewController, c); }
    void removeFromParentViewController() { objc::send(this, sel::removeFromParentViewController); }
    void willMoveToParentViewController(UIViewController* p) { objc::send(this, sel::willMoveToParentViewController, p); }
    void didMoveToParentViewController(UIViewController* p) { objc::send(this, sel::didMoveToParentViewController, p); }
    UINavigationController* navigationController();
    void presentViewController(UIViewController* vc, bool animated, Completion completion = nullptr) {
        objc::send(this, sel::presentViewController_animated_completion, vc, animated, std::move(completion));
    }
    void dismissViewControllerAnimated(bool animated, Completion completion = nullptr) {
        objc::send(this, sel::dismissViewControllerAnimated_completion, animated, std::move(completion));
    }
    UIViewController* presentingViewController() { return objc::send(this, sel::presentingViewController); }
    UIViewController* presentedViewController() { return objc::send(this, sel::presentedViewController); }
    long modalPresentationStyle() { return objc::send(this, sel::modalPresentationStyle); }
    void setModalPresentationStyle(long s) { objc::send(this, sel::setModalPresentationStyle, s); }
    Ref<UIPresentationController> presentationController();
    bool isBeingPresented() { return objc::send(this, sel::isBeingPresented); }
    bool isBeingDismissed() { return objc::send(this, sel::isBeingDismissed); }
    bool isMovingToParentViewController() { return objc::send(this, sel::isMovingToParentViewController); }
    bool isMovingFromParentViewController() { return objc::send(this, sel::isMovingFromParentViewController); }
    UIEdgeInsets additionalSafeAreaInsets() { return objc::send(this, sel::additionalSafeAreaInsets); }
    void setAdditionalSafeAreaInsets(UIEdgeInsets i) { objc::send(this, sel::setAdditionalSafeAreaInsets, i); }
    void beginAppearanceTransition(bool appearing, bool animated) {
        objc::send(this, sel::beginAppearanceTransition_animated, appearing, animated);
    }
    void endAppearanceTransition() { objc::send(this, sel::endAppearanceTransition); }

    // Direct reads for the toolkit's own code.
    UIView* viewValue() const { return view_.get(); }
    int appearState() const { return appearState_; }
    NSString* nibNameValue() const { return nibName_.get(); }                    // kept by the controller
    UINavigationItem* navigationItemValue() const { return navigationItem_.get(); }  // nil until made

private:
    // State shared by the controller files of the toolkit.
    Ref<UIView> view_;
    Ref<NSString> nibName_, title_;
    Ref<NSObject> nibBundle_;
    Ref<UINavigationItem> navigationItem_;
    Ref<UIBarButtonItem> editButtonItem_;
    Ref<NSArray> toolbarItems_;
    Ref<NSObject> tabBarItem_;  // a UITabBarItem, made on first request (UITabBarController.h)
    Weak<UIViewController> parent_;
    std::vector<Ref<UIViewController>> children_;
    Weak<UIViewController> presenting_;           // who presented this controller
    Ref<UIViewController> presented_;             // what this controller presented
    Ref<UIPresentationController> presentationController_;
    Weak<NSObject> transitioningDelegate_;
    Ref<UILayoutGuide> topGuide_, bottomGuide_;
    long modalPresentationStyle_ = UIModalPresentationAutomatic;
    long modalTransitionStyle_ = UIModalTransitionStyleCoverVertical;
    long overrideUserInterfaceStyle_ = 0;
    unsigned long edgesForExtendedLayout_ = UIRectEdgeAll;
    UIEdgeInsets additionalSafeAreaInsets_{}, contentOverlayInsets_{};
    CGSize preferredContentSize_{};
    int appearState_ = UIViewControllerDisappeared;
    bool loadingView_ = false;
    bool beingPresented_ = false, beingDismissed_ = false;
    bool movingToParent_ = false, movingFromParent_ = false;
    bool definesPresentationContext_ = false, providesPresentationContextTransitionStyle_ = false;
    bool modalInPresentation_ = false, extendedLayoutIncludesOpaqueBars_ = false, editing_ = false;
    bool appearAnimated_ = false;
    bool appearanceManaged_ = false;  // a container transition drives this controller's appearance
};

namespace uikit {

// The controller whose root view `view` is, or nil.
OBJC_EXPORT UIViewController* viewControllerForView(UIView* view);

// Safe-area contributions of the controller whose root view `view` is: `overlay` is the minimum
// inset that the controller's container lays over the view (its bars), `additional` the controller's
// additionalSafeAreaInsets. The view's safe area is, edge by edge, max(inherited, overlay) +
// additional. Answers NO (and zeroes both) for a view that is no controller's root view.
OBJC_EXPORT bool controllerSafeAreaAdjustments(UIView* view, UIEdgeInsets* overlay, UIEdgeInsets* additional);

// Appearance transitions of a controller as a container drives them: sends the will-callback (start)
// or the did-callback (end) and forwards to the children. No-ops when the state already matches.
OBJC_EXPORT void beginAppearance(UIViewController* vc, bool appearing, bool animated);
OBJC_EXPORT void endAppearance(UIViewController* vc);

// The window's part in root appearance: sent when the window shows (visible) or hides its root
// controller's view, or when a visible window's root changes (old may be nil).
OBJC_EXPORT void windowRootWillShow(UIWindow* window, UIViewController* root);
OBJC_EXPORT void windowRootWillHide(UIWindow* window, UIViewController* root);
OBJC_EXPORT void windowRootDidChange(UIWindow* window, UIViewController* oldRoot, UIViewController* newRoot);

// Runs a block on the next turn of the main queue (transition completions).
OBJC_EXPORT void afterTransition(std::function<void()> block);

}  // namespace uikit
