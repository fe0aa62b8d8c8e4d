// Menu: "Table Views" / "Headers and Footers"
// The sectioned element table with custom section views: a 70-point TableViewHeader reading the period
// title and a 20-point TableViewFooter reading the element count ("18 elements"); title headers are
// turned off. The screen is its table's delegate as well as its data source. Other families embed it.
#pragma once

#include "Tables/SectionedTableViewController.h"

class HeadersFootersTableViewController : public SectionedTableViewController {
    OBJC_CLASS(HeadersFootersTableViewController, SectionedTableViewController)
};

