/*
 * Holds the lookup that both status bar providers share and the visibility query built on it.
 * Nothing is cached: each call walks again from the shared application to the manager.
 */
#include "HelperOverlay/KZTStatusBarVisibilityProvider.h"

#include "HelperOverlay/KZTStatusBarSizeProvider.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIWindow.h"

// The status bar manager of the first window's scene, or nil.
UIStatusBarManager* KZTFirstWindowStatusBarManager() {
    Ref<NSArray> windows = UIApplication::sharedApplication()->windows();
    // The count is tested first because objectAtIndex raises on an empty array.
    auto* first = windows && windows->count() > 0 ? objc::dyn<UIWindow>(windows->objectAtIndex(0)) : nullptr;
    UIWindowScene* scene = first ? first->windowScene() : nullptr;
    return scene ? scene->statusBarManager() : nullptr;
}

struct KZTStatusBarVisibilityProvider::Impl {
    static bool isStatusBarVisible(Class) {
        UIStatusBarManager* manager = KZTFirstWindowStatusBarManager();
        return manager ? !manager->isStatusBarHidden() : true;
    }
};

OBJC_IMPLEMENTATION(KZTStatusBarVisibilityProvider) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(isStatusBarVisible),
    });
}
