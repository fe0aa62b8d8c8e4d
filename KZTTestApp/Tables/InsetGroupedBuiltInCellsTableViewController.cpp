/*
 * Answers the inherited style selector with inset-grouped and leaves the cells and data to the
 * superclass.
 */
#include "Tables/InsetGroupedBuiltInCellsTableViewController.h"

struct InsetGroupedBuiltInCellsTableViewController::Impl {
    static long style(InsetGroupedBuiltInCellsTableViewController*) { return UITableViewStyleInsetGrouped; }
};

OBJC_IMPLEMENTATION(InsetGroupedBuiltInCellsTableViewController) {
    objc::methods(cls, {objc::method<&Impl::style>(TableViewController::sel::style)});
}
