// UITableViewController: a controller whose view is a table, made in loadView with the controller's
// style and with the controller as its data source and delegate (set through setDataSource: and
// setDelegate:); the class adopts "UITableViewDataSource" and "UITableViewDelegate". init gives the
// plain style. setEditing:animated: reaches the table too; the table's selection is cleared when the
// view is about to appear (clearsSelectionOnViewWillAppear). The private "_staticDataSource" is the
// data source of static storyboard content: nil, since storyboards here have none.
#pragma once

#include "UIKit/UITableView.h"
#include "UIKit/UIViewController.h"

class OBJC_EXPORT UITableViewController : public UIViewController {
    OBJC_CLASS(UITableViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<UITableViewController>(long)> initWithStyle{"initWithStyle:"};
        static inline const objc::Sel<Ref<UITableView>()> tableView{"tableView"};
        static inline const objc::Sel<void(UITableView*)> setTableView{"setTableView:"};
        static inline const objc::Sel<bool()> clearsSelectionOnViewWillAppear{"clearsSelectionOnViewWillAppear"};
        static inline const objc::Sel<void(bool)> setClearsSelectionOnViewWillAppear{"setClearsSelectionOnViewWillAppear:"};
        static inline const objc::Sel<Ref<NSObject>()> _staticDataSource{"_staticDataSource"};
    };
    Ref<UITableViewController> initWithStyle(long style) { return objc::send(this, sel::initWithStyle, style); }
    Ref<UITableView> tableView() { return objc::send(this, sel::tableView); }

private:
    long style_ = UITableViewStylePlain;
    bool clearsSelection_ = true;
};
