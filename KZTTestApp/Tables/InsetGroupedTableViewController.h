// Menu: "Table Views" / "Inset Grouped Table"
// InsetGroupedTableViewController: the sectioned element table in the inset-grouped style, its
// separators starting 4 points from the cells' leading edge.
#pragma once

#include "Tables/SectionedTableViewController.h"

class InsetGroupedTableViewController : public SectionedTableViewController {
    OBJC_CLASS(InsetGroupedTableViewController, SectionedTableViewController)
};
