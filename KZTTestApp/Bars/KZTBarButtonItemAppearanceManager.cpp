/*
 * Sets the title style of bar button items through the UIAppearance proxy instead of on single
 * items. One class method does it: it builds a shadow and a font, sends them with a colour as
 * title attributes and then sends a title offset. UIKit applies proxy values when a view enters a
 * window, so it has to run before the bars are shown.
 */
#include "Bars/KZTBarButtonItemAppearanceManager.h"

#include "Bars/BarsSupport.h"
#include "Foundation/NSAttributedString.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"

namespace {
using BB = UIBarButtonItem;
}  // namespace

struct KZTBarButtonItemAppearanceManager::Impl {
    static void applyCustomAppearanceByProxy(Class) {
        Ref<NSObject> proxy = UIAppearance::appearance(BB::class_());
        Ref<NSShadow> shadow = kzt::shadowOf(UIColor::systemGrayColor(), CGSizeMake(5, 5));
        Ref<UIFont> font = kzt::babyCoffee(25, 25, "the bar button item appearance proxy");
        Ref<NSDictionary> attributes = NSDictionary::dictionaryWithPairs({
            {NSFontAttributeName, font},
            {NSForegroundColorAttributeName, UIColor::systemRedColor()},
            {NSShadowAttributeName, shadow},
        });
        // These attributes are given for the normal state alone.
        objc::send(proxy.get(), UIBarItem::sel::setTitleTextAttributes_forState, attributes.get(), (unsigned long)UIControlStateNormal);
        objc::send(proxy.get(), BB::sel::setTitlePositionAdjustment_forBarMetrics, UIOffset{5, 5}, long(UIBarMetricsDefault));
    }
};

OBJC_IMPLEMENTATION(KZTBarButtonItemAppearanceManager) {
    objc::methods(cls, {OBJC_CLASS_METHOD(applyCustomAppearanceByProxy)});
}
