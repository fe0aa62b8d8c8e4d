// Menu: "Collection View Flow Layout" / "Plain Grid"
// SimpleGridViewController: every sample element's symbol in one section, on the grid base, in standard
// grid cells (50-point cyan squares, 17 points between lines, at least 13 between items). Its periodic
// table is made on first use (the first data-source call) and kept; it can be replaced.
#pragma once

#include <optional>

#include "Collections/GridViewController.h"
#include "Data/PeriodicTable.h"

class SimpleGridViewController : public GridViewController {
    OBJC_CLASS(SimpleGridViewController, GridViewController)
public:
    PeriodicTable& periodicTable();
    void setPeriodicTable(PeriodicTable table) { periodicTable_ = std::move(table); }

private:
    std::optional<PeriodicTable> periodicTable_;
};
