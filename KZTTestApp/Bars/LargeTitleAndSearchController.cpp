/*
 * Lists the symbols of the periodic table in a table view, with a search bar that sits in the
 * navigation item. The row count and the cells both read one PeriodicTable, which is created on
 * first use and kept for the controller's life. The segmented control and the table arrive through
 * the setters and are held weakly, so their owner is elsewhere, normally the view hierarchy.
 */
#include "Bars/LargeTitleAndSearchController.h"

#include "Common/ScreenSupport.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISearchController.h"
#include "UIKit/UITableViewCell.h"

namespace {
using LS = LargeTitleAndSearchController;
using V = UIViewController;
}  // namespace

struct LargeTitleAndSearchController::Impl {
    // Built on demand so that either data source method may come first; the returned reference
    // stays valid as long as the controller.
    static PeriodicTable& periodicTable(LS* self) {
        if (!self->periodicTable_) self->periodicTable_ = std::make_unique<PeriodicTable>();
        return *self->periodicTable_;
    }
    static void viewDidLoad(LS* self) {
        objc::sendSuper(self, LS::class_(), V::sel::viewDidLoad);
        Ref<UISearchController> search = UISearchController::controllerWithResults(nullptr);
        search->searchBar()->setPlaceholder("Filter"_ns);
        objc::send(search.get(), UISearchController::sel::setHidesNavigationBarDuringPresentation, false);
        // With this set, UIKit presents the active search controller within this screen rather
        // than over an ancestor's context.
        objc::send(self, V::sel::setDefinesPresentationContext, true);
        Ref<UINavigationItem> item = self->navigationItem();
        item->setSearchController(search);
        item->setHidesSearchBarWhenScrolling(false);
    }
    static long tableView_numberOfRowsInSection(LS* self, UITableView*, long) {
        return static_cast<long>(periodicTable(self).elements.size());
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(LS* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = table->dequeueReusableCell("Cell"_ns, Ref<NSIndexPath>(path));
        const auto& elements = periodicTable(self).elements;
        size_t row = static_cast<size_t>(path->row());
        // A negative row turns into a huge size_t, so the one comparison rejects it as well as a
        // row past the end.
        if (UILabel* label = cell->textLabel(); label && row < elements.size()) label->setText(NSStr(elements[row].symbol));
        return cell;
    }
    static UISegmentedControl* filterItems(LS* self) { return kzt::outlet(self->filterItems_); }
    static void setFilterItems(LS* self, UISegmentedControl* c) { self->filterItems_ = c; }
    static UITableView* tableView(LS* self) { return kzt::outlet(self->tableView_); }
    static void setTableView(LS* self, UITableView* t) { self->tableView_ = t; }
};

OBJC_IMPLEMENTATION(LargeTitleAndSearchController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(UITableView::sel::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(UITableView::sel::tableView_cellForRowAtIndexPath),
        OBJC_METHOD(filterItems),
        OBJC_METHOD(setFilterItems),
        OBJC_METHOD(tableView),
        OBJC_METHOD(setTableView),
    });
}
