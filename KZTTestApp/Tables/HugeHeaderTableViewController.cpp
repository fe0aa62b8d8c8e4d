#include "Tables/HugeHeaderTableViewController.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"

namespace {
using HH = HugeHeaderTableViewController;
using FAB = FABTableViewController;
constexpr CGFloat kHugeHeight = 350;
constexpr unsigned long kFlexibleWidth = 2;
}  // namespace

UIView* HugeHeaderTableViewController::integrationView() {
    if (!integrationView_) integrationView_ = tables::makeView<UIView>();
    return integrationView_.get();
}

struct HugeHeaderTableViewController::Impl {
    // The root view is the integration view; the platform's loadView is not called.
    static void loadView(HH* self) { objc::send(self, UIViewController::sel::setView, self->integrationView()); }
    static void viewDidLoad(HH* self) {
        objc::sendSuper(self, HH::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        table->setBackgroundColor(UIColor::clearColor());
        Ref<UIImageView> image = objc::ref_cast<UIImageView>(
            objc::init(UIImageView::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 0, kHugeHeight)));
        image->setAutoresizingMask(kFlexibleWidth);
        Ref<UIImage> picture = UIImage::imageNamed("velmora"_ns);
        if (!picture) tables::fatalError("the image \"velmora\" is missing from the app bundle");
        objc::send(image.get(), UIImageView::sel::setImage, picture.get());
        UINavigationController* navigation = self->navigationController();
        CGFloat y = navigation ? CGRectGetMaxY(navigation->navigationBar()->frame()) : 0;
        CGRect f = image->frame();
        image->setFrame(CGRectMake(f.origin.x, y, f.size.width, f.size.height));
        self->integrationView()->insertSubviewBelowSubview(image, table);
        Ref<UIView> header = objc::init(UIView::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 0, kHugeHeight));
        header->setBackgroundColor(UIColor::clearColor());
        objc::send(table.get(), UITableView::sel::setTableHeaderView, header.get());
    }
};

OBJC_IMPLEMENTATION(HugeHeaderTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}

UIButton* FABTableViewController::floatingButton() {
    if (!floatingButton_) {
        floatingButton_ = tables::makeView<UIButton>();  // of the custom type
        floatingButton_->setBackgroundImage(UIImage::systemImageNamed("plus.circle.fill"_ns), UIControlStateNormal);
        floatingButton_->setTintColor(UIColor::redColor());
    }
    return floatingButton_.get();
}

UITextView* FABTableViewController::tooltip() {
    if (!tooltip_) {
        tooltip_ = tables::makeView<UITextView>();
        tooltip_->setBackgroundColor(UIColor::systemGray6Color());
        objc::send(tooltip_.get(), UITextView::sel::setTextAlignment, 1L);  // centred
        tooltip_->setText("You can tap anywhere!"_ns);
        tooltip_->setEditable(false);
        CALayer* layer = tooltip_->layer();
        layer->setCornerRadius(12);
        layer->setShadowRadius(5);
        Ref<CGColor> shadow = UIColor::systemBackgroundColor()->CGColor();
        layer->setShadowColor(shadow.get());
    }
    return tooltip_.get();
}

struct FABTableViewController::Impl {
    static void viewDidLoad(FAB* self) {
        objc::sendSuper(self, FAB::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        UILayoutGuide* safe = root->safeAreaLayoutGuide();
        UIButton* button = self->floatingButton();
        root->addSubview(button);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        tables::activate(NSArray::of(button->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor(), -20),
                                                            button->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -20),
                                                            button->heightAnchor()->constraintEqualToConstant(60),
                                                            button->widthAnchor()->constraintEqualToConstant(60)));
        UITextView* tooltip = self->tooltip();
        root->addSubview(tooltip);
        tooltip->setTranslatesAutoresizingMaskIntoConstraints(false);
        tables::activate(NSArray::of(tooltip->topAnchor()->constraintEqualToAnchor(safe->topAnchor(), 75),
                                                            tooltip->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor(), -20),
                                                            tooltip->heightAnchor()->constraintEqualToConstant(30),
                                                            tooltip->widthAnchor()->constraintEqualToConstant(180)));
    }
};

OBJC_IMPLEMENTATION(FABTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
