// The map view: which setters a setter sends, the camera a map keeps and the arguments it refuses,
// overlays by level with renderers made lazily, annotation views made only where visible, the user
// location, readiness, and what the map draws.
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSRunLoop.h"
#include "Host/ScreenHarness.h"
#include "MapTestSupport.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIViewController.h"
#include "support/TestNames.h"

using map_test::kIsland;
using map_test::makeMap;
using map_test::near;
using S = MKMapView::sel;

// A map that logs each of the thirteen setters it is sent, then lets the platform's run.
class KZTLoggingMapView : public MKMapView {
    OBJC_CLASS(KZTLoggingMapView, MKMapView)
public:
    // Selector names in the order they were sent, including those the platform's own setters send
    // on to this map.
    std::vector<std::string> log;
};

namespace {
template <class... A>
void logSetter(Class cls, const objc::Sel<void(A...)>& s) {
    // The argument types come from the selector's own type, so one template serves setters of
    // different shapes. The selector is captured by reference and must live as long as the class
    // does, so only pass the static ones from MKMapView::sel.
    objc::addMethod(cls, s, [&s](KZTLoggingMapView* self, A... args) {
        self->log.push_back(s.name());
        // The platform's setter has to run, because it is what sends the next, longer form, which
        // then comes back through the logging method. The class is named outright so that the
        // search starts above KZTLoggingMapView; starting from the object's own class could find
        // this method again in a subclass and never end.
        objc::sendSuper(self, KZTLoggingMapView::class_(), s, args...);
    });
}
}  // namespace

// A setter that is not registered here still works but leaves no trace in the log, so a new row in
// the table may need a new line here.
OBJC_IMPLEMENTATION(KZTLoggingMapView) {
    logSetter(cls, S::setRegion);
    logSetter(cls, S::setRegion_animated);
    logSetter(cls, S::setCenterCoordinate);
    logSetter(cls, S::setCenterCoordinate_animated);
    logSetter(cls, S::setVisibleMapRect);
    logSetter(cls, S::setVisibleMapRect_animated);
    logSetter(cls, S::setVisibleMapRect_edgePadding_animated);
    logSetter(cls, S::setCamera);
    logSetter(cls, S::setCamera_animated);
    logSetter(cls, S::setCameraZoomRange);
    logSetter(cls, S::setCameraZoomRange_animated);
    logSetter(cls, S::setCameraBoundary);
    logSetter(cls, S::setCameraBoundary_animated);
}

namespace {

// The whole log is compared with reached, so an extra setter or a different order fails just as a
// missing one does.
struct SetterCase {
    const char* what;
    std::function<void(MKMapView*)> call;
    std::vector<std::string> reached;
};

const MKCoordinateRegion kRegion{kIsland, {2, 1}};

// The short forms pass through the longer ones, and setVisibleMapRect takes two steps where the
// others take one. The rows that pass nil show that clearing a value takes the same path as
// setting it.
const SetterCase kSetters[] = {
    {"setRegion sends the animated form", [](MKMapView* m) { m->setRegion(kRegion); }, {"setRegion:", "setRegion:animated:"}},
    {"setRegion animated reaches nothing else", [](MKMapView* m) { m->setRegion(kRegion, true); }, {"setRegion:animated:"}},
    {"setCenterCoordinate sends the animated form", [](MKMapView* m) { m->setCenterCoordinate(kIsland); },
     {"setCenterCoordinate:", "setCenterCoordinate:animated:"}},
    {"setVisibleMapRect goes down to the padded form", [](MKMapView* m) { m->setVisibleMapRect(map_test::kIslandRect); },
     {"setVisibleMapRect:", "setVisibleMapRect:animated:", "setVisibleMapRect:edgePadding:animated:"}},
    {"the padded form reaches nothing else",
     [](MKMapView* m) { m->setVisibleMapRect(map_test::kIslandRect, UIEdgeInsets{10, 5, 10, 5}, false); },
     {"setVisibleMapRect:edgePadding:animated:"}},
    {"setCamera sends the animated form", [](MKMapView* m) { m->setCamera(MKMapCamera::camera(kIsland, 3000, 0, 0)); },
     {"setCamera:", "setCamera:animated:"}},
    {"setCameraZoomRange sends the animated form", [](MKMapView* m) { m->setCameraZoomRange(nullptr); },
     {"setCameraZoomRange:", "setCameraZoomRange:animated:"}},
    {"setCameraBoundary sends the animated form", [](MKMapView* m) { m->setCameraBoundary(nullptr); },
     {"setCameraBoundary:", "setCameraBoundary:animated:"}},
};

class MapSetters : public ::testing::TestWithParam<SetterCase> {};

TEST_P(MapSetters, ReachTheSettersTheFrameworkDocuments) {
    // makeMap would allocate a plain MKMapView, so the logging class is allocated by hand and then
    // sent the same initialiser.
    Ref<KZTLoggingMapView> map = objc::ref_cast<KZTLoggingMapView>(
        objc::send(objc::allocInstance(KZTLoggingMapView::class_()), UIView::sel::initWithFrame, CGRectMake(0, 0, 200, 300)));
    GetParam().call(map.get());
    // The log is not emptied after the initialiser, so this also requires that making a map sends
    // none of the logged setters.
    EXPECT_EQ(map->log, GetParam().reached);
}

INSTANTIATE_TEST_SUITE_P(Table, MapSetters, ::testing::ValuesIn(kSetters), test_support::NameFromWhat());

// A map of 200 x 300 points, laid out.
Ref<MKMapView> sizedMap() {
    // Laid out at once, because a map without a first layout only keeps what it is asked to show
    // and applies it later.
    Ref<MKMapView> map = makeMap(CGRectMake(0, 0, 200, 300));
    map->layoutIfNeeded();
    return map;
}

bool contains(MKMapRect outer, MKMapRect inner) {
    // A negative inset enlarges the outer rectangle by a thousandth of a map point on each side,
    // so that rounding on a fitted side does not count as sticking out.
    const double slack = 1e-3;
    return MKMapRectContainsRect(MKMapRectInset(outer, -slack, -slack), inner);
}

}  // namespace

TEST(MapCamera, ShowsWhatItIsAskedAndKeepsTheZoomWhenRecentred) {
    Ref<MKMapView> map = sizedMap();
    map->setRegion(kRegion);
    MKMapRect asked = MKMapRectForCoordinateRegion(kRegion);
    MKMapRect shown = map->visibleMapRect();
    // The request is about twice as tall as it is wide and the view only 1.5 times. The height is
    // therefore the side that fits, and about a third more width is shown than was asked for, so
    // the two rectangles cannot be equal.
    EXPECT_TRUE(contains(shown, asked));
    // Fitted: one side of the request fills the view.
    EXPECT_TRUE(near(shown.size.width / asked.size.width, 1, 1e-3) || near(shown.size.height / asked.size.height, 1, 1e-3));
    EXPECT_TRUE(near(map->centerCoordinate().latitude, kIsland.latitude, 1e-6));

    map->setCenterCoordinate({5, -150});
    // The zoom is kept as a width in map points. The new centre is at another latitude, where the
    // same width covers a different number of metres.
    EXPECT_TRUE(near(map->visibleMapRect().size.width, shown.size.width, 1e-6));
    EXPECT_TRUE(near(map->centerCoordinate().longitude, -150, 1e-9));

    // Edge padding moves the rectangle's centre into the padded area's centre.
    map->setVisibleMapRect(map_test::kIslandRect, UIEdgeInsets{0, 100, 0, 0}, false);
    // The insets are top, left, bottom, right. With 100 taken off the left of a 200 wide view, the
    // free area runs from 100 to 200 and its middle is 150. The island coordinate is the centre of
    // the rectangle, so it has to land there.
    CGPoint mid = map->convertCoordinate(kIsland, map.get());
    EXPECT_TRUE(near(mid.x, 150, 0.5)) << mid.x;

    // A camera's distance comes back.
    map->setCamera(MKMapCamera::camera(kIsland, 30000, 85, 0));
    Ref<MKMapCamera> camera = map->camera();
    EXPECT_TRUE(near(camera->centerCoordinateDistance(), 30000, 1));
    EXPECT_EQ(camera->pitch(), 85);
}

TEST(MapCamera, ZoomRangeAndBoundaryHoldTheCamera) {
    Ref<MKMapView> map = sizedMap();
    map->setCameraZoomRange(MKMapCameraZoomRange::range(1000, 5000));
    map->setCamera(MKMapCamera::camera(kIsland, 100, 0, 0));
    // A distance outside the range is moved to the nearer limit, not refused: 100 becomes 1000,
    // and 900000 below becomes 5000.
    EXPECT_TRUE(near(map->camera()->centerCoordinateDistance(), 1000, 1));
    map->setCamera(MKMapCamera::camera(kIsland, 900000, 0, 0));
    EXPECT_TRUE(near(map->camera()->centerCoordinateDistance(), 5000, 1));
    // nil puts the default range back: no limit.
    map->setCameraZoomRange(nullptr);
    // After nil the map still answers with a range object, whose limits hold the default marker.
    EXPECT_EQ(map->cameraZoomRange()->maxCenterCoordinateDistance(), MKMapCameraZoomDefault);
    // The same distance that was cut to 5000 above now comes back whole, so the old limit is
    // really gone.
    map->setCamera(MKMapCamera::camera(kIsland, 900000, 0, 0));
    EXPECT_TRUE(near(map->camera()->centerCoordinateDistance(), 900000, 1));

    map->setCameraBoundary(MKMapCameraBoundary::boundary(map_test::kIslandRect));
    // Far outside the island's rectangle, so the map has to bring the centre back to the boundary.
    map->setCenterCoordinate({40, 10});
    MKMapPoint centre = MKMapPointForCoordinate(map->centerCoordinate());
    // The centre may lie right on the boundary's edge, so the rectangle is enlarged by one map
    // point to allow for rounding.
    EXPECT_TRUE(MKMapRectContainsPoint(MKMapRectInset(map_test::kIslandRect, -1, -1), centre));
}

TEST(MapCamera, WhatIsAskedBeforeTheMapHasASizeIsAppliedAtItsFirstLayout) {
    Ref<MKMapView> map = makeMap(CGRectZero);
    map->setRegion(kRegion);
    // With no size there is nothing to fit the region to, so the span reads back as exactly 2
    // instead of a widened one.
    EXPECT_TRUE(near(map->region().span.latitudeDelta, 2, 1e-9));  // kept as asked
    // Four times as tall as it is wide, while the region is about twice, so here the width fits
    // and extra height is shown.
    map->setFrame(CGRectMake(0, 0, 100, 400));
    map->layoutIfNeeded();
    EXPECT_TRUE(contains(map->visibleMapRect(), MKMapRectForCoordinateRegion(kRegion)));
}

TEST(MapCamera, RefusesWhatItCannotShowWithoutChanging) {
    Ref<MKMapView> map = sizedMap();
    map->setRegion(kRegion);
    // Taken after a valid region, so that a refused call which reset the map would show up as a
    // change.
    MKMapRect before = map->visibleMapRect();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    map->setRegion(MKCoordinateRegion{{91, 0}, {1, 1}});
    map->setRegion(MKCoordinateRegion{{0, 0}, {nan, 1}});
    // Refused for its longitude, which is beyond 180.
    map->setCenterCoordinate({0, 200});
    map->setVisibleMapRect(MKMapRectNull);
    // The position is valid, but a rectangle without any size gives no zoom to show.
    map->setVisibleMapRect(MKMapRectMake(1, 1, 0, 0));
    map->setCamera(nullptr);
    map->setCamera(MKMapCamera::camera({nan, 0}, 100, 0, 0));
    // Compared exactly, with no tolerance: a refused call must leave the camera alone, not work it
    // out again.
    EXPECT_EQ(map->visibleMapRect(), before);
}

// Overlays ----------------------------------------------------------------------------------------------

namespace {
Ref<MKPolyline> lineThrough(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    CLLocationCoordinate2D pts[] = {a, b};
    return MKPolyline::polyline(pts, 2);
}
}  // namespace

TEST(MapOverlays, LevelsKeepTheirOrderAndRenderersComeOnceWhenShown) {
    Ref<MKMapView> map = sizedMap();
    map->setRegion(kRegion);
    Ref<KZTMapTestDelegate> delegate = KZTMapTestDelegate::new_();
    delegate->rendererFor = [](MKMapView*, id o) -> Ref<MKOverlayRenderer> {
        // The cast gives null for anything that is not a polyline, so the circle falls through to
        // nil.
        if (auto* line = objc::dyn<MKPolyline>(o)) return MKPolylineRenderer::renderer(line);
        return nil;  // the circle gets none
    };
    map->setDelegate(delegate.get());
    Ref<MKPolyline> above = lineThrough({1.5, -157.5}, {2.0, -157.2});
    Ref<MKPolyline> roads = lineThrough({1.6, -157.4}, {1.9, -157.3});
    Ref<MKCircle> circle = MKCircle::circle(kIsland, 2000);
    Ref<MKPolyline> faraway = lineThrough({40, 10}, {41, 11});
    // Added without a level, this line and the faraway one go above the labels, which makes the
    // two counted below.
    map->addOverlay(above.get());
    map->addOverlay(roads.get(), MKOverlayLevelAboveRoads);
    map->addOverlay(circle.get(), MKOverlayLevelAboveRoads);
    map->addOverlay(faraway.get());

    EXPECT_EQ(map->overlaysInLevel(MKOverlayLevelAboveLabels)->count(), 2u);
    Ref<NSArray> all = map->overlays();
    // The list goes by level first and by order of adding within a level. The line added first
    // therefore comes third, after the two above the roads.
    ASSERT_EQ(all->count(), 4u);
    EXPECT_EQ(all->objectAtIndex(0), static_cast<id>(roads.get()));  // above roads first
    EXPECT_EQ(all->objectAtIndex(1), static_cast<id>(circle.get()));
    EXPECT_EQ(all->objectAtIndex(2), static_cast<id>(above.get()));

    // Looking up a renderer does not make one; only a layout asks the delegate.
    EXPECT_EQ(map->rendererForOverlay(above.get()), nullptr);  // not made before a layout
    map->layoutIfNeeded();
    EXPECT_TRUE(objc::isKindOf<MKPolylineRenderer>(map->rendererForOverlay(above.get())));
    EXPECT_TRUE(map->rendererForOverlay(roads.get()));
    EXPECT_EQ(map->rendererForOverlay(circle.get()), nullptr);   // the delegate gave none
    EXPECT_EQ(map->rendererForOverlay(faraway.get()), nullptr);  // never shown, never asked
    // Two lines and the circle lie in view, which makes three questions. The circle counts
    // although its answer was nil, and the faraway line does not.
    EXPECT_EQ(delegate->count("rendererFor"), 3);
    // Both new renderers are reported in a single call.
    EXPECT_EQ(delegate->count("didAddRenderers"), 1);

    map->setNeedsLayout();
    map->layoutIfNeeded();
    // The nil for the circle has to be remembered as an answer; if it were asked about again, each
    // layout would raise this count.
    EXPECT_EQ(delegate->count("rendererFor"), 3);  // asked once each
    map->removeOverlay(above.get());
    // Removing the overlay also drops its renderer.
    EXPECT_EQ(map->rendererForOverlay(above.get()), nullptr);
    EXPECT_EQ(map->overlays()->count(), 3u);
}

// Annotations -------------------------------------------------------------------------------------------

TEST(MapAnnotations, ViewsAreMadeOnlyForWhatIsVisibleAndReusedWhenTheyLeave) {
    Ref<MKMapView> map = sizedMap();
    map->setRegion(MKCoordinateRegion{{0, 0}, {10, 10}});
    map->layoutIfNeeded();
    // A row of annotations a degree apart along the equator, from -20 to 20.
    std::vector<Ref<MKPointAnnotation>> row;
    for (int lon = -20; lon <= 20; ++lon) {
        // Longitude -20 is index 0, so the index is the longitude plus 20, and row[20] is the
        // annotation at the centre of the map.
        row.push_back(MKPointAnnotation::annotation({0, double(lon)}));
        map->addAnnotation(row.back().get());
    }
    map->layoutIfNeeded();
    // Views are kept up to 40 points outside the map. Ten degrees fill the width of 200, so a
    // degree is 20 points and the margin is two degrees, which gives roughly -7 to 7. Those ends
    // fall right on the margin, so the test works out each case instead of fixing a number.
    CGRect area = CGRectInset(map->bounds(), -40, -40);
    long expected = 0, shown = 0;
    for (auto& a : row) {
        bool inside = CGRectContainsPoint(area, map->convertCoordinate(a->coordinate(), map.get()));
        expected += inside;
        MKAnnotationView* view = map->viewForAnnotation(a.get());
        shown += view != nullptr;
        EXPECT_EQ(view != nullptr, inside) << a->coordinate().longitude;
    }
    // Guards the loop above: if no annotation or every annotation were inside, it would not show
    // that the map tells them apart.
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, long(row.size()));
    MKAnnotationView* first = map->viewForAnnotation(row[20].get());
    ASSERT_TRUE(first);
    EXPECT_TRUE(objc::isKindOf<MKMarkerAnnotationView>(first));
    EXPECT_TRUE(first->reuseIdentifier()->isEqualToString(MKMapViewDefaultAnnotationViewReuseIdentifier));
    // Centred on its point.
    CGPoint p = map->convertCoordinate(row[20]->coordinate(), map.get());
    EXPECT_TRUE(near(first->center().x, p.x, 1e-6) && near(first->center().y, p.y, 1e-6));

    // Panned east: the views that leave go to the reuse queue and serve the annotations now in view.
    std::vector<Ref<MKAnnotationView>> before;
    // Holding references keeps the old views alive, so a new view cannot take the address of a
    // freed one and pass for a reused one below.
    for (auto& a : row)
        if (MKAnnotationView* v = map->viewForAnnotation(a.get())) before.push_back(Ref<MKAnnotationView>(v));
    // The zoom stays, so the map now covers about 13 to 23, or 11 to 25 with the margin. That
    // holds the last ten or so of the row, none of which had a view before.
    map->setCenterCoordinate({0, 18});
    map->layoutIfNeeded();
    EXPECT_EQ(map->viewForAnnotation(row[20].get()), nullptr);
    // About fifteen views leave and only about ten are needed, so some stay in the queue. The
    // first is expected to be one of them, and a waiting view must be out of the view tree.
    EXPECT_EQ(before.front()->superview(), nullptr);
    long now = 0, reused = 0;
    for (auto& a : row) {
        MKAnnotationView* v = map->viewForAnnotation(a.get());
        if (!v) continue;
        ++now;
        for (auto& old : before) reused += old.get() == v;
    }
    EXPECT_GT(now, 0);
    // An old view matches at most once per annotation, so equal counts mean that no view in use
    // was newly made.
    EXPECT_EQ(reused, now);
}

TEST(MapAnnotations, TheDelegatesViewsAndTheUserLocation) {
    Ref<MKMapView> map = sizedMap();
    map->setRegion(kRegion);
    Ref<KZTMapTestDelegate> delegate = KZTMapTestDelegate::new_();
    Ref<MKPointAnnotation> airport = MKPointAnnotation::annotation({1.9892598004297735, -157.3503848455169});
    Ref<MKPinAnnotationView> pin = MKPinAnnotationView::view(airport.get(), "pin"_ns);
    delegate->viewFor = [&](MKMapView*, id a) -> Ref<MKAnnotationView> {
        // Nil for anything but the airport leaves the map to choose, which is how the user
        // location gets the platform's own view.
        return a == static_cast<id>(airport.get()) ? Ref<MKAnnotationView>(pin) : nil;
    };
    map->setDelegate(delegate.get());
    map->addAnnotation(airport.get());
    // Set before the map starts to show the user, so that the layout already has a position to
    // place.
    CLSetSimulatedDeviceLocation(CLLocation::location(kIsland.latitude, kIsland.longitude));
    map->setShowsUserLocation(true);
    map->layoutIfNeeded();
    // The simulated location is shared by the whole process, so it is cleared before the checks
    // and does not reach other tests.
    CLSetSimulatedDeviceLocation(nullptr);

    EXPECT_EQ(map->viewForAnnotation(airport.get()), pin.get());
    Ref<MKUserLocation> user = map->userLocation();
    // The user location counts as an annotation beside the airport, and the delegate is asked for
    // its view as well.
    EXPECT_EQ(map->annotations()->count(), 2u);
    EXPECT_TRUE(objc::isKindOf<MKUserLocationView>(map->viewForAnnotation(user.get())));
    EXPECT_EQ(delegate->count("viewFor"), 2);
    // Both views are made in the same layout and reported together.
    EXPECT_EQ(delegate->count("didAddViews"), 1);

    map->removeAnnotation(airport.get());
    EXPECT_EQ(map->viewForAnnotation(airport.get()), nullptr);
    // The test's own reference keeps the pin alive, so what is checked is that the map has let go
    // of it.
    EXPECT_EQ(pin->superview(), nullptr);
}

// Readiness and drawing ---------------------------------------------------------------------------------

namespace {

// A map filling a shown controller's view, with a delegate that logs. The harness is the first
// member, so it is made before the views and destroyed after them.
struct MapScreen {
    host::ScreenHarness harness;
    Ref<UIViewController> controller = UIViewController::new_();
    Ref<MKMapView> map = makeMap(CGRectZero);
    Ref<KZTMapTestDelegate> delegate = KZTMapTestDelegate::new_();

    MapScreen() {
        // Set before the map enters the window, so that the very first loading message is logged.
        map->setDelegate(delegate.get());
        map->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        harness.showViewController(controller);
        // Read after the controller is shown, so the bounds are those it has on screen. The mask
        // then keeps the map filling the view.
        map->setFrame(controller->view()->bounds());
        controller->view()->addSubview(map.get());
        // This first layout in a window is what sets off loading; its messages come only once the
        // harness runs the queue.
        harness.layout();
    }
    // Renders the screen afresh and reads one pixel. The point is in window points and is
    // multiplied by the screen's scale: at scale 2, (10, 20) reads pixel (20, 40). It has to lie
    // on the screen, since a negative value would turn into a huge size_t.
    CGPixelRGBA pixel(CGPoint p) {
        Ref<CGImage> image = harness.render();
        CGFloat scale = harness.profile().scale;
        return CGImageGetPixelRGBA(image, size_t(p.x * scale), size_t(p.y * scale));
    }
};

// An overload for colours beside the one for numbers. Each channel may differ by 12, so an
// expected 173 accepts 161 to 185.
bool near(CGPixelRGBA p, int r, int g, int b) {
    return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
}

}  // namespace

TEST(MapReadiness, OfflineMapsFailOnceAfterTheirFirstLayoutInAWindow) {
    // Has a size and a layout but is never put in a window. It shares the queue with the screen
    // below, so it gets the same chance to report.
    Ref<MKMapView> alone = sizedMap();
    Ref<KZTMapTestDelegate> aloneDelegate = KZTMapTestDelegate::new_();
    alone->setDelegate(aloneDelegate.get());
    MapScreen screen;
    EXPECT_TRUE(screen.delegate->calls.empty());  // on a later turn of the main queue
    screen.harness.runFor(0.1);
    EXPECT_EQ(screen.delegate->count("willStartLoading"), 1);
    EXPECT_EQ(screen.delegate->count("didFailLoading"), 1);
    EXPECT_EQ(screen.delegate->count("didFinishRendering"), 0);
    // A change after the failure must not start another try.
    screen.map->setRegion(kRegion);
    screen.harness.runFor(0.1);
    EXPECT_EQ(screen.delegate->count("didFailLoading"), 1);
    EXPECT_TRUE(aloneDelegate->calls.empty());  // never in a window
}

TEST(MapReadiness, MapsWithDataLoadAndReportEachRendering) {
    // Set before the screen is built, because the map's first layout happens in the constructor.
    // The flag is shared by all maps.
    MKMapView::setMapDataAvailable(true);
    MapScreen screen;
    screen.harness.runFor(0.1);
    // Put back before the first check, so that no failure can leave it set. The screen's map has
    // already loaded and goes on reporting renderings.
    MKMapView::setMapDataAvailable(false);
    EXPECT_EQ(screen.delegate->calls,
              (std::vector<std::string>{"willStartLoading", "didFinishLoading", "willStartRendering", "didFinishRendering"}));
    // Two changes on one turn: one more report.
    screen.map->setRegion(kRegion);
    screen.map->addOverlay(MKCircle::circle(kIsland, 100));
    screen.harness.runFor(0.1);
    // One from loading and one for the two changes together.
    EXPECT_EQ(screen.delegate->count("didFinishRendering"), 2);
}

TEST(MapDrawing, SeaOverlaysAndAnnotationViewsAreOnScreen) {
    MapScreen screen;
    screen.map->setRegion(MKCoordinateRegion{{0, 0}, {10, 10}});
    screen.delegate->rendererFor = [](MKMapView*, id o) -> Ref<MKOverlayRenderer> {
        // The cast is not checked for null, so this test may only add polylines.
        Ref<MKPolylineRenderer> r = MKPolylineRenderer::renderer(objc::dyn<MKPolyline>(o));
        r->setStrokeColor(UIColor::colorWithRed(0, 1, 0, 1));
        r->setLineWidth(6);
        return r;
    };
    screen.map->addOverlay(lineThrough({-1, -4}, {-1, 4}));
    Ref<MKPointAnnotation> marker = MKPointAnnotation::annotation({2, 0});
    screen.map->addAnnotation(marker.get());
    // Makes the renderer and the annotation view, without which the lookups and pixels below would
    // find nothing.
    screen.harness.layout();

    // Converting to nil gives window coordinates, which is what pixel expects. The point lies well
    // away from both the line at latitude -1 and the marker at longitude 0.
    CGPoint sea = screen.map->convertCoordinate({3, -3}, nullptr);
    EXPECT_TRUE(near(screen.pixel(sea), 173, 209, 237)) << "sea";
    // A point on the line itself, so the sample falls in the middle of the stroke, 6 wide, and not
    // on its blended edge.
    CGPoint line = screen.map->convertCoordinate({-1, 2}, nullptr);
    EXPECT_TRUE(near(screen.pixel(line), 0, 255, 0)) << "route";
    MKAnnotationView* view = screen.map->viewForAnnotation(marker.get());
    ASSERT_TRUE(view);
    // Halfway across the view and 6 points below its top, inside the coloured balloon.
    CGPoint balloon = view->convertPointToView(CGPointMake(view->bounds().size.width / 2, 6), nullptr);
    CGPixelRGBA p = screen.pixel(balloon);
    // Only a strong red with little green is asked for, not an exact shade. The sea, at 173 and
    // 209, would fail both checks, so a missing marker cannot pass.
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 100);
}
