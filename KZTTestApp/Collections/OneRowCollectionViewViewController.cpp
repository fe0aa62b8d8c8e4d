// The one-row screen and its layout.
#include "Collections/OneRowCollectionViewViewController.h"

#include "Collections/CollectionsSupport.h"
#include "Collections/GridViewController.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationItem.h"

using kzt::activate;

namespace {
using L = UICollectionViewLayout::sel;
using FL = UICollectionViewFlowLayout::sel;
using Attrs = UICollectionViewLayoutAttributes;
}  // namespace

// A view 300 high with content insets of 10 and section insets of 5, each at top and bottom, gives
// 300 - 20 - 10 = 270.
CGFloat OneRowFlowLayout::contentHeight() {
    UICollectionView* view = collectionView();
    if (!view) return 0;
    UIEdgeInsets content = view->contentInset();
    UIEdgeInsets section = objc::send(this, FL::sectionInset);
    return view->bounds().size.height - (content.bottom + content.top) - (section.bottom + section.top);
}

struct OneRowFlowLayout::Impl {
    using F = OneRowFlowLayout;
    static Ref<NSObject> init(F* self) {
        Ref<NSObject> me = objc::sendSuper(self, F::class_(), NSObject::sel::init);
        // The direction is set during initialisation, so whoever creates this layout gets
        // horizontal scrolling without further setup.
        if (me) self->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
        return me;
    }
    // Creating this layout from an archive stops the program; it has to be made in code.
    static Ref<NSObject> initWithCoder(F*, NSCoder*) { kzt::fatalError("init(coder:) has not been implemented"); }
    static CGSize collectionViewContentSize(F* self) {
        CGSize base = objc::sendSuper(self, F::class_(), L::collectionViewContentSize);
        // The height stays the flow layout's own, while the fixed width sets the scroll range: a
        // view 320 wide with no insets can scroll to x = 1000 - 320 = 680, whatever the number of
        // items.
        return CGSizeMake(contentWidth, base.height);
    }
    static Ref<NSArray> layoutAttributesForElementsInRect(F* self, CGRect rect) {
        Ref<NSArray> list = objc::sendSuper(self, F::class_(), L::layoutAttributesForElementsInRect, rect);
        if (!list) return nullptr;
        CGFloat height = self->contentHeight();
        long position = 0;
        // The counter advances for entries that are not cells as well, so such an entry would
        // leave an empty slot. The third entry, position 2, runs from x = 220 to 320, 10 points
        // before the next slot.
        for (Attrs* a : list->of<Attrs>()) {
            if (a->representedElementCategory() == UICollectionElementCategoryCell)
                a->setFrame(CGRectMake(CGFloat(position) * cellPitch, 0, cellWidth, height));
            ++position;
        }
        return list;
    }
};

OBJC_IMPLEMENTATION(OneRowFlowLayout) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        objc::method<&Impl::initWithCoder>(UICollectionViewLayout::sel::initWithCoder),
        OBJC_METHOD(collectionViewContentSize),
        OBJC_METHOD(layoutAttributesForElementsInRect),
    });
}

struct OneRowCollectionViewViewController::Impl {
    // Both collection views are set up here. No delegate is assigned, so spacing, insets and sizes
    // come from the properties of each layout. The caller must store the result, since later steps
    // tell the views apart by these members.
    static Ref<UICollectionView> makeView(OneRowCollectionViewViewController* self, UICollectionViewLayout* layout, CGRect frame) {
        Ref<UICollectionView> view = UICollectionView::make(frame, layout);
        view->setDataSource(self);
        Ref<NSString> identifier = GridCell::reuseIdentifier();
        view->registerClassForCell(GridCell::class_(), identifier.get());
        self->view()->addSubview(view);
        return view;
    }
    static void viewDidLoad(OneRowCollectionViewViewController* self) {
        objc::sendSuper(self, OneRowCollectionViewViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        objc::send(self->navigationItem(), UINavigationItem::sel::setTitle, "One row flow layout"_ns);

        Ref<OneRowFlowLayout> row = objc::ref_cast<OneRowFlowLayout>(OneRowFlowLayout::new_());
        objc::send(row.get(), FL::setEstimatedItemSize, CGSizeMake(60, 210));
        self->overridden_ = makeView(self, row.get(), CGRectMake(0, 0, root->bounds().size.width, 300));

        Ref<UICollectionViewFlowLayout> plain = UICollectionViewFlowLayout::make();
        plain->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
        objc::send(plain.get(), FL::setEstimatedItemSize, CGSizeMake(60, 60));
        // The zero frame is a placeholder, as the constraints below decide the position and size.
        self->offset_ = makeView(self, plain.get(), CGRectZero);
        UICollectionView* lower = self->offset_.get();
        // Without this the zero frame would be turned into constraints that conflict with the ones
        // activated next.
        lower->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The upper view keeps its frame-based layout, so its bottom anchor lies at 300 and the
        // lower view starts at 310. Both views are already in the root view, which activating
        // constraints between them requires.
        activate({lower->topAnchor()->constraintEqualToAnchor(self->overridden_->bottomAnchor(), 10),
                  lower->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
                  lower->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
                  lower->heightAnchor()->constraintEqualToConstant(300)});
    }
    // The offsets, set at the first layout pass only.
    static void viewDidLayoutSubviews(OneRowCollectionViewViewController* self) {
        objc::sendSuper(self, OneRowCollectionViewViewController::class_(), UIViewController::sel::viewDidLayoutSubviews);
        // Layout passes come again, for example after a rotation; without the flag each would
        // throw away the user's scroll position. The offsets wait for this method because the
        // lower view has no size before its constraints are applied.
        if (self->offsetsSet_) return;
        self->offsetsSet_ = true;
        self->offset_->setContentOffset(CGPointMake(1000, 0));
        self->overridden_->setContentOffset(CGPointMake(500, 0));
    }
    // The section is ignored: with no section count supplied, UIKit assumes one section.
    static long collectionView_numberOfItemsInSection(OneRowCollectionViewViewController* self, UICollectionView*, long) { return long(self->periodicTable_.elements.size()); }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(OneRowCollectionViewViewController* self, UICollectionView* view, NSIndexPath* path) {
        Ref<UICollectionViewCell> cell = kzt::dequeueCell(view, GridCell::reuseIdentifier(), path);
        // The item number is the element index, in range because the item count comes from the
        // same list.
        const Element& element = self->periodicTable_.elements.at(size_t(path->item()));
        auto* grid = objc::dyn<GridCell>(cell.get());
        if (grid) grid->label()->setText(NSStr(element.name));
        // Each collection view reuses its own cells, so the smaller font never turns up in the
        // upper view.
        if (grid && view == self->offset_.get()) grid->label()->setFont(UIFont::systemFontOfSize(10));
        return cell;
    }
};

OBJC_IMPLEMENTATION(OneRowCollectionViewViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::viewDidLayoutSubviews>(UIViewController::sel::viewDidLayoutSubviews),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
    objc::class_addProtocol(cls, UICollectionViewDataSourceProtocol());
}
