// The activity-indicator grid.
#include "Presentation/ActivityIndicatorsViewController.h"

#include <string>

#include "CoreText/CTTextEngine.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIStackView.h"

namespace {
using AV = ActivityIndicatorsViewController;
constexpr const char* kPropertyTitles[] = {"style", "hidesWhenStopped", "animating", "hidden"};
// Used for both rows and columns. It has to match the number of titles above, or the equally
// filled header row would not line up with the cells.
constexpr int kCount = 4;

const char* word(bool b) { return b ? "true" : "false"; }

Ref<UILabel> makeLabel() { return objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero)); }

Ref<UIStackView> makeStack() { return objc::ref_cast<UIStackView>(UIStackView::new_()); }

// One cell: the indicator of row i and column j, inside the label that prints its states.
Ref<UILabel> makeCell(int i, int j) {
    // Rows 0 and 1 get the medium style, rows 2 and 3 the large one.
    Ref<UIActivityIndicatorView> indicator =
        UIActivityIndicatorView::indicator(i < 2 ? UIActivityIndicatorViewStyleMedium : UIActivityIndicatorViewStyleLarge);
    // On in columns 1 and 3, off in columns 0 and 2.
    indicator->setHidesWhenStopped(j % 2 == 1);
    if (j == 2) indicator->startAnimating();
    if (j >= 2) {
        indicator->stopAnimating();
        // Stopping hides an indicator whose hidesWhenStopped is on, so the explicit value is set
        // afterwards to have the last word. Row 0, column 3 thus ends with hidden false, and row
        // 1, column 3 with hidden true.
        indicator->setHidden(i % 2 == 1);
    }
    Ref<UILabel> label = makeLabel();
    // One line for each state printed; the text below contains three line breaks.
    label->setNumberOfLines(4);
    label->setFont(UIFont::systemFontOfSize(9));
    // The states are read back from the indicator after the setters have run, so the text reports
    // what the control says rather than what i and j asked for. It is a snapshot and is not
    // refreshed later.
    bool hides = objc::send(indicator.get(), UIActivityIndicatorView::sel::hidesWhenStopped);
    std::string text = std::string("style: ") + (indicator->style() == UIActivityIndicatorViewStyleMedium ? "medium" : "large") +
                       "\nHWS: " + word(hides) + "\nanimating: " + word(indicator->isAnimating()) +
                       "\nhidden: " + word(indicator->isHidden());
    label->setText(NSString::stringWithUTF8String(text.c_str()));
    label->setBackgroundColor(UIColor::greenColor());
    // The indicator has no constraints, so it stays at the label's top left corner. The label
    // keeps it alive once the local reference is gone.
    label->addSubview(indicator.get());
    return label;
}
}  // namespace

struct ActivityIndicatorsViewController::Impl {
    static void viewDidLoad(AV* self) {
        objc::sendSuper(self, AV::class_(), UIViewController::sel::viewDidLoad);
        Ref<UIStackView> outer = makeStack();
        outer->setSpacing(2);
        outer->setAxis(UILayoutConstraintAxisVertical);
        // Five arranged rows, the header and four of cells, share the height equally. With 700
        // points and four gaps of 2, each gets 692 / 5 = 138.4.
        outer->setDistribution(UIStackViewDistributionFillEqually);

        Ref<NSMutableArray> headers = NSMutableArray::array();
        for (const char* title : kPropertyTitles) {
            Ref<UILabel> header = makeLabel();
            header->setText(NSString::stringWithUTF8String(title));
            header->setTextAlignment(NSTextAlignmentCenter);
            header->setFont(UIFont::systemFontOfSize(10));
            headers->addObject(header.get());
        }
        Ref<UIStackView> headerRow = UIStackView::make(headers);
        // Distribution and spacing repeat those of the cell rows, which keeps titles above their
        // columns: at 390 points wide, each column is (390 - 3 * 2) / 4 = 96.
        headerRow->setDistribution(UIStackViewDistributionFillEqually);
        headerRow->setSpacing(2);
        outer->addArrangedSubview(headerRow.get());

        for (int i = 0; i < kCount; ++i) {
            // The axis is left at the stack view's default, horizontal, unlike the outer stack's.
            Ref<UIStackView> row = makeStack();
            row->setDistribution(UIStackViewDistributionFillEqually);
            row->setSpacing(2);
            for (int j = 0; j < kCount; ++j) {
                Ref<UILabel> cell = makeCell(i, j);
                row->addArrangedSubview(cell.get());
            }
            outer->addArrangedSubview(row.get());
        }

        UIView* root = self->view();
        root->addSubview(outer.get());
        outer->setTranslatesAutoresizingMaskIntoConstraints(false);
        UILayoutGuide* safe = root->safeAreaLayoutGuide();
        // Pinning the four edges fixes the outer stack's size, from which the nested stacks derive
        // the cell sizes. The stack is already in root, as activation requires.
        Ref<NSArray> constraints = NSArray::of(outer->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor()),
                                               outer->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor()),
                                               outer->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor()),
                                               outer->topAnchor()->constraintEqualToAnchor(safe->topAnchor()));
        NSLayoutConstraint::activateConstraints(constraints.get());
    }
};

OBJC_IMPLEMENTATION(ActivityIndicatorsViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}
