// Menu: "Table Views" / "Edit Table"
// The "Edit Table" screen (a UITableViewController, made grouped): the sample data by period, with an
// Edit button and a section index of every element's symbol. Every section lists the names of the
// first elements of the whole list, as many as its period has. In editing mode rows 0-7 of a section
// show the control of editing style row mod 4 (none, delete, insert, the selection circle), later
// rows none; only even sections may reorder and indent. Entering or leaving editing mode selects every
// row in turn, so the last row of the last section ends up selected; selections stay when the screen
// reappears. An index tap shows the section of that element's period. Nothing is committed.
#pragma once

#include <memory>

#include "Data/PeriodicTable.h"
#include "UIKit/UITableViewController.h"

class EditTableViewController : public UITableViewController {
    OBJC_CLASS(EditTableViewController, UITableViewController)
public:
    PeriodicTable& periodicTable();  // loaded on first use

private:
    std::unique_ptr<PeriodicTable> periodicTable_;
};
