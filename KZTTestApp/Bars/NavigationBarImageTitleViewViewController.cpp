/*
 * Replaces the title text in the navigation bar with a picture, by putting an image view in the
 * screen's own navigation item once the view has loaded.
 */
#include "Bars/NavigationBarImageTitleViewViewController.h"

#include "Foundation/NSLog.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationItem.h"

namespace {
using V = UIViewController;
}  // namespace

struct NavigationBarImageTitleViewViewController::Impl {
    static void viewDidLoad(NavigationBarImageTitleViewViewController* self) {
        objc::sendSuper(self, NavigationBarImageTitleViewViewController::class_(), V::sel::viewDidLoad);
        self->setTitle("Nav Bar Image TitleView"_ns);
        Ref<UIImage> image = UIImage::imageNamed("ThisIsAnImage"_ns);
        // A missing image is logged, not fatal: the image view is still made and installed, with
        // nothing to show.
        if (!image) NSLog("KZTTestApp: the image \"ThisIsAnImage\" is missing; the title view shows none");
        Ref<UIImageView> imageView = UIImageView::alloc()->initWithImage(image.get());
        // Set after initWithImage, which sizes the view to its image; the fixed bounds override
        // that size.
        imageView->setBounds(CGRectMake(0, 0, 60, 30));
        objc::send(self->navigationItem(), UINavigationItem::sel::setTitleView, static_cast<UIView*>(imageView.get()));
    }
};

OBJC_IMPLEMENTATION(NavigationBarImageTitleViewViewController) {
    objc::methods(cls, {objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad)});
}
