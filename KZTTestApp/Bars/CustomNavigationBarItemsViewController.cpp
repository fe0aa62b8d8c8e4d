/*
 * Gives the screen two custom-view bar button items on the right of its own navigation item as
 * soon as the view has loaded. The segmented control and the switch are built as locals, wrapped
 * in items and passed on in a single array, and no target is attached to either.
 */
#include "Bars/CustomNavigationBarItemsViewController.h"

#include "UIKit/UINavigationItem.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UISwitch.h"

namespace {
using V = UIViewController;
using BB = UIBarButtonItem;
}  // namespace

struct CustomNavigationBarItemsViewController::Impl {
    static void viewDidLoad(CustomNavigationBarItemsViewController* self) {
        objc::sendSuper(self, CustomNavigationBarItemsViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Custom Items"_ns);
        Ref<UISegmentedControl> segments = UISegmentedControl::withItems(NSArray::arrayWithObjects({"\u2605"_ns, "All"_ns}));
        CGRect bounds = segments->bounds();
        // Only the size changes; the origin of the bounds is kept, since it sets the control's own
        // coordinate system.
        segments->setBounds(CGRectMake(bounds.origin.x, bounds.origin.y, 130, 32));
        objc::send(segments.get(), UISegmentedControl::sel::setSelectedSegmentTintColor, UIColor::systemGreenColor());
        objc::send(segments.get(), UISegmentedControl::sel::setSelectedSegmentIndex, 1L);
        Ref<UISwitch> toggle = UISwitch::new_();
        toggle->setOn(true, false);
        Ref<NSArray> items = NSArray::arrayWithObjects({BB::itemWithCustomView(segments.get()), BB::itemWithCustomView(toggle.get())});
        self->navigationItem()->setRightBarButtonItems(items);
    }
};

OBJC_IMPLEMENTATION(CustomNavigationBarItemsViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}
