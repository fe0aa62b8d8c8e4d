/*
 * Gives table views the same list messages as collection views, answered from the table's own
 * properties and its delegate. The category at the end registers the Impl bodies under the shared
 * selectors, so a caller need not know which kind of list it holds. Most of the work is in the
 * pinned header height, a running maximum that starts from the table's settings and is raised by
 * the header on screen and then by the delegate's answers.
 */
#include "Screenshots/UITableView+Listable.h"

#include <algorithm>

#include "Encoders/Lists/UITableViewHeaderFooterView+KZT.h"
#include "Screenshots/UIScrollView+Listable.h"
#include "UIKit/UITableViewCell.h"

namespace {


// A height of the table's; the automatic-dimension value is no height.
double heightOrNone(double value) { return value == UITableViewAutomaticDimension ? 0 : value; }

}  // namespace

UIView* UITableView_Listable::firstPinnedHeaderView(UITableView* table) {
    Ref<NSArray> subviews = table->subviews();
    if (!subviews) return nullptr;
    for (auto* view : subviews->of<UIView>()) {
        auto* header = objc::dyn<UITableViewHeaderFooterView>(view);
        // Section footers share this class, so the flag is needed to tell them apart. The first
        // match in subview order is returned, whatever its height.
        if (header && objc::send(header, UITableViewHeaderFooterView_KZT::sel::vantora_isHeader)) return header;
    }
    return nullptr;
}

struct UITableView_Listable::Impl {
    static Ref<NSArray> visibleIndexPaths(UITableView* self) { return objc::send(self, UITableView::sel::indexPathsForVisibleRows); }

    static Ref<UIView> firstVisibleCell(UITableView* self) {
        // A table header view stands above all rows, so it takes precedence over the cells.
        if (UIView* header = objc::send(self, UITableView::sel::tableHeaderView)) return Ref<UIView>(header);
        Ref<NSArray> cells = objc::send(self, UITableView::sel::visibleCells);
        return cells && cells->count() > 0 ? Ref<UIView>(objc::dyn<UIView>(cells->firstObject())) : nil;
    }

    static void scrollListToIndexPath(UITableView* self, id indexPath) {
        objc::send(self, UITableView::sel::scrollToRowAtIndexPath_atScrollPosition_animated, objc::dyn<NSIndexPath>(indexPath),
                   static_cast<long>(UITableViewScrollPositionTop), false);
    }

    static double maxPinnedHeaderHeight(UITableView* self) {
        // Only the plain style pins section headers; in other styles they scroll away with the
        // content.
        if (objc::send(self, UITableView::sel::style) != UITableViewStylePlain) return 0;
        double fixed = objc::send(self, UITableView::sel::sectionHeaderHeight);
        double m = std::max(heightOrNone(fixed), heightOrNone(objc::send(self, UITableView::sel::estimatedSectionHeaderHeight)));
        if (UIView* header = firstPinnedHeaderView(self)) m = std::max(m, header->bounds().size.height);
        Ref<NSObject> delegate = self->delegate();
        if (!delegate) return m;
        bool heights = delegate->respondsToSelector(UITableView::sel::tableView_heightForHeaderInSection.sel());
        // Header views are measured only when the table's height is automatic; `fixed` therefore
        // keeps its raw value instead of passing through heightOrNone. A delegate that gives
        // heights is never asked for views here.
        bool views = fixed == UITableViewAutomaticDimension && delegate->respondsToSelector(UITableView::sel::tableView_viewForHeaderInSection.sel());
        long sections = objc::send(self, UITableView::sel::numberOfSections);
        for (long section = 0; section < sections; ++section) {
            if (heights) {
                // An automatic answer counts as 0 and leaves the maximum alone: starting from 28,
                // answers of 30, automatic and 50 give 30, 30, 50.
                m = std::max(m, heightOrNone(objc::send(delegate.get(), UITableView::sel::tableView_heightForHeaderInSection, self, section)));
            } else if (views) {
                Ref<UIView> view = objc::send(delegate.get(), UITableView::sel::tableView_viewForHeaderInSection, self, section);
                if (view) m = std::max(m, view->bounds().size.height);
            }
        }
        return m;
    }
};

OBJC_CATEGORY(UITableView, Listable) {
    using Impl = UITableView_Listable::Impl;
    using sel = UIScrollView_Listable::sel;
    objc::methods(cls, {
        OBJC_METHOD(visibleIndexPaths),
        OBJC_METHOD(firstVisibleCell),
        OBJC_METHOD(scrollListToIndexPath),
        OBJC_METHOD(maxPinnedHeaderHeight),
    });
    objc::class_addProtocol(cls, UIScrollView_Listable::listableProtocol());
    objc::class_addProtocol(cls, UIScrollView_Listable::pinnableProtocol());
}
