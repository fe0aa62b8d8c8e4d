// UICollectionViewLayoutAttributes and UICollectionViewLayout: where a collection view's elements go.
//
// Attributes describe one element: a cell (category 0), a supplementary view (1, with its kind) or a
// decoration view (2, with its kind), at an index path, with a frame (center and size; setting the
// size keeps the centre), transforms (identity by default), alpha (1), z index (0) and hidden.
// copy makes an equal, separate object; isEqual: compares every value.
//
// A layout is subclassed. The collection view asks it, always through the runtime so that
// subclasses and replacements are heard: prepareLayout after an invalidation, then
// collectionViewContentSize (zero here) and layoutAttributesForElementsInRect: for the rectangle it
// shows (its bounds); layoutAttributesForItemAtIndexPath: and the supplementary and decoration
// queries for single elements (nil here). invalidateLayout makes the collection view prepare and lay
// out again; shouldInvalidateLayoutForBoundsChange: (NO here) decides whether a scroll does too;
// shouldInvalidateLayoutForPreferredLayoutAttributes:withOriginalAttributes: (NO here) whether a
// self-sizing cell's size is taken. Decoration views are made from the classes registered for their
// kinds.
#pragma once

#include <map>
#include <string>

#include "Foundation/NSIndexPath.h"
#include "QuartzCore/CATransform3D.h"
#include "UIKit/UIView.h"

class UICollectionView;

enum UICollectionElementCategory : unsigned long {
    UICollectionElementCategoryCell = 0,
    UICollectionElementCategorySupplementaryView = 1,
    UICollectionElementCategoryDecorationView = 2,
};

extern OBJC_EXPORT NSString* const UICollectionElementKindSectionHeader;  // "UICollectionElementKindSectionHeader"
extern OBJC_EXPORT NSString* const UICollectionElementKindSectionFooter;  // "UICollectionElementKindSectionFooter"

class OBJC_EXPORT UICollectionViewLayoutAttributes : public NSObject {
    OBJC_CLASS(UICollectionViewLayoutAttributes, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(NSIndexPath*)> layoutAttributesForCellWithIndexPath{
            "layoutAttributesForCellWithIndexPath:"};
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(NSString*, NSIndexPath*)>
            layoutAttributesForSupplementaryViewOfKind_withIndexPath{"layoutAttributesForSupplementaryViewOfKind:withIndexPath:"};
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(NSString*, NSIndexPath*)>
            layoutAttributesForDecorationViewOfKind_withIndexPath{"layoutAttributesForDecorationViewOfKind:withIndexPath:"};
        static inline const objc::Sel<CGRect()> frame{"frame"};
        static inline const objc::Sel<void(CGRect)> setFrame{"setFrame:"};
        static inline const objc::Sel<CGRect()> bounds{"bounds"};
        static inline const objc::Sel<void(CGRect)> setBounds{"setBounds:"};
        static inline const objc::Sel<CGPoint()> center{"center"};
        static inline const objc::Sel<void(CGPoint)> setCenter{"setCenter:"};
        static inline const objc::Sel<CGSize()> size{"size"};
        static inline const objc::Sel<void(CGSize)> setSize{"setSize:"};
        static inline const objc::Sel<CATransform3D()> transform3D{"transform3D"};
        static inline const objc::Sel<void(CATransform3D)> setTransform3D{"setTransform3D:"};
        static inline const objc::Sel<CGAffineTransform()> transform{"transform"};
        static inline const objc::Sel<void(CGAffineTransform)> setTransform{"setTransform:"};
        static inline const objc::Sel<CGFloat()> alpha{"alpha"};
        static inline const objc::Sel<void(CGFloat)> setAlpha{"setAlpha:"};
        static inline const objc::Sel<long()> zIndex{"zIndex"};
        static inline const objc::Sel<void(long)> setZIndex{"setZIndex:"};
        static inline const objc::Sel<bool()> isHidden{"isHidden"};
        static inline const objc::Sel<void(bool)> setHidden{"setHidden:"};
        static inline const objc::Sel<Ref<NSIndexPath>()> indexPath{"indexPath"};
        static inline const objc::Sel<void(NSIndexPath*)> setIndexPath{"setIndexPath:"};
        static inline const objc::Sel<unsigned long()> representedElementCategory{"representedElementCategory"};
        static inline const objc::Sel<Ref<NSString>()> representedElementKind{"representedElementKind"};
    };

    static Ref<UICollectionViewLayoutAttributes> forCell(const Ref<NSIndexPath>& path) {
        return objc::send(class_(), sel::layoutAttributesForCellWithIndexPath, path);
    }
    static Ref<UICollectionViewLayoutAttributes> forSupplementaryView(const Ref<NSString>& kind, const Ref<NSIndexPath>& path) {
        return objc::send(class_(), sel::layoutAttributesForSupplementaryViewOfKind_withIndexPath, kind, path);
    }
    CGRect frame() { return objc::send(this, sel::frame); }
    void setFrame(CGRect r) { objc::send(this, sel::setFrame, r); }
    CGSize size() { return objc::send(this, sel::size); }
    Ref<NSIndexPath> indexPath() { return objc::send(this, sel::indexPath); }
    unsigned long representedElementCategory() { return objc::send(this, sel::representedElementCategory); }
    Ref<NSString> representedElementKind() { return objc::send(this, sel::representedElementKind); }
    long zIndex() { return objc::send(this, sel::zIndex); }

private:
    CGPoint center_{};
    CGSize size_{};
    CATransform3D transform3D_ = CATransform3DIdentity;
    CGAffineTransform transform_ = CGAffineTransformIdentity;
    CGFloat alpha_ = 1;
    long zIndex_ = 0;
    bool hidden_ = false;
    Ref<NSIndexPath> indexPath_;
    unsigned long category_ = UICollectionElementCategoryCell;
    Ref<NSString> kind_;
};

class OBJC_EXPORT UICollectionViewLayout : public NSObject {
    OBJC_CLASS(UICollectionViewLayout, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSObject>(NSCoder*)> initWithCoder{"initWithCoder:"};
        static inline const objc::Sel<UIView*()> collectionView{"collectionView"};  // a UICollectionView
        static inline const objc::Sel<void()> prepareLayout{"prepareLayout"};
        static inline const objc::Sel<CGSize()> collectionViewContentSize{"collectionViewContentSize"};
        static inline const objc::Sel<Ref<NSArray>(CGRect)> layoutAttributesForElementsInRect{"layoutAttributesForElementsInRect:"};
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(NSIndexPath*)> layoutAttributesForItemAtIndexPath{
            "layoutAttributesForItemAtIndexPath:"};
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(NSString*, NSIndexPath*)>
            layoutAttributesForSupplementaryViewOfKind_atIndexPath{"layoutAttributesForSupplementaryViewOfKind:atIndexPath:"};
        static inline const objc::Sel<Ref<UICollectionViewLayoutAttributes>(NSString*, NSIndexPath*)>
            layoutAttributesForDecorationViewOfKind_atIndexPath{"layoutAttributesForDecorationViewOfKind:atIndexPath:"};
        static inline const objc::Sel<void()> invalidateLayout{"invalidateLayout"};
        static inline const objc::Sel<bool(CGRect)> shouldInvalidateLayoutForBoundsChange{"shouldInvalidateLayoutForBoundsChange:"};
        static inline const objc::Sel<bool(UICollectionViewLayoutAttributes*, UICollectionViewLayoutAttributes*)>
            shouldInvalidateLayoutForPreferredLayoutAttributes_withOriginalAttributes{
                "shouldInvalidateLayoutForPreferredLayoutAttributes:withOriginalAttributes:"};
        static inline const objc::Sel<void(Class, NSString*)> registerClass_forDecorationViewOfKind{
            "registerClass:forDecorationViewOfKind:"};
        static inline const objc::Sel<Class()> layoutAttributesClass{"layoutAttributesClass"};
        // Private: the collection view sets itself, asks the class of a decoration kind, and asks
        // whether an invalidation is pending.
        static inline const objc::Sel<void(UIView*)> _setCollectionView{"_setCollectionView:"};
        static inline const objc::Sel<Class(NSString*)> _decorationViewClassForKind{"_decorationViewClassForKind:"};
        static inline const objc::Sel<bool()> _needsPrepare{"_needsPrepare"};
        static inline const objc::Sel<void()> _didPrepare{"_didPrepare"};
    };

    UICollectionView* collectionView();  // one send
    void invalidateLayout() { objc::send(this, sel::invalidateLayout); }
    CGSize collectionViewContentSize() { return objc::send(this, sel::collectionViewContentSize); }
    Ref<NSArray> layoutAttributesForElementsInRect(CGRect r) { return objc::send(this, sel::layoutAttributesForElementsInRect, r); }

private:
    Weak<UIView> collectionView_;  // a UICollectionView
    std::map<std::string, Class> decorationClasses_;
    bool needsPrepare_ = true;
};
