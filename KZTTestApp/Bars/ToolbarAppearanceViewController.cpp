/*
 * Builds one styled toolbar when the view loads. The controller sends itself messages for both the
 * styling and the items, so a subclass can override either part. The toolbar is styled and filled
 * before it is placed in the view, and the controller keeps no field for it or for its items.
 */
#include "Bars/ToolbarAppearanceViewController.h"

#include "Bars/BarsSupport.h"

namespace {
using V = UIViewController;
using BB = UIBarButtonItem;
using TA = ToolbarAppearanceViewController;
}  // namespace

struct ToolbarAppearanceViewController::Impl {
    static Ref<BB> doneBarButtonItem(TA*) { return BB::itemWithTitle("Done"_ns, UIBarButtonItemStyleDone, nullptr, nullptr); }
    static Ref<BB> plainBarButtonItem(TA*) { return BB::itemWithTitle("Plain"_ns, UIBarButtonItemStylePlain, nullptr, nullptr); }
    static Ref<BB> customViewBarButtonItem(TA*) { return kzt::paperPlaneItem(); }
    static Ref<BB> flexibleSpaceBarButtonItem(TA*) { return kzt::systemItem(UIBarButtonSystemItemFlexibleSpace); }
    // Works on whichever toolbar it is given and makes a new appearance at each call, so toolbars
    // styled here share no appearance object.
    static void configureAppearanceFor(TA*, UIToolbar* toolbar) {
        Ref<UIToolbarAppearance> appearance = UIToolbarAppearance::new_();
        appearance->configureWithOpaqueBackground();
        appearance->setBackgroundColor(UIColor::systemRedColor());
        // The first colour goes to the plain items, the second to the done-style ones.
        kzt::setButtonAppearances(appearance.get(), UIColor::systemGreenColor(), UIColor::systemYellowColor());
        toolbar->setStandardAppearance(appearance);
    }
    static void viewDidLoad(TA* self) {
        objc::sendSuper(self, TA::class_(), V::sel::viewDidLoad);
        Ref<UIToolbar> toolbar = kzt::standaloneToolbar();
        objc::send(self, sel::configureAppearanceFor, toolbar.get());
        // Nine places are filled from four selectors. Naming a selector twice is fine because each
        // send makes a separate item. UIKit shares the spare width equally among the four flexible
        // spaces: 120 points left over would make each gap 30 wide.
        Ref<NSArray> items = kzt::itemsOf(self, {&sel::doneBarButtonItem, &sel::flexibleSpaceBarButtonItem, &sel::plainBarButtonItem,
                                                 &sel::flexibleSpaceBarButtonItem, &sel::customViewBarButtonItem,
                                                 &sel::flexibleSpaceBarButtonItem, &sel::plainBarButtonItem,
                                                 &sel::flexibleSpaceBarButtonItem, &sel::doneBarButtonItem});
        toolbar->setItems(items, false);
        kzt::placeToolbar(toolbar.get(), self->view());
    }
};

// The item selectors have to be registered here, since viewDidLoad reaches the items by message.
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
