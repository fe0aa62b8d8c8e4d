/*
 * Fills the grid base with one section of element symbols. The item count and the cell texts both
 * come from the same lazily built table, so an item number from UIKit is a valid index into its
 * elements.
 */
#include "Collections/SimpleGridViewController.h"

#include "Collections/CollectionsSupport.h"
#include "UIKit/UIImage.h"

using kzt::activate;
using kzt::makeView;

namespace {
using CV = UICollectionView::sel;
}  // namespace

PeriodicTable& SimpleGridViewController::periodicTable() {
    if (!periodicTable_) periodicTable_.emplace();
    return *periodicTable_;
}

struct SimpleGridViewController::Impl {
    using S = SimpleGridViewController;
    static long collectionView_numberOfItemsInSection(S* self, UICollectionView*, long) {
        return long(self->periodicTable().elements.size());
    }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(S* self, UICollectionView* view, NSIndexPath* path) {
        Ref<UICollectionViewCell> cell = kzt::dequeueCell(view, GridCell::reuseIdentifier(), path);
        // A cell of another class is returned without text. The index is checked by at(), which
        // throws if the table was replaced by a shorter one without a reload.
        if (auto* grid = objc::dyn<GridCell>(cell.get()))
            grid->label()->setText(NSStr(self->periodicTable().elements.at(size_t(path->item())).symbol));
        return cell;
    }
};

OBJC_IMPLEMENTATION(SimpleGridViewController) {
    objc::methods(cls, {
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
    objc::class_addProtocol(cls, UICollectionViewDataSourceProtocol());
}
