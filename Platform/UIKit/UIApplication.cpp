/*
 * Keeps the process's one application object and carries its state changes, scenes, actions and
 * events to the objects concerned. A state change is announced by notifications on both sides of
 * it and passed on to each connected scene. The scene list and the state are stored here, while
 * windows and the key window are asked of UIWindow each time. Actions go to a given target or one
 * found along the responder chain, and touch events go to the window of their first touch.
 */
#include "UIKit/UIApplication.h"

#include <algorithm>
#include <mutex>

#include "Foundation/NSNotification.h"
#include "Foundation/NSObject+Foundation.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIWindow.h"

NSString* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification"_ns;
NSString* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification"_ns;
NSString* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification"_ns;
NSString* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification"_ns;
NSString* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification"_ns;
NSString* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification"_ns;
NSString* const UIApplicationUserDidTakeScreenshotNotification = "UIApplicationUserDidTakeScreenshotNotification"_ns;
NSString* const UIApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification"_ns;

namespace {

// The slot is allocated once and never deleted, so the application object is not released by
// static destruction at exit.
Ref<UIApplication>& sharedSlot() {
    static auto* r = new Ref<UIApplication>;
    return *r;
}

void post(NSString* name, id object) { NSNotificationCenter::defaultCenter()->postNotificationName(name, object); }

}  // namespace

UIApplication* UIApplication::sharedApplication() {
    Ref<UIApplication>& slot = sharedSlot();
    // Made on first use unless setSharedApplication has already filled the slot. An application of
    // a subclass has to be set before the first call here, or a plain UIApplication is created.
    if (!slot) slot = ref_cast<UIApplication>(objc::init(alloc(), NSObject::sel::init));
    return slot.get();
}

// The slot holds a strong reference and drops the one to the previous application. Setting null
// empties it, and the next sharedApplication makes a new object.
void UIApplication::setSharedApplication(UIApplication* app) { sharedSlot() = app; }

// Goes through the message and not straight to UIWindow, so that a subclass overriding keyWindow
// is respected.
UIWindow* UIApplication::keyWindow() { return objc::send(this, sel::keyWindow); }

void UIApplication::connectScene(UIWindowScene* scene) {
    if (!scene) return;
    // A scene that is already connected is left alone, so it appears once in the list and is
    // announced once.
    for (auto& s : scenes_)
        if (s.get() == scene) return;
    // Added before the notification is posted, so observers already find the scene in
    // connectedScenes.
    scenes_.emplace_back(scene);
    post(UISceneWillConnectNotification, scene);
}

void UIApplication::disconnectScene(UIWindowScene* scene) {
    // Erasing may drop the last reference to the scene, and its state is still set afterwards;
    // this reference keeps it alive until then.
    Ref<UIWindowScene> keep(scene);
    scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](const Ref<UIWindowScene>& s) { return s.get() == scene; }),
                  scenes_.end());
    if (scene) scene->setActivationStateValue(UISceneActivationStateUnattached);
}

void UIApplication::setApplicationStateValue(long state) {
    long old = state_;
    if (old == state) return;
    // The "will" notifications go out while state_ still has the old value, the "did" ones after
    // the application and its scenes have changed. From background to active the order is will
    // enter foreground, the scenes' change, did become active.
    if (old == UIApplicationStateActive) post(UIApplicationWillResignActiveNotification, this);
    if (old == UIApplicationStateBackground) post(UIApplicationWillEnterForegroundNotification, this);
    state_ = state;
    // Scenes follow the application's state; a value that is neither active nor inactive puts them
    // in the background.
    long sceneState = state == UIApplicationStateActive     ? UISceneActivationStateForegroundActive
                      : state == UIApplicationStateInactive ? UISceneActivationStateForegroundInactive
                                                            : UISceneActivationStateBackground;
    // Works on a copy, because a scene's state change may run code that connects or disconnects
    // scenes, which would invalidate a loop over scenes_. The copied references also keep each
    // scene alive until its turn.
    std::vector<Ref<UIWindowScene>> scenes = scenes_;
    for (auto& s : scenes) s->setActivationStateValue(sceneState);
    if (state == UIApplicationStateActive) post(UIApplicationDidBecomeActiveNotification, this);
    if (state == UIApplicationStateBackground) post(UIApplicationDidEnterBackgroundNotification, this);
}

void UIApplication::simulateUserScreenshot() { post(UIApplicationUserDidTakeScreenshotNotification, this); }

struct UIApplication::Impl {
    static UIApplication* sharedApplication(id) { return UIApplication::sharedApplication(); }
    static long applicationState(UIApplication* self) { return self->state_; }
    static Ref<NSArray> windows(UIApplication*) {
        std::vector<Ref<UIWindow>> ws = UIWindow::allWindows();
        // The sort must be stable to keep windows of equal level in their order: levels 0, 1, 0
        // for the first, second and third window give first, third, second.
        std::stable_sort(ws.begin(), ws.end(),
                         [](const Ref<UIWindow>& a, const Ref<UIWindow>& b) { return a->windowLevelValue() < b->windowLevelValue(); });
        NSArray::Items items(ws.begin(), ws.end());
        return NSArray::arrayWithVector(std::move(items));
    }
    static UIWindow* keyWindow(UIApplication*) { return UIWindow::keyWindowValue(); }
    static Ref<NSSet> connectedScenes(UIApplication* self) {
        NSArray::Items items(self->scenes_.begin(), self->scenes_.end());
        return NSSet::setWithArray(NSArray::arrayWithVector(std::move(items)));
    }
    static Ref<NSSet> openSessions(UIApplication* self) {
        NSArray::Items items;
        // A scene without a session is left out, so this set can be smaller than connectedScenes.
        for (auto& s : self->scenes_)
            if (UISceneSession* session = s->sessionValue()) items.emplace_back(session);
        return NSSet::setWithArray(NSArray::arrayWithVector(std::move(items)));
    }
    // The delegate is held weakly, so its owner must keep it alive; once it is gone this answers
    // null.
    static Ref<NSObject> delegate(UIApplication* self) { return self->delegate_.lock(); }
    static void setDelegate(UIApplication* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static bool supportsMultipleScenes(UIApplication*) { return NO; }
    static bool canOpenURL(UIApplication*, NSURL*) { return NO; }
    static void openURL_options_completionHandler(UIApplication*, NSURL*, NSDictionary*,
                                                  std::function<void(bool)> done) {
        // The handler is called with NO before this method returns, so callers must not count on
        // it running later.
        if (done) done(NO);
    }
    static bool isIgnoringInteractionEvents(UIApplication*) { return NO; }
    static bool sendAction_to_from_forEvent(UIApplication*, SEL action, id target, id sender, UIEvent* event) {
        if (!action) return NO;
        Ref<NSObject> receiver;
        if (target) {
            receiver = static_cast<NSObject*>(target);
            // A given target is asked only for itself: if it does not respond, the action fails
            // with NO and the responder chain is not tried.
            if (!objc::send(receiver.get(), NSObject::sel::respondsToSelector, action)) return NO;
        } else {
            // The search starts at the first responder, else the key window, else the application.
            // targetForAction:withSender: then picks the receiver, and null from it means that
            // nobody handled the action.
            Ref<UIResponder> start = UIResponder::currentFirstResponder();
            if (!start) start = Ref<UIResponder>(static_cast<UIResponder*>(UIWindow::keyWindowValue()));
            if (!start) start = Ref<UIResponder>(UIApplication::sharedApplication());
            receiver = objc::send(start.get(), UIResponder::sel::targetForAction_withSender, action, sender);
            if (!receiver) return NO;
        }
        // The strong `receiver` keeps the object alive even if the action releases it elsewhere.
        // YES means that the action was sent; what the action returns is ignored.
        objc::performSelector(receiver.get(), action, {sender, static_cast<id>(event)});
        return YES;
    }
    static void sendEvent(UIApplication*, UIEvent* event) {
        if (!event || event->touchesValue().empty()) return;
        // The whole event goes to the first touch's window, even if other touches belong
        // elsewhere, and is dropped if that touch has no window.
        if (Ref<NSObject> w = event->touchesValue().front()->windowValue()) objc::send(w.get(), UIWindow::sel::sendEvent, event);
    }
    static CGRect statusBarFrame(UIApplication*) {
        UIWindow* key = UIWindow::keyWindowValue();
        // The status bar belongs to the key window's scene. Without a key window, or with one
        // outside a window scene, the three status bar methods answer a zero rectangle, portrait
        // and not hidden.
        Ref<UIWindowScene> scene = key ? objc::dyn<UIWindowScene>(key->sceneValue()) : nullptr;
        return scene ? scene->statusBarManager()->statusBarFrame() : CGRectZero;
    }
    static long statusBarOrientation(UIApplication*) {
        UIWindow* key = UIWindow::keyWindowValue();
        Ref<UIWindowScene> scene = key ? objc::dyn<UIWindowScene>(key->sceneValue()) : nullptr;
        return scene ? scene->interfaceOrientation() : long(UIInterfaceOrientationPortrait);
    }
    static bool isStatusBarHidden(UIApplication*) {
        UIWindow* key = UIWindow::keyWindowValue();
        Ref<UIWindowScene> scene = key ? objc::dyn<UIWindowScene>(key->sceneValue()) : nullptr;
        return scene ? scene->statusBarManager()->isStatusBarHidden() : false;
    }
    static Ref<UIResponder> nextResponder(UIApplication* self) {
        Ref<NSObject> d = self->delegate_.lock();
        auto* r = objc::dyn<UIResponder>(d.get());
        // The chain goes on to the delegate only if that is a responder. The test against self
        // stops an application that is its own delegate from becoming its own next responder,
        // which would make a walk up the chain endless.
        return r && r != self ? Ref<UIResponder>(r) : nullptr;
    }
};

OBJC_IMPLEMENTATION(UIApplication) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedApplication),
        OBJC_METHOD(applicationState),
        // Windows of the application, back to front: by level, then in the order they were made.
        OBJC_METHOD(windows),
        OBJC_METHOD(keyWindow),
        OBJC_METHOD(connectedScenes),
        OBJC_METHOD(openSessions),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(supportsMultipleScenes),
        OBJC_METHOD(canOpenURL),
        OBJC_METHOD(openURL_options_completionHandler),
        OBJC_METHOD(isIgnoringInteractionEvents),
        // Target-action: a nil target means the first responder's chain (or the key window's).
        OBJC_METHOD(sendAction_to_from_forEvent),
        OBJC_METHOD(sendEvent),
        OBJC_METHOD(statusBarFrame),
        OBJC_METHOD(statusBarOrientation),
        OBJC_METHOD(isStatusBarHidden),
        objc::method<&Impl::nextResponder>(UIResponder::sel::nextResponder),
    });
}
