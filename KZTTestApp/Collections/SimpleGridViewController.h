// Two grids of every sample element's symbol in one section, on the grid base.
//
// SimpleGridViewController: standard grid cells (50-point cyan squares, 17 points between lines,
// at least 13 between items). Its periodic table is made on first use (the first data-source call)
// and kept; it can be replaced.
//
// ConstraintSizedCellsCollectionViewViewController: the same data in cells that size themselves from
// their constraints (the layout's estimated item size is automatic). A ConstraintSizedCell holds an
// "atom" symbol at 40 % opacity, pinned to the content view's edges, with a width and a height
// constraint: 200 by 90 when made, then set by the data source each time it hands the cell out to the
// collection view's width less 20 and 60 points plus the item's row. Only that cell is registered (no
// headers or footers).
#pragma once

#include <optional>

#include "Collections/GridViewController.h"
#include "Data/PeriodicTable.h"
#include "UIKit/UIImageView.h"

class SimpleGridViewController : public GridViewController {
    OBJC_CLASS(SimpleGridViewController, GridViewController)
public:
    PeriodicTable& periodicTable();
    void setPeriodicTable(PeriodicTable table) { periodicTable_ = std::move(table); }

private:
    std::optional<PeriodicTable> periodicTable_;
};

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
