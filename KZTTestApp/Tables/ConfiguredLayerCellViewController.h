// Menu: "Table Views" / "Configured Layer Cell"
// The "Configured Layer Cell" screen (a UITableViewController, plain): three 80-point rows, each a cell
// with a system-blue view 8 points inside its content view's edges and a drop shadow (offset (10, 10),
// black, radius 5, opacity 0.3): on the cell's own layer, over a mint cell background, in row 0; on the
// content view's layer (which follows the blue view) in rows 1 and 2. Each configuration first puts
// both layers' shadows and the cell's background back to their defaults, so a reused cell never keeps
// another row's shadow or colour.
#pragma once

#include "UIKit/UITableViewController.h"

class CellWithConfiguredLayer : public UITableViewCell {
    OBJC_CLASS(CellWithConfiguredLayer, UITableViewCell)
public:
    enum class View { contentView, cell };  // the view whose layer gets the shadow
    struct sel : UITableViewCell::sel {
        static inline const objc::Sel<void()> commonInit{"commonInit"};
        static inline const objc::Sel<void(long)> configureShadowOn{"configureShadowOn:"};
    };
    static Ref<NSString> reuseIdentifier() { return "CellWithConfiguredLayer"_ns; }
    UIView* viewWithBackground() const { return viewWithBackground_.get(); }
    void configureShadow(View on) { objc::send(this, sel::configureShadowOn, static_cast<long>(on)); }

private:
    Ref<UIView> viewWithBackground_;
};

class ConfiguredLayerCellViewController : public UITableViewController {
    OBJC_CLASS(ConfiguredLayerCellViewController, UITableViewController)
};
