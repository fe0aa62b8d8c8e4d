/*
 * Inserts arranged subviews into stacks that are already built and constrained. viewDidLoad sends
 * uiSetup, which nests a vertical stack in an outer one, centres the outer one, and then puts one
 * more view at the front of each. Only the outer stack is given constraints here; the stacks place
 * their own contents.
 */
#include "Layers/StackViewsViewController.h"

#include "Layers/LayersSupport.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIStackView.h"

struct StackViewsViewController::Impl {
    static void viewDidLoad(StackViewsViewController* self) {
        objc::sendSuper(self, StackViewsViewController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self, sel::uiSetup);
    }
    static void uiSetup(StackViewsViewController* self) {
        Ref<UILabel> motto = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        motto->setText("E pluribus unum"_ns);
        Ref<UIStackView> inner = UIStackView::make(NSArray::of(kzt::velmoraImageView()));
        inner->setAxis(UILayoutConstraintAxisVertical);
        Ref<UIStackView> outer = UIStackView::make(NSArray::of(inner));
        UIView* root = self->view();
        kzt::addConstrained(root, outer);
        UILayoutGuide* margins = root->layoutMarginsGuide();
        kzt::activate({outer->centerYAnchor()->constraintEqualToAnchor(margins->centerYAnchor())});
        kzt::activate({outer->centerXAnchor()->constraintEqualToAnchor(margins->centerXAnchor())});
        Ref<UIImageView> front = kzt::velmoraImageView();
        // Index 0 moves the existing item back: the outer stack goes from [inner] to [front,
        // inner], and below the inner one from [image] to [motto, image].
        objc::send(outer.get(), UIStackView::sel::insertArrangedSubview_atIndex, static_cast<UIView*>(front.get()), 0ul);
        objc::send(inner.get(), UIStackView::sel::insertArrangedSubview_atIndex, static_cast<UIView*>(motto.get()), 0ul);
    }
};

OBJC_IMPLEMENTATION(StackViewsViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(uiSetup)});
}
