// Menu: "Custom Collection View Layout" / "One row flow layout"
// Two horizontally scrolling collection views, one above the other, each listing the names of every
// sample element in grid cells.
//
// The upper view (0, 0, the root view's width when the view loads, 300; no constraints, no
// autoresizing) uses OneRowFlowLayout: a horizontal flow layout with self-sizing from a 60 x 210
// estimate whose content is always 1000 points wide, and whose list for a rectangle is rewritten in
// place by position i in that list (not by item): x = 110 i, y = 0, 100 wide, as high as the content
// area (the view's height less its top and bottom content insets and the layout's section insets).
// The lower view, 10 points below it, as wide as the root view and 300 high by constraints, uses a
// plain horizontal flow layout with a 60 x 60 estimate and 10-point labels.
//
// After the first layout pass of the root view the screen scrolls the lower view to x = 1000 and the
// upper view to x = 500, once.
#pragma once

#include <vector>

#include "Data/PeriodicTable.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIViewController.h"

class OneRowFlowLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(OneRowFlowLayout, UICollectionViewFlowLayout)
public:
    static constexpr CGFloat contentWidth = 1000, cellPitch = 110, cellWidth = 100;
    // The collection view's bounds height less its top and bottom content insets and the section's
    // top and bottom insets (0 without a collection view).
    CGFloat contentHeight();
};

class OneRowCollectionViewViewController : public UIViewController {
    OBJC_CLASS(OneRowCollectionViewViewController, UIViewController)
public:
    UICollectionView* collectionViewWithOverriddenContentSize() const { return overridden_.get(); }
    UICollectionView* collectionViewWithContentOffset() const { return offset_.get(); }
    const PeriodicTable& periodicTable() const { return periodicTable_; }

private:
    Ref<UICollectionView> overridden_, offset_;
    PeriodicTable periodicTable_;
    bool offsetsSet_ = false;
};
