// Overlay renderers: what draws an overlay on a map.
//
// MKOverlayRenderer draws nothing itself. Its drawing space is the overlay's: renderer points are
// map points measured from the origin of the overlay's bounding rectangle (pointForMapPoint:), and a
// map draws a renderer with drawMapRect:zoomScale:inContext:, the context's transform mapping
// renderer points to the map view's points and zoomScale being view points per map point.
//
// MKOverlayPathRenderer draws its path (made once by createPath, kept in `path` until
// invalidatePath): filled with `fillColor` when set, then stroked with `strokeColor` when set. The
// stroke settings are in view points: lineWidth (0, the default, strokes at the map's road width of
// 3 points), lineJoin and lineCap (round by default), miterLimit (10), lineDashPhase (0) and
// lineDashPattern (NSNumbers, none by default). MKPolylineRenderer's path joins its polyline's
// points; MKCircleRenderer's is its circle's outline.
//
// A renderer that a map shows redraws the map when it is told setNeedsDisplay (each setter does).
#pragma once

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPath.h"
#include "Foundation/NSArray.h"
#include "MapKit/MKShape.h"
#include "UIKit/UIColor.h"

class UIView;

class OBJC_EXPORT MKOverlayRenderer : public NSObject {
    OBJC_CLASS(MKOverlayRenderer, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<MKOverlayRenderer>(id)> initWithOverlay{"initWithOverlay:"};
        static inline const objc::Sel<Ref<NSObject>()> overlay{"overlay"};
        static inline const objc::Sel<CGFloat()> alpha{"alpha"};
        static inline const objc::Sel<void(CGFloat)> setAlpha{"setAlpha:"};
        static inline const objc::Sel<CGFloat()> contentScaleFactor{"contentScaleFactor"};
        static inline const objc::Sel<CGPoint(MKMapPoint)> pointForMapPoint{"pointForMapPoint:"};
        static inline const objc::Sel<MKMapPoint(CGPoint)> mapPointForPoint{"mapPointForPoint:"};
        static inline const objc::Sel<CGRect(MKMapRect)> rectForMapRect{"rectForMapRect:"};
        static inline const objc::Sel<MKMapRect(CGRect)> mapRectForRect{"mapRectForRect:"};
        static inline const objc::Sel<bool(MKMapRect, CGFloat)> canDrawMapRect_zoomScale{"canDrawMapRect:zoomScale:"};
        static inline const objc::Sel<void(MKMapRect, CGFloat, CGContextRef)> drawMapRect_zoomScale_inContext{
            "drawMapRect:zoomScale:inContext:"};
        static inline const objc::Sel<void()> setNeedsDisplay{"setNeedsDisplay"};
    };
    static Ref<MKOverlayRenderer> renderer(id overlay) { return allocInit(sel::initWithOverlay, overlay); }
    Ref<NSObject> overlay() { return objc::send(this, sel::overlay); }
    CGFloat alpha() { return objc::send(this, sel::alpha); }
    void setAlpha(CGFloat a) { objc::send(this, sel::setAlpha, a); }
    void setNeedsDisplay() { objc::send(this, sel::setNeedsDisplay); }

    // MapKit's door: the view that shows the renderer's drawing (held weakly).
    void setDisplayView(UIView* view, const mapkit::Key&);

private:
    Ref<NSObject> overlay_;
    CGFloat alpha_ = 1;
    Weak<UIView> displayView_;
};

class OBJC_EXPORT MKOverlayPathRenderer : public MKOverlayRenderer {
    OBJC_CLASS(MKOverlayPathRenderer, MKOverlayRenderer)
public:
    struct sel : MKOverlayRenderer::sel {
        static inline const objc::Sel<Ref<UIColor>()> fillColor{"fillColor"};
        static inline const objc::Sel<void(UIColor*)> setFillColor{"setFillColor:"};
        static inline const objc::Sel<Ref<UIColor>()> strokeColor{"strokeColor"};
        static inline const objc::Sel<void(UIColor*)> setStrokeColor{"setStrokeColor:"};
        static inline const objc::Sel<CGFloat()> lineWidth{"lineWidth"};
        static inline const objc::Sel<void(CGFloat)> setLineWidth{"setLineWidth:"};
        static inline const objc::Sel<int()> lineJoin{"lineJoin"};  // CGLineJoin
        static inline const objc::Sel<void(int)> setLineJoin{"setLineJoin:"};
        static inline const objc::Sel<int()> lineCap{"lineCap"};  // CGLineCap
        static inline const objc::Sel<void(int)> setLineCap{"setLineCap:"};
        static inline const objc::Sel<CGFloat()> miterLimit{"miterLimit"};
        static inline const objc::Sel<void(CGFloat)> setMiterLimit{"setMiterLimit:"};
        static inline const objc::Sel<CGFloat()> lineDashPhase{"lineDashPhase"};
        static inline const objc::Sel<void(CGFloat)> setLineDashPhase{"setLineDashPhase:"};
        static inline const objc::Sel<Ref<NSArray>()> lineDashPattern{"lineDashPattern"};
        static inline const objc::Sel<void(NSArray*)> setLineDashPattern{"setLineDashPattern:"};
        static inline const objc::Sel<Ref<CGPath>()> path{"path"};
        static inline const objc::Sel<void(CGPath*)> setPath{"setPath:"};
        static inline const objc::Sel<void()> createPath{"createPath"};
        static inline const objc::Sel<void()> invalidatePath{"invalidatePath"};
        static inline const objc::Sel<void(CGContextRef, CGFloat)> applyStrokePropertiesToContext_atZoomScale{
            "applyStrokePropertiesToContext:atZoomScale:"};
        static inline const objc::Sel<void(CGContextRef, CGFloat)> applyFillPropertiesToContext_atZoomScale{
            "applyFillPropertiesToContext:atZoomScale:"};
    };
    Ref<UIColor> fillColor() { return objc::send(this, sel::fillColor); }
    void setFillColor(const Ref<UIColor>& c) { objc::send(this, sel::setFillColor, c); }
    Ref<UIColor> strokeColor() { return objc::send(this, sel::strokeColor); }
    void setStrokeColor(const Ref<UIColor>& c) { objc::send(this, sel::setStrokeColor, c); }
    CGFloat lineWidth() { return objc::send(this, sel::lineWidth); }
    void setLineWidth(CGFloat w) { objc::send(this, sel::setLineWidth, w); }
    int lineJoin() { return objc::send(this, sel::lineJoin); }
    int lineCap() { return objc::send(this, sel::lineCap); }
    CGFloat miterLimit() { return objc::send(this, sel::miterLimit); }
    CGFloat lineDashPhase() { return objc::send(this, sel::lineDashPhase); }
    Ref<NSArray> lineDashPattern() { return objc::send(this, sel::lineDashPattern); }
    void setLineDashPattern(const Ref<NSArray>& p) { objc::send(this, sel::setLineDashPattern, p); }
    Ref<CGPath> path() { return objc::send(this, sel::path); }

private:
    Ref<UIColor> fillColor_, strokeColor_;
    CGFloat lineWidth_ = 0, miterLimit_ = 10, lineDashPhase_ = 0;
    int lineJoin_ = kCGLineJoinRound, lineCap_ = kCGLineCapRound;
    Ref<NSArray> lineDashPattern_;
    Ref<CGPath> path_;
};

class OBJC_EXPORT MKPolylineRenderer : public MKOverlayPathRenderer {
    OBJC_CLASS(MKPolylineRenderer, MKOverlayPathRenderer)
public:
    struct sel : MKOverlayPathRenderer::sel {
        static inline const objc::Sel<Ref<MKPolylineRenderer>(MKPolyline*)> initWithPolyline{"initWithPolyline:"};
        static inline const objc::Sel<Ref<MKPolyline>()> polyline{"polyline"};
    };
    static Ref<MKPolylineRenderer> renderer(MKPolyline* polyline) { return allocInit(sel::initWithPolyline, polyline); }
    Ref<MKPolyline> polyline() { return objc::send(this, sel::polyline); }
};

class OBJC_EXPORT MKCircleRenderer : public MKOverlayPathRenderer {
    OBJC_CLASS(MKCircleRenderer, MKOverlayPathRenderer)
public:
    struct sel : MKOverlayPathRenderer::sel {
        static inline const objc::Sel<Ref<MKCircleRenderer>(MKCircle*)> initWithCircle{"initWithCircle:"};
        static inline const objc::Sel<Ref<MKCircle>()> circle{"circle"};
    };
    static Ref<MKCircleRenderer> renderer(MKCircle* circle) { return allocInit(sel::initWithCircle, circle); }
};
