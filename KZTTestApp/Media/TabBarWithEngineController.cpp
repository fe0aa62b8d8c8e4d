/*
 * Fills a tab bar controller when its view loads. viewDidLoad makes the bar opaque, then sends
 * configureViewControllers, which builds the tabs and installs them in a single call. The engine
 * tab differs from its neighbours in bringing its own controller class and a system item.
 */
#include "Media/TabBarWithEngineController.h"

#include "Common/UIViewController+Convenience.h"
#include "Media/KZTEngineViewController.h"
#include "UIKit/UIColor.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarItem.h"

struct TabBarWithEngineController::Impl {
    static void viewDidLoad(TabBarWithEngineController* self) {
        objc::sendSuper(self, TabBarWithEngineController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self->tabBar(), UITabBar::sel::setTranslucent, false);
        // Sent as a message, so a subclass can supply other tabs by overriding the selector.
        objc::send(self, sel::configureViewControllers);
    }
    static void configureViewControllers(TabBarWithEngineController* self) {
        // new_() runs the init override of KZTEngineViewController, which is where the shared
        // engine gets attached.
        Ref<KZTEngineViewController> engine = objc::ref_cast<KZTEngineViewController>(KZTEngineViewController::new_());
        Ref<UITabBarItem> bookmarks = UITabBarItem::itemWithSystemItem(UITabBarSystemItemBookmarks, 2);
        objc::send(engine.get(), UIViewController_UITabBarControllerItem::sel::setTabBarItem, bookmarks.get());
        Class plain = UIViewController::class_();
        // Array order is tab order, so the engine tab has index 1; the 2 given to its item is a
        // tag, not a position.
        self->setViewControllers(NSArray::of(
            kzt::assetTabController(plain, UIColor::redColor(), "Offers"_ns, "TabBarOffersUnselected"_ns, "TabBarOffersSelected"_ns, nullptr),
            engine,
            kzt::assetTabController(plain, UIColor::blueColor(), "Shop"_ns, "TabBarShopUnselected"_ns, "TabBarShopSelected"_ns, nullptr),
            kzt::assetTabController(plain, UIColor::yellowColor(), "Cart"_ns, "TabBarCartUnselected"_ns, "TabBarCartSelected"_ns, "3"_ns)));
    }
};

OBJC_IMPLEMENTATION(TabBarWithEngineController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(configureViewControllers)});
}
