/*
 * Leaves the first three sections of an inherited grid without items and footers and lets the
 * superclass answer for the others, on a flow layout made by kzt::pinnedHeadersLayout.
 */
#include "Collections/MultiPinnedSectionsGridViewController.h"

#include "Collections/CollectionsSupport.h"

namespace {
using CV = UICollectionView::sel;
}  // namespace

struct MultiPinnedSectionsGridViewController::Impl {
    using S = MultiPinnedSectionsGridViewController;
    // The item count and the footer size both test against this bound, so the sections without
    // items are exactly those whose footer is removed here.
    static constexpr long kEmptySections = 3;
    static Ref<UICollectionViewFlowLayout> createLayout(S* self) { return kzt::pinnedHeadersLayout(self, S::class_()); }
    static long collectionView_numberOfItemsInSection(S* self, UICollectionView* view, long section) {
        // Sections 0 to 2 are empty. The index is not shifted: section 3 gets the superclass's
        // count for section 3.
        if (section < kEmptySections) return 0;
        return objc::sendSuper(self, S::class_(), CV::collectionView_numberOfItemsInSection, view, section);
    }
    static CGSize collectionView_layout_referenceSizeForFooterInSection(S* self, UICollectionView* view, UICollectionViewLayout* layout,
                                                                        long section) {
        // A flow layout makes no footer view for a section whose reference size is zero.
        if (section < kEmptySections) return CGSizeZero;
        return objc::sendSuper(self, S::class_(), CV::collectionView_layout_referenceSizeForFooterInSection, view, layout, section);
    }
};

OBJC_IMPLEMENTATION(MultiPinnedSectionsGridViewController) {
    objc::methods(cls, {
        OBJC_METHOD(createLayout),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_layout_referenceSizeForFooterInSection>(UICollectionView::sel::collectionView_layout_referenceSizeForFooterInSection),
    });
}
