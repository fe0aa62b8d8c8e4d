// A view whose own layer is a CAGradientLayer (gradientLayer). initWithContainer: makes one with init
// and fills the container with it (constraints on all four edges, added as the container's last
// subview).
#pragma once

#include "QuartzCore/CAGradientLayer.h"
#include "UIKit/UIView.h"

class GradientView : public UIView {
    OBJC_CLASS(GradientView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<GradientView>(UIView*)> initWithContainer{"initWithContainer:"};
        static inline const objc::Sel<CAGradientLayer*()> gradientLayer{"gradientLayer"};
    };
    static Ref<GradientView> inContainer(UIView* container) { return objc::init(alloc(), sel::initWithContainer, container); }
    CAGradientLayer* gradientLayer() { return objc::send(this, sel::gradientLayer); }
};
