// Menu: "Table Views" / "Plain Table"
// The "Plain Table" screen: one plain section listing every element of the sample data by symbol,
// after two special rows: row 0, a "Padding Button" whose title and image are moved by edge insets, and
// row 1, a skeleton row (the first element's symbol under a grey "Loading..." button). n elements give
// n + 1 rows (element i in row i + 1). The screen is its table's data source, with no delegate.
//
// PaddingButton moves its title 10 points towards the leading side and its image right by its width
// less three image widths, on every layout pass. PaddingButtonCell ("PaddingButtonCell") holds one,
// left aligned, 5 points inside the content view's top and bottom, 15 from its leading edge and reaching
// 15 points past its trailing edge; it cannot be made from an archive. SkeletonCell ("SkeletonCell")
// lays a "Loading..." button over the whole cell (reaching 15 points past its trailing edge) the first
// time it shows row 1, and keeps that one button when it shows row 1 again.
#pragma once

#include <memory>

#include "Data/PeriodicTable.h"
#include "Tables/TableViewController.h"
#include "UIKit/UIButton.h"

class PlainTableViewController : public TableViewController {
    OBJC_CLASS(PlainTableViewController, TableViewController)
public:
    PeriodicTable& periodicTable();  // loaded on first use

private:
    std::unique_ptr<PeriodicTable> periodicTable_;
};

class PaddingButton : public UIButton {
    OBJC_CLASS(PaddingButton, UIButton)
public:
    static Ref<PaddingButton> button() { return objc::ref_cast<PaddingButton>(objc::send(class_(), UIButton::sel::buttonWithType, 0L)); }
};

class PaddingButtonCell : public UITableViewCell {
    OBJC_CLASS(PaddingButtonCell, UITableViewCell)
public:
    static Ref<NSString> reuseIdentifier() { return "PaddingButtonCell"_ns; }
};

class SkeletonCell : public UITableViewCell {
    OBJC_CLASS(SkeletonCell, UITableViewCell)
public:
    struct sel : UITableViewCell::sel {
        static inline const objc::Sel<void()> addSkeletonView{"addSkeletonView"};
    };
    static Ref<NSString> reuseIdentifier() { return "SkeletonCell"_ns; }
    void addSkeletonView() { objc::send(this, sel::addSkeletonView); }
    PaddingButton* skeletonButton() const { return skeleton_.get(); }

private:
    Ref<PaddingButton> skeleton_;
};
