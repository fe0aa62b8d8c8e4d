/*
 * Builds a square cut to the shape of a symbol, once, when the root view has loaded.
 */
#include "Layers/MaskViewController.h"

#include "Layers/LayersSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

struct MaskViewController::Impl {
    static void viewDidLoad(MaskViewController* self) {
        objc::sendSuper(self, MaskViewController::class_(), UIViewController::sel::viewDidLoad);
        self->view()->setBackgroundColor(UIColor::whiteColor());
        // Sent as a message, so a subclass that overrides the selector is honoured.
        objc::send(self, sel::setUpMaskedView);
    }
    static void setUpMaskedView(MaskViewController* self) {
        Ref<UIImage> sun = UIImage::systemImageNamed("sun.max.fill"_ns);
        Ref<UIView> masked = kzt::centredSquare(self->view(), UIColor::blackColor());
        Ref<UIImageView> mask =
            objc::ref_cast<UIImageView>(objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, sun.get()));
        // Only the alpha of the mask counts: the square's black shows where the symbol is opaque,
        // and the symbol's own tint has no effect.
        masked->setMaskView(mask.get());
    }
};

OBJC_IMPLEMENTATION(MaskViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(setUpMaskedView)});
}
