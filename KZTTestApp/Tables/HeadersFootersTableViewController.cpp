/*
 * Gives each section of the inherited table a reusable header and footer view with text from the
 * periodic table. viewDidLoad sets the fixed heights, and the delegate methods dequeue a view,
 * check its class and fill its label. The section index is passed straight on as the period index.
 */
#include "Tables/HeadersFootersTableViewController.h"

#include "Tables/TablesSupport.h"

namespace {
using HF = HeadersFootersTableViewController;
using T = UITableView::sel;
constexpr CGFloat kHeaderHeight = 70, kFooterHeight = 20;
}  // namespace

struct HeadersFootersTableViewController::Impl {
    static void viewDidLoad(HF* self) {
        objc::sendSuper(self, HF::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        // No height methods are registered here, so these table-wide values serve all sections
        // unless a superclass or subclass supplies its own.
        objc::send(table.get(), T::setSectionHeaderHeight, kHeaderHeight);
        objc::send(table.get(), T::setSectionFooterHeight, kFooterHeight);
    }
    // Overrides the title method with null so that no text header competes with the custom view.
    static Ref<NSString> tableView_titleForHeaderInSection(HF*, UITableView*, long) { return nullptr; }
    static Ref<UIView> tableView_viewForHeaderInSection(HF* self, UITableView* table, long section) {
        Ref<UITableViewHeaderFooterView> view = kzt::dequeueHeaderFooter(table, TableViewHeader::reuseIdentifier());
        // The typed pointer is borrowed from view, which keeps the object alive until it is
        // returned. A view of another class gives null, and the section then has no custom header.
        auto* header = objc::dyn<TableViewHeader>(view.get());
        if (!header) return nullptr;
        header->label()->setText(NSStr(PeriodicTable::titleOfPeriod(section)));
        return view;
    }
    static Ref<UIView> tableView_viewForFooterInSection(HF* self, UITableView* table, long section) {
        Ref<UITableViewHeaderFooterView> view = kzt::dequeueHeaderFooter(table, TableViewFooter::reuseIdentifier());
        auto* footer = objc::dyn<TableViewFooter>(view.get());
        if (!footer) return nullptr;
        // Set on each request because a dequeued view may still carry another section's text.
        footer->label()->setText(NSStr(self->periodicTable().subtitleOfPeriod(section)));
        return view;
    }
};

OBJC_IMPLEMENTATION(HeadersFootersTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::tableView_titleForHeaderInSection>(T::tableView_titleForHeaderInSection),
        objc::method<&Impl::tableView_viewForHeaderInSection>(T::tableView_viewForHeaderInSection),
        objc::method<&Impl::tableView_viewForFooterInSection>(T::tableView_viewForFooterInSection),
    });
    // The two view methods belong to the table's delegate protocol, whereas the title method
    // belongs to the data source.
    kzt::adoptDelegate(cls);
}
