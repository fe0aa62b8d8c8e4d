// Menu: "Collection View Flow Layout" / "Collection View Controller"
// CollectionViewController: on the platform's collection view controller, every sample element's symbol
// in one section, in BackgroundViewGridCells (a GridCell whose colours come from a cyan background view
// and a yellow selected-background view over a clear content view: a tapped cell turns yellow until
// another is selected). Its plain initialiser makes a flow layout with 17 points between lines and 13
// between items.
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

class BackgroundViewGridCell : public GridCell {
    OBJC_CLASS(BackgroundViewGridCell, GridCell)
};
