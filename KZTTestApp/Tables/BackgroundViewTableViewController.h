// Menu: "Table Views" / "Background Table View"
// BackgroundViewTableViewController: the headers-and-footers table whose background view is the image
// "velmora" (aspect fill) under a conic yellow-to-black gradient, the label "Black Jaguar" centred on
// the table, and the data cut to one section of at most two rows, each row under a gradient view laid
// over the whole cell (row 0: six colours at 0, 0.2 ... 0.6, axial; other rows: blue to red, radial
// from (0.2, 0.4) to (0.6, 0.8)). A cell keeps one gradient view, set anew for each row it shows.
#pragma once

#include "Tables/HeadersFootersTableViewController.h"

class BackgroundViewTableViewController : public HeadersFootersTableViewController {
    OBJC_CLASS(BackgroundViewTableViewController, HeadersFootersTableViewController)
};
