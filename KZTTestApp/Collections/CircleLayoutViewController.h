// Menu: "Custom Collection View Layout" / "Circle"
// The circle layout screen: ten 70-point blue discs with black rims standing evenly on a circle. A
// tap on an item removes it, a tap beside the items adds one at the front; the others spread evenly
// again.
//
// CircleLayout places every item itself (a direct subclass of the platform's layout): at each
// preparation the centre is the middle of the collection view's frame, the radius the frame's
// smaller side / 2.5, and the count that of section 0; item i stands at the angle 2 pi i / count
// (item 0 at the right, then clockwise on the screen). Its content size is the platform default
// (zero: nothing to scroll), and the list for any rectangle is every item, each asked of
// layoutAttributesForItemAtIndexPath: through the runtime. With no items it places nothing (an item
// asked for then has no attributes rather than a position divided by zero).
//
// The screen's tap recogniser takes the tap's place in the collection view: on an item, the count
// goes down by one and the item is deleted in a batch update; elsewhere, the count goes up by one and
// an item is inserted at the front.
#pragma once

#include "UIKit/UICollectionViewController.h"
#include "UIKit/UIGestureRecognizer.h"

class CircleLayout : public UICollectionViewLayout {
    OBJC_CLASS(CircleLayout, UICollectionViewLayout)
public:
    static constexpr long itemSize = 70;
    CGPoint center() const { return center_; }
    CGFloat radius() const { return radius_; }
    long cellCount() const { return cellCount_; }

private:
    CGPoint center_{};
    CGFloat radius_ = 0;
    long cellCount_ = 0;
};

class CircleCell : public UICollectionViewCell {
    OBJC_CLASS(CircleCell, UICollectionViewCell)
public:
    struct sel : UICollectionViewCell::sel {
        static inline const objc::Sel<void()> configure{"configure"};
    };
    static Ref<NSString> reuseIdentifier() { return objc::send(class_(), UICollectionReusableView::sel::reuseIdentifier); }
};

class CircleLayoutViewController : public UICollectionViewController {
    OBJC_CLASS(CircleLayoutViewController, UICollectionViewController)
public:
    struct sel : UICollectionViewController::sel {
        static inline const objc::Sel<void(UIGestureRecognizer*)> handleTapGestureWithTap{"handleTapGestureWithTap:"};
    };
    long cellCount() const { return cellCount_; }

private:
    long cellCount_ = 10;
};
