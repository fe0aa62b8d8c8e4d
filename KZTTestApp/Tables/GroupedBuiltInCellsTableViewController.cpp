/*
 * Replaces the inherited style method so that a sender of that selector gets the grouped style;
 * everything else is inherited.
 */
#include "Tables/GroupedBuiltInCellsTableViewController.h"

struct GroupedBuiltInCellsTableViewController::Impl {
    static long style(GroupedBuiltInCellsTableViewController*) { return UITableViewStyleGrouped; }
};

OBJC_IMPLEMENTATION(GroupedBuiltInCellsTableViewController) {
    objc::methods(cls, {objc::method<&Impl::style>(TableViewController::sel::style)});
}
