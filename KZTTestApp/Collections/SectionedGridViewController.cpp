/*
 * Shows the sample elements as a grid with one section per period. The superclass supplies a basic
 * flow layout, which createLayout extends with insets, headers and footers. UIKit then asks for
 * the section and item counts, the cells and the supplementary views, and these answers read one
 * shared periodic table. That table is built on first use unless one was set before, so counts and
 * contents agree as long as it is not replaced between them.
 */
#include "Collections/SectionedGridViewController.h"

#include "Collections/CollectionsSupport.h"

namespace {
using CV = UICollectionView::sel;
}  // namespace

PeriodicTable& SectionedGridViewController::periodicTable() {
    if (!periodicTable_) periodicTable_.emplace();
    return *periodicTable_;
}

struct SectionedGridViewController::Impl {
    using S = SectionedGridViewController;
    static Ref<UICollectionViewFlowLayout> createLayout(S* self) {
        // The superclass's layout is adjusted, not replaced, so settings made there and not
        // overwritten below stay in force.
        Ref<UICollectionViewFlowLayout> layout = objc::sendSuper(self, S::class_(), GridViewController::sel::createLayout);
        CGFloat width = self->view()->bounds().size.width;
        layout->setSectionInset(UIEdgeInsetsMake(10, 5, 20, 8));
        layout->setHeaderReferenceSize(CGSizeMake(width, 70));
        layout->setFooterReferenceSize(CGSizeMake(width, 20));
        return layout;
    }
    static long numberOfSectionsInCollectionView(S* self, UICollectionView*) { return self->periodicTable().numberOfPeriods(); }
    static long collectionView_numberOfItemsInSection(S* self, UICollectionView*, long section) {
        // The section index goes to the table unchanged, so the table must count periods from 0
        // here.
        return self->periodicTable().numberOfElementsInPeriod(section);
    }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(S* self, UICollectionView* view, NSIndexPath* path) {
        Ref<UICollectionViewCell> cell = kzt::dequeueCell(view, GridCell::reuseIdentifier(), path);
        if (auto* grid = objc::dyn<GridCell>(cell.get())) {
            std::optional<Element> element = self->periodicTable().elementAt(path);
            // When the table has no element for the path the text is set to null, which clears the
            // symbol a reused cell may still show.
            grid->label()->setText(element ? NSStr(element->symbol) : Ref<NSString>());
        }
        return cell;
    }
    static Ref<UICollectionReusableView> collectionView_viewForSupplementaryElementOfKind_atIndexPath(S* self, UICollectionView* view,
                                                                                                    NSString* kind, NSIndexPath* path) {
        if (kind && kind->isEqualToString(UICollectionElementKindSectionHeader)) {
            Ref<UICollectionReusableView> header = kzt::dequeueSupplementary(view, kind, GridHeader::reuseIdentifier(), path);
            // The title depends on the section number alone and needs no table, whereas the footer
            // text below is read from this screen's own table.
            if (auto* h = objc::dyn<GridHeader>(header.get())) h->label()->setText(NSStr(PeriodicTable::titleOfPeriod(path->section())));
            return header;
        }
        if (kind && kind->isEqualToString(UICollectionElementKindSectionFooter)) {
            Ref<UICollectionReusableView> footer = kzt::dequeueSupplementary(view, kind, GridFooter::reuseIdentifier(), path);
            if (auto* f = objc::dyn<GridFooter>(footer.get())) f->label()->setText(NSStr(self->periodicTable().subtitleOfPeriod(path->section())));
            return footer;
        }
        // A null kind ends here too, because both checks above require a value.
        kzt::fatalError("");
    }
};

OBJC_IMPLEMENTATION(SectionedGridViewController) {
    objc::methods(cls, {
        OBJC_METHOD(createLayout),
        objc::method<&Impl::numberOfSectionsInCollectionView>(UICollectionView::sel::numberOfSectionsInCollectionView),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
        objc::method<&Impl::collectionView_viewForSupplementaryElementOfKind_atIndexPath>(UICollectionView::sel::collectionView_viewForSupplementaryElementOfKind_atIndexPath),
    });
    objc::class_addProtocol(cls, UICollectionViewDataSourceProtocol());
}
