/*
 * Adds and removes child controllers in the order UIKit containment requires, keeping the parent
 * link and the view tree in step.
 */
#include "Presentation/UIViewController+Embedding.h"

#include "UIKit/UIView.h"

namespace {
using V = UIViewController;
}  // namespace

struct UIViewController_Embedding::Impl {
    static void add_containerView(V* self, V* child, UIView* container) {
        self->addChildViewController(child);
        if (container) {
            CGRect bounds = container->bounds();
            UIView* root = child->view();
            root->setFrame(bounds);
            container->addSubview(root);
        } else {
            self->view()->addSubview(child->view());
        }
        // addChildViewController sends the "will move" callback itself but leaves this one to the
        // caller. Removal is the mirror image: "will move" is sent by hand and
        // removeFromParentViewController sends "did move".
        child->didMoveToParentViewController(self);
    }
    static void remove(V* self) {
        self->willMoveToParentViewController(nullptr);
        // Avoids loading a view just to remove it.
        if (Ref<UIView> root = self->viewIfLoaded()) root->removeFromSuperview();
        self->removeFromParentViewController();
    }
};

OBJC_CATEGORY(UIViewController, Embedding) {
    using Impl = UIViewController_Embedding::Impl;
    using sel = UIViewController_Embedding::sel;
    objc::methods(cls, {OBJC_METHOD(add_containerView), OBJC_METHOD(remove)});
}
