/*
 * Places a fixed picture behind a transparent table whose empty header leaves it visible at the
 * top. loadView installs the controller's own root view; viewDidLoad then lets the superclass set
 * up the table, slides the picture in beneath it and adds the spacer header. The picture and the
 * header share one height so that the first row starts after the gap.
 */
#include "Tables/HugeHeaderTableViewController.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Tables/TablesSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"

namespace {
using HH = HugeHeaderTableViewController;
constexpr CGFloat kHugeHeight = 350;
// The autoresizing mask bit for a flexible width.
constexpr unsigned long kFlexibleWidth = 2;
}  // namespace

// The root view and the parent of the picture are this same object, so it must not be replaced
// after loading.
UIView* HugeHeaderTableViewController::integrationView() {
    if (!integrationView_) integrationView_ = kzt::makeView<UIView>();
    return integrationView_.get();
}

struct HugeHeaderTableViewController::Impl {
    // The root view is the integration view; the platform's loadView is not called.
    static void loadView(HH* self) { objc::send(self, UIViewController::sel::setView, self->integrationView()); }
    static void viewDidLoad(HH* self) {
        objc::sendSuper(self, HH::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        // An opaque table background would cover the picture.
        table->setBackgroundColor(UIColor::clearColor());
        Ref<UIImageView> image = objc::ref_cast<UIImageView>(
            objc::init(UIImageView::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 0, kHugeHeight)));
        // The image starts with width 0 and takes up later changes in the root view's width.
        image->setAutoresizingMask(kFlexibleWidth);
        Ref<UIImage> picture = UIImage::imageNamed("velmora"_ns);
        // The picture is required: a bundle without it stops the app here.
        if (!picture) kzt::fatalError("the image \"velmora\" is missing from the app bundle");
        objc::send(image.get(), UIImageView::sel::setImage, picture.get());
        UINavigationController* navigation = self->navigationController();
        // A bar at y 47 and 44 points high puts the picture's top at 91. The value is read once,
        // so a later change of the bar does not move the picture.
        CGFloat y = navigation ? CGRectGetMaxY(navigation->navigationBar()->frame()) : 0;
        CGRect f = image->frame();
        image->setFrame(CGRectMake(f.origin.x, y, f.size.width, f.size.height));
        // The table must already be a subview of the integration view, which is why the superclass
        // call comes first.
        self->integrationView()->insertSubviewBelowSubview(image, table);
        Ref<UIView> header = objc::init(UIView::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 0, kHugeHeight));
        header->setBackgroundColor(UIColor::clearColor());
        // The table takes its header's height from the frame and sets the width itself.
        objc::send(table.get(), UITableView::sel::setTableHeaderView, header.get());
    }
};

OBJC_IMPLEMENTATION(HugeHeaderTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
