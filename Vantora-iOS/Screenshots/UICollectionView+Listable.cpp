/*
 * Lets the scroll engine treat a collection view as a list: it reports what is on screen, brings
 * an item to the top and measures how much height a pinned section header can take. The category
 * at the end installs the Impl bodies as messages and adopts the list protocols, so callers need
 * only a view that conforms. Nothing is cached, so each answer reflects the collection, its layout
 * and its delegate at the time of the call.
 */
#include "Screenshots/UICollectionView+Listable.h"

#include <algorithm>
#include <vector>

#include "Foundation/NSIndexPath.h"
#include "Screenshots/UIScrollView+Listable.h"
#include "UIKit/UICollectionViewFlowLayout.h"

namespace {


// Not every reusable view answers elementKind, so the selector is tested before it is sent. A nil
// kind counts as no header.
bool isSectionHeader(UICollectionReusableView* view) {
    if (!view->respondsToSelector(UICollectionReusableView::sel::elementKind.sel())) return false;
    Ref<NSString> kind = objc::send(view, UICollectionReusableView::sel::elementKind);
    return kind && kind->isEqualToString(UICollectionElementKindSectionHeader);
}

// A delegate that answers the flow layout's questions: by the protocol when the platform declares it,
// else by what it answers.
bool isFlowLayoutDelegate(NSObject* delegate) {
    // With no such protocol registered, every delegate passes here, and the respondsToSelector
    // test in maxPinnedHeaderHeight decides alone.
    objc::Protocol* flow = objc::objc_getProtocol("UICollectionViewDelegateFlowLayout");
    return !flow || objc::class_conformsToProtocol(objc::object_getClass(delegate), flow);
}

}  // namespace

UIView* UICollectionView_Listable::firstPinnedHeaderView(UICollectionView* collection) {
    Ref<NSArray> subviews = collection->subviews();
    UIView* tallest = nullptr;
    if (!subviews) return tallest;
    for (auto* view : subviews->of<UIView>()) {
        auto* reusable = objc::dyn<UICollectionReusableView>(view);
        if (!reusable || !isSectionHeader(reusable)) continue;
        // The strict comparison keeps the earlier of two equally tall headers: heights 44, 60, 60
        // give the first 60.
        if (!tallest || reusable->bounds().size.height > tallest->bounds().size.height) tallest = reusable;
    }
    return tallest;
}

struct UICollectionView_Listable::Impl {
    static Ref<NSArray> visibleIndexPaths(UICollectionView* self) {
        Ref<NSArray> paths = objc::send(self, UICollectionView::sel::indexPathsForVisibleItems);
        if (!paths) return paths;
        std::vector<Ref<NSIndexPath>> sorted;
        for (auto* path : paths->of<NSIndexPath>())
            if (path) sorted.emplace_back(path);
        // UIKit promises no order for the visible items. Paths (1,0), (0,5), (0,2) come out as
        // (0,2), (0,5), (1,0).
        std::stable_sort(sorted.begin(), sorted.end(), [](const Ref<NSIndexPath>& a, const Ref<NSIndexPath>& b) {
            long sa = objc::send(a.get(), NSIndexPath::sel::section), sb = objc::send(b.get(), NSIndexPath::sel::section);
            if (sa != sb) return sa < sb;
            return objc::send(a.get(), NSIndexPath::sel::item) < objc::send(b.get(), NSIndexPath::sel::item);
        });
        NSArray::Items items(sorted.begin(), sorted.end());
        return NSArray::arrayWithVector(std::move(items));
    }

    static Ref<UIView> firstVisibleCell(UICollectionView* self) {
        Ref<NSArray> cells = objc::send(self, UICollectionView::sel::visibleCells);
        UIView* first = nullptr;
        // visibleCells is unordered too, hence the search by frame. Among cells that start at the
        // same y, the first one met wins; with no cells the result is nil.
        if (cells)
            for (auto* cell : cells->of<UIView>())
                if (cell && (!first || cell->frame().origin.y < first->frame().origin.y)) first = cell;
        return Ref<UIView>(first);
    }

    static void scrollListToIndexPath(UICollectionView* self, id indexPath) {
        objc::send(self, UICollectionView::sel::scrollToItemAtIndexPath_atScrollPosition_animated, objc::dyn<NSIndexPath>(indexPath),
                   static_cast<unsigned long>(UICollectionViewScrollPositionTop), false);
    }

    static double maxPinnedHeaderHeight(UICollectionView* self) {
        Ref<UICollectionViewLayout> layout = objc::send(self, UICollectionView::sel::collectionViewLayout);
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout.get());
        if (!flow) return 0;
        double m = objc::send(flow, UICollectionViewFlowLayout::sel::headerReferenceSize).height;
        if (UIView* header = firstPinnedHeaderView(self)) m = std::max(m, header->bounds().size.height);
        Ref<NSObject> delegate = self->delegate();
        const auto& asked = UICollectionView::sel::collectionView_layout_referenceSizeForHeaderInSection;
        if (!delegate || !isFlowLayoutDelegate(delegate.get()) || !delegate->respondsToSelector(asked.sel())) return m;
        long sections = objc::send(self, UICollectionView::sel::numberOfSections);
        // Sections off screen are asked as well, since a taller header may pin later in the walk.
        // With a reference height of 40, an on-screen header of 52 and delegate heights 30, 64 and
        // 48, the result is 64.
        for (long section = 0; section < sections; ++section)
            m = std::max(m, objc::send(delegate.get(), asked, self, static_cast<UICollectionViewLayout*>(flow), section).height);
        return m;
    }
};

OBJC_CATEGORY(UICollectionView, Listable) {
    using Impl = UICollectionView_Listable::Impl;
    using sel = UIScrollView_Listable::sel;
    objc::methods(cls, {
        OBJC_METHOD(visibleIndexPaths),
        OBJC_METHOD(firstVisibleCell),
        OBJC_METHOD(scrollListToIndexPath),
        OBJC_METHOD(maxPinnedHeaderHeight),
    });
    // KZTIsListable and KZTIsPinnable test conformance, not selectors, so without these two calls
    // the methods would exist but callers using those tests would pass the view over.
    objc::class_addProtocol(cls, UIScrollView_Listable::listableProtocol());
    objc::class_addProtocol(cls, UIScrollView_Listable::pinnableProtocol());
}
