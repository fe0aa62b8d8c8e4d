/*
 * Styles tab bar items app-wide through the UIAppearance proxy. A single class method makes one
 * font and combines it with two colours, one for the normal and one for the selected state, and
 * sends the pairs first for titles and then for badges. Views that are already in a window keep
 * their look, so the call belongs before the tab bar appears.
 */
#include "Bars/KZTTabBarItemAppearanceManager.h"

#include "Bars/BarsSupport.h"
#include "Foundation/NSAttributedString.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UITabBarItem.h"

struct KZTTabBarItemAppearanceManager::Impl {
    static void applyProxyAppearance(Class) {
        Ref<NSObject> proxy = UIAppearance::appearance(UITabBarItem::class_());
        Ref<UIFont> font = kzt::babyCoffee(20, 20, "the tab bar item appearance proxy");
        id p = proxy.get();
        objc::send(p, UIBarItem::sel::setTitleTextAttributes_forState, kzt::textAttributes(font, UIColor::yellowColor()),
                   (unsigned long)UIControlStateNormal);
        objc::send(p, UIBarItem::sel::setTitleTextAttributes_forState, kzt::textAttributes(font, UIColor::systemPurpleColor()),
                   (unsigned long)UIControlStateSelected);
        // The vertical offset grows downwards, so -3 lifts the title.
        objc::send(p, UITabBarItem::sel::setTitlePositionAdjustment, UIOffset{0, -3});
        objc::send(p, UITabBarItem::sel::setBadgeColor, UIColor::systemGreenColor());
        objc::send(p, UITabBarItem::sel::setBadgeTextAttributes_forState, kzt::textAttributes(font, UIColor::yellowColor()),
                   (unsigned long)UIControlStateNormal);
        objc::send(p, UITabBarItem::sel::setBadgeTextAttributes_forState, kzt::textAttributes(font, UIColor::systemPurpleColor()),
                   (unsigned long)UIControlStateSelected);
    }
};

OBJC_IMPLEMENTATION(KZTTabBarItemAppearanceManager) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(applyProxyAppearance),
    });
}
