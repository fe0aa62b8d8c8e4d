/*
 * Builds a screen of shape and gradient layers in two steps. The initialisers create the five
 * views, viewDidLoad places them with constraints, and it then sends addMultipleLayers, which
 * fills the container and the strip with layers. The views follow Auto Layout, but the layers are
 * placed with constant coordinates in their host layer, so they can be added before the first
 * layout pass and do not adapt to a changed size.
 */
#include "Foundation/NSKeyedArchiver.h"
#include "Layers/ShapeLayerViewController.h"

#include "Foundation/NSValue.h"
#include "Common/ScreenSupport.h"
#include "QuartzCore/CAShapeLayer.h"
#include "UIKit/UILayoutGuide.h"

namespace {

Ref<CAShapeLayer> shapeLayer(const Ref<CGPath>& path) {
    Ref<CAShapeLayer> layer = CAShapeLayer::layer();
    layer->setPath(path.get());
    return layer;
}

Ref<CAShapeLayer> shapeLayer(const Ref<UIBezierPath>& path) { return shapeLayer(path->CGPath()); }

void setStroke(CAShapeLayer* layer, const Ref<UIColor>& color) {
    Ref<CGColor> cg = color->CGColor();
    layer->setStrokeColor(cg.get());
}

void setFill(CAShapeLayer* layer, const Ref<UIColor>& color) {
    // A null colour becomes a null fill, which means no fill at all. That differs from not calling
    // this function, which leaves a shape layer's default opaque black.
    Ref<CGColor> cg = color ? color->CGColor() : nullptr;
    layer->setFillColor(cg.get());
}

// A translucent gradient from (0.5, 0.6) to (0.6, 0.7) over the frame.
Ref<CAGradientLayer> gradient(const Ref<UIColor>& from, const Ref<UIColor>& to, CGRect frame) {
    Ref<CAGradientLayer> layer = CAGradientLayer::layer();
    Ref<NSArray> colors = NSArray::of(from->colorWithAlphaComponent(0.5)->CGColor(), to->colorWithAlphaComponent(0.7)->CGColor());
    layer->setColors(colors.get());
    // The points are fractions of the layer's size. In a 200 x 225 frame the colours blend between
    // (100, 135) and (120, 157.5); before and beyond that band each end colour continues
    // unchanged.
    layer->setStartPoint({0.5, 0.6});
    layer->setEndPoint({0.6, 0.7});
    Ref<NSArray> locations = NSArray::of(NSNumber::numberWithDouble(0), NSNumber::numberWithDouble(1));
    layer->setLocations(locations.get());
    layer->setFrame(frame);
    return layer;
}

}  // namespace

struct ShapeLayerViewController::Impl {
    using VC = ShapeLayerViewController;
    // Runs before the base initialiser in both paths, so the accessors, which return plain
    // pointers, have views to give by the time viewDidLoad reads them.
    static void makeViews(VC* self) {
        self->containerView_ = UIView::alloc()->initWithFrame(CGRectZero);
        self->containerView_->setBackgroundColor(UIColor::clearColor());
        self->birdyShapeView_ = objc::ref_cast<ShapeView>(ShapeView::alloc()->initWithFrame(CGRectZero));
        self->gradientLayerContainerView_ = UIView::alloc()->initWithFrame(CGRectZero);
        self->gradientLayerView_ = UIView::alloc()->initWithFrame(CGRectZero);
        self->unsupportedSublayersView_ =
            objc::ref_cast<UnsupportedLayerSublayersView>(UnsupportedLayerSublayersView::alloc()->initWithFrame(CGRectZero));
    }
    static Ref<UIViewController> initWithCoder(VC* self, NSCoder* coder) {
        makeViews(self);
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static Ref<UIViewController> initWithNibName_bundle(VC* self, NSString* nib, NSBundle* bundle) {
        makeViews(self);
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }

    static void viewDidLoad(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        UIView* container = self->containerView();
        // Each view goes through addConstrained before its constraints are activated, since
        // constraints between two views need a common ancestor.
        kzt::addConstrained(root, container);
        kzt::activate({container->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
                       container->topAnchor()->constraintEqualToAnchor(root->layoutMarginsGuide()->topAnchor(), 20),
                       container->widthAnchor()->constraintEqualToConstant(200),
                       container->heightAnchor()->constraintEqualToConstant(200)});
        UIView* bird = self->birdyShapeView();
        kzt::addConstrained(root, bird);
        // The distance is measured from the container's bottom margin, not its edge: with the
        // default margins of 8, the bird starts at 200 - 8 + 50 = 242 points below the container's
        // top.
        kzt::activate({bird->centerXAnchor()->constraintEqualToAnchor(container->centerXAnchor()),
                       bird->topAnchor()->constraintEqualToAnchor(container->layoutMarginsGuide()->bottomAnchor(), 50),
                       bird->widthAnchor()->constraintEqualToConstant(250),
                       bird->heightAnchor()->constraintEqualToConstant(250)});
        UIView* strip = self->gradientLayerContainerView();
        kzt::addConstrained(root, strip);
        kzt::activate({strip->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
                       strip->topAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->topAnchor()),
                       strip->widthAnchor()->constraintEqualToConstant(300),
                       strip->heightAnchor()->constraintEqualToConstant(20)});
        UIView* stripContent = self->gradientLayerView();
        kzt::addConstrained(strip, stripContent);
        kzt::activate({stripContent->leadingAnchor()->constraintEqualToAnchor(strip->leadingAnchor()),
                       stripContent->trailingAnchor()->constraintEqualToAnchor(strip->trailingAnchor()),
                       stripContent->topAnchor()->constraintEqualToAnchor(strip->topAnchor()),
                       stripContent->bottomAnchor()->constraintEqualToAnchor(strip->bottomAnchor())});
        UIView* sublayers = self->unsupportedSublayersView();
        kzt::addConstrained(root, sublayers);
        // Height comes from the strip's top and bottom, so this view is 20 points high; only its
        // width is its own.
        kzt::activate({sublayers->leadingAnchor()->constraintEqualToAnchor(strip->trailingAnchor()),
                       sublayers->bottomAnchor()->constraintEqualToAnchor(strip->bottomAnchor()),
                       sublayers->topAnchor()->constraintEqualToAnchor(strip->topAnchor()),
                       sublayers->widthAnchor()->constraintEqualToConstant(50)});
        objc::send(self, sel::addMultipleLayers);
    }

    // Makes new layers on each call and removes none, so a second call would stack another full
    // set on the first.
    static void addMultipleLayers(VC* self) {
        Ref<UIBezierPath> square = UIBezierPath::bezierPath();
        square->moveToPoint({0, 0});
        // The last point returns to the start, which draws the fourth side; the path is not closed
        // otherwise.
        for (CGPoint p : {CGPoint{200, 0}, CGPoint{200, 200}, CGPoint{0, 200}, CGPoint{0, 0}}) square->addLineToPoint(p);
        Ref<UIBezierPath> triangle = UIBezierPath::bezierPath();
        triangle->moveToPoint({0, 200});
        for (CGPoint p : {CGPoint{100, 0}, CGPoint{200, 200}, CGPoint{0, 200}}) triangle->addLineToPoint(p);
        // The dashed circle and the ring share one path.
        Ref<CGPath> circle = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(50, 100, 100, 100))->CGPath();

        Ref<CAShapeLayer> squareLayer = shapeLayer(square);
        setStroke(squareLayer.get(), UIColor::blackColor());
        setFill(squareLayer.get(), UIColor::orangeColor());
        // A stroke is centred on its path, so half of the 3 points falls outside: the outline
        // reaches from -1.5 to 201.5.
        squareLayer->setLineWidth(3);

        Ref<CAShapeLayer> triangleLayer = shapeLayer(triangle);
        setStroke(triangleLayer.get(), UIColor::redColor());
        triangleLayer->setAllowsEdgeAntialiasing(true);
        triangleLayer->setLineWidth(3);

        Ref<CAShapeLayer> dashedLayer = shapeLayer(circle);
        setFill(dashedLayer.get(), UIColor::greenColor());
        dashedLayer->setLineWidth(3);
        // Painted and blank lengths alternate: 1.5 on, 2 off, 1 on, 3 off. One round takes 7.5
        // points, so the circle's circumference of about 314 holds nearly 42 of them.
        Ref<NSArray> dashes = NSArray::of(NSNumber::numberWithDouble(1.5), NSNumber::numberWithDouble(2),
                                          NSNumber::numberWithDouble(1), NSNumber::numberWithDouble(3));
        dashedLayer->setLineDashPattern(dashes.get());
        setStroke(dashedLayer.get(), UIColor::blackColor());

        Ref<CAShapeLayer> ringLayer = shapeLayer(circle);
        setFill(ringLayer.get(), nullptr);
        ringLayer->setLineWidth(5);
        setStroke(ringLayer.get(), UIColor::systemPinkColor());
        // The layer has no bounds, so its position is where the path's origin lands. The circle's
        // centre at (100, 150) in the path therefore appears at (140, 500) in the container.
        ringLayer->setPosition({40, 350});

        Ref<CAGradientLayer> first = gradient(UIColor::blueColor(), UIColor::cyanColor(), CGRectMake(0, 225, 200, 225));
        Ref<CAGradientLayer> second = gradient(UIColor::redColor(), UIColor::purpleColor(), CGRectMake(0, 450, 200, 225));
        // The mask is placed in the coordinates of the layer it masks. Its centre (50, 60) falls
        // at (50, 510) in the container, as the second gradient starts at y 450. The default black
        // fill is opaque, which is what lets the gradient through.
        Ref<CAShapeLayer> mask = shapeLayer(UIBezierPath::bezierPathWithOvalInRect(CGRectMake(10, 20, 80, 80)));
        second->setMask(mask.get());

        CALayer* container = self->containerView()->layer();
        container->addSublayer(squareLayer.get());
        // Each insertion names the layer added just before it, which must already be in the
        // container; changing the order of these calls changes what covers what.
        container->insertSublayerAbove(triangleLayer.get(), squareLayer.get());
        container->insertSublayerAbove(dashedLayer.get(), triangleLayer.get());
        container->insertSublayerAbove(ringLayer.get(), dashedLayer.get());
        container->insertSublayerAbove(first.get(), ringLayer.get());
        container->insertSublayerAbove(second.get(), first.get());

        Ref<CAGradientLayer> strip = CAGradientLayer::layer();
        Ref<UIColor> green = UIColor::greenColor();
        // Both ends are the same green, so only the opacity runs from 0 to 1 and the hue stays
        // put.
        Ref<NSArray> stripColors = NSArray::of(green->colorWithAlphaComponent(0)->CGColor(), green->colorWithAlphaComponent(1)->CGColor());
        strip->setColors(stripColors.get());
        strip->setStartPoint({0, 0.5});
        strip->setEndPoint({1, 0.5});
        strip->setBounds(CGRectMake(0, 0, 300, 20));
        // With the default anchor in the middle, this centre and the 300 x 20 bounds put the layer
        // exactly at (0, 0, 300, 20).
        strip->setPosition({150, 10});
        CALayer* stripHost = self->gradientLayerView()->layer();
        // The same centre that the constraints give a view filling the 300 x 20 strip.
        stripHost->setPosition({150, 10});
        stripHost->addSublayer(strip.get());
    }
};

OBJC_IMPLEMENTATION(ShapeLayerViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(viewDidLoad),
        OBJC_METHOD(addMultipleLayers),
    });
}
