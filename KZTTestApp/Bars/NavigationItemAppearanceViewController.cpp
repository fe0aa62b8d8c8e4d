/*
 * Styles the bar through the screen's own navigation item, not through the shared bar, so nothing
 * has to be restored when the screen leaves. viewDidLoad builds one appearance and gives it to the
 * item for both scroll states.
 */
#include "Bars/NavigationItemAppearanceViewController.h"

#include "Bars/BarsSupport.h"
#include "UIKit/UINavigationItem.h"

namespace {
using V = UIViewController;
using BB = UIBarButtonItem;
}  // namespace

struct NavigationItemAppearanceViewController::Impl {
    static void viewDidLoad(NavigationItemAppearanceViewController* self) {
        objc::sendSuper(self, NavigationItemAppearanceViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Item Appearance"_ns);
        Ref<UINavigationItem> item = self->navigationItem();
        // It has no target or action, so a tap does nothing; its done style makes it take the
        // yellow title colour set below.
        Ref<BB> hey = BB::itemWithTitle("Hey Hey"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
        item->setRightBarButtonItem(hey.get());
        Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
        // Must precede the background colour, which configuring would reset.
        a->configureWithOpaqueBackground();
        a->setBackgroundColor(UIColor::systemRedColor());
        a->setTitleTextAttributes(kzt::foregroundColor(UIColor::lightTextColor()));
        kzt::setButtonAppearances(a.get(), UIColor::systemGreenColor(), UIColor::systemYellowColor());
        item->setStandardAppearance(a);
        item->setScrollEdgeAppearance(a);
    }
};

OBJC_IMPLEMENTATION(NavigationItemAppearanceViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}
