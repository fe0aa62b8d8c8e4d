/*
 * Supplies five tabs when the superclass's viewDidLoad asks for them and then blackens the bar,
 * setting no item styling of its own.
 */
#include "Bars/TabBarProxyAppearanceController.h"

#include "Bars/BarsSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UITabBar.h"

namespace {
using V = UIViewController;
using P = TabBarProxyAppearanceController;
}  // namespace

struct TabBarProxyAppearanceController::Impl {
    static void viewDidLoad(P* self) {
        objc::sendSuper(self, P::class_(), V::sel::viewDidLoad);
        // The bar tint colours the bar's background, not its items. The super call above has
        // already installed the tabs by this point.
        objc::send(self->tabBar(), UITabBar::sel::setBarTintColor, UIColor::blackColor());
    }
    static void configureViewControllers(P* self) {
        Ref<NSArray> tabs = kzt::assetTabs(5, false);
        self->setViewControllers(tabs);
    }
};

OBJC_IMPLEMENTATION(TabBarProxyAppearanceController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        objc::method<&Impl::configureViewControllers>(TabBarController::sel::configureViewControllers),
    });
}
