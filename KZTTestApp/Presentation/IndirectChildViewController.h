// Menu: "View Controllers" / "Indirect child"
// IndirectChildViewController: on green, two containers half the root view's size, 20 points in from
// opposite corners (overlapping in the middle), holding the tab bar controller and an
// IndirectChildTableViewController (the sectioned table with headers and footers, unchanged).
#pragma once

#include "Tables/HeadersFootersTableViewController.h"
#include "UIKit/UIViewController.h"

class IndirectChildViewController : public UIViewController {
    OBJC_CLASS(IndirectChildViewController, UIViewController)
};

// The table screen of the indirect-child screen: the sectioned table with headers and footers, under a
// name of its own (it adds nothing).
class IndirectChildTableViewController : public HeadersFootersTableViewController {
    OBJC_CLASS(IndirectChildTableViewController, HeadersFootersTableViewController)
};
