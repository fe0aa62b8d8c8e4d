/*
 * Sets up a tab bar screen when its view loads: the shared news tabs, each wrapped in a navigation
 * controller, become its tabs, and two bar button items go into its own navigation item. Both
 * items are made by sending this controller its own property messages. The titled one targets the
 * controller, and a tap sends showOkayCancelAlert, which builds a new alert from localized texts
 * and presents it.
 */
#include "Bars/AlertAndBarItemsViewController.h"

#include "Bars/BarsSupport.h"
#include "Common/UIViewController+Convenience.h"
#include "Foundation/NSBundle.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITabBarItem.h"

namespace {

using AB = AlertAndBarItemsViewController;
using V = UIViewController;

// The main bundle's text for the key in the default table (the key itself when it has none).
Ref<NSString> localized(NSString* key) {
    NSBundle* bundle = NSBundle::mainBundle();
    // The null value and table select the fallback to the key and the default table. With no main
    // bundle the key itself becomes the text.
    return bundle ? bundle->localizedStringForKey(key, nullptr, nullptr) : Ref<NSString>(key);
}

}  // namespace

struct AlertAndBarItemsViewController::Impl {
    static Ref<UIBarButtonItem> titleStyleTargetActionBarButtonItem(AB* self) {
        Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithTitle("Alert"_ns, UIBarButtonItemStylePlain, self,
                                                                   sel::showOkayCancelAlert.sel());
        item->setTitleTextAttributes(kzt::foregroundColor(UIColor::systemGreenColor()), UIControlStateNormal);
        return item;
    }
    static Ref<UIBarButtonItem> imageStyleTargetActionBarButtonItem(AB*) {
        Ref<UIBarButtonItem> item = kzt::warningTriangleItem();
        // The shared triangle item comes enabled. It is a new object on each call, so disabling it
        // here does not touch other screens.
        item->setEnabled(false);
        return item;
    }
    static void viewDidLoad(AB* self) {
        objc::sendSuper(self, AB::class_(), V::sel::viewDidLoad);
        using namespace kzt;
        std::vector<Ref<V>> tabs = newsTabs();
        Ref<NSArray> list = inNavigationControllers(tabs);
        self->setViewControllers(list);
        Ref<UIBarButtonItem> alert = objc::send(self, sel::titleStyleTargetActionBarButtonItem);
        Ref<UIBarButtonItem> triangle = objc::send(self, sel::imageStyleTargetActionBarButtonItem);
        // UIKit lays out right-side items from the edge inwards, so the order in this array puts
        // the triangle to the left of "Alert".
        Ref<NSArray> items = NSArray::arrayWithObjects({alert, triangle});
        self->navigationItem()->setRightBarButtonItems(items);
    }
    static void showOkayCancelAlert(AB* self) {
        Ref<NSString> title = localized("Alert and UIBarItems"_ns);
        Ref<NSString> message = localized("A message about dimming UIBarItems by alert"_ns);
        Ref<NSString> cancel = localized("Cancel"_ns), ok = localized("OK"_ns);
        Ref<UIAlertController> alert = UIAlertController::alert(title, message, UIAlertControllerStyleAlert);
        // Neither action is given a handler: choosing one just dismisses the alert.
        alert->addAction(UIAlertAction::action(cancel, UIAlertActionStyleCancel));
        alert->addAction(UIAlertAction::action(ok, UIAlertActionStyleDefault));
        self->presentViewController(alert.get(), true);
    }
};

OBJC_IMPLEMENTATION(AlertAndBarItemsViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        OBJC_METHOD(titleStyleTargetActionBarButtonItem),
        OBJC_METHOD(imageStyleTargetActionBarButtonItem),
        OBJC_METHOD(showOkayCancelAlert),
    });
}
