// The grid screen base, the grid cell, and the header and footer.
#include "Collections/GridViewController.h"

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UICollectionViewProtocols.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

using kzt::activate;
using kzt::makeView;

namespace {
using CV = UICollectionView::sel;
}  // namespace

struct GridViewController::Impl {
    static UICollectionView* collectionView(GridViewController* self) {
        // After the first read the kept view is returned. Since the test is for null, setting the
        // property to null makes the next read build a new view with a new layout.
        if (!self->collectionView_) {
            // Sent through the run time and not called directly, so that a subclass can supply its
            // own layout without touching the rest of the set-up.
            Ref<UICollectionViewFlowLayout> layout = objc::send(self, GridViewController::sel::createLayout);
            self->collectionView_ = UICollectionView::make(self->view()->bounds(), layout.get());
        }
        return self->collectionView_.get();
    }
    // Only stores the view. Adding it to the root view, registering classes and setting the data
    // source happen in viewDidLoad, so a view set after that gets none of them from here.
    static void setCollectionView(GridViewController* self, UICollectionView* view) { self->collectionView_ = view; }
    static Ref<UICollectionViewFlowLayout> createLayout(GridViewController*) {
        Ref<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::make();
        // Both values are minimums. With the platform's 50-point items and no insets, a row 320
        // points wide takes five items (250 + 4 × 13 = 302; a sixth would need 365), and the 18
        // points left over widen the four gaps to 17.5 each.
        layout->setMinimumLineSpacing(17);
        layout->setMinimumInteritemSpacing(13);
        return layout;
    }
    static void registerReusableViews(GridViewController* self) {
        UICollectionView* view = self->collectionView();
        Ref<NSString> cell = GridCell::reuseIdentifier(), header = GridHeader::reuseIdentifier(), footer = GridFooter::reuseIdentifier();
        view->registerClassForCell(GridCell::class_(), cell.get());
        // Supplementary views are looked up by kind and identifier together, so a data source must
        // dequeue with the same pair as is registered here.
        view->registerClassForSupplementaryView(GridHeader::class_(), UICollectionElementKindSectionHeader, header.get());
        view->registerClassForSupplementaryView(GridFooter::class_(), UICollectionElementKindSectionFooter, footer.get());
    }
    static void configureHierarchy(GridViewController* self) {
        UICollectionView* view = self->collectionView();
        // The frame was fixed from the root view's bounds when the collection view was made. The
        // mask lets it follow later changes, such as a rotation.
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view->setBackgroundColor(UIColor::whiteColor());
        self->view()->addSubview(view);
    }
    static void configureDataSource(GridViewController* self) {
        // The question goes to the object's actual class and not to GridViewController, which
        // adopts no protocol here. A plain GridViewController therefore gets a null data source
        // and shows no items.
        bool adopts = objc::class_conformsToProtocol(objc::object_getClass(self), UICollectionViewDataSourceProtocol());
        self->collectionView()->setDataSource(adopts ? static_cast<id>(self) : nullptr);
    }
    static void viewDidLoad(GridViewController* self) {
        objc::sendSuper(self, GridViewController::class_(), UIViewController::sel::viewDidLoad);
        // The order matters: this step makes the collection view by reading it, and the classes
        // are registered before the data source is set, so that they are known by the time cells
        // are asked for. Only the registration is sent through the run time; the other two steps
        // are direct calls that a subclass cannot override.
        configureHierarchy(self);
        objc::send(self, GridViewController::sel::registerReusableViews);
        configureDataSource(self);
    }
};

OBJC_IMPLEMENTATION(GridViewController) {
    objc::methods(cls, {
        OBJC_METHOD(collectionView),
        OBJC_METHOD(setCollectionView),
        OBJC_METHOD(createLayout),
        OBJC_METHOD(registerReusableViews),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}

// GridCell ------------------------------------------------------------------------------------------

struct GridCell::Impl {
    static Ref<NSString> reuseIdentifier(Class) { return "GridCell"_ns; }
    static Ref<UIView> initWithFrame(GridCell* self, CGRect frame) {
        // Made before the superclass's initialiser runs, so the label is there for anything that
        // reads it from then on, configure above all.
        self->label_ = makeView<UILabel>();
        Ref<UIView> me = objc::sendSuper(self, GridCell::class_(), UIView::sel::initWithFrame, frame);
        if (me) objc::send(self, GridCell::sel::configure);
        return me;
    }
    static Ref<UIView> initWithCoder(GridCell*, NSCoder*) { kzt::fatalError("not implemented"); }
    static UILabel* label(GridCell* self) { return self->label_.get(); }
    static void configure(GridCell* self) {
        UILabel* label = self->label_.get();
        UIView* content = self->contentView();
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The label joins the content view before the constraints that relate the two are
        // activated. Those fix its centre only, and its size follows from its text.
        content->addSubview(label);
        content->setBackgroundColor(UIColor::cyanColor());
        activate({label->centerXAnchor()->constraintEqualToAnchor(content->centerXAnchor()),
                  label->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor())});
    }
};

OBJC_IMPLEMENTATION(GridCell) {
    objc::methods(cls, {
        objc::classMethod<&Impl::reuseIdentifier>(UICollectionReusableView::sel::reuseIdentifier),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(label),
        OBJC_METHOD(configure),
    });
}

// GridHeader and GridFooter ---------------------------------------------------------------------------

struct GridLabelledView::Faces {
    // initWithFrame: of the face: the label, the platform's initialiser, then the face's look.
    template <class Face>
    static Ref<UIView> initWithFrame(Face* self, CGRect frame) {
        self->label_ = makeView<UILabel>();
        // The superclass is looked up from the face's own class, because GridLabelledView has no
        // run-time class to start from. The call thus reaches UICollectionReusableView.
        Ref<UIView> me = objc::sendSuper(self, Face::class_(), UIView::sel::initWithFrame, frame);
        // A direct C++ call chosen by the template argument. Each face needs an Impl with a
        // configure of this shape, defined before registerMethods is instantiated for it.
        if (me) Face::Impl::configure(self, self->label_.get());
        return me;
    }
    static Ref<UIView> initWithCoder(GridLabelledView*, NSCoder*) { kzt::fatalError(""); }
    static UILabel* label(GridLabelledView* self) { return self->label_.get(); }
    // The label in the text style, following the content size category, added to the view for
    // constraints to place.
    static void addLabel(GridLabelledView* self, UILabel* label, NSString* textStyle) {
        // The font must come from a text style: the platform's automatic adjustment on the next
        // line works with such fonts and not with one of a fixed size.
        label->setFont(UIFont::preferredFontForTextStyle(textStyle));
        objc::send(label, UILabel::sel::setAdjustsFontForContentSizeCategory, true);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        self->addSubview(label);
    }
    template <class Face>
    static void registerMethods(Class cls) {
        // Each face gets its own instance of initWithFrame, since that body depends on the face's
        // class and look. The initWithCoder and label bodies need only the common base and are
        // shared.
        objc::methods(cls, {
            objc::classMethod<&Face::Impl::reuseIdentifier>(UICollectionReusableView::sel::reuseIdentifier),
            objc::method<&Faces::initWithFrame<Face>>(UIView::sel::initWithFrame),
            objc::method<&Faces::initWithCoder>(UIView::sel::initWithCoder),
            objc::method<&Faces::label>(GridLabelledView::sel::label),
        });
    }
};

struct GridHeader::Impl {
    static Ref<NSString> reuseIdentifier(Class) { return "GridHeader"_ns; }
    static void configure(GridHeader* self, UILabel* label) {
        self->setBackgroundColor(UIColor::yellowColor());
        GridLabelledView::Faces::addLabel(self, label, UIFontTextStyleTitle3);
        // The trailing and bottom constants are negative because offsets count towards the right
        // and down. In a header of 200 by 50 points the label runs from 10 to 190 across and from
        // 10 to 40 down, which makes it 180 by 30.
        activate({label->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor(), 10),
                  label->trailingAnchor()->constraintEqualToAnchor(self->trailingAnchor(), -10),
                  label->topAnchor()->constraintEqualToAnchor(self->topAnchor(), 10),
                  label->bottomAnchor()->constraintEqualToAnchor(self->bottomAnchor(), -10)});
    }
};

OBJC_IMPLEMENTATION(GridHeader) { GridLabelledView::Faces::registerMethods<GridHeader>(cls); }

struct GridFooter::Impl {
    static Ref<NSString> reuseIdentifier(Class) { return "GridFooter"_ns; }
    static void configure(GridFooter* self, UILabel* label) {
        GridLabelledView::Faces::addLabel(self, label, UIFontTextStyleFootnote);
        // No edge is pinned, so unlike the header's label this one keeps the size of its text and
        // stays in the middle at any footer size.
        activate({label->centerXAnchor()->constraintEqualToAnchor(self->centerXAnchor()),
                  label->centerYAnchor()->constraintEqualToAnchor(self->centerYAnchor())});
    }
};

OBJC_IMPLEMENTATION(GridFooter) { GridLabelledView::Faces::registerMethods<GridFooter>(cls); }
