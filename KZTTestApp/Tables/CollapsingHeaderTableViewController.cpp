/*
 * Sizes an image header from the scroll position of the table it covers. The image view exists
 * from initialisation, viewDidLoad insets the table by the header's starting height and places the
 * header, and each scroll callback recomputes the header's frame from the content offset.
 * viewDidAppear sends the same callback by hand, so the resting position needs no formula of its
 * own.
 */
#include "Tables/CollapsingHeaderTableViewController.h"

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Tables/TablesSupport.h"
#include "UIKit/UIImage.h"

namespace {
using CH = CollapsingHeaderTableViewController;
using T = UITableView::sel;
}  // namespace

PeriodicTable& CollapsingHeaderTableViewController::periodicTable() {
    // The object is kept after the first call, so the row count and the cells read one and the
    // same list.
    if (!periodicTable_) periodicTable_ = std::make_unique<PeriodicTable>();
    return *periodicTable_;
}

UIImageView* CollapsingHeaderTableViewController::headerImageView() { return headerImageView_.get(); }

struct CollapsingHeaderTableViewController::Impl {
    // Both initialisers make the header image view.
    static Ref<UIViewController> initWithNibName_bundle(CH* self, NSString* name, NSBundle* bundle) {
        // Made before the superclass initialiser runs, so the header is already there should that
        // call lead to viewDidLoad, which uses it without a null check.
        self->headerImageView_ = kzt::makeView<UIImageView>();
        return objc::sendSuper(self, CH::class_(), UIViewController::sel::initWithNibName_bundle, name, bundle);
    }
    static Ref<UIViewController> initWithCoder(CH* self, NSCoder* coder) {
        self->headerImageView_ = kzt::makeView<UIImageView>();
        return objc::sendSuper(self, CH::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static long tableView_numberOfRowsInSection(CH* self, UITableView*, long) { return long(self->periodicTable().elements.size()); }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(CH* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, TableViewCell::reuseIdentifier(), path);
        cell->textLabel()->setText(NSStr(self->periodicTable().elements[size_t(path->row())].symbol));
        return cell;
    }
    static void viewDidLoad(CH* self) {
        objc::sendSuper(self, CH::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        // The inset makes the first row start 300 points down, clear of the header, while rows can
        // still scroll up beneath it.
        objc::send(table.get(), UIScrollView::sel::setContentInset, UIEdgeInsetsMake(imageViewHeight, 0, 0, 0));
        CGRect f = table->frame();
        UIImageView* header = self->headerImageView();
        header->setFrame(CGRectMake(CGRectGetMinX(f), CGRectGetMinY(f), f.size.width, imageViewHeight));
        Ref<UIImage> image = UIImage::imageNamed("collapsing-header.jpg"_ns);  // none leaves the header empty
        objc::send(header, UIImageView::sel::setImage, image.get());
        header->setContentMode(UIViewContentModeScaleAspectFill);
        // Aspect fill may draw the image past the view's bounds; clipping keeps it off the rows as
        // the header shrinks.
        header->setClipsToBounds(true);
        self->view()->addSubview(header);
    }
    static void viewDidAppear(CH* self, bool animated) {
        objc::sendSuper(self, CH::class_(), UIViewController::sel::viewDidAppear, animated);
        // The block captures this strong reference, so the controller stays alive for as long as
        // the block does.
        Ref<CH> keep(self);
        UIView::animateWithDuration(0.1, [keep] {
            Ref<UITableView> table = keep->tableView();
            objc::send(keep.get(), UIScrollView::sel::scrollViewDidScroll, static_cast<UIScrollView*>(table.get()));
        });
    }
    // The header ends where the first row begins, up to 400 points, and is gone once the rows reach the top.
    static void scrollViewDidScroll(CH* self, UIScrollView* scrollView) {
        CGFloat offset = objc::send(scrollView, UIScrollView::sel::contentOffset).y;
        // The inset cancels out and leaves the negated offset. At -300 the height is 300; pulled
        // down to -450 it would be 450 and is capped at 400; at 20 it would be -20 and becomes 0.
        double y = imageViewHeight - (offset + imageViewHeight);
        double height = std::min(maximumHeaderHeight, std::max(y, 0.0));
        CGRect f = scrollView->frame();
        self->headerImageView()->setFrame(CGRectMake(CGRectGetMinX(f), CGRectGetMinY(f), f.size.width, height));
    }
};

OBJC_IMPLEMENTATION(CollapsingHeaderTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::viewDidAppear>(UIViewController::sel::viewDidAppear),
        objc::method<&Impl::scrollViewDidScroll>(UIScrollView::sel::scrollViewDidScroll),
    });
    kzt::adoptDataSource(cls);
    // Scroll callbacks go to a table's delegate, so the header's resizing depends on this role.
    kzt::adoptDelegate(cls);
}
