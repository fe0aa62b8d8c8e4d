/*
 * Narrows an inherited table to a small sample and adds gradients to its background and cells.
 * viewDidLoad builds the backdrop, while the data source methods first ask the superclass and then
 * cap or decorate its answer, so the cells' own content stays the superclass's business. A cell's
 * gradient view is stored on the cell itself as an associated object and so follows it through
 * reuse. Each pass through the cell method finds or makes that view, then sets its layer again.
 */
#include "Tables/BackgroundViewTableViewController.h"

#include <algorithm>

#include "Foundation/NSValue.h"
#include "Tables/GradientView.h"
#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

namespace {
using BG = BackgroundViewTableViewController;
using T = UITableView::sel;

// Each opacity takes the place of its colour's own alpha, and list order becomes gradient order.
// Locations pair with colours by position, so a caller that changes the number of colours must
// settle the locations too.
void setColors(CAGradientLayer* layer, std::initializer_list<std::pair<Ref<UIColor>, CGFloat>> colors) {
    Ref<NSMutableArray> out = NSMutableArray::array();
    for (const auto& [color, alpha] : colors) out->addObject(color->colorWithAlphaComponent(alpha)->CGColor());
    layer->setColors(out);
}

// The key of the gradient view a cell keeps (an associated object of the cell).
const char kCellGradientKey = 0;
}  // namespace

struct BackgroundViewTableViewController::Impl {
    static void viewDidLoad(BG* self) {
        objc::sendSuper(self, BG::class_(), UIViewController::sel::viewDidLoad);
        Ref<UIImage> image = UIImage::imageNamed("velmora"_ns);
        if (!image) kzt::fatalError("the image \"velmora\" is missing from the app bundle");
        Ref<UIImageView> imageView = objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage, image.get());
        imageView->setContentMode(UIViewContentModeScaleAspectFill);
        // The gradient goes into the image view, not the table, so handing over the image view as
        // background view brings both along.
        Ref<GradientView> gradient = GradientView::inContainer(imageView.get());
        CAGradientLayer* layer = gradient->gradientLayer();
        setColors(layer, {{UIColor::yellowColor(), 0.6}, {UIColor::blackColor(), 0.5}});
        layer->setType(kCAGradientLayerConic);
        Ref<UITableView> table = self->tableView();
        objc::send(table.get(), T::setBackgroundView, static_cast<UIView*>(imageView.get()));
        Ref<UILabel> label = kzt::makeView<UILabel>();
        label->setText("Black Jaguar"_ns);
        label->setTextColor(UIColor::whiteColor());
        table->addSubview(label);
        // Left on, the autoresizing mask would become constraints that compete with the two
        // centring ones below.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate(NSArray::of(label->centerXAnchor()->constraintEqualToAnchor(table->centerXAnchor())));
        kzt::activate(NSArray::of(label->centerYAnchor()->constraintEqualToAnchor(table->centerYAnchor())));
    }
    static long numberOfSectionsInTableView(BG* self, UITableView* table) {
        long inherited = objc::sendSuper(self, BG::class_(), T::numberOfSectionsInTableView, table);
        // Caps without inventing data: an inherited 7 becomes 1, and an inherited 0 stays 0.
        return std::min(inherited, 1L);
    }
    static long tableView_numberOfRowsInSection(BG* self, UITableView* table, long section) {
        long inherited = objc::sendSuper(self, BG::class_(), T::tableView_numberOfRowsInSection, table, section);
        return std::min(inherited, 2L);
    }
    // The inherited cell under the cell's one gradient view, which every configuration sets in full.
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(BG* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = objc::sendSuper(self, BG::class_(), T::tableView_cellForRowAtIndexPath, table, path);
        // The key is the address of kCellGradientKey, not its value. A new cell has nothing
        // stored; a reused one gives back its earlier view, so gradient views do not pile up.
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
            // Six stops for six colours: yellow at 0, red at 0.2, and so on to black at 0.6, which
            // then continues to the bottom edge.
            Ref<NSArray> locations = NSArray::of(NSDouble(0), NSDouble(0.2), NSDouble(0.3), NSDouble(0.4), NSDouble(0.5), NSDouble(0.6));
            layer->setLocations(locations);
            layer->setType(kCAGradientLayerAxial);
            layer->setStartPoint(CGPointMake(0.5, 0));
            layer->setEndPoint(CGPointMake(0.5, 1));
        } else {
            // A reused cell may still hold the six stops of row 0, which do not fit two colours.
            // Null clears them, and the layer spreads its colours evenly.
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
