// The collection view's protocols, registered on first use with their required and optional messages.
#include "UIKit/UICollectionViewProtocols.h"

#include "UIKit/UICollectionView.h"
#include "UIKit/UITableViewProtocols.h"

namespace {
using C = UICollectionView::sel;
}  // namespace

objc::Protocol* UICollectionViewDataSourceProtocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UICollectionViewDataSource", {C::collectionView_numberOfItemsInSection.sel(), C::collectionView_cellForItemAtIndexPath.sel()},
        {C::numberOfSectionsInCollectionView.sel(), C::collectionView_viewForSupplementaryElementOfKind_atIndexPath.sel()},
        {objc::objc_getProtocol("NSObject")});
    return p;
}

objc::Protocol* UICollectionViewDelegateProtocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UICollectionViewDelegate", {},
        {C::collectionView_willDisplayCell_forItemAtIndexPath.sel(), C::collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath.sel(),
         C::collectionView_didEndDisplayingCell_forItemAtIndexPath.sel(), C::collectionView_shouldSelectItemAtIndexPath.sel(),
         C::collectionView_didSelectItemAtIndexPath.sel(), C::collectionView_didDeselectItemAtIndexPath.sel()},
        {UIScrollViewDelegateProtocol()});
    return p;
}

objc::Protocol* UICollectionViewDelegateFlowLayoutProtocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "UICollectionViewDelegateFlowLayout", {},
        {C::collectionView_layout_sizeForItemAtIndexPath.sel(), C::collectionView_layout_insetForSectionAtIndex.sel(),
         C::collectionView_layout_minimumLineSpacingForSectionAtIndex.sel(),
         C::collectionView_layout_minimumInteritemSpacingForSectionAtIndex.sel(),
         C::collectionView_layout_referenceSizeForHeaderInSection.sel(), C::collectionView_layout_referenceSizeForFooterInSection.sel()},
        {UICollectionViewDelegateProtocol()});
    return p;
}
