// The circle layout screen, its layout and its cell.
#include "Collections/CircleLayoutViewController.h"

#include <algorithm>
#include <cmath>

#include "Collections/CollectionsSupport.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"

namespace {
using L = UICollectionViewLayout::sel;
using Attrs = UICollectionViewLayoutAttributes;
}  // namespace

struct CircleLayout::Impl {
    // Takes the geometry once per layout pass so that the attribute methods only read stored
    // values. Without a collection view the earlier values stay. A frame of 375 by 667 gives the
    // centre (187.5, 333.5) and the radius 375 / 2.5 = 150.
    static void prepareLayout(CircleLayout* self) {
        objc::sendSuper(self, CircleLayout::class_(), L::prepareLayout);
        UICollectionView* view = self->collectionView();
        if (!view) return;
        CGSize size = view->frame().size;
        self->cellCount_ = view->numberOfItemsInSection(0);
        self->center_ = CGPointMake(size.width / 2, size.height / 2);
        self->radius_ = std::min(size.width, size.height) / 2.5;
    }
    static Ref<Attrs> layoutAttributesForItemAtIndexPath(CircleLayout* self, NSIndexPath* path) {
        if (self->cellCount_ <= 0) return nullptr;
        Ref<Attrs> attributes = Attrs::forCell(Ref(path));
        objc::send(attributes.get(), Attrs::sel::setSize, CGSizeMake(itemSize, itemSize));
        // The full turn is divided by the count, so a changed count moves every item but item 0.
        // With ten items, the centre (187.5, 333.5) and the radius 150, item 1 stands at 36
        // degrees, at about (308.9, 421.7). The sine is added to y, which grows downwards in
        // UIKit, hence the clockwise order.
        double angle = 2 * M_PI * double(path->item()) / double(self->cellCount_);
        CGPoint center = CGPointMake(self->center_.x + self->radius_ * std::cos(angle), self->center_.y + self->radius_ * std::sin(angle));
        objc::send(attributes.get(), Attrs::sel::setCenter, center);
        return attributes;
    }
    // The rectangle is ignored, as a collection view accepts attributes that lie outside the one
    // it asked for. Index paths are built for section 0 only, matching the section that
    // prepareLayout counts.
    static Ref<NSArray> layoutAttributesForElementsInRect(CircleLayout* self, CGRect) {
        auto list = NSMutableArray::array();
        for (long i = 0; i < self->cellCount_; ++i) {
            Ref<Attrs> a = objc::send(self, L::layoutAttributesForItemAtIndexPath, NSIndexPath::indexPathForItem(i, 0));
            if (a) list->addObject(a);
        }
        return list;
    }
};

OBJC_IMPLEMENTATION(CircleLayout) {
    objc::methods(cls, {
        OBJC_METHOD(prepareLayout),
        OBJC_METHOD(layoutAttributesForItemAtIndexPath),
        OBJC_METHOD(layoutAttributesForElementsInRect),
    });
}

struct CircleCell::Impl {
    static Ref<NSString> reuseIdentifier(Class) { return "CircleCell"_ns; }
    static Ref<UIView> initWithFrame(CircleCell* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, CircleCell::class_(), UIView::sel::initWithFrame, frame);
        // Runs after the superclass initialiser because configure needs the content view and its
        // layer; a failed initialiser returns null and skips it.
        if (me) objc::send(self, CircleCell::sel::configure);
        return me;
    }
    // Ends the program. Cells of this screen are made from the class registered in viewDidLoad,
    // not from an archive.
    static Ref<UIView> initWithCoder(CircleCell*, NSCoder*) { kzt::fatalError("init(coder:) has not been implemented"); }
    static void configure(CircleCell* self) {
        UIView* content = self->contentView();
        CALayer* layer = content->layer();
        // Half of CircleLayout::itemSize, which is what turns the 70-point square into a disc; the
        // two numbers have to change together.
        layer->setCornerRadius(35);
        layer->setBorderWidth(5);
        // The reference is kept in a local so that the colour outlives the call that takes its
        // bare pointer.
        Ref<CGColor> black = UIColor::blackColor()->CGColor();
        layer->setBorderColor(black.get());
        content->setBackgroundColor(UIColor::blueColor());
    }
};

OBJC_IMPLEMENTATION(CircleCell) {
    objc::methods(cls, {
        objc::classMethod<&Impl::reuseIdentifier>(UICollectionReusableView::sel::reuseIdentifier),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(configure),
    });
}

struct CircleLayoutViewController::Impl {
    using C = CircleLayoutViewController;
    // Sends the plain initialiser on to the one that takes a layout, so a screen made without
    // arguments gets a CircleLayout.
    static Ref<NSObject> init(C* self) {
        Ref<UICollectionViewLayout> layout = objc::ref_cast<UICollectionViewLayout>(CircleLayout::new_());
        return objc::send(self, UICollectionViewController::sel::initWithCollectionViewLayout, layout.get());
    }
    static void viewDidLoad(C* self) {
        objc::sendSuper(self, C::class_(), UIViewController::sel::viewDidLoad);
        Ref<UICollectionView> view = self->collectionView();
        Ref<UIGestureRecognizer> tap = objc::ref_cast<UIGestureRecognizer>(
            objc::init(UITapGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(self),
                       C::sel::handleTapGestureWithTap.sel()));
        // The view keeps the recogniser after this, so the local reference may go at the end of
        // the method.
        objc::send(view.get(), UIView::sel::addGestureRecognizer, static_cast<id>(tap.get()));
        Ref<NSString> identifier = CircleCell::reuseIdentifier();
        // Has to happen before the first dequeue, and under the same identifier that the data
        // source asks for.
        view->registerClassForCell(CircleCell::class_(), identifier.get());
        view->setBackgroundColor(UIColor::whiteColor());
    }
    // This count is the model behind the screen. CircleLayout does not read it directly but gets
    // it through the collection view's numberOfItemsInSection.
    static long collectionView_numberOfItemsInSection(C* self, UICollectionView*, long) { return self->cellCount_; }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(C*, UICollectionView* view, NSIndexPath* path) {
        return kzt::dequeueCell(view, CircleCell::reuseIdentifier(), path);
    }
    static void handleTapGestureWithTap(C* self, UIGestureRecognizer* tap) {
        // A tap recogniser reports a recognised tap as the ended state; anything else must not
        // change the count.
        if (tap->state() != UIGestureRecognizerStateEnded) return;
        Ref<UICollectionView> view = self->collectionView();
        CGPoint point = tap->locationInView(view.get());
        Ref<NSIndexPath> hit = objc::send(view.get(), UICollectionView::sel::indexPathForItemAtPoint, point);
        if (hit) {
            // The count changes before the batch update because the collection view compares the
            // data source's new count with the old one and the edits, and raises an exception on a
            // mismatch: 10 items less one deletion must read 9. It cannot fall below zero, since
            // an empty view has no item to hit.
            self->cellCount_ -= 1;
            // The block captures locals by reference, so it relies on being run before
            // performBatchUpdates returns.
            view->performBatchUpdates([&] {
                Ref<NSArray> paths = NSArray::arrayWithVector({hit});
                objc::send(view.get(), UICollectionView::sel::deleteItemsAtIndexPaths, paths.get());
            });
        } else {
            // Position 0 is valid even in an empty section, so tapping works again after the last
            // item is gone. The new item takes angle 0 and the others move up one index: of ten
            // items, the old item 1 goes from 1/10 to 2/11 of the turn.
            self->cellCount_ += 1;
            view->performBatchUpdates([&] {
                Ref<NSArray> paths = NSArray::arrayWithVector({NSIndexPath::indexPathForItem(0, 0)});
                objc::send(view.get(), UICollectionView::sel::insertItemsAtIndexPaths, paths.get());
            });
        }
    }
};

OBJC_IMPLEMENTATION(CircleLayoutViewController) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
        OBJC_METHOD(handleTapGestureWithTap),
    });
}
