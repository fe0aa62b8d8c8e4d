/*
 * Puts a custom appearance on the tab bar each time the screen is about to show and gives the bar
 * its saved one again when the screen is about to go. The tabs themselves come from
 * configureViewControllers, which the superclass sends while the view loads, so they exist before
 * the first swap. The saved appearance is read afresh at each viewWillAppear, while the custom one
 * is built once and reused. Both are held in fields of the controller, which keeps them alive
 * between the two calls.
 */
#include "Bars/TabBarAppearanceViewController.h"

#include "Bars/BarsSupport.h"
#include "Foundation/NSAttributedString.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIBarItemAppearance.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UITabBar.h"

namespace {

using V = UIViewController;
using A = TabBarAppearanceViewController;

// Kept as a typed selector so that the argument goes out as a plain object pointer.
const objc::Sel<void(id)> kSetScrollEdgeAppearance{"setScrollEdgeAppearance:"};

// The tab bar's scroll-edge appearance, set by the selector's name.
void setScrollEdgeAppearance(UITabBar* bar, UITabBarAppearance* appearance) {
    // UIKit has this setter on tab bars only from iOS 15 on. On an earlier system the unknown
    // message would raise an exception, so the bar is asked first and the call does nothing when
    // the answer is no.
    SEL s = objc::sel_registerName("setScrollEdgeAppearance:");
    if (!objc::send(bar, NSObject::sel::respondsToSelector, s)) return;
    objc::send(bar, kSetScrollEdgeAppearance, static_cast<id>(appearance));
}

}  // namespace

// Static functions that take the controller as `self` and are bound to selectors in the
// implementation block below. Being nested in the class, they can reach its private fields.
struct TabBarAppearanceViewController::Impl {
    static void configureViewControllers(A* self) {
        Ref<NSArray> tabs = kzt::assetTabs(3, true);
        self->setViewControllers(tabs);
    }
    static UITabBarAppearance* customTabBarAppearance(A* self) {
        // Later calls return the object made by the first. The raw pointer stays valid because the
        // field holds a reference.
        if (self->customTabBarAppearance_) return self->customTabBarAppearance_.get();
        Ref<UITabBarAppearance> appearance = UITabBarAppearance::new_();
        // This call resets the background settings, so the grey has to be set after it or it would
        // be lost.
        appearance->configureWithOpaqueBackground();
        appearance->setBackgroundColor(UIColor::systemGrayColor());
        // The spacing on the next line counts only when the items stand as a centred group.
        objc::send(appearance.get(), UITabBarAppearance::sel::setStackedItemPositioning, long(UITabBarItemPositioningCentered));
        objc::send(appearance.get(), UITabBarAppearance::sel::setStackedItemSpacing, CGFloat(10));
        // Only the stacked layout (image above title) is styled. Where UIKit lays the items out
        // inline, their titles and badges keep the default look.
        Ref<UITabBarItemAppearance> item = UITabBarItemAppearance::appearanceWithStyle(UITabBarItemAppearanceStyleStacked);
        Ref<UIFont> font = kzt::babyCoffee(20, 20, "the tab bar appearance screen");
        Ref<NSShadow> shadow = NSShadow::shadow();
        Ref<UIColor> red = UIColor::systemRedColor();
        shadow->setShadowColor(red);
        shadow->setShadowOffset(CGSizeMake(3, 3));
        UITabBarItemStateAppearance* normal = item->normal();
        normal->setTitleTextAttributes(kzt::textAttributes(font, UIColor::systemYellowColor(), shadow));
        normal->setBadgePositionAdjustment(UIOffset{-5, 5});
        normal->setBadgeBackgroundColor(UIColor::systemGreenColor());
        normal->setBadgeTextAttributes(kzt::textAttributes(nullptr, UIColor::systemYellowColor(), shadow));
        item->selected()->setTitleTextAttributes(kzt::textAttributes(nullptr, UIColor::systemPurpleColor()));
        // UIKit declares this property as copying, so the item appearance is handed over once both
        // of its states are filled in.
        objc::send(appearance.get(), UITabBarAppearance::sel::setStackedLayoutAppearance, item.get());
        self->customTabBarAppearance_ = appearance;
        return appearance.get();
    }
    static void viewWillAppear(A* self, bool animated) {
        objc::sendSuper(self, A::class_(), V::sel::viewWillAppear, animated);
        UITabBar* bar = self->tabBar();
        // This read must come before the bar is changed below, or the custom appearance would be
        // saved as the one to put back.
        self->defaultAppearance_ = bar->standardAppearance();
        UITabBarAppearance* custom = customTabBarAppearance(self);
        bar->setStandardAppearance(custom);
        setScrollEdgeAppearance(bar, custom);
    }
    static void viewWillDisappear(A* self, bool animated) {
        objc::sendSuper(self, A::class_(), V::sel::viewWillDisappear, animated);
        // With nothing saved, for instance when viewWillAppear has not run, the bar is left as it
        // stands.
        if (!self->defaultAppearance_) return;
        UITabBar* bar = self->tabBar();
        bar->setStandardAppearance(self->defaultAppearance_);
        setScrollEdgeAppearance(bar, self->defaultAppearance_.get());
    }
    // Null until the first viewWillAppear.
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
