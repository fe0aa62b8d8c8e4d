/*
 * Answers the table's questions about sections, rows, cells and titles from one PeriodicTable,
 * made on first use. A section number is the period's index, and the index path is handed on whole
 * to find the element. Subclasses can replace the cells and keep the rest.
 */
#include "Tables/SectionedTableViewController.h"

#include "Tables/TablesSupport.h"

namespace {
using STV = SectionedTableViewController;
using T = UITableView::sel;
}  // namespace

// Made by whichever callback asks first, then kept, so the counts and the cells come from the same
// data.
PeriodicTable& SectionedTableViewController::periodicTable() {
    if (!periodicTable_) periodicTable_ = std::make_unique<PeriodicTable>();
    return *periodicTable_;
}

struct SectionedTableViewController::Impl {
    static void viewDidLoad(STV* self) {
        objc::sendSuper(self, STV::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        CGFloat height = objc::send(table.get(), T::sectionHeaderHeight);
        objc::send(table.get(), T::setSectionHeaderHeight, height);
    }
    static long numberOfSectionsInTableView(STV* self, UITableView*) { return self->periodicTable().numberOfPeriods(); }
    static long tableView_numberOfRowsInSection(STV* self, UITableView*, long section) {
        return self->periodicTable().numberOfElementsInPeriod(section);
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(STV* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, TableViewCell::reuseIdentifier(), path);
        if (UILabel* text = cell->textLabel()) {
            std::optional<Element> element = self->periodicTable().elementAt(path);
            // A position without an element clears the label, so a reused cell does not show its
            // former symbol.
            text->setText(element ? NSStr(element->symbol) : nullptr);
        }
        return cell;
    }
    // The title needs only the section number, so this does not cause the data to be loaded.
    static Ref<NSString> tableView_titleForHeaderInSection(STV*, UITableView*, long section) {
        return NSStr(PeriodicTable::titleOfPeriod(section));
    }
};

OBJC_IMPLEMENTATION(SectionedTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::numberOfSectionsInTableView>(T::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_titleForHeaderInSection>(T::tableView_titleForHeaderInSection),
    });
    kzt::adoptDataSource(cls);
}
