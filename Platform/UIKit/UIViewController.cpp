// UIViewController: view loading, appearance, containment, titles and items, layout values.
// Presentation and dismissal are in UIViewController+Presentation.cpp.
#include "UIKit/UIViewController.h"

#include "Foundation/FreePages.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIView_internal.h"
#include "UIKit/UIWindow.h"


// Carries a view controller through its life: loading its view on demand, moving it through
// appearance and disappearance, linking parents and children, and holding titles, bar items and
// layout values. Window notifications and root changes start a transition with beginAppearance,
// which sends the "will" callbacks down to shown children; a block queued on the main queue later
// calls endAppearance for the "did" callbacks. The two halves share appearState_, which decides
// whether a call does anything, so repeated calls are harmless. Work is mostly sent as messages
// rather than called directly, so overrides in subclasses take part. A view finds its controller
// through its view delegate, which setView keeps in step.
UIViewController* asVC(id o) { return objc::isKindOf(o, UIViewController::class_()) ? static_cast<UIViewController*>(o) : nullptr; }

// Whether child's view is inside parent's view hierarchy.
bool UIViewController::Impl::childViewShown(UIViewController* parent, UIViewController* child) {
    // Both views are read from the stored slots and not through the view message, so asking
    // whether a child shows never loads a view. A controller without a view counts as not shown.
    UIView* pv = VCState::view_(parent).get();
    UIView* cv = VCState::view_(child).get();
    if (!pv || !cv) return false;
    // The walk starts at the child's own view, not its superview, so a child that shares the
    // parent's view counts as shown. It climbs until it meets the parent's view or runs out of
    // superviews.
    for (UIView* v = cv; v; v = v->superviewValue())
        if (v == pv) return true;
    return false;
}

// Asked by message because a container may override the answer. With false, beginAppearance and
// endAppearance stop at the controller itself, and the container has to drive its children through
// beginAppearanceTransition and endAppearanceTransition.
bool forwards(UIViewController* vc) { return objc::send(vc, UIViewController::sel::shouldAutomaticallyForwardAppearanceMethods); }

// Lays out the whole window the controller's view is in, not just that view. Does nothing when the
// view is not loaded or is in no window, and never loads it.
void UIViewController::Impl::layoutWindowOf(UIViewController* vc) {
    if (!VCState::view_(vc)) return;
    if (UIWindow* w = VCState::view_(vc)->windowValue()) objc::send(static_cast<UIView*>(w), UIView::sel::layoutIfNeeded);
}

// The guide of topLayoutGuide/bottomLayoutGuide: made on first request, added to the view and tied
// to its top (bottom) and its safe area's top (bottom).
UILayoutGuide* UIViewController::Impl::layoutSupportGuide(UIViewController* self, bool top) {
    // A reference into the controller's state, so the assignment below is what stores the guide.
    // Later requests return the same object, which keeps constraints a caller has made against it
    // valid.
    Ref<UILayoutGuide>& slot = top ? VCState::topGuide_(self) : VCState::bottomGuide_(self);
    if (slot) return slot.get();
    // Goes through the accessor, so asking for a guide loads the view if it is not there yet.
    UIView* view = self->view();
    slot = ref_cast<UILayoutGuide>(UILayoutGuide::alloc()->init());
    slot->setIdentifier(top ? "_UIViewControllerTopLayoutGuide"_ns : "_UIViewControllerBottomLayoutGuide"_ns);
    if (!view) return slot.get();
    // The guide has to belong to the view before the constraints below are activated: Auto Layout
    // needs the items of a constraint to share a view hierarchy.
    view->addLayoutGuide(slot);
    UILayoutGuide* safe = view->safeAreaLayoutGuide();
    using A = NSLayoutAnchor::sel;
    Ref<NSArray> cs;
    // The guide fills the strip between the view's edge and the safe area. With a safe area
    // starting 44 points below the view's top, the top guide runs from 0 to 44 and is 44 high;
    // with no inset its height is 0. Leading and trailing give it the view's full width.
    if (top)
        cs = NSArray::of(objc::send(slot->topAnchor(), A::constraintEqualToAnchor, view->topAnchor()),
                         objc::send(slot->bottomAnchor(), A::constraintEqualToAnchor, safe->topAnchor()),
                         objc::send(slot->leadingAnchor(), A::constraintEqualToAnchor, view->leadingAnchor()),
                         objc::send(slot->trailingAnchor(), A::constraintEqualToAnchor, view->trailingAnchor()));
    else
        cs = NSArray::of(objc::send(slot->bottomAnchor(), A::constraintEqualToAnchor, view->bottomAnchor()),
                         objc::send(slot->topAnchor(), A::constraintEqualToAnchor, safe->bottomAnchor()),
                         objc::send(slot->leadingAnchor(), A::constraintEqualToAnchor, view->leadingAnchor()),
                         objc::send(slot->trailingAnchor(), A::constraintEqualToAnchor, view->trailingAnchor()));
    NSLayoutConstraint::activateConstraints(cs);
    return slot.get();
}

// Appearance machinery ----------------------------------------------------------------------------

void UIViewController::Impl::beginAppearance(UIViewController* vc, bool appearing, bool animated) {
    if (!vc) return;
    // Callbacks run foreign code that may drop the last other reference to the controller, for
    // example by removing it from its parent, so it is held until the end of the call.
    Ref<UIViewController> keep(vc);
    int st = VCState::appearState_(vc);
    if (appearing) {
        // Only a controller that is gone or going can start to appear. A second begin in the same
        // direction ends here, without callbacks and without reaching the children again.
        if (st == UIViewControllerAppearing || st == UIViewControllerAppeared) return;
        // The state changes before any message is sent. Loading the view or viewWillAppear may
        // lead back here, and such a nested call then finds Appearing and returns instead of
        // sending the callback twice. It also means that a viewDidLoad set off by the next step
        // already sees the Appearing state.
        VCState::appearState_(vc) = UIViewControllerAppearing;
        VCState::appearAnimated_(vc) = animated;
        objc::send(vc, UIViewController::sel::view);  // loads the view first, as the platform does
        objc::send(vc, UIViewController::sel::viewWillAppear, animated);
    } else {
        // A controller that never appeared is still Disappeared, so it gets no viewWillDisappear.
        // This is also what lets a root change begin the old root's disappearance before the
        // window swaps the views and ask for it again afterwards: the second request finds
        // Disappearing.
        if (st == UIViewControllerDisappearing || st == UIViewControllerDisappeared) return;
        VCState::appearState_(vc) = UIViewControllerDisappearing;
        VCState::appearAnimated_(vc) = animated;
        objc::send(vc, UIViewController::sel::viewWillDisappear, animated);
    }
    if (!forwards(vc)) return;
    // The list is copied with its references because a child's callback may add or remove
    // children, which would invalidate an iterator over the live vector.
    std::vector<Ref<UIViewController>> children = VCState::children_(vc);
    // The parent has had its callback by now, so the order is parent first, then children, at each
    // level. Children whose view is outside the parent's view are passed over, as are those marked
    // appearanceManaged_.
    for (auto& c : children)
        if (childViewShown(vc, c.get()) && !VCState::appearanceManaged_(c.get())) beginAppearance(c.get(), appearing, animated);
}

// Finishes whatever transition the controller is in at the moment of the call, not the one the
// caller began. If a window shows and hides before the queued blocks run, the state goes
// Appearing, then Disappearing; the first block sends viewDidDisappear and the second finds
// Disappeared and does nothing.
void UIViewController::Impl::endAppearance(UIViewController* vc) {
    if (!vc) return;
    Ref<UIViewController> keep(vc);
    int st = VCState::appearState_(vc);
    if (st == UIViewControllerAppearing) {
        // Set before viewDidAppear so that code in the callback sees the finished state and a
        // nested endAppearance returns. The animated flag is the one beginAppearance stored, which
        // gives both callbacks of a transition the same value.
        VCState::appearState_(vc) = UIViewControllerAppeared;
        objc::send(vc, UIViewController::sel::viewDidAppear, VCState::appearAnimated_(vc));
        // A controller that can be first responder becomes it once it shows, unless something else
        // is (so its input accessory view comes up at the bottom of the screen).
        if (!UIResponder::currentFirstResponder() && objc::send(vc, UIResponder::sel::canBecomeFirstResponder))
            objc::send(vc, UIResponder::sel::becomeFirstResponder);
    } else if (st == UIViewControllerDisappearing) {
        VCState::appearState_(vc) = UIViewControllerDisappeared;
        // Input focus is given up before viewDidDisappear. Only the controller itself is tested
        // here; a text field inside its view that is first responder is not touched by this line.
        if (UIResponder::currentFirstResponder() == vc) objc::send(vc, UIResponder::sel::resignFirstResponder);
        objc::send(vc, UIViewController::sel::viewDidDisappear, VCState::appearAnimated_(vc));
    } else {
        // No transition is open, so there is nothing to end. The children are not visited either.
        return;
    }
    if (!forwards(vc)) return;
    std::vector<Ref<UIViewController>> children = VCState::children_(vc);
    // Children are chosen by their own open transition, without asking childViewShown again, so
    // where the child's view is now does not decide whether its callback comes.
    for (auto& c : children)
        if (VCState::inTransition(c.get())) endAppearance(c.get());
}

// The controllers of a window that show: the root and the presented chain above it, from the last
// full-screen presentation up.
std::vector<Ref<UIViewController>> UIViewController::Impl::shownChain(UIViewController* root) {
    // For a root R that presents F full screen, which in turn presents a sheet S, the chain grows
    // to [R], is emptied at F and becomes [F], then ends as [F, S]. If F's style leaves its
    // presenter in place, the result is [R, F, S].
    std::vector<Ref<UIViewController>> chain;
    for (UIViewController* v = root; v; v = VCState::presented_(v).get()) {
        // The root itself never clears the chain, because it has no presenter in this window to
        // cover. Clearing comes before the append, so the covering controller stays in the list
        // and those under it go.
        if (v != root && VCState::presentationController_(v) && uikit::styleRemovesPresenter(VCState::presentationController_(v)->styleValue()))
            chain.clear();
        chain.emplace_back(v);
    }
    return chain;
}

// The blocks that end transitions keep the window alive: it is laid out there, and the controllers'
// views point at it.
void UIViewController::Impl::windowRootWillShow(UIWindow* window, UIViewController* root) {
    if (!root) return;
    // The chain is computed once and captured below, so the same controllers are begun and ended
    // even if a presentation changes in between. The captured references also keep them alive
    // until the block has run.
    auto chain = shownChain(root);
    bool any = false;
    for (auto& v : chain) {
        // Has to be read before beginAppearance, which moves the state on to Appearing. It records
        // whether at least one controller really starts to appear.
        any = any || VCState::appearState_(v) == UIViewControllerDisappeared || VCState::appearState_(v) == UIViewControllerDisappearing;
        beginAppearance(v.get(), true, false);
    }
    // With the whole chain already appearing or appeared, no "did" callbacks are owed by this
    // call, so no block is queued and no extra layout is done.
    if (!any) return;
    uikit::afterTransition([chain, keep = Ref<UIWindow>(window)] {
        // Layout runs before the callbacks so that viewDidAppear sees final frames. One pass is
        // enough for the chain, since layoutWindowOf lays out the whole window of its first
        // controller.
        if (!chain.empty()) layoutWindowOf(chain.front().get());
        for (auto& v : chain) endAppearance(v.get());
    });
}

// Mirror of windowRootWillShow, but from the top down: for a chain [F, S], S hears before F both
// in the "will" and in the "did" callbacks. The block is queued without checking whether anything
// began, since endAppearance ignores controllers that are in no transition.
void UIViewController::Impl::windowRootWillHide(UIWindow* window, UIViewController* root) {
    if (!root) return;
    auto chain = shownChain(root);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) beginAppearance(it->get(), false, false);
    uikit::afterTransition([chain, keep = Ref<UIWindow>(window)] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) endAppearance(it->get());
    });
}

// Swaps appearance between two roots of a visible window; either may be null when a window gets
// its first root or loses its last. Only the roots are begun here, together with the children they
// forward to, not the controllers they present.
void UIViewController::Impl::windowRootDidChange(UIWindow* window, UIViewController* oldRoot,
                                                 UIViewController* newRoot) {
    if (oldRoot == newRoot) return;
    // A null window counts as not visible, so only the old root is dealt with in that case.
    bool visible = window && !window->isHidden();
    if (!visible) {
        // A hidden window's old root leaves at once, without callbacks if it never appeared.
        if (oldRoot && VCState::appearState_(oldRoot) != UIViewControllerDisappeared) windowRootWillHide(window, oldRoot);
        return;
    }
    // The old root may have lost its last owner when the window took the new one. These
    // references, copied into the block, keep both alive until their "did" callbacks are sent.
    Ref<UIViewController> o(oldRoot), n(newRoot);
    // The old root's viewWillDisappear comes before the new root's viewWillAppear, and the block
    // keeps the same order for the "did" callbacks. When the caller has already begun the old
    // root's disappearance, this call returns at its state check.
    if (o) beginAppearance(o.get(), false, false);
    if (n) beginAppearance(n.get(), true, false);
    uikit::afterTransition([o, n, keep = Ref<UIWindow>(window)] {
        if (n) layoutWindowOf(n.get());
        if (o) endAppearance(o.get());
        if (n) endAppearance(n.get());
    });
}

// The link from view to controller is the view's delegate, set by setView. Null comes back for a
// null view, for a view that is no controller's root view, and for a delegate of some other class.
// The result is a plain pointer, so callers that send messages through it take their own
// reference.
UIViewController* UIViewController::Impl::viewControllerForView(UIView* view) {
    if (!view) return nullptr;
    Ref<NSObject> d = view->viewDelegateValue(uikit::key);
    return asVC(d.get());
}

// Returns false with zeroed insets when the view has no controller, so the caller can keep the
// view's own safe area. With an overlay top of 44 and an additional top of 10, the safeAreaInsets
// wrapper compares 54 with the top inset the view already has and takes the larger. Either output
// pointer may be null.
bool UIViewController::Impl::controllerSafeAreaAdjustments(UIView* view, UIEdgeInsets* overlay,
                                                           UIEdgeInsets* additional) {
    UIViewController* vc = viewControllerForView(view);
    if (!vc) {
        if (overlay) *overlay = {};
        if (additional) *additional = {};
        return false;
    }
    // Both values are asked for by message, so a subclass that overrides either getter changes the
    // safe area of its view.
    if (overlay) *overlay = objc::send(vc, UIViewController::sel::_contentOverlayInsets);
    if (additional) *additional = objc::send(vc, UIViewController::sel::additionalSafeAreaInsets);
    return true;
}

namespace uikit {

// Despite its name it watches no animation: the block is queued on the main queue and runs after
// the code now running there has returned. This gives the caller time to finish installing views
// between the "will" and the "did" callbacks. Blocks run in the order they were queued, which the
// begin and end pairs rely on.
void afterTransition(std::function<void()> block) {
    dispatch_async(dispatch_get_main_queue(), [block = std::move(block)] { block(); });
}

// The toolkit's appearance machinery, for the other files and the library (bodies in UIViewController::Impl).
using Machinery = UIViewController::Impl;
void beginAppearance(UIViewController* vc, bool appearing, bool animated) {
    Machinery::beginAppearance(vc, appearing, animated);
}
void endAppearance(UIViewController* vc) { Machinery::endAppearance(vc); }
void windowRootWillShow(UIWindow* window, UIViewController* root) { Machinery::windowRootWillShow(window, root); }
void windowRootWillHide(UIWindow* window, UIViewController* root) { Machinery::windowRootWillHide(window, root); }
void windowRootDidChange(UIWindow* window, UIViewController* oldRoot, UIViewController* newRoot) {
    Machinery::windowRootDidChange(window, oldRoot, newRoot);
}
UIViewController* viewControllerForView(UIView* view) { return Machinery::viewControllerForView(view); }
bool controllerSafeAreaAdjustments(UIView* view, UIEdgeInsets* overlay, UIEdgeInsets* additional) {
    return Machinery::controllerSafeAreaAdjustments(view, overlay, additional);
}

}  // namespace uikit

// The window's part: roots appear when their window shows and disappear when it hides. The window
// posts these notifications as it changes visibility.
OBJC_CATEGORY_LOAD(UIViewController, WindowAppearance) {
    auto* center = NSNotificationCenter::defaultCenter();
    // The null object means notifications from every window are heard, not those of one. The root
    // is looked up when the notification arrives, so a root set while the window was hidden is the
    // one that appears.
    center->addObserverForName(UIWindowDidBecomeVisibleNotification, nullptr, nullptr, [](NSNotification* n) {
        auto* w = dynamic_cast<UIWindow*>(n->object());
        // The cast yields null for an object that is not a UIWindow, or for none at all, and the
        // notification is then ignored.
        if (!w) return;
        uikit::windowRootWillShow(w, asVC(w->rootViewControllerValue()));
    });
    center->addObserverForName(UIWindowDidBecomeHiddenNotification, nullptr, nullptr, [](NSNotification* n) {
        auto* w = dynamic_cast<UIWindow*>(n->object());
        if (!w) return;
        uikit::windowRootWillHide(w, asVC(w->rootViewControllerValue()));
    });
}

// The class -----------------------------------------------------------------------------------------

Ref<UIViewController> UIViewController::initWithCoder(NSCoder* coder) { return objc::send(this, sel::initWithCoder, coder); }
// Sends the message instead of reading view_, so the first call loads the view and a subclass's
// own getter is respected.
UIView* UIViewController::view() {
    Ref<UIView> v = objc::send(this, sel::view);
    return v.get();  // kept by the controller
}
UINavigationController* UIViewController::navigationController() { return objc::send(this, sel::navigationController); }
Ref<UINavigationItem> UIViewController::navigationItem() { return objc::send(this, sel::navigationItem); }
Ref<UIPresentationController> UIViewController::presentationController() {
    return objc::send(this, sel::presentationController);
}

UIViewController::UIViewController() = default;
// A screen that goes gives its pages back. glibc raises the size from which it maps blocks of their
// own to that of each mapped block freed (up to 32 MB), so once a process has drawn a few frames its
// layer bitmaps, decoded video frames and rendered animations come from the heap, and what they leave
// when freed stays resident between the small objects made meanwhile: a screen opened and left grew
// the app by 80 to 400 KB a visit while its live objects did not grow. (Mapping every large block
// instead made drawing up to several times slower: each bitmap's pages are then faulted in anew.)
// So when a controller whose view was made goes, the allocator's free pages are given back once the
// main run loop has nothing left to run: after its views, their bitmaps and what their going set off
// have been freed, one pass for all the screens that went meanwhile.
UIViewController::~UIViewController() {
    // The body runs before the members are destroyed, so view_ still tells whether a view was
    // made, while the views themselves are freed only afterwards. That is why the pass is asked
    // for here and left for later. Controllers that never loaded a view ask for none.
    if (view_) objc::memory::givePagesBackWhenIdle();
}

// ---- bodies of UIViewController::Impl
Ref<NSObject> UIViewController::Impl::init(UIViewController* self) {
    // Sent as a message so that a subclass which overrides only the nib initialiser is still set
    // up when created with a plain init.
    return objc::send(self, UIViewController::sel::initWithNibName_bundle, nullptr, nullptr);
}

Ref<UIViewController> UIViewController::Impl::initWithNibName_bundle(UIViewController* self, NSString* name, NSBundle* bundle) {
    Ref<NSObject> me = objc::sendSuper(self, UIViewController::class_(), NSObject::sel::init);
    if (!me) return nullptr;
    self->nibName_ = name;
    self->nibBundle_ = bundle;
    return Ref<UIViewController>(self);
}

// Restores the archived settings that are present. A null coder leaves the object as a plain init
// would.
Ref<UIViewController> UIViewController::Impl::initWithCoder(UIViewController* self, NSCoder* coder) {
    Ref<NSObject> me = objc::sendSuper(self, UIViewController::class_(), NSObject::sel::init);
    if (!me) return nullptr;
    if (coder) {
        // Each key is tested before it is decoded, because decoding an absent key would give nil,
        // 0 or false and overwrite the member's initial value. An archive without a presentation
        // style, for instance, keeps the style the controller starts with.
        if (objc::send(coder, NSCoder::sel::containsValueForKey, "UITitle"_ns))
            self->title_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UITitle"_ns));
        if (objc::send(coder, NSCoder::sel::containsValueForKey, "UINibName"_ns))
            self->nibName_ = ref_cast<NSString>(objc::send(coder, NSCoder::sel::decodeObjectForKey, "UINibName"_ns));
        if (objc::send(coder, NSCoder::sel::containsValueForKey, "UIModalPresentationStyle"_ns))
            self->modalPresentationStyle_ = objc::send(coder, NSCoder::sel::decodeIntegerForKey, "UIModalPresentationStyle"_ns);
        if (objc::send(coder, NSCoder::sel::containsValueForKey, "UIDefinesPresentationContext"_ns))
            self->definesPresentationContext_ =
                objc::send(coder, NSCoder::sel::decodeBoolForKey, "UIDefinesPresentationContext"_ns);
    }
    return Ref<UIViewController>(self);
}

Ref<NSString> UIViewController::Impl::nibName(UIViewController* self) { return self->nibName_; }

Ref<NSObject> UIViewController::Impl::nibBundle(UIViewController* self) { return self->nibBundle_; }

Ref<UIView> UIViewController::Impl::view(UIViewController* self) {
    // Loads only when there is no view and no load is running. If loadView itself asks for the
    // view, the flag stops it from recursing and it gets what is stored so far, which may be null.
    // A view assigned earlier through setView skips the whole block, so no viewDidLoad is sent for
    // it.
    if (!self->view_ && !self->loadingView_) {
        Ref<UIViewController> keep(self);
        self->loadingView_ = true;
        // An exception from loadView must clear the flag on its way out; otherwise later requests
        // would skip loading and return null for good.
        try {
            objc::send(self, UIViewController::sel::loadView);
        } catch (...) {
            self->loadingView_ = false;
            throw;
        }
        self->loadingView_ = false;
        // Sent after the flag is cleared and the view stored, so viewDidLoad can use the view
        // freely. If loadView set no view the callback is left out, and the next request tries to
        // load again.
        if (self->view_) objc::send(self, UIViewController::sel::viewDidLoad);
    }
    return self->view_;
}

// Stores the view and moves the delegate link that viewControllerForView follows. Passing null
// drops the view, so the next request for it runs loadView and viewDidLoad again.
void UIViewController::Impl::setView(UIViewController* self, UIView* view) {
    if (self->view_.get() == view) return;
    // The old view's delegate is cleared only while it still names this controller. If another
    // controller has taken the view over in the meantime, its link must stay.
    if (self->view_ && uikit::viewControllerForView(self->view_) == self) self->view_->setViewDelegate(nullptr);
    self->view_ = view;
    if (view) view->setViewDelegate(self);
}

Ref<UIView> UIViewController::Impl::viewIfLoaded(UIViewController* self) { return self->view_; }

bool UIViewController::Impl::isViewLoaded(UIViewController* self) { return bool(self->view_); }

// Default for controllers that do not build their own view: a plain view the size of the screen,
// or of the fallback size when there is no main screen. The flexible width and height let it
// follow its container afterwards.
void UIViewController::Impl::loadView(UIViewController* self) {
    CGRect r = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds() : CGRect{CGPointZero, uikit::kFallbackScreenSize};
    Ref<UIView> v = UIView::alloc()->initWithFrame(r);
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Installing it through the setter sets the delegate as well; writing view_ directly would
    // leave the view without a way back to its controller.
    objc::send(self, UIViewController::sel::setView, v.get());
}

// Asking for the view is what loads it; the result is dropped.
void UIViewController::Impl::loadViewIfNeeded(UIViewController* self) { objc::send(self, UIViewController::sel::view); }

void UIViewController::Impl::viewDidLoad(UIViewController*) {}

void UIViewController::Impl::viewWillAppear(UIViewController*, bool) {}

void UIViewController::Impl::viewDidAppear(UIViewController*, bool) {}

void UIViewController::Impl::viewWillDisappear(UIViewController*, bool) {}

void UIViewController::Impl::viewDidDisappear(UIViewController*, bool) {}

void UIViewController::Impl::viewWillLayoutSubviews(UIViewController*) {}

void UIViewController::Impl::viewDidLayoutSubviews(UIViewController*) {}

void UIViewController::Impl::viewSafeAreaInsetsDidChange(UIViewController*) {}

void UIViewController::Impl::viewLayoutMarginsDidChange(UIViewController*) {}

void UIViewController::Impl::traitCollectionDidChange(UIViewController*, UITraitCollection*) {}

Ref<UITraitCollection> UIViewController::Impl::traitCollection(UIViewController* self) {
    // The loaded view's traits win because they can differ from the global ones. Without a view
    // the current collection is used, so asking for traits does not load the view.
    if (self->view_) return objc::send(self->view_.get(), UIView::sel::traitCollection);
    return UITraitCollection::currentTraitCollection();
}

bool UIViewController::Impl::shouldAutomaticallyForwardAppearanceMethods(UIViewController*) { return true; }

// Entry point for containers that forward appearance themselves. It uses the same state as the
// toolkit's own transitions, so each begin needs a matching endAppearanceTransition: until then
// the controller stays Appearing or Disappearing and its "did" callback is not sent.
void UIViewController::Impl::beginAppearanceTransition_animated(UIViewController* self, bool appearing, bool animated) {
    uikit::beginAppearance(self, appearing, animated);
}

void UIViewController::Impl::endAppearanceTransition(UIViewController* self) { uikit::endAppearance(self); }

int UIViewController::Impl::_appearState(UIViewController* self) { return self->appearState_; }

Ref<UIResponder> UIViewController::Impl::nextResponder(UIViewController* self) {
    // Reads view_ directly, so walking the responder chain never loads a view. A view that is
    // loaded but has no superview falls through to the parent and then to the presenter; with
    // neither, the chain ends here.
    if (self->view_ && self->view_->superviewValue()) return Ref<UIResponder>(self->view_->superviewValue());
    if (Ref<UIViewController> p = self->parent_.lock()) return Ref<UIResponder>(p.get());
    if (Ref<UIViewController> p = self->presenting_.lock()) return Ref<UIResponder>(p.get());
    return nullptr;
}

Ref<NSString> UIViewController::Impl::title(UIViewController* self) { return self->title_; }

void UIViewController::Impl::setTitle(UIViewController* self, NSString* t) {
    // Copied so that later changes to a mutable string passed in do not alter the title.
    self->title_ = t ? ref_cast<NSString>(t->copy()) : nullptr;
    // The message creates the navigation item if there is none yet. The tab bar item below is only
    // updated when it already exists.
    objc::send(objc::send(self, UIViewController::sel::navigationItem), UINavigationItem::sel::setTitle, self->title_.get());
    if (self->tabBarItem_) objc::send(self->tabBarItem_.get(), UIBarItem::sel::setTitle, self->title_.get());
}

// Made on first request with the title held at that moment; later changes reach it through
// setTitle.
Ref<UINavigationItem> UIViewController::Impl::navigationItem(UIViewController* self) {
    if (!self->navigationItem_) {
        self->navigationItem_ = objc::init(UINavigationItem::alloc(), UINavigationItem::sel::initWithTitle,
                                           self->title_.get());
    }
    return self->navigationItem_;
}

// Lets a caller look at the item without creating one, unlike navigationItem.
Ref<UINavigationItem> UIViewController::Impl::_existingNavigationItem(UIViewController* self) { return self->navigationItem_; }

Ref<UIBarButtonItem> UIViewController::Impl::editButtonItem(UIViewController* self) {
    if (!self->editButtonItem_) {
        // The first title follows the current editing state. The button sends _toggleEditing to
        // this controller, and setEditing_animated keeps it up to date from then on.
        self->editButtonItem_ = UIBarButtonItem::itemWithTitle(self->editing_ ? "Done"_ns : "Edit"_ns,
                                                               UIBarButtonItemStylePlain, self, UIViewController::sel::_toggleEditing);
    }
    return self->editButtonItem_;
}

void UIViewController::Impl::_toggleEditing(UIViewController* self, id) {
    // Goes through the message so that a subclass's setEditing override hears taps on the button
    // too.
    objc::send(self, UIViewController::sel::setEditing_animated, !self->editing_, true);
}

Ref<NSArray> UIViewController::Impl::toolbarItems(UIViewController* self) { return self->toolbarItems_; }

void UIViewController::Impl::setToolbarItems(UIViewController* self, NSArray* items) {
    objc::send(self, UIViewController::sel::setToolbarItems_animated, items, false);
}

void UIViewController::Impl::setToolbarItems_animated(UIViewController* self, NSArray* items, bool) { self->toolbarItems_ = items; }

bool UIViewController::Impl::isEditing(UIViewController* self) { return self->editing_; }

// Passes on to the animated form, so a subclass needs to override only that one to hear of both.
void UIViewController::Impl::setEditing(UIViewController* self, bool e) { objc::send(self, UIViewController::sel::setEditing_animated, e, false); }

void UIViewController::Impl::setEditing_animated(UIViewController* self, bool e, bool) {
    self->editing_ = e;
    // An edit button that was never asked for is not created here; editButtonItem reads editing_
    // when it makes one.
    if (self->editButtonItem_) {
        self->editButtonItem_->setTitle(e ? "Done"_ns : "Edit"_ns);
        self->editButtonItem_->setStyleValue(e ? UIBarButtonItemStyleDone : UIBarButtonItemStylePlain, uikit::key);
        self->editButtonItem_->shownValuesChanged(uikit::key);  // the shown button takes the new style too
    }
}

UIViewController* UIViewController::Impl::parentViewController(UIViewController* self) {
    Ref<UIViewController> parent = self->parent_.lock();
    return parent.get();  // borrowed, as the platform's weak parent is
}

Ref<NSArray> UIViewController::Impl::childViewControllers(UIViewController* self) {
    // Callers get an array of their own, so adding or removing children while they loop over it
    // does not disturb them.
    NSArray::Items items(self->children_.begin(), self->children_.end());
    return NSArray::arrayWithVector(std::move(items));
}

// Links the child in this order: leave the old parent, willMove, then the list and the back link.
// As in UIKit, didMoveToParentViewController is not sent here; the container sends it once the
// child's view is in place. Null is ignored, and a controller added to itself raises an exception.
void UIViewController::Impl::addChildViewController(UIViewController* self, UIViewController* child) {
    if (!child || child == self) {
        if (child == self)
            NSException::raise(NSInvalidArgumentException, "child view controller:%@ should not be the parent",
                               static_cast<id>(child));
        return;
    }
    // Adding a child a second time changes nothing, so it appears once in children_ and gets no
    // second willMove.
    if (child->parent_.lock() == self) return;
    // The old parent's list may hold the only reference to the child, and leaving that parent
    // erases it. This one carries the child over until the new list has it.
    Ref<UIViewController> keep(child);
    if (child->parent_.lock()) objc::send(child, UIViewController::sel::removeFromParentViewController);
    objc::send(child, UIViewController::sel::willMoveToParentViewController, self);
    self->children_.emplace_back(child);
    child->parent_ = self;
}

// Undoes addChildViewController and does nothing without a parent. As in UIKit,
// willMoveToParentViewController with null is not sent from here but is left to the container,
// before the call.
void UIViewController::Impl::removeFromParentViewController(UIViewController* self) {
    Ref<UIViewController> parent = self->parent_.lock();
    if (!parent) return;
    // Erasing the list entry may release the last reference to this controller, which is still
    // needed for the callback below.
    Ref<UIViewController> keep(self);
    auto& cs = parent->children_;
    for (auto it = cs.begin(); it != cs.end(); ++it)
        if (it->get() == self) {
            cs.erase(it);
            break;
        }
    self->parent_ = nullptr;
    // Sent after both sides of the link are gone, so parentViewController already answers null
    // inside the callback.
    objc::send(self, UIViewController::sel::didMoveToParentViewController, nullptr);
}

void UIViewController::Impl::willMoveToParentViewController(UIViewController*, UIViewController*) {}

void UIViewController::Impl::didMoveToParentViewController(UIViewController*, UIViewController*) {}

UINavigationController* UIViewController::Impl::navigationController(UIViewController* self) {
    // Finds the nearest navigation controller above this one. The search starts at the parent, so
    // a navigation controller does not answer itself. The loop holds a reference to each ancestor
    // while it looks at it, because the parent links are weak.
    for (Ref<UIViewController> p = self->parent_.lock(); p; p = p->parent_.lock())
        if (objc::isKindOf(p.get(), UINavigationController::class_())) return static_cast<UINavigationController*>(p.get());
    return nullptr;
}

bool UIViewController::Impl::isMovingToParentViewController(UIViewController* self) { return self->movingToParent_; }

bool UIViewController::Impl::isMovingFromParentViewController(UIViewController* self) { return self->movingFromParent_; }

void UIViewController::Impl::showViewController_sender(UIViewController* self, UIViewController* vc, id) {
    // Pushes when there is a navigation controller among the ancestors and presents modally
    // otherwise, animated in both cases and with an empty completion for the second.
    if (UINavigationController* nav = objc::send(self, UIViewController::sel::navigationController)) {
        objc::send(nav, UINavigationController::sel::pushViewController_animated, vc, true);
        return;
    }
    objc::send(self, UIViewController::sel::presentViewController_animated_completion, vc, true, UIViewController::Completion());
}

long UIViewController::Impl::preferredStatusBarStyle(UIViewController*) { return UIStatusBarStyleDefault; }

bool UIViewController::Impl::prefersStatusBarHidden(UIViewController*) { return false; }

unsigned long UIViewController::Impl::supportedInterfaceOrientations(UIViewController* self) {
    Ref<UITraitCollection> traits = objc::send(self, UIViewController::sel::traitCollection);
    // A pad may turn every way; other idioms leave out upside down. Missing traits count as not a
    // pad.
    bool pad = traits && traits->values().userInterfaceIdiom == UIUserInterfaceIdiomPad;
    return pad ? UIInterfaceOrientationMaskAll : UIInterfaceOrientationMaskAllButUpsideDown;
}

void UIViewController::Impl::setNeedsStatusBarAppearanceUpdate(UIViewController*) {}

// Null means, as in UIKit, that this controller's own preference counts rather than a child's.
UIViewController* UIViewController::Impl::childViewControllerForStatusBarStyle(UIViewController*) { return nullptr; }

UIViewController* UIViewController::Impl::childViewControllerForStatusBarHidden(UIViewController*) { return nullptr; }

UIEdgeInsets UIViewController::Impl::additionalSafeAreaInsets(UIViewController* self) { return self->additionalSafeAreaInsets_; }

void UIViewController::Impl::setAdditionalSafeAreaInsets(UIViewController* self, UIEdgeInsets i) {
    // Setting equal insets asks for no layout, so a value can be set again on each layout pass
    // without starting another.
    if (self->additionalSafeAreaInsets_ == i) return;
    self->additionalSafeAreaInsets_ = i;
    if (self->view_) self->view_->setNeedsLayout();
}

UIEdgeInsets UIViewController::Impl::_contentOverlayInsets(UIViewController* self) { return self->contentOverlayInsets_; }

// The insets a container's bars lay over this view. They are kept apart from
// additionalSafeAreaInsets so that the container and the app can each change their own;
// controllerSafeAreaAdjustments hands out both.
void UIViewController::Impl::_setContentOverlayInsets(UIViewController* self, UIEdgeInsets i) {
    if (self->contentOverlayInsets_ == i) return;
    self->contentOverlayInsets_ = i;
    if (self->view_) self->view_->setNeedsLayout();
}

unsigned long UIViewController::Impl::edgesForExtendedLayout(UIViewController* self) { return self->edgesForExtendedLayout_; }

void UIViewController::Impl::setEdgesForExtendedLayout(UIViewController* self, unsigned long e) {
    self->edgesForExtendedLayout_ = e;
    // The parent's view is marked and not this controller's own, since it is the container that
    // places the child in relation to its bars. Nothing happens while the parent has no view
    // loaded.
    if (Ref<UIViewController> p = self->parent_.lock(); p && p->view_) p->view_->setNeedsLayout();
}

bool UIViewController::Impl::extendedLayoutIncludesOpaqueBars(UIViewController* self) {
    return self->extendedLayoutIncludesOpaqueBars_;
}

void UIViewController::Impl::setExtendedLayoutIncludesOpaqueBars(UIViewController* self, bool b) {
    self->extendedLayoutIncludesOpaqueBars_ = b;
}

bool UIViewController::Impl::viewRespectsSystemMinimumLayoutMargins(UIViewController*) { return true; }

NSDirectionalEdgeInsets UIViewController::Impl::systemMinimumLayoutMargins(UIViewController*) {
    // The fields are top, leading, bottom, trailing: 16 points at the sides and none above or
    // below.
    return NSDirectionalEdgeInsets{0, 16, 0, 16};
}

long UIViewController::Impl::overrideUserInterfaceStyle(UIViewController* self) { return self->overrideUserInterfaceStyle_; }

void UIViewController::Impl::setOverrideUserInterfaceStyle(UIViewController* self, long s) { self->overrideUserInterfaceStyle_ = s; }

CGSize UIViewController::Impl::preferredContentSize(UIViewController* self) { return self->preferredContentSize_; }

void UIViewController::Impl::setPreferredContentSize(UIViewController* self, CGSize s) { self->preferredContentSize_ = s; }

// May load the view, because layoutSupportGuide needs one to attach the guide to; _topLayoutGuide
// below does not.
UILayoutGuide* UIViewController::Impl::topLayoutGuide(UIViewController* self) { return layoutSupportGuide(self, true); }

UILayoutGuide* UIViewController::Impl::bottomLayoutGuide(UIViewController* self) { return layoutSupportGuide(self, false); }

// The private keys answer the guide once made, and make none.
UILayoutGuide* UIViewController::Impl::_topLayoutGuide(UIViewController* self) { return VCState::topGuide_(self).get(); }

UILayoutGuide* UIViewController::Impl::_bottomLayoutGuide(UIViewController* self) { return VCState::bottomGuide_(self).get(); }

void UIViewController::Impl::registerLoadingAndAppearance(Class cls) {
    // Initialisers: init sends initWithNibName:nil bundle:nil; both designated initialisers run the
    // responder's init first.
    objc::methods(cls, {
        OBJC_METHOD(init),
        OBJC_METHOD(initWithNibName_bundle),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(nibName),
        OBJC_METHOD(nibBundle),
        // The view.
        OBJC_METHOD(view),
        OBJC_METHOD(setView),
        OBJC_METHOD(viewIfLoaded),
        OBJC_METHOD(isViewLoaded),
        OBJC_METHOD(loadView),
        OBJC_METHOD(loadViewIfNeeded),
        OBJC_METHOD(viewDidLoad),
        // Callbacks: the base implementations do nothing; forwarding to children is the toolkit's.
        OBJC_METHOD(viewWillAppear),
        OBJC_METHOD(viewDidAppear),
        OBJC_METHOD(viewWillDisappear),
        OBJC_METHOD(viewDidDisappear),
        OBJC_METHOD(viewWillLayoutSubviews),
        OBJC_METHOD(viewDidLayoutSubviews),
        OBJC_METHOD(viewSafeAreaInsetsDidChange),
        OBJC_METHOD(viewLayoutMarginsDidChange),
        OBJC_METHOD(traitCollectionDidChange),
        OBJC_METHOD(traitCollection),
        OBJC_METHOD(shouldAutomaticallyForwardAppearanceMethods),
        OBJC_METHOD(beginAppearanceTransition_animated),
        OBJC_METHOD(endAppearanceTransition),
        OBJC_METHOD(_appearState),
    });
}

// Second half of the method table, split from the first only by subject. A body added to Impl also
// needs its entry in one of the two lists to be reachable by message.
void UIViewController::Impl::registerItemsAndContainment(Class cls) {
    objc::methods(cls, {
        // Responder chain: the view's superview, else the parent, else the presenter.
        OBJC_METHOD(nextResponder),
        // Title and items: setting the title also sets the navigation item's.
        OBJC_METHOD(title),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(navigationItem),
        OBJC_METHOD(_existingNavigationItem),
        OBJC_METHOD(editButtonItem),
        OBJC_METHOD(_toggleEditing),
        OBJC_METHOD(toolbarItems),
        OBJC_METHOD(setToolbarItems),
        OBJC_METHOD(setToolbarItems_animated),
        OBJC_METHOD(isEditing),
        OBJC_METHOD(setEditing),
        OBJC_METHOD(setEditing_animated),
        // Containment.
        OBJC_METHOD(parentViewController),
        OBJC_METHOD(childViewControllers),
        OBJC_METHOD(addChildViewController),
        OBJC_METHOD(removeFromParentViewController),
        OBJC_METHOD(willMoveToParentViewController),
        OBJC_METHOD(didMoveToParentViewController),
        OBJC_METHOD(navigationController),
        OBJC_METHOD(isMovingToParentViewController),
        OBJC_METHOD(isMovingFromParentViewController),
        OBJC_METHOD(showViewController_sender),
        // Status bar.
        OBJC_METHOD(preferredStatusBarStyle),
        OBJC_METHOD(prefersStatusBarHidden),
        OBJC_METHOD(setNeedsStatusBarAppearanceUpdate),
        OBJC_METHOD(childViewControllerForStatusBarStyle),
        OBJC_METHOD(childViewControllerForStatusBarHidden),
        OBJC_METHOD(supportedInterfaceOrientations),
        // Layout values. Additional insets and the container's overlay feed the view's safe area.
        OBJC_METHOD(additionalSafeAreaInsets),
        OBJC_METHOD(setAdditionalSafeAreaInsets),
        OBJC_METHOD(_contentOverlayInsets),
        OBJC_METHOD(_setContentOverlayInsets),
        OBJC_METHOD(edgesForExtendedLayout),
        OBJC_METHOD(setEdgesForExtendedLayout),
        OBJC_METHOD(extendedLayoutIncludesOpaqueBars),
        OBJC_METHOD(setExtendedLayoutIncludesOpaqueBars),
        OBJC_METHOD(viewRespectsSystemMinimumLayoutMargins),
        OBJC_METHOD(systemMinimumLayoutMargins),
        OBJC_METHOD(overrideUserInterfaceStyle),
        OBJC_METHOD(setOverrideUserInterfaceStyle),
        OBJC_METHOD(preferredContentSize),
        OBJC_METHOD(setPreferredContentSize),
        OBJC_METHOD(topLayoutGuide),
        OBJC_METHOD(bottomLayoutGuide),
        OBJC_METHOD(_topLayoutGuide),
        OBJC_METHOD(_bottomLayoutGuide),
    });
}

OBJC_IMPLEMENTATION(UIViewController) {
    Impl::registerLoadingAndAppearance(cls);
    Impl::registerItemsAndContainment(cls);
}
