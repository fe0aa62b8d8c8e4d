#include "Tables/HeadersFootersTableViewController.h"

#include <algorithm>

#include "Foundation/NSValue.h"
#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

namespace {
using HF = HeadersFootersTableViewController;
using T = UITableView::sel;
constexpr CGFloat kHeaderHeight = 70, kFooterHeight = 20;

void setColors(CAGradientLayer* layer, std::initializer_list<std::pair<Ref<UIColor>, CGFloat>> colors) {
    Ref<NSMutableArray> out = NSMutableArray::array();
    for (const auto& [color, alpha] : colors) out->addObject(color->colorWithAlphaComponent(alpha)->CGColor());
    layer->setColors(out);
}
}  // namespace

struct HeadersFootersTableViewController::Impl {
    static void viewDidLoad(HF* self) {
        objc::sendSuper(self, HF::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        objc::send(table.get(), T::setSectionHeaderHeight, kHeaderHeight);
        objc::send(table.get(), T::setSectionFooterHeight, kFooterHeight);
    }
    static Ref<NSString> tableView_titleForHeaderInSection(HF*, UITableView*, long) { return nullptr; }
    static Ref<UIView> tableView_viewForHeaderInSection(HF* self, UITableView* table, long section) {
        Ref<UITableViewHeaderFooterView> view = tables::dequeueHeaderFooter(table, TableViewHeader::reuseIdentifier());
        auto* header = objc::dyn<TableViewHeader>(view.get());
        if (!header) return nullptr;
        header->label()->setText(NSStr(PeriodicTable::titleOfPeriod(section)));
        return view;
    }
    static Ref<UIView> tableView_viewForFooterInSection(HF* self, UITableView* table, long section) {
        Ref<UITableViewHeaderFooterView> view = tables::dequeueHeaderFooter(table, TableViewFooter::reuseIdentifier());
        auto* footer = objc::dyn<TableViewFooter>(view.get());
        if (!footer) return nullptr;
        footer->label()->setText(NSStr(self->periodicTable().subtitleOfPeriod(section)));
        return view;
    }
};

OBJC_IMPLEMENTATION(HeadersFootersTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::tableView_titleForHeaderInSection>(T::tableView_titleForHeaderInSection),
        objc::method<&Impl::tableView_viewForHeaderInSection>(T::tableView_viewForHeaderInSection),
        objc::method<&Impl::tableView_viewForFooterInSection>(T::tableView_viewForFooterInSection),
    });
    tables::adoptDelegate(cls);
}

namespace {
using BG = BackgroundViewTableViewController;
// The key of the gradient view a cell keeps (an associated object of the cell).
const char kCellGradientKey = 0;
}  // namespace

struct BackgroundViewTableViewController::Impl {
    static void viewDidLoad(BG* self) {
        objc::sendSuper(self, BG::class_(), UIViewController::sel::viewDidLoad);
        Ref<UIImage> image = UIImage::imageNamed("velmora"_ns);
        if (!image) tables::fatalError("the image \"velmora\" is missing from the app bundle");
        Ref<UIImageView> imageView = objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, image.get());
        imageView->setContentMode(UIViewContentModeScaleAspectFill);
        Ref<GradientView> gradient = GradientView::inContainer(imageView.get());
        CAGradientLayer* layer = gradient->gradientLayer();
        setColors(layer, {{UIColor::yellowColor(), 0.6}, {UIColor::blackColor(), 0.5}});
        layer->setType(kCAGradientLayerConic);
        Ref<UITableView> table = self->tableView();
        objc::send(table.get(), T::setBackgroundView, static_cast<UIView*>(imageView.get()));
        Ref<UILabel> label = tables::makeView<UILabel>();
        label->setText("Black Jaguar"_ns);
        label->setTextColor(UIColor::whiteColor());
        table->addSubview(label);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        tables::activate(NSArray::of(label->centerXAnchor()->constraintEqualToAnchor(table->centerXAnchor())));
        tables::activate(NSArray::of(label->centerYAnchor()->constraintEqualToAnchor(table->centerYAnchor())));
    }
    static long numberOfSectionsInTableView(BG* self, UITableView* table) {
        long inherited = objc::sendSuper(self, BG::class_(), T::numberOfSectionsInTableView, table);
        return std::min(inherited, 1L);
    }
    static long tableView_numberOfRowsInSection(BG* self, UITableView* table, long section) {
        long inherited = objc::sendSuper(self, BG::class_(), T::tableView_numberOfRowsInSection, table, section);
        return std::min(inherited, 2L);
    }
    // The inherited cell under the cell's one gradient view, which every configuration sets in full.
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(BG* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = objc::sendSuper(self, BG::class_(), T::tableView_cellForRowAtIndexPath, table, path);
        Ref<GradientView> gradient = objc::ref_cast<GradientView>(objc::objc_getAssociatedObject(cell.get(), &kCellGradientKey));
        if (!gradient) {
            gradient = GradientView::inContainer(cell.get());
            objc::objc_setAssociatedObject(cell.get(), &kCellGradientKey, gradient.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
        CAGradientLayer* layer = gradient->gradientLayer();
        if (path->row() == 0) {
            setColors(layer, {{UIColor::yellowColor(), 0.9},
                                       {UIColor::redColor(), 0.8},
                                       {UIColor::greenColor(), 0.75},
                                       {UIColor::blueColor(), 0.7},
                                       {UIColor::purpleColor(), 0.6},
                                       {UIColor::blackColor(), 0.1}});
            Ref<NSArray> locations = NSArray::of(NSDouble(0), NSDouble(0.2), NSDouble(0.3), NSDouble(0.4), NSDouble(0.5), NSDouble(0.6));
            layer->setLocations(locations);
            layer->setType(kCAGradientLayerAxial);
            layer->setStartPoint(CGPointMake(0.5, 0));
            layer->setEndPoint(CGPointMake(0.5, 1));
        } else {
            layer->setLocations(nullptr);
            layer->setStartPoint(CGPointMake(0.2, 0.4));
            layer->setEndPoint(CGPointMake(0.6, 0.8));
            setColors(layer, {{UIColor::blueColor(), 0.7}, {UIColor::redColor(), 0.3}});
            layer->setType(kCAGradientLayerRadial);
        }
        return cell;
    }
};

OBJC_IMPLEMENTATION(BackgroundViewTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::numberOfSectionsInTableView>(T::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
    });
}

namespace {
using MG = MarginsTableViewViewController;
constexpr CGFloat kMargin = 20, kSeparatorStep = 4;
}  // namespace

struct MarginsTableViewViewController::Impl {
    static void viewDidLoad(MG* self) {
        objc::sendSuper(self, MG::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self, sel::addMargins);
    }
    static void addMargins(MG* self) {
        UIView* root = self->view();
        root->setLayoutMargins(UIEdgeInsetsMake(kMargin, kMargin, 0, 0));
        Ref<UITableView> table = self->tableView();
        table->setTranslatesAutoresizingMaskIntoConstraints(false);
        UILayoutGuide* guide = root->layoutMarginsGuide();
        tables::activate(NSArray::of(table->leadingAnchor()->constraintEqualToAnchor(guide->leadingAnchor()),
                                                            table->trailingAnchor()->constraintEqualToAnchor(guide->trailingAnchor()),
                                                            table->topAnchor()->constraintEqualToAnchor(guide->topAnchor()),
                                                            table->bottomAnchor()->constraintEqualToAnchor(guide->bottomAnchor(), -kMargin)));
    }
    static void tableView_willDisplayCell_forRowAtIndexPath(MG*, UITableView*, UITableViewCell* cell, NSIndexPath* path) {
        UIEdgeInsets inset = objc::send(cell, UITableViewCell::sel::separatorInset);
        inset.left = kSeparatorStep * CGFloat(path->row());
        objc::send(cell, UITableViewCell::sel::setSeparatorInset, inset);
    }
};

OBJC_IMPLEMENTATION(MarginsTableViewViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        OBJC_METHOD(addMargins),
        objc::method<&Impl::tableView_willDisplayCell_forRowAtIndexPath>(T::tableView_willDisplayCell_forRowAtIndexPath),
    });
}
