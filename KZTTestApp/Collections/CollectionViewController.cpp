/*
 * Shows a list of elements as cells whose normal and selected looks are separate background views.
 * The plain initialiser builds the layout, viewDidLoad registers the cell class, and the two data
 * source methods then read the same lazily made table, one for the count and one for the text.
 * Registration and dequeuing share GridCell's identifier, so the two have to stay in step.
 */
#include "Collections/CollectionViewController.h"

#include "Collections/CollectionsSupport.h"
#include "UIKit/UIColor.h"

using kzt::makeView;

namespace {
using CV = UICollectionView::sel;
}  // namespace

// Makes the default table on first use, so a table set earlier is used instead and no default is
// built. The reference points into this object and is valid only as long as it lives.
PeriodicTable& CollectionViewController::periodicTable() {
    if (!periodicTable_) periodicTable_.emplace();
    return *periodicTable_;
}

struct CollectionViewController::Impl {
    using C = CollectionViewController;
    static Ref<NSObject> init(C* self) {
        Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
        layout->setMinimumLineSpacing(17);
        layout->setMinimumInteritemSpacing(13);
        return objc::send(self, UICollectionViewController::sel::initWithCollectionViewLayout, static_cast<UICollectionViewLayout*>(layout.get()));
    }
    static void viewDidLoad(C* self) {
        objc::sendSuper(self, C::class_(), UIViewController::sel::viewDidLoad);
        Ref<NSString> identifier = GridCell::reuseIdentifier();
        // The registered class is the derived cell although the identifier is GridCell's;
        // registering another class would make the cast in the data source fail and leave cells
        // without a symbol.
        self->collectionView()->registerClassForCell(BackgroundViewGridCell::class_(), identifier.get());
    }
    static long collectionView_numberOfItemsInSection(C* self, UICollectionView*, long) { return long(self->periodicTable().elements.size()); }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(C* self, UICollectionView* view, NSIndexPath* path) {
        Ref<UICollectionViewCell> cell = kzt::dequeueCell(view, GridCell::reuseIdentifier(), path);
        // The checked at() throws for an item beyond the table, so a table replaced by a shorter
        // one needs a reload before cells are asked for again.
        if (auto* grid = objc::dyn<BackgroundViewGridCell>(cell.get()))
            grid->label()->setText(NSStr(self->periodicTable().elements.at(size_t(path->item())).symbol));
        return cell;
    }
};

OBJC_IMPLEMENTATION(CollectionViewController) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
}

struct BackgroundViewGridCell::Impl {
    static void configure(BackgroundViewGridCell* self) {
        // The base is configured first so that the clear content colour set below has the last
        // word.
        objc::sendSuper(self, BackgroundViewGridCell::class_(), GridCell::sel::configure);
        Ref<UIView> background = makeView<UIView>(), selected = makeView<UIView>();
        objc::send(self, UICollectionViewCell::sel::setBackgroundView, background.get());
        objc::send(self, UICollectionViewCell::sel::setSelectedBackgroundView, selected.get());
        // The content view lies above both background views, so an opaque colour here would hide
        // the cyan and the yellow.
        self->contentView()->setBackgroundColor(UIColor::clearColor());
        background->setBackgroundColor(UIColor::cyanColor());
        selected->setBackgroundColor(UIColor::yellowColor());
    }
};

OBJC_IMPLEMENTATION(BackgroundViewGridCell) {
    objc::methods(cls, {OBJC_METHOD(configure)});
}
