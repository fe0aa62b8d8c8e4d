/*
 * Shows a one-row table whose cell is filled by a view that adds two text layers to itself while
 * drawing. The controller registers the cell class, the table creates the cell through
 * initWithStyle_reuseIdentifier, and the cell pins the drawing view to its content view. The
 * layers are placed from the window's size, which is why the work waits for drawRect, when the
 * view is normally in a window, and the last size used is remembered between draws.
 */
#include "Layers/CreateLayerInDrawRectViewController.h"

#include <cmath>

#include "Common/ScreenSupport.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSKeyedArchiver.h"
#include "QuartzCore/CATextLayer.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

struct CreateLayerInDrawRectView::Impl {
    using V = CreateLayerInDrawRectView;
    // Shared by both initialisers, so that the view has the same metrics whether it is made in
    // code or decoded.
    static void reset(V* self) {
        self->distanceBetweenLayers_ = 30;
        self->layerWidth_ = 20;
        self->layerHeight_ = 20;
        self->layerFontSize_ = 15;
        self->magicCoefficient_ = 10;
        // A zero size stands for "no layers placed yet" and lets the first setupLayers call
        // through.
        self->currentWindowSize_ = CGSizeMake(0, 0);
    }
    static Ref<UIView> initWithFrame(V* self, CGRect frame) {
        reset(self);
        return objc::sendSuper(self, V::class_(), UIView::sel::initWithFrame, frame);
    }
    static Ref<UIView> initWithCoder(V* self, NSCoder* coder) {
        reset(self);
        return objc::sendSuper(self, V::class_(), UIView::sel::initWithCoder, coder);
    }
    static Ref<CATextLayer> letter(V* self, NSString* text, const Ref<UIColor>& color) {
        Ref<CATextLayer> layer = CATextLayer::layer();
        layer->setString(text);
        Ref<CGColor> fg = color->CGColor();
        layer->setForegroundColor(fg.get());
        Ref<CGColor> clear = UIColor::clearColor()->CGColor();
        layer->setBackgroundColor(clear.get());
        layer->setFontSize(self->layerFontSize_);
        // A text layer made by hand starts with a scale of 1, which would look blurred on a Retina
        // screen.
        layer->setContentsScale(UIScreen::mainScreen()->scale());
        return layer;
    }
    static void setupLayers(V* self) {
        UIWindow* window = self->window();
        CGSize size = window ? window->frame().size : CGSizeMake(0, 0);
        CGSize& current = self->currentWindowSize_;
        bool zero = current.width == 0 && current.height == 0;
        // drawRect can run many times; a draw at the same non-zero window size stops here and adds
        // no further layers.
        if (!zero && current.width == size.width && current.height == size.height) return;
        current = size;
        CGFloat W = size.width, H = size.height;
        Ref<CATextLayer> a = letter(self, "A"_ns, UIColor::systemRedColor());
        // With a 400 x 800 window and a coefficient of 10, x is 40 + 80 = 120 and y is 40, so A's
        // frame is (120, 40, 20, 20).
        CGFloat xA = W / self->magicCoefficient_ + H / self->magicCoefficient_;
        CGFloat y = std::trunc(W / self->magicCoefficient_);
        a->setFrame(CGRectMake(std::trunc(xA), y, CGFloat(self->layerWidth_), CGFloat(self->layerHeight_)));
        self->layer()->addSublayer(a.get());
        // Replaces the starting distance before B is placed. In the same 400 x 800 window it
        // becomes 80, so B starts at 140 + 80 = 220, level with A.
        self->distanceBetweenLayers_ = H / self->magicCoefficient_;
        Ref<CATextLayer> b = letter(self, "B"_ns, UIColor::systemBlueColor());
        CGFloat xB = std::trunc(CGRectGetMaxX(a->frame()) + self->distanceBetweenLayers_);
        b->setFrame(CGRectMake(xB, y, CGFloat(self->layerWidth_), CGFloat(self->layerHeight_)));
        self->layer()->addSublayer(b.get());
    }
    static void drawRect(V* self, CGRect rect) {
        // The dirty rectangle only goes to the superclass; the layers' positions do not depend on
        // it.
        objc::sendSuper(self, V::class_(), UIView::sel::drawRect, rect);
        setupLayers(self);
    }
};

OBJC_IMPLEMENTATION(CreateLayerInDrawRectView) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

struct CustomDrawingCell::Impl {
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(CustomDrawingCell* self, long style, NSString* identifier) {
        // Made before the superclass's initialiser runs, so the view already exists if that call
        // reaches the cell's accessor. The zero frame is enough because the constraints below set
        // the size.
        self->createLayerInDrawRectView_ =
            objc::ref_cast<CreateLayerInDrawRectView>(CreateLayerInDrawRectView::alloc()->initWithFrame(CGRectZero));
        Ref<UITableViewCell> me =
            objc::sendSuper(self, CustomDrawingCell::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
        // An initialiser may return another object than self, so the set-up continues on the
        // returned one; if it is not a CustomDrawingCell it is handed back without the drawing
        // view.
        auto* cell = objc::dyn<CustomDrawingCell>(me.get());
        if (!cell) return me;
        UIView* content = cell->contentView();
        UIView* drawing = cell->createLayerInDrawRectView();
        // Otherwise the zero frame would be turned into constraints of its own that conflict with
        // the four below.
        drawing->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Must come before the constraints are activated, since both views need a common ancestor
        // by then.
        content->addSubview(drawing);
        kzt::activate({drawing->topAnchor()->constraintEqualToAnchor(content->topAnchor()),
                       drawing->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor()),
                       drawing->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor()),
                       drawing->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor())});
        return me;
    }
    // The cell can only be made in code; decoding one from an archive or storyboard ends the
    // program.
    [[noreturn]] static Ref<UIView> initWithCoder(CustomDrawingCell*, NSCoder*) {
        kzt::fatalError("init(coder:) has not been implemented");
    }
};

OBJC_IMPLEMENTATION(CustomDrawingCell) {
    objc::methods(cls, {
        OBJC_METHOD(initWithStyle_reuseIdentifier),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
    });
}

struct CreateLayerInDrawRectViewController::Impl {
    using VC = CreateLayerInDrawRectViewController;
    using TV = UITableView::sel;
    static UITableView* tableView(VC* self) {
        // Made on first use, with the root's bounds at that moment; the flexible mask set in
        // viewDidLoad makes it follow later size changes.
        if (!self->tableView_) self->tableView_ = UITableView::make(self->view()->bounds(), UITableViewStylePlain);
        return self->tableView_.get();
    }
    static void viewDidLoad(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLoad);
        UITableView* table = self->tableView();
        table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        self->view()->addSubview(table);
        // The table refers to its data source and delegate weakly, so the controller owning the
        // table makes no retain cycle.
        table->setDataSource(static_cast<id>(self));
        table->setDelegate(static_cast<id>(self));
        self->setTitle("Layer in drawRect"_ns);
        // Has to happen before the first row is asked for, and the identifier must equal the one
        // used in the cell method, because dequeuing for an index path raises an exception for an
        // unregistered identifier.
        table->registerClassForCellReuseIdentifier(CustomDrawingCell::class_(), "Cell"_ns);
        // An empty footer keeps a plain table from drawing separator lines for blank rows below
        // the last one.
        Ref<UIView> footer = UIView::alloc()->initWithFrame(CGRectZero);
        objc::send(table, TV::setTableFooterView, footer.get());
    }
    static long tableView_numberOfRowsInSection(VC*, UITableView*, long) { return 1; }
    // Also sets the drawing view's height, as that view is pinned to all four edges of the cell's
    // content view.
    static CGFloat tableView_heightForRowAtIndexPath(VC*, UITableView*, NSIndexPath*) { return 100; }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(VC*, UITableView* table, NSIndexPath* path) {
        return objc::send(table, TV::dequeueReusableCellWithIdentifier_forIndexPath, "Cell"_ns, path);
    }
};

OBJC_IMPLEMENTATION(CreateLayerInDrawRectViewController) {
    using TV = UITableView::sel;
    // The table finds the data source and delegate methods by selector, so each must be registered
    // under the table's own selector to be called.
    objc::methods(cls, {
        OBJC_METHOD(tableView),
        OBJC_METHOD(viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(TV::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_heightForRowAtIndexPath>(TV::tableView_heightForRowAtIndexPath),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(TV::tableView_cellForRowAtIndexPath),
    });
}
