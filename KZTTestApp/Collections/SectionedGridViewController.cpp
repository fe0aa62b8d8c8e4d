// The sectioned grid family.
#include "Collections/SectionedGridViewController.h"

#include "Collections/CollectionsSupport.h"

namespace {
using CV = UICollectionView::sel;
using GVC = GridViewController::sel;
using FL = UICollectionViewFlowLayout::sel;

Ref<UICollectionViewFlowLayout> pinnedLayout(id self, Class cls) {
    Ref<UICollectionViewFlowLayout> layout = objc::sendSuper(self, cls, GVC::createLayout);
    objc::send(layout.get(), FL::setSectionHeadersPinToVisibleBounds, true);
    return layout;
}
}  // namespace

PeriodicTable& SectionedGridViewController::periodicTable() {
    if (!periodicTable_) periodicTable_.emplace();
    return *periodicTable_;
}

struct SectionedGridViewController::Impl {
    using S = SectionedGridViewController;
    static Ref<UICollectionViewFlowLayout> createLayout(S* self) {
        Ref<UICollectionViewFlowLayout> layout = objc::sendSuper(self, S::class_(), GVC::createLayout);
        CGFloat width = self->view()->bounds().size.width;
        layout->setSectionInset(UIEdgeInsetsMake(10, 5, 20, 8));
        layout->setHeaderReferenceSize(CGSizeMake(width, 70));
        layout->setFooterReferenceSize(CGSizeMake(width, 20));
        return layout;
    }
    static long numberOfSectionsInCollectionView(S* self, UICollectionView*) { return self->periodicTable().numberOfPeriods(); }
    static long collectionView_numberOfItemsInSection(S* self, UICollectionView*, long section) {
        return self->periodicTable().numberOfElementsInPeriod(section);
    }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(S* self, UICollectionView* view, NSIndexPath* path) {
        Ref<UICollectionViewCell> cell = collections::dequeueCell(view, GridCell::reuseIdentifier(), path);
        if (auto* grid = objc::dyn<GridCell>(cell.get())) {
            std::optional<Element> element = self->periodicTable().elementAt(path);
            grid->label()->setText(element ? NSStr(element->symbol) : Ref<NSString>());
        }
        return cell;
    }
    static Ref<UICollectionReusableView> collectionView_viewForSupplementaryElementOfKind_atIndexPath(S* self, UICollectionView* view,
                                                                                                    NSString* kind, NSIndexPath* path) {
        if (kind && kind->isEqualToString(UICollectionElementKindSectionHeader)) {
            Ref<UICollectionReusableView> header = collections::dequeueSupplementary(view, kind, GridHeader::reuseIdentifier(), path);
            if (auto* h = objc::dyn<GridHeader>(header.get())) h->label()->setText(NSStr(PeriodicTable::titleOfPeriod(path->section())));
            return header;
        }
        if (kind && kind->isEqualToString(UICollectionElementKindSectionFooter)) {
            Ref<UICollectionReusableView> footer = collections::dequeueSupplementary(view, kind, GridFooter::reuseIdentifier(), path);
            if (auto* f = objc::dyn<GridFooter>(footer.get())) f->label()->setText(NSStr(self->periodicTable().subtitleOfPeriod(path->section())));
            return footer;
        }
        collections::fatalError("");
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

struct PinnedSectionsGridViewController::Impl {
    static Ref<UICollectionViewFlowLayout> createLayout(PinnedSectionsGridViewController* self) {
        return pinnedLayout(self, PinnedSectionsGridViewController::class_());
    }
};

OBJC_IMPLEMENTATION(PinnedSectionsGridViewController) {
    objc::methods(cls, {OBJC_METHOD(createLayout)});
}

// The custom sections: every answer from the flow layout's own values -----------------------------

struct CustomSectionsGridViewController::Impl {
    using S = CustomSectionsGridViewController;
    static void viewDidLoad(S* self) {
        objc::sendSuper(self, S::class_(), UIViewController::sel::viewDidLoad);
        self->collectionView()->setDelegate(self);
    }
    static CGSize grown(CGSize size, CGFloat by) { return CGSizeMake(size.width + by, size.height + by); }
    static CGSize collectionView_layout_sizeForItemAtIndexPath(S*, UICollectionView*, UICollectionViewLayout* layout, NSIndexPath* path) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        if (!flow) return CGSizeZero;
        CGSize size = objc::send(flow, FL::itemSize);
        return grown(size, CGFloat(2 * path->item() + 2 * path->section()));
    }
    static UIEdgeInsets collectionView_layout_insetForSectionAtIndex(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        if (!flow) return UIEdgeInsetsZero;
        UIEdgeInsets i = objc::send(flow, FL::sectionInset);
        CGFloat s = CGFloat(section);
        return UIEdgeInsetsMake(i.top + s, i.left + s, i.bottom + s, i.right + s);
    }
    static CGFloat collectionView_layout_minimumLineSpacingForSectionAtIndex(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        return flow ? CGFloat(objc::send(flow, FL::minimumLineSpacing)) + CGFloat(section) : 0;
    }
    static CGFloat collectionView_layout_minimumInteritemSpacingForSectionAtIndex(S*, UICollectionView*, UICollectionViewLayout* layout,
                                                                                  long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        return flow ? CGFloat(objc::send(flow, FL::minimumInteritemSpacing)) + CGFloat(section) : 0;
    }
    static CGSize collectionView_layout_referenceSizeForHeaderInSection(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        return flow ? grown(objc::send(flow, FL::headerReferenceSize), CGFloat(5 * section)) : CGSizeZero;
    }
    static CGSize collectionView_layout_referenceSizeForFooterInSection(S*, UICollectionView*, UICollectionViewLayout* layout, long section) {
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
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
    objc::class_addProtocol(cls, UICollectionViewDelegateFlowLayoutProtocol());
}

// Multi-pinned: three empty sections first ----------------------------------------------------------

struct MultiPinnedSectionsGridViewController::Impl {
    using S = MultiPinnedSectionsGridViewController;
    static constexpr long kEmptySections = 3;
    static Ref<UICollectionViewFlowLayout> createLayout(S* self) { return pinnedLayout(self, S::class_()); }
    static long collectionView_numberOfItemsInSection(S* self, UICollectionView* view, long section) {
        if (section < kEmptySections) return 0;
        return objc::sendSuper(self, S::class_(), CV::collectionView_numberOfItemsInSection, view, section);
    }
    static CGSize collectionView_layout_referenceSizeForFooterInSection(S* self, UICollectionView* view, UICollectionViewLayout* layout,
                                                                        long section) {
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
