// Menu: "View Controllers" / "Modal Presentation"
// The modal-presentation catalogue: a plain table listing four presented screens twice, wrapped
// ("<<Default>>") in every section but the last and plain in the last. Every row is 300 points high
// (BigCell sizes itself so) and selecting one presents a new instance of its row's class, without
// animation; the presented screen sets up its own presentation.
#pragma once

#include <string>
#include <vector>

#include "UIKit/UITableViewCell.h"
#include "UIKit/UITableViewController.h"

class BigCell : public UITableViewCell {
    OBJC_CLASS(BigCell, UITableViewCell)
public:
    static constexpr CGFloat kHeight = 300;
};

class ModalsViewController : public UITableViewController {
    OBJC_CLASS(ModalsViewController, UITableViewController)
public:
    struct Entry {
        std::string title;
        Class viewController;
    };
    const std::vector<Entry>& items() const { return items_; }

private:
    std::vector<Entry> items_;
};
