/*
 * Adds an Edit button to the inherited screen and passes the controller's editing state on to its
 * table.
 */
#include "Tables/EditInsetGroupedBuiltInCellsTableViewController.h"

#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationItem.h"

namespace {
using EIG = EditInsetGroupedBuiltInCellsTableViewController;
}

struct EditInsetGroupedBuiltInCellsTableViewController::Impl {
    static void viewDidLoad(EIG* self) {
        objc::sendSuper(self, EIG::class_(), UIViewController::sel::viewDidLoad);
        // When tapped, the platform's Edit button calls setEditing:animated: on this controller,
        // which leads to the override below.
        Ref<UIBarButtonItem> edit = objc::send(self, UIViewController::sel::editButtonItem);
        objc::send(self->navigationItem(), UINavigationItem::sel::setRightBarButtonItem, edit.get());
    }
    static void setEditing_animated(EIG* self, bool editing, bool animated) {
        objc::sendSuper(self, EIG::class_(), UIViewController::sel::setEditing_animated, editing, animated);
        // The superclass has already updated the controller's own state; this brings the table
        // into the same mode with the same animation choice.
        self->tableView()->setEditing(editing, animated);
    }
};

OBJC_IMPLEMENTATION(EditInsetGroupedBuiltInCellsTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::setEditing_animated>(UIViewController::sel::setEditing_animated),
    });
}
