#include "UIKit/UIScene.h"

#include <algorithm>

#include "Foundation/NSNotification.h"
#include "Foundation/NSUUID.h"
#include "UIKit/UIApplication.h"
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
void post(NSString* name, id object) { NSNotificationCenter::defaultCenter()->postNotificationName(name, object); }
}  // namespace

OBJC_IMPLEMENTATION(UISceneSession) {
    objc::addMethod(cls, sel::role, [](UISceneSession* self) { return self->role_; });
    objc::addMethod(cls, sel::persistentIdentifier, [](UISceneSession* self) { return self->identifier_; });
    objc::addMethod(cls, sel::scene, [](UISceneSession* self) -> NSObject* {
        Ref<NSObject> scene = self->scene_.lock();
        return scene.get();  // borrowed, as the platform's weak scene is
    });
    objc::addMethod(cls, sel::configuration, [](UISceneSession* self) { return self->configuration_; });
}

void UIScene::setActivationStateValue(long state) {
    long old = activationState_;
    if (old == state) return;
    if (old == UISceneActivationStateForegroundActive) post(UISceneWillDeactivateNotification, this);
    if (old == UISceneActivationStateBackground) post(UISceneWillEnterForegroundNotification, this);
    activationState_ = state;
    if (state == UISceneActivationStateForegroundActive) post(UISceneDidActivateNotification, this);
    if (state == UISceneActivationStateBackground) post(UISceneDidEnterBackgroundNotification, this);
}

OBJC_IMPLEMENTATION(UIScene) {
    objc::addMethod(cls, sel::initWithSession_connectionOptions,
                    [](UIScene* self, UISceneSession* session, id) -> Ref<UIScene> {
                        Ref<NSObject> r = objc::sendSuper(self, UIScene::class_(), NSObject::sel::init);
                        if (!r) return nil;
                        self->session_ = session;
                        if (session) session->scene_ = self;
                        return Ref<UIScene>(self);
                    });
    objc::addMethod(cls, sel::session, [](UIScene* self) { return self->session_; });
    objc::addMethod(cls, sel::activationState, [](UIScene* self) { return self->activationState_; });
    objc::addMethod(cls, sel::delegate, [](UIScene* self) { return self->delegate_; });
    objc::addMethod(cls, sel::setDelegate, [](UIScene* self, id d) { self->delegate_ = static_cast<NSObject*>(d); });
    objc::addMethod(cls, sel::title, [](UIScene* self) { return self->title_; });
    objc::addMethod(cls, sel::setTitle, [](UIScene* self, NSString* t) { self->title_ = t; });
    objc::addMethod(cls, UIResponder::sel::nextResponder,
                    [](UIScene*) { return Ref<UIResponder>(UIApplication::sharedApplication()); });
}

UIWindow* UIWindowScene::keyWindow() { return objc::send(this, sel::keyWindow); }
UIScreen* UIWindowScene::screen() { return objc::send(this, sel::screen); }

void UIWindowScene::addWindow(UIWindow* w) {
    for (auto& k : windows_)
        if (k.lock() == w) return;
    windows_.emplace_back(w);
}

void UIWindowScene::removeWindow(UIWindow* w) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const Weak<UIWindow>& k) { Ref<UIWindow> l = k.lock(); return !l || l.get() == w; }),
                   windows_.end());
}

std::vector<Ref<UIWindow>> UIWindowScene::liveWindows() {
    std::vector<Ref<UIWindow>> out;
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const Weak<UIWindow>& k) { return k.expired(); }),
                   windows_.end());
    for (auto& k : windows_)
        if (Ref<UIWindow> l = k.lock()) out.push_back(l);
    return out;
}

void UIWindowScene::setInterfaceOrientationValue(long orientation) {
    if (interfaceOrientation_ == orientation) return;
    Ref<UITraitCollection> before = traitCollection();
    interfaceOrientation_ = orientation;
    for (auto& w : liveWindows()) {
        CGRect f = w->frame();
        bool wide = f.size.width > f.size.height;
        if (wide != isLandscape(orientation)) std::swap(f.size.width, f.size.height);
        w->setFrame(f);
        uikit::markLayoutDirty(w);
        w->setNeedsLayout();
        objc::send(static_cast<UIView*>(w.get()), UIView::sel::traitCollectionDidChange, before.get());
    }
}

Ref<UIWindowScene> UIWindowScene::makeConnectedScene() {
    Ref<UISceneSession> session = ref_cast<UISceneSession>(objc::init(UISceneSession::alloc(), NSObject::sel::init));
    session->role_ = UIWindowSceneSessionRoleApplication;
    session->identifier_ = NSUUID::UUID()->UUIDString();
    Ref<UIWindowScene> scene = ref_cast<UIWindowScene>(
        objc::init(UIWindowScene::alloc(), UIScene::sel::initWithSession_connectionOptions, session.get(),
                   static_cast<id>(nullptr)));
    UIApplication::sharedApplication()->connectScene(scene);
    scene->setActivationStateValue(UISceneActivationStateForegroundActive);
    return scene;
}

OBJC_IMPLEMENTATION(UIWindowScene) {
    objc::addMethod(cls, sel::windows, [](UIWindowScene* self) -> Ref<NSArray> {
        NSArray::Items items;
        for (auto& w : self->liveWindows()) items.emplace_back(w.get());
        return NSArray::arrayWithVector(std::move(items));
    });
    objc::addMethod(cls, sel::keyWindow, [](UIWindowScene* self) -> UIWindow* {
        UIWindow* key = UIWindow::keyWindowValue();
        return key && key->scene_.lock() == self ? key : nullptr;
    });
    objc::addMethod(cls, sel::screen, [](UIWindowScene*) { return UIScreen::mainScreen(); });
    objc::addMethod(cls, sel::coordinateSpace, [](UIWindowScene*) { return UIScreen::mainScreen(); });
    objc::addMethod(cls, sel::statusBarManager, [](UIWindowScene* self) {
        if (!self->statusBarManager_) {
            self->statusBarManager_ =
                ref_cast<UIStatusBarManager>(objc::init(UIStatusBarManager::alloc(), NSObject::sel::init));
            self->statusBarManager_->scene_ = self;
        }
        return self->statusBarManager_.get();
    });
    objc::addMethod(cls, sel::interfaceOrientation, [](UIWindowScene* self) { return self->interfaceOrientation_; });
    objc::addMethod(cls, sel::traitCollection, [](UIWindowScene* self) -> Ref<UITraitCollection> {
        UITraitCollection::Values v = UIScreen::mainScreen()->traitCollection()->values();
        if (isLandscape(self->interfaceOrientation_) && v.userInterfaceIdiom == UIUserInterfaceIdiomPhone)
            v.verticalSizeClass = UIUserInterfaceSizeClassCompact;
        return UITraitCollection::withValues(v);
    });
    objc::addMethod(cls, sel::_safeAreaInsetsForInterfaceOrientation,
                    [](UIWindowScene*, long o) { return UIScreen::deviceProfile().safeAreaInsets(o); });
}
