/*
 * Puts one item with a title and no symbol at the right of the navigation bar once the view has
 * loaded. It sets no colours or text attributes itself, so any special look comes from appearance
 * settings made elsewhere.
 */
#include "Bars/BarButtonItemProxyAppearanceViewController.h"

#include "Bars/BarsSupport.h"
#include "UIKit/UINavigationItem.h"

namespace {
using V = UIViewController;
using BB = UIBarButtonItem;
}  // namespace

struct BarButtonItemProxyAppearanceViewController::Impl {
    static void viewDidLoad(BarButtonItemProxyAppearanceViewController* self) {
        objc::sendSuper(self, BarButtonItemProxyAppearanceViewController::class_(), V::sel::viewDidLoad);
        Ref<BB> hey = kzt::menuItem("Hey Hey", nullptr);
        self->navigationItem()->setRightBarButtonItem(hey.get());
    }
};

OBJC_IMPLEMENTATION(BarButtonItemProxyAppearanceViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}
