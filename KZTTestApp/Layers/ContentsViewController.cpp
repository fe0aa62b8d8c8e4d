/*
 * Shows an image by giving it directly to a plain sublayer as contents, with no image view, in one
 * pass when the view loads.
 */
#include "Layers/ContentsViewController.h"

#include "Layers/LayersSupport.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"

struct ContentsViewController::Impl {
    static void viewDidLoad(ContentsViewController* self) {
        objc::sendSuper(self, ContentsViewController::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(UIColor::whiteColor());
        Ref<UIView> contents = kzt::centredSquare(root, UIColor::clearColor());
        // Layout must run before the bounds are read below; until then the constraints have not
        // given the view its size, and the sublayer would copy an empty rectangle.
        contents->layoutIfNeeded();
        Ref<CALayer> sublayer = CALayer::layer();
        sublayer->setFrame(contents->bounds());
        contents->layer()->addSublayer(sublayer.get());
        Ref<UIImage> image = UIImage::imageNamed("icons8-information-50"_ns);
        Ref<CGImage> cg = image ? image->CGImage() : nullptr;
        // The layer retains its contents, so the local reference may go away when the method ends.
        sublayer->setContents(static_cast<id>(cg.get()));
        sublayer->layoutIfNeeded();
    }
};

OBJC_IMPLEMENTATION(ContentsViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}
