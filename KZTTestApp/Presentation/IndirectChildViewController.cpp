/*
 * Places two child controllers inside plain container views instead of directly in the root view.
 * The containers are added, sized and pinned first, and then each child goes to the shared
 * embedding helper together with the container that hosts it. The constraints written here concern
 * the containers alone.
 */
#include "Presentation/IndirectChildViewController.h"

#include "Bars/TabBarController.h"
#include "Common/ScreenSupport.h"
#include "Presentation/UIViewController+Embedding.h"
#include "UIKit/UIColor.h"

namespace {
using V = UIViewController;
using kzt::activate;
}  // namespace

struct IndirectChildViewController::Impl {
    static void viewDidLoad(IndirectChildViewController* self) {
        objc::sendSuper(self, IndirectChildViewController::class_(), V::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::greenColor());
        Ref<UIView> first = UIView::new_(), second = UIView::new_();
        for (const Ref<UIView>& container : {first, second}) {
            // Must come before activation, because the constraints need a common ancestor with the
            // root view.
            root->addSubview(container.get());
            container->setTranslatesAutoresizingMaskIntoConstraints(false);
            activate({container->heightAnchor()->constraintEqualToAnchor(root->heightAnchor(), 0.5, 0),
                      container->widthAnchor()->constraintEqualToAnchor(root->widthAnchor(), 0.5, 0)});
        }
        // With a root of 400 by 800 each container is 200 by 400: the first spans 20 to 220 across
        // and the second 180 to 380, so they overlap by 40 points. The second was added later and
        // lies in front.
        activate({first->topAnchor()->constraintEqualToAnchor(root->topAnchor(), 20),
                  second->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor(), -20),
                  first->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 20),
                  second->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor(), -20)});
        Ref<V> tabs = objc::init(TabBarController::alloc(), NSObject::sel::init);
        Ref<V> table = objc::init(IndirectChildTableViewController::alloc(), NSObject::sel::init);
        kzt::embedChild(self, tabs.get(), first.get());
        kzt::embedChild(self, table.get(), second.get());
    }
};

OBJC_IMPLEMENTATION(IndirectChildViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}

OBJC_IMPLEMENTATION(IndirectChildTableViewController) {
    // The table screen as it stands.
}
