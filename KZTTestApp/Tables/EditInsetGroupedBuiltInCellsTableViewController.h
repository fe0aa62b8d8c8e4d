// Menu: "Table Views" / "Edit Inset Grouped Built-in Cells"
// EditInsetGroupedBuiltInCellsTableViewController: the inset-grouped built-in cells with the Edit
// button, whose editing mode the screen forwards to the table (the rows answer no editing question, so
// every row shows the platform's delete control).
#pragma once

#include "Tables/InsetGroupedBuiltInCellsTableViewController.h"

class EditInsetGroupedBuiltInCellsTableViewController : public InsetGroupedBuiltInCellsTableViewController {
    OBJC_CLASS(EditInsetGroupedBuiltInCellsTableViewController, InsetGroupedBuiltInCellsTableViewController)
};
