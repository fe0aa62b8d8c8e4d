/*
 * Makes a grid grow from section to section by answering the flow layout's delegate questions.
 * Each answer reads the layout's own value and adds an amount that depends on the section, and for
 * item sizes on the item too. The layout's properties are never written, so repeated questions
 * give the same answer and nothing adds up. A layout that is not a flow layout gets zero for every
 * answer.
 */
#include "Collections/CustomSectionsGridViewController.h"

#include "UIKit/UICollectionViewProtocols.h"

namespace {
using FL = UICollectionViewFlowLayout::sel;
}  // namespace

struct CustomSectionsGridViewController::Impl {
    using S = CustomSectionsGridViewController;
    static void viewDidLoad(S* self) {
        objc::sendSuper(self, S::class_(), UIViewController::sel::viewDidLoad);
        // The sizing methods below are delegate calls, so they take effect only while this object
        // is the collection view's delegate.
        self->collectionView()->setDelegate(self);
    }
    // Adds the same amount to both sides, so a square stays square while other shapes change their
    // proportions slightly.
    static CGSize grown(CGSize size, CGFloat by) { return CGSizeMake(size.width + by, size.height + by); }
    static CGSize collectionView_layout_sizeForItemAtIndexPath(S*, UICollectionView*, UICollectionViewLayout* layout, NSIndexPath* path) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        if (!flow) return CGSizeZero;
        CGSize size = objc::send(flow, FL::itemSize);
        // Every step in item or section adds 2 points to each side. Item 3 of section 2 gets 2 x 3
        // + 2 x 2 = 10 more, so an item size of 50 by 50 becomes 60 by 60. Item 0 of section 0
        // keeps the layout's size.
        return grown(size, CGFloat(2 * path->item() + 2 * path->section()));
    }
    static UIEdgeInsets collectionView_layout_insetForSectionAtIndex(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        if (!flow) return UIEdgeInsetsZero;
        UIEdgeInsets i = objc::send(flow, FL::sectionInset);
        CGFloat s = CGFloat(section);
        // All four edges grow by the section's index: in section 2, insets of 6 become 8, which
        // leaves 4 points less across for the items.
        return UIEdgeInsetsMake(i.top + s, i.left + s, i.bottom + s, i.right + s);
    }
    static CGFloat collectionView_layout_minimumLineSpacingForSectionAtIndex(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        // One point more between lines per section, with section 0 keeping the layout's value.
        return flow ? CGFloat(objc::send(flow, FL::minimumLineSpacing)) + CGFloat(section) : 0;
    }
    static CGFloat collectionView_layout_minimumInteritemSpacingForSectionAtIndex(S*, UICollectionView*, UICollectionViewLayout* layout,
                                                                                  long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        // This is a minimum; the flow layout may spread the items of a line further apart to fill
        // it.
        return flow ? CGFloat(objc::send(flow, FL::minimumInteritemSpacing)) + CGFloat(section) : 0;
    }
    static CGSize collectionView_layout_referenceSizeForHeaderInSection(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        // Five points per section: a header 40 points high in section 0 is 50 high in section 2. A
        // flow layout uses only the height when scrolling vertically and only the width when
        // scrolling horizontally. Even if the layout's own size were zero, sections from 1 on
        // would get a header.
        return flow ? grown(objc::send(flow, FL::headerReferenceSize), CGFloat(5 * section)) : CGSizeZero;
    }
    static CGSize collectionView_layout_referenceSizeForFooterInSection(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        // Footers follow the headers' rule from their own base size, so the two may differ in
        // height within a section.
        return flow ? grown(objc::send(flow, FL::footerReferenceSize), CGFloat(5 * section)) : CGSizeZero;
    }
};

OBJC_IMPLEMENTATION(CustomSectionsGridViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::collectionView_layout_sizeForItemAtIndexPath>(UICollectionView::sel::collectionView_layout_sizeForItemAtIndexPath),
        objc::method<&Impl::collectionView_layout_insetForSectionAtIndex>(UICollectionView::sel::collectionView_layout_insetForSectionAtIndex),
        objc::method<&Impl::collectionView_layout_minimumLineSpacingForSectionAtIndex>(UICollectionView::sel::collectionView_layout_minimumLineSpacingForSectionAtIndex),
        objc::method<&Impl::collectionView_layout_minimumInteritemSpacingForSectionAtIndex>(UICollectionView::sel::collectionView_layout_minimumInteritemSpacingForSectionAtIndex),
        objc::method<&Impl::collectionView_layout_referenceSizeForHeaderInSection>(UICollectionView::sel::collectionView_layout_referenceSizeForHeaderInSection),
        objc::method<&Impl::collectionView_layout_referenceSizeForFooterInSection>(UICollectionView::sel::collectionView_layout_referenceSizeForFooterInSection),
    });
    // Declares the conformance for code that checks the protocol; the methods above are what
    // answers the questions.
    objc::class_addProtocol(cls, UICollectionViewDelegateFlowLayoutProtocol());
}
