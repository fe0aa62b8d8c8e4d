// The image background grid and its storyboard cell.
#include "Collections/ImageBackgroundGridViewController.h"

#include "Common/ScreenSupport.h"
#include <algorithm>

#include "Collections/CollectionsSupport.h"

namespace {
}  // namespace

PeriodicTable& ImageBackgroundGridViewController::periodicTable() {
    // Built on first use, so a table given through setPeriodicTable beforehand is the one shown
    // and the default is never made. Setting a table later does not reload the collection view.
    if (!periodicTable_) periodicTable_.emplace();
    return *periodicTable_;
}

struct ImageBackgroundGridViewController::Impl {
    static UICollectionView* collectionView(ImageBackgroundGridViewController* self) { return kzt::outlet(self->collectionView_); }
    static void setCollectionView(ImageBackgroundGridViewController* self, UICollectionView* view) { self->collectionView_ = view; }
    static void viewDidLoad(ImageBackgroundGridViewController* self) {
        objc::sendSuper(self, ImageBackgroundGridViewController::class_(), UIViewController::sel::viewDidLoad);
        UICollectionView* view = self->collectionView();
        // The outlet is weak and filled when the scene is loaded, which happens before
        // viewDidLoad. A null here means a missing connection in the storyboard, so the program
        // stops with that message.
        if (!view) kzt::fatalError("the scene's collection view is not connected to the outlet collectionView");
        view->setDataSource(self);
    }
    static long collectionView_numberOfItemsInSection(ImageBackgroundGridViewController* self, UICollectionView*, long) {
        // The smaller of the two numbers: 30 elements give 18 items, 5 give 5. This keeps each
        // item number a valid index into the elements.
        return std::min(maximumItems, long(self->periodicTable().elements.size()));
    }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(ImageBackgroundGridViewController* self, UICollectionView* view, NSIndexPath* path) {
        // No class is registered in this code, so the identifier has to equal the one the
        // prototype carries in the storyboard.
        Ref<UICollectionViewCell> cell = kzt::dequeueCell(view, ImageGridCell::reuseIdentifier(), path);
        // A cell of another class makes the cast give null and is returned without a text.
        if (auto* grid = objc::dyn<ImageGridCell>(cell.get())) {
            UILabel* label = grid->label();
            if (!label) kzt::fatalError("the cell's label is not connected to the outlet label");
            label->setText(NSStr(self->periodicTable().elements.at(size_t(path->item())).symbol));
        }
        return cell;
    }
};

OBJC_IMPLEMENTATION(ImageBackgroundGridViewController) {
    objc::methods(cls, {
        OBJC_METHOD(collectionView),
        OBJC_METHOD(setCollectionView),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
    objc::class_addProtocol(cls, UICollectionViewDataSourceProtocol());
}

struct ImageGridCell::Impl {
    // A subclass would answer its own name and so need a prototype under that name.
    static Ref<NSString> reuseIdentifier(Class self) { return kzt::bareClassName(self); }
    static UILabel* label(ImageGridCell* self) { return kzt::outlet(self->label_); }
    static void setLabel(ImageGridCell* self, UILabel* label) { self->label_ = label; }
};

OBJC_IMPLEMENTATION(ImageGridCell) {
    objc::methods(cls, {
        objc::classMethod<&Impl::reuseIdentifier>(UICollectionReusableView::sel::reuseIdentifier),
        OBJC_METHOD(label),
        OBJC_METHOD(setLabel),
    });
}
