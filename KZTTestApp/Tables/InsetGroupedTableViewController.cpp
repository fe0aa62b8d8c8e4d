/*
 * Switches the inherited sectioned table to the inset-grouped style and, once the superclass has
 * loaded it, narrows the left separator inset.
 */
#include "Tables/InsetGroupedTableViewController.h"

namespace {
using T = UITableView::sel;
constexpr CGFloat kInsetGroupedSeparatorLeft = 4;
}  // namespace

struct InsetGroupedTableViewController::Impl {
    static long style(InsetGroupedTableViewController*) { return UITableViewStyleInsetGrouped; }
    static void viewDidLoad(InsetGroupedTableViewController* self) {
        objc::sendSuper(self, InsetGroupedTableViewController::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        // Reads the current inset and changes one side, so the others survive: (0, 16, 0, 0) in
        // the order top, left, bottom, right becomes (0, 4, 0, 0).
        UIEdgeInsets inset = objc::send(table.get(), T::separatorInset);
        inset.left = kInsetGroupedSeparatorLeft;
        objc::send(table.get(), T::setSeparatorInset, inset);
    }
};

OBJC_IMPLEMENTATION(InsetGroupedTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::style>(TableViewController::sel::style),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
