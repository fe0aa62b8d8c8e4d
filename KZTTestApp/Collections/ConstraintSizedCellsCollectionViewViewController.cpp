// The constraint-sized grid and its cell.
#include "Collections/ConstraintSizedCellsCollectionViewViewController.h"

#include "Collections/CollectionsSupport.h"
#include "UIKit/UIImage.h"

using kzt::activate;
using kzt::makeView;

namespace {
using CV = UICollectionView::sel;
}  // namespace

struct ConstraintSizedCellsCollectionViewViewController::Impl {
    using S = ConstraintSizedCellsCollectionViewViewController;
    static Ref<UICollectionViewFlowLayout> createLayout(S* self) {
        Ref<UICollectionViewFlowLayout> layout = objc::sendSuper(self, S::class_(), GridViewController::sel::createLayout);
        // With the automatic size the flow layout takes each cell's size from its constraints, so
        // the constants set in the data source below decide the grid.
        objc::send(layout.get(), UICollectionViewFlowLayout::sel::setEstimatedItemSize, UICollectionViewFlowLayoutAutomaticSize);
        return layout;
    }
    static void registerReusableViews(S* self) {
        Ref<NSString> identifier = GridCell::reuseIdentifier();
        // Registered under GridCell's identifier, so a dequeue by that identifier yields a
        // ConstraintSizedCell.
        self->collectionView()->registerClassForCell(ConstraintSizedCell::class_(), identifier.get());
    }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(S* self, UICollectionView* view, NSIndexPath* path) {
        // The inherited data source supplies the cell; this override then only adjusts its two
        // constraints.
        Ref<UICollectionViewCell> cell = objc::sendSuper(self, S::class_(), CV::collectionView_cellForItemAtIndexPath, view, path);
        if (auto* sized = objc::dyn<ConstraintSizedCell>(cell.get())) {
            // Both constants are set on every request because a reused cell still carries those of
            // its former row. In a view 375 points wide, row 4 gets 355 by 64. The constraints
            // exist by then only if configure has run on the cell.
            sized->horizontalConstraint()->setConstant(view->bounds().size.width - 20);
            sized->verticalConstraint()->setConstant(60 + CGFloat(path->row()));
        }
        return cell;
    }
};

OBJC_IMPLEMENTATION(ConstraintSizedCellsCollectionViewViewController) {
    objc::methods(cls, {
        OBJC_METHOD(createLayout),
        OBJC_METHOD(registerReusableViews),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
}

struct ConstraintSizedCell::Impl {
    using C = ConstraintSizedCell;
    static Ref<UIView> initWithFrame(C* self, CGRect frame) {
        // configure reads the image view, so it is made ahead of the superclass initialiser; it is
        // then ready even if that initialiser calls configure.
        self->imageView_ = makeView<UIImageView>();
        self->imageView_->setImage(UIImage::systemImageNamed("atom"_ns));
        return objc::sendSuper(self, C::class_(), UIView::sel::initWithFrame, frame);
    }
    static NSLayoutConstraint* verticalConstraint(C* self) { return self->verticalConstraint_.get(); }
    // The cell holds a reference to the constraint, while the getter hands out a bare pointer that
    // is good only as long as the cell keeps that constraint. Setting another one does not
    // activate it or deactivate the old one.
    static void setVerticalConstraint(C* self, NSLayoutConstraint* c) { self->verticalConstraint_ = c; }
    static NSLayoutConstraint* horizontalConstraint(C* self) { return self->horizontalConstraint_.get(); }
    static void setHorizontalConstraint(C* self, NSLayoutConstraint* c) { self->horizontalConstraint_ = c; }
    static void configure(C* self) {
        UIImageView* image = self->imageView_.get();
        UIView* content = self->contentView();
        // Otherwise UIKit would turn the autoresizing mask into constraints of its own, which
        // would conflict with those below.
        image->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(image);
        image->setContentMode(UIViewContentModeScaleAspectFit);
        image->setAlpha(0.4);
        // The size is fixed on the image, not on the content view. As the image is pinned to all
        // four edges, the content view has to take the same size, and that is what the automatic
        // sizing measures.
        Ref<NSLayoutConstraint> width = image->widthAnchor()->constraintEqualToConstant(200);
        Ref<NSLayoutConstraint> height = image->heightAnchor()->constraintEqualToConstant(90);
        // Stored so that the data source can later change the constants in place, without
        // replacing active constraints.
        objc::send(self, C::sel::setHorizontalConstraint, width.get());
        objc::send(self, C::sel::setVerticalConstraint, height.get());
        // The image must already be inside the content view here, since constraints between views
        // without a common ancestor cannot be activated.
        activate({image->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor()),
                  image->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor()),
                  image->topAnchor()->constraintEqualToAnchor(content->topAnchor()),
                  image->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor()), width, height});
        // Called last, so whatever the base adds to the content view lies above the faded image.
        objc::sendSuper(self, C::class_(), GridCell::sel::configure);
    }
};

OBJC_IMPLEMENTATION(ConstraintSizedCell) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(verticalConstraint),
        OBJC_METHOD(setVerticalConstraint),
        OBJC_METHOD(horizontalConstraint),
        OBJC_METHOD(setHorizontalConstraint),
        OBJC_METHOD(configure),
    });
}
