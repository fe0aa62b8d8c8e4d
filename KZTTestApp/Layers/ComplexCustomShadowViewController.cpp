/*
 * Gives seven storyboard views their shadows by setting an explicit path on each view's layer.
 * Every layout pass runs all the configure methods, which read a view's current size and replace
 * its path, so repeated passes do not pile up shadows. Two helpers share the ellipse and
 * four-point cases, while the flat and curved shadows set their layers directly. The views are
 * held weakly and must be kept alive by the view hierarchy.
 */
#include "Layers/ComplexCustomShadowViewController.h"

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Layers/LayersSupport.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIBezierPath.h"

namespace {

using kzt::setShadowPath;

// An ellipse under the view (default colour and offset), radius 5, opacity 0.4.
void ellipseShadow(UIView* view, CGRect oval) {
    setShadowPath(view, UIBezierPath::bezierPathWithOvalInRect(oval));
    CALayer* layer = view->layer();
    layer->setShadowRadius(5);
    layer->setShadowOpacity(0.4f);
}

// An open path through the points, drawn exactly on it (offset zero), radius 5, opacity 0.2.
void depthShadow(UIView* view, std::initializer_list<CGPoint> points) {
    Ref<UIBezierPath> path = UIBezierPath::bezierPath();
    bool first = true;
    for (CGPoint p : points) {
        // The first point only starts the path and each later one adds an edge. The path is not
        // closed explicitly; filling it joins the last point back to the first.
        if (first) path->moveToPoint(p);
        else path->addLineToPoint(p);
        first = false;
    }
    setShadowPath(view, path);
    CALayer* layer = view->layer();
    layer->setShadowRadius(5);
    // Replaces the layer's default offset, which would move the shape away from the given points.
    layer->setShadowOffset(CGSizeMake(0, 0));
    layer->setShadowOpacity(0.2f);
}

}  // namespace

struct ComplexCustomShadowViewController::Impl {
    using VC = ComplexCustomShadowViewController;
    // Both initialisers call this before the superclass's initialiser, so that nothing set while
    // that one runs is wiped afterwards.
    static void clearOutlets(VC* self) {
        self->bottomShadowView_ = nullptr;
        self->bottomFloatingShadowView_ = nullptr;
        self->bottomFloatingShadowPrettyView_ = nullptr;
        self->depthShadowView_ = nullptr;
        self->sideDepthShadowView_ = nullptr;
        self->flatShadowView_ = nullptr;
        self->curvedShadowView_ = nullptr;
    }
    static Ref<UIViewController> initWithCoder(VC* self, NSCoder* coder) {
        clearOutlets(self);
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static Ref<UIViewController> initWithNibName_bundle(VC* self, NSString* nib, NSBundle* bundle) {
        clearOutlets(self);
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    static UIView* bottomShadowView(VC* self) { return kzt::outlet(self->bottomShadowView_); }
    static void setBottomShadowView(VC* self, UIView* v) { self->bottomShadowView_ = v; }
    static UIView* bottomFloatingShadowView(VC* self) { return kzt::outlet(self->bottomFloatingShadowView_); }
    static void setBottomFloatingShadowView(VC* self, UIView* v) { self->bottomFloatingShadowView_ = v; }
    static UIView* bottomFloatingShadowPrettyView(VC* self) { return kzt::outlet(self->bottomFloatingShadowPrettyView_); }
    static void setBottomFloatingShadowPrettyView(VC* self, UIView* v) { self->bottomFloatingShadowPrettyView_ = v; }
    static UIView* depthShadowView(VC* self) { return kzt::outlet(self->depthShadowView_); }
    static void setDepthShadowView(VC* self, UIView* v) { self->depthShadowView_ = v; }
    static UIView* sideDepthShadowView(VC* self) { return kzt::outlet(self->sideDepthShadowView_); }
    static void setSideDepthShadowView(VC* self, UIView* v) { self->sideDepthShadowView_ = v; }
    static UIView* flatShadowView(VC* self) { return kzt::outlet(self->flatShadowView_); }
    static void setFlatShadowView(VC* self, UIView* v) { self->flatShadowView_ = v; }
    static UIView* curvedShadowView(VC* self) { return kzt::outlet(self->curvedShadowView_); }
    static void setCurvedShadowView(VC* self, UIView* v) { self->curvedShadowView_ = v; }

    // The frame is read once for the width and again for the height.
    static CGFloat width(UIView* v) { return v->frame().size.width; }
    static CGFloat height(UIView* v) { return v->frame().size.height; }

    static void configureBottomShadowView(VC* self) {
        UIView* v = self->bottomShadowView();
        // The size comes from the frame while the path is in the layer's own coordinates; the two
        // agree as long as the view has no scaling or rotating transform.
        CGFloat w = width(v), h = height(v);
        // For a 100 x 100 view the ellipse's box is (-20, 92, 140, 20): it sticks out 20 on each
        // side, starts 8 above the lower edge and ends 12 below it.
        ellipseShadow(v, CGRectMake(-20, h - 8, w + 40, 20));
    }
    static void configureBottomFloatingShadowView(VC* self) {
        UIView* v = self->bottomFloatingShadowView();
        CGFloat w = width(v), h = height(v);
        // The same ellipse moved down by 20: at 100 x 100 it spans y 112 to 132, leaving a gap of
        // 12 under the view that makes it seem to float.
        ellipseShadow(v, CGRectMake(-20, (h - 8) + 20, w + 40, 20));
    }
    static void configureBottomFloatingShadowPrettyView(VC* self) {
        UIView* v = self->bottomFloatingShadowPrettyView();
        CGFloat w = width(v), h = height(v);
        // Narrower and flatter than the view: at 100 x 100 the box is (10, 136, 80, 10), 10 in
        // from each side and 36 below the lower edge.
        ellipseShadow(v, CGRectMake(10, (h - 4) + 40, w - 20, 10));
    }
    static void configureDepthShadowView(VC* self) {
        UIView* v = self->depthShadowView();
        CGFloat w = width(v), h = height(v);
        // At 100 x 100 the corners are (2.5, 97.5), (97.5, 97.5), (125, 150) and (-25, 150). The
        // near edge is tucked 2.5 inside the view, and the far edge is half the height below and a
        // quarter of the width wider on each side.
        depthShadow(v, {{2.5, h - 2.5}, {w - 2.5, h - 2.5}, {w * 1.25, h + h * 0.5}, {w * -0.25, h + h * 0.5}});
    }
    static void configureSideDepthShadowView(VC* self) {
        UIView* v = self->sideDepthShadowView();
        CGFloat w = width(v), h = height(v);
        const double factor = 1.0 - 1.2;  // -0.19999999999999996, as computed
        // At 100 x 100 the far edge runs from x = 70 to x = -70 at y = 150. It is 1.4 times the
        // view's width and shifted left by 50, so the shadow leans to the left.
        depthShadow(v, {{2.5, h - 2.5}, {w, h - 2.5}, {w * 1.2 - 50, h + h * 0.5}, {w * factor - 50, h + h * 0.5}});
    }
    static void configureFlatShadowView(VC* self) {
        UIView* v = self->flatShadowView();
        CGFloat w = width(v), h = height(v);
        CALayer* layer = v->layer();
        // No blur, so the band keeps hard edges.
        layer->setShadowRadius(0);
        layer->setShadowOffset(CGSizeMake(0, 0));
        layer->setShadowOpacity(0.2f);
        Ref<UIBezierPath> path = UIBezierPath::bezierPath();
        path->moveToPoint({0, h});
        path->addLineToPoint({w, h});
        // The far edge is as wide as the view and 2000 to its right, so the two long sides are
        // parallel. At 100 x 100 they run from (0, 100) to (2000, 2000) and from (100, 100) to
        // (2100, 2000).
        path->addLineToPoint({w + 2000, 2000});
        path->addLineToPoint({2000, 2000});
        setShadowPath(v, path);
    }
    static void configureCurvedShadowView(VC* self) {
        UIView* v = self->curvedShadowView();
        CGFloat w = width(v), h = height(v);
        CALayer* layer = v->layer();
        layer->setShadowRadius(5);
        // Moves the whole path down by 10, on top of the coordinates below.
        layer->setShadowOffset(CGSizeMake(0, 10));
        layer->setShadowOpacity(0.5f);
        Ref<UIBezierPath> path = UIBezierPath::bezierPath();
        path->moveToPoint({5, 0});
        path->addLineToPoint({w - 5, 0});
        path->addLineToPoint({w - 5, h + 20});
        // The end point comes first, then the two control points, which lie above the lower
        // corners and pull the edge upwards. At 100 x 100 the edge starts and ends at y = 120 and
        // rises to 101.25 in the middle; the offset then draws these at 130 and 111.25.
        path->addCurveToPoint({5, h + 20}, {w, h - 5}, {0, h - 5});
        setShadowPath(v, path);
    }
    // The paths are built here because a shadow path does not follow its layer's size; after a
    // resize it would keep the old shape.
    static void viewDidLayoutSubviews(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLayoutSubviews);
        configureBottomShadowView(self);
        configureBottomFloatingShadowView(self);
        configureBottomFloatingShadowPrettyView(self);
        configureDepthShadowView(self);
        configureSideDepthShadowView(self);
        configureFlatShadowView(self);
        configureCurvedShadowView(self);
    }
};

OBJC_IMPLEMENTATION(ComplexCustomShadowViewController) {
    // The setters need their registered "set...:" names, since loading the storyboard connects
    // outlets by looking up a setter by name.
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(bottomShadowView),
        OBJC_METHOD(setBottomShadowView),
        OBJC_METHOD(bottomFloatingShadowView),
        OBJC_METHOD(setBottomFloatingShadowView),
        OBJC_METHOD(bottomFloatingShadowPrettyView),
        OBJC_METHOD(setBottomFloatingShadowPrettyView),
        OBJC_METHOD(depthShadowView),
        OBJC_METHOD(setDepthShadowView),
        OBJC_METHOD(sideDepthShadowView),
        OBJC_METHOD(setSideDepthShadowView),
        OBJC_METHOD(flatShadowView),
        OBJC_METHOD(setFlatShadowView),
        OBJC_METHOD(curvedShadowView),
        OBJC_METHOD(setCurvedShadowView),
        OBJC_METHOD(viewDidLayoutSubviews),
    });
}
