/*
 * Draws vector outlines by handing paths to Core Animation shape layers, with no drawing code of
 * its own. One view asks for a shape layer as its backing layer and refills that layer's path,
 * colours and line width on each layout pass; the other adds nested layers to its own layer in the
 * same pass. In both, layoutSubviews is the step that moves state into layers, so a colour or
 * outline set on the first view is only stored until layout next runs.
 */
#include "Foundation/NSKeyedArchiver.h"
#include "Layers/ShapeViews.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "QuartzCore/CAShapeLayer.h"

namespace kzt {

// The last curve ends at (0.6904, 0.3615), not at the starting point (0.534, 0.5816), so a fill
// gains a straight closing edge there while a stroke leaves the gap open.
Ref<UIBezierPath> birdPath() {
    Ref<UIBezierPath> p = UIBezierPath::bezierPath();
    p->moveToPoint({0.534, 0.5816});
    // The end point comes first, then the two control points; each curve starts where the one
    // before it ended.
    p->addCurveToPoint({0.1877, 0.088}, {0.534, 0.5816}, {0.2529, 0.4205});
    p->addCurveToPoint({0.9728, 0.8259}, {0.4922, 0.4949}, {1.0968, 0.4148});
    p->addCurveToPoint({0.0397, 0.5431}, {0.7118, 0.5248}, {0.3329, 0.7442});
    p->addCurveToPoint({0.6211, 0.0279}, {0.508, 1.1956}, {1.3042, 0.5345});
    p->addCurveToPoint({0.6904, 0.3615}, {0.7282, 0.2481}, {0.6904, 0.3615});
    return p;
}

}  // namespace kzt

struct ShapeView::Impl {
    // UIKit asks for this class when it makes the view's layer, which is why the cast in
    // layoutSubviews finds a shape layer.
    static Class layerClass(Class) { return CAShapeLayer::class_(); }
    static Ref<UIView> initWithFrame(ShapeView* self, CGRect frame) {
        // Set before the superclass initialiser, so layoutSubviews has a colour to convert however
        // early it runs.
        self->fillColor_ = UIColor::clearColor();
        return objc::sendSuper(self, ShapeView::class_(), UIView::sel::initWithFrame, frame);
    }
    static Ref<UIView> initWithCoder(ShapeView* self, NSCoder* coder) {
        self->fillColor_ = UIColor::clearColor();
        return objc::sendSuper(self, ShapeView::class_(), UIView::sel::initWithCoder, coder);
    }
    static UIColor* fillColor(ShapeView* self) { return self->fillColor_.get(); }
    static void setFillColor(ShapeView* self, UIColor* c) { self->fillColor_ = c; }
    // Setting a null path drops the stored one, and the next read builds the default bird again.
    static UIBezierPath* birdyPath(ShapeView* self) {
        if (!self->birdyPath_) self->birdyPath_ = kzt::birdPath();
        return self->birdyPath_.get();
    }
    static void setBirdyPath(ShapeView* self, UIBezierPath* p) { self->birdyPath_ = p; }
    // The base's layoutSubviews is not called: the view has no subviews of its own to place.
    static void layoutSubviews(ShapeView* self) {
        auto* shape = objc::dyn<CAShapeLayer>(self->layer());
        if (!shape) return;
        CGRect b = self->bounds();
        // The smaller side keeps the outline's proportions: bounds of 200 x 120 give s = 120, so
        // the start point (0.534, 0.5816) lands at (64.08, 69.792).
        CGFloat s = std::min(b.size.width, b.size.height);
        Ref<CGPath> unit = self->birdyPath()->CGPath();
        // The scaling is done on a new path because applyTransform changes its receiver. Scaling
        // the kept outline itself would compound from pass to pass: 120 at first, then 120 x 120.
        Ref<UIBezierPath> shown = UIBezierPath::bezierPathWithCGPath(unit.get());
        shown->applyTransform(CGAffineTransformMakeScale(s, s));
        Ref<CGColor> stroke = UIColor::blackColor()->CGColor();
        shape->setStrokeColor(stroke.get());
        Ref<CGColor> fill = self->fillColor()->CGColor();
        shape->setFillColor(fill.get());
        shape->setLineWidth(2);
        Ref<CGPath> path = shown->CGPath();
        shape->setPath(path.get());
    }
};

OBJC_IMPLEMENTATION(ShapeView) {
    objc::methods(cls, {
        objc::classMethod<&Impl::layerClass>(UIView::sel::layerClass),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(fillColor),
        OBJC_METHOD(setFillColor),
        OBJC_METHOD(birdyPath),
        OBJC_METHOD(setBirdyPath),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

struct UnsupportedLayerSublayersView::Impl {
    static void setupLayers(UnsupportedLayerSublayersView* self) {
        for (int i = 0; i < 3; ++i) {
            Ref<CALayer> custom = objc::ref_cast<CALayer>(UnsupportedLayerSublayersViewCustomLayer::alloc()->init());
            self->layer()->addSublayer(custom.get());
            custom->setFrame(CGRectMake(10 * i + 5, 0, 5, 5));
            // Bounds start at (0, 0) whereas the frame carries the x offset, so the circle sits
            // inside its own layer. The frame has to be set first, as a new layer's bounds are
            // empty.
            Ref<UIBezierPath> circle = UIBezierPath::bezierPathWithOvalInRect(custom->bounds());
            Ref<CAShapeLayer> shape = CAShapeLayer::layer();
            custom->addSublayer(shape.get());
            shape->setFrame(custom->bounds());
            Ref<CGColor> blue = UIColor::systemBlueColor()->CGColor();
            shape->setFillColor(blue.get());
            Ref<CGColor> gray = UIColor::systemGrayColor()->CGColor();
            shape->setStrokeColor(gray.get());
            shape->setLineWidth(1);
            Ref<CGPath> path = circle->CGPath();
            shape->setPath(path.get());
        }
    }
    static void layoutSubviews(UnsupportedLayerSublayersView* self) {
        objc::sendSuper(self, UnsupportedLayerSublayersView::class_(), UIView::sel::layoutSubviews);
        objc::send(self, sel::setupLayers);
    }
};

OBJC_IMPLEMENTATION(UnsupportedLayerSublayersView) {
    objc::methods(cls, {
        OBJC_METHOD(setupLayers),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

OBJC_IMPLEMENTATION_NAMED(UnsupportedLayerSublayersViewCustomLayer, "UnsupportedLayerSublayersView.CustomLayer") {
    // Nothing of its own: it draws no gradient (no colours) and keeps its superclass's initialisers.
}
