/*
 * Exercises a table's editing features: insert and delete controls, reordering, indentation and a
 * section index. Sections and titles come from the periodic table, while the editing answers are
 * worked out from section and row numbers alone, so no editing state is stored here. The Edit
 * button reaches setEditing, which lets the superclass switch modes and then runs a selection over
 * the rows. The index strip lists elements rather than sections, so a separate method maps an
 * index entry back to its section.
 */
#include "Tables/EditTableViewController.h"

#include "Tables/TableViewController.h"
#include "Tables/TablesSupport.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UINavigationItem.h"

namespace {
using E = EditTableViewController;
using T = UITableView::sel;
constexpr long kEditableRows = 8;
}  // namespace

PeriodicTable& EditTableViewController::periodicTable() {
    // Created on the first request and then kept, so sections, cells and index titles all read the
    // same list.
    if (!periodicTable_) periodicTable_ = std::make_unique<PeriodicTable>();
    return *periodicTable_;
}

struct EditTableViewController::Impl {
    static void viewDidLoad(E* self) {
        objc::sendSuper(self, E::class_(), UIViewController::sel::viewDidLoad);
        // A table view controller normally clears the selection when its view is about to appear;
        // turning that off keeps the selected row.
        objc::send(self, UITableViewController::sel::setClearsSelectionOnViewWillAppear, false);
        Ref<UIBarButtonItem> edit = objc::send(self, UIViewController::sel::editButtonItem);
        objc::send(self->navigationItem(), UINavigationItem::sel::setRightBarButtonItem, edit.get());
        Ref<UITableView> table = self->tableView();
        kzt::registerCell(table.get(), TableViewCell::class_(), TableViewCell::reuseIdentifier());
        // Tables ignore taps for selection in editing mode by default, so this is needed for rows
        // to stay selectable there.
        objc::send(table.get(), T::setAllowsSelectionDuringEditing, true);
    }
    // Both ways, every row is selected in turn (one selection at a time: the last one stays).
    static void setEditing_animated(E* self, bool editing, bool animated) {
        objc::sendSuper(self, E::class_(), UIViewController::sel::setEditing_animated, editing, animated);
        Ref<UITableView> table = self->tableView();
        // Walks the sections in order, and the rows of each from 0. With sections of 2 and 8 rows
        // this makes ten selections, ending on row 7 of section 1. The position None keeps the
        // table from scrolling along with them.
        for (long s = 0; s < table->numberOfSections(); ++s)
            for (long r = 0; r < table->numberOfRowsInSection(s); ++r)
                table->selectRow(NSIndexPath::indexPathForRow(r, s), animated, UITableViewScrollPositionNone);
    }
    static long numberOfSectionsInTableView(E* self, UITableView*) { return self->periodicTable().numberOfPeriods(); }
    static long tableView_numberOfRowsInSection(E* self, UITableView*, long section) {
        return self->periodicTable().numberOfElementsInPeriod(section);
    }
    static Ref<NSString> tableView_titleForHeaderInSection(E*, UITableView*, long section) {
        return NSStr(PeriodicTable::titleOfPeriod(section));
    }
    // The row indexes the whole list: every section starts again from the first element.
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(E* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, TableViewCell::reuseIdentifier(), path);
        cell->textLabel()->setText(NSStr(self->periodicTable().elements[size_t(path->row())].name));
        return cell;
    }
    static Ref<NSArray> sectionIndexTitlesForTableView(E* self, UITableView*) {
        Ref<NSMutableArray> titles = NSMutableArray::array();
        // One title per element in list order, so a title's position is also its element's index.
        // The section lookup below relies on this.
        for (const Element& e : self->periodicTable().elements) titles->addObject(NSStr(e.symbol));
        return titles;
    }
    static long tableView_sectionForSectionIndexTitle_atIndex(E* self, UITableView*, NSString*, long index) {
        // Periods count from 1 and sections from 0, so an element of period 4 gives section 3.
        // Neighbouring titles of one period lead to the same section.
        return long(self->periodicTable().elements[size_t(index)].period) - 1;
    }
    // Rows 0 to 7 of each section can be edited. From row 8 on, a row gets no insert or delete
    // control, whatever its editing style.
    static bool tableView_canEditRowAtIndexPath(E*, UITableView*, NSIndexPath* path) { return path->row() < kEditableRows; }
    // Raw value row mod 4: 3 is delete and insert together.
    static long tableView_editingStyleForRowAtIndexPath(E*, UITableView*, NSIndexPath* path) { return path->row() % 4; }
    // The section's parity decides: rows in sections 0, 2, 4 can be picked up, those in 1, 3, 5
    // cannot.
    static bool tableView_canMoveRowAtIndexPath(E*, UITableView*, NSIndexPath* path) { return path->section() % 2 == 0; }
    // A table offers reorder controls only if its data source implements this method, so its
    // presence matters even with an empty body.
    static void tableView_moveRowAtIndexPath_toIndexPath(E*, UITableView*, NSIndexPath*, NSIndexPath*) {}
    // Follows the same parity as moving, so in odd sections the row background keeps its full
    // width during editing.
    static bool tableView_shouldIndentWhileEditingRowAtIndexPath(E*, UITableView*, NSIndexPath* path) { return path->section() % 2 == 0; }
};

OBJC_IMPLEMENTATION(EditTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::setEditing_animated>(UIViewController::sel::setEditing_animated),
        objc::method<&Impl::numberOfSectionsInTableView>(T::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_titleForHeaderInSection>(T::tableView_titleForHeaderInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::sectionIndexTitlesForTableView>(T::sectionIndexTitlesForTableView),
        objc::method<&Impl::tableView_sectionForSectionIndexTitle_atIndex>(T::tableView_sectionForSectionIndexTitle_atIndex),
        objc::method<&Impl::tableView_canEditRowAtIndexPath>(T::tableView_canEditRowAtIndexPath),
        objc::method<&Impl::tableView_editingStyleForRowAtIndexPath>(T::tableView_editingStyleForRowAtIndexPath),
        objc::method<&Impl::tableView_canMoveRowAtIndexPath>(T::tableView_canMoveRowAtIndexPath),
        objc::method<&Impl::tableView_moveRowAtIndexPath_toIndexPath>(T::tableView_moveRowAtIndexPath_toIndexPath),
        objc::method<&Impl::tableView_shouldIndentWhileEditingRowAtIndexPath>(T::tableView_shouldIndentWhileEditingRowAtIndexPath),
    });
}
