// Menu: "Table Views" / "Huge Header"
// HugeHeaderTableViewController: the plain table's rows over a huge header. The root view is a plain
// view of its own (integrationView, made in loadView); the table is clear, its header an empty clear
// view 350 points high, and behind the table lies the image "velmora", 350 points high and as wide as
// the root view, from the bottom of the navigation bar down (the top of the root view without one). The
// rows scroll over the image, which stays where it is.
#pragma once

#include "Tables/PlainTableViewController.h"

class HugeHeaderTableViewController : public PlainTableViewController {
    OBJC_CLASS(HugeHeaderTableViewController, PlainTableViewController)
public:
    UIView* integrationView();  // made on first read

private:
    Ref<UIView> integrationView_;
};

