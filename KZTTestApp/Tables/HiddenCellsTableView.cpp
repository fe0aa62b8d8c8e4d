/*
 * Demonstrates two ways of suppressing rows: hiding the cell and giving it no height. Both use the
 * same row list, but the cell method also hides the whole first section while the height method
 * looks at the row alone. The element data is loaded once and shared by the row count and the cell
 * text.
 */
#include "Tables/HiddenCellsTableView.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Tables/TablesSupport.h"
#include "UIKit/UIImage.h"

namespace {
using HC = HiddenCellsTableView;
using T = UITableView::sel;
constexpr long kSections = 3, kFirstSectionRows = 5, kEmptySection = 1;

// Tests the row number only, whatever the section: 4 is hidden, 5 is not.
bool isHiddenRow(long row) { return std::find(std::begin(HC::hiddenCells), std::end(HC::hiddenCells), row) != std::end(HC::hiddenCells); }
}  // namespace

PeriodicTable& HiddenCellsTableView::periodicTable() {
    if (!periodicTable_) periodicTable_ = std::make_unique<PeriodicTable>();
    return *periodicTable_;
}

struct HiddenCellsTableView::Impl {
    static long numberOfSectionsInTableView(HC*, UITableView*) { return kSections; }
    // Section 2 leaves out as many rows as there are hidden ones; with fewer elements than that it is
    // empty rather than negative.
    static long tableView_numberOfRowsInSection(HC* self, UITableView*, long section) {
        if (section == kEmptySection) return 0;
        // The sizes are converted to long before subtracting, since an unsigned difference would
        // wrap: 118 elements give 115 rows, 2 give max(0, -1) = 0.
        if (section == 2) return std::max(0L, long(self->periodicTable().elements.size()) - long(std::size(hiddenCells)));
        return kFirstSectionRows;
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(HC* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, TableViewCell::reuseIdentifier(), path);
        bool hidden = isHiddenRow(path->row()) || path->section() == 0;
        cell->setHidden(hidden);
        // The element list is read only for visible cells. Section 2's row count keeps the index
        // below its size; a hidden cell may keep old text, which does not show.
        if (!hidden) cell->textLabel()->setText(NSStr(self->periodicTable().elements[size_t(path->row())].symbol));
        return cell;
    }
    static CGFloat tableView_heightForRowAtIndexPath(HC*, UITableView*, NSIndexPath* path) {
        // Section 2 therefore starts with rows 0, 2, 3, 5, 6, 7 and 9 on view. Hiding a cell alone
        // would leave its row's space open.
        return isHiddenRow(path->row()) ? 0 : UITableViewAutomaticDimension;
    }
};

OBJC_IMPLEMENTATION(HiddenCellsTableView) {
    objc::methods(cls, {
        objc::method<&Impl::numberOfSectionsInTableView>(T::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_heightForRowAtIndexPath>(T::tableView_heightForRowAtIndexPath),
    });
    kzt::adoptDataSource(cls);
    kzt::adoptDelegate(cls);
}
