// The collection view's protocols, registered on first use with their required and optional messages.
#include "UIKit/UICollectionViewProtocols.h"

#include "UIKit/UICollectionView.h"
#include "UIKit/UITableViewProtocols.h"

namespace {
}  // namespace

// Builds three run-time protocol objects. Each is registered by the first call of its function and
// kept in a function-local static, so later calls return the same pointer and threads racing on
// the first call wait for one registration. The flow-layout function calls the delegate function
// for its parent, which in turn calls UIScrollViewDelegateProtocol, so a parent is in hand before
// its child is registered.
objc::Protocol* UICollectionViewDataSourceProtocol() {
    // The first list holds what an adopter must answer, the item count and the cell; the section
    // count and supplementary views are in the second, optional list.
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UICollectionViewDataSource", {UICollectionView::sel::collectionView_numberOfItemsInSection.sel(), UICollectionView::sel::collectionView_cellForItemAtIndexPath.sel()},
        {UICollectionView::sel::numberOfSectionsInCollectionView.sel(), UICollectionView::sel::collectionView_viewForSupplementaryElementOfKind_atIndexPath.sel()},
        {objc::objc_getProtocol("NSObject")});
    return p;
}

objc::Protocol* UICollectionViewDelegateProtocol() {
    // The required list is empty, so a delegate may adopt this and implement none of the messages.
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UICollectionViewDelegate", {},
        {UICollectionView::sel::collectionView_willDisplayCell_forItemAtIndexPath.sel(), UICollectionView::sel::collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath.sel(),
         UICollectionView::sel::collectionView_didEndDisplayingCell_forItemAtIndexPath.sel(), UICollectionView::sel::collectionView_shouldSelectItemAtIndexPath.sel(),
         UICollectionView::sel::collectionView_didSelectItemAtIndexPath.sel(), UICollectionView::sel::collectionView_didDeselectItemAtIndexPath.sel()},
        {UIScrollViewDelegateProtocol()});
    return p;
}

objc::Protocol* UICollectionViewDelegateFlowLayoutProtocol() {
    // Sizes, insets and spacings are optional too.
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UICollectionViewDelegateFlowLayout", {},
        {UICollectionView::sel::collectionView_layout_sizeForItemAtIndexPath.sel(), UICollectionView::sel::collectionView_layout_insetForSectionAtIndex.sel(),
         UICollectionView::sel::collectionView_layout_minimumLineSpacingForSectionAtIndex.sel(),
         UICollectionView::sel::collectionView_layout_minimumInteritemSpacingForSectionAtIndex.sel(),
         UICollectionView::sel::collectionView_layout_referenceSizeForHeaderInSection.sel(), UICollectionView::sel::collectionView_layout_referenceSizeForFooterInSection.sel()},
        {UICollectionViewDelegateProtocol()});
    return p;
}
