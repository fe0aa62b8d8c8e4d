/*
 * Lays out one row of text, numbers and a divider whose position is fixed by a constraint and not
 * by its neighbours. uiSetup, sent from viewDidLoad, builds the row inside a column, installs the
 * column in the root and then activates the sizes and positions together. The two clear spacers
 * have no width set here, so they can take up the difference between the sides of the divider.
 */
#include "Layers/StackViewsWithSpacingViewController.h"

#include "CoreText/CTTextEngine.h"
#include "Layers/LayersSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIStackView.h"

namespace {

// The zero frame is only a placeholder, since the stack and its constraints decide the label's
// size.
Ref<UILabel> label(const char* text, long alignment) {
    Ref<UILabel> l = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
    l->setText(NSStr(text));
    l->setTextAlignment(alignment);
    return l;
}

}  // namespace

struct StackViewsWithSpacingViewController::Impl {
    static void viewDidLoad(StackViewsWithSpacingViewController* self) {
        objc::sendSuper(self, StackViewsWithSpacingViewController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self, sel::uiSetup);
    }
    static void uiSetup(StackViewsWithSpacingViewController* self) {
        Ref<UILabel> lorem = label("Lorem Ipsum", NSTextAlignmentLeft), count = label("145", NSTextAlignmentRight);
        Ref<UILabel> veni = label("veni vidi vici", NSTextAlignmentLeft), small = label("32", NSTextAlignmentRight);
        Ref<UIView> bar = kzt::colouredView(UIColor::blackColor());
        Ref<UIView> firstSpacer = kzt::colouredView(UIColor::clearColor()), secondSpacer = kzt::colouredView(UIColor::clearColor());
        Ref<UIStackView> row = UIStackView::make(NSArray::of(lorem, count, firstSpacer, bar, secondSpacer, veni, small));
        row->setAxis(UILayoutConstraintAxisHorizontal);
        row->setAlignment(UIStackViewAlignmentCenter);
        row->setDistribution(UIStackViewDistributionFill);
        // Seven views make six gaps, 30 points in all. With the fixed widths 40, 40 and 2 that
        // uses 112 points, and the two text labels and the spacers share the rest.
        row->setSpacing(5);
        Ref<UIStackView> column = UIStackView::make(NSArray::of(row));
        column->setAxis(UILayoutConstraintAxisVertical);
        UIView* root = self->view();
        kzt::addConstrained(root, column);
        UILayoutGuide* margins = root->layoutMarginsGuide();
        // These tie the column to guides of the root, which needs both in one view tree, so they
        // come after addConstrained.
        kzt::activate({column->centerYAnchor()->constraintEqualToAnchor(margins->centerYAnchor()),
                       column->centerXAnchor()->constraintEqualToAnchor(margins->centerXAnchor()),
                       column->widthAnchor()->constraintEqualToAnchor(margins->widthAnchor()),
                       row->heightAnchor()->constraintEqualToConstant(20),
                       count->widthAnchor()->constraintEqualToConstant(40),
                       small->widthAnchor()->constraintEqualToConstant(40),
                       bar->widthAnchor()->constraintEqualToConstant(2),
                       bar->heightAnchor()->constraintEqualToConstant(20),
                       bar->centerXAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->centerXAnchor())});
    }
};

OBJC_IMPLEMENTATION(StackViewsWithSpacingViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(uiSetup)});
}
