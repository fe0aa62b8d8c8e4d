// UICollectionViewFlowLayout: items in lines (vertical scrolling) or columns (horizontal), section by
// section, with a header and a footer per section.
//
// Per section the sizes come from the delegate's UICollectionViewDelegateFlowLayout answers (their
// selectors are UICollectionView::sel's), each
// asked only when the delegate answers it, else from the layout's own values: item size (50 x 50),
// section inset (zero), line and inter-item spacing (10 each), header and footer reference sizes
// (zero: none). The section inset counts from the content inset, the safe area or the layout margins
// (sectionInsetReference).
//
// Vertical: a header spans the width (its reference height); then the inset's top; items fill a line
// from the left while they fit the width inside the inset, at least one a line. A line that is
// followed by another spreads its items over the whole width (the space between them grows); the
// last line of a section, and a line of one item, keeps the minimum inter-item spacing from the
// left. Items are centred vertically in their line, lines are the line spacing apart, then the
// inset's bottom and the footer. Horizontal is the same turned by a quarter: columns from the top,
// headers and footers of their reference width and the full height. The content size is the
// collection view's size less its content inset across, and the sections' extent along.
//
// Self-sizing: a non-zero estimatedItemSize (automaticSize: the item size) gives the estimate of every
// item until its cell answers preferredLayoutAttributesFittingAttributes:; the size it prefers is kept
// and the layout prepared again. Pinning (sectionHeadersPinToVisibleBounds,
// sectionFootersPinToVisibleBounds) keeps a section's header at the top of the visible area (the
// bounds less the adjusted content inset) while the section passes, and its footer at the bottom;
// pinned elements have z index 10. A negative, infinite or NaN size from the layout's values or the
// delegate raises NSInvalidArgumentException naming it. Attributes handed out are copies, so a
// subclass may change what it gets from super.
#pragma once

#include <memory>

#include "UIKit/UICollectionViewLayout.h"

enum UICollectionViewScrollDirection : long { UICollectionViewScrollDirectionVertical = 0, UICollectionViewScrollDirectionHorizontal = 1 };
enum UICollectionViewFlowLayoutSectionInsetReference : long {
    UICollectionViewFlowLayoutSectionInsetFromContentInset = 0,
    UICollectionViewFlowLayoutSectionInsetFromSafeArea = 1,
    UICollectionViewFlowLayoutSectionInsetFromLayoutMargins = 2,
};
inline constexpr CGSize UICollectionViewFlowLayoutAutomaticSize{1.7976931348623157e308, 1.7976931348623157e308};

class OBJC_EXPORT UICollectionViewFlowLayout : public UICollectionViewLayout {
    OBJC_CLASS(UICollectionViewFlowLayout, UICollectionViewLayout)
public:
    struct sel : UICollectionViewLayout::sel {
        static inline const objc::Sel<CGFloat()> minimumLineSpacing{"minimumLineSpacing"};
        static inline const objc::Sel<void(CGFloat)> setMinimumLineSpacing{"setMinimumLineSpacing:"};
        static inline const objc::Sel<CGFloat()> minimumInteritemSpacing{"minimumInteritemSpacing"};
        static inline const objc::Sel<void(CGFloat)> setMinimumInteritemSpacing{"setMinimumInteritemSpacing:"};
        static inline const objc::Sel<CGSize()> itemSize{"itemSize"};
        static inline const objc::Sel<void(CGSize)> setItemSize{"setItemSize:"};
        static inline const objc::Sel<CGSize()> estimatedItemSize{"estimatedItemSize"};
        static inline const objc::Sel<void(CGSize)> setEstimatedItemSize{"setEstimatedItemSize:"};
        static inline const objc::Sel<long()> scrollDirection{"scrollDirection"};
        static inline const objc::Sel<void(long)> setScrollDirection{"setScrollDirection:"};
        static inline const objc::Sel<CGSize()> headerReferenceSize{"headerReferenceSize"};
        static inline const objc::Sel<void(CGSize)> setHeaderReferenceSize{"setHeaderReferenceSize:"};
        static inline const objc::Sel<CGSize()> footerReferenceSize{"footerReferenceSize"};
        static inline const objc::Sel<void(CGSize)> setFooterReferenceSize{"setFooterReferenceSize:"};
        static inline const objc::Sel<UIEdgeInsets()> sectionInset{"sectionInset"};
        static inline const objc::Sel<void(UIEdgeInsets)> setSectionInset{"setSectionInset:"};
        static inline const objc::Sel<long()> sectionInsetReference{"sectionInsetReference"};
        static inline const objc::Sel<void(long)> setSectionInsetReference{"setSectionInsetReference:"};
        static inline const objc::Sel<bool()> sectionHeadersPinToVisibleBounds{"sectionHeadersPinToVisibleBounds"};
        static inline const objc::Sel<void(bool)> setSectionHeadersPinToVisibleBounds{"setSectionHeadersPinToVisibleBounds:"};
        static inline const objc::Sel<bool()> sectionFootersPinToVisibleBounds{"sectionFootersPinToVisibleBounds"};
        static inline const objc::Sel<void(bool)> setSectionFootersPinToVisibleBounds{"setSectionFootersPinToVisibleBounds:"};
    };

    static Ref<UICollectionViewFlowLayout> make() { return objc::ref_cast<UICollectionViewFlowLayout>(UICollectionViewFlowLayout::new_()); }
    void setItemSize(CGSize s) { objc::send(this, sel::setItemSize, s); }
    void setScrollDirection(long d) { objc::send(this, sel::setScrollDirection, d); }
    void setSectionInset(UIEdgeInsets i) { objc::send(this, sel::setSectionInset, i); }
    void setMinimumLineSpacing(CGFloat v) { objc::send(this, sel::setMinimumLineSpacing, v); }
    void setMinimumInteritemSpacing(CGFloat v) { objc::send(this, sel::setMinimumInteritemSpacing, v); }
    void setHeaderReferenceSize(CGSize s) { objc::send(this, sel::setHeaderReferenceSize, s); }
    void setFooterReferenceSize(CGSize s) { objc::send(this, sel::setFooterReferenceSize, s); }

    UICollectionViewFlowLayout();
    ~UICollectionViewFlowLayout() override;

private:
    struct Computed;  // the prepared sections (UICollectionViewFlowLayout.cpp)
    CGFloat lineSpacing_ = 10, interitemSpacing_ = 10;
    CGSize itemSize_{50, 50}, estimatedItemSize_{}, headerSize_{}, footerSize_{};
    UIEdgeInsets sectionInset_{};
    long scrollDirection_ = UICollectionViewScrollDirectionVertical, insetReference_ = 0;
    bool pinHeaders_ = false, pinFooters_ = false;
    std::unique_ptr<Computed> computed_;
};
