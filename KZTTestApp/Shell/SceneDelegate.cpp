/*
 * Sets up the app's windows from environment switches and decides which column a collapsed split
 * view shows. Connection applies the tint and the two appearance proxies; activation may add a
 * second window, so that work can run many times in one process. The delegate owns both windows
 * through its two fields, and the getters lend out plain pointers.
 */
#include "Shell/SceneDelegate.h"

#include <cstdlib>
#include <cstring>

#include "Bars/KZTBarButtonItemAppearanceManager.h"
#include "Bars/KZTTabBarItemAppearanceManager.h"
#include "Host/UIApplicationMain.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIMenu.h"
#include "UIKit/UIScene.h"
#include "UIKit/UISplitViewController.h"

namespace {

using SD = UISceneDelegateSels;

// A switch is on only when its variable holds exactly "YES".
bool switchIsOn(const char* name) {
    // An unset variable gives null, which must be ruled out before strcmp reads it.
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "YES") == 0;
}

constexpr long kOtherWindowTag = 1234;

}  // namespace

struct SceneDelegate::Impl {
    static UIWindow* window(SceneDelegate* self) { return self->window_.get(); }  // kept by the delegate
    static void setWindow(SceneDelegate* self, UIWindow* w) { self->window_ = w; }
    static UIWindow* otherWindow(SceneDelegate* self) { return self->otherWindow_.get(); }  // kept by the delegate

    static void scene_willConnectToSession_options(SceneDelegate* self, id, id, id) {
        // The tint needs the window to be set already; with no window it is skipped and the two
        // proxies are still considered.
        if (switchIsOn("USE_CUSTOM_WINDOW_TINT_COLOR"))
            if (UIWindow* w = objc::send(self, sel::window)) w->setTintColor(UIColor::systemPurpleColor());
        if (switchIsOn("USE_CUSTOM_BAR_BUTTON_ITEM_PROXY_APPEARANCE"))
            KZTBarButtonItemAppearanceManager::applyCustomAppearanceByProxy();
        if (switchIsOn("USE_CUSTOM_TAB_BAR_ITEM_APPEARANCE_PROXY"))
            KZTTabBarItemAppearanceManager::applyProxyAppearance();
    }

    static void sceneDidBecomeActive(SceneDelegate* self, id scene) {
        // A scene of another kind casts to null and leaves the method at once.
        auto* windowScene = objc::dyn<UIWindowScene>(static_cast<objc_object*>(scene));
        if (!windowScene || !switchIsOn("USE_CUSTOM_WINDOW")) return;
        Ref<UIWindow> other = UIWindow::alloc()->initWithWindowScene(windowScene);
        // The field keeps the window alive after the local reference ends. The next activation
        // replaces it, releasing the delegate's hold on the earlier window.
        self->otherWindow_ = other;
        other->setTag(kOtherWindowTag);
        other->setBackgroundColor(UIColor::systemPinkColor());
        // The window holds the button, which holds the action and its handler; a strong reference
        // here would close that ring and keep the window from being freed.
        Weak<UIWindow> weakWindow(other.get());
        Ref<UIAction> close = UIAction::action(""_ns, nullptr, nullptr, [weakWindow](UIAction*) {
            Ref<UIWindow> w = weakWindow.lock();
            if (!w) return;
            // The tapped button is among these subviews and goes too. The window itself stays in
            // otherWindow_, only transparent.
            Ref<NSArray> subviews = w->subviews();
            for (UIView* v : subviews->of<UIView>()) v->removeFromSuperview();
            w->setAlpha(0);
        });
        Ref<UIButton> button = objc::send(static_cast<id>(UIButton::class_()), UIButton::sel::buttonWithType_primaryAction,
                                          long(UIButtonTypeClose), static_cast<id>(close.get()));
        button->setAccessibilityIdentifier("closeWindow"_ns);
        // Made at its fitting size: a button of no size could never be tapped, and the window never closed.
        button->sizeToFit();
        CGRect frame = button->frame();
        // Only the origin changes, so the fitted size survives.
        frame.origin = CGPointMake(100, 100);
        button->setFrame(frame);
        other->addSubview(button);
        // A new window starts hidden, so it is shown last, once its content is in place.
        other->setHidden(false);
    }
};

OBJC_IMPLEMENTATION(SceneDelegate) {
    objc::methods(cls, {
        OBJC_METHOD(window),
        OBJC_METHOD(setWindow),
        OBJC_METHOD(otherWindow),
        objc::method<&Impl::scene_willConnectToSession_options>(SD::scene_willConnectToSession_options),
        objc::method<&Impl::sceneDidBecomeActive>(SD::sceneDidBecomeActive),
    });
}

struct SplitViewControllerDelegate::Impl {
    // The proposed column is ignored, so the answer is the same whatever was showing before the
    // collapse.
    static long topColumnForCollapsing(SplitViewControllerDelegate*, UISplitViewController*, long) {
        return UISplitViewControllerColumnPrimary;
    }
};

OBJC_IMPLEMENTATION(SplitViewControllerDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::topColumnForCollapsing>(
            UISplitViewController::sel::splitViewController_topColumnForCollapsingToProposedTopColumn),
    });
}
