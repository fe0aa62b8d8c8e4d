/*
 * Creates windows, tracks which one is key, gives each its root view, and feeds it touches and key
 * input. A process-wide registry holds windows weakly in creation order and notes the key window;
 * becoming key, hiding and destruction keep that note current. The public calls send runtime
 * messages whose bodies sit in UIWindow::Impl and enter the class through the method table at the
 * end. Touches made step by step go from beginTouch through moveTouch to endTouch, each sending
 * sendEvent, which passes the touches to their views. A root view is installed only once its
 * window is visible, so setRootViewController and setHidden share that work.
 */
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "Foundation/Clock.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSObject+Foundation.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIGestureRecognizer_internal.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIViewController_internal.h"
#include "UIKit/UIView_internal.h"

// Each of these is posted with the window concerned as the notification's object.
NSString* const UIWindowDidBecomeVisibleNotification = "UIWindowDidBecomeVisibleNotification"_ns;
NSString* const UIWindowDidBecomeHiddenNotification = "UIWindowDidBecomeHiddenNotification"_ns;
NSString* const UIWindowDidBecomeKeyNotification = "UIWindowDidBecomeKeyNotification"_ns;
NSString* const UIWindowDidResignKeyNotification = "UIWindowDidResignKeyNotification"_ns;

namespace {


// Holds no window alive: both the list and the key entry are weak, so readers must lock an entry
// and expect nothing back. The raw address is for comparison only and must not be followed.
struct Registry {
    std::vector<Weak<UIWindow>> windows;
    Weak<UIWindow> key;
    const void* keyIdentity = nullptr;  // the key window's address, to know it while it is released
    uint64_t serial = 0;
};
// Allocated once and never freed, so a window destroyed while the process exits can still reach it
// from its destructor.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

void post(NSString* name, id object) { NSNotificationCenter::defaultCenter()->postNotificationName(name, object); }

// "view" as the window sends it to its root, which may be any object that answers it (not only a
// controller): the result is checked for a view by the window, not by the send.
const objc::Sel<Ref<NSObject>()> viewOfController{"view"};

// A root that is not a view controller gives nullptr, and the appearance calls in
// setRootViewController are handed that nullptr.
UIViewController* asController(id o) {
    return objc::isKindOf(o, UIViewController::class_()) ? static_cast<UIViewController*>(o) : nullptr;
}

bool isLandscape(long o) { return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight; }

// Sends the touches of an event to their views by phase, after the views' gesture recognisers saw them.
void deliver(UIEvent* event) {
    // A list of its own with strong references: the handlers run app code, which may change the
    // event or let go of a touch during the loop.
    std::vector<Ref<UITouch>> touches = event->touchesValue();
    for (auto& t : touches)
        if (t->viewValue()) uikit::deliverTouch(t.get(), event);
}

}  // namespace

// This and the four methods below go through the runtime instead of calling Impl directly, so an
// override in a subclass is the one that answers.
Ref<UIWindow> UIWindow::initWithWindowScene(UIWindowScene* scene) {
    return objc::send(this, sel::initWithWindowScene, static_cast<NSObject*>(scene));
}
UIWindowScene* UIWindow::windowScene() { return static_cast<UIWindowScene*>(objc::send(this, sel::windowScene)); }
void UIWindow::setWindowScene(UIWindowScene* scene) { objc::send(this, sel::setWindowScene, static_cast<NSObject*>(scene)); }
UIScreen* UIWindow::screen() { return static_cast<UIScreen*>(objc::send(this, sel::screen)); }

// After the key window of `scene` was hidden or released: its front visible window becomes key.
static void promoteKeyWindow(const Ref<NSObject>& scene, UIWindow* leaving) {
    // Does nothing when some window is key already, for instance one that a notification handler
    // chose in the meantime. `leaving` is passed over because it may still be in the scene's list.
    auto* windowScene = objc::dyn<UIWindowScene>(scene.get());
    if (!windowScene || registry().key.lock()) return;
    Ref<UIWindow> front;
    Ref<NSArray> windows = windowScene->windows();
    for (auto* w : windows->of<UIWindow>()) {
        if (w == leaving || w->isHidden()) continue;
        // With >=, the later of two windows at the same level wins: levels 0, 1, 1 in list order
        // give the third window.
        if (!front || w->windowLevelValue() >= front->windowLevelValue()) front = Ref<UIWindow>(w);
    }
    if (front) front->makeKeyWindow();
}

UIWindow::~UIWindow() {
    Registry& reg = registry();
    // The weak key reference can no longer be relied on to name a window under destruction, so the
    // stored address decides. Any other window leaves without touching the key state.
    if (reg.keyIdentity != this) return;
    reg.keyIdentity = nullptr;
    promoteKeyWindow(scene_.lock(), this);
}

UIWindow* UIWindow::keyWindowValue() {
    Ref<UIWindow> key = registry().key.lock();
    return key.get();  // borrowed: windows are kept by their scenes and the application
}

// Drops entries of released windows, then answers strong references in creation order. Callers
// walk this snapshot, so app code may create or release windows while they do.
std::vector<Ref<UIWindow>> UIWindow::allWindows() {
    std::vector<Ref<UIWindow>> out;
    auto& ws = registry().windows;
    ws.erase(std::remove_if(ws.begin(), ws.end(), [](const Weak<UIWindow>& w) { return w.expired(); }), ws.end());
    for (auto& w : ws)
        if (Ref<UIWindow> l = w.lock()) out.push_back(l);
    return out;
}

void UIWindow::layoutAndDisplayAllWindows() {
    // Layout comes first for each window, since it may move or dirty the layers that the display
    // step then draws. Hidden windows get neither.
    for (auto& w : allWindows()) {
        if (w->isHidden()) continue;
        w->layoutIfNeeded();
        UIView::displayLayerTreeIfNeeded(w->layerValue());
    }
}

// Turns the scene's insets, measured from the scene's edges, into insets from this window's own
// edges. Without a window scene they are all zero.
UIEdgeInsets UIWindow::windowSafeAreaInsets() {
    Ref<UIWindowScene> scene = objc::dyn<UIWindowScene>(scene_.lock());
    if (!scene) return {};
    long o = scene->interfaceOrientation();
    UIEdgeInsets ins = scene->safeAreaInsetsForInterfaceOrientation(o);
    // A visible status bar raises the top inset to at least its height and is not added on top:
    // inset 47 with bar 20 stays 47, inset 0 with bar 20 becomes 20.
    if (UIStatusBarManager* bar = scene->statusBarManager(); bar && !bar->isStatusBarHidden())
        ins.top = std::max(ins.top, bar->defaultStatusBarHeightInOrientation(o));
    CGRect ref = sceneReferenceBounds();
    // Screen bounds arrive in portrait, so 390 x 844 becomes 844 x 390 in landscape. A size that
    // is already wide is left as it is.
    if (isLandscape(o) && ref.size.width < ref.size.height) std::swap(ref.size.width, ref.size.height);
    CGRect wf = objc::send(static_cast<UIView*>(this), UIView::sel::frame);
    // A window edge at or past the scene's edge takes the whole inset, capped by the window's
    // extent; an edge further in takes only what overlaps the inset strip. The inner max keeps the
    // upper bound from going below zero, since std::clamp is undefined when its bounds are
    // reversed.
    auto edge = [](double inset, double overlap, bool beyond, double extent) {
        if (beyond) return std::min(inset, extent);
        return std::clamp(overlap, 0.0, std::max(0.0, extent));
    };
    double refMaxX = ref.origin.x + ref.size.width, refMaxY = ref.origin.y + ref.size.height;
    double wMaxX = wf.origin.x + wf.size.width, wMaxY = wf.origin.y + wf.size.height;
    UIEdgeInsets out;
    // With a top inset of 47, a window at y 20 and 400 high gets 0 + 47 - 20 = 27. At y 0 or above
    // it gets the full 47.
    out.top = edge(ins.top, ref.origin.y + ins.top - wf.origin.y, wf.origin.y <= ref.origin.y, wf.size.height);
    out.left = edge(ins.left, ref.origin.x + ins.left - wf.origin.x, wf.origin.x <= ref.origin.x, wf.size.width);
    // Measured from the far edge: in a scene 844 high with a bottom inset of 34, a window ending
    // at 830 gets 830 - 810 = 20, and one ending at 420 gets a negative overlap, clamped to 0.
    out.bottom = edge(ins.bottom, wMaxY - (refMaxY - ins.bottom), wMaxY >= refMaxY, wf.size.height);
    out.right = edge(ins.right, wMaxX - (refMaxX - ins.right), wMaxX >= refMaxX, wf.size.width);
    return out;
}

// The view under a finger, kept by the caller for the whole touch: the touch's actions may release it
// (a bar rebuilds its buttons, a screen ends), and the answer still names it.
Ref<UIView> UIWindow::tapAtPoint(CGPoint point) { return touchAlong(point, point, 0); }

Ref<UIView> UIWindow::dragFromPoint(CGPoint from, CGPoint to, int steps, const std::function<void()>& beforeLift) {
    // Zero or negative steps count as one, so a drag always reaches `to`. A tap passes 0 straight
    // to touchAlong and so sends no move.
    return touchAlong(from, to, std::max(1, steps), beforeLift);
}

// One touch: it begins at `from` on the view hit there, moves to `to` in `steps` equal moves and ends.
// Its moves are a frame (1/60 s) apart in their timestamps, whatever time the app takes to handle them.
// With `beforeLift`, the finger stays down at `to` while it runs, then reports itself still there as
// much later as the wait took (so it lifts without speed), and lifts.
Ref<UIView> UIWindow::touchAlong(CGPoint from, CGPoint to, int steps, const std::function<void()>& beforeLift) {
    // The touch's handlers may drop the last other reference to the window, which is still needed
    // until the lift.
    Ref<UIWindow> keepWindow(this);
    Ref<UIView> hit;
    Ref<UITouch> touch = beginTouch(from, &hit);
    if (!touch) return nullptr;
    // Each point is worked out from the start, so rounding does not build up and the last one
    // lands on `to`: from x 0 to 100 in 4 steps gives 25, 50, 75, 100.
    for (int i = 1; i <= steps; ++i)
        moveTouch(touch.get(), CGPointMake(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
    if (beforeLift) {
        double held = objc::clock::uptimeSeconds();
        beforeLift();
        // A callback that took 0.5 s moves the touch's timestamp on by 0.5 s; a very short one
        // still counts as one frame of 1/60 s.
        moveTouch(touch.get(), to, std::max(1.0 / 60, objc::clock::uptimeSeconds() - held));
    }
    // Has no effect if a handler or the callback already ended this touch, because its entry is
    // then gone.
    endTouch(touch.get());
    return hit;
}

namespace {
// The events of the touches a window made step by step and that have not ended.
std::unordered_map<UITouch*, Ref<UIEvent>>& touchesInFlight() {
    // The raw pointer is only a lookup key, while the value keeps the event alive between steps.
    // Entries leave in endTouch alone, so each touch begun has to be ended.
    static auto* m = new std::unordered_map<UITouch*, Ref<UIEvent>>;
    return *m;
}
}  // namespace

Ref<UITouch> UIWindow::beginTouch(CGPoint point, Ref<UIView>* hitOut) {
    Ref<UIWindow> keepWindow(this);
    Ref<UIView> hit(objc::send(static_cast<UIView*>(this), UIView::sel::hitTest_withEvent, point, static_cast<UIEvent*>(nullptr)));
    // Written before the check, so on a miss the caller's reference is cleared and does not keep
    // an earlier view.
    if (hitOut) *hitOut = hit;
    if (!hit) return nullptr;
    Ref<UITouch> touch = ref_cast<UITouch>(objc::init(UITouch::alloc(), NSObject::sel::init));
    touch->setUp(hit.get(), this, point, uikit::key);
    Ref<UIEvent> event = ref_cast<UIEvent>(objc::init(UIEvent::alloc(), NSObject::sel::init));
    event->addTouch(touch, uikit::key);
    // Entered before the Began event goes out, so code that runs during that send can already move
    // or end the touch.
    touchesInFlight()[touch.get()] = event;
    touch->setTimestamp(objc::clock::uptimeSeconds(), uikit::key);
    touch->setPhase(UITouchPhaseBegan, uikit::key);
    objc::send(this, sel::sendEvent, event.get());
    return touch;
}

void UIWindow::moveTouch(UITouch* touch, CGPoint point, double seconds) {
    auto it = touch ? touchesInFlight().find(touch) : touchesInFlight().end();
    // A null touch, or one that has ended or was not begun through beginTouch, is ignored.
    if (it == touchesInFlight().end()) return;
    Ref<UIWindow> keepWindow(this);
    Ref<UITouch> keepTouch(touch);
    // A reference of its own: a handler may end the touch during the send, which erases the entry
    // and makes the iterator invalid.
    Ref<UIEvent> event = it->second;
    touch->moveTo(point, uikit::key);
    // Time advances from the touch's own last timestamp, not from the clock, which keeps the
    // simulated pace independent of how long handlers take. Negative seconds count as zero, so
    // time does not run backwards.
    touch->setTimestamp(touch->timestampValue() + std::max(0.0, seconds), uikit::key);
    touch->setPhase(UITouchPhaseMoved, uikit::key);
    objc::send(this, sel::sendEvent, event.get());
}

void UIWindow::endTouch(UITouch* touch, double seconds) {
    auto it = touch ? touchesInFlight().find(touch) : touchesInFlight().end();
    if (it == touchesInFlight().end()) return;
    Ref<UIWindow> keepWindow(this);
    Ref<UITouch> keepTouch(touch);
    Ref<UIEvent> event = it->second;
    // Erased before the Ended event is sent, so a nested endTouch for the same touch finds nothing
    // and the end is delivered once. The local references keep touch and event alive through the
    // send.
    touchesInFlight().erase(it);
    touch->setTimestamp(touch->timestampValue() + std::max(0.0, seconds), uikit::key);
    touch->setPhase(UITouchPhaseEnded, uikit::key);
    objc::send(this, sel::sendEvent, event.get());
}

// The bodies behind the window's runtime messages, as static functions taking the window as
// `self`. installRootView is a plain helper and is not in the method table.
struct UIWindow::Impl {
    // The root view controller's view fills the window, at the back.
    static void installRootView(UIWindow* self) {
        NSObject* vc = self->rootViewController_.get();
        // Runs once for each root: the flag stays set until setRootViewController clears it. A
        // root that answers no view leaves it unset, so the next showing tries again.
        if (!vc || self->rootViewInstalled_) return;
        if (!objc::send(vc, NSObject::sel::respondsToSelector, viewOfController.sel())) return;
        Ref<UIView> view = objc::dyn<UIView>(objc::send(vc, viewOfController));
        if (!view) return;
        // Set before the sends below, since they may run app code that leads back here and would
        // otherwise install the view a second time.
        self->rootViewInstalled_ = true;
        objc::send(view.get(), UIView::sel::setFrame, objc::send(static_cast<UIView*>(self), UIView::sel::bounds));
        objc::send(view.get(), UIView::sel::setAutoresizingMask,
                   static_cast<unsigned long>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
        // Index 0 puts it beneath subviews the app added to the window earlier.
        objc::send(static_cast<UIView*>(self), UIView::sel::insertSubview_atIndex, view.get(), 0L);
    }
    static Ref<UIView> initWithFrame(UIWindow* self, CGRect frame) {
        Ref<UIView> r = objc::sendSuper(self, UIWindow::class_(), UIView::sel::initWithFrame, frame);
        if (!r) return nil;
        // A new window starts hidden. Setting it on the layer avoids the window's own setHidden,
        // which would post a notification.
        if (self->layerValue()) self->layerValue()->setHidden(true);
        Registry& reg = registry();
        // Serials start at 1, so 0 means not yet registered, and initialising the same window
        // again adds no second entry.
        if (!self->serial_) {
            self->serial_ = ++reg.serial;
            reg.windows.emplace_back(self);
        }
        return r;
    }
    static Ref<UIWindow> initWithWindowScene(UIWindow* self, NSObject* scene) {
        Ref<UIView> r = objc::send(self, UIView::sel::initWithFrame, CGRectZero);
        if (!r) return nil;
        // The scene must be set before the frame, because the reference bounds are taken from the
        // scene where there is one. Until then the frame is zero.
        objc::send(self, sel::setWindowScene, scene);
        objc::send(static_cast<UIView*>(self), UIView::sel::setFrame, objc::send(self, sel::_sceneReferenceBounds));
        return Ref<UIWindow>(self);
    }
    static NSObject* windowScene(UIWindow* self) {
        Ref<NSObject> scene = self->scene_.lock();
        return scene.get();  // borrowed, as the platform's weak windowScene is
    }
    static void setWindowScene(UIWindow* self, NSObject* scene) {
        Ref<NSObject> old = self->scene_.lock();
        if (old.get() == scene) return;
        // The old scene lets go before the reference changes and the new one takes the window
        // after, so addWindow already sees a window that names its new scene.
        if (auto* o = objc::dyn<UIWindowScene>(old.get())) o->removeWindow(self, uikit::key);
        self->scene_ = scene;
        if (auto* n = objc::dyn<UIWindowScene>(scene)) n->addWindow(self, uikit::key);
        // Safe area insets depend on the scene, so both the constraint sync and the layer's layout
        // are asked for again.
        uikit::markLayoutDirty(self);
        if (self->layerValue()) self->layerValue()->setNeedsLayout();
    }
    static NSObject* screen(UIWindow* self) {
        if (auto s = objc::dyn<UIWindowScene>(self->scene_.lock())) return s->screen();
        return UIScreen::mainScreen();
    }
    static double windowLevel(UIWindow* self) { return self->windowLevel_; }
    static void setWindowLevel(UIWindow* self, double l) { self->windowLevel_ = l; }
    static Ref<NSObject> rootViewController(UIWindow* self) { return self->rootViewController_; }
    static void setRootViewController(UIWindow* self, id vc) {
        if (self->rootViewController_.get() == vc) return;
        // The window and the old root are held to the end, because the appearance calls and view
        // removal below may run app code that releases them.
        Ref<UIWindow> keepWindow(self);
        Ref<NSObject> old = self->rootViewController_;
        bool visible = !objc::send(static_cast<UIView*>(self), UIView::sel::isHidden);
        if (visible) uikit::beginAppearance(asController(old.get()), false, false);
        if (old) {
            // An old root whose view was never installed is not asked for it, as asking a view
            // controller for its view may load it.
            if (self->rootViewInstalled_ && objc::send(old.get(), NSObject::sel::respondsToSelector, viewOfController.sel())) {
                Ref<UIView> v = objc::dyn<UIView>(objc::send(old.get(), viewOfController));
                // The view is removed only if it still sits directly in this window; the app may
                // have moved it elsewhere by now.
                if (v && v->superviewValue() == self) objc::send(v.get(), UIView::sel::removeFromSuperview);
            }
        }
        self->rootViewController_ = static_cast<NSObject*>(vc);
        // Lets installRootView take up the new root, here when the window is visible, otherwise
        // when setHidden first shows it.
        self->rootViewInstalled_ = false;
        if (visible) {
            installRootView(self);
            // Comes after the install, so the new root's view is already in the window. In a
            // hidden window only an old root that has not finished disappearing is told anything.
            uikit::windowRootDidChange(self, asController(old.get()), asController(vc));
        } else if (UIViewController* o = asController(old.get()); o && VCState::appearState_(o) != UIViewControllerDisappeared)
            uikit::windowRootWillHide(self, o);
    }
    static bool isKeyWindow(UIWindow* self) { return registry().key.lock() == self; }
    static bool canBecomeKeyWindow(UIWindow*) { return YES; }
    // Empty hooks for subclasses. The window sends them just before posting the matching key
    // notification, so an override runs ahead of the observers.
    static void becomeKeyWindow(UIWindow*) {}
    static void resignKeyWindow(UIWindow*) {}
    static void makeKeyWindow(UIWindow* self) {
        Registry& reg = registry();
        Ref<UIWindow> old = reg.key.lock();
        // A window that is already key gets no messages or notifications.
        if (old.get() == self) return;
        Ref<UIWindow> keep(self);
        // Both key fields change together and before any message goes out, so handlers that ask
        // for the key window during the resign step already see the new one.
        reg.key = self;
        reg.keyIdentity = self;
        if (old) {
            objc::send(old.get(), sel::resignKeyWindow);
            post(UIWindowDidResignKeyNotification, old.get());
        }
        objc::send(self, sel::becomeKeyWindow);
        post(UIWindowDidBecomeKeyNotification, self);
    }
    static void makeKeyAndVisible(UIWindow* self) {
        // Shown first, so the root view is installed by the time the window becomes key.
        objc::send(static_cast<UIView*>(self), UIView::sel::setHidden, false);
        objc::send(self, sel::makeKeyWindow);
    }
    static void setHidden(UIWindow* self, bool hidden) {
        // Read before the superclass changes it: only a real change does the work below, and
        // setting the same value again posts nothing.
        bool was = objc::send(static_cast<UIView*>(self), UIView::sel::isHidden);
        objc::sendSuper(self, UIWindow::class_(), UIView::sel::setHidden, hidden);
        if (was && !hidden) {
            if (auto scene = objc::dyn<UIWindowScene>(self->scene_.lock())) scene->addWindow(self, uikit::key);
            installRootView(self);
            if (self->layerValue()) self->layerValue()->setNeedsLayout();
            post(UIWindowDidBecomeVisibleNotification, self);
        } else if (!was && hidden) {
            Registry& reg = registry();
            bool wasKey = reg.key.lock() == self;
            if (wasKey) {
                // Cleared before the messages, so handlers see no key window and may choose one
                // themselves.
                reg.key = nullptr;
                reg.keyIdentity = nullptr;
                objc::send(self, sel::resignKeyWindow);
                post(UIWindowDidResignKeyNotification, self);
            }
            post(UIWindowDidBecomeHiddenNotification, self);
            // Left until last: if a handler above made another window key, promoteKeyWindow finds
            // it and leaves it in place.
            if (wasKey) promoteKeyWindow(self->scene_.lock(), self);
        }
    }
    static CGRect _sceneReferenceBounds(UIWindow* self) {
        // A scene the host resized: its size as given.
        if (auto scene = objc::dyn<UIWindowScene>(self->scene_.lock()))
            if (CGSize given = scene->givenSizeValue(); given.width > 0 && given.height > 0) return CGRectMake(0, 0, given.width, given.height);
        UIScreen* screen = static_cast<UIScreen*>(objc::send(self, sel::screen));
        CGRect b = screen ? screen->bounds() : CGRectZero;
        // A screen reporting 844 x 390 is answered as 390 x 844; windowSafeAreaInsets turns it
        // back for landscape scenes.
        if (b.size.width > b.size.height) std::swap(b.size.width, b.size.height);
        return b;
    }
    static bool _isHostedInAnotherProcess(UIWindow*) { return NO; }
    static Ref<UITraitCollection> traitCollection(UIWindow* self) {
        if (auto s = objc::dyn<UIWindowScene>(self->scene_.lock())) return s->traitCollection();
        return UIScreen::mainScreen()->traitCollection();
    }
    static Ref<UIResponder> nextResponder(UIWindow* self) {
        if (Ref<NSObject> s = self->scene_.lock())
            if (auto* r = objc::dyn<UIResponder>(s.get())) return Ref<UIResponder>(r);
        // Also reached when the scene is gone or is not a responder.
        return Ref<UIResponder>(UIApplication::sharedApplication());
    }
    static void sendEvent(UIWindow*, UIEvent* event) {
        if (event) deliver(event);
    }
    static bool handleKeyInput_modifierFlags(UIWindow* self, NSString* input, long flags) {
        Ref<UIResponder> start = UIResponder::currentFirstResponder();
        auto* firstView = objc::dyn<UIView>(start.get());
        // A first responder that is a view of another window is passed over, and the search starts
        // at this window. One that is not a view is kept without a window check.
        if (!start || (firstView && firstView->windowValue() != self)) start = Ref<UIResponder>(self);
        // The first command of the chain that matches.
        Ref<UIKeyCommand> match;
        // Bounds the walk, so a chain that loops back on itself still ends.
        int guard = 0;
        for (Ref<UIResponder> r = start; r && !match && guard < uikit::kResponderChainLimit; r = r->nextResponder(), ++guard) {
            Ref<NSArray> commands = objc::send(r.get(), UIResponder::sel::keyCommands);
            if (!commands) continue;
            for (auto* c : commands->of<UIKeyCommand>()) {
                auto* k = objc::dyn<UIKeyCommand>(static_cast<NSObject*>(c));
                if (!k) continue;
                Ref<NSString> in = k->input();
                // Modifier flags must be equal, not merely included: a command for Command alone
                // does not match Command with Shift.
                if (in && input && in->isEqualToString(input) && k->modifierFlags() == flags) {
                    match = k;
                    break;
                }
            }
        }
        if (!match) return NO;
        SEL action = match->action();
        // The target is looked for from the start of the chain again, not from the responder that
        // listed the command, so a different responder may carry out the action.
        Ref<NSObject> target = objc::send(start.get(), UIResponder::sel::targetForAction_withSender, action,
                                          static_cast<id>(match.get()));
        // Without a target the key counts as not handled, even though a command matched.
        if (!target) return NO;
        objc::performSelector(target.get(), action, {static_cast<id>(match.get())});
        return YES;
    }
};

// Bodies listed with a selector of UIView or UIResponder replace the inherited ones, so messages
// sent to a window as a plain view reach them too.
OBJC_IMPLEMENTATION(UIWindow) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(initWithWindowScene),
        OBJC_METHOD(windowScene),
        OBJC_METHOD(setWindowScene),
        OBJC_METHOD(screen),
        OBJC_METHOD(windowLevel),
        OBJC_METHOD(setWindowLevel),
        OBJC_METHOD(rootViewController),
        // On a visible window the old root hears of its disappearance while its view is still in the
        // window; the new root's appearance follows once its view is installed (see UIViewController.h).
        OBJC_METHOD(setRootViewController),
        // Key window.
        OBJC_METHOD(isKeyWindow),
        OBJC_METHOD(canBecomeKeyWindow),
        OBJC_METHOD(becomeKeyWindow),
        OBJC_METHOD(resignKeyWindow),
        OBJC_METHOD(makeKeyWindow),
        OBJC_METHOD(makeKeyAndVisible),
        objc::method<&Impl::setHidden>(UIView::sel::setHidden),
        // The scene's reference bounds: the screen's bounds in portrait.
        OBJC_METHOD(_sceneReferenceBounds),
        OBJC_METHOD(_isHostedInAnotherProcess),
        // Traits: the scene's, else the screen's.
        objc::method<&Impl::traitCollection>(UIView::sel::traitCollection),
        // The responder chain goes on to the scene, then the application.
        objc::method<&Impl::nextResponder>(UIResponder::sel::nextResponder),
        // Events.
        OBJC_METHOD(sendEvent),
        OBJC_METHOD(handleKeyInput_modifierFlags),
    });
}
