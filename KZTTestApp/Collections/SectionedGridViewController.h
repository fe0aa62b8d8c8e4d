// The grids of the sample elements by period: one section per period, each with a GridHeader titled
// "Period n" and a GridFooter with the period's element count ("1 element", "18 elements").
//
// SectionedGridViewController: the grid base's layout with section insets (10, 5, 20, 8 for top,
// left, bottom, right), 70-point headers and 20-point footers as wide as the root view when the view
// loads. A supplementary view of any other kind stops the program.
// PinnedSectionsGridViewController: the same with headers pinned to the visible bounds.
// CustomSectionsGridViewController: the controller is also the collection view's delegate and answers
// the six flow-layout questions from the layout's own values grown with the item i and section s
// (items 2i + 2s larger, insets, spacings s larger, headers and footers 5s larger), or zero values for
// a layout that is not a flow layout.
// MultiPinnedSectionsGridViewController: the custom sections with headers pinned, no items in
// sections 0, 1 and 2, and no footer there.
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

class PinnedSectionsGridViewController : public SectionedGridViewController {
    OBJC_CLASS(PinnedSectionsGridViewController, SectionedGridViewController)
};

class CustomSectionsGridViewController : public SectionedGridViewController {
    OBJC_CLASS(CustomSectionsGridViewController, SectionedGridViewController)
};

class MultiPinnedSectionsGridViewController : public CustomSectionsGridViewController {
    OBJC_CLASS(MultiPinnedSectionsGridViewController, CustomSectionsGridViewController)
};
