// Menu: "Table Views" / "Floating Buttons"
// FABTableViewController: the plain table's rows; over the table, pinned to the safe area, a red
// plus-circle button 60 x 60 points 20 points from the trailing and bottom edges, and a read-only text
// view "You can tap anywhere!" 180 x 30 points, 75 points below the top and 20 from the trailing edge,
// with corners of radius 12 on system grey 6 (its shadow keeps the default opacity 0). Neither does
// anything on a tap.
#pragma once

#include "Tables/PlainTableViewController.h"
#include "UIKit/UITextView.h"

class FABTableViewController : public PlainTableViewController {
    OBJC_CLASS(FABTableViewController, PlainTableViewController)
public:
    UIButton* floatingButton();  // made on first read
    UITextView* tooltip();       // made on first read

private:
    Ref<UIButton> floatingButton_;
    Ref<UITextView> tooltip_;
};
