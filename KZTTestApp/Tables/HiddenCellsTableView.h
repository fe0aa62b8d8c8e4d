// Menu: "Table Views" / "Hidden Cells Table"
// HiddenCellsTableView (a controller, despite its name): an element table on the base's plain table,
// the data source and the delegate of its table, in three sections. Section 0 has five rows, all
// hidden cells (rows 0, 2 and 3 at automatic height leave blank gaps); section 1 is empty; section 2
// has three rows fewer than there are elements (never fewer than none) and row r shows the symbol of
// element r. Rows 1, 4 and 8 of every section are hidden and 0 points high. A cell's hidden flag is set
// for every row it shows, so a reused cell never keeps another row's.
#pragma once

#include <memory>

#include "Data/PeriodicTable.h"
#include "Tables/TableViewController.h"

class HiddenCellsTableView : public TableViewController {
    OBJC_CLASS(HiddenCellsTableView, TableViewController)
public:
    static constexpr long hiddenCells[] = {1, 4, 8};
    PeriodicTable& periodicTable();  // loaded on first use

private:
    std::unique_ptr<PeriodicTable> periodicTable_;
};

