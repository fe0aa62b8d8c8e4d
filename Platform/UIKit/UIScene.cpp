/*
 * Keeps scenes, their sessions and their configurations: a scene moves through activation states
 * and posts a notification for each step, while a window scene also keeps its windows, size,
 * orientation and traits in agreement. Windows are held weakly, and size and traits are worked out
 * on demand from the set size, the device profile and the orientation. A change of size or
 * orientation takes one path: note the old traits, store the new value, refit the windows, tell
 * the views if the traits differ, then place the keyboard. makeConnectedScene runs the start-up
 * order: session, scene, connection to the application, activation.
 */
#include "UIKit/UIScene.h"

#include <algorithm>
#include <mutex>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSUUID.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIKeyboard_internal.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView_internal.h"
#include "UIKit/UIWindow.h"

NSString* const UIWindowSceneSessionRoleApplication = "UIWindowSceneSessionRoleApplication"_ns;
NSString* const UISceneWillConnectNotification = "UISceneWillConnectNotification"_ns;
NSString* const UISceneDidActivateNotification = "UISceneDidActivateNotification"_ns;
NSString* const UISceneWillDeactivateNotification = "UISceneWillDeactivateNotification"_ns;
NSString* const UISceneDidEnterBackgroundNotification = "UISceneDidEnterBackgroundNotification"_ns;
NSString* const UISceneWillEnterForegroundNotification = "UISceneWillEnterForegroundNotification"_ns;

namespace {
bool isLandscape(long o) { return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight; }
// The scene travels as the notification's object, so an observer can register for a single scene.
void post(NSString* name, id object) { NSNotificationCenter::defaultCenter()->postNotificationName(name, object); }
}  // namespace

struct UISceneSession::Impl {
    static Ref<NSString> role(UISceneSession* self) { return self->role_; }
    static Ref<NSString> persistentIdentifier(UISceneSession* self) { return self->identifier_; }
    static NSObject* scene(UISceneSession* self) {
        Ref<NSObject> scene = self->scene_.lock();
        return scene.get();  // borrowed, as the platform's weak scene is
    }
    static Ref<NSObject> configuration(UISceneSession* self) { return self->configuration_; }
};

OBJC_IMPLEMENTATION(UISceneSession) {
    objc::methods(cls, {
        OBJC_METHOD(role),
        OBJC_METHOD(persistentIdentifier),
        OBJC_METHOD(scene),
        OBJC_METHOD(configuration),
    });
}

// The "will" notifications go out while activationState_ still holds the old state, the "did" ones
// after it holds the new one, so an observer that reads the state sees the matching side of the
// change. From active to background: WillDeactivate, the change, DidEnterBackground. From
// background to active: WillEnterForeground, the change, DidActivate. Setting the state it already
// has posts nothing.
void UIScene::setActivationStateValue(long state) {
    long old = activationState_;
    if (old == state) return;
    if (old == UISceneActivationStateForegroundActive) post(UISceneWillDeactivateNotification, this);
    if (old == UISceneActivationStateBackground) post(UISceneWillEnterForegroundNotification, this);
    activationState_ = state;
    if (state == UISceneActivationStateForegroundActive) post(UISceneDidActivateNotification, this);
    if (state == UISceneActivationStateBackground) post(UISceneDidEnterBackgroundNotification, this);
}

// Each call makes a new identifier, so two sessions of the same role stay distinguishable. The
// session has no scene until a scene is initialised with it.
Ref<UISceneSession> UISceneSession::sessionWithRole(NSString* role) {
    Ref<UISceneSession> session = ref_cast<UISceneSession>(objc::init(UISceneSession::alloc(), NSObject::sel::init));
    session->role_ = role;
    session->identifier_ = NSUUID::UUID()->UUIDString();
    return session;
}

// Held weakly, since the scene holds its session: a strong link back would keep both alive for
// good.
void UISceneSession::setScene(NSObject* scene, const uikit::Key&) { scene_ = scene; }

struct UISceneConfiguration::Impl {
    static Ref<UISceneConfiguration> initWithName_sessionRole(UISceneConfiguration* self, NSString* name, NSString* role) {
        Ref<NSObject> me = objc::sendSuper(self, UISceneConfiguration::class_(), NSObject::sel::init);
        // When the superclass initialiser answers nil, nothing is stored and nil is passed on.
        if (!me) return nullptr;
        self->name_ = name;
        self->role_ = role;
        return ref_cast<UISceneConfiguration>(me);
    }
    static Ref<NSString> name(UISceneConfiguration* self) { return self->name_; }
    static Ref<NSString> role(UISceneConfiguration* self) { return self->role_; }
    static Class delegateClass(UISceneConfiguration* self) { return self->delegateClass_; }
    static void setDelegateClass(UISceneConfiguration* self, Class c) { self->delegateClass_ = c; }
    static Ref<NSObject> storyboard(UISceneConfiguration* self) { return self->storyboard_; }
    static void setStoryboard(UISceneConfiguration* self, id s) { self->storyboard_ = static_cast<NSObject*>(s); }
};

OBJC_IMPLEMENTATION(UISceneConfiguration) {
    objc::methods(cls, {
        OBJC_METHOD(initWithName_sessionRole),
        OBJC_METHOD(name),
        OBJC_METHOD(role),
        OBJC_METHOD(delegateClass),
        OBJC_METHOD(setDelegateClass),
        OBJC_METHOD(storyboard),
        OBJC_METHOD(setStoryboard),
    });
}

struct UIScene::Impl {
    // The connection options are not used. The link is made in both directions here, so the
    // session answers its scene as soon as the initialiser returns; a nil session is allowed and
    // leaves the scene without one.
    static Ref<UIScene> initWithSession_connectionOptions(UIScene* self, UISceneSession* session, id) {
        Ref<NSObject> r = objc::sendSuper(self, UIScene::class_(), NSObject::sel::init);
        if (!r) return nil;
        self->session_ = session;
        if (session) session->setScene(self, uikit::key);
        return Ref<UIScene>(self);
    }
    static Ref<UISceneSession> session(UIScene* self) { return self->session_; }
    static long activationState(UIScene* self) { return self->activationState_; }
    static Ref<NSObject> delegate(UIScene* self) { return self->delegate_; }
    static void setDelegate(UIScene* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static Ref<NSString> title(UIScene* self) { return self->title_; }
    static void setTitle(UIScene* self, NSString* t) { self->title_ = t; }
    // UIResponder's own answer is nil, which would end the chain here; this one lets touches and
    // action searches that reach the scene go on to the application.
    static Ref<UIResponder> nextResponder(UIScene*) { return Ref<UIResponder>(UIApplication::sharedApplication()); }
};

OBJC_IMPLEMENTATION(UIScene) {
    objc::methods(cls, {
        OBJC_METHOD(initWithSession_connectionOptions),
        OBJC_METHOD(session),
        OBJC_METHOD(activationState),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(title),
        OBJC_METHOD(setTitle),
        objc::method<&Impl::nextResponder>(UIResponder::sel::nextResponder),
    });
}

UIWindow* UIWindowScene::keyWindow() { return objc::send(this, sel::keyWindow); }
UIScreen* UIWindowScene::screen() { return objc::send(this, sel::screen); }

// A window is listed once however often it is added, and keeps its first place in the order.
void UIWindowScene::addWindow(UIWindow* w, const uikit::Key&) {
    for (auto& k : windows_)
        if (k.lock() == w) return;
    windows_.emplace_back(w);
}

void UIWindowScene::removeWindow(UIWindow* w, const uikit::Key&) {
    // Entries whose window is already gone are dropped in the same pass.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const Weak<UIWindow>& k) { Ref<UIWindow> l = k.lock(); return !l || l.get() == w; }),
                   windows_.end());
}

// The result holds strong references in a list of its own, so callers can send messages that run
// other code: a window can't die in mid-loop, and adding or removing one doesn't disturb the
// iteration.
std::vector<Ref<UIWindow>> UIWindowScene::liveWindows() {
    std::vector<Ref<UIWindow>> out;
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const Weak<UIWindow>& k) { return k.expired(); }),
                   windows_.end());
    for (auto& k : windows_)
        if (Ref<UIWindow> l = k.lock()) out.push_back(l);
    return out;
}

// A set size wins as it stands. Otherwise the device's size is turned to suit the orientation: a
// profile of 390 x 844 gives 844 x 390 in landscape and stays as it is in portrait.
CGSize UIWindowScene::sizeValue() {
    if (size_.width > 0 && size_.height > 0) return size_;
    CGSize s = UIScreen::deviceProfile().size;
    if ((s.width > s.height) != isLandscape(interfaceOrientation_)) std::swap(s.width, s.height);
    return s;
}

void UIWindowScene::setSizeValue(CGSize size) {
    Ref<UIWindowScene> keep(this);
    // Size and traits must be read before size_ changes, because both are derived from it.
    CGSize before = sizeValue();
    Ref<UITraitCollection> traitsBefore = traitCollection();
    // A size without a positive width and height, such as 0 x 500, clears the set size, and the
    // scene goes back to the device's.
    size_ = size.width > 0 && size.height > 0 ? size : CGSizeZero;
    CGSize after = sizeValue();
    // The effective sizes are compared: setting the very size the device already gave is stored
    // but disturbs no window.
    if (before == after) return;
    for (auto& w : liveWindows()) {
        CGRect f = w->frame();
        // Only windows that filled the scene follow it. When 1024 x 768 becomes 500 x 768, a
        // window at the origin with the old size is refitted, and one of 300 x 200 keeps its
        // frame.
        if (!(f.origin == CGPointZero && f.size == before)) continue;
        w->setFrame(CGRectMake(0, 0, after.width, after.height));
        uikit::markLayoutDirty(w);
        w->setNeedsLayout();
    }
    tellTraitsChanged(traitsBefore.get());
    placeKeyboard();
}

// Every view of the scene's windows, and their controllers, hear of traits that changed (a size
// class the new size or orientation gives).
void UIWindowScene::tellTraitsChanged(UITraitCollection* before) {
    Ref<UITraitCollection> now = traitCollection();
    // Compared by value, as a new size makes a new collection object even when both size classes
    // stay the same.
    if (before && now && before->values() == now->values()) return;
    for (auto& w : liveWindows()) UIView::Impl::traitsChanged(w.get(), before);
}

void UIWindowScene::setInterfaceOrientationValue(long orientation) {
    if (interfaceOrientation_ == orientation) return;
    Ref<UIWindowScene> keep(this);
    // Taken before the orientation changes, since a scene without a set size derives its size, and
    // so its size classes, from the orientation.
    Ref<UITraitCollection> before = traitCollection();
    interfaceOrientation_ = orientation;
    UIScreen::setInterfaceOrientationValue(orientation, uikit::key);
    // A set size turns with the scene: 1024 x 768 becomes 768 x 1024 in portrait. A cleared size
    // stays zero, and sizeValue turns the device's size instead.
    if ((size_.width > size_.height) != isLandscape(orientation)) std::swap(size_.width, size_.height);
    for (auto& w : liveWindows()) {
        CGRect f = w->frame();
        bool wide = f.size.width > f.size.height;
        // Width and height change places only when the window's shape disagrees with the new
        // orientation; its origin stays. Going from one landscape to the other swaps nothing, yet
        // every window is still marked for layout.
        if (wide != isLandscape(orientation)) std::swap(f.size.width, f.size.height);
        w->setFrame(f);
        uikit::markLayoutDirty(w);
        w->setNeedsLayout();
    }
    tellTraitsChanged(before.get());
    placeKeyboard();
}

// The keyboard on show takes its place in the turned or resized scene (its frame follows the screen).
void UIWindowScene::placeKeyboard() {
    // Repeats the call becomeFirstResponder makes, with the responder unchanged; without a first
    // responder nothing is sent.
    if (Ref<UIResponder> first = UIResponder::currentFirstResponder()) uikit::firstResponderDidChange(first.get());
}

Ref<UIWindowScene> UIWindowScene::makeConnectedScene() {
    Ref<UISceneSession> session = UISceneSession::sessionWithRole(UIWindowSceneSessionRoleApplication);
    Ref<UIWindowScene> scene = ref_cast<UIWindowScene>(
        objc::init(UIWindowScene::alloc(), UIScene::sel::initWithSession_connectionOptions, session.get(),
                   static_cast<id>(nullptr)));
    // Connected before it is activated, so that the application already has the scene when
    // observers hear that it became active.
    UIApplication::sharedApplication()->connectScene(scene);
    scene->setActivationStateValue(UISceneActivationStateForegroundActive);
    return scene;
}

struct UIWindowScene::Impl {
    static Ref<NSArray> windows(UIWindowScene* self) {
        NSArray::Items items;
        for (auto& w : self->liveWindows()) items.emplace_back(w.get());
        return NSArray::arrayWithVector(std::move(items));
    }
    // The process has one key window; a scene answers it only when it is its own, otherwise nil.
    static UIWindow* keyWindow(UIWindowScene* self) {
        UIWindow* key = UIWindow::keyWindowValue();
        return key && key->sceneValue() == self ? key : nullptr;
    }
    static UIScreen* screen(UIWindowScene*) { return UIScreen::mainScreen(); }
    static UIScreen* coordinateSpace(UIWindowScene*) { return UIScreen::mainScreen(); }
    static UIStatusBarManager* statusBarManager(UIWindowScene* self) {
        // Made on first request and kept by the scene, so later calls answer the same object; the
        // pointer handed out is borrowed.
        if (!self->statusBarManager_) {
            self->statusBarManager_ =
                ref_cast<UIStatusBarManager>(objc::init(UIStatusBarManager::alloc(), NSObject::sel::init));
            self->statusBarManager_->setScene(self, uikit::key);
        }
        return self->statusBarManager_.get();
    }
    static long interfaceOrientation(UIWindowScene* self) { return self->interfaceOrientation_; }
    // The screen's traits, with the size classes of the scene's size: a tablet's window scene made
    // narrow has a compact width. Immutable, and following from those two alone: the last one made is
    // answered again while the screen's collection is the same object and the size the same.
    static Ref<UITraitCollection> traitCollection(UIWindowScene* self) {
        Ref<UITraitCollection> screen = UIScreen::mainScreen()->traitCollection();
        CGSize size = self->sizeValue();
        struct Kept {
            Ref<UITraitCollection> screen;
            CGSize size{};
            Ref<UITraitCollection> collection;
        };
        static std::mutex lock;
        static Kept* const kept = new Kept();  // never freed: answered until the process ends
        std::lock_guard g(lock);
        // One entry serves all window scenes, so scenes of different sizes replace each other's,
        // and the size check keeps the answer right. The entry holds the screen's collection
        // strongly, so its address can't be reused by another object and match by mistake.
        if (kept->collection && kept->screen == screen && CGSizeEqualToSize(kept->size, size)) return kept->collection;
        UITraitCollection::Values v = screen->values();
        uikit::SizeClasses classes = uikit::sizeClassesFor(v.userInterfaceIdiom, size);
        v.horizontalSizeClass = classes.horizontal;
        v.verticalSizeClass = classes.vertical;
        *kept = Kept{screen, size, UITraitCollection::withValues(v)};
        return kept->collection;
    }
    // Answers for the orientation asked about, which need not be the scene's current one.
    static UIEdgeInsets _safeAreaInsetsForInterfaceOrientation(UIWindowScene*, long o) {
        return UIScreen::deviceProfile().safeAreaInsets(o);
    }
};

OBJC_IMPLEMENTATION(UIWindowScene) {
    objc::methods(cls, {
        OBJC_METHOD(windows),
        OBJC_METHOD(keyWindow),
        OBJC_METHOD(screen),
        OBJC_METHOD(coordinateSpace),
        OBJC_METHOD(statusBarManager),
        OBJC_METHOD(interfaceOrientation),
        OBJC_METHOD(traitCollection),
        OBJC_METHOD(_safeAreaInsetsForInterfaceOrientation),
    });
}
