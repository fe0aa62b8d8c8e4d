// Menu: "Table Views" / "Self Sized Cell"
// The sectioned element table with self-sizing rows: each row stacks the element's name and symbol
// ("Hydrogen (H)", bold 16), its appearance (italic 16, empty when it has none) and its summary (wrapped
// over as many lines as it needs), 6 points apart and 10 points inside the cell, with no separators.
// The cell's content sits in a container pinned to the content view by constraints and, inside it, a
// holder that follows the container through its autoresizing mask.
#pragma once

#include "Tables/SectionedTableViewController.h"
#include "UIKit/UIStackView.h"

class SelfSizedCellsTableViewController : public SectionedTableViewController {
    OBJC_CLASS(SelfSizedCellsTableViewController, SectionedTableViewController)
};

class ElementDetailsView : public UIView {
    OBJC_CLASS(ElementDetailsView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<void()> setup{"setup"};
    };
    UIStackView* stackView() const { return stackView_.get(); }
    UILabel* nameLabel() const { return nameLabel_.get(); }
    UILabel* summaryLabel() const { return summaryLabel_.get(); }
    UILabel* appearanceLabel() const { return appearanceLabel_.get(); }
    void configure(const Element& element);

private:
    void makeSubviews();
    Ref<UIStackView> stackView_;
    Ref<UILabel> nameLabel_, summaryLabel_, appearanceLabel_;
};

class ElementDetailsTableViewCell : public UITableViewCell {
    OBJC_CLASS(ElementDetailsTableViewCell, UITableViewCell)
public:
    struct sel : UITableViewCell::sel {
        static inline const objc::Sel<void()> setup{"setup"};
        static inline const objc::Sel<CGFloat()> inset{"inset"};
        static inline const objc::Sel<void(CGFloat)> setInset{"setInset:"};
    };
    static Ref<NSString> reuseIdentifier() { return "ElementDetailsTableViewCell"_ns; }
    ElementDetailsView* elementDetailsView() const { return elementDetailsView_.get(); }

private:
    Ref<ElementDetailsView> elementDetailsView_;
    CGFloat inset_ = 10;  // read once, when the constraints are made
};
