// Menu: "Table Views" / "Inset Grouped Built-in Cells"
// InsetGroupedBuiltInCellsTableViewController: the built-in cells in the inset-grouped style.
#pragma once

#include "Tables/BuiltInCellsTableViewController.h"

class InsetGroupedBuiltInCellsTableViewController : public BuiltInCellsTableViewController {
    OBJC_CLASS(InsetGroupedBuiltInCellsTableViewController, BuiltInCellsTableViewController)
};
