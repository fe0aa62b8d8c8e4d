// Menu: "Custom Collection View Layout" / "One column flow layout"
// The one-column list: a tab bar controller with one tab (the platform's history item) holding a
// collection view whose flow layout stretches every cell to the content width.
//
// OneColumnCollectionViewController builds its collection view in code (the root view's bounds,
// a OneColumnFlowLayout with 10 points between items, self-sizing from an estimate as wide as the
// collection view and the layout's cell height, 70) and is its data source and flow-layout delegate:
// section 0 has no items and a yellow GridHeader 150 points high without text; section 1 has the
// symbols of the first 16 sample elements (fewer when the data has fewer) under a 5-point empty
// header, with 90 points below the last cell. No footers.
//
// OneColumnFlowLayout sets every cell of the lists it returns (by rectangle and by item) to the
// content width (the collection view's width less its left and right content insets), keeping the
// cell's centre and height. Its delegate, weak, answers OneColumnFlowLayoutDelegate's three
// questions; the layout itself never asks them (the screen's flow-layout answers pass them on).
#pragma once

#include <optional>

#include "Data/PeriodicTable.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIViewController.h"

// The protocol "OneColumnFlowLayoutDelegate" and its three messages.
struct OneColumnFlowLayoutDelegate {
    struct sel {
        static inline const objc::Sel<CGSize(UICollectionView*, long)> collectionView_referenceSizeForHeaderInSection{
            "collectionView:referenceSizeForHeaderInSection:"};
        static inline const objc::Sel<CGSize(UICollectionView*, long)> collectionView_referenceSizeForFooterInSection{
            "collectionView:referenceSizeForFooterInSection:"};
        static inline const objc::Sel<UIEdgeInsets(UICollectionView*, long)> collectionView_insetsForItemsInSection{
            "collectionView:insetsForItemsInSection:"};
    };
    static objc::Protocol* protocol();
};

class OneColumnFlowLayout : public UICollectionViewFlowLayout {
    OBJC_CLASS(OneColumnFlowLayout, UICollectionViewFlowLayout)
public:
    struct sel : UICollectionViewFlowLayout::sel {
        static inline const objc::Sel<NSObject*()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
    };
    static constexpr CGFloat cellHeight = 70;
    NSObject* delegate() { return objc::send(this, sel::delegate); }
    // The collection view's width less its left and right content insets (0 without one).
    CGFloat contentWidth();

private:
    Weak<NSObject> delegate_;
};

class OneColumnCollectionViewController : public UIViewController {
    OBJC_CLASS(OneColumnCollectionViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UICollectionView*()> collectionView{"collectionView"};
        static inline const objc::Sel<void(UICollectionView*)> setCollectionView{"setCollectionView:"};
    };
    static constexpr long maximumItems = 16;
    UICollectionView* collectionView() { return objc::send(this, sel::collectionView); }
    PeriodicTable& periodicTable();
    void setPeriodicTable(PeriodicTable table) { periodicTable_ = std::move(table); }

private:
    Ref<UICollectionView> collectionView_;
    std::optional<PeriodicTable> periodicTable_;
};

class OneColumnFlowLayoutTabBarController : public UITabBarController {
    OBJC_CLASS(OneColumnFlowLayoutTabBarController, UITabBarController)
};
