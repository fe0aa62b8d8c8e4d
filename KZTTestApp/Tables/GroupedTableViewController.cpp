/*
 * Overrides only the style selector, answering grouped; sections, rows and titles come from the
 * superclass.
 */
#include "Tables/GroupedTableViewController.h"

struct GroupedTableViewController::Impl {
    static long style(GroupedTableViewController*) { return UITableViewStyleGrouped; }
};

OBJC_IMPLEMENTATION(GroupedTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::style>(TableViewController::sel::style),
    });
}
