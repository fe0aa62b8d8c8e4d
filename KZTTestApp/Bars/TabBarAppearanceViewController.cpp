#include "Bars/TabBarAppearanceViewController.h"

#include "Bars/BarsSupport.h"
#include "Common/UIViewController+Convenience.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSLog.h"
#include "UIKit/UIColor.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIBarItemAppearance.h"
#include "UIKit/UIFont.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarItem.h"

namespace {

using V = UIViewController;
using P = TabBarProxyAppearanceController;
using A = TabBarAppearanceViewController;

struct AssetTab {
    const char* title;
    Ref<UIColor> (*color)();
    const char* image;
    const char* selectedImage;
    const char* badge;
};

const AssetTab kAssetTabs[] = {
    {"Offers", &UIColor::redColor, "TabBarOffersUnselected", "TabBarOffersSelected", nullptr},
    {"Shop", &UIColor::blueColor, "TabBarShopUnselected", "TabBarShopSelected", nullptr},
    {"Cart", &UIColor::yellowColor, "TabBarCartUnselected", "TabBarCartSelected", "3"},
    {"Search", &UIColor::greenColor, "TabBarSearchUnselected", "TabBarSearchSelected", nullptr},
    {"Profile", &UIColor::whiteColor, "TabBarProfileUnselected", "TabBarProfileSelected", nullptr},
};

// The first `count` asset tabs, each in a navigation controller; `white` gives them all a white view.
Ref<NSArray> assetTabs(size_t count, bool white) {
    std::vector<Ref<V>> tabs;
    for (size_t i = 0; i < count; ++i) {
        const AssetTab& t = kAssetTabs[i];
        Ref<UIColor> color = white ? UIColor::whiteColor() : t.color();
        Ref<NSString> title = NSStr(t.title), image = NSStr(t.image), selected = NSStr(t.selectedImage);
        Ref<NSString> badge = t.badge ? NSStr(t.badge) : nullptr;
        tabs.push_back(bars_screens::assetTabController(V::class_(), color, title, image, selected, badge));
    }
    return bars_screens::inNavigationControllers(tabs);
}

Ref<NSDictionary> attributes(const Ref<UIFont>& font, const Ref<UIColor>& color, const Ref<NSShadow>& shadow = nullptr) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    if (color) d->setObject(color, NSForegroundColorAttributeName);
    if (font) d->setObject(font, NSFontAttributeName);
    if (shadow) d->setObject(shadow, NSShadowAttributeName);
    return d;
}

const objc::Sel<void(id)> kSetScrollEdgeAppearance{"setScrollEdgeAppearance:"};

// The tab bar's scroll-edge appearance, set by the selector's name.
void setScrollEdgeAppearance(UITabBar* bar, UITabBarAppearance* appearance) {
    SEL s = objc::sel_registerName("setScrollEdgeAppearance:");
    if (!objc::send(bar, NSObject::sel::respondsToSelector, s)) return;
    objc::send(bar, kSetScrollEdgeAppearance, static_cast<id>(appearance));
}

}  // namespace

namespace bars_screens {

Ref<UIFont> babyCoffee(CGFloat size, CGFloat fallbackSize, const char* user) {
    if (Ref<UIFont> font = UIFont::fontWithName("Baby Coffee"_ns, size)) return font;
    NSLog("KZTTestApp: the font \"Baby Coffee\" is missing; %s uses the system font", user);
    return UIFont::systemFontOfSize(fallbackSize);
}

}  // namespace bars_screens

struct TabBarProxyAppearanceController::Impl {
    static void viewDidLoad(P* self) {
        objc::sendSuper(self, P::class_(), V::sel::viewDidLoad);
        objc::send(self->tabBar(), UITabBar::sel::setBarTintColor, UIColor::blackColor());
    }
    static void configureViewControllers(P* self) {
        Ref<NSArray> tabs = assetTabs(5, false);
        self->setViewControllers(tabs);
    }
};

OBJC_IMPLEMENTATION(TabBarProxyAppearanceController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        objc::method<&Impl::configureViewControllers>(TabBarController::sel::configureViewControllers),
    });
}

struct TabBarAppearanceViewController::Impl {
    static void configureViewControllers(A* self) {
        Ref<NSArray> tabs = assetTabs(3, true);
        self->setViewControllers(tabs);
    }
    static UITabBarAppearance* customTabBarAppearance(A* self) {
        if (self->customTabBarAppearance_) return self->customTabBarAppearance_.get();
        Ref<UITabBarAppearance> appearance = UITabBarAppearance::new_();
        appearance->configureWithOpaqueBackground();
        appearance->setBackgroundColor(UIColor::systemGrayColor());
        objc::send(appearance.get(), UITabBarAppearance::sel::setStackedItemPositioning, long(UITabBarItemPositioningCentered));
        objc::send(appearance.get(), UITabBarAppearance::sel::setStackedItemSpacing, CGFloat(10));
        Ref<UITabBarItemAppearance> item = UITabBarItemAppearance::appearanceWithStyle(UITabBarItemAppearanceStyleStacked);
        Ref<UIFont> font = bars_screens::babyCoffee(20, 20, "the tab bar appearance screen");
        Ref<NSShadow> shadow = NSShadow::shadow();
        Ref<UIColor> red = UIColor::systemRedColor();
        shadow->setShadowColor(red);
        shadow->setShadowOffset(CGSizeMake(3, 3));
        UITabBarItemStateAppearance* normal = item->normal();
        normal->setTitleTextAttributes(attributes(font, UIColor::systemYellowColor(), shadow));
        normal->setBadgePositionAdjustment(UIOffset{-5, 5});
        normal->setBadgeBackgroundColor(UIColor::systemGreenColor());
        normal->setBadgeTextAttributes(attributes(nullptr, UIColor::systemYellowColor(), shadow));
        item->selected()->setTitleTextAttributes(attributes(nullptr, UIColor::systemPurpleColor()));
        objc::send(appearance.get(), UITabBarAppearance::sel::setStackedLayoutAppearance, item.get());
        self->customTabBarAppearance_ = appearance;
        return appearance.get();
    }
    static void viewWillAppear(A* self, bool animated) {
        objc::sendSuper(self, A::class_(), V::sel::viewWillAppear, animated);
        UITabBar* bar = self->tabBar();
        self->defaultAppearance_ = bar->standardAppearance();
        UITabBarAppearance* custom = customTabBarAppearance(self);
        bar->setStandardAppearance(custom);
        setScrollEdgeAppearance(bar, custom);
    }
    static void viewWillDisappear(A* self, bool animated) {
        objc::sendSuper(self, A::class_(), V::sel::viewWillDisappear, animated);
        if (!self->defaultAppearance_) return;
        UITabBar* bar = self->tabBar();
        bar->setStandardAppearance(self->defaultAppearance_);
        setScrollEdgeAppearance(bar, self->defaultAppearance_.get());
    }
    static Ref<UITabBarAppearance> defaultAppearance(A* self) { return self->defaultAppearance_; }
};

OBJC_IMPLEMENTATION(TabBarAppearanceViewController) {
    objc::methods(cls, {
        objc::method<&Impl::configureViewControllers>(TabBarController::sel::configureViewControllers),
        objc::method<&Impl::viewWillAppear>(V::sel::viewWillAppear),
        objc::method<&Impl::viewWillDisappear>(V::sel::viewWillDisappear),
        OBJC_METHOD(defaultAppearance),
    });
}

struct KZTTabBarItemAppearanceManager::Impl {
    static void applyProxyAppearance(Class) {
        Ref<NSObject> proxy = UIAppearance::appearance(UITabBarItem::class_());
        Ref<UIFont> font = bars_screens::babyCoffee(20, 20, "the tab bar item appearance proxy");
        id p = proxy.get();
        objc::send(p, UIBarItem::sel::setTitleTextAttributes_forState, attributes(font, UIColor::yellowColor()),
                   (unsigned long)UIControlStateNormal);
        objc::send(p, UIBarItem::sel::setTitleTextAttributes_forState, attributes(font, UIColor::systemPurpleColor()),
                   (unsigned long)UIControlStateSelected);
        objc::send(p, UITabBarItem::sel::setTitlePositionAdjustment, UIOffset{0, -3});
        objc::send(p, UITabBarItem::sel::setBadgeColor, UIColor::systemGreenColor());
        objc::send(p, UITabBarItem::sel::setBadgeTextAttributes_forState, attributes(font, UIColor::yellowColor()),
                   (unsigned long)UIControlStateNormal);
        objc::send(p, UITabBarItem::sel::setBadgeTextAttributes_forState, attributes(font, UIColor::systemPurpleColor()),
                   (unsigned long)UIControlStateSelected);
    }
};

OBJC_IMPLEMENTATION(KZTTabBarItemAppearanceManager) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(applyProxyAppearance),
    });
}
