// The map encoders: the records the recorder makes per setter (the stack differs, nothing else,
// between the animated and plain calls of one setter), the records it refuses and the bound on their
// number; the overlay and annotation records; the annotation, marker and pin views' lists and values;
// and a capture's supplementary document of a window holding a map, read back by python3's JSON reader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Documents/KZTClassImplementationDumper.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "DumpTestSupport.h"
#include "EncoderTestSupport.h"
#include "Encoders/Maps/MKAnnotationView+KZT.h"
#include "Encoders/Maps/MKMapView+KZT.h"
#include "Encoders/Maps/MKMarkerAnnotationView+KZT.h"
#include "Encoders/Maps/MKPinAnnotationView+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "MapKit/MapKit.h"
#include "support/TestNames.h"

using json = nlohmann::json;
using PS = KZTObjectProtocol::sel;

namespace {

// The long fractions matter: the expected entries are compared exactly with numbers parsed from
// JSON text, so any rounding on the way would fail.
const CLLocationCoordinate2D kIsland{1.8421533439568967, -157.3727234697454};
const MKMapRect kIslandRect = MKMapRectMake(15625323.962119633, 130837006.86737683, 2493592.5948550943, 4013750.6473335624);

// The map is laid out once without a window, so it has its 200 by 300 size before a test sets a
// region or adds overlays.
Ref<MKMapView> makeMap() {
    Ref<MKMapView> map = objc::ref_cast<MKMapView>(MKMapView::alloc()->initWithFrame(CGRectMake(0, 0, 200, 300)));
    map->layoutIfNeeded();
    return map;
}

using encoder_test::value;

// A value of another class becomes an empty Ref. Callers dereference the result directly, so use
// this for properties that are expected to be present.
template <class T>
Ref<T> valueAs(id object, const char* property) {
    Ref<NSObject> v = value(object, property);
    return Ref<T>(objc::dyn<T>(v.get()));
}

// Reads the map's recorded calls in stored order, oldest first. Each entry is a JSON text of its
// own, and json::parse throws on malformed text, so a broken record fails the test. The property
// must hold an array, which is the case even for a map without calls.
std::vector<json> records(MKMapView* map) {
    std::vector<json> out;
    Ref<NSObject> calls = value(map, "kztMapViewAPICallsDataArray");
    for (auto* text : objc::dyn<NSArray>(calls.get())->of<NSString>()) out.push_back(json::parse(text->utf8()));
    return out;
}

// Order is kept, so comparing with an expected list checks the sequence of the calls as well as
// their kinds.
std::vector<std::string> types(const std::vector<json>& list) {
    std::vector<std::string> out;
    for (auto& r : list) out.push_back(r["kztMapViewAPICallType"]);
    return out;
}

// Asks the class object, not an instance, for its descriptions and keeps their order, which the
// prefix comparisons further down depend on.
std::vector<std::string> names(Class cls) {
    std::vector<std::string> out;
    Ref<NSArray> list = objc::send(cls, PS::kzt_propertyDescriptions);
    for (auto* d : list->of<NSDictionary>()) out.push_back(d->get<NSString>(KZTPropertyNameKey)->utf8());
    return out;
}

// The argument entries of a record: everything but the type and the stack.
json arguments(json r) {
    // The record is taken by value, so erasing here leaves the caller's copy whole. Since the rest
    // is compared as one object, an unexpected extra key fails just like a missing one.
    r.erase("kztMapViewAPICallType");
    r.erase("kztMapViewCallStack");
    return r;
}

// Expected archives come from the encoders' own function, so the cases check which object was
// archived, not how an archive is laid out.
std::string base64Archive(const Ref<objc_object>& object) { return kzt_archiveAndBase64EncodeRootObject(object.get())->utf8(); }

// The two spans differ, 2 degrees of latitude and 1 of longitude, so swapped deltas would be
// noticed.
const MKCoordinateRegion kRegion{kIsland, {2, 1}};
// A record holds the nested region flattened into four number entries, with no object for the
// centre or the span.
const json kRegionEntries = {{"kztMapViewRegionCenterLatitude", kIsland.latitude},
                             {"kztMapViewRegionCenterLongitude", kIsland.longitude},
                             {"kztMapViewRegionSpanLatitudeDelta", 2.0},
                             {"kztMapViewRegionSpanLongitudeDelta", 1.0}};
const json kCentreEntries = {{"kztMapViewCenterCoordinateLatitude", kIsland.latitude},
                             {"kztMapViewCenterCoordinateLongitude", kIsland.longitude}};
const json kRectEntries = {{"kztMapViewVisibleMapRectOriginX", kIslandRect.origin.x},
                           {"kztMapViewVisibleMapRectOriginY", kIslandRect.origin.y},
                           {"kztMapViewVisibleMapRectSizeWidth", kIslandRect.size.width},
                           {"kztMapViewVisibleMapRectSizeHeight", kIslandRect.size.height}};

// One setter call with what it must leave behind. The expected entries are a function, so archives
// are made while the test runs and not while this file's constants are being initialized.
struct RecorderCase {
    const char* what;
    std::function<void(MKMapView*)> call;
    std::vector<std::string> types;          // every record, the outer call first
    std::function<json()> firstArguments;    // of the first record
};

// This and the two helpers below are called once for the setter and again for the expected entry,
// so a match rests on the archived values.
Ref<MKMapCamera> camera() { return MKMapCamera::camera(kIsland, 30000, 85, 0); }
Ref<MKMapCameraZoomRange> range() { return MKMapCameraZoomRange::range(100, 9000); }
Ref<MKMapCameraBoundary> boundary() { return MKMapCameraBoundary::boundary(kIslandRect); }

// A plain setter sends its animated form, which is recorded too, so one call can leave several
// records: setVisibleMapRect leaves three, going through the animated form to the padded one. The
// outer record comes first. Nil arguments leave one entry whose key and value are the same text.
const RecorderCase kRecorderCases[] = {
    {"setRegion and the animated call it sends", [](MKMapView* m) { m->setRegion(kRegion); },
     {"kztMKMapViewSetRegion", "kztMKMapViewSetRegionAnimated"}, [] { return kRegionEntries; }},
    {"setCenterCoordinate and the animated call it sends", [](MKMapView* m) { m->setCenterCoordinate(kIsland); },
     {"kztMKMapViewSetCenterCoordinate", "kztMKMapViewSetCenterCoordinateAnimated"}, [] { return kCentreEntries; }},
    {"setVisibleMapRect down to the padded form", [](MKMapView* m) { m->setVisibleMapRect(kIslandRect); },
     {"kztMKMapViewSetVisibleMapRect", "kztMKMapViewSetVisibleMapRectAnimated", "kztMKMapViewSetVisibleMapRectEdgePaddingAnimated"},
     [] { return kRectEntries; }},
    {"the padded form archives its insets",
     [](MKMapView* m) { m->setVisibleMapRect(kIslandRect, UIEdgeInsets{1000, 500, 1000, 500}, false); },
     {"kztMKMapViewSetVisibleMapRectEdgePaddingAnimated"},
     [] {
         // The padded form has the four rect entries plus one for the insets, so the expected
         // object starts as a copy of the shared entries.
         json j = kRectEntries;
         Ref<NSValue> insets = NSValue::valueWith(UIEdgeInsets{1000, 500, 1000, 500});
         j["kztMapViewVisibleMapRectEdgePaddingInsets"] = base64Archive(insets);
         return j;
     }},
    {"setCamera archives the camera", [](MKMapView* m) { m->setCamera(camera()); },
     {"kztMKMapViewSetCamera", "kztMKMapViewSetCameraAnimated"},
     [] { return json{{"kztMapViewCameraArchiveData", base64Archive(camera())}}; }},
    {"setCameraZoomRange archives the range", [](MKMapView* m) { m->setCameraZoomRange(range()); },
     {"kztMKMapViewSetCameraZoomRange", "kztMKMapViewSetCameraZoomRangeAnimated"},
     [] { return json{{"kztMapViewCameraZoomRangeArchiveData", base64Archive(range())}}; }},
    {"a nil zoom range is the nil marker alone", [](MKMapView* m) { m->setCameraZoomRange(nullptr); },
     {"kztMKMapViewSetCameraZoomRange", "kztMKMapViewSetCameraZoomRangeAnimated"},
     [] { return json{{"kztMapViewCallWithNil", "kztMapViewCallWithNil"}}; }},
    {"setCameraBoundary archives the boundary", [](MKMapView* m) { m->setCameraBoundary(boundary()); },
     {"kztMKMapViewSetCameraBoundary", "kztMKMapViewSetCameraBoundaryAnimated"},
     [] { return json{{"kztMapViewCameraBoundaryArchiveData", base64Archive(boundary())}}; }},
    {"a nil boundary is the nil marker alone",
     [](MKMapView* m) { objc::send(m, MKMapView::sel::setCameraBoundary_animated, static_cast<MKMapCameraBoundary*>(nullptr), true); },
     {"kztMKMapViewSetCameraBoundaryAnimated"}, [] { return json{{"kztMapViewCallWithNil", "kztMapViewCallWithNil"}}; }},
};

class MapRecorder : public ::testing::TestWithParam<RecorderCase> {};

// Runs one setter on a fresh map and checks the full sequence of record types, the arguments of
// the first record, and the stack of each record.
TEST_P(MapRecorder, RecordsEachSetterWithItsArgumentsAndStack) {
    Ref<MKMapView> map = makeMap();
    GetParam().call(map.get());
    std::vector<json> list = records(map.get());
    EXPECT_EQ(types(list), GetParam().types);
    // front() on an empty vector is undefined, so the test has to stop here if nothing was
    // recorded.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(arguments(list.front()), GetParam().firstArguments());
    for (auto& r : list) {
        // The stack is JSON text nested in the record: the recorder's frame, then the replacement's.
        ASSERT_TRUE(r["kztMapViewCallStack"].is_string());
        // The stack needs a second parse because it is stored as a string inside the record. The
        // name search runs over the whole dumped stack and does not depend on the frame's exact
        // position.
        json stack = json::parse(r["kztMapViewCallStack"].get<std::string>());
        ASSERT_TRUE(stack.is_array());
        ASSERT_GE(stack.size(), 3u);
        EXPECT_NE(stack.dump().find("kzt_addCallToCallsArray_withCallType"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MapRecorder, ::testing::ValuesIn(kRecorderCases), test_support::NameFromWhat());

// Calls the animated form directly, so each call leaves one record and the total is 2. The flag
// itself, true and then false, leaves no trace in the type or the argument entries.
TEST(MapRecorder, AnimatedAndPlainCallsDifferOnlyInTheirStacks) {
    Ref<MKMapView> map = makeMap();
    map->setRegion(kRegion, true);
    map->setRegion(kRegion, false);
    std::vector<json> list = records(map.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(arguments(list[0]), arguments(list[1]));
    EXPECT_EQ(list[0]["kztMapViewAPICallType"], list[1]["kztMapViewAPICallType"]);
    EXPECT_NE(list[0]["kztMapViewCallStack"], list[1]["kztMapViewCallStack"]);
}

// Follows one map through several reads: reading must not clear the records, and a call with a
// number JSON cannot express must leave none.
TEST(MapRecorder, KeepsEveryCallAcrossCapturesAndRefusesWhatJSONCannotHold) {
    Ref<MKMapView> map = makeMap();
    EXPECT_TRUE(records(map.get()).empty());  // an empty array, not nothing
    // A finite rect sent this way leaves three records, so the empty list below shows that the
    // nested calls were refused as well.
    map->setVisibleMapRect(MKMapRectNull);    // infinite origin: no record, no crash
    EXPECT_TRUE(records(map.get()).empty());
    map->setRegion(kRegion);
    // Two records because the plain setter also sends the animated one; the centre setter below
    // does the same, which brings the total to 4.
    EXPECT_EQ(records(map.get()).size(), 2u);  // a first capture
    map->setCenterCoordinate(kIsland);
    EXPECT_EQ(records(map.get()).size(), 4u);  // the second still has the first's
}

TEST(MapRecorder, KeepsOnlyTheLatestRecords) {
    Ref<MKMapView> map = makeMap();
    // The animated form is sent directly so that one call means one record. The remainder keeps
    // latitudes between 0 and 79, inside the valid range however large the cap is.
    for (unsigned long i = 0; i < KZTMapViewMaxCallRecords + 5; ++i)
        objc::send(map.get(), MKMapView::sel::setCenterCoordinate_animated, CLLocationCoordinate2D{double(i % 80), 0.0}, false);
    std::vector<json> list = records(map.get());
    ASSERT_EQ(list.size(), KZTMapViewMaxCallRecords);
    // Calls 0 to 4 were dropped, so the oldest record left is call 5, whose latitude is 5 % 80 =
    // 5.
    EXPECT_EQ(list.front()["kztMapViewCenterCoordinateLatitude"], 5.0);  // the first five went
}

// Overlays and annotations ----------------------------------------------------------------------------

// Gives a green polyline renderer to polylines whose title is not "late", none to other overlays;
// an image view to the first annotation it is asked about, nothing to others.
class KZTMapEncoderDelegate : public NSObject {
    OBJC_CLASS(KZTMapEncoderDelegate, NSObject)
};
OBJC_IMPLEMENTATION(KZTMapEncoderDelegate) {
    // Polylines get a green polyline renderer whatever their title, and other overlays get a plain
    // MKOverlayRenderer. The circle in the overlay test therefore has a renderer, but not one of
    // the polyline kind.
    objc::addMethod(cls, MKMapView::sel::mapView_rendererForOverlay, [](KZTMapEncoderDelegate*, MKMapView*, id o) -> Ref<MKOverlayRenderer> {
        auto* line = objc::dyn<MKPolyline>(o);
        if (!line) return MKOverlayRenderer::renderer(o);
        Ref<MKPolylineRenderer> r = MKPolylineRenderer::renderer(line);
        r->setStrokeColor(UIColor::greenColor());
        return r;
    });
}

// A null title leaves the polyline's title unset, which lets a test check that the title entry is
// left out of the record.
Ref<MKPolyline> line(const char* title, std::initializer_list<CLLocationCoordinate2D> pts) {
    std::vector<CLLocationCoordinate2D> v(pts);
    Ref<MKPolyline> l = MKPolyline::polyline(v.data(), v.size());
    if (title) l->setTitle(NSStr(title));
    return l;
}

// Accepts a property that is absent or not an array and returns an empty list, so the caller's
// size check reports the problem instead of a null dereference.
std::vector<json> parsed(const Ref<NSObject>& list) {
    std::vector<json> out;
    if (auto* a = objc::dyn<NSArray>(list.get()))
        for (auto* t : a->of<NSString>()) out.push_back(json::parse(t->utf8()));
    return out;
}

}  // namespace

// Adds four overlays and expects two records. The circle is left out for its renderer's kind and
// the late line for having no renderer yet.
TEST(MapOverlayRecords, OnlyPolylinesWithPolylineRenderersAboveRoadsFirst) {
    Ref<MKMapView> map = makeMap();
    // Without overlays the property has no value at all, unlike the call records, which start as
    // an empty array.
    EXPECT_FALSE(value(map.get(), "kztMapViewOverlaysAndOverlayRenderersDataArray"));
    // The map is given a raw pointer, so this local reference keeps the delegate alive until the
    // test ends.
    Ref<KZTMapEncoderDelegate> delegate = KZTMapEncoderDelegate::new_();
    map->setDelegate(delegate.get());
    // Asks for latitudes of about 0.84 to 2.84 and longitudes of about -157.87 to -156.87, which
    // take in every polyline point used below.
    map->setRegion(kRegion);
    Ref<MKPolyline> labels = line("route", {{1.5, -157.5}, {2.0, -157.2}});
    Ref<MKPolyline> roads = line(nullptr, {{1.6, -157.4}, {1.9, -157.3}, {1.95, -157.35}});
    // The labels line is added first, at the default level, and the roads line second, at the
    // lower one. Finding roads first in the records proves that they are sorted by level and not
    // by the order of adding.
    map->addOverlay(labels);
    map->addOverlay(roads, MKOverlayLevelAboveRoads);
    map->addOverlay(MKCircle::circle(kIsland, 3000));
    map->layoutIfNeeded();
    Ref<MKPolyline> late = line("late", {{1.7, -157.4}, {1.8, -157.3}});
    map->addOverlay(late);  // no renderer until the next layout

    std::vector<json> list = parsed(value(map.get(), "kztMapViewOverlaysAndOverlayRenderersDataArray"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["kztMapViewOverlayLevel"], 0);
    EXPECT_EQ(list[1]["kztMapViewOverlayLevel"], 1);
    json road = list[0]["kztMapViewOverlayDictionary"];
    EXPECT_EQ(road["kztMapViewOverlayPoints"].size(), 3u);
    // Points are recorded as projected map points, not degrees, so the expected value is read from
    // the polyline's own points.
    EXPECT_EQ(road["kztMapViewOverlayPoints"][0]["kztMapViewOverlayPointX"], roads->points()[0].x);
    // A polyline without a title has no title key, rather than an empty or null one.
    EXPECT_FALSE(road.contains("kztMapViewOverlayTitle"));
    EXPECT_EQ(road["kztMapViewOverlayClassHierarchy"], "MKPolyline,MKMultiPoint,MKShape,NSObject");
    EXPECT_EQ(list[1]["kztMapViewOverlayDictionary"]["kztMapViewOverlayTitle"], "route");
    json renderer = list[1]["kztMapViewOverlayRendererDictionary"];
    // Colours are written as red, green, blue and alpha. Optional values that were not set, the
    // fill colour and the dash pattern, are absent, while the plain numbers below are present even
    // at their defaults.
    EXPECT_EQ(renderer["kztMapViewOverlayRendererStrokeColor"], "0 1 0 1");
    EXPECT_FALSE(renderer.contains("kztMapViewOverlayRendererFillColor"));
    EXPECT_FALSE(renderer.contains("kztMapViewOverlayRendererLineDashPattern"));
    for (const char* key : {"kztMapViewOverlayRendererLineWidth", "kztMapViewOverlayRendererLineJoin", "kztMapViewOverlayRendererLineCap",
                            "kztMapViewOverlayRendererMiterLimit", "kztMapViewOverlayRendererLineDashPhase"})
        EXPECT_TRUE(renderer.contains(key)) << key;
    EXPECT_EQ(renderer["kztMapViewOverlayRendererClassHierarchy"],
              "MKPolylineRenderer,MKOverlayPathRenderer,MKOverlayRenderer,NSObject");
}

// A record depends on the annotation having a view. Of the two points and the user location, the
// far point has none, which leaves two records.
TEST(MapAnnotationRecords, OnlyAnnotationsWithViewsTheUserLocationAmongThem) {
    Ref<MKMapView> map = makeMap();
    map->setRegion(kRegion);
    Ref<MKPointAnnotation> near = MKPointAnnotation::annotation({1.99, -157.35});
    near->setTitle("Airport"_ns);
    // Lies far outside the region set above, so the layout gives it no view.
    Ref<MKPointAnnotation> far = MKPointAnnotation::annotation({40, 10});
    map->addAnnotation(near);
    map->addAnnotation(far);
    EXPECT_FALSE(value(map.get(), "kztMapViewAnnotationsDataArray"));  // no views before a layout
    // The simulated location is set through a global function, so it is cleared again after the
    // layout to keep it from reaching other tests. By then the user location has its view, and the
    // records can still be read.
    CLSetSimulatedDeviceLocation(CLLocation::location(kIsland.latitude, kIsland.longitude));
    map->setShowsUserLocation(true);
    map->layoutIfNeeded();
    CLSetSimulatedDeviceLocation(nullptr);

    std::vector<json> list = parsed(value(map.get(), "kztMapViewAnnotationsDataArray"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["kztMapViewAnnotationTitle"], "Airport");
    EXPECT_FALSE(list[0].contains("kztMapViewAnnotationSubtitle"));
    EXPECT_EQ(list[0]["kztMapViewAnnotationCoordinateLatitude"], 1.99);
    // The view's object identifier ties the annotation's record to the entries written for that
    // view.
    EXPECT_EQ(list[0]["kztMapViewAnnotationViewObjectID"], kzt_id(map->viewForAnnotation(near.get()))->utf8());
    EXPECT_EQ(list[0]["kztMapViewAnnotationClassHierarchy"], "MKPointAnnotation,MKShape,NSObject");
    EXPECT_EQ(list[1]["kztMapViewAnnotationTitle"], "My Location");
    EXPECT_EQ(list[1]["kztMapViewAnnotationClassHierarchy"], "MKUserLocation,NSObject");
}

// The annotation views' encoders ------------------------------------------------------------------------

TEST(AnnotationViewEncoders, ListsExtendTheirBasesInOrder) {
    // Each encoder must list its base's properties first and unchanged, then its own. A marker
    // therefore has the view's entries, 10 from the annotation view and 7 of its own, which makes
    // the 17 below; a pin adds one.
    std::vector<std::string> view = names(UIView::class_());
    std::vector<std::string> annotation = names(MKAnnotationView::class_());
    std::vector<std::string> marker = names(MKMarkerAnnotationView::class_());
    std::vector<std::string> pin = names(MKPinAnnotationView::class_());
    // The size checks have to stop the test on failure: std::equal reads as many elements from the
    // second list as the first one has, and the indexing below needs at least one more.
    ASSERT_EQ(annotation.size(), view.size() + 10);
    EXPECT_TRUE(std::equal(view.begin(), view.end(), annotation.begin()));
    EXPECT_EQ(annotation[view.size()], "kztAnnotationViewImage");
    EXPECT_EQ(annotation.back(), "kztAnnotationViewCollisionMode");
    ASSERT_EQ(marker.size(), view.size() + 17);
    EXPECT_TRUE(std::equal(annotation.begin(), annotation.end(), marker.begin()));
    EXPECT_EQ(marker.back(), "kztMarkerAnnotationViewSelectedGlyphImage");
    ASSERT_EQ(pin.size(), annotation.size() + 1);
    EXPECT_TRUE(std::equal(annotation.begin(), annotation.end(), pin.begin()));
    EXPECT_EQ(pin.back(), "kztPinAnnotationViewPinTintColor");
}

// Reads properties before and after setting them: unset objects give no value, while numbers and
// structs come back boxed.
TEST(AnnotationViewEncoders, ValuesComeFromTheView) {
    Ref<MKMarkerAnnotationView> marker = MKMarkerAnnotationView::view(nil, MKMapViewDefaultAnnotationViewReuseIdentifier);
    EXPECT_FALSE(value(marker.get(), "kztAnnotationViewImage"));
    EXPECT_FALSE(value(marker.get(), "kztMarkerAnnotationViewGlyphText"));
    EXPECT_FALSE(value(marker.get(), "kztMarkerAnnotationViewMarkerTintColor"));
    marker->setSelected(true);
    // 250.5 has an exact float form, so it can be compared exactly after becoming a double. The
    // selected priority is not touched, so the 1000 expected below is its default and shows that
    // the two priorities are kept apart.
    objc::send(marker.get(), MKAnnotationView::sel::setZPriority, 250.5f);
    objc::send(marker.get(), MKAnnotationView::sel::setCenterOffset, CGPointMake(3, -4));
    marker->setGlyphText("A"_ns);
    Ref<UIImage> image = UIImage::systemImageNamed("star"_ns);
    marker->setImage(image);
    EXPECT_EQ(valueAs<NSNumber>(marker.get(), "kztAnnotationViewSelected")->integerValue(), 1);
    Ref<NSNumber> z = valueAs<NSNumber>(marker.get(), "kztAnnotationViewZPriority");
    Ref<NSNumber> selectedZ = valueAs<NSNumber>(marker.get(), "kztAnnotationViewSelectedZPriority");
    EXPECT_EQ(z->doubleValue(), 250.5);
    EXPECT_EQ(selectedZ->doubleValue(), 1000);
    Ref<NSValue> offset = valueAs<NSValue>(marker.get(), "kztAnnotationViewCenterOffset");
    EXPECT_EQ(offset->value<CGPoint>(), CGPointMake(3, -4));
    EXPECT_TRUE(value(marker.get(), "kztAnnotationViewImage") == image);
    EXPECT_TRUE(valueAs<NSString>(marker.get(), "kztMarkerAnnotationViewGlyphText")->isEqualToString("A"));
    EXPECT_EQ(valueAs<NSNumber>(marker.get(), "kztAnnotationViewCollisionMode")->integerValue(), 0);

    Ref<MKPinAnnotationView> pin = MKPinAnnotationView::view(nil, nil);
    pin->setPinTintColor(UIColor::purpleColor());
    EXPECT_TRUE(value(pin.get(), "kztPinAnnotationViewPinTintColor")->isEqual(UIColor::purpleColor()));
    // Enabled was not set on this pin, so the 1 is the view's default.
    EXPECT_EQ(valueAs<NSNumber>(pin.get(), "kztAnnotationViewEnabled")->integerValue(), 1);
}

// The capture's document ------------------------------------------------------------------------------

TEST(MapDocument, TheMapsAndTheirViewsEntriesAreWrittenUnderTheirObjects) {
    // Takes a map through a whole capture: it sets up an overlay, an annotation and a separate
    // pin, writes the supplementary document, and has python look up entries by object and
    // property.
    dump_test::FixtureWindow fixture;
    UIView* root = fixture.controller->view();
    Ref<MKMapView> map = objc::ref_cast<MKMapView>(MKMapView::alloc()->initWithFrame(CGRectMake(0, 0, 120, 240)));
    root->addSubview(map.get());
    Ref<KZTMapEncoderDelegate> delegate = KZTMapEncoderDelegate::new_();
    map->setDelegate(delegate.get());
    map->setRegion(MKCoordinateRegion{{1.963470524490376, -157.37869056857127}, {0.15, 0.075}});
    map->addOverlay(line("route", {{1.99, -157.35}, {2.0, -157.39}}));
    Ref<MKPointAnnotation> point = MKPointAnnotation::annotation({1.98, -157.37});
    map->addAnnotation(point);
    // The pin is an ordinary subview and does not belong to the map, so its entry has to come from
    // the view hierarchy.
    Ref<MKPinAnnotationView> pin = MKPinAnnotationView::view(nil, nil);
    root->addSubview(pin.get());
    // This layout creates the overlay's renderer and the annotation's view, so the marker can be
    // looked up only after it.
    fixture.window->layoutIfNeeded();
    MKAnnotationView* marker = map->viewForAnnotation(point.get());
    ASSERT_TRUE(marker);

    ZvViewHierarchyDumper::sharedDumper();
    dump_test::ScratchFolder folder;
    Ref<NSError> error;
    ASSERT_TRUE(KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(
        folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));
    // Passes the object pointers to the script as python strings. Document keys are the pointer
    // text, a dot and the property name, so these strings are the first half of the keys.
    std::string table = "MAP = '" + objc::pointerText(map.get()) + "'\nMARKER = '" + objc::pointerText(marker) +
                        "'\nPIN = '" + objc::pointerText(pin.get()) + "'\n";
    // The helper own() lists one object's properties with a given prefix, in document order, and
    // adds a minus sign to those whose entry has no propertyValue. The script can thus tell a
    // property listed without a value from one that is missing.
    std::string script = R"PY(
import json
vals = json.load(open(FILE + '/supplementary.json'))['topLevelPropertyDescriptions']
def own(oid, prefix):
    return [k.split('.', 1)[1] + ('' if 'propertyValue' in e else '-') for k, e in vals.items()
            if k.split('.', 1)[0] == oid and k.split('.', 1)[1].startswith(prefix)]
print(' '.join(own(MAP, 'kztMapView')))
calls = [json.loads(c) for c in vals[MAP + '.kztMapViewAPICallsDataArray']['propertyValue']]
print(' '.join(c['kztMapViewAPICallType'] for c in calls), isinstance(calls[0]['kztMapViewCallStack'], str))
overlay = json.loads(vals[MAP + '.kztMapViewOverlaysAndOverlayRenderersDataArray']['propertyValue'][0])
print(overlay['kztMapViewOverlayDictionary']['kztMapViewOverlayTitle'], overlay['kztMapViewOverlayRendererDictionary']['kztMapViewOverlayRendererStrokeColor'])
annotation = json.loads(vals[MAP + '.kztMapViewAnnotationsDataArray']['propertyValue'][0])
print(annotation['kztMapViewAnnotationViewObjectID'] == MARKER)
print(len(own(MARKER, 'kztAnnotationView')), len(own(MARKER, 'kztMarkerAnnotationView')), ' '.join(own(PIN, 'kztPin')))
print(' '.join(e for e in own(MARKER, 'kzt') if e.endswith('-') and 'AnnotationView' in e))
)PY";
    std::string out = dump_test::pythonOnFile(folder.path, table + script);
    // The dropped count carries a minus because nothing was dropped. The 10 and 7 are the marker's
    // inherited and own properties, the same numbers as in the list test. The last line names the
    // six object properties that this marker leaves unset.
    EXPECT_EQ(out,
              "kztMapViewAPICallsDataArray kztMapViewOverlaysAndOverlayRenderersDataArray kztMapViewAnnotationsDataArray "
              "kztMapViewAPICallsDroppedCount-\n"
              "kztMKMapViewSetRegion kztMKMapViewSetRegionAnimated True\n"
              "route 0 1 0 1\n"
              "True\n"
              "10 7 kztPinAnnotationViewPinTintColor\n"
              "kztAnnotationViewImage- kztMarkerAnnotationViewMarkerTintColor- kztMarkerAnnotationViewGlyphTintColor- "
              "kztMarkerAnnotationViewGlyphText- kztMarkerAnnotationViewGlyphImage- kztMarkerAnnotationViewSelectedGlyphImage-\n");
}

// Past the cap the oldest records go, and the map's entry in the document says how many: the count
// follows each call beyond the cap; the log says so once per map.
TEST(MapDocument, RecordsDroppedPastTheCapAreCountedInTheMapsEntry) {
    // Makes 7 calls more than the cap and follows the loss through three places: the log, the
    // written document and the live property.
    dump_test::FixtureWindow fixture;
    Ref<MKMapView> map = objc::ref_cast<MKMapView>(MKMapView::alloc()->initWithFrame(CGRectMake(0, 0, 120, 240)));
    fixture.controller->view()->addSubview(map.get());
    for (unsigned long i = 0; i < KZTMapViewMaxCallRecords + 7; ++i)
        objc::send(map.get(), MKMapView::sel::setCenterCoordinate_animated, CLLocationCoordinate2D{double(i % 80), 0.0}, false);
    // The log may hold lines about other maps, so the search includes this map's pointer. Seven
    // records were dropped, yet one line is expected.
    size_t dropLines = 0;
    for (const std::string& line : objc::log::lines())
        dropLines += line.find("Map view " + objc::pointerText(map.get()) + " keeps") != std::string::npos;
    EXPECT_EQ(dropLines, 1u);

    ZvViewHierarchyDumper::sharedDumper();
    dump_test::ScratchFolder folder;
    Ref<NSError> error;
    ASSERT_TRUE(KZTSupplementaryDumper::sharedDumper()->dumpSupplementaryPropertiesToURL(
        folder.url()->URLByAppendingPathComponent("supplementary.json"), &error));
    // Reads the number of records kept, the latitude of the oldest one, and the dropped count with
    // its format.
    std::string out = dump_test::pythonOnFile(folder.path, "MAP = '" + objc::pointerText(map.get()) + "'\n" + R"PY(
import json
vals = json.load(open(FILE + '/supplementary.json'))['topLevelPropertyDescriptions']
calls = vals[MAP + '.kztMapViewAPICallsDataArray']['propertyValue']
dropped = vals[MAP + '.kztMapViewAPICallsDroppedCount']
print(len(calls), json.loads(calls[0])['kztMapViewCenterCoordinateLatitude'], dropped['propertyValue'], dropped['propertyFormat'])
)PY");
    // Calls 0 to 6 are gone, so the oldest record has latitude 7, and 7 were dropped. Python
    // prints 7 and not 7.0, so the latitude stands in the record's text without a fraction.
    EXPECT_EQ(out, std::to_string(KZTMapViewMaxCallRecords) + " 7 7 integer\n");
    // One more call after the capture drops one more record, so 7 becomes 8. Writing the document
    // neither resets nor freezes the count.
    objc::send(map.get(), MKMapView::sel::setCenterCoordinate_animated, CLLocationCoordinate2D{1.0, 0.0}, false);
    EXPECT_EQ(valueAs<NSNumber>(map.get(), "kztMapViewAPICallsDroppedCount")->integerValue(), 8);
}
