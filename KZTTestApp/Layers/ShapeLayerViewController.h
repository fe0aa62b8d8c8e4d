// Menu: "Layer" / "Shape layer"
// The shape-layer screen: a clear 200 x 200 container (under the root's top margin) holding, back to
// front, a square, a triangle (default black fill), a dashed circle, a pink ring placed by position,
// and two translucent gradients (the second masked by a circle, so a disc); a ShapeView with the bird
// below it; a 300 x 20 strip at the top of the safe area with a green gradient in a sublayer of a
// plain view; and an UnsupportedLayerSublayersView just right of the strip. The container does not
// clip, so the layers below its bounds show.
#pragma once

#include "Layers/ShapeViews.h"
#include "UIKit/UIViewController.h"

class ShapeLayerViewController : public UIViewController {
    OBJC_CLASS(ShapeLayerViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<void()> addMultipleLayers{"addMultipleLayers"};
    };
    UIView* containerView() const { return containerView_.get(); }
    ShapeView* birdyShapeView() const { return birdyShapeView_.get(); }
    UIView* gradientLayerContainerView() const { return gradientLayerContainerView_.get(); }
    UIView* gradientLayerView() const { return gradientLayerView_.get(); }
    UnsupportedLayerSublayersView* unsupportedSublayersView() const { return unsupportedSublayersView_.get(); }

private:
    Ref<UIView> containerView_;
    Ref<ShapeView> birdyShapeView_;
    Ref<UIView> gradientLayerContainerView_;
    Ref<UIView> gradientLayerView_;
    Ref<UnsupportedLayerSublayersView> unsupportedSublayersView_;
};
