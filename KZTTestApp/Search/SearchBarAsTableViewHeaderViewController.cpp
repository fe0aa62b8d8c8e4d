/*
 * Builds a search bar in code and installs it as the header of a table of numbered rows. All setup
 * happens once, when the view loads: the cell nib is registered, then the bar is created, made the
 * header and given its tokens. The rows come from a constant and the row index, so there is no
 * data to keep in step with the table.
 */
#include "Search/SearchBarAsTableViewHeaderViewController.h"

#include "Search/ResultsTableController.h"
#include "UIKit/UIImage.h"
#include "UIKit/UISearchTextField.h"
#include "UIKit/UITableViewCell.h"

namespace {
using SB = SearchBarAsTableViewHeaderViewController;
using TV = UITableView::sel;
// The row count for the table, whatever section is asked for.
constexpr long kRows = 15;
constexpr CGFloat kHeaderHeight = 50;
}  // namespace

struct SearchBarAsTableViewHeaderViewController::Impl {
    static void viewDidLoad(SB* self) {
        objc::sendSuper(self, SB::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        kzt::registerProductCellNib(table.get());
        // This is the width at load time, which may differ from the width after layout.
        CGFloat width = self->view()->bounds().size.width;
        // The bar gets its full frame before it becomes the header, because the table takes the
        // header's height from the view's frame.
        self->searchBar_ = ref_cast<UISearchBar>(objc::init(UISearchBar::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, width, kHeaderHeight)));
        self->searchBar_->setPlaceholder("Search"_ns);
        objc::send(table.get(), TV::setTableHeaderView, static_cast<UIView*>(self->searchBar_.get()));
        // Tokens need a UISearchTextField; with a field of another class the bar simply stays
        // without them.
        if (auto* field = objc::dyn<UISearchTextField>(self->searchBar_->searchTextField())) {
            Ref<UISearchToken> second = UISearchToken::token(UIImage::systemImageNamed("staroflife"_ns), "Token 2"_ns);
            // Both tokens go in at index 0, so the last one inserted ends up in front: "Token 2"
            // goes in first and is moved to index 1 by "Token 1". Swapping the two insertions
            // would reverse their order on screen.
            objc::send(field, UISearchTextField::sel::insertToken_atIndex, second.get(), 0L);
            Ref<UISearchToken> first = UISearchToken::token(UIImage::systemImageNamed("staroflife.fill"_ns), "Token 1"_ns);
            objc::send(field, UISearchTextField::sel::insertToken_atIndex, first.get(), 0L);
        }
    }
    static long tableView_numberOfRowsInSection(SB*, UITableView*, long) { return kRows; }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(SB*, UITableView* table, NSIndexPath* path) {
        Ref<NSString> identifier = NSStr(kzt::kProductCellIdentifier);
        Ref<UITableViewCell> cell = objc::send(table, TV::dequeueReusableCellWithIdentifier_forIndexPath, identifier.get(), path);
        // Rows count from 0 and labels from 1, so row 0 shows "1" and row 14 shows "15". The cast
        // to int matches the %d in the format.
        if (UILabel* text = cell->textLabel()) text->setText(NSString::stringWithFormat("%d", static_cast<int>(path->row() + 1)));
        return cell;
    }
    static void tableView_didSelectRowAtIndexPath(SB*, UITableView* table, NSIndexPath* path) {
        objc::send(table, TV::deselectRowAtIndexPath_animated, path, true);
    }
};

OBJC_IMPLEMENTATION(SearchBarAsTableViewHeaderViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(TV::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(TV::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_didSelectRowAtIndexPath>(TV::tableView_didSelectRowAtIndexPath),
    });
}
