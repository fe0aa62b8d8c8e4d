// The customised subviews screen and the cells with a common initialiser.
#include "Collections/CustomizedSubviewsCellViewController.h"

#include "Collections/CollectionsSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

using kzt::activate;
using kzt::makeView;

namespace {
using CV = UICollectionView::sel;
using CWCI = CellWithCommonInit::sel;

// A label with a text, and a frame or constraints.
Ref<UILabel> label(const char* text, CGRect frame, bool constrained) {
    // The frame counts only for an unconstrained label. For a constrained one it is a starting
    // value, and the caller's constraints take over at the first layout pass.
    Ref<UILabel> l = makeView<UILabel>(frame);
    l->setText(NSStr(text));
    // Left on, the translation would turn the frame into constraints of its own, and these would
    // conflict with the ones the caller activates.
    if (constrained) l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
}
}  // namespace

// Section 0 is answered here and the other section goes to the superclass with its index
// unchanged. Three places must agree on section 0: the item count, the cases of cellClass and the
// classes registered in viewDidLoad.
struct CustomizedSubviewsCellViewController::Impl {
    using C = CustomizedSubviewsCellViewController;
    // Section 0's cells, by item.
    static Class cellClass(long item) {
        // The order of the cases is the order on screen. It differs from the order of
        // registration, which does not matter because cells are found by identifier and not by
        // position.
        switch (item) {
            case 0: return CellWithoutContentView::class_();
            case 1: return CellWithContentView::class_();
            case 2: return CellWithBackgroundAndContentView::class_();
            case 3: return CellWithBackgroundContentAndDirectView::class_();
            default: return nullptr;
        }
    }
    static void viewDidLoad(C* self) {
        objc::sendSuper(self, C::class_(), UIViewController::sel::viewDidLoad);
        Ref<UICollectionView> view = self->collectionView();
        Ref<UICollectionViewLayout> layout = view->collectionViewLayout();
        // The inset is set on the layout itself, so it holds for the superclass's section as well
        // as for section 0. With a layout of another kind the cast gives null and the inset is
        // left out.
        if (auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout.get())) flow->setSectionInset(UIEdgeInsetsMake(0, 0, 10, 0));
        // Each class is registered under the identifier that the cell method below asks for. A
        // class added to cellClass but not to this list would make the dequeue fail, since the
        // platform raises an exception for an identifier it does not know.
        for (Class cls : {CellWithContentView::class_(), CellWithoutContentView::class_(), CellWithBackgroundAndContentView::class_(),
                          CellWithBackgroundContentAndDirectView::class_()}) {
            Ref<NSString> identifier = CellWithCommonInit::identifier(cls);
            view->registerClassForCell(cls, identifier.get());
        }
    }
    static long numberOfSectionsInCollectionView(C*, UICollectionView*) { return 2; }
    static long collectionView_numberOfItemsInSection(C* self, UICollectionView* view, long section) {
        // One item for each case of cellClass, items 0 to 3. A larger number would lead item 4 to
        // the null class and the assertion below.
        if (section == 0) return 4;
        return objc::sendSuper(self, C::class_(), CV::collectionView_numberOfItemsInSection, view, section);
    }
    static Ref<UICollectionViewCell> collectionView_cellForItemAtIndexPath(C* self, UICollectionView* view, NSIndexPath* path) {
        // The path is passed on as it is, so the superclass is asked about section 1 and not about
        // a section 0 of its own.
        if (path->section() != 0) return objc::sendSuper(self, C::class_(), CV::collectionView_cellForItemAtIndexPath, view, path);
        Ref<NSString> identifier;
        if (Class cls = cellClass(path->item())) {
            identifier = CellWithCommonInit::identifier(cls);
        } else {
            // Not reached while section 0 has four items. The identifier is still given a value
            // afterwards, so that the dequeue has one to use should the assertion return.
            kzt::assertionFailure("Can't go here");
            identifier = GridCell::reuseIdentifier();
        }
        return kzt::dequeueCell(view, identifier, path);
    }
};

OBJC_IMPLEMENTATION(CustomizedSubviewsCellViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::numberOfSectionsInCollectionView>(UICollectionView::sel::numberOfSectionsInCollectionView),
        objc::method<&Impl::collectionView_numberOfItemsInSection>(UICollectionView::sel::collectionView_numberOfItemsInSection),
        objc::method<&Impl::collectionView_cellForItemAtIndexPath>(UICollectionView::sel::collectionView_cellForItemAtIndexPath),
    });
}

// The cells with a common initialiser ---------------------------------------------------------------

struct CellWithCommonInit::Impl {
    using C = CellWithCommonInit;
    // The argument is the class that received the message, not the class that holds this body. One
    // inherited method therefore gives each subclass a different identifier, and registration and
    // dequeue agree as long as both ask here.
    static Ref<NSString> identifier(Class self) { return kzt::bareClassName(self); }
    static Ref<UIView> initWithFrame(C* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, C::class_(), UIView::sel::initWithFrame, frame);
        // Sent through the run time so that the subclass's commonInit runs; a direct call to the
        // body below would end in the assertion. When the superclass's initialiser answers null,
        // no views are built.
        if (me) objc::send(self, CWCI::commonInit);
        return me;
    }
    static Ref<UIView> initWithCoder(C* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, C::class_(), UIView::sel::initWithCoder, coder);
        if (me) objc::send(self, CWCI::commonInit);
        return me;
    }
    // Reached when a class of the family has no commonInit of its own, or when CellWithCommonInit
    // itself is instantiated.
    static void commonInit(C*) { kzt::assertionFailure("You must override this method"); }
};

OBJC_IMPLEMENTATION(CellWithCommonInit) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(identifier),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(commonInit),
    });
}

struct CellWithoutContentView::Impl {
    static void commonInit(CellWithoutContentView* self) {
        // The label takes the cell's bounds as they are during initialisation. No constraint or
        // resizing mask set here ties it to a size the cell is given later.
        Ref<UILabel> direct = label("Direct", self->bounds(), false);
        direct->setBackgroundColor(UIColor::greenColor());
        self->addSubview(direct);
    }
};

OBJC_IMPLEMENTATION(CellWithoutContentView) {
    objc::methods(cls, {OBJC_METHOD(commonInit)});
}

struct CellWithContentView::Impl {
    static void commonInit(CellWithContentView* self) {
        Ref<UILabel> content = label("Content", self->bounds(), false);
        content->setBackgroundColor(UIColor::greenColor());
        // Same label and frame as in the cell above, but the parent is the content view, so the
        // label moves with whatever the platform does to that view.
        self->contentView()->addSubview(content);
    }
};

OBJC_IMPLEMENTATION(CellWithContentView) {
    objc::methods(cls, {OBJC_METHOD(commonInit)});
}

struct CellWithBackgroundAndContentView::Impl {
    static void commonInit(CellWithBackgroundAndContentView* self) {
        UIView* contentView = self->contentView();
        Ref<UILabel> content = label("Content", self->bounds(), true);
        // The label has to be in the content view before the constraints are activated, because a
        // constraint needs a common ancestor for the two views it joins.
        contentView->addSubview(content);
        activate({content->topAnchor()->constraintEqualToAnchor(contentView->topAnchor()),
                  content->leadingAnchor()->constraintEqualToAnchor(contentView->leadingAnchor())});
        // Only the top and leading edges are pinned, so the width and height come from the text.
        // This call gives the frame that size at once, ahead of the first layout pass.
        content->sizeToFit();
        content->setBackgroundColor(UIColor::greenColor());

        Ref<UILabel> back = label("Back", CGRectZero, true);
        Ref<UIView> background = makeView<UIView>();
        background->setTranslatesAutoresizingMaskIntoConstraints(false);
        background->addSubview(back);
        // Pinning all four edges makes the background view as large as its label: the text's own
        // size pushes outwards, and no width or height has to be stated.
        activate({back->topAnchor()->constraintEqualToAnchor(background->topAnchor()),
                  back->leadingAnchor()->constraintEqualToAnchor(background->leadingAnchor()),
                  back->trailingAnchor()->constraintEqualToAnchor(background->trailingAnchor()),
                  back->bottomAnchor()->constraintEqualToAnchor(background->bottomAnchor())});
        // This must come before the next activation. The background is then part of the cell and
        // shares an ancestor with the content label, which the constraint between the two needs.
        objc::send(self, UICollectionViewCell::sel::setBackgroundView, background.get());
        // Stacks the two labels: if the content label is 20 points high, the background starts 20
        // points below the top of the content view, at the cell's leading edge.
        activate({background->topAnchor()->constraintEqualToAnchor(content->bottomAnchor()),
                  background->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor())});
        back->sizeToFit();
    }
};

OBJC_IMPLEMENTATION(CellWithBackgroundAndContentView) {
    objc::methods(cls, {OBJC_METHOD(commonInit)});
}

struct CellWithBackgroundContentAndDirectView::Impl {
    using C = CellWithBackgroundContentAndDirectView;
    static void commonInit(C* self) {
        // The superclass's body builds the content label and the background first. Without this
        // call the cell would show the direct label alone, since an override replaces the
        // inherited commonInit.
        objc::sendSuper(self, C::class_(), CWCI::commonInit);
        Ref<UILabel> direct = label("Direct", CGRectZero, true);
        self->addSubview(direct);
        activate({direct->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor()),
                  direct->bottomAnchor()->constraintEqualToAnchor(self->bottomAnchor())});
        // The font is set before sizeToFit, so that the label is measured with the 10-point font
        // and not with the default one.
        direct->setFont(UIFont::systemFontOfSize(10));
        direct->sizeToFit();
    }
};

OBJC_IMPLEMENTATION(CellWithBackgroundContentAndDirectView) {
    objc::methods(cls, {OBJC_METHOD(commonInit)});
}
