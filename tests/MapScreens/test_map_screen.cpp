// The catalogue's map screen (with the capture library loaded, as the catalogue runs under a
// capture): the four maps tile the safe area; offline, one error line and the label's reveal 2.0
// seconds after every map has failed; with a fixed route, the route's overlay and its renderer;
// the annotation views; and a capture's supplementary document of the screen, read by python3.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Host/ScreenHarness.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Maps/MapViewWithRegionViewController.h"
#include "UIKit/UINavigationController.h"
#include "Vantora/DumpTestSupport.h"
#include "support/CatalogueScreens.h"
#include "Documents/ZvViewHierarchyDumper.h"

namespace {

using MS = MKMapView::sel;

// Answers every directions request with one route through the given points.
struct FixedRoute {
    // The points are taken by value and copied into the provider, so the route outlives the vector
    // the caller passed. The provider is set on the MKDirections class, not on one request, so a
    // FixedRoute has to be declared before the MapScreen: the screen's request then finds it, and
    // the screen is destroyed before it is cleared.
    explicit FixedRoute(std::vector<CLLocationCoordinate2D> points) {
        MKDirections::setProvider([points](MKDirectionsRequest* request, Ref<NSError>*) -> Ref<MKDirectionsResponse> {
            Ref<MKPolyline> line = MKPolyline::polyline(points.data(), points.size());
            return MKDirectionsResponse::response(request, NSArray::of(MKRoute::route(line, "Route"_ns, 5000, 600, 1)));
        });
    }
    // Clearing the provider keeps the route from leaking into other tests in the process; the
    // offline one expects its directions to fail.
    ~FixedRoute() { MKDirections::setProvider(nullptr); }
};

// The map screen opened as the menu pushes it, shown on the harness's device.
struct MapScreen {
    // The order of the members matters, since they are initialised as declared: screen and
    // navigation are both read from opened.
    host::ScreenHarness harness;
    test_support::MenuScreen opened{"Map Views"};
    Ref<MapViewWithRegionViewController> screen = objc::ref_cast<MapViewWithRegionViewController>(opened.screen);
    Ref<UINavigationController> navigation = opened.navigation;

    // The navigation controller is shown, not the bare map screen, so the safe area starts below a
    // navigation bar. The layout pass comes before the tests read frames.
    MapScreen() {
        harness.showViewController(navigation);
        harness.layout();
    }
    // The maps come in subview order, and the tests index them by it: 0 is top left, 1 top right,
    // 2 bottom left, 3 bottom right. The pointers are borrowed from the view, so use them only
    // while the MapScreen lives.
    std::vector<MKMapView*> maps() {
        std::vector<MKMapView*> out;
        Ref<NSArray> subviews = screen->view()->subviews();
        for (id v : subviews->items())
            if (auto* map = objc::dyn<MKMapView>(v)) out.push_back(map);
        return out;
    }
    // The label is looked for as the last subview, the one in front of the maps. If something else
    // is added after it, the cast gives null.
    UILabel* label() {
        Ref<NSArray> subviews = screen->view()->subviews();
        return objc::dyn<UILabel>(subviews->lastObject());
    }
};

// Converting to a null view gives window coordinates, so views with different parents can be
// compared.
CGRect inWindow(UIView* v) { return v->convertRectToView(v->bounds(), nullptr); }

}  // namespace

TEST(MapScreen, FourMapsTileTheSafeAreaUnderTheReadyLabel) {
    MapScreen s;
    std::vector<MKMapView*> maps = s.maps();
    ASSERT_EQ(maps.size(), 4u);
    UIView* root = s.screen->view();
    // The guide's layoutFrame is in the root view's own coordinates; it is converted to the
    // window's to match inWindow.
    CGRect safe = root->convertRectToView(objc::send(root->safeAreaLayoutGuide(), UILayoutGuide::sel::layoutFrame), nullptr);
    // With a safe area of 400 by 800 at (0, 100), w is 200 and h is 400, so the fourth quadrant
    // starts at (200, 500).
    CGFloat w = safe.size.width / 2, h = safe.size.height / 2;
    const CGRect quadrants[] = {CGRectMake(safe.origin.x, safe.origin.y, w, h), CGRectMake(safe.origin.x + w, safe.origin.y, w, h),
                                CGRectMake(safe.origin.x, safe.origin.y + h, w, h),
                                CGRectMake(safe.origin.x + w, safe.origin.y + h, w, h)};
    // The comparison is exact, so a gap or an overlap of a fraction of a point between two maps
    // fails.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(CGRectEqualToRect(inWindow(maps[i]), quadrants[i])) << i;
    EXPECT_GT(safe.origin.y, 0);  // below the navigation bar
    UILabel* label = s.label();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->text()->isEqualToString("Maps Are Ready"));
    // The label already has its text and place but is transparent: the run loop has not been run
    // here, so no reveal is due.
    EXPECT_EQ(label->alpha(), 0);
    CGRect l = inWindow(label);
    EXPECT_NEAR(CGRectGetMidX(l), CGRectGetMidX(safe), 0.5);
    EXPECT_NEAR(CGRectGetMidY(l), CGRectGetMidY(safe), 0.5);
    EXPECT_TRUE(s.screen->title()->isEqualToString("Map Views"));
    EXPECT_FALSE(maps[3]->camera() == nil);
    EXPECT_FALSE(objc::send(maps[3], MS::showsBuildings));
    EXPECT_NEAR(maps[3]->camera()->pitch(), 85, 1e-9);
}

TEST(MapScreen, OfflineOneErrorLineAndTheLabelTwoSecondsAfterEveryMapFailed) {
    // Capturing starts before the screen is built, so output printed while it opens counts too.
    // The text is later compared whole, and a second error line would fail the test.
    testing::internal::CaptureStdout();
    MapScreen s;
    s.harness.runFor(0.5);  // the maps fail to load, the directions fail
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error: Directions Not Available.\n");
    UILabel* label = s.label();
    EXPECT_EQ(label->alpha(), 0);
    s.harness.runFor(1.4);
    EXPECT_EQ(label->alpha(), 0);  // 1.9 seconds after the reports
    // The steps add up to 0.5 + 1.4 + 0.2 = 2.1 seconds. The last failure must therefore come
    // within the first 0.1 second for a 2.0 second delay to have ended here.
    s.harness.runFor(0.2);
    EXPECT_EQ(label->alpha(), 1);
    // The second map is the one that asks for the route. Without an answer it has no overlay, yet
    // its two annotations are there, so they don't depend on the directions.
    MKMapView* route = s.maps()[1];
    EXPECT_EQ(route->overlays()->count(), 0u);
    EXPECT_EQ(route->annotations()->count(), 2u);
}

TEST(MapScreen, TheLabelWaitsForEveryMapNotForFourReports) {
    // Declared first, so virtual time is in force before the screen is made and until after it is
    // released.
    objc::clock::VirtualScope clock;
    // The screen's view loaded outside a window: its maps never load, so only these reports count.
    Ref<MapViewWithRegionViewController> screen = MapViewWithRegionViewController::new_();
    UIView* root = screen->view();
    std::vector<MKMapView*> maps;
    Ref<NSArray> subviews = root->subviews();
    for (id v : subviews->items())
        if (auto* map = objc::dyn<MKMapView>(v)) maps.push_back(map);
    ASSERT_EQ(maps.size(), 4u);
    auto* label = objc::dyn<UILabel>(subviews->lastObject());
    // Sends the delegate message straight to the screen, as a map would on finishing its
    // rendering.
    auto report = [&](MKMapView* map) { objc::send(screen.get(), MS::mapViewDidFinishRenderingMap_fullyRendered, map, true); };
    report(maps[0]);
    report(maps[0]);  // a map that renders again
    report(maps[1]);
    report(maps[2]);
    // Three seconds is longer than the 2.0 second delay, so a screen that merely counted four
    // reports would show its label by now.
    objc::runloop::runFor(3);
    EXPECT_EQ(label->alpha(), 0);  // four reports, three maps
    report(maps[3]);
    // The delay runs from the fourth map's report: still hidden at 1.9 seconds, shown at 2.1.
    objc::runloop::runFor(1.9);
    EXPECT_EQ(label->alpha(), 0);
    objc::runloop::runFor(0.2);
    EXPECT_EQ(label->alpha(), 1);
}

TEST(MapScreen, TheRouteAndTheAnnotationViewsAreTheScreensOwn) {
    const CLLocationCoordinate2D path[] = {MapViewWithRegionViewController::KiribatiAirport,
                                           {2.0, -157.37},
                                           MapViewWithRegionViewController::KiribatiCaptainCook};
    FixedRoute route({std::begin(path), std::end(path)});
    MapScreen s;
    s.harness.runFor(0.5);
    MKMapView* map = s.maps()[1];
    Ref<NSArray> overlays = map->overlaysInLevel(MKOverlayLevelAboveLabels);
    ASSERT_EQ(overlays->count(), 1u);
    id line = overlays->objectAtIndex(0);
    // The provider hands out an MKPolyline, so this class shows that the screen makes its own line
    // from the route; the three points show that it kept the route's path.
    EXPECT_TRUE(objc::isKindOf<KZTTestPolyline>(line));
    EXPECT_EQ(objc::dyn<MKPolyline>(line)->pointCount(), 3u);
    MKOverlayRenderer* renderer = map->rendererForOverlay(line);
    ASSERT_TRUE(objc::isKindOf<MKPolylineRenderer>(renderer));
    EXPECT_TRUE(objc::dyn<MKPolylineRenderer>(renderer)->strokeColor()->isEqual(UIColor::greenColor()));
    // Asked again, the screen answers the same renderer.
    Ref<MKOverlayRenderer> again = objc::send(s.screen.get(), MS::mapView_rendererForOverlay, map, line);
    EXPECT_EQ(again.get(), renderer);

    Ref<NSArray> annotations = map->annotations();
    ASSERT_EQ(annotations->count(), 2u);
    auto* airport = objc::dyn<KZTTestAnnotation>(annotations->objectAtIndex(0));
    ASSERT_TRUE(airport);
    MKAnnotationView* airportView = map->viewForAnnotation(airport);
    MKAnnotationView* cookView = map->viewForAnnotation(annotations->objectAtIndex(1));
    ASSERT_TRUE(airportView && cookView);
    EXPECT_TRUE(airportView->isSelected());
    EXPECT_FALSE(cookView->isSelected());
    Ref<UIImage> image = airportView->image();
    EXPECT_TRUE(objc::send(image.get(), UIImage::sel::isSymbolImage));
    EXPECT_TRUE(airportView->reuseIdentifier()->isEqualToString(MKMapViewDefaultAnnotationViewReuseIdentifier));
    Ref<MKAnnotationView> viewAgain = objc::send(s.screen.get(), MS::mapView_viewForAnnotation, map, static_cast<id>(airport));
    // Compared by pointer: the delegate must hand back the view already on the map, not an equal
    // new one.
    EXPECT_EQ(viewAgain.get(), airportView);
    EXPECT_FALSE(MKAnnotationTitle(airport));
}

TEST(MapScreen, ACaptureCarriesTheRecordedCallsOverlaysAndAnnotations) {
    const CLLocationCoordinate2D path[] = {MapViewWithRegionViewController::KiribatiAirport,
                                           MapViewWithRegionViewController::KiribatiCaptainCook};
    FixedRoute route({std::begin(path), std::end(path)});
    MapScreen s;
    // Gives the route time to arrive, so that the overlay is on the second map before the dump.
    s.harness.runFor(0.5);
    std::vector<MKMapView*> maps = s.maps();
    ZvViewHierarchyDumper::sharedDumper();
    dump_test::ScratchFolder folder;
    Ref<NSError> error;
    ASSERT_TRUE(KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(
        folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));
    // Builds a Python list of the maps' pointer texts, such as MAPS = ['0x1', '0x2', ], where the
    // trailing comma is legal. The document's keys start with these texts, which is how the script
    // finds each map's entries.
    std::string table = "MAPS = [";
    for (MKMapView* m : maps) table += "'" + objc::pointerText(m) + "', ";
    table += "]\n";
    // Elements of the data arrays are themselves JSON texts, hence the second json.loads on each.
    // FILE isn't set in the script, so pythonOnFile has to supply it.
    std::string script = R"PY(
import json
vals = json.load(open(FILE + '/supplementary.json'))['topLevelPropertyDescriptions']
for m in MAPS:
    calls = [json.loads(c) for c in vals[m + '.kztMapViewAPICallsDataArray']['propertyValue']]
    print(' '.join(c['kztMapViewAPICallType'][len('kztMKMapView'):] for c in calls))
second = MAPS[1]
overlays = [json.loads(o) for o in vals[second + '.kztMapViewOverlaysAndOverlayRenderersDataArray']['propertyValue']]
o = overlays[0]
print(o['kztMapViewOverlayLevel'], o['kztMapViewOverlayDictionary']['kztMapViewOverlayClassHierarchy'],
      o['kztMapViewOverlayRendererDictionary']['kztMapViewOverlayRendererStrokeColor'])
annotations = [json.loads(a) for a in vals[second + '.kztMapViewAnnotationsDataArray']['propertyValue']]
print(' '.join(a['kztMapViewAnnotationClassHierarchy'].split(',')[0] for a in annotations),
      all(a['kztMapViewAnnotationViewObjectID'] + '.kztAnnotationViewSelected' in vals for a in annotations))
print([vals[a['kztMapViewAnnotationViewObjectID'] + '.kztAnnotationViewSelected']['propertyValue'] for a in annotations])
third = [json.loads(c) for c in vals[MAPS[2] + '.kztMapViewAPICallsDataArray']['propertyValue']][0]
print('kztMapViewVisibleMapRectEdgePaddingInsets' in third, 'propertyValue' in vals[MAPS[0] + '.kztMapViewOverlaysAndOverlayRenderersDataArray'])
)PY";
    // The table goes first because the script reads MAPS.
    std::string out = dump_test::pythonOnFile(folder.path, table + script);
    // The first four lines are the maps' recorded calls in subview order, with the kztMKMapView
    // prefix cut off. Then come the overlay's level, classes and green stroke (0 1 0 1), the
    // annotations' own classes, and their selection, the airport first. The last line shows that
    // the third map's first call carries edge padding, and that the first map, which has no
    // overlay, still has an overlays entry but one without a propertyValue.
    EXPECT_EQ(out,
              "SetRegion SetRegionAnimated SetCenterCoordinate SetCenterCoordinateAnimated\n"
              "SetRegion SetRegionAnimated\n"
              "SetVisibleMapRectEdgePaddingAnimated\n"
              "SetCamera SetCameraAnimated\n"
              "1 KZTTestPolyline,MKPolyline,MKMultiPoint,MKShape,NSObject 0 1 0 1\n"
              "KZTTestAnnotation MKPointAnnotation True\n"
              "[True, False]\n"
              "True False\n");
}
