// Two element tables on the base's plain table, each the data source and the delegate of its table.
//
// HiddenCellsTableView (a controller, despite its name): three sections. Section 0 has five rows, all
// hidden cells (rows 0, 2 and 3 at automatic height leave blank gaps); section 1 is empty; section 2
// has three rows fewer than there are elements (never fewer than none) and row r shows the symbol of
// element r. Rows 1, 4 and 8 of every section are hidden and 0 points high. A cell's hidden flag is set
// for every row it shows, so a reused cell never keeps another row's.
//
// CollapsingHeaderTableViewController: one row per element under an image header ("collapsing-header.jpg",
// aspect fill, clipped) that lies over the table, not in it. The table's top content inset is 300
// points; on every scroll the header takes the table's frame origin and width and a height of the
// negated content offset, between 0 and 400 points. Once the screen has appeared the header is fitted
// to where the table rests (in a 0.1-second animation block).
#pragma once

#include <memory>

#include "Data/PeriodicTable.h"
#include "Tables/TableViewController.h"
#include "UIKit/UIImageView.h"

class HiddenCellsTableView : public TableViewController {
    OBJC_CLASS(HiddenCellsTableView, TableViewController)
public:
    static constexpr long hiddenCells[] = {1, 4, 8};
    PeriodicTable& periodicTable();  // loaded on first use

private:
    std::unique_ptr<PeriodicTable> periodicTable_;
};

class CollapsingHeaderTableViewController : public TableViewController {
    OBJC_CLASS(CollapsingHeaderTableViewController, TableViewController)
public:
    static constexpr double imageViewHeight = 300;
    static constexpr double maximumHeaderHeight = 400;
    PeriodicTable& periodicTable();  // loaded on first use
    UIImageView* headerImageView();  // made with the controller

private:
    std::unique_ptr<PeriodicTable> periodicTable_;
    Ref<UIImageView> headerImageView_;
};
