// The overridden-attributes screen and its layout.
#include "Collections/AttributesOverriddenCollectionViewController.h"

#include "Collections/CollectionsSupport.h"
#include "Collections/GridViewController.h"
#include "Data/PeriodicTable.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIColor.h"

namespace {
using L = UICollectionViewLayout::sel;
using Attrs = UICollectionViewLayoutAttributes;
}  // namespace

// Works out a frame from the item's place and the frame before it, so places must be taken in
// order from 0, starting with a zero rectangle. Place 0 gives x 6, y 6, width 100; place 1 gives x
// 112 (106 + 6), width 70; place 2 gives x 188, width 100. Place 3 opens a new row at x 6, y 62
// (56 + 6), width 70.
CGRect LeadingAlignedFlowLayout::frameAt(long position, CGRect previous) {
    bool newRow = position % 3 == 0;
    // Widths alternate by place while rows hold three, so rows alternate too: 100, 70, 100 and
    // then 70, 100, 70. The pattern repeats after six items.
    CGFloat width = position % 2 == 0 ? 100 : 70;
    CGFloat x = newRow ? 6 : CGRectGetMaxX(previous) + 6;
    // All items are 50 high, so the bottom of the previous item is also the bottom of its row.
    CGFloat y = newRow ? CGRectGetMaxY(previous) + 6 : CGRectGetMinY(previous);
    return CGRectMake(x, y, width, 50);
}

struct LeadingAlignedFlowLayout::Impl {
    static Ref<NSArray> layoutAttributesForElementsInRect(LeadingAlignedFlowLayout* self, CGRect rect) {
        // The flow layout decides which elements are in the list; only their frames are replaced
        // below.
        Ref<NSArray> list = objc::sendSuper(self, LeadingAlignedFlowLayout::class_(), L::layoutAttributesForElementsInRect, rect);
        if (!list) return nullptr;
        // The zero rectangle puts the first row 6 points from the top.
        CGRect previous = CGRectZero;
        long position = 0;
        for (Attrs* a : list->of<Attrs>()) {
            // Each new frame becomes the starting point for the next, so the loop cannot be
            // reordered.
            previous = frameAt(position++, previous);
            a->setFrame(previous);
        }
        return list;
    }
};

OBJC_IMPLEMENTATION(LeadingAlignedFlowLayout) {
    objc::methods(cls, {OBJC_METHOD(layoutAttributesForElementsInRect)});
}

struct AttributesOverriddenCollectionViewController::Impl {
    // The list is assigned, not appended to, so filling twice leaves no duplicates.
    static void fill(AttributesOverriddenCollectionViewController* self) { self->data_ = PeriodicTable().elements; }
    // Lets the screen be made with a plain init: it supplies the layout and passes on to the
    // initialiser below, which fills the data.
    static Ref<NSObject> init(AttributesOverriddenCollectionViewController* self) {
        Ref<UICollectionViewLayout> layout = objc::ref_cast<UICollectionViewLayout>(LeadingAlignedFlowLayout::new_());
        return objc::send(self, UICollectionViewController::sel::initWithCollectionViewLayout, layout.get());
    }
    static Ref<UICollectionViewController> initWithCollectionViewLayout(AttributesOverriddenCollectionViewController* self, UICollectionViewLayout* layout) {
        // The data is filled before the superclass runs, so it is ready if that initialiser calls
        // back into this object.
        fill(self);
        return objc::sendSuper(self, AttributesOverriddenCollectionViewController::class_(), UICollectionViewController::sel::initWithCollectionViewLayout, layout);
    }
    static Ref<UIViewController> initWithNibName_bundle(AttributesOverriddenCollectionViewController* self, NSString* nib, NSBundle* bundle) {
        // When this initialiser is reached from one that has already filled the data, the test
        // spares a second fill.
        if (self->data_.empty()) fill(self);
        return objc::sendSuper(self, AttributesOverriddenCollectionViewController::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<UIViewController> initWithCoder(AttributesOverriddenCollectionViewController* self, NSCoder* coder) {
        fill(self);
        return objc::sendSuper(self, AttributesOverriddenCollectionViewController::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static void viewDidLoad(AttributesOverriddenCollectionViewController* self) {
        objc::sendSuper(self, AttributesOverriddenCollectionViewController::class_(), UIViewController::sel::viewDidLoad);
        Ref<NSString> identifier = GridCell::reuseIdentifier();
        // The class must be registered under this identifier before the first cell is dequeued
        // with it, or UIKit raises an exception.
        self->collectionView()->registerClassForCell(GridCell::class_(), identifier.get());
    }
    // The section is ignored. UIKit assumes one section when the data source names no number, so
    // item numbers run from 0 to the size less one, which keeps the lookup below in range.
    static long collectionView_numberOfItemsInSection(AttributesOverriddenCollectionViewController* self, UICollectionView*, long) { return long(self->data_.size()); }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(AttributesOverriddenCollectionViewController* self, UICollectionView* view, NSIndexPath* path) {
        Ref<UICollectionViewCell> cell = kzt::dequeueCell(view, GridCell::reuseIdentifier(), path);
        // The cast yields null for a cell of another class. The registration in viewDidLoad is
        // what makes it succeed.
        auto* grid = objc::dyn<GridCell>(cell.get());
        if (!grid) kzt::fatalError("the dequeued cell is not a GridCell");
        // Cells are reused while scrolling, so the text is set at every request; otherwise a cell
        // would show its former element's name. `at` throws if the index is out of range.
        grid->label()->setText(NSStr(self->data_.at(size_t(path->item())).name));
        grid->contentView()->setBackgroundColor(UIColor::cyanColor());
        return cell;
    }
};

OBJC_IMPLEMENTATION(AttributesOverriddenCollectionViewController) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(initWithCollectionViewLayout),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
}
