// The bird outline and the two views the shape-layer screen places.
//
// kzt::birdPath: one move and five cubic curves in unit coordinates (within x 0.0397...0.9893,
// y 0.0279...0.8259), never closed; filling closes it implicitly.
//
// ShapeView: backed by a shape layer; on every layout pass its path is the unit bird scaled by the
// smaller side of the bounds, stroked black 2 points wide and filled with `fillColor` (clear at
// first). The unit outline (`birdyPath`) is made on first need and kept.
//
// UnsupportedLayerSublayersView: on every layout pass its layer gains three layers of the app's own
// gradient-layer subclass ("UnsupportedLayerSublayersView.CustomLayer"), 5 x 5 at x 5, 15 and 25,
// each holding a shape layer with a blue circle outlined in grey. Earlier passes' layers stay: the
// layer tree grows while the screen looks the same.
#pragma once

#include "QuartzCore/CAGradientLayer.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIView.h"

namespace kzt {
// A new path holding the bird's outline in unit coordinates.
Ref<UIBezierPath> birdPath();
}  // namespace kzt

class ShapeView : public UIView {
    OBJC_CLASS(ShapeView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<UIColor*()> fillColor{"fillColor"};
        static inline const objc::Sel<void(UIColor*)> setFillColor{"setFillColor:"};
        static inline const objc::Sel<UIBezierPath*()> birdyPath{"birdyPath"};
        static inline const objc::Sel<void(UIBezierPath*)> setBirdyPath{"setBirdyPath:"};
    };
    UIColor* fillColor() { return objc::send(this, sel::fillColor); }
    void setFillColor(UIColor* c) { objc::send(this, sel::setFillColor, c); }
    UIBezierPath* birdyPath() { return objc::send(this, sel::birdyPath); }

private:
    Ref<UIColor> fillColor_;
    Ref<UIBezierPath> birdyPath_;
};

class UnsupportedLayerSublayersView : public UIView {
    OBJC_CLASS(UnsupportedLayerSublayersView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<void()> setupLayers{"setupLayers"};
    };
};

// UnsupportedLayerSublayersView.CustomLayer: a gradient layer with no colours, so only its sublayer shows.
class UnsupportedLayerSublayersViewCustomLayer : public CAGradientLayer {
    OBJC_CLASS(UnsupportedLayerSublayersViewCustomLayer, CAGradientLayer)
};
