#include "Layers/ContentsViewController.h"

#include "Layers/LayersSupport.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

namespace {

// A view of the colour, 100 x 100 and centred in the root.
Ref<UIView> centredSquare(UIView* root, const Ref<UIColor>& color) {
    Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectZero);
    v->setBackgroundColor(color);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(v);
    layers_support::activate({v->heightAnchor()->constraintEqualToConstant(100), v->widthAnchor()->constraintEqualToConstant(100),
                              v->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
                              v->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor())});
    return v;
}

}  // namespace

struct ContentsViewController::Impl {
    static void viewDidLoad(ContentsViewController* self) {
        objc::sendSuper(self, ContentsViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::whiteColor());
        Ref<UIView> contents = centredSquare(root, UIColor::clearColor());
        contents->layoutIfNeeded();
        Ref<CALayer> sublayer = CALayer::layer();
        sublayer->setFrame(contents->bounds());
        contents->layer()->addSublayer(sublayer.get());
        Ref<UIImage> image = UIImage::imageNamed("icons8-information-50"_ns);
        Ref<CGImage> cg = image ? image->CGImage() : nullptr;
        sublayer->setContents(static_cast<id>(cg.get()));
        sublayer->layoutIfNeeded();
    }
};

OBJC_IMPLEMENTATION(ContentsViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}

struct MaskViewController::Impl {
    static void viewDidLoad(MaskViewController* self) {
        objc::sendSuper(self, MaskViewController::class_(), UIViewController::sel::viewDidLoad);
        self->view()->setBackgroundColor(UIColor::whiteColor());
        objc::send(self, sel::setUpMaskedView);
    }
    static void setUpMaskedView(MaskViewController* self) {
        Ref<UIImage> sun = UIImage::systemImageNamed("sun.max.fill"_ns);
        Ref<UIView> masked = centredSquare(self->view(), UIColor::blackColor());
        Ref<UIImageView> mask =
            objc::ref_cast<UIImageView>(objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, sun.get()));
        masked->setMaskView(mask.get());
    }
};

OBJC_IMPLEMENTATION(MaskViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(setUpMaskedView)});
}
