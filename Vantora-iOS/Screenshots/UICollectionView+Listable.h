// UICollectionView(Listable): a collection's list geometry for the scroll engine and the full-page
// screenshot (the "Listable" and "Pinnable" messages of UIScrollView+Listable.h).
//
//   visibleIndexPaths      the visible items' index paths, by section and then item
//   firstVisibleCell       the visible cell whose frame starts highest
//   scrollListToIndexPath: the item to the top, without animation
//   maxPinnedHeaderHeight  0 unless the layout is a flow layout; else the tallest of its header
//                          reference height, the first pinned header on screen and, for every
//                          section, the header size its delegate gives
//   firstPinnedHeaderView  among the direct subviews that are reusable views of the section-header
//                          kind, the tallest
#pragma once

#include "UIKit/UICollectionView.h"

struct UICollectionView_Listable {
    static UIView* firstPinnedHeaderView(UICollectionView* collection);  // borrowed: the collection holds it
    struct Impl;  // the bodies (in the .cpp)
};
