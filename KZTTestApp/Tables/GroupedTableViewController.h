// Menu: "Table Views" / "Grouped Table"
// GroupedTableViewController: the sectioned element table in the grouped style.
#pragma once

#include "Tables/SectionedTableViewController.h"

class GroupedTableViewController : public SectionedTableViewController {
    OBJC_CLASS(GroupedTableViewController, SectionedTableViewController)
};
