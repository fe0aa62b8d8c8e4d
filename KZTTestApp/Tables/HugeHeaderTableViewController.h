// Two screens over the plain table's rows.
//
// HugeHeaderTableViewController: the root view is a plain view of its own (integrationView, made in
// loadView); the table is clear, its header an empty clear view 350 points high, and behind the table
// lies the image "velmora", 350 points high and as wide as the root view, from the bottom of the
// navigation bar down (the top of the root view without one). The rows scroll over the image, which
// stays where it is.
//
// FABTableViewController: over the table, pinned to the safe area, a red plus-circle button 60 x 60
// points 20 points from the trailing and bottom edges, and a read-only text view "You can tap
// anywhere!" 180 x 30 points, 75 points below the top and 20 from the trailing edge, with corners of
// radius 12 on system grey 6 (its shadow keeps the default opacity 0). Neither does anything on a tap.
#pragma once

#include "Tables/PlainTableViewController.h"
#include "UIKit/UITextView.h"

class HugeHeaderTableViewController : public PlainTableViewController {
    OBJC_CLASS(HugeHeaderTableViewController, PlainTableViewController)
public:
    UIView* integrationView();  // made on first read

private:
    Ref<UIView> integrationView_;
};

class FABTableViewController : public PlainTableViewController {
    OBJC_CLASS(FABTableViewController, PlainTableViewController)
public:
    UIButton* floatingButton();  // made on first read
    UITextView* tooltip();       // made on first read

private:
    Ref<UIButton> floatingButton_;
    Ref<UITextView> tooltip_;
};
