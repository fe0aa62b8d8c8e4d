// Menu: "Table Views" / "Table Sections"
// The sectioned element tables: one section per period, titled "Period <n>", one row per element of
// the period showing its symbol. The screen is its table's data source (no delegate); after the base's
// viewDidLoad it sets the section header height to the value the table reports (a no-op the capture
// library records).
#pragma once

#include <memory>

#include "Data/PeriodicTable.h"
#include "Tables/TableViewController.h"

class SectionedTableViewController : public TableViewController {
    OBJC_CLASS(SectionedTableViewController, TableViewController)
public:
    PeriodicTable& periodicTable();  // loaded on first use

private:
    std::unique_ptr<PeriodicTable> periodicTable_;
};
