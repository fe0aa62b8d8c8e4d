/*
 * Shows one coloured cell per screenful. viewDidLoad registers the cell class and turns paging on;
 * the data source methods then supply a fixed number of rows, and the height method ties each row
 * to the table's current frame.
 */
#include "Tables/FullPageCellTableViewController.h"

#include "Tables/TableViewController.h"
#include "Tables/TablesSupport.h"
#include "UIKit/UIColor.h"

namespace {
using F = FullPageCellTableViewController;
using T = UITableView::sel;
constexpr long kRows = 6;
}  // namespace

struct FullPageCellTableViewController::Impl {
    static void viewDidLoad(F* self) {
        objc::sendSuper(self, F::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        // Must come before the table asks for cells, since cellForRow dequeues by this identifier.
        kzt::registerCell(table.get(), TableViewCell::class_(), TableViewCell::reuseIdentifier());
        // Paging advances by the table's own height, which is why the rows are given that height
        // too.
        objc::send(table.get(), UIScrollView::sel::setPagingEnabled, true);
    }
    static long tableView_numberOfRowsInSection(F*, UITableView*, long) { return kRows; }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(F*, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, TableViewCell::reuseIdentifier(), path);
        long colour = path->row() % 3;
        // Row 4 gives 4 % 3 = 1, so green. The colour is set on each request, so a reused cell
        // drops its previous row's.
        cell->setBackgroundColor(colour == 0 ? UIColor::redColor() : colour == 1 ? UIColor::greenColor() : UIColor::blueColor());
        return cell;
    }
    static CGFloat tableView_heightForRowAtIndexPath(F*, UITableView* table, NSIndexPath*) { return table->frame().size.height; }
};

OBJC_IMPLEMENTATION(FullPageCellTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_heightForRowAtIndexPath>(T::tableView_heightForRowAtIndexPath),
    });
}
