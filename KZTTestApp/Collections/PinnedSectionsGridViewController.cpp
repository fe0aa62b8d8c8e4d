/*
 * Changes one step of the sectioned grid, createLayout, which hands over to a shared helper; data,
 * cells, headers and footers come from the superclass.
 */
#include "Collections/PinnedSectionsGridViewController.h"

#include "Collections/CollectionsSupport.h"

struct PinnedSectionsGridViewController::Impl {
    static Ref<UICollectionViewFlowLayout> createLayout(PinnedSectionsGridViewController* self) {
        return kzt::pinnedHeadersLayout(self, PinnedSectionsGridViewController::class_());
    }
};

OBJC_IMPLEMENTATION(PinnedSectionsGridViewController) {
    objc::methods(cls, {OBJC_METHOD(createLayout)});
}
