/*
 * Lays a button and a text view over the inherited table. Both are built lazily by their
 * accessors, so viewDidLoad is what normally creates them, and the controller keeps them in its
 * Ref fields. viewDidLoad lets the superclass set up first, then adds each view to the root before
 * activating its constraints.
 */
#include "Tables/FABTableViewController.h"

#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"

namespace {
using FAB = FABTableViewController;
}  // namespace

// The controller owns the button; callers get a borrowed pointer, the same one on each call.
UIButton* FABTableViewController::floatingButton() {
    if (!floatingButton_) {
        floatingButton_ = kzt::makeView<UIButton>();  // of the custom type
        floatingButton_->setBackgroundImage(UIImage::systemImageNamed("plus.circle.fill"_ns), UIControlStateNormal);
        floatingButton_->setTintColor(UIColor::redColor());
    }
    return floatingButton_.get();
}

UITextView* FABTableViewController::tooltip() {
    if (!tooltip_) {
        tooltip_ = kzt::makeView<UITextView>();
        tooltip_->setBackgroundColor(UIColor::systemGray6Color());
        objc::send(tooltip_.get(), UITextView::sel::setTextAlignment, 1L);  // centred
        tooltip_->setText("You can tap anywhere!"_ns);
        tooltip_->setEditable(false);
        CALayer* layer = tooltip_->layer();
        layer->setCornerRadius(12);
        layer->setShadowRadius(5);
        // The Ref keeps the colour alive while its raw pointer is handed to the layer.
        Ref<CGColor> shadow = UIColor::systemBackgroundColor()->CGColor();
        layer->setShadowColor(shadow.get());
    }
    return tooltip_.get();
}

struct FABTableViewController::Impl {
    static void viewDidLoad(FAB* self) {
        objc::sendSuper(self, FAB::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        UILayoutGuide* safe = root->safeAreaLayoutGuide();
        // Added after the superclass call, so the button lies above what that call put in the
        // root. Constraints need a common ancestor, so addSubview must precede activation.
        UIButton* button = self->floatingButton();
        root->addSubview(button);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Negative constants move inwards from the bottom and trailing edges: with the safe area's
        // right edge at 390 in a left-to-right layout, the button spans 310 to 370.
        kzt::activate(NSArray::of(button->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor(), -20),
                                  button->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -20),
                                  button->heightAnchor()->constraintEqualToConstant(60),
                                  button->widthAnchor()->constraintEqualToConstant(60)));
        UITextView* tooltip = self->tooltip();
        root->addSubview(tooltip);
        tooltip->setTranslatesAutoresizingMaskIntoConstraints(false);
        // A right edge at 390 gives a span of 190 to 370.
        kzt::activate(NSArray::of(tooltip->topAnchor()->constraintEqualToAnchor(safe->topAnchor(), 75),
                                  tooltip->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -20),
                                  tooltip->heightAnchor()->constraintEqualToConstant(30),
                                  tooltip->widthAnchor()->constraintEqualToConstant(180)));
    }
};

OBJC_IMPLEMENTATION(FABTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
