#include "Bars/BuiltInToolbarViewController.h"

#include "Bars/BarsSupport.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"

namespace {

using V = UIViewController;
using BB = UIBarButtonItem;
using BT = BuiltInToolbarViewController;
using TV = ToolbarViewController;
using TA = ToolbarAppearanceViewController;

constexpr UIEdgeInsets kImageOutset{-5, -5, 0, 0};
constexpr CGFloat kFixedSpaceWidth = 100;
constexpr CGFloat kToolbarHeight = 44;

Ref<BB> systemItem(long item) { return BB::itemWithSystemItem(item, nullptr, nullptr); }

Ref<BB> fixedSpace() {
    Ref<BB> space = systemItem(UIBarButtonSystemItemFixedSpace);
    space->setWidth(kFixedSpaceWidth);
    return space;
}

Ref<BB> paperPlane() {
    Ref<UIImage> plane = UIImage::systemImageNamed("paperplane"_ns);
    Ref<UIImageView> view = UIImageView::alloc()->initWithImage(plane.get());
    return BB::itemWithCustomView(view.get());
}

Ref<BB> systemItemWithPrimaryActionAndMenu(long item) {
    return objc::init(BB::alloc(), BB::sel::initWithBarButtonSystemItem_primaryAction_menu, item, static_cast<id>(nullptr),
                      static_cast<id>(nullptr));
}

// The items, each made by sending its property's message (a new item every time).
Ref<NSArray> itemsOf(V* screen, std::initializer_list<const objc::Sel<Ref<BB>()>*> properties) {
    NSArray::Items items;
    for (const auto* property : properties) items.emplace_back(objc::send(screen, *property));
    return NSArray::arrayWithVector(std::move(items));
}

// A toolbar of width 320 and height 44 at its origin, for the screen's view.
Ref<UIToolbar> standaloneToolbar() {
    Ref<UIToolbar> toolbar = UIToolbar::new_();
    CGRect b = toolbar->bounds();
    toolbar->setBounds(CGRectMake(b.origin.x, b.origin.y, 320, kToolbarHeight));
    return toolbar;
}

// Adds the toolbar to the view: centred, as wide as the view, 44 points high.
void place(UIToolbar* toolbar, UIView* view) {
    view->addSubview(toolbar);
    toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
    bars_screens::activate({
        toolbar->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor()),
        toolbar->centerYAnchor()->constraintEqualToAnchor(view->centerYAnchor()),
        toolbar->widthAnchor()->constraintEqualToAnchor(view->widthAnchor()),
        toolbar->heightAnchor()->constraintEqualToConstant(kToolbarHeight),
    });
}

}  // namespace

struct BuiltInToolbarViewController::Impl {
    static Ref<BB> imageStyleTargetActionBarButtonItem(BT*) { return bars_screens::warningTriangleItem(); }
    static Ref<BB> imageLandscapeImageStyleTargetActionBarButtonItem(BT*) {
        Ref<BB> item = bars_screens::trashItem();
        objc::send(item.get(), UIBarItem::sel::setImageInsets, kImageOutset);
        objc::send(item.get(), UIBarItem::sel::setLandscapeImagePhoneInsets, kImageOutset);
        return item;
    }
    static Ref<BB> titleStyleTargetActionBarButtonItem(BT*) {
        Ref<BB> item = BB::itemWithTitle("Hey"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
        item->setTitleTextAttributes(bars_screens::foregroundColor(UIColor::systemGreenColor()), UIControlStateNormal);
        return item;
    }
    static Ref<BB> systemItemTargetActionBarButtonItem(BT*) {
        Ref<BB> item = systemItem(UIBarButtonSystemItemCamera);
        Ref<UIImage> background = UIImage::imageNamed("barButtonItem_background"_ns);
        objc::send(item.get(), BB::sel::setBackgroundImage_forState_barMetrics, background.get(), (unsigned long)UIControlStateNormal,
                   long(UIBarMetricsDefault));
        return item;
    }
    static Ref<BB> customViewBarButtonItem(BT*) { return paperPlane(); }
    static Ref<BB> flexibleSpaceBarButtonItem(BT*) { return systemItem(UIBarButtonSystemItemFlexibleSpace); }
    static Ref<BB> fixedSpaceBarButtonItem(BT*) { return fixedSpace(); }
    static void viewDidLoad(BT* self) {
        objc::sendSuper(self, BT::class_(), V::sel::viewDidLoad);
        Ref<NSArray> items = itemsOf(self, {&sel::imageStyleTargetActionBarButtonItem, &sel::flexibleSpaceBarButtonItem,
                                            &sel::imageLandscapeImageStyleTargetActionBarButtonItem, &sel::flexibleSpaceBarButtonItem,
                                            &sel::titleStyleTargetActionBarButtonItem, &sel::fixedSpaceBarButtonItem,
                                            &sel::systemItemTargetActionBarButtonItem, &sel::flexibleSpaceBarButtonItem,
                                            &sel::customViewBarButtonItem});
        objc::send(self, V::sel::setToolbarItems, items.get());
    }
    static void viewWillAppear(BT* self, bool animated) {
        objc::sendSuper(self, BT::class_(), V::sel::viewWillAppear, animated);
        if (UINavigationController* nav = self->navigationController()) nav->setToolbarHidden(false, false);
    }
    static void viewWillDisappear(BT* self, bool animated) {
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

struct ToolbarViewController::Impl {
    static Ref<BB> systemItemPrimaryActionBarButtonItem(TV*) { return systemItemWithPrimaryActionAndMenu(UIBarButtonSystemItemBookmarks); }
    static Ref<BB> imageMenuBarButtonItem(TV*) {
        Ref<BB> item = bars_screens::menuItem(nullptr, "list.number");
        item->setTintColor(UIColor::systemRedColor());
        objc::send(item.get(), UIBarItem::sel::setImageInsets, kImageOutset);
        return item;
    }
    static Ref<BB> systemItemPrimaryActionMenuBarButtonItem(TV*) { return systemItemWithPrimaryActionAndMenu(UIBarButtonSystemItemCompose); }
    static Ref<BB> titlePrimaryActionMenuBarButtonItem(TV*) { return bars_screens::menuItem("Sun", nullptr); }
    static Ref<BB> titleImagePrimaryActionMenuBarButtonItem(TV*) { return bars_screens::menuItem("Globe", "globe"); }
    static Ref<BB> fixedSpaceBarButtonItem(TV*) { return fixedSpace(); }
    static void viewDidLoad(TV* self) {
        objc::sendSuper(self, TV::class_(), V::sel::viewDidLoad);
        Ref<UIToolbar> toolbar = standaloneToolbar();
        Ref<NSArray> items = itemsOf(self, {&sel::systemItemPrimaryActionBarButtonItem, &sel::fixedSpaceBarButtonItem,
                                            &sel::imageMenuBarButtonItem, &sel::systemItemPrimaryActionMenuBarButtonItem,
                                            &sel::titlePrimaryActionMenuBarButtonItem, &sel::fixedSpaceBarButtonItem,
                                            &sel::titleImagePrimaryActionMenuBarButtonItem});
        toolbar->setItems(items, false);
        place(toolbar.get(), self->view());
    }
};

OBJC_IMPLEMENTATION(ToolbarViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        OBJC_METHOD(systemItemPrimaryActionBarButtonItem),
        OBJC_METHOD(imageMenuBarButtonItem),
        OBJC_METHOD(systemItemPrimaryActionMenuBarButtonItem),
        OBJC_METHOD(titlePrimaryActionMenuBarButtonItem),
        OBJC_METHOD(titleImagePrimaryActionMenuBarButtonItem),
        OBJC_METHOD(fixedSpaceBarButtonItem),
    });
}

struct ToolbarAppearanceViewController::Impl {
    static Ref<BB> doneBarButtonItem(TA*) { return BB::itemWithTitle("Done"_ns, UIBarButtonItemStyleDone, nullptr, nullptr); }
    static Ref<BB> plainBarButtonItem(TA*) { return BB::itemWithTitle("Plain"_ns, UIBarButtonItemStylePlain, nullptr, nullptr); }
    static Ref<BB> customViewBarButtonItem(TA*) { return paperPlane(); }
    static Ref<BB> flexibleSpaceBarButtonItem(TA*) { return systemItem(UIBarButtonSystemItemFlexibleSpace); }
    static void configureAppearanceFor(TA*, UIToolbar* toolbar) {
        Ref<UIToolbarAppearance> appearance = UIToolbarAppearance::new_();
        appearance->configureWithOpaqueBackground();
        appearance->setBackgroundColor(UIColor::systemRedColor());
        bars_screens::setButtonAppearances(appearance.get(), UIColor::systemGreenColor(), UIColor::systemYellowColor());
        toolbar->setStandardAppearance(appearance);
    }
    static void viewDidLoad(TA* self) {
        objc::sendSuper(self, TA::class_(), V::sel::viewDidLoad);
        Ref<UIToolbar> toolbar = standaloneToolbar();
        objc::send(self, sel::configureAppearanceFor, toolbar.get());
        Ref<NSArray> items = itemsOf(self, {&sel::doneBarButtonItem, &sel::flexibleSpaceBarButtonItem, &sel::plainBarButtonItem,
                                            &sel::flexibleSpaceBarButtonItem, &sel::customViewBarButtonItem,
                                            &sel::flexibleSpaceBarButtonItem, &sel::plainBarButtonItem,
                                            &sel::flexibleSpaceBarButtonItem, &sel::doneBarButtonItem});
        toolbar->setItems(items, false);
        place(toolbar.get(), self->view());
    }
};

OBJC_IMPLEMENTATION(ToolbarAppearanceViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        OBJC_METHOD(doneBarButtonItem),
        OBJC_METHOD(plainBarButtonItem),
        OBJC_METHOD(customViewBarButtonItem),
        OBJC_METHOD(flexibleSpaceBarButtonItem),
        OBJC_METHOD(configureAppearanceFor),
    });
}
