// UITableView(Listable): a table's list geometry for the scroll engine and the full-page screenshot
// (the "Listable" and "Pinnable" messages of UIScrollView+Listable.h).
//
//   visibleIndexPaths      the visible rows' index paths, as the table gives them
//   firstVisibleCell       the table header view when there is one, else the first visible cell
//   scrollListToIndexPath: the row to the top, without animation
//   maxPinnedHeaderHeight  0 unless the style is plain; else the tallest of the fixed and estimated
//                          section header heights, the first pinned header on screen and, for every
//                          section, the delegate's header height (or, with automatic header heights,
//                          the height of the header view it gives). The automatic-dimension value
//                          counts as no height.
//   firstPinnedHeaderView  the first direct subview that is a header view (vantora_isHeader)
#pragma once

#include "UIKit/UITableView.h"

struct UITableView_Listable {
    static UIView* firstPinnedHeaderView(UITableView* table);  // borrowed: the table holds it
    struct Impl;  // the bodies (in the .cpp)
};
