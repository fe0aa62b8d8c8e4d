// The "Search" tab of the large-title examples: a controller from the scene
// "LargeTitleAndSearchController" of the storyboard "LargeTitle" (a table whose data source and
// delegate it is, a segmented control, a prototype cell "Cell"), listing every element's symbol. Its
// navigation item holds a search controller ("Filter"; no results updater, so typing changes
// nothing) that stays visible while the table scrolls and does not hide the bar when active.
#pragma once

#include "Data/PeriodicTable.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIViewController.h"

class LargeTitleAndSearchController : public UIViewController {
    OBJC_CLASS(LargeTitleAndSearchController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UISegmentedControl*()> filterItems{"filterItems"};
        static inline const objc::Sel<void(UISegmentedControl*)> setFilterItems{"setFilterItems:"};
        static inline const objc::Sel<UITableView*()> tableView{"tableView"};
        static inline const objc::Sel<void(UITableView*)> setTableView{"setTableView:"};
    };
    UITableView* tableView() { return objc::send(this, sel::tableView); }
    UISegmentedControl* filterItems() { return objc::send(this, sel::filterItems); }

private:
    Weak<UISegmentedControl> filterItems_;
    Weak<UITableView> tableView_;
    std::unique_ptr<PeriodicTable> periodicTable_;
};
