/*
 * Gives the collection screens thin wrappers around runtime messages, plus an assertion whose
 * effect depends on the build. The dequeue functions keep no state and pass the collection view's
 * answer straight on.
 */
#include "Collections/CollectionsSupport.h"

#include <cstdio>
#include <cstdlib>

#include "Collections/GridViewController.h"

namespace kzt {

void assertionFailure(const char* message) {
    std::fprintf(stderr, "Assertion failed: %s\n", message);
    // Flushed first because abort need not write out buffered streams.
    std::fflush(stderr);
#ifndef NDEBUG
    std::abort();
#endif
}

Ref<UICollectionViewCell> dequeueCell(UICollectionView* view, const Ref<NSString>& identifier, NSIndexPath* path) {
    return objc::send(view, UICollectionView::sel::dequeueReusableCellWithReuseIdentifier_forIndexPath, identifier, path);
}

Ref<UICollectionReusableView> dequeueSupplementary(UICollectionView* view, NSString* kind, const Ref<NSString>& identifier,
                                                   NSIndexPath* path) {
    return objc::send(view, UICollectionView::sel::dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath, kind,
                      identifier, path);
}

Ref<UICollectionViewFlowLayout> pinnedHeadersLayout(id self, Class cls) {
    // The lookup starts above cls, not above the object's own class. Called from a createLayout
    // override with its own class, it reaches the inherited one instead of calling that override
    // again without end.
    Ref<UICollectionViewFlowLayout> layout = objc::sendSuper(self, cls, GridViewController::sel::createLayout);
    objc::send(layout.get(), UICollectionViewFlowLayout::sel::setSectionHeadersPinToVisibleBounds, true);
    return layout;
}

}  // namespace kzt
