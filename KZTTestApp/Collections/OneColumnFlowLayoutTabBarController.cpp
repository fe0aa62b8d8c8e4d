// The one-column list: its tab bar screen, the tab's content and the layout.
#include "Collections/OneColumnFlowLayoutTabBarController.h"

#include "Common/ScreenSupport.h"
#include <algorithm>

#include "Collections/CollectionsSupport.h"
#include "Collections/GridViewController.h"
#include "UIKit/UIColor.h"
#include "UIKit/UITabBarItem.h"

namespace {
using D = OneColumnFlowLayoutDelegate::sel;
using L = UICollectionViewLayout::sel;
using Attrs = UICollectionViewLayoutAttributes;

// Each identifier is used twice, to register a class in viewDidLoad and to dequeue from it later.
// The two uses must agree, because UIKit raises an exception for an identifier that was never
// registered.
const char* const kEmptyHeaderIdentifier = "EmptyHeader";
const char* const kEmptyFooterIdentifier = "EmptyFooter";

// An entry of a cell stretched to the content width, its centre and height kept.
void stretch(Attrs* a, CGFloat width) {
    // Headers and footers keep the size the flow layout gave them, and a null entry is passed
    // over. Setting the size leaves the centre alone, so a cell 50 wide centred at x = 160 and
    // stretched to 320 runs from 0 to 320.
    if (a && a->representedElementCategory() == UICollectionElementCategoryCell) objc::send(a, Attrs::sel::setSize, CGSizeMake(width, a->size().height));
}
}  // namespace

// The function-local static registers the protocol on the first call and hands the same pointer to
// later callers.
objc::Protocol* OneColumnFlowLayoutDelegate::protocol() {
    static objc::Protocol* const p = objc::objc_registerProtocol(
        "OneColumnFlowLayoutDelegate",
        {sel::collectionView_referenceSizeForHeaderInSection.sel(), sel::collectionView_referenceSizeForFooterInSection.sel(),
         sel::collectionView_insetsForItemsInSection.sel()},
        {}, {objc::objc_getProtocol("NSObject")});
    return p;
}

// A view 320 wide with content insets of 10 on the left and right gives 300. Section insets are
// not taken off, unlike in OneRowFlowLayout::contentHeight.
CGFloat OneColumnFlowLayout::contentWidth() {
    UICollectionView* view = collectionView();
    if (!view) return 0;
    UIEdgeInsets inset = view->contentInset();
    return view->bounds().size.width - (inset.left + inset.right);
}

struct OneColumnFlowLayout::Impl {
    using F = OneColumnFlowLayout;
    static NSObject* delegate(F* self) { return kzt::outlet(self->delegate_); }
    // The reference has to stay weak: the screen owns the collection view, which owns this layout,
    // so a strong one would close a cycle and keep all three alive.
    static void setDelegate(F* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static Ref<NSArray> layoutAttributesForElementsInRect(F* self, CGRect rect) {
        // The flow layout does the placing first; the entries of its list are then widened in
        // place and the same list is returned.
        Ref<NSArray> list = objc::sendSuper(self, F::class_(), L::layoutAttributesForElementsInRect, rect);
        if (!list) return nullptr;
        CGFloat width = self->contentWidth();
        for (Attrs* a : list->of<Attrs>()) stretch(a, width);
        return list;
    }
    static Ref<Attrs> layoutAttributesForItemAtIndexPath(F* self, NSIndexPath* path) {
        Ref<Attrs> a = objc::sendSuper(self, F::class_(), L::layoutAttributesForItemAtIndexPath, path);
        // A cell asked for by index path gets the same width as in the rectangle list, so the two
        // answers agree. The superclass may return null, which stretch accepts.
        stretch(a.get(), self->contentWidth());
        return a;
    }
};

OBJC_IMPLEMENTATION(OneColumnFlowLayout) {
    objc::methods(cls, {
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(layoutAttributesForElementsInRect),
        OBJC_METHOD(layoutAttributesForItemAtIndexPath),
    });
}

// The tab's content ----------------------------------------------------------------------------------

PeriodicTable& OneColumnCollectionViewController::periodicTable() {
    // A table given through setPeriodicTable before the first call is kept, since the optional
    // then already holds a value; otherwise a default one is built here.
    if (!periodicTable_) periodicTable_.emplace();
    return *periodicTable_;
}

struct OneColumnCollectionViewController::Impl {
    static UICollectionView* collectionView(OneColumnCollectionViewController* self) {
        // A view stored earlier by the setter is returned as it is. Otherwise one is built from
        // the root view's bounds, which are available by the time viewDidLoad asks.
        if (!self->collectionView_) {
            Ref<UICollectionViewLayout> layout = createLayout();
            self->collectionView_ = UICollectionView::make(self->view()->bounds(), layout.get());
        }
        return self->collectionView_.get();
    }
    // This only stores the view. Registration, data source, delegate and placing in the root view
    // happen in viewDidLoad, for the view held at that moment.
    static void setCollectionView(OneColumnCollectionViewController* self, UICollectionView* view) { self->collectionView_ = view; }
    static Ref<UICollectionViewLayout> createLayout() {
        Ref<OneColumnFlowLayout> layout = objc::ref_cast<OneColumnFlowLayout>(OneColumnFlowLayout::new_());
        layout->setMinimumInteritemSpacing(10);
        return layout;
    }
    static void viewDidLoad(OneColumnCollectionViewController* self) {
        objc::sendSuper(self, OneColumnCollectionViewController::class_(), UIViewController::sel::viewDidLoad);
        UICollectionView* view = self->collectionView();
        Ref<UICollectionViewLayout> layout = view->collectionViewLayout();
        // A collection view supplied through the setter may have another kind of layout; it then
        // gets neither the delegate nor the estimate.
        if (auto* column = objc::dyn<OneColumnFlowLayout>(layout.get())) {
            objc::send(column, OneColumnFlowLayout::sel::setDelegate, static_cast<id>(self));
            // A non-zero estimate switches on the flow layout's self-sizing. With a view 320 wide
            // it is 320 x 70, so a second cell does not fit on the same line and the first
            // placement is already one column.
            objc::send(column, UICollectionViewFlowLayout::sel::setEstimatedItemSize, CGSizeMake(view->bounds().size.width, column->cellHeight));
        }
        // The frame was copied from the root view's bounds once, so the mask is what makes the
        // collection view follow later size changes.
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view->setBackgroundColor(UIColor::whiteColor());
        self->view()->addSubview(view);
        Ref<NSString> cell = GridCell::reuseIdentifier(), header = GridHeader::reuseIdentifier();
        Ref<NSString> emptyHeader = NSStr(kEmptyHeaderIdentifier), emptyFooter = NSStr(kEmptyFooterIdentifier);
        // The classes are registered before the data source is set, so they are in place when the
        // first cell or header is dequeued.
        view->registerClassForCell(GridCell::class_(), cell.get());
        view->registerClassForSupplementaryView(GridHeader::class_(), UICollectionElementKindSectionHeader, header.get());
        // The header kind is registered twice under different identifiers, which lets section 0
        // use GridHeader and section 1 a plain empty view.
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionHeader, emptyHeader.get());
        view->registerClassForSupplementaryView(UICollectionReusableView::class_(), UICollectionElementKindSectionFooter, emptyFooter.get());
        view->setDataSource(self);
        // The flow layout sends its size and inset questions to the collection view's delegate,
        // not to the layout's own delegate, so this line is what brings the header heights and
        // bottom inset into effect.
        view->setDelegate(self);
    }
    static long numberOfSectionsInCollectionView(OneColumnCollectionViewController*, UICollectionView*) { return 2; }
    static long collectionView_numberOfItemsInSection(OneColumnCollectionViewController* self, UICollectionView*, long section) {
        // With 118 elements this gives 16, with 10 it gives 10. The smaller value also keeps every
        // row within the bounds of the element list read by the cell method. The cast gives
        // std::min two arguments of one type.
        return section == 0 ? 0 : std::min(maximumItems, long(self->periodicTable().elements.size()));
    }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(OneColumnCollectionViewController* self, UICollectionView* view, NSIndexPath* path) {
        Ref<UICollectionViewCell> cell = kzt::dequeueCell(view, GridCell::reuseIdentifier(), path);
        // The row serves directly as the element index because section 0 has no items, so section
        // 1 starts at element 0. An index outside the list makes at() throw.
        if (auto* grid = objc::dyn<GridCell>(cell.get()))
            grid->label()->setText(NSStr(self->periodicTable().elements.at(size_t(path->row())).symbol));
        return cell;
    }
    static Ref<UICollectionReusableView> collectionView_viewForSupplementaryElementOfKind_atIndexPath(OneColumnCollectionViewController*, UICollectionView* view, NSString* kind,
                                                                                                    NSIndexPath* path) {
        if (kind && kind->isEqualToString(UICollectionElementKindSectionHeader)) {
            // The identifier picks the registered class. The label of the section 0 header is left
            // untouched here.
            Ref<NSString> identifier = path->section() == 0 ? GridHeader::reuseIdentifier() : NSStr(kEmptyHeaderIdentifier);
            return kzt::dequeueSupplementary(view, kind, identifier, path);
        }
        // Footers have zero size, for which a flow layout normally asks for no view. The branch
        // still gives a valid answer if a footer is requested.
        if (kind && kind->isEqualToString(UICollectionElementKindSectionFooter))
            return kzt::dequeueSupplementary(view, kind, NSStr(kEmptyFooterIdentifier), path);
        // A null kind and any kind other than header or footer end here, since there is no view to
        // return for them.
        kzt::fatalError("");
    }
    // OneColumnFlowLayoutDelegate.
    static CGSize collectionView_referenceSizeForHeaderInSection(OneColumnCollectionViewController*, UICollectionView* view, long section) {
        // In a vertically scrolling flow layout the height alone counts and the header spans the
        // full width. The 5 points set section 1 slightly apart from the header above.
        return CGSizeMake(view->frame().size.width, section == 0 ? 150 : 5);
    }
    static CGSize collectionView_referenceSizeForFooterInSection(OneColumnCollectionViewController*, UICollectionView*, long) { return CGSizeZero; }
    static UIEdgeInsets collectionView_insetsForItemsInSection(OneColumnCollectionViewController*, UICollectionView*, long section) {
        // The order is top, left, bottom, right, so the 90 points go below the last cell of
        // section 1. The empty section 0 gets none and adds no gap.
        return UIEdgeInsetsMake(0, 0, section == 0 ? 0 : 90, 0);
    }
    // The flow layout's questions, passed to those answers.
    static CGSize collectionView_layout_referenceSizeForHeaderInSection(OneColumnCollectionViewController* self, UICollectionView* view, UICollectionViewLayout*, long section) {
        // The answer is fetched by a message, not by a direct call, so a subclass that overrides
        // the shorter method changes what the flow layout receives too.
        return objc::send(self, D::collectionView_referenceSizeForHeaderInSection, view, section);
    }
    static CGSize collectionView_layout_referenceSizeForFooterInSection(OneColumnCollectionViewController* self, UICollectionView* view, UICollectionViewLayout*, long section) {
        return objc::send(self, D::collectionView_referenceSizeForFooterInSection, view, section);
    }
    static UIEdgeInsets collectionView_layout_insetForSectionAtIndex(OneColumnCollectionViewController* self, UICollectionView* view, UICollectionViewLayout*, long section) {
        return objc::send(self, D::collectionView_insetsForItemsInSection, view, section);
    }
};

OBJC_IMPLEMENTATION(OneColumnCollectionViewController) {
    // Both the three short questions and their flow-layout forms must be listed: UIKit sends the
    // longer ones, and these in turn send the shorter ones to the same object.
    objc::methods(cls, {
        OBJC_METHOD(collectionView),
        OBJC_METHOD(setCollectionView),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::numberOfSectionsInCollectionView>(UICollectionView::sel::numberOfSectionsInCollectionView),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
        objc::method<&Impl::collectionView_viewForSupplementaryElementOfKind_atIndexPath>(UICollectionView::sel::collectionView_viewForSupplementaryElementOfKind_atIndexPath),
        objc::method<&Impl::collectionView_referenceSizeForHeaderInSection>(D::collectionView_referenceSizeForHeaderInSection),
        objc::method<&Impl::collectionView_referenceSizeForFooterInSection>(D::collectionView_referenceSizeForFooterInSection),
        objc::method<&Impl::collectionView_insetsForItemsInSection>(D::collectionView_insetsForItemsInSection),
        objc::method<&Impl::collectionView_layout_referenceSizeForHeaderInSection>(UICollectionView::sel::collectionView_layout_referenceSizeForHeaderInSection),
        objc::method<&Impl::collectionView_layout_referenceSizeForFooterInSection>(UICollectionView::sel::collectionView_layout_referenceSizeForFooterInSection),
        objc::method<&Impl::collectionView_layout_insetForSectionAtIndex>(UICollectionView::sel::collectionView_layout_insetForSectionAtIndex),
    });
    // The methods are already added above; these calls make the class also report conformance at
    // run time.
    objc::class_addProtocol(cls, OneColumnFlowLayoutDelegate::protocol());
    objc::class_addProtocol(cls, UICollectionViewDataSourceProtocol());
    objc::class_addProtocol(cls, UICollectionViewDelegateFlowLayoutProtocol());
}

// The tab bar screen -------------------------------------------------------------------------------------

struct OneColumnFlowLayoutTabBarController::Impl {
    using T = OneColumnFlowLayoutTabBarController;
    static void viewDidLoad(T* self) {
        objc::sendSuper(self, T::class_(), UIViewController::sel::viewDidLoad);
        Ref<NSObject> content = objc::ref_cast<NSObject>(OneColumnCollectionViewController::new_());
        Ref<NSArray> tabs = NSArray::arrayWithVector({content});
        objc::send(self, UITabBarController::sel::setViewControllers, tabs.get());
        // The controllers are read back from the tab bar controller, so the loop covers whatever
        // it holds after the assignment. The local reference keeps the array alive during the
        // loop.
        Ref<NSArray> controllers = self->viewControllers();
        for (UIViewController* vc : controllers->of<UIViewController>()) {
            // A new item is made for each controller, as an item belongs to one tab. The system
            // item brings its own title and icon; 0 is its tag.
            Ref<UITabBarItem> item = UITabBarItem::itemWithSystemItem(UITabBarSystemItemHistory, 0);
            objc::send(vc, UIViewController_UITabBarControllerItem::sel::setTabBarItem, item.get());
        }
    }
};

OBJC_IMPLEMENTATION(OneColumnFlowLayoutTabBarController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad)});
}
