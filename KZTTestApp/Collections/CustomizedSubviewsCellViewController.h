// Menu: "Collection View Flow Layout" / "Customized Cell Subviews View Controller"
// CustomizedSubviewsCellViewController: the collection view controller screen with a first section of
// four cells that place their labels differently (on the cell itself, in the content view, in a
// background view laid out by constraints, and on all three), then the elements; every section has a
// 10-point bottom inset. The four cells are the CellWithCommonInit family: each builds its views in
// commonInit, which both initialisers send; the family's class method identifier is the bare name of
// the class asked.
#pragma once

#include "Collections/CollectionViewController.h"

class CustomizedSubviewsCellViewController : public CollectionViewController {
    OBJC_CLASS(CustomizedSubviewsCellViewController, CollectionViewController)
};

class CellWithCommonInit : public UICollectionViewCell {
    OBJC_CLASS(CellWithCommonInit, UICollectionViewCell)
public:
    struct sel : UICollectionViewCell::sel {
        static inline const objc::Sel<Ref<NSString>()> identifier{"identifier"};  // class method
        static inline const objc::Sel<void()> commonInit{"commonInit"};
    };
    // The identifier of a class of the family (a class method of the run time: the class's own name).
    static Ref<NSString> identifier(Class cls) { return objc::send(static_cast<id>(cls), sel::identifier); }
};

class CellWithoutContentView : public CellWithCommonInit {
    OBJC_CLASS(CellWithoutContentView, CellWithCommonInit)
};

class CellWithContentView : public CellWithCommonInit {
    OBJC_CLASS(CellWithContentView, CellWithCommonInit)
};

class CellWithBackgroundAndContentView : public CellWithCommonInit {
    OBJC_CLASS(CellWithBackgroundAndContentView, CellWithCommonInit)
};

class CellWithBackgroundContentAndDirectView : public CellWithBackgroundAndContentView {
    OBJC_CLASS(CellWithBackgroundContentAndDirectView, CellWithBackgroundAndContentView)
};
