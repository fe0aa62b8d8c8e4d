// Menu: "Table Views" / "Table with Margins"
// MarginsTableViewViewController: the headers-and-footers table inside the root view's margins (20
// points at the top and left), pinned to the margins guide with its bottom 20 points above it; row
// r's separator starts 4r points from the cell's leading edge.
#pragma once

#include "Tables/HeadersFootersTableViewController.h"

class MarginsTableViewViewController : public HeadersFootersTableViewController {
    OBJC_CLASS(MarginsTableViewViewController, HeadersFootersTableViewController)
public:
    struct sel : HeadersFootersTableViewController::sel {
        static inline const objc::Sel<void()> addMargins{"addMargins"};
    };
};
