/*
 * Fills the toolbar that a navigation controller provides, rather than adding one to the view.
 * When the view loads, the screen messages itself for each item through kzt::itemsOf and stores
 * the array as its toolbarItems, which the navigation controller shows while this screen is on
 * top. The toolbar itself is shared by the whole stack, so it is revealed in viewWillAppear and
 * hidden again in viewWillDisappear; these two must stay paired.
 */
#include "Bars/BuiltInToolbarViewController.h"

#include "Bars/BarsSupport.h"
#include "UIKit/UINavigationController.h"

namespace {
using V = UIViewController;
using BB = UIBarButtonItem;
using BT = BuiltInToolbarViewController;
}  // namespace

struct BuiltInToolbarViewController::Impl {
    static Ref<BB> imageStyleTargetActionBarButtonItem(BT*) { return kzt::warningTriangleItem(); }
    static Ref<BB> imageLandscapeImageStyleTargetActionBarButtonItem(BT*) {
        Ref<BB> item = kzt::trashItem();
        // Negative insets move an edge outwards, here the top and left by 5 points. The landscape
        // image has insets of its own, so both need setting for the look to survive rotation.
        objc::send(item.get(), UIBarItem::sel::setImageInsets, kzt::kImageOutset);
        objc::send(item.get(), UIBarItem::sel::setLandscapeImagePhoneInsets, kzt::kImageOutset);
        return item;
    }
    static Ref<BB> titleStyleTargetActionBarButtonItem(BT*) {
        Ref<BB> item = BB::itemWithTitle("Hey"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
        item->setTitleTextAttributes(kzt::foregroundColor(UIColor::systemGreenColor()), UIControlStateNormal);
        return item;
    }
    static Ref<BB> systemItemTargetActionBarButtonItem(BT*) {
        Ref<BB> item = kzt::systemItem(UIBarButtonSystemItemCamera);
        Ref<UIImage> background = UIImage::imageNamed("barButtonItem_background"_ns);
        // The background applies to the normal state and the default bar metrics. The casts spell
        // out the integer types of the message's arguments.
        objc::send(item.get(), BB::sel::setBackgroundImage_forState_barMetrics, background.get(), (unsigned long)UIControlStateNormal,
                   long(UIBarMetricsDefault));
        return item;
    }
    static Ref<BB> customViewBarButtonItem(BT*) { return kzt::paperPlaneItem(); }
    static Ref<BB> flexibleSpaceBarButtonItem(BT*) { return kzt::systemItem(UIBarButtonSystemItemFlexibleSpace); }
    static Ref<BB> fixedSpaceBarButtonItem(BT*) { return kzt::fixedSpaceItem(); }
    static void viewDidLoad(BT* self) {
        objc::sendSuper(self, BT::class_(), V::sel::viewDidLoad);
        // Seven properties fill nine places, as the flexible space is listed three times and each
        // listing makes a new item. The flexible spaces share out the width left over, while the
        // fixed one holds "Hey" and the camera 100 points apart.
        Ref<NSArray> items = kzt::itemsOf(self, {&sel::imageStyleTargetActionBarButtonItem, &sel::flexibleSpaceBarButtonItem,
                                                 &sel::imageLandscapeImageStyleTargetActionBarButtonItem, &sel::flexibleSpaceBarButtonItem,
                                                 &sel::titleStyleTargetActionBarButtonItem, &sel::fixedSpaceBarButtonItem,
                                                 &sel::systemItemTargetActionBarButtonItem, &sel::flexibleSpaceBarButtonItem,
                                                 &sel::customViewBarButtonItem});
        objc::send(self, V::sel::setToolbarItems, items.get());
    }
    static void viewWillAppear(BT* self, bool animated) {
        objc::sendSuper(self, BT::class_(), V::sel::viewWillAppear, animated);
        // A navigation controller's toolbar is hidden by default, so the items set in viewDidLoad
        // would not be seen without this. Outside a navigation controller nothing happens.
        if (UINavigationController* nav = self->navigationController()) nav->setToolbarHidden(false, false);
    }
    static void viewWillDisappear(BT* self, bool animated) {
        // Without this the toolbar would stay visible on the screen that follows in the same
        // navigation controller. It runs on every disappearance, also when another screen is
        // pushed on top, and viewWillAppear shows the toolbar again on return.
        if (UINavigationController* nav = self->navigationController()) nav->setToolbarHidden(true, false);
        objc::sendSuper(self, BT::class_(), V::sel::viewWillDisappear, animated);
    }
};

OBJC_IMPLEMENTATION(BuiltInToolbarViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        objc::method<&Impl::viewWillAppear>(V::sel::viewWillAppear),
        objc::method<&Impl::viewWillDisappear>(V::sel::viewWillDisappear),
        OBJC_METHOD(imageStyleTargetActionBarButtonItem),
        OBJC_METHOD(imageLandscapeImageStyleTargetActionBarButtonItem),
        OBJC_METHOD(titleStyleTargetActionBarButtonItem),
        OBJC_METHOD(systemItemTargetActionBarButtonItem),
        OBJC_METHOD(customViewBarButtonItem),
        OBJC_METHOD(flexibleSpaceBarButtonItem),
        OBJC_METHOD(fixedSpaceBarButtonItem),
    });
}
