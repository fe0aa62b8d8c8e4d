/*
 * Keeps a bar in step with the screen it stands in: each layout pass looks up the owning
 * controller, then either hides the bar or gives it the controller's navigation item.
 */
#include "Layers/ModalScreenNavigationBar.h"

#include "UIKit/UINavigationItem.h"
#include "UIKit/UIViewController.h"

struct ModalScreenNavigationBar::Impl {
    // The controller whose root view holds the bar.
    static UIViewController* owner(UIView* view) {
        // A controller's root view has the controller as its next responder, so climbing the
        // superviews finds the nearest one.
        for (UIView* v = view; v; v = v->superview()) {
            Ref<UIResponder> next = v->nextResponder();
            if (auto* vc = objc::dyn<UIViewController>(next.get())) return vc;
        }
        return nullptr;
    }
    static void layoutSubviews(ModalScreenNavigationBar* self) {
        objc::sendSuper(self, ModalScreenNavigationBar::class_(), UIView::sel::layoutSubviews);
        UIViewController* vc = owner(self);
        if (!vc) return;
        bool inNavigation = vc->navigationController() != nullptr;
        if (self->isHidden() != inNavigation) self->setHidden(inNavigation);
        if (inNavigation) return;
        Ref<UINavigationItem> item = vc->navigationItem();
        // Setting items only on a difference keeps a layout pass from causing another.
        if (self->topItem() != item.get()) self->setItems(NSArray::of(item));
    }
};

OBJC_IMPLEMENTATION(ModalScreenNavigationBar) {
    objc::methods(cls, {objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews)});
}
