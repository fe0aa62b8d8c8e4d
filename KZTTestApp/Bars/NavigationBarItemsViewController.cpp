#include "Bars/NavigationBarItemsViewController.h"

#include "Bars/BarsSupport.h"

#include "Foundation/NSLog.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UISwitch.h"

namespace {
using V = UIViewController;
using BB = UIBarButtonItem;
using NI = NavigationBarItemsViewController;
}  // namespace

struct NavigationBarItemsViewController::Impl {
    static Ref<BB> titleStyleTargetActionBarButtonItem(NI* self) {
        Ref<BB> item = BB::itemWithTitle("Back"_ns, UIBarButtonItemStylePlain, self, sel::backToPreviousControllerWithSender.sel());
        item->setTitleTextAttributes(bars_screens::foregroundColor(UIColor::systemGreenColor()), UIControlStateNormal);
        return item;
    }
    static Ref<BB> imageStyleTargetActionBarButtonItem(NI*) { return bars_screens::warningTriangleItem(); }
    static Ref<BB> imageLandscapeImageStyleTargetActionBarButtonItem(NI*) { return bars_screens::trashItem(); }
    static Ref<BB> titlePrimaryActionMenuBarButtonItem(NI*) { return bars_screens::menuItem("Sun", nullptr); }
    static Ref<BB> titleImagePrimaryActionMenuBarButtonItem(NI*) { return bars_screens::menuItem("Globe", "globe"); }
    static void viewDidLoad(NI* self) {
        objc::sendSuper(self, NI::class_(), V::sel::viewDidLoad);
        Ref<BB> back = objc::send(self, sel::titleStyleTargetActionBarButtonItem);
        Ref<BB> triangle = objc::send(self, sel::imageStyleTargetActionBarButtonItem);
        Ref<BB> trash = objc::send(self, sel::imageLandscapeImageStyleTargetActionBarButtonItem);
        Ref<BB> globe = objc::send(self, sel::titleImagePrimaryActionMenuBarButtonItem);
        Ref<BB> sun = objc::send(self, sel::titlePrimaryActionMenuBarButtonItem);
        Ref<UINavigationItem> item = self->navigationItem();
        item->setLeftBarButtonItems(NSArray::arrayWithObjects({back, triangle, trash}));
        item->setRightBarButtonItems(NSArray::arrayWithObjects({globe, sun}));
    }
    static void backToPreviousControllerWithSender(NI* self, UIBarButtonItem*) {
        if (UINavigationController* nav = self->navigationController()) nav->popViewControllerAnimated(true);
    }
};

OBJC_IMPLEMENTATION(NavigationBarItemsViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        OBJC_METHOD(titleStyleTargetActionBarButtonItem),
        OBJC_METHOD(imageStyleTargetActionBarButtonItem),
        OBJC_METHOD(imageLandscapeImageStyleTargetActionBarButtonItem),
        OBJC_METHOD(titlePrimaryActionMenuBarButtonItem),
        OBJC_METHOD(titleImagePrimaryActionMenuBarButtonItem),
        OBJC_METHOD(backToPreviousControllerWithSender),
    });
}

struct CustomNavigationBarItemsViewController::Impl {
    static void viewDidLoad(CustomNavigationBarItemsViewController* self) {
        objc::sendSuper(self, CustomNavigationBarItemsViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Custom Items"_ns);
        Ref<UISegmentedControl> segments = UISegmentedControl::withItems(NSArray::arrayWithObjects({"\u2605"_ns, "All"_ns}));
        CGRect bounds = segments->bounds();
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

struct NavigationBarImageTitleViewViewController::Impl {
    static void viewDidLoad(NavigationBarImageTitleViewViewController* self) {
        objc::sendSuper(self, NavigationBarImageTitleViewViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Bar Image TitleView"_ns);
        Ref<UIImage> image = UIImage::imageNamed("ThisIsAnImage"_ns);
        if (!image) NSLog("KZTTestApp: the image \"ThisIsAnImage\" is missing; the title view shows none");
        Ref<UIImageView> imageView = UIImageView::alloc()->initWithImage(image.get());
        imageView->setBounds(CGRectMake(0, 0, 60, 30));
        objc::send(self->navigationItem(), UINavigationItem::sel::setTitleView, static_cast<UIView*>(imageView.get()));
    }
};

OBJC_IMPLEMENTATION(NavigationBarImageTitleViewViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}

struct NavigationBarLabelTitleViewViewController::Impl {
    static void viewDidLoad(NavigationBarLabelTitleViewViewController* self) {
        objc::sendSuper(self, NavigationBarLabelTitleViewViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Bar Label TitleView"_ns);
        Ref<UILabel> label = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectMake(0, 0, 60, 30)));
        label->setText("This Is A Label"_ns);
        label->setFont(UIFont::systemFontOfSize(20));
        objc::send(self->navigationItem(), UINavigationItem::sel::setTitleView, static_cast<UIView*>(label.get()));
    }
};

OBJC_IMPLEMENTATION(NavigationBarLabelTitleViewViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}
