// The table's protocols, registered on first use with their required and optional messages.
#include "UIKit/UITableViewProtocols.h"

#include "UIKit/UITableView.h"

namespace {
using T = UITableView::sel;
using S = UIScrollView::sel;
}  // namespace

objc::Protocol* UIScrollViewDelegateProtocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UIScrollViewDelegate", {},
        {S::scrollViewDidScroll.sel(), S::scrollViewWillBeginDragging.sel(), S::scrollViewDidEndDragging_willDecelerate.sel(),
         S::scrollViewDidEndDecelerating.sel()},
        {objc::objc_getProtocol("NSObject")});
    return p;
}

objc::Protocol* UITableViewDataSourceProtocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UITableViewDataSource", {T::tableView_numberOfRowsInSection.sel(), T::tableView_cellForRowAtIndexPath.sel()},
        {T::numberOfSectionsInTableView.sel(), T::tableView_titleForHeaderInSection.sel(), T::tableView_titleForFooterInSection.sel(),
         T::sectionIndexTitlesForTableView.sel(), T::tableView_sectionForSectionIndexTitle_atIndex.sel(),
         T::tableView_canEditRowAtIndexPath.sel(), T::tableView_canMoveRowAtIndexPath.sel(),
         T::tableView_commitEditingStyle_forRowAtIndexPath.sel(), T::tableView_moveRowAtIndexPath_toIndexPath.sel()},
        {objc::objc_getProtocol("NSObject")});
    return p;
}

objc::Protocol* UITableViewDelegateProtocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UITableViewDelegate", {},
        {T::tableView_heightForRowAtIndexPath.sel(), T::tableView_heightForHeaderInSection.sel(),
         T::tableView_heightForFooterInSection.sel(), T::tableView_viewForHeaderInSection.sel(),
         T::tableView_viewForFooterInSection.sel(), T::tableView_willDisplayCell_forRowAtIndexPath.sel(),
         T::tableView_didSelectRowAtIndexPath.sel(), T::tableView_editingStyleForRowAtIndexPath.sel(),
         T::tableView_shouldIndentWhileEditingRowAtIndexPath.sel()},
        {UIScrollViewDelegateProtocol()});
    return p;
}
