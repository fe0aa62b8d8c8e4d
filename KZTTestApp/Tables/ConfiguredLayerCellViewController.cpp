/*
 * Puts a drop shadow on one of two layers of a cell that may be reused between rows. The
 * controller registers the cell class, dequeues a cell for each row and tells it which layer to
 * use. The cell builds its subview in commonInit, whichever initialiser made it, and treats the
 * shadow as state that can be set again and again. The choice travels through a selector as a
 * plain long, so the enum is converted by the caller and compared as a number inside.
 */
#include "Tables/ConfiguredLayerCellViewController.h"

#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"

namespace {
using Cell = CellWithConfiguredLayer;
using T = UITableView::sel;
constexpr long kLayerCellRows = 3;
constexpr CGFloat kRowHeight = 80, kInset = 8;

// Opacity 0 is what hides the shadow. Offset, radius and colour return to CALayer's starting
// values, so nothing of an earlier configuration is left behind.
void clearShadow(CALayer* layer) {
    layer->setShadowOpacity(0);
    layer->setShadowOffset(CGSizeMake(0, -3));
    layer->setShadowRadius(3);
    Ref<CGColor> black = UIColor::blackColor()->CGColor();
    layer->setShadowColor(black.get());
}
}  // namespace

struct CellWithConfiguredLayer::Impl {
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(Cell* self, long style, NSString* identifier) {
        Ref<UITableViewCell> me = objc::sendSuper(self, Cell::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
        // Skipped when the superclass initialiser returns null, so no subview is built for a
        // failed cell.
        if (me) objc::send(self, sel::commonInit);
        return me;
    }
    static Ref<UIView> initWithCoder(Cell* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, Cell::class_(), UIView::sel::initWithCoder, coder);
        if (me) objc::send(self, sel::commonInit);
        return me;
    }
    // Meant to run once per cell, since each run adds another blue view with its own four
    // constraints.
    static void commonInit(Cell* self) {
        self->viewWithBackground_ = kzt::makeView<UIView>();
        UIView* view = self->viewWithBackground_.get();
        view->setBackgroundColor(UIColor::systemBlueColor());
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        UIView* content = self->contentView();
        content->addSubview(view);
        // Bottom and trailing take a negative constant because a positive one would push the view
        // past the content view's edge. In a content view 80 points high the blue view gets 80 - 8
        // - 8 = 64.
        kzt::activate(NSArray::of(view->topAnchor()->constraintEqualToAnchor(content->topAnchor(), kInset),
                                  view->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor(), -kInset),
                                  view->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor(), kInset),
                                  view->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor(), -kInset)));
    }
    static void configureShadowOn(Cell* self, long on) {
        // What an earlier row set goes first: both shadows and the cell's background.
        clearShadow(self->layer());
        clearShadow(self->contentView()->layer());
        self->setBackgroundColor(UIColor::systemBackgroundColor());
        CALayer* layer = nullptr;
        // Only the value of View::cell, 1, selects the cell's own layer; contentView, 0, takes the
        // other branch, as would any other number.
        if (on == static_cast<long>(View::cell)) {
            layer = self->layer();
            self->setBackgroundColor(UIColor::systemMintColor());
        } else {
            layer = self->contentView()->layer();
        }
        layer->setShadowOffset(CGSizeMake(10, 10));
        Ref<CGColor> black = UIColor::blackColor()->CGColor();
        layer->setShadowColor(black.get());
        layer->setShadowRadius(5);
        layer->setShadowOpacity(0.3f);
    }
};

OBJC_IMPLEMENTATION(CellWithConfiguredLayer) {
    // commonInit and configureShadowOn are sent as messages, so they need entries here just as the
    // overridden initialisers do.
    objc::methods(cls, {
        objc::method<&Impl::initWithStyle_reuseIdentifier>(UITableViewCell::sel::initWithStyle_reuseIdentifier),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(commonInit),
        OBJC_METHOD(configureShadowOn),
    });
}

struct ConfiguredLayerCellViewController::Impl {
    static void viewDidLoad(ConfiguredLayerCellViewController* self) {
        objc::sendSuper(self, ConfiguredLayerCellViewController::class_(), UIViewController::sel::viewDidLoad);
        Ref<UITableView> table = self->tableView();
        // Must come before the first dequeue. It ties the identifier to the class, which is what
        // the cast to Cell in the cell method relies on.
        kzt::registerCell(table.get(), Cell::class_(), Cell::reuseIdentifier());
    }
    static long tableView_numberOfRowsInSection(ConfiguredLayerCellViewController*, UITableView*, long) { return kLayerCellRows; }
    static CGFloat tableView_heightForRowAtIndexPath(ConfiguredLayerCellViewController*, UITableView*, NSIndexPath*) { return kRowHeight; }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(ConfiguredLayerCellViewController*, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, Cell::reuseIdentifier(), path);
        Cell* configured = objc::checked_cast<Cell>(cell.get());
        configured->configureShadow(path->row() == 0 ? Cell::View::cell : Cell::View::contentView);
        return cell;
    }
};

OBJC_IMPLEMENTATION(ConfiguredLayerCellViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_heightForRowAtIndexPath>(T::tableView_heightForRowAtIndexPath),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
    });
}
