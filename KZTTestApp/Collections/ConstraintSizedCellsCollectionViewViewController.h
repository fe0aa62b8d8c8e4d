// Menu: "Collection View Flow Layout" / "Constraint Sized Collection View Cells"
// ConstraintSizedCellsCollectionViewViewController: the plain grid's data in cells that size themselves
// from their constraints (the layout's estimated item size is automatic). A ConstraintSizedCell holds
// an "atom" symbol at 40 % opacity, pinned to the content view's edges, with a width and a height
// constraint: 200 by 90 when made, then set by the data source each time it hands the cell out to the
// collection view's width less 20 and 60 points plus the item's row. Only that cell is registered (no
// headers or footers).
#pragma once

#include "Collections/SimpleGridViewController.h"
#include "UIKit/UIImageView.h"

class ConstraintSizedCellsCollectionViewViewController : public SimpleGridViewController {
    OBJC_CLASS(ConstraintSizedCellsCollectionViewViewController, SimpleGridViewController)
};

class ConstraintSizedCell : public GridCell {
    OBJC_CLASS(ConstraintSizedCell, GridCell)
public:
    struct sel : GridCell::sel {
        static inline const objc::Sel<NSLayoutConstraint*()> verticalConstraint{"verticalConstraint"};
        static inline const objc::Sel<void(NSLayoutConstraint*)> setVerticalConstraint{"setVerticalConstraint:"};
        static inline const objc::Sel<NSLayoutConstraint*()> horizontalConstraint{"horizontalConstraint"};
        static inline const objc::Sel<void(NSLayoutConstraint*)> setHorizontalConstraint{"setHorizontalConstraint:"};
    };
    UIImageView* imageView() const { return imageView_.get(); }
    NSLayoutConstraint* verticalConstraint() { return objc::send(this, sel::verticalConstraint); }
    NSLayoutConstraint* horizontalConstraint() { return objc::send(this, sel::horizontalConstraint); }

private:
    Ref<UIImageView> imageView_;
    Ref<NSLayoutConstraint> verticalConstraint_, horizontalConstraint_;
};
