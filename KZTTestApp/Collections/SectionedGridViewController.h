// Menu: "Collection View Flow Layout" / "Grid Sections"
// The grids of the sample elements by period: one section per period, each with a GridHeader titled
// "Period n" and a GridFooter with the period's element count ("1 element", "18 elements").
//
// SectionedGridViewController: the grid base's layout with section insets (10, 5, 20, 8 for top,
// left, bottom, right), 70-point headers and 20-point footers as wide as the root view when the view
// loads. A supplementary view of any other kind stops the program.
#pragma once

#include <optional>

#include "Collections/GridViewController.h"
#include "Data/PeriodicTable.h"

class SectionedGridViewController : public GridViewController {
    OBJC_CLASS(SectionedGridViewController, GridViewController)
public:
    PeriodicTable& periodicTable();
    void setPeriodicTable(PeriodicTable table) { periodicTable_ = std::move(table); }

private:
    std::optional<PeriodicTable> periodicTable_;
};
