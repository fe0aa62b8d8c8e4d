/*
 * Small builders that hand back a new view owned by the caller's reference, and a shortcut for
 * setting a shadow path.
 */
#include "Layers/LayersSupport.h"

#include "QuartzCore/CALayer.h"
#include "UIKit/UIImage.h"

namespace kzt {

void setShadowPath(UIView* view, const Ref<UIBezierPath>& path) {
    Ref<CGPath> cg = path->CGPath();
    view->layer()->setShadowPath(cg.get());
}

Ref<UIView> centredSquare(UIView* root, const Ref<UIColor>& color) {
    Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectZero);
    v->setBackgroundColor(color);
    // Without this the zero frame would be turned into constraints that contradict the 100 x 100
    // ones below.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The view must be in the root before activation, because the centring constraints need a
    // common ancestor.
    root->addSubview(v);
    activate({v->heightAnchor()->constraintEqualToConstant(100), v->widthAnchor()->constraintEqualToConstant(100),
              v->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
              v->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor())});
    return v;
}

Ref<UIImageView> velmoraImageView() {
    Ref<UIImage> image = UIImage::imageNamed("velmora"_ns);
    return objc::ref_cast<UIImageView>(objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, image.get()));
}

Ref<UIView> colouredView(const Ref<UIColor>& color) {
    Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectZero);
    v->setBackgroundColor(color);
    return v;
}

}  // namespace kzt
