// Menu: "Table Views" / "Grouped Built-in Cells"
// GroupedBuiltInCellsTableViewController: the built-in cells in the grouped style.
#pragma once

#include "Tables/BuiltInCellsTableViewController.h"

class GroupedBuiltInCellsTableViewController : public BuiltInCellsTableViewController {
    OBJC_CLASS(GroupedBuiltInCellsTableViewController, BuiltInCellsTableViewController)
};
