// Overlay renderers: renderer space, path drawing, polylines and circles.
#include "MapKit/MKOverlayRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSValue.h"
#include "MapKit/MapKit_internal.h"
#include "UIKit/UIView.h"

namespace {
constexpr CGFloat kRoadWidth = 3;  // the stroke of a zero line width, in view points

// A null bounding rectangle has no usable origin, so zero stands in for it and both directions of
// the point conversion use plain numbers.
MKMapPoint boundsOrigin(id overlay) {
    MKMapRect r = MKOverlayBoundingMapRect(overlay);
    return MKMapRectIsNull(r) ? MKMapPoint{0, 0} : r.origin;
}
}  // namespace

// Storing the view asks for no redraw, and a setNeedsDisplay sent while there was no view is not
// replayed here.
void MKOverlayRenderer::setDisplayView(UIView* view, const mapkit::Key&) { displayView_ = view; }

// Bodies behind the selectors, each taking the receiver as self. A call made with objc::send can
// land in a subclass's version, while a direct call such as pointForMapPoint inside rectForMapRect
// always runs the one here.
struct MKOverlayRenderer::Impl {
    // The overlay is stored only once NSObject's init has succeeded; a nil from it is passed on to
    // the caller.
    static Ref<MKOverlayRenderer> initWithOverlay(MKOverlayRenderer* self, id overlay) {
        Ref<NSObject> me = objc::send(self, NSObject::sel::init);
        if (!me) return nil;
        self->overlay_ = static_cast<NSObject*>(overlay);
        return Ref<MKOverlayRenderer>(self);
    }
    static Ref<NSObject> overlay(MKOverlayRenderer* self) { return self->overlay_; }
    static CGFloat alpha(MKOverlayRenderer* self) { return self->alpha_; }
    static void setAlpha(MKOverlayRenderer* self, CGFloat a) {
        self->alpha_ = std::clamp(a, 0.0, 1.0);
        objc::send(self, sel::setNeedsDisplay);
    }
    // The weak view is locked for the length of the call. With no view attached, or one already
    // gone, the scale is 1.
    static CGFloat contentScaleFactor(MKOverlayRenderer* self) {
        Ref<UIView> view = self->displayView_.lock();
        return view ? objc::send(view.get(), UIView::sel::contentScaleFactor) : 1.0;
    }
    // Only a shift, with no scaling: with a bounding origin of (1000, 2000), map point (1010,
    // 2005) becomes (10, 5). Lengths therefore stay in map points.
    static CGPoint pointForMapPoint(MKOverlayRenderer* self, MKMapPoint p) {
        MKMapPoint o = boundsOrigin(self->overlay_.get());
        return CGPointMake(p.x - o.x, p.y - o.y);
    }
    // Undoes pointForMapPoint, provided the overlay's bounding origin is the same at both calls,
    // since it is read afresh each time.
    static MKMapPoint mapPointForPoint(MKOverlayRenderer* self, CGPoint p) {
        MKMapPoint o = boundsOrigin(self->overlay_.get());
        return MKMapPoint{p.x + o.x, p.y + o.y};
    }
    static CGRect rectForMapRect(MKOverlayRenderer* self, MKMapRect r) {
        // Null is passed through as null, because shifting its origin like an ordinary rectangle's
        // could yield something no longer recognised as null.
        if (MKMapRectIsNull(r)) return CGRectNull;
        CGPoint o = pointForMapPoint(self, r.origin);
        return CGRectMake(o.x, o.y, r.size.width, r.size.height);
    }
    static MKMapRect mapRectForRect(MKOverlayRenderer* self, CGRect r) {
        if (CGRectIsNull(r)) return MKMapRectNull;
        MKMapPoint o = mapPointForPoint(self, r.origin);
        return MKMapRect{o, {r.size.width, r.size.height}};
    }
    static bool canDrawMapRect_zoomScale(MKOverlayRenderer*, MKMapRect, CGFloat) { return true; }
    // Deliberately empty: a subclass draws by registering its own body for this selector, as
    // MKOverlayPathRenderer does.
    static void drawMapRect_zoomScale_inContext(MKOverlayRenderer*, MKMapRect, CGFloat, CGContextRef) {}
    // Does nothing without a view, so properties can be set before the renderer is shown.
    static void setNeedsDisplay(MKOverlayRenderer* self) {
        if (Ref<UIView> view = self->displayView_.lock()) view->setNeedsDisplay();
    }
};

OBJC_IMPLEMENTATION(MKOverlayRenderer) {
    objc::methods(cls, {
        OBJC_METHOD(initWithOverlay),
        OBJC_METHOD(overlay),
        OBJC_METHOD(alpha),
        OBJC_METHOD(setAlpha),
        OBJC_METHOD(contentScaleFactor),
        OBJC_METHOD(pointForMapPoint),
        OBJC_METHOD(mapPointForPoint),
        OBJC_METHOD(rectForMapRect),
        OBJC_METHOD(mapRectForRect),
        OBJC_METHOD(canDrawMapRect_zoomScale),
        OBJC_METHOD(drawMapRect_zoomScale_inContext),
        OBJC_METHOD(setNeedsDisplay),
    });
}

// Path renderers ----------------------------------------------------------------------------------------

struct MKOverlayPathRenderer::Impl {
    using P = MKOverlayPathRenderer;
    static void changed(P* self) { objc::send(self, MKOverlayRenderer::sel::setNeedsDisplay); }
    static Ref<UIColor> fillColor(P* self) { return self->fillColor_; }
    static void setFillColor(P* self, UIColor* c) { self->fillColor_ = c; changed(self); }
    static Ref<UIColor> strokeColor(P* self) { return self->strokeColor_; }
    static void setStrokeColor(P* self, UIColor* c) { self->strokeColor_ = c; changed(self); }
    static CGFloat lineWidth(P* self) { return self->lineWidth_; }
    // Negative, infinite and NaN widths are all stored as 0, which stroking then replaces with
    // kRoadWidth: -4 is kept as 0 and drawn 3 view points wide.
    static void setLineWidth(P* self, CGFloat w) { self->lineWidth_ = std::isfinite(w) ? std::max(0.0, w) : 0; changed(self); }
    static int lineJoin(P* self) { return self->lineJoin_; }
    // Clamped to the three CGLineJoin values, so the cast made when stroking stays inside the
    // enum. setLineCap does the same for CGLineCap.
    static void setLineJoin(P* self, int j) { self->lineJoin_ = std::clamp(j, 0, 2); changed(self); }
    static int lineCap(P* self) { return self->lineCap_; }
    static void setLineCap(P* self, int c) { self->lineCap_ = std::clamp(c, 0, 2); changed(self); }
    static CGFloat miterLimit(P* self) { return self->miterLimit_; }
    static void setMiterLimit(P* self, CGFloat m) { self->miterLimit_ = m; changed(self); }
    static CGFloat lineDashPhase(P* self) { return self->lineDashPhase_; }
    static void setLineDashPhase(P* self, CGFloat p) { self->lineDashPhase_ = p; changed(self); }
    static Ref<NSArray> lineDashPattern(P* self) { return self->lineDashPattern_; }
    static void setLineDashPattern(P* self, NSArray* p) {
        // Takes a new array, so later changes to a mutable array the caller passed do not alter
        // the dashes. Nil goes back to a solid line.
        self->lineDashPattern_ = p ? NSArray::arrayWithArray(Ref<NSArray>(p)) : nil;
        changed(self);
    }
    // Built on first use. createPath returns nothing and must hand over its result through
    // setPath; if it sets none, this returns nil and the next call tries again.
    static Ref<CGPath> path(P* self) {
        if (!self->path_) objc::send(self, sel::createPath);
        return self->path_;
    }
    static void setPath(P* self, CGPath* p) { self->path_ = p; changed(self); }
    static void createPath(P*) {}
    // Needed after the overlay's geometry changes, since the cached path holds converted
    // coordinates. It also drops a path given through setPath.
    static void invalidatePath(P* self) { self->path_ = nil; changed(self); }
    static void applyStrokePropertiesToContext_atZoomScale(P* self, CGContextRef ctx, CGFloat zoomScale) {
        // Zero, negative and NaN scales fall back to 1, which keeps the divisions below well
        // defined.
        CGFloat scale = zoomScale > 0 ? zoomScale : 1;
        CGFloat width = self->lineWidth_ > 0 ? self->lineWidth_ : kRoadWidth;
        // The context's transform multiplies lengths by zoomScale, so view points are divided by
        // it first: width 3 at scale 0.5 is set as 6 and appears as 3.
        CGContextSetLineWidth(ctx, width / scale);
        CGContextSetLineJoin(ctx, static_cast<CGLineJoin>(self->lineJoin_));
        CGContextSetLineCap(ctx, static_cast<CGLineCap>(self->lineCap_));
        // Not divided by the scale, because a miter limit is a ratio of lengths.
        CGContextSetMiterLimit(ctx, self->miterLimit_);
        std::vector<CGFloat> dashes;
        if (self->lineDashPattern_)
            for (auto* n : self->lineDashPattern_->of<NSNumber>()) dashes.push_back(n->doubleValue() / scale);
        // Dash lengths and phase are scaled like the width. With no pattern, the count of 0
        // selects a solid line and clears any dash already set in the context.
        CGContextSetLineDash(ctx, self->lineDashPhase_ / scale, dashes.empty() ? nullptr : dashes.data(), dashes.size());
        if (self->strokeColor_) {
            Ref<CGColor> color = self->strokeColor_->CGColor();
            CGContextSetStrokeColorWithColor(ctx, color.get());
        }
    }
    static void applyFillPropertiesToContext_atZoomScale(P* self, CGContextRef ctx, CGFloat) {
        if (self->fillColor_) {
            Ref<CGColor> color = self->fillColor_->CGColor();
            CGContextSetFillColorWithColor(ctx, color.get());
        }
    }
    static void drawMapRect_zoomScale_inContext(P* self, MKMapRect, CGFloat zoomScale, CGContextRef ctx) {
        // Asking through the selector builds the path on the first draw. The map rectangle is
        // ignored, so the whole path is drawn on every call.
        Ref<CGPath> p = objc::send(self, sel::path);
        if (!p || CGPathIsEmpty(p.get()) || !ctx) return;
        if (self->fillColor_) {
            CGContextSaveGState(ctx);
            objc::send(self, sel::applyFillPropertiesToContext_atZoomScale, ctx, zoomScale);
            CGContextAddPath(ctx, p.get());
            CGContextFillPath(ctx);
            CGContextRestoreGState(ctx);
        }
        // Stroked after the fill so that the inner half of the outline is not covered.
        if (self->strokeColor_) {
            CGContextSaveGState(ctx);
            objc::send(self, sel::applyStrokePropertiesToContext_atZoomScale, ctx, zoomScale);
            // The path is added again because CGContextFillPath clears the context's current path,
            // and restoring the graphics state does not bring it back.
            CGContextAddPath(ctx, p.get());
            CGContextStrokePath(ctx);
            CGContextRestoreGState(ctx);
        }
    }
};

OBJC_IMPLEMENTATION(MKOverlayPathRenderer) {
    // changed is absent because it is a plain helper with no selector.
    objc::methods(cls, {
        OBJC_METHOD(fillColor),
        OBJC_METHOD(setFillColor),
        OBJC_METHOD(strokeColor),
        OBJC_METHOD(setStrokeColor),
        OBJC_METHOD(lineWidth),
        OBJC_METHOD(setLineWidth),
        OBJC_METHOD(lineJoin),
        OBJC_METHOD(setLineJoin),
        OBJC_METHOD(lineCap),
        OBJC_METHOD(setLineCap),
        OBJC_METHOD(miterLimit),
        OBJC_METHOD(setMiterLimit),
        OBJC_METHOD(lineDashPhase),
        OBJC_METHOD(setLineDashPhase),
        OBJC_METHOD(lineDashPattern),
        OBJC_METHOD(setLineDashPattern),
        OBJC_METHOD(path),
        OBJC_METHOD(setPath),
        OBJC_METHOD(createPath),
        OBJC_METHOD(invalidatePath),
        OBJC_METHOD(applyStrokePropertiesToContext_atZoomScale),
        OBJC_METHOD(applyFillPropertiesToContext_atZoomScale),
        OBJC_METHOD(drawMapRect_zoomScale_inContext),
    });
}

struct MKPolylineRenderer::Impl {
    static Ref<MKPolylineRenderer> initWithPolyline(MKPolylineRenderer* self, MKPolyline* polyline) {
        return objc::ref_cast<MKPolylineRenderer>(objc::send(self, MKOverlayRenderer::sel::initWithOverlay, polyline));
    }
    static Ref<MKPolyline> polyline(MKPolylineRenderer* self) {
        Ref<NSObject> o = self->overlay();
        // initWithOverlay accepts other kinds of overlay too, so the type is checked here and
        // createPath handles a null result.
        return Ref<MKPolyline>(objc::dyn<MKPolyline>(o.get()));
    }
    static void createPath(MKPolylineRenderer* self) {
        Ref<MKPolyline> line = polyline(self);
        if (!line) return;
        const MKMapPoint* points = line->points();
        unsigned long count = line->pointCount();
        Ref<CGMutablePath> path = CGPathCreateMutable();
        // The first point starts the line and each later one adds a segment, so 4 points give 3
        // segments. With no points an empty path is still cached, and drawing skips it.
        for (unsigned long i = 0; i < count; ++i) {
            CGPoint p = objc::send(self, MKOverlayRenderer::sel::pointForMapPoint, points[i]);
            if (i == 0) CGPathMoveToPoint(path.get(), nullptr, p.x, p.y);
            else CGPathAddLineToPoint(path.get(), nullptr, p.x, p.y);
        }
        objc::send(self, MKOverlayPathRenderer::sel::setPath, static_cast<CGPath*>(path.get()));
    }
};

OBJC_IMPLEMENTATION(MKPolylineRenderer) {
    objc::methods(cls, {OBJC_METHOD(initWithPolyline), OBJC_METHOD(polyline), OBJC_METHOD(createPath)});
}

struct MKCircleRenderer::Impl {
    static Ref<MKCircleRenderer> initWithCircle(MKCircleRenderer* self, MKCircle* circle) {
        return objc::ref_cast<MKCircleRenderer>(objc::send(self, MKOverlayRenderer::sel::initWithOverlay, circle));
    }
    static Ref<MKCircle> circle(MKCircleRenderer* self) {
        Ref<NSObject> o = self->overlay();
        return Ref<MKCircle>(objc::dyn<MKCircle>(o.get()));
    }
    static void createPath(MKCircleRenderer* self) {
        Ref<MKCircle> c = circle(self);
        if (!c) return;
        // A bounding rectangle of 40 by 40 at the overlay's own origin becomes (0, 0, 40, 40), so
        // the ellipse is centred on (20, 20). It is a true circle only while that rectangle is
        // square.
        CGRect r = objc::send(self, MKOverlayRenderer::sel::rectForMapRect, c->boundingMapRect());
        Ref<CGMutablePath> path = CGPathCreateMutable();
        CGPathAddEllipseInRect(path.get(), nullptr, r);
        objc::send(self, MKOverlayPathRenderer::sel::setPath, static_cast<CGPath*>(path.get()));
    }
};

OBJC_IMPLEMENTATION(MKCircleRenderer) {
    objc::methods(cls, {OBJC_METHOD(initWithCircle), OBJC_METHOD(circle), OBJC_METHOD(createPath)});
}
