// MKMapView: the camera and its setters, annotations and their views, overlays and their renderers,
// readiness, conversions and drawing.
#include "MapKit/MKMapView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSLog.h"
#include "Foundation/dispatch.h"
#include "MapKit/MapKit_internal.h"
#include "UIKit/UIGraphics.h"

// Keeps a map view's camera, annotations and overlays and turns them into subviews, drawing and
// delegate messages. One State per map holds a centre and a zoom that stays 0 until the view has a
// size; requests made before then wait in `pending`. Camera setters work inside move(), which
// tells the delegate and asks for a layout. layoutSubviews then settles the camera, asks for
// renderers, places annotation views and starts loading, in that order. The content subview calls
// back into the map to draw, with the annotation views in a second subview above it. Render
// reports begin once loading has succeeded.
NSString* const MKErrorDomain = "MKErrorDomain"_ns;

// The views inside a map: the content (sea, graticule, overlays) and the annotation views' layer.
class _MKMapContentView : public UIView {
    OBJC_CLASS(_MKMapContentView, UIView)
};
class _MKAnnotationContainerView : public UIView {
    OBJC_CLASS(_MKAnnotationContainerView, UIView)
};

namespace {

using S = MKMapView::sel;
// The world is a square this wide and high in map points, 2 to the 28th. x wraps round at its edge
// and y stops there.
constexpr double kMapWorld = 268435456.0;
// Half the camera's vertical angle of view. A camera 1000 m away therefore sees 1000 * 2 *
// 0.26795, about 536 m, from the top of the view to the bottom.
constexpr double kTanHalfFieldOfView = 0.2679491924311227;  // tan(15 degrees)
// The closest the map goes in: at this zoom one map point covers two view points.
constexpr double kMinimumZoom = 0.5;                        // map points per view point
// Annotation views are kept this many points beyond each edge, so a marker whose coordinate has
// just left the bounds doesn't vanish while part of it may still show.
constexpr CGFloat kVisibilityMargin = 40;
// Shared by all maps in the process and atomic, so it can be set from another thread. A map reads
// it when its queued loading block runs.
std::atomic<bool> gMapDataAvailable{false};

// Delegate methods are optional, so this is asked before one is sent. A null object counts as not
// answering.
bool answers(NSObject* o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

Ref<UIColor> seaColor() { return UIColor::colorWithRed(0.68, 0.82, 0.93, 1); }
Ref<UIColor> graticuleColor() { return UIColor::colorWithRed(0.55, 0.70, 0.84, 1); }

// The step in degrees between graticule lines: the smallest round step at least `minimum` degrees.
double graticuleStep(double minimum) {
    // The list must stay ascending, since the loop takes the first step that is large enough:
    // 0.066 gives 0.1. A minimum above 90 falls through to 90.
    static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 45, 90};
    for (double s : steps)
        if (s >= minimum) return s;
    return 90;
}

}  // namespace

// One per map, made with the map and reached through Impl::st().
struct MKMapView::State {
    // Weak, so the map doesn't keep its delegate alive; it is locked for the length of each use.
    Weak<NSObject> delegate;
    long mapType = MKMapTypeStandard;
    bool showsBuildings = true, showsCompass = true, showsScale = false;
    bool zoomEnabled = true, scrollEnabled = true, pitchEnabled = true, rotateEnabled = true;
    bool showsUserLocation = false;
    Ref<MKUserLocation> userLocation;

    // The camera: the centre, map points per view point (0 until the map has a size), pitch, heading.
    MKMapPoint center{kMapWorld / 2, kMapWorld / 2};
    double zoom = 0;
    double pitch = 0, heading = 0;
    // What was asked while the map had no size: a rectangle with padding, or a camera distance.
    struct Pending {
        // Says which fields count: true for the distance, false for the rectangle, its padding and
        // its centre.
        bool camera = false;
        MKMapRect rect = MKMapRectWorld;
        UIEdgeInsets padding{};
        double distance = 0;
        std::optional<MKMapPoint> centre;  // a region's centre
    };
    // Starts filled with the default request, the world rectangle without padding, so a map that
    // nobody has positioned opens on the world. The first layout with a size empties it.
    std::optional<Pending> pending = Pending{};
    Ref<MKMapCameraZoomRange> zoomRange;
    Ref<MKMapCameraBoundary> boundary;

    // Annotations in the order added, the views shown, the reuse queues, the selection.
    std::vector<Ref<NSObject>> annotations;
    // Keyed by address without holding the annotation, so an entry must go before its annotation
    // does; removeAnnotation sees to that through hideView. An annotation outside the shown area
    // has no entry.
    std::unordered_map<NSObject*, Ref<MKAnnotationView>> views;
    // Keyed by reuse identifier. The views in here have left the hierarchy and wait to be handed
    // out again.
    std::map<std::string, std::vector<Ref<MKAnnotationView>>> reuse;
    // Kept apart from the views, because an annotation can be selected while it has no view.
    std::vector<Ref<NSObject>> selected;

    // Overlays per level in the order added; the renderers made, and the overlays asked about.
    std::vector<Ref<NSObject>> overlays[2];
    // Keyed by the overlay's address. removeOverlay clears this and `asked` together, so an
    // overlay added again, or a new one at the same address, is asked about afresh.
    std::unordered_map<NSObject*, Ref<MKOverlayRenderer>> renderers;
    std::unordered_set<NSObject*> asked;

    Ref<UIView> content, container;
    // loadStarted limits a map to one loading attempt, loaded opens the way for render reports,
    // and renderScheduled marks a report that is already queued.
    bool loadStarted = false, loaded = false, renderScheduled = false;
};

MKMapView::MKMapView() : state_(std::make_unique<State>()) {}
// Defined here because State is a complete type in this file, which unique_ptr needs in order to
// delete it.
MKMapView::~MKMapView() = default;

void MKMapView::setMapDataAvailable(bool available) { gMapDataAvailable.store(available); }
bool MKMapView::isMapDataAvailable() { return gMapDataAvailable.load(); }

struct MKMapView::Impl {
    using M = MKMapView;
    static State& st(M* self) { return *self->state_; }

    // Delegate ----------------------------------------------------------------------------------
    template <class... A, class... P>
    static void tell(M* self, const objc::Sel<void(M*, A...)>& s, P&&... args) {
        // The strong reference lasts for the whole call, so the delegate can't go away while it
        // handles the message. With no delegate, or one that lacks the method, nothing is sent.
        Ref<NSObject> d = st(self).delegate.lock();
        if (answers(d.get(), s)) objc::send(d.get(), s, self, std::forward<P>(args)...);
    }

    // Geometry ----------------------------------------------------------------------------------
    static CGSize size(M* self) { return self->bounds().size; }
    static bool hasSize(M* self) {
        CGSize s = size(self);
        return s.width > 0 && s.height > 0;
    }
    // Map points per view point that show `distance` metres of camera distance at the centre.
    static double zoomForDistance(M* self, double distance) {
        // In Mercator the map points per metre grow with latitude, so the centre has to be in
        // place before this is called; setCamera_animated moves the centre first for that reason.
        double lat = MKCoordinateForMapPoint(st(self).center).latitude;
        // For a view 500 points high and a distance of 1000 m, the height shown is about 536 m, so
        // a view point stands for about 1.07 m, which is then turned into map points. The view
        // must have a height.
        return distance * 2 * kTanHalfFieldOfView * MKMapPointsPerMeterAtLatitude(lat) / size(self).height;
    }
    static double distanceForHeight(M* self, double mapPoints) {
        // The inverse of zoomForDistance, but starting from a height in map points. The view's
        // size plays no part, so it works before the first layout too.
        double lat = MKCoordinateForMapPoint(st(self).center).latitude;
        return mapPoints / MKMapPointsPerMeterAtLatitude(lat) / (2 * kTanHalfFieldOfView);
    }
    static MKMapRect visible(M* self) {
        State& s = st(self);
        // Once there is a zoom, centre and size give the rectangle: 400 x 200 points at zoom 10
        // show 4000 x 2000 map points. It can reach past the world's left or right edge, as the
        // centre alone is wrapped.
        if (s.zoom > 0) {
            CGSize sz = size(self);
            double w = sz.width * s.zoom, h = sz.height * s.zoom;
            return MKMapRect{{s.center.x - w / 2, s.center.y - h / 2}, {w, h}};
        }
        // Before the first layout the answer is the request itself, so a rectangle set on an
        // unsized map can be read back.
        if (s.pending && !s.pending->camera) return s.pending->rect;
        // A waiting camera fixes a height but no width, so the height it would show serves for
        // both sides.
        double h = s.pending ? s.pending->distance * 2 * kTanHalfFieldOfView *
                                   MKMapPointsPerMeterAtLatitude(MKCoordinateForMapPoint(s.center).latitude)
                             : 0;
        return MKMapRect{{s.center.x - h / 2, s.center.y - h / 2}, {h, h}};
    }
    // Keeps the camera inside the zoom range, the zoom limits, the boundary and the world.
    static void clamp(M* self) {
        State& s = st(self);
        CGSize sz = size(self);
        // Setters may call this before the map has a size. There is no zoom to hold then, and the
        // divisions below need a width and height above zero.
        if (s.zoom <= 0 || sz.width <= 0 || sz.height <= 0) return;
        if (s.zoomRange) {
            // The range is in metres, so the zoom is first turned into a camera distance at the
            // present centre.
            double d = distanceForHeight(self, s.zoom * sz.height);
            double lo = s.zoomRange->minCenterCoordinateDistance(), hi = s.zoomRange->maxCenterCoordinateDistance();
            // The range's initialiser keeps the least distance from exceeding the greatest, so at
            // most one of these two lines acts.
            if (lo != MKMapCameraZoomDefault && d < lo) s.zoom = zoomForDistance(self, lo);
            if (hi != MKMapCameraZoomDefault && d > hi) s.zoom = zoomForDistance(self, hi);
        }
        // These limits come after the range and win over it. In a 400 x 800 view the widest zoom
        // is 268435456 / 400 = 671088.64, at which the world spans the width once and fills half
        // the height. The outer max keeps the upper bound from falling below the lower one, which
        // std::clamp requires.
        s.zoom = std::clamp(s.zoom, kMinimumZoom, std::max(kMinimumZoom, std::max(kMapWorld / sz.width, kMapWorld / sz.height)));
        if (s.boundary) {
            // The boundary holds the centre and not the edges of the view, so places outside it
            // can still be seen.
            MKMapRect b = s.boundary->mapRect();
            s.center.x = std::clamp(s.center.x, MKMapRectGetMinX(b), MKMapRectGetMaxX(b));
            s.center.y = std::clamp(s.center.y, MKMapRectGetMinY(b), MKMapRectGetMaxY(b));
        }
        // Stops the view at the top and bottom of the world. When it is as high as the world or
        // higher, the centre goes to the middle, because the two bounds of the clamp would
        // otherwise cross.
        double halfHeight = s.zoom * sz.height / 2;
        s.center.y = 2 * halfHeight >= kMapWorld ? kMapWorld / 2 : std::clamp(s.center.y, halfHeight, kMapWorld - halfHeight);
        // East and west join, so x wraps where y stops: 268435556 becomes 100. fmod keeps the
        // sign, so -100 needs the next line to become 268435356.
        s.center.x = std::fmod(s.center.x, kMapWorld);
        if (s.center.x < 0) s.center.x += kMapWorld;
    }
    // Fits the rectangle into the view less the padding, centred on its middle or on `centre` (a
    // region's centre, which Mercator puts off the middle of its rectangle): the extents around the
    // centre are then the larger of the two sides'.
    static void fitRect(M* self, MKMapRect rect, UIEdgeInsets pad, std::optional<MKMapPoint> centre = {}) {
        State& s = st(self);
        CGSize sz = size(self);
        double w = sz.width - pad.left - pad.right, h = sz.height - pad.top - pad.bottom;
        // Padding that leaves no room is dropped altogether, which keeps the divisions below away
        // from a zero or negative size. Callers make sure that the view itself has one.
        if (w <= 0 || h <= 0) {
            w = sz.width;
            h = sz.height;
            pad = UIEdgeInsets{};
        }
        MKMapPoint c = centre.value_or(MKMapPoint{MKMapRectGetMidX(rect), MKMapRectGetMidY(rect)});
        // Doubles the longer reach, so the whole rectangle fits even when the centre is off its
        // middle: edges at 0 and 1000 with a centre at 400 count as a width of 1200.
        double width = 2 * std::max(c.x - MKMapRectGetMinX(rect), MKMapRectGetMaxX(rect) - c.x);
        double height = 2 * std::max(c.y - MKMapRectGetMinY(rect), MKMapRectGetMaxY(rect) - c.y);
        // The larger ratio lets both extents fit: 4000 x 1000 map points in 400 x 200 view points
        // give max(10, 5) = 10.
        double zoom = std::max(width / w, height / h);
        // A rectangle without extent gives no zoom of its own. The present zoom then stays, or, if
        // there is none yet, the world is fitted to the view's width.
        if (zoom > 0) s.zoom = zoom;
        else if (s.zoom <= 0) s.zoom = kMapWorld / sz.width;
        // Moves the centre so that the rectangle lands in the middle of the unpadded part. With
        // 100 points of padding on the left and zoom 2 the centre goes 100 map points west, which
        // shows the rectangle 50 view points further right.
        s.center = MKMapPoint{c.x - (pad.left - pad.right) / 2 * s.zoom, c.y - (pad.top - pad.bottom) / 2 * s.zoom};
        clamp(self);
    }
    // Applies what was asked before the map had a size.
    static void applyPending(M* self) {
        State& s = st(self);
        if (!s.pending || !hasSize(self)) return;
        // Copied out and cleared first, so the request is used once and later setters act on the
        // camera directly.
        State::Pending p = *s.pending;
        s.pending.reset();
        if (p.camera) {
            // The centre was already stored when the request was made, which zoomForDistance
            // relies on.
            s.zoom = zoomForDistance(self, p.distance > 0 ? p.distance : distanceForHeight(self, kMapWorld));
            clamp(self);
        } else {
            fitRect(self, p.rect, p.padding, p.centre);
        }
    }
    // After a change of what the map shows: redraw, lay out, report rendering.
    static void changed(M* self) {
        State& s = st(self);
        // The content view is null until initWithFrame has made it.
        if (s.content) s.content->setNeedsDisplay();
        self->setNeedsLayout();
        scheduleRenderReport(self);
    }
    template <class F>
    static void move(M* self, bool animated, F&& apply) {
        // Positions set before there is a zoom go unannounced. The flag is read once, before the
        // change, so a "will" message has its "did". `animated` is just passed on to the delegate;
        // the change itself takes effect at once.
        bool report = st(self).zoom > 0;
        if (report) tell(self, S::mapView_regionWillChangeAnimated, animated);
        apply();
        if (report) tell(self, S::mapView_regionDidChangeAnimated, animated);
        changed(self);
    }

    // The setters -------------------------------------------------------------------------------
    static MKCoordinateRegion region(M* self) { return MKCoordinateRegionForMapRect(visible(self)); }
    // The short setters send the animated ones as messages, so an override of the animated form
    // sees both kinds of call.
    static void setRegion(M* self, MKCoordinateRegion r) { objc::send(self, S::setRegion_animated, r, false); }
    static void setRegion_animated(M* self, MKCoordinateRegion r, bool animated) {
        if (!MKCoordinateRegionIsValid(r)) {
            NSLog("Invalid Region %@", MKStringFromCoordinateRegion(r));
            return;
        }
        MKMapRect rect = MKMapRectForCoordinateRegion(r);
        move(self, animated, [&] { fitOrKeep(self, rect, UIEdgeInsets{}, MKMapPointForCoordinate(r.center)); });
    }
    static void fitOrKeep(M* self, MKMapRect rect, UIEdgeInsets pad, std::optional<MKMapPoint> centre = {}) {
        State& s = st(self);
        // A request that still waits is replaced even if the view has gained a size meanwhile;
        // otherwise the next layout would apply the older request over this one.
        if (hasSize(self) && !s.pending) {
            fitRect(self, rect, pad, centre);
        } else {
            s.pending = State::Pending{false, rect, pad, 0, centre};
            // Set straight away, so centerCoordinate answers the asked place before any layout.
            s.center = centre.value_or(MKMapPoint{MKMapRectGetMidX(rect), MKMapRectGetMidY(rect)});
        }
    }
    static CLLocationCoordinate2D centerCoordinate(M* self) { return MKCoordinateForMapPoint(st(self).center); }
    static void setCenterCoordinate(M* self, CLLocationCoordinate2D c) {
        objc::send(self, S::setCenterCoordinate_animated, c, false);
    }
    static void setCenterCoordinate_animated(M* self, CLLocationCoordinate2D c, bool animated) {
        if (!CLLocationCoordinate2DIsValid(c)) {
            NSLog("Invalid Coordinate %+.8f, %+.8f", c.latitude, c.longitude);
            return;
        }
        MKMapPoint p = MKMapPointForCoordinate(c);
        move(self, animated, [&] {
            State& s = st(self);
            // A waiting rectangle must travel with the centre, or the next layout would return to
            // the old place. From a centre at (100, 100) to one at (150, 90) it shifts by (50,
            // -10) and keeps its size. A waiting camera needs no such step, as its centre is read
            // from the state.
            if (s.pending && !s.pending->camera) {
                MKMapRect& r = s.pending->rect;
                MKMapPoint old = s.pending->centre.value_or(MKMapPoint{MKMapRectGetMidX(r), MKMapRectGetMidY(r)});
                r = MKMapRectOffset(r, p.x - old.x, p.y - old.y);
                s.pending->centre = p;
            }
            s.center = p;
            clamp(self);
        });
    }
    static MKMapRect visibleMapRect(M* self) { return visible(self); }
    static void setVisibleMapRect(M* self, MKMapRect r) { objc::send(self, S::setVisibleMapRect_animated, r, false); }
    static void setVisibleMapRect_animated(M* self, MKMapRect r, bool animated) {
        objc::send(self, S::setVisibleMapRect_edgePadding_animated, r, UIEdgeInsets{}, animated);
    }
    static void setVisibleMapRect_edgePadding_animated(M* self, MKMapRect r, UIEdgeInsets pad, bool animated) {
        // An infinite size isn't empty and has to be caught by itself, since it would lead to an
        // infinite zoom.
        if (MKMapRectIsEmpty(r) || !std::isfinite(r.size.width) || !std::isfinite(r.size.height)) {
            NSLog("Invalid Map Rect %@", MKStringFromMapRect(r));
            return;
        }
        move(self, animated, [&] { fitOrKeep(self, r, pad); });
    }
    static Ref<MKMapCamera> camera(M* self) {
        State& s = st(self);
        // A waiting camera's distance is answered as it was asked; otherwise it is worked out from
        // the height shown and so reflects any clamping.
        double distance = s.pending && s.pending->camera ? s.pending->distance
                                                         : distanceForHeight(self, visible(self).size.height);
        // A new object at each call, so changing it moves nothing until it is handed to setCamera.
        return MKMapCamera::camera(MKCoordinateForMapPoint(s.center), distance, s.pitch, s.heading);
    }
    static void setCamera(M* self, MKMapCamera* c) { objc::send(self, S::setCamera_animated, c, false); }
    static void setCamera_animated(M* self, MKMapCamera* c, bool animated) {
        if (!c || !CLLocationCoordinate2DIsValid(c->centerCoordinate())) return;
        move(self, animated, [&] {
            State& s = st(self);
            s.center = MKMapPointForCoordinate(c->centerCoordinate());
            s.pitch = c->pitch();
            s.heading = c->heading();
            double distance = c->centerCoordinateDistance();
            if (hasSize(self) && !s.pending) {
                // A distance of 0 is what the camera stores for a missing or unusable one. The map
                // then keeps its zoom and takes the centre, pitch and heading.
                if (distance > 0) s.zoom = zoomForDistance(self, distance);
                clamp(self);
            } else {
                // With no zoom to keep, a distance of 0 is replaced by the one that shows the
                // world's full height.
                s.pending = State::Pending{true, MKMapRectNull, {}, distance > 0 ? distance : distanceForHeight(self, kMapWorld), {}};
            }
        });
    }
    static Ref<MKMapCameraZoomRange> cameraZoomRange(M* self) {
        if (st(self).zoomRange) return st(self).zoomRange;
        // One object is shared by the maps that have no range, which works because a range has no
        // setters. It is made at the first call and kept for the life of the process.
        static Ref<MKMapCameraZoomRange>* unlimited =
            new Ref<MKMapCameraZoomRange>(MKMapCameraZoomRange::range(MKMapCameraZoomDefault, MKMapCameraZoomDefault));
        return *unlimited;
    }
    static void setCameraZoomRange(M* self, MKMapCameraZoomRange* r) {
        objc::send(self, S::setCameraZoomRange_animated, r, false);
    }
    static void setCameraZoomRange_animated(M* self, MKMapCameraZoomRange* r, bool animated) {
        move(self, animated, [&] {
            // Null lifts the limits. Clamping at once corrects a camera that lies outside the new
            // range, inside the same pair of delegate messages.
            st(self).zoomRange = r ? objc::ref_cast<MKMapCameraZoomRange>(r->copy()) : nil;
            clamp(self);
        });
    }
    static Ref<MKMapCameraBoundary> cameraBoundary(M* self) { return st(self).boundary; }
    static void setCameraBoundary(M* self, MKMapCameraBoundary* b) { objc::send(self, S::setCameraBoundary_animated, b, false); }
    static void setCameraBoundary_animated(M* self, MKMapCameraBoundary* b, bool animated) {
        move(self, animated, [&] {
            // Clamping at once moves a centre outside the new boundary to its nearest edge; null
            // takes the boundary away.
            st(self).boundary = b ? objc::ref_cast<MKMapCameraBoundary>(b->copy()) : nil;
            clamp(self);
        });
    }
    static MKMapRect mapRectThatFits(M* self, MKMapRect r) {
        CGSize sz = size(self);
        if (MKMapRectIsEmpty(r) || sz.width <= 0 || sz.height <= 0) return r;
        // Widens one side to the view's proportions round the same middle: 1000 x 1000 in a 400 x
        // 200 view gives max(2.5, 5) = 5 and so 2000 x 1000. The zoom range and the boundary
        // aren't applied to the answer.
        double zoom = std::max(r.size.width / sz.width, r.size.height / sz.height);
        double w = zoom * sz.width, h = zoom * sz.height;
        return MKMapRect{{MKMapRectGetMidX(r) - w / 2, MKMapRectGetMidY(r) - h / 2}, {w, h}};
    }
    static MKCoordinateRegion regionThatFits(M* self, MKCoordinateRegion r) {
        if (!MKCoordinateRegionIsValid(r)) return r;
        return MKCoordinateRegionForMapRect(mapRectThatFits(self, MKMapRectForCoordinateRegion(r)));
    }

    static void registerCamera(Class cls) {
        objc::methods(cls, {
            OBJC_METHOD(region),
            OBJC_METHOD(setRegion),
            OBJC_METHOD(setRegion_animated),
            OBJC_METHOD(centerCoordinate),
            OBJC_METHOD(setCenterCoordinate),
            OBJC_METHOD(setCenterCoordinate_animated),
            OBJC_METHOD(visibleMapRect),
            OBJC_METHOD(setVisibleMapRect),
            OBJC_METHOD(setVisibleMapRect_animated),
            OBJC_METHOD(setVisibleMapRect_edgePadding_animated),
            OBJC_METHOD(camera),
            OBJC_METHOD(setCamera),
            OBJC_METHOD(setCamera_animated),
            OBJC_METHOD(cameraZoomRange),
            OBJC_METHOD(setCameraZoomRange),
            OBJC_METHOD(setCameraZoomRange_animated),
            OBJC_METHOD(cameraBoundary),
            OBJC_METHOD(setCameraBoundary),
            OBJC_METHOD(setCameraBoundary_animated),
            OBJC_METHOD(mapRectThatFits),
            OBJC_METHOD(regionThatFits),
        });
    }

    // Conversions -------------------------------------------------------------------------------
    // The point in the map's own coordinates of a map point, taking the copy of the world nearest
    // the centre.
    static CGPoint pointForMapPoint(M* self, MKMapPoint p) {
        State& s = st(self);
        MKMapRect v = visible(self);
        // Before the first layout the zoom is 0, which would divide by zero below.
        double zoom = s.zoom > 0 ? s.zoom : 1;
        // The remainder lies within half a world either way, which picks the nearest copy: with
        // the centre at 268435000, a point at x 500 comes out 956 to the right and not 268434500
        // to the left.
        double dx = std::remainder(p.x - s.center.x, kMapWorld);
        CGRect b = self->bounds();
        // Counted from the bounds' origin, so the answer stays in the map's own coordinates when
        // that origin isn't zero.
        return CGPointMake(b.origin.x + (s.center.x + dx - v.origin.x) / zoom, b.origin.y + (p.y - v.origin.y) / zoom);
    }
    static MKMapPoint mapPointForPoint(M* self, CGPoint p) {
        State& s = st(self);
        MKMapRect v = visible(self);
        double zoom = s.zoom > 0 ? s.zoom : 1;
        CGRect b = self->bounds();
        // Undoes pointForMapPoint but doesn't wrap: near the world's edge x can come out below 0
        // or above the world's width.
        return MKMapPoint{v.origin.x + (p.x - b.origin.x) * zoom, v.origin.y + (p.y - b.origin.y) * zoom};
    }
    static CGPoint convertCoordinate_toPointToView(M* self, CLLocationCoordinate2D c, UIView* view) {
        return self->convertPointToView(pointForMapPoint(self, MKMapPointForCoordinate(c)), view);
    }
    static CLLocationCoordinate2D convertPoint_toCoordinateFromView(M* self, CGPoint p, UIView* view) {
        return MKCoordinateForMapPoint(mapPointForPoint(self, self->convertPointFromView(p, view)));
    }
    static CGRect convertRegion_toRectToView(M* self, MKCoordinateRegion r, UIView* view) {
        MKMapRect m = MKMapRectForCoordinateRegion(r);
        if (MKMapRectIsNull(m)) return CGRectNull;
        CGPoint a = pointForMapPoint(self, m.origin);
        CGPoint b = pointForMapPoint(self, {MKMapRectGetMaxX(m), MKMapRectGetMaxY(m)});
        // Each corner goes to its own nearest copy of the world, so the right one can land left of
        // the left one. Adding the world's width in view points puts it back; at zoom 1024 that is
        // 262144 points.
        if (b.x < a.x) b.x += kMapWorld / std::max(st(self).zoom, kMinimumZoom);
        return self->convertRectToView(CGRectMake(a.x, a.y, b.x - a.x, b.y - a.y), view);
    }
    static MKCoordinateRegion convertRect_toRegionFromView(M* self, CGRect r, UIView* view) {
        CGRect mine = self->convertRectFromView(r, view);
        MKMapPoint a = mapPointForPoint(self, mine.origin);
        MKMapPoint b = mapPointForPoint(self, CGPointMake(CGRectGetMaxX(mine), CGRectGetMaxY(mine)));
        return MKCoordinateRegionForMapRect(MKMapRect{a, {b.x - a.x, b.y - a.y}});
    }

    static void registerConversions(Class cls) {
        objc::methods(cls, {
            OBJC_METHOD(convertCoordinate_toPointToView),
            OBJC_METHOD(convertPoint_toCoordinateFromView),
            OBJC_METHOD(convertRegion_toRectToView),
            OBJC_METHOD(convertRect_toRegionFromView),
        });
    }

    // Annotations -------------------------------------------------------------------------------
    static Ref<NSArray> annotations(M* self) {
        State& s = st(self);
        Ref<NSMutableArray> all = NSMutableArray::array();
        for (auto& a : s.annotations) all->addObject(a);
        // The user's location is added to the answer and isn't kept in the list, so
        // removeAnnotation has no effect on it.
        if (s.showsUserLocation && s.userLocation && s.userLocation->location()) all->addObject(s.userLocation);
        return all;
    }
    static void addAnnotation(M* self, id a) {
        if (!a) return;
        State& s = st(self);
        // Compared by identity: adding the same object twice is ignored, while two equal objects
        // are both kept.
        for (auto& existing : s.annotations)
            if (existing.get() == a) return;
        s.annotations.push_back(Ref<NSObject>(static_cast<NSObject*>(a)));
        changed(self);
    }
    static void addAnnotations(M* self, NSArray* list) {
        // Sent one by one, so an override of addAnnotation sees each item.
        if (list)
            for (id a : list->items()) objc::send(self, S::addAnnotation, a);
    }
    static void removeAnnotation(M* self, id a) {
        State& s = st(self);
        auto it = std::find_if(s.annotations.begin(), s.annotations.end(), [&](auto& x) { return x.get() == a; });
        if (it == s.annotations.end()) return;
        // The list may hold the last reference, and hideView still needs the address as its key,
        // so the annotation is held until the end.
        Ref<NSObject> keep = *it;
        s.annotations.erase(it);
        hideView(self, keep.get());
        // The selection is dropped without a deselect message to the delegate.
        std::erase_if(s.selected, [&](auto& x) { return x.get() == a; });
        changed(self);
    }
    static void removeAnnotations(M* self, NSArray* list) {
        if (!list) return;
        // Works from a snapshot, so a list that changes during the removals doesn't upset the
        // loop.
        Ref<NSArray> copy = NSArray::arrayWithArray(Ref<NSArray>(list));
        for (id a : copy->items()) objc::send(self, S::removeAnnotation, a);
    }
    static MKAnnotationView* viewForAnnotation(M* self, id a) {
        // Only annotations in or near the shown area have views, so null is a normal answer for
        // one that is on the map.
        auto it = st(self).views.find(static_cast<NSObject*>(a));
        return it == st(self).views.end() ? nullptr : it->second.get();
    }
    static Ref<MKAnnotationView> dequeueReusableAnnotationViewWithIdentifier(M* self, NSString* identifier) {
        if (!identifier) return nil;
        auto it = st(self).reuse.find(identifier->utf8());
        if (it == st(self).reuse.end() || it->second.empty()) return nil;
        // Takes the view that was put back last and removes it from the queue, so it isn't handed
        // out for two annotations.
        Ref<MKAnnotationView> view = it->second.back();
        it->second.pop_back();
        return view;
    }
    static Ref<NSArray> selectedAnnotations(M* self) {
        NSArray::Items items(st(self).selected.begin(), st(self).selected.end());
        return NSArray::arrayWithVector(std::move(items));
    }
    static void selectAnnotation_animated(M* self, id a, bool animated) {
        State& s = st(self);
        if (!a || (!s.selected.empty() && s.selected.front().get() == a)) return;
        // Loops over a copy, since a deselect erases from the list itself. Deselecting first also
        // means the delegate hears of the old annotation before the new one.
        for (auto& old : std::vector<Ref<NSObject>>(s.selected)) objc::send(self, S::deselectAnnotation_animated, old.get(), animated);
        s.selected = {Ref<NSObject>(static_cast<NSObject*>(a))};
        // Without a view the selection is still kept. updateAnnotationViews marks the view as
        // selected when it makes one, but no select message follows then.
        if (MKAnnotationView* v = viewForAnnotation(self, a)) {
            v->setSelected(true);
            tell(self, S::mapView_didSelectAnnotationView, v);
        }
    }
    static void deselectAnnotation_animated(M* self, id a, bool) {
        State& s = st(self);
        auto before = s.selected.size();
        std::erase_if(s.selected, [&](auto& x) { return x.get() == a; });
        // Nothing was erased, so the annotation wasn't selected and no message is due.
        if (before == s.selected.size()) return;
        if (MKAnnotationView* v = viewForAnnotation(self, a)) {
            v->setSelected(false);
            tell(self, S::mapView_didDeselectAnnotationView, v);
        }
    }
    static void registerAnnotations(Class cls) {
        objc::methods(cls, {
            OBJC_METHOD(annotations),
            OBJC_METHOD(addAnnotation),
            OBJC_METHOD(addAnnotations),
            OBJC_METHOD(removeAnnotation),
            OBJC_METHOD(removeAnnotations),
            OBJC_METHOD(viewForAnnotation),
            OBJC_METHOD(dequeueReusableAnnotationViewWithIdentifier),
            OBJC_METHOD(selectedAnnotations),
            OBJC_METHOD(selectAnnotation_animated),
            OBJC_METHOD(deselectAnnotation_animated),
        });
    }

    // The view the delegate gives for an annotation, or the platform's.
    static Ref<MKAnnotationView> makeView(M* self, NSObject* annotation) {
        Ref<MKAnnotationView> view;
        Ref<NSObject> d = st(self).delegate.lock();
        // The delegate has the first say, for the user's location too. When it answers nil or
        // lacks the method, the choice below depends on the annotation's class.
        if (answers(d.get(), S::mapView_viewForAnnotation)) view = objc::send(d.get(), S::mapView_viewForAnnotation, self, annotation);
        if (!view && objc::isKindOf<MKUserLocation>(annotation)) {
            view = objc::ref_cast<MKAnnotationView>(
                objc::send(objc::allocInstance(MKUserLocationView::class_()),
                           MKAnnotationView::sel::initWithAnnotation_reuseIdentifier, annotation, static_cast<NSString*>(nullptr)));
        } else if (!view) {
            // A queued view is tried before a new marker is made; both use the same default
            // identifier.
            view = dequeueReusableAnnotationViewWithIdentifier(self, MKMapViewDefaultAnnotationViewReuseIdentifier);
            if (!view) view = MKMarkerAnnotationView::view(annotation, MKMapViewDefaultAnnotationViewReuseIdentifier);
        }
        // A view that already has an annotation is left as the delegate or the initialiser set it
        // up.
        if (view && !view->annotation()) view->setAnnotation(annotation);
        return view;
    }
    static void hideView(M* self, NSObject* annotation) {
        State& s = st(self);
        auto it = s.views.find(annotation);
        if (it == s.views.end()) return;
        Ref<MKAnnotationView> view = it->second;
        // Erased before the calls below, so code they run no longer finds the view listed; the
        // local reference keeps it alive meanwhile.
        s.views.erase(it);
        view->removeFromSuperview();
        // A view without an identifier couldn't be asked for again, so it is let go.
        // prepareForReuse comes before queueing, so a dequeued view has already been through it.
        if (Ref<NSString> id = view->reuseIdentifier()) {
            objc::send(view.get(), MKAnnotationView::sel::prepareForReuse);
            s.reuse[id->utf8()].push_back(view);
        }
    }
    // Shows a view for every annotation near the bounds, hides the others, stacks them.
    static void updateAnnotationViews(M* self) {
        State& s = st(self);
        if (s.zoom <= 0) return;
        // A negative inset grows the area: a map 320 points wide with its origin at 0 takes
        // annotations with x from -40 to 360.
        CGRect area = CGRectInset(self->bounds(), -kVisibilityMargin, -kVisibilityMargin);
        // A fresh array, so the delegate can add or remove annotations from within makeView
        // without disturbing the loop.
        Ref<NSArray> all = annotations(self);
        std::unordered_set<NSObject*> present;
        Ref<NSMutableArray> added = NSMutableArray::array();
        for (auto* a : all->of<NSObject>()) {
            present.insert(a);
            CLLocationCoordinate2D c = MKAnnotationCoordinate(a);
            CGPoint p = pointForMapPoint(self, MKMapPointForCoordinate(c));
            if (!CLLocationCoordinate2DIsValid(c) || !CGRectContainsPoint(area, p)) {
                hideView(self, a);
                continue;
            }
            auto it = s.views.find(a);
            Ref<MKAnnotationView> view = it != s.views.end() ? it->second : nil;
            if (!view) {
                view = makeView(self, a);
                if (!view) continue;
                s.views[a] = view;
                s.container->addSubview(view);
                added->addObject(view);
                for (auto& sel : s.selected)
                    if (sel.get() == a) view->setSelected(true);
            }
            CGPoint offset = view->centerOffset();
            CGRect b = self->bounds();
            // The container's frame is the map's bounds, so its own coordinates begin at that
            // origin, which is taken off again here. A point at (150, 80) with an offset of (0,
            // -20) puts the view's centre at (150, 60) when the origin is zero.
            view->setCenter(CGPointMake(p.x - b.origin.x + offset.x, p.y - b.origin.y + offset.y));
        }
        // Collected first, because hideView erases from the map being walked. These are views
        // whose annotation is no longer listed.
        std::vector<NSObject*> gone;
        for (auto& [a, v] : s.views)
            if (!present.count(a)) gone.push_back(a);
        for (NSObject* a : gone) hideView(self, a);
        stack(self, all.get());
        // Told once per update for all the new views, after they have been placed and stacked.
        if (added->count()) tell(self, S::mapView_didAddAnnotationViews, static_cast<NSArray*>(added.get()));
    }
    static void stack(M* self, NSArray* order) {
        State& s = st(self);
        std::vector<std::pair<float, MKAnnotationView*>> views;
        for (auto* a : order->of<NSObject>()) {
            auto it = s.views.find(a);
            if (it == s.views.end()) continue;
            MKAnnotationView* v = it->second.get();
            views.push_back({v->isSelected() ? v->selectedZPriority() : v->zPriority(), v});
        }
        // Lowest priority first. The sort is stable, so equal priorities keep the order of the
        // annotations: 500, 1000, 500 comes out as first, third, second.
        std::stable_sort(views.begin(), views.end(), [](auto& x, auto& y) { return x.first < y.first; });
        Ref<NSArray> now = s.container->subviews();
        // Compared with the present order, so a map where nothing changed leaves its subviews
        // alone.
        bool same = now->count() == views.size();
        for (size_t i = 0; same && i < views.size(); ++i) same = now->objectAtIndex(i) == static_cast<id>(views[i].second);
        // Bringing each view to the front in turn leaves the last one, with the highest priority,
        // on top.
        if (!same)
            for (auto& [z, v] : views) s.container->bringSubviewToFront(v);
    }

    // Overlays ----------------------------------------------------------------------------------
    static Ref<NSArray> overlays(M* self) {
        NSArray::Items items;
        for (auto& level : st(self).overlays) items.insert(items.end(), level.begin(), level.end());
        return NSArray::arrayWithVector(std::move(items));
    }
    static Ref<NSArray> overlaysInLevel(M* self, long level) {
        // The level is an index into an array of two lists, so any other value has to stop here.
        if (level != MKOverlayLevelAboveRoads && level != MKOverlayLevelAboveLabels) return NSArray::array();
        auto& list = st(self).overlays[level];
        return NSArray::arrayWithVector(NSArray::Items(list.begin(), list.end()));
    }
    static void addOverlay(M* self, id o) { objc::send(self, S::addOverlay_level, o, long(MKOverlayLevelAboveLabels)); }
    static void addOverlay_level(M* self, id o, long level) {
        if (!o) return;
        // Unknown levels count as above labels, which also keeps the index below in range.
        if (level != MKOverlayLevelAboveRoads) level = MKOverlayLevelAboveLabels;
        State& s = st(self);
        // Both levels are searched, so an overlay that is already on the map keeps its level when
        // it is added again.
        for (auto& l : s.overlays)
            for (auto& existing : l)
                if (existing.get() == o) return;
        s.overlays[level].push_back(Ref<NSObject>(static_cast<NSObject*>(o)));
        changed(self);
    }
    static void addOverlays(M* self, NSArray* list) {
        if (list)
            for (id o : list->items()) objc::send(self, S::addOverlay, o);
    }
    static void removeOverlay(M* self, id o) {
        State& s = st(self);
        for (auto& l : s.overlays) std::erase_if(l, [&](auto& x) { return x.get() == o; });
        s.renderers.erase(static_cast<NSObject*>(o));
        s.asked.erase(static_cast<NSObject*>(o));
        changed(self);
    }
    static void removeOverlays(M* self, NSArray* list) {
        if (!list) return;
        Ref<NSArray> copy = NSArray::arrayWithArray(Ref<NSArray>(list));
        for (id o : copy->items()) objc::send(self, S::removeOverlay, o);
    }
    static MKOverlayRenderer* rendererForOverlay(M* self, id o) {
        auto it = st(self).renderers.find(static_cast<NSObject*>(o));
        return it == st(self).renderers.end() ? nullptr : it->second.get();
    }
    // Asks the delegate for the renderers of overlays that came into the shown area.
    static void updateRenderers(M* self) {
        State& s = st(self);
        if (s.zoom <= 0) return;
        MKMapRect shown = visible(self);
        Ref<NSObject> d = s.delegate.lock();
        Ref<NSMutableArray> made = NSMutableArray::array();
        for (auto& level : s.overlays) {
            // A copy, since the delegate may add or remove overlays while it is being asked.
            for (auto& o : std::vector<Ref<NSObject>>(level)) {
                if (s.asked.count(o.get()) || !MKMapRectIntersectsRect(shown, MKOverlayBoundingMapRect(o.get()))) continue;
                // Marked before the question, so an overlay isn't asked about at each layout when
                // the delegate gives no renderer. setDelegate lifts the mark from those left
                // without one.
                s.asked.insert(o.get());
                if (!answers(d.get(), S::mapView_rendererForOverlay)) continue;
                Ref<MKOverlayRenderer> r = objc::send(d.get(), S::mapView_rendererForOverlay, self, o.get());
                if (!r) continue;
                r->setDisplayView(s.content.get(), mapkit::key);
                s.renderers[o.get()] = r;
                made->addObject(r);
            }
        }
        if (made->count()) {
            // The content may have been drawn before these renderers existed, so it has to be
            // drawn again for them to show.
            s.content->setNeedsDisplay();
            tell(self, S::mapView_didAddOverlayRenderers, static_cast<NSArray*>(made.get()));
        }
    }
    static void registerOverlays(Class cls) {
        objc::methods(cls, {
            OBJC_METHOD(overlays),
            OBJC_METHOD(overlaysInLevel),
            OBJC_METHOD(addOverlay),
            OBJC_METHOD(addOverlay_level),
            OBJC_METHOD(addOverlays),
            OBJC_METHOD(removeOverlay),
            OBJC_METHOD(removeOverlays),
            OBJC_METHOD(rendererForOverlay),
        });
    }

    // Readiness ---------------------------------------------------------------------------------
    static void startLoading(M* self) {
        State& s = st(self);
        // Each layout of a sized map comes here; the test waits for a window as well, and the flag
        // then lets it through once.
        if (s.loadStarted || !self->window() || !hasSize(self)) return;
        s.loadStarted = true;
        // Weak, so a queued block doesn't keep the map alive; if the map is gone, the block does
        // nothing.
        Weak<M> weak(self);
        // Queued, so the delegate hears of loading after the present layout has returned and not
        // in the middle of it.
        dispatch_async(dispatch_get_main_queue(), [weak] {
            Ref<M> map = weak.lock();
            if (!map) return;
            tell(map.get(), S::mapViewWillStartLoadingMap);
            if (isMapDataAvailable()) {
                st(map.get()).loaded = true;
                tell(map.get(), S::mapViewDidFinishLoadingMap);
                // Asked for here because scheduleRenderReport turned earlier changes away while
                // loaded was false.
                scheduleRenderReport(map.get());
            } else {
                // On this path loaded stays false, so no render reports follow the error.
                Ref<NSDictionary> info = NSDictionary::dictionaryWithPairs(
                    {{NSLocalizedDescriptionKey, "Map Data Not Available"_ns},
                     {NSLocalizedFailureReasonErrorKey, "The map data service is offline."_ns}});
                Ref<NSError> error = NSError::errorWithDomain(MKErrorDomain, MKErrorServerFailure, info);
                tell(map.get(), S::mapViewDidFailLoadingMap_withError, error.get());
            }
        });
    }
    static void scheduleRenderReport(M* self) {
        State& s = st(self);
        // However many changes come before the block runs, they share one pair of messages.
        if (!s.loaded || s.renderScheduled) return;
        s.renderScheduled = true;
        Weak<M> weak(self);
        dispatch_async(dispatch_get_main_queue(), [weak] {
            Ref<M> map = weak.lock();
            if (!map) return;
            // Cleared before the messages, so a change the delegate makes in answer to them queues
            // another report.
            st(map.get()).renderScheduled = false;
            tell(map.get(), S::mapViewWillStartRenderingMap);
            tell(map.get(), S::mapViewDidFinishRenderingMap_fullyRendered, true);
        });
    }

    // The view ----------------------------------------------------------------------------------
    static Ref<UIView> initWithFrame(M* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, M::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nil;
        State& s = st(self);
        // Made whether or not the location is shown, so the methods below can use it without a
        // null test.
        s.userLocation = MKUserLocation::new_();
        // The frame's origin is in the superview's coordinates, so the subviews take its size
        // alone.
        CGRect inner = CGRectMake(0, 0, frame.size.width, frame.size.height);
        s.content = _MKMapContentView::alloc()->initWithFrame(inner);
        // Has the content drawn again when its size changes, where the default mode would stretch
        // the old picture.
        s.content->setContentMode(UIViewContentModeRedraw);
        s.container = _MKAnnotationContainerView::alloc()->initWithFrame(inner);
        s.container->setBackgroundColor(nil);
        s.container->setOpaque(false);
        self->addSubview(s.content.get());
        // Added after the content, so annotation views lie above the overlays.
        self->addSubview(s.container.get());
        self->setClipsToBounds(true);
        return me;
    }
    static void layoutSubviews(M* self) {
        objc::sendSuper(self, M::class_(), UIView::sel::layoutSubviews);
        State& s = st(self);
        CGRect b = self->bounds();
        // Both subviews cover the bounds, origin included. Drawing and annotation placement count
        // on this, as they measure from the subviews' own 0, 0.
        s.content->setFrame(b);
        s.container->setFrame(b);
        // Without a size the request keeps waiting, and neither renderers, annotation views nor
        // loading are started.
        if (!hasSize(self)) return;
        if (s.pending) {
            applyPending(self);
            s.content->setNeedsDisplay();
        } else {
            // A new size changes the zoom limits and the room for the centre near the top and
            // bottom of the world. Within those limits the zoom stays, so a larger view shows more
            // of the map.
            clamp(self);
        }
        if (s.showsUserLocation) {
            Ref<CLLocation> here = CLSimulatedDeviceLocation();
            // Must come before updateAnnotationViews, which lists the user's location only once it
            // has one.
            s.userLocation->setLocation(here.get(), mapkit::key);
        }
        updateRenderers(self);
        updateAnnotationViews(self);
        startLoading(self);
    }
    static void didMoveToWindow(M* self) {
        objc::sendSuper(self, M::class_(), UIView::sel::didMoveToWindow);
        // startLoading turns back without a window, so gaining one calls for another layout.
        if (self->window()) self->setNeedsLayout();
    }
    static Ref<NSObject> delegate(M* self) { return st(self).delegate.lock(); }
    static void setDelegate(M* self, id d) {
        State& s = st(self);
        s.delegate = static_cast<NSObject*>(d);
        // Overlays that were asked about but got no renderer may be asked about again, while those
        // with a renderer keep it. The layout requested below puts the question to the new
        // delegate.
        for (auto it = s.asked.begin(); it != s.asked.end();)
            it = s.renderers.count(*it) ? std::next(it) : s.asked.erase(it);
        self->setNeedsLayout();
    }
    static long mapType(M* self) { return st(self).mapType; }
    static void setMapType(M* self, long t) { st(self).mapType = t; }
    static bool showsBuildings(M* self) { return st(self).showsBuildings; }
    static void setShowsBuildings(M* self, bool b) { st(self).showsBuildings = b; }
    static bool showsCompass(M* self) { return st(self).showsCompass; }
    static void setShowsCompass(M* self, bool b) { st(self).showsCompass = b; }
    static bool showsScale(M* self) { return st(self).showsScale; }
    static void setShowsScale(M* self, bool b) { st(self).showsScale = b; }
    static bool isZoomEnabled(M* self) { return st(self).zoomEnabled; }
    static void setZoomEnabled(M* self, bool b) { st(self).zoomEnabled = b; }
    static bool isScrollEnabled(M* self) { return st(self).scrollEnabled; }
    static void setScrollEnabled(M* self, bool b) { st(self).scrollEnabled = b; }
    static bool isPitchEnabled(M* self) { return st(self).pitchEnabled; }
    static void setPitchEnabled(M* self, bool b) { st(self).pitchEnabled = b; }
    static bool isRotateEnabled(M* self) { return st(self).rotateEnabled; }
    static void setRotateEnabled(M* self, bool b) { st(self).rotateEnabled = b; }
    static bool showsUserLocation(M* self) { return st(self).showsUserLocation; }
    static void setShowsUserLocation(M* self, bool b) {
        State& s = st(self);
        if (s.showsUserLocation == b) return;
        s.showsUserLocation = b;
        Ref<CLLocation> here = b ? CLSimulatedDeviceLocation() : nil;
        s.userLocation->setLocation(here.get(), mapkit::key);
        // Taken down at once; the next layout would otherwise be the one to remove it.
        if (!b) hideView(self, s.userLocation.get());
        changed(self);
    }
    static Ref<MKUserLocation> userLocation(M* self) { return st(self).userLocation; }
    static bool isUserLocationVisible(M* self) {
        State& s = st(self);
        if (!s.showsUserLocation || !s.userLocation->location()) return false;
        return MKMapRectContainsPoint(visible(self), MKMapPointForCoordinate(MKAnnotationCoordinate(s.userLocation.get())));
    }

    // The first three rows use UIView's selectors and so override its methods; each of those
    // functions calls the superclass before its own work.
    static void registerView(Class cls) {
        objc::methods(cls, {
            objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
            objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
            objc::method<&Impl::didMoveToWindow>(UIView::sel::didMoveToWindow),
            objc::method<&Impl::_drawMapContentInRect>(S::_drawMapContentInRect),
            OBJC_METHOD(delegate),
            OBJC_METHOD(setDelegate),
            OBJC_METHOD(mapType),
            OBJC_METHOD(setMapType),
            OBJC_METHOD(showsBuildings),
            OBJC_METHOD(setShowsBuildings),
            OBJC_METHOD(showsCompass),
            OBJC_METHOD(setShowsCompass),
            OBJC_METHOD(showsScale),
            OBJC_METHOD(setShowsScale),
            OBJC_METHOD(isZoomEnabled),
            OBJC_METHOD(setZoomEnabled),
            OBJC_METHOD(isScrollEnabled),
            OBJC_METHOD(setScrollEnabled),
            OBJC_METHOD(isPitchEnabled),
            OBJC_METHOD(setPitchEnabled),
            OBJC_METHOD(isRotateEnabled),
            OBJC_METHOD(setRotateEnabled),
            OBJC_METHOD(showsUserLocation),
            OBJC_METHOD(setShowsUserLocation),
            OBJC_METHOD(userLocation),
            OBJC_METHOD(isUserLocationVisible),
        });
    }

    // Drawing -----------------------------------------------------------------------------------
    static void _drawMapContentInRect(M* self, CGRect) {
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        State& s = st(self);
        CGRect b = self->bounds();
        if (!ctx || s.zoom <= 0) return;
        seaColor()->setFill();
        // Starts at 0, 0 and not at the bounds' origin, because the context is the content view's.
        // The whole content is painted, whatever rectangle was asked for.
        CGContextFillRect(ctx, CGRectMake(0, 0, b.size.width, b.size.height));
        drawGraticule(self, ctx);
        MKMapRect shown = visible(self);
        // Follows the levels and then the order of adding, so later overlays cover earlier ones.
        for (auto& level : s.overlays) {
            for (auto& o : level) {
                auto it = s.renderers.find(o.get());
                MKMapRect bounds = MKOverlayBoundingMapRect(o.get());
                if (it == s.renderers.end() || !MKMapRectIntersectsRect(shown, bounds)) continue;
                // Saved and restored for each overlay, so its alpha and transform don't carry over
                // to the next.
                CGContextSaveGState(ctx);
                CGContextSetAlpha(ctx, it->second->alpha());
                // The renderer's coordinates are map points from its overlay's top left corner.
                // With that corner 4000 map points right of the view's edge at zoom 4, the origin
                // moves 1000 points and a renderer's x of 400 lands at 1100. Moving before scaling
                // keeps the shift in view points.
                CGContextTranslateCTM(ctx, (bounds.origin.x - shown.origin.x) / s.zoom, (bounds.origin.y - shown.origin.y) / s.zoom);
                CGContextScaleCTM(ctx, 1 / s.zoom, 1 / s.zoom);
                objc::send(it->second.get(), MKOverlayRenderer::sel::drawMapRect_zoomScale_inContext, shown, 1 / s.zoom, ctx);
                CGContextRestoreGState(ctx);
            }
        }
    }
    static void drawGraticule(M* self, CGContextRef ctx) {
        State& s = st(self);
        MKMapRect shown = visible(self);
        CGSize sz = size(self);
        // At least 48 points between lines: the degrees those points span at the top of the view.
        double degreesPerPoint = s.zoom / kMapWorld * 360.0;
        // At zoom 1024 a view point spans 360 / 262144, about 0.00137 degrees, so 48 of them need
        // 0.066 and the lines stand 0.1 degrees apart.
        double step = graticuleStep(48 * degreesPerPoint);
        graticuleColor()->setStroke();
        CGContextSetLineWidth(ctx, 1);
        CLLocationCoordinate2D nw = MKCoordinateForMapPoint(shown.origin);
        CLLocationCoordinate2D se = MKCoordinateForMapPoint({MKMapRectGetMaxX(shown), MKMapRectGetMaxY(shown)});
        // Taken straight from x, which is linear in longitude. The values can run past -180 or
        // 180, so west stays below east when the view crosses that meridian.
        double west = shown.origin.x / kMapWorld * 360.0 - 180.0, east = MKMapRectGetMaxX(shown) / kMapWorld * 360.0 - 180.0;
        // Starts at the first multiple of the step on or east of the left edge, 15 for an edge at
        // 12.3 and a step of 5, so the lines stay on the same meridians as the map moves.
        for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
            double x = ((lon + 180.0) / 360.0 * kMapWorld - shown.origin.x) / s.zoom;
            CGContextMoveToPoint(ctx, x, 0);
            CGContextAddLineToPoint(ctx, x, sz.height);
        }
        for (double lat = std::ceil(se.latitude / step) * step; lat <= nw.latitude; lat += step) {
            // Latitude isn't linear in y, so each line goes through the projection; equal steps
            // stand farther apart toward the poles.
            double y = (MKMapPointForCoordinate({lat, 0}).y - shown.origin.y) / s.zoom;
            CGContextMoveToPoint(ctx, 0, y);
            CGContextAddLineToPoint(ctx, sz.width, y);
        }
        CGContextStrokePath(ctx);
    }
};

OBJC_IMPLEMENTATION(MKMapView) {
    MKMapView::Impl::registerView(cls);
    MKMapView::Impl::registerCamera(cls);
    MKMapView::Impl::registerConversions(cls);
    MKMapView::Impl::registerAnnotations(cls);
    MKMapView::Impl::registerOverlays(cls);
}

// The content view draws what its map draws.
struct _MKMapContentView::Impl {
    static void drawRect(_MKMapContentView* self, CGRect rect) {
        // The superview's class is checked, so this view draws nothing when it isn't directly
        // inside a map.
        if (auto* map = objc::dyn<MKMapView>(self->superview())) objc::send(map, MKMapView::sel::_drawMapContentInRect, rect);
    }
    // Reports no hit, so a touch on the content goes to the map itself.
    static UIView* hitTest_withEvent(_MKMapContentView*, CGPoint, UIEvent*) { return nullptr; }
};

OBJC_IMPLEMENTATION(_MKMapContentView) {
    objc::methods(cls, {
        objc::method<&_MKMapContentView::Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&_MKMapContentView::Impl::hitTest_withEvent>(UIView::sel::hitTest_withEvent),
    });
}

OBJC_IMPLEMENTATION(_MKAnnotationContainerView) {}
