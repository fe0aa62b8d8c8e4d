// Menu: "Layer" / "Create layer in drawRect"
// CreateLayerInDrawRectViewController ("Create layer in drawRect", titled "Layer in drawRect"): a
// plain table with one row 100 points high holding a CreateLayerInDrawRectView, which adds two text
// layers ("A" red, "B" blue, 20 x 20) to its own layer each time it draws in a window of a size it
// has not drawn in yet (and each time it draws outside a window); earlier pairs stay.
#pragma once

#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIViewController.h"

class CreateLayerInDrawRectView : public UIView {
    OBJC_CLASS(CreateLayerInDrawRectView, UIView)
public:
    CGFloat distanceBetweenLayers() const { return distanceBetweenLayers_; }
    CGSize currentWindowSize() const { return currentWindowSize_; }

private:
    CGFloat distanceBetweenLayers_ = 30;
    long layerWidth_ = 20;
    long layerHeight_ = 20;
    CGFloat layerFontSize_ = 15;
    CGFloat magicCoefficient_ = 10;
    CGSize currentWindowSize_{0, 0};
};

class CustomDrawingCell : public UITableViewCell {
    OBJC_CLASS(CustomDrawingCell, UITableViewCell)
public:
    CreateLayerInDrawRectView* createLayerInDrawRectView() const { return createLayerInDrawRectView_.get(); }

private:
    Ref<CreateLayerInDrawRectView> createLayerInDrawRectView_;
};

// A table screen: the table is made on first read, from the root view's bounds, plain, and follows
// the root's size by its autoresizing mask; the controller is its data source and delegate.
class CreateLayerInDrawRectViewController : public UIViewController {
    OBJC_CLASS(CreateLayerInDrawRectViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<UITableView*()> tableView{"tableView"};
    };
    UITableView* tableView() { return objc::send(this, sel::tableView); }

private:
    Ref<UITableView> tableView_;
};
