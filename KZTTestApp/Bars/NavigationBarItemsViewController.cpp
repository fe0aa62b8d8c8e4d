/*
 * Fills both sides of the screen's navigation item with bar button items when the view loads.
 * viewDidLoad asks the screen for each item by message, gets a new object every time, and hands
 * them over as two ordered arrays. The title item sends its action back to the screen, which then
 * pops itself.
 */
#include "Bars/NavigationBarItemsViewController.h"

#include "Bars/BarsSupport.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"

namespace {
using V = UIViewController;
using BB = UIBarButtonItem;
using NI = NavigationBarItemsViewController;
}  // namespace

struct NavigationBarItemsViewController::Impl {
    static Ref<BB> titleStyleTargetActionBarButtonItem(NI* self) {
        // The screen is both target and sender of the pop, so the selector named here must stay
        // registered below or a tap would raise an unrecognised selector.
        Ref<BB> item = BB::itemWithTitle("Back"_ns, UIBarButtonItemStylePlain, self, sel::backToPreviousControllerWithSender.sel());
        item->setTitleTextAttributes(kzt::foregroundColor(UIColor::systemGreenColor()), UIControlStateNormal);
        return item;
    }
    static Ref<BB> imageStyleTargetActionBarButtonItem(NI*) { return kzt::warningTriangleItem(); }
    static Ref<BB> imageLandscapeImageStyleTargetActionBarButtonItem(NI*) { return kzt::trashItem(); }
    static Ref<BB> titlePrimaryActionMenuBarButtonItem(NI*) { return kzt::menuItem("Sun", nullptr); }
    static Ref<BB> titleImagePrimaryActionMenuBarButtonItem(NI*) { return kzt::menuItem("Globe", "globe"); }
    static void viewDidLoad(NI* self) {
        objc::sendSuper(self, NI::class_(), V::sel::viewDidLoad);
        // Sent as messages, not as direct calls to Impl, so a subclass that overrides one of these
        // methods supplies its own item.
        Ref<BB> back = objc::send(self, sel::titleStyleTargetActionBarButtonItem);
        Ref<BB> triangle = objc::send(self, sel::imageStyleTargetActionBarButtonItem);
        Ref<BB> trash = objc::send(self, sel::imageLandscapeImageStyleTargetActionBarButtonItem);
        Ref<BB> globe = objc::send(self, sel::titleImagePrimaryActionMenuBarButtonItem);
        Ref<BB> sun = objc::send(self, sel::titlePrimaryActionMenuBarButtonItem);
        Ref<UINavigationItem> item = self->navigationItem();
        // Array order sets the layout: left items run inwards from the leading edge, right items
        // inwards from the trailing edge.
        item->setLeftBarButtonItems(NSArray::arrayWithObjects({back, triangle, trash}));
        item->setRightBarButtonItems(NSArray::arrayWithObjects({globe, sun}));
    }
    static void backToPreviousControllerWithSender(NI* self, UIBarButtonItem*) {
        // With no navigation controller the tap does nothing; when the screen is the root, the pop
        // leaves it in place.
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
