/*
 * Gathers toolbar items from one-item methods when the view loads and puts them on a toolbar in
 * the order of the selector list. Items with a system symbol go through a local helper, while
 * those with a title or an image come from the shared menu item maker. The controller stores none
 * of them.
 */
#include "Bars/ToolbarViewController.h"

#include "Bars/BarsSupport.h"

namespace {

using V = UIViewController;
using BB = UIBarButtonItem;

// Makes an item from a system symbol with neither action nor menu. The nulls are cast to `id` so
// that they are passed as object arguments.
Ref<BB> systemItemWithPrimaryActionAndMenu(long item) {
    return objc::init(BB::alloc(), BB::sel::initWithBarButtonSystemItem_primaryAction_menu, item, static_cast<id>(nullptr),
                      static_cast<id>(nullptr));
}

}  // namespace

struct ToolbarViewController::Impl {
    static Ref<BB> systemItemPrimaryActionBarButtonItem(ToolbarViewController*) { return systemItemWithPrimaryActionAndMenu(UIBarButtonSystemItemBookmarks); }
    static Ref<BB> imageMenuBarButtonItem(ToolbarViewController*) {
        // The arguments are the title and the image name, and either may be null: here the title
        // is, for "Sun" the image, and "Globe" gives both.
        Ref<BB> item = kzt::menuItem(nullptr, "list.number");
        // Set on the item, the tint colours this one alone and leaves its neighbours with the
        // toolbar's tint.
        item->setTintColor(UIColor::systemRedColor());
        // Insets count inwards, so an outset is a negative inset that moves the image's edge
        // outwards.
        objc::send(item.get(), UIBarItem::sel::setImageInsets, kzt::kImageOutset);
        return item;
    }
    static Ref<BB> systemItemPrimaryActionMenuBarButtonItem(ToolbarViewController*) { return systemItemWithPrimaryActionAndMenu(UIBarButtonSystemItemCompose); }
    static Ref<BB> titlePrimaryActionMenuBarButtonItem(ToolbarViewController*) { return kzt::menuItem("Sun", nullptr); }
    static Ref<BB> titleImagePrimaryActionMenuBarButtonItem(ToolbarViewController*) { return kzt::menuItem("Globe", "globe"); }
    static Ref<BB> fixedSpaceBarButtonItem(ToolbarViewController*) { return kzt::fixedSpaceItem(); }
    static void viewDidLoad(ToolbarViewController* self) {
        objc::sendSuper(self, ToolbarViewController::class_(), V::sel::viewDidLoad);
        Ref<UIToolbar> toolbar = kzt::standaloneToolbar();
        // Two of the seven places are fixed gaps, which together take 200 points. A view 320
        // points wide would leave 120 for the five visible items.
        Ref<NSArray> items = kzt::itemsOf(self, {&sel::systemItemPrimaryActionBarButtonItem, &sel::fixedSpaceBarButtonItem,
                                                 &sel::imageMenuBarButtonItem, &sel::systemItemPrimaryActionMenuBarButtonItem,
                                                 &sel::titlePrimaryActionMenuBarButtonItem, &sel::fixedSpaceBarButtonItem,
                                                 &sel::titleImagePrimaryActionMenuBarButtonItem});
        toolbar->setItems(items, false);
        kzt::placeToolbar(toolbar.get(), self->view());
    }
};

// Every selector in viewDidLoad's list needs an entry here, or sending it would raise an
// exception.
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
