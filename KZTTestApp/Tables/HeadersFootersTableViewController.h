// The sectioned element table with custom section views: a 70-point TableViewHeader reading the period
// title and a 20-point TableViewFooter reading the element count ("18 elements"); title headers are
// turned off. The screen is its table's delegate as well as its data source. Other families embed it.
//
// BackgroundViewTableViewController: the table's background view is the image "velmora" (aspect fill)
// under a conic yellow-to-black gradient, the label "Black Jaguar" is centred on the table, and the data
// is cut to one section of at most two rows, each row under a gradient view laid over the whole cell
// (row 0: six colours at 0, 0.2 ... 0.6, axial; other rows: blue to red, radial from (0.2, 0.4) to
// (0.6, 0.8)). A cell keeps one gradient view, set anew for each row it shows.
//
// MarginsTableViewViewController: the root view's margins are 20 points at the top and left, the table
// is pinned to the margins guide (its bottom 20 points above it), and row r's separator starts 4r points
// from the cell's leading edge.
#pragma once

#include "Tables/GradientView.h"
#include "Tables/SectionedTableViewController.h"

class HeadersFootersTableViewController : public SectionedTableViewController {
    OBJC_CLASS(HeadersFootersTableViewController, SectionedTableViewController)
};

class BackgroundViewTableViewController : public HeadersFootersTableViewController {
    OBJC_CLASS(BackgroundViewTableViewController, HeadersFootersTableViewController)
};

class MarginsTableViewViewController : public HeadersFootersTableViewController {
    OBJC_CLASS(MarginsTableViewViewController, HeadersFootersTableViewController)
public:
    struct sel : HeadersFootersTableViewController::sel {
        static inline const objc::Sel<void()> addMargins{"addMargins"};
    };
};
