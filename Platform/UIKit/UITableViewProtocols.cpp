// The table's protocols, registered on first use with their required and optional messages.
#include "UIKit/UITableViewProtocols.h"

#include "UIKit/UITableView.h"

namespace {
}  // namespace

// Builds the run-time protocol objects for the table's roles and hands out the same pointer on
// each call, because a function-local static runs its registration once. The first brace list
// holds the required messages, the second the optional ones, and the last the inherited protocols.
// Here the required list is empty, so an adopter may implement none of these.
objc::Protocol* UIScrollViewDelegateProtocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UIScrollViewDelegate", {},
        {UIScrollView::sel::scrollViewDidScroll.sel(), UIScrollView::sel::scrollViewWillBeginDragging.sel(), UIScrollView::sel::scrollViewDidEndDragging_willDecelerate.sel(),
         UIScrollView::sel::scrollViewDidEndDecelerating.sel()},
        {objc::objc_getProtocol("NSObject")});
    return p;
}

objc::Protocol* UITableViewDataSourceProtocol() {
    // A data source must answer the two messages of the first list, the row count and the cell.
    // Everything in the second list is optional, so a caller has to ask with respondsToSelector:
    // before sending one.
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UITableViewDataSource", {UITableView::sel::tableView_numberOfRowsInSection.sel(), UITableView::sel::tableView_cellForRowAtIndexPath.sel()},
        {UITableView::sel::numberOfSectionsInTableView.sel(), UITableView::sel::tableView_titleForHeaderInSection.sel(), UITableView::sel::tableView_titleForFooterInSection.sel(),
         UITableView::sel::sectionIndexTitlesForTableView.sel(), UITableView::sel::tableView_sectionForSectionIndexTitle_atIndex.sel(),
         UITableView::sel::tableView_canEditRowAtIndexPath.sel(), UITableView::sel::tableView_canMoveRowAtIndexPath.sel(),
         UITableView::sel::tableView_commitEditingStyle_forRowAtIndexPath.sel(), UITableView::sel::tableView_moveRowAtIndexPath_toIndexPath.sel()},
        {objc::objc_getProtocol("NSObject")});
    return p;
}

objc::Protocol* UITableViewDelegateProtocol() {
    // Calling the parent's function, rather than looking its name up, registers the scroll view
    // protocol first if nothing has asked for it yet, so the inheritance link doesn't depend on
    // call order.
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UITableViewDelegate", {},
        {UITableView::sel::tableView_heightForRowAtIndexPath.sel(), UITableView::sel::tableView_heightForHeaderInSection.sel(),
         UITableView::sel::tableView_heightForFooterInSection.sel(), UITableView::sel::tableView_viewForHeaderInSection.sel(),
         UITableView::sel::tableView_viewForFooterInSection.sel(), UITableView::sel::tableView_willDisplayCell_forRowAtIndexPath.sel(),
         UITableView::sel::tableView_didSelectRowAtIndexPath.sel(), UITableView::sel::tableView_editingStyleForRowAtIndexPath.sel(),
         UITableView::sel::tableView_shouldIndentWhileEditingRowAtIndexPath.sel()},
        {UIScrollViewDelegateProtocol()});
    return p;
}
