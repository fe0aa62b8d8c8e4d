/*
 * Gives three kinds of bar their shadow and hairline overlays, all on one plan. The initialisers
 * store zero-frame overlay views before handing over to the base class, and layoutSubviews does
 * the rest: base layout first, then overlays added if needed, the shadow renewed and the overlay
 * frames set from the current bounds. Shadow and frames are derived again on each pass, so a
 * change of size needs no other hook. The bars share no state, only the small helpers for pixel
 * size, shadow and empty view.
 */
#include "Layers/CustomShadowBars.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"

namespace {

// The main screen's pixel, in points (also for a bar on another screen).
CGFloat onePixel() { return 1 / UIScreen::mainScreen()->scale(); }

// The bar layer's shadow: the colour, offset (0, dy) and opacity given, radius 1, along the bounds.
void shadeBar(UIView* bar, const Ref<UIColor>& color, CGFloat dy, float opacity) {
    CALayer* layer = bar->layer();
    // The local reference keeps the colour alive while its raw pointer is handed to the layer.
    Ref<CGColor> cg = color->CGColor();
    layer->setShadowColor(cg.get());
    layer->setShadowOffset(CGSizeMake(0, dy));
    layer->setShadowOpacity(opacity);
    layer->setShadowRadius(1);
    // A shadow path is a fixed shape that does not follow the layer when it is resized, so it has
    // to be rebuilt from the bounds on each layout pass. With a path set, the shadow takes its
    // form from the path and not from what the bar draws.
    Ref<CGPath> path = UIBezierPath::bezierPathWithRect(bar->bounds())->CGPath();
    layer->setShadowPath(path.get());
}

Ref<UIView> plainView() { return UIView::alloc()->initWithFrame(CGRectZero); }

}  // namespace

struct CustomShadowNavigationBar::Impl {
    using B = CustomShadowNavigationBar;
    static Ref<UIView> initWithFrame(B* self, CGRect frame) {
        // Stored before the base initialiser runs, so the overlay already exists should that
        // initialiser lead to a layout pass.
        self->bottomBorderOverlay_ = plainView();
        return objc::sendSuper(self, B::class_(), UIView::sel::initWithFrame, frame);
    }
    static Ref<UIView> initWithCoder(B* self, NSCoder* coder) {
        self->bottomBorderOverlay_ = plainView();
        return objc::sendSuper(self, B::class_(), UIView::sel::initWithCoder, coder);
    }
    static UIView* bottomBorderOverlay(B* self) { return self->bottomBorderOverlay_.get(); }
    static void setBottomBorderOverlay(B* self, UIView* v) { self->bottomBorderOverlay_ = v; }
    static void layoutSubviews(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::layoutSubviews);
        UIView* bottom = self->bottomBorderOverlay();
        // Adding a subview asks for another layout pass; the superview test keeps that from
        // repeating without end.
        if (!bottom->superview()) self->addSubview(bottom);
        CGFloat p = onePixel();
        // A positive offset moves the shadow down: at scale 3 by 1/3 point.
        shadeBar(self, UIColor::blackColor(), p, 0.05f);
        CGRect b = self->bounds();
        // The overlay starts where the bounds end, so clipping the bar to its bounds would cut it
        // off. A 390 x 44 bar at scale 2 gives (0, 44, 390, 0.5).
        bottom->setFrame(CGRectMake(0, CGRectGetMaxY(b), b.size.width, p));
    }
};

OBJC_IMPLEMENTATION(CustomShadowNavigationBar) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(bottomBorderOverlay),
        OBJC_METHOD(setBottomBorderOverlay),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

struct CustomShadowToolbar::Impl {
    using B = CustomShadowToolbar;
    // Called by both initialisers, so either way of making the bar yields both overlays before its
    // first layout.
    static void makeOverlays(B* self) {
        self->topBorderOverlay_ = plainView();
        self->bottomBorderOverlay_ = plainView();
    }
    static Ref<UIView> initWithFrame(B* self, CGRect frame) {
        makeOverlays(self);
        return objc::sendSuper(self, B::class_(), UIView::sel::initWithFrame, frame);
    }
    static Ref<UIView> initWithCoder(B* self, NSCoder* coder) {
        makeOverlays(self);
        return objc::sendSuper(self, B::class_(), UIView::sel::initWithCoder, coder);
    }
    static UIView* topBorderOverlay(B* self) { return self->topBorderOverlay_.get(); }
    static void setTopBorderOverlay(B* self, UIView* v) { self->topBorderOverlay_ = v; }
    static UIView* bottomBorderOverlay(B* self) { return self->bottomBorderOverlay_.get(); }
    static void setBottomBorderOverlay(B* self, UIView* v) { self->bottomBorderOverlay_ = v; }
    static void layoutSubviews(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::layoutSubviews);
        UIView* top = self->topBorderOverlay();
        UIView* bottom = self->bottomBorderOverlay();
        if (!top->superview()) {
            self->addSubview(top);
            self->addSubview(bottom);
        }
        CGFloat p = onePixel();
        shadeBar(self, UIColor::greenColor(), p, 0.5f);
        CGRect b = self->bounds();
        // This overlay lies inside the bounds and covers their first row of pixels, while the
        // bottom one begins at the lower edge and lies outside.
        top->setFrame(CGRectMake(0, 0, b.size.width, p));
        bottom->setFrame(CGRectMake(0, CGRectGetMaxY(b), b.size.width, p));
    }
};

OBJC_IMPLEMENTATION(CustomShadowToolbar) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(topBorderOverlay),
        OBJC_METHOD(setTopBorderOverlay),
        OBJC_METHOD(bottomBorderOverlay),
        OBJC_METHOD(setBottomBorderOverlay),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

struct CustomShadowTabBar::Impl {
    using B = CustomShadowTabBar;
    static Ref<UIView> initWithFrame(B* self, CGRect frame) {
        self->topBorderOverlay_ = plainView();
        return objc::sendSuper(self, B::class_(), UIView::sel::initWithFrame, frame);
    }
    static Ref<UIView> initWithCoder(B* self, NSCoder* coder) {
        self->topBorderOverlay_ = plainView();
        return objc::sendSuper(self, B::class_(), UIView::sel::initWithCoder, coder);
    }
    static UIView* topBorderOverlay(B* self) { return self->topBorderOverlay_.get(); }
    static void setTopBorderOverlay(B* self, UIView* v) { self->topBorderOverlay_ = v; }
    static void layoutSubviews(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::layoutSubviews);
        UIView* top = self->topBorderOverlay();
        if (!top->superview()) self->addSubview(top);
        CGFloat p = onePixel();
        // The minus sign throws the shadow up, towards the content above the bar.
        shadeBar(self, UIColor::blackColor(), -p, 0.05f);
        CGRect b = self->bounds();
        // At scale 2 this spans y from -0.5 to 0, so it too lies outside the bounds.
        top->setFrame(CGRectMake(0, -p, b.size.width, p));
    }
};

OBJC_IMPLEMENTATION(CustomShadowTabBar) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(topBorderOverlay),
        OBJC_METHOD(setTopBorderOverlay),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}
