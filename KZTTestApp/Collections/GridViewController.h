// The base of the catalogue's flow-layout grid screens, and the cell, header and footer views that
// the collection screens share.
//
// GridViewController owns one collection view built in code on the first read of collectionView (in
// viewDidLoad): the root view's bounds at that moment as its frame, the layout createLayout answers
// (a flow layout with 17 points between lines and 13 between items, all else the platform's; a
// subclass's override runs in its place and may read the root view's bounds), flexible width and
// height, white, over the root view. Then registerReusableViews (GridCell for cells, GridHeader for
// section headers, GridFooter for section footers; an override registers only what it registers
// itself), then the data source: the controller when its class adopts "UICollectionViewDataSource"
// (a superclass's adoption counts), else nil. No delegate: subclasses that want one set it after.
//
// GridCell ("GridCell"): a label centred on a cyan content view, built by configure, which
// initWithFrame: sends after making the label (a subclass's override runs in its place).
// GridHeader ("GridHeader"): a yellow band with a title 3 label 10 points inside its own edges.
// GridFooter ("GridFooter"): a footnote label centred on a clear background. Header and footer are
// one view (GridLabelledView, below); their labels follow the content size category; the data source
// sets the texts. None of the three can be made from
// an archive: initWithCoder: stops the program ("not implemented" for the cell, no message for the
// others).
#pragma once

#include "UIKit/UICollectionView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIViewController.h"

class GridViewController : public UIViewController {
    OBJC_CLASS(GridViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UICollectionView*()> collectionView{"collectionView"};
        static inline const objc::Sel<void(UICollectionView*)> setCollectionView{"setCollectionView:"};
        static inline const objc::Sel<Ref<UICollectionViewFlowLayout>()> createLayout{"createLayout"};
        static inline const objc::Sel<void()> registerReusableViews{"registerReusableViews"};
    };
    UICollectionView* collectionView() { return objc::send(this, sel::collectionView); }

private:
    Ref<UICollectionView> collectionView_;
};

class GridCell : public UICollectionViewCell {
    OBJC_CLASS(GridCell, UICollectionViewCell)
public:
    struct sel : UICollectionViewCell::sel {
        static inline const objc::Sel<UILabel*()> label{"label"};
        static inline const objc::Sel<void()> configure{"configure"};
    };
    // The class's reuse identifier (a class method of the run time).
    static Ref<NSString> reuseIdentifier() { return objc::send(class_(), UICollectionReusableView::sel::reuseIdentifier); }
    UILabel* label() { return objc::send(this, sel::label); }

private:
    Ref<UILabel> label_;
};

// The grid's section header and footer are one view written once: a label made with the view and laid
// out by its face's configure (not a run-time method). GridLabelledView is that view in C++ only: it
// has no run-time class of its own, so GridHeader and GridFooter are each a class of the run time
// directly under UICollectionReusableView, differing in their reuse identifier and their look.
class GridLabelledView : public UICollectionReusableView {
public:
    struct sel : UICollectionReusableView::sel {
        static inline const objc::Sel<UILabel*()> label{"label"};
    };
    UILabel* label() { return objc::send(this, sel::label); }

    // The bodies the two faces share, and their method table (GridViewController.cpp).
    struct Faces;

private:
    friend struct Faces;
    Ref<UILabel> label_;
};

class GridHeader : public GridLabelledView {
    OBJC_CLASS(GridHeader, GridLabelledView)
public:
    static Ref<NSString> reuseIdentifier() { return objc::send(class_(), UICollectionReusableView::sel::reuseIdentifier); }
};

class GridFooter : public GridLabelledView {
    OBJC_CLASS(GridFooter, GridLabelledView)
public:
    static Ref<NSString> reuseIdentifier() { return objc::send(class_(), UICollectionReusableView::sel::reuseIdentifier); }
};
