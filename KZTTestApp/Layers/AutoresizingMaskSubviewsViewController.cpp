/*
 * Builds a chain of nested views once the root view has loaded. viewDidLoad sends addSubviews as a
 * message, so a subclass's override would be used. Each coloured view copies the bounds of its
 * parent, so a parent must get its frame before its child is made.
 */
#include "Layers/AutoresizingMaskSubviewsViewController.h"

#include "Layers/LayersSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"

struct AutoresizingMaskSubviewsViewController::Impl {
    static void viewDidLoad(AutoresizingMaskSubviewsViewController* self) {
        objc::sendSuper(self, AutoresizingMaskSubviewsViewController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self, sel::addSubviews);
    }
    static void addSubviews(AutoresizingMaskSubviewsViewController* self) {
        UIView* root = self->view();
        UIView* parent = root;
        Ref<UIView> red = kzt::colouredView(UIColor::redColor()->colorWithAlphaComponent(0.2));
        // With no flexible edges or sizes red keeps its frame when the root resizes, so a change
        // of the root's size does not reach the views inside it.
        red->setAutoresizingMask(UIViewAutoresizingNone);
        red->setFrame(parent->bounds());
        parent->addSubview(red);
        parent = red.get();
        Ref<UIView> green = kzt::colouredView(UIColor::greenColor()->colorWithAlphaComponent(0.2));
        green->setFrame(parent->bounds());
        parent->addSubview(green);
        parent = green.get();
        Ref<UIView> blue = kzt::colouredView(UIColor::blueColor()->colorWithAlphaComponent(0.2));
        blue->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        blue->setFrame(parent->bounds());
        parent->addSubview(blue);
        parent = blue.get();
        Ref<UIImageView> image = kzt::velmoraImageView();
        image->setContentMode(UIViewContentModeScaleAspectFit);
        // Takes the root's bounds, not the parent's; the sizes agree here because each view above
        // was given its parent's size.
        image->setFrame(root->bounds());
        parent->addSubview(image);
    }
};

OBJC_IMPLEMENTATION(AutoresizingMaskSubviewsViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(addSubviews)});
}
