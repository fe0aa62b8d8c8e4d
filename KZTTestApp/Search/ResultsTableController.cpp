/*
 * Fills a table from a vector of products that its owner replaces from outside. Loading the view
 * registers the shared cell nib, and the row count and the cells then both read that vector, so a
 * reload must follow each replacement to keep the two in step.
 */
#include "Search/ResultsTableController.h"

#include "Common/ScreenSupport.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UITableViewCell.h"

namespace {
using RC = ResultsTableController;
using TV = UITableView::sel;
}  // namespace

// Must run before the first cell is dequeued under this identifier, because dequeuing with an
// index path raises for an unregistered one.
void kzt::registerProductCellNib(UITableView* table) {
    Ref<UINib> nib = UINib::nibWithNibName("TableCell"_ns, NSBundle::mainBundle());
    Ref<NSString> identifier = NSStr(kzt::kProductCellIdentifier);
    objc::send(table, TV::registerNib_forCellReuseIdentifier, nib.get(), identifier.get());
}

struct ResultsTableController::Impl {
    static UILabel* resultsLabel(RC* self) { return kzt::outlet(self->resultsLabel_); }
    // The label is held weakly, so something else has to own it, as a superview owns its subviews.
    static void setResultsLabel(RC* self, UILabel* label) { self->resultsLabel_ = label; }
    static void viewDidLoad(RC* self) {
        objc::sendSuper(self, RC::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        kzt::registerProductCellNib(table.get());
    }
    static long tableView_numberOfRowsInSection(RC* self, UITableView*, long) { return static_cast<long>(self->filteredProducts_.size()); }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(RC* self, UITableView* table, NSIndexPath* path) {
        Ref<NSString> identifier = NSStr(kzt::kProductCellIdentifier);
        Ref<UITableViewCell> cell = objc::send(table, TV::dequeueReusableCellWithIdentifier_forIndexPath, identifier.get(), path);
        // at() throws when the row lies past the end: with 3 products, rows 0 to 2 are valid and
        // row 3 throws.
        Product* product = self->filteredProducts_.at(static_cast<size_t>(path->row())).get();
        if (UILabel* text = cell->textLabel()) text->setText(product->title());
        Ref<NSString> price = product->formattedIntroPrice();
        // A price that cannot be formatted becomes empty text, leaving the separator and the year.
        // In en_US, 3.5 and 1997 give "$3.50 | 1997".
        if (UILabel* detail = cell->detailTextLabel())
            detail->setText(NSString::stringWithFormat("%@ | %ld", price ? price : Ref<NSString>(""_ns), product->yearIntroduced()));
        return cell;
    }
};

OBJC_IMPLEMENTATION(ResultsTableController) {
    objc::methods(cls, {
        OBJC_METHOD(resultsLabel),
        OBJC_METHOD(setResultsLabel),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(TV::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(TV::tableView_cellForRowAtIndexPath),
    });
}
