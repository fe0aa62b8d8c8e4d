// Two screens on the platform's collection view controller.
//
// CollectionViewController: every sample element's symbol in one section, in BackgroundViewGridCells
// (a GridCell whose colours come from a cyan background view and a yellow selected-background view
// over a clear content view: a tapped cell turns yellow until another is selected). Its plain
// initialiser makes a flow layout with 17 points between lines and 13 between items.
//
// CustomizedSubviewsCellViewController: a first section of four cells that place their labels
// differently (on the cell itself, in the content view, in a background view laid out by
// constraints, and on all three), then the elements; every section has a 10-point bottom inset.
// The four cells are the CellWithCommonInit family: each builds its views in commonInit, which both
// initialisers send; the family's class method identifier is the bare name of the class asked.
#pragma once

#include <optional>

#include "Collections/GridViewController.h"
#include "Data/PeriodicTable.h"
#include "UIKit/UICollectionViewController.h"

class CollectionViewController : public UICollectionViewController {
    OBJC_CLASS(CollectionViewController, UICollectionViewController)
public:
    PeriodicTable& periodicTable();
    void setPeriodicTable(PeriodicTable table) { periodicTable_ = std::move(table); }

private:
    std::optional<PeriodicTable> periodicTable_;
};

class CustomizedSubviewsCellViewController : public CollectionViewController {
    OBJC_CLASS(CustomizedSubviewsCellViewController, CollectionViewController)
};

class BackgroundViewGridCell : public GridCell {
    OBJC_CLASS(BackgroundViewGridCell, GridCell)
};

class CellWithCommonInit : public UICollectionViewCell {
    OBJC_CLASS(CellWithCommonInit, UICollectionViewCell)
public:
    struct sel : UICollectionViewCell::sel {
        static inline const objc::Sel<Ref<NSString>()> identifier{"identifier"};  // class method
        static inline const objc::Sel<void()> commonInit{"commonInit"};
    };
    // The identifier of a class of the family (a class method of the run time: the class's own name).
    static Ref<NSString> identifier(Class cls) { return objc::send(static_cast<id>(cls), sel::identifier); }
};

class CellWithoutContentView : public CellWithCommonInit {
    OBJC_CLASS(CellWithoutContentView, CellWithCommonInit)
};

class CellWithContentView : public CellWithCommonInit {
    OBJC_CLASS(CellWithContentView, CellWithCommonInit)
};

class CellWithBackgroundAndContentView : public CellWithCommonInit {
    OBJC_CLASS(CellWithBackgroundAndContentView, CellWithCommonInit)
};

class CellWithBackgroundContentAndDirectView : public CellWithBackgroundAndContentView {
    OBJC_CLASS(CellWithBackgroundContentAndDirectView, CellWithBackgroundAndContentView)
};
