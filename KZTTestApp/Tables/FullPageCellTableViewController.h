// Menu: "Table Views" / "Full Page Cell"
// The "Full Page Cell" screen (a UITableViewController, made grouped): six rows with no text, each as
// tall as the table's frame, coloured red, green, blue, red, green, blue; the table pages.
#pragma once

#include "UIKit/UITableViewController.h"

class FullPageCellTableViewController : public UITableViewController {
    OBJC_CLASS(FullPageCellTableViewController, UITableViewController)
};
