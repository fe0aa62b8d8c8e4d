// Menu: "Collection View Flow Layout" / "Image Background Grid"
// The image background grid: the one collection screen that comes from a storyboard (the scene
// "ImageBackgroundGridViewController" of "CollectionViews"). The scene holds the collection view (its
// flow layout, the picture "GridBackground" behind the cells as its background view) and the
// ImageGridCell prototype with its label; the code connects the data: the symbols of the first 18
// sample elements (fewer when the data has fewer), in one section.
//
// ImageGridCell's reuse identifier is the bare name of the class asked ("ImageGridCell"). Both
// outlets are weak, as the platform's are.
#pragma once

#include <optional>

#include "Data/PeriodicTable.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

class ImageBackgroundGridViewController : public UIViewController {
    OBJC_CLASS(ImageBackgroundGridViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UICollectionView*()> collectionView{"collectionView"};
        static inline const objc::Sel<void(UICollectionView*)> setCollectionView{"setCollectionView:"};
    };
    static constexpr long maximumItems = 18;
    UICollectionView* collectionView() { return objc::send(this, sel::collectionView); }
    PeriodicTable& periodicTable();
    void setPeriodicTable(PeriodicTable table) { periodicTable_ = std::move(table); }

private:
    Weak<UICollectionView> collectionView_;
    std::optional<PeriodicTable> periodicTable_;
};

class ImageGridCell : public UICollectionViewCell {
    OBJC_CLASS(ImageGridCell, UICollectionViewCell)
public:
    struct sel : UICollectionViewCell::sel {
        static inline const objc::Sel<UILabel*()> label{"label"};
        static inline const objc::Sel<void(UILabel*)> setLabel{"setLabel:"};
    };
    static Ref<NSString> reuseIdentifier() { return objc::send(class_(), UICollectionReusableView::sel::reuseIdentifier); }
    UILabel* label() { return objc::send(this, sel::label); }

private:
    Weak<UILabel> label_;
};
