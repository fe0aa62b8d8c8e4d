// Menu: "Table Views" / "Collapsing Header"
// CollapsingHeaderTableViewController: on the base's plain table, the data source and the delegate of
// its table, one row per element under an image header ("collapsing-header.jpg",
// aspect fill, clipped) that lies over the table, not in it. The table's top content inset is 300
// points; on every scroll the header takes the table's frame origin and width and a height of the
// negated content offset, between 0 and 400 points. Once the screen has appeared the header is fitted
// to where the table rests (in a 0.1-second animation block).
#pragma once

#include <memory>

#include "Data/PeriodicTable.h"
#include "Tables/TableViewController.h"
#include "UIKit/UIImageView.h"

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
