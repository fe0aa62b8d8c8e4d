// The flat map's geometry: a coordinate to a map point and back, a region to a map rectangle and
// back, the projection's limits and refusals; cameras, zoom ranges and boundaries as values and
// archives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Foundation/NSKeyedArchiver.h"
#include "MapTestSupport.h"
#include "support/TestNames.h"

using map_test::near;

// One row of the table: a coordinate and the map point it should project to, within one map point.
struct CoordinateCase {
    const char* what;
    CLLocationCoordinate2D coordinate;
    MKMapPoint point;  // expected
};

// The world is 268435456 map points wide, so x is (longitude + 180) / 360 * 268435456: longitude 0
// gives 134217728 and -180 gives 0. y is 0 at the northern limit and grows southwards, which is
// why the southern row has a y above 134217728.
const CoordinateCase kCoordinates[] = {
    {"null island is the centre of the map", {0, 0}, {134217728, 134217728}},
    {"the antimeridian west edge is x zero", {0, -180}, {0, 134217728}},
    {"the projection limit is the top edge", {85.05112877980659, 0}, {134217728, 0}},
    {"the island lies where the catalogue's rectangle is centred", map_test::kIsland,
     {16872120.25954718, 132843882.19104362}},
    {"a southern latitude lies below the centre", {-33.8688, 151.2093}, {246967554.10261333, 161086037.16240326}},
};

class CoordinateProjection : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(CoordinateProjection, GoesToItsPointAndBack) {
    const auto& c = GetParam();
    MKMapPoint p = MKMapPointForCoordinate(c.coordinate);
    EXPECT_TRUE(near(p.x, c.point.x, 1)) << p.x;
    EXPECT_TRUE(near(p.y, c.point.y, 1)) << p.y;
    // Starts from the computed point, not the table's rounded one, so the tolerance can be far
    // tighter. One map point is about 1.3e-6 degrees of longitude, which would swamp 1e-9.
    CLLocationCoordinate2D back = MKCoordinateForMapPoint(p);
    EXPECT_TRUE(near(back.latitude, c.coordinate.latitude, 1e-9)) << back.latitude;
    EXPECT_TRUE(near(back.longitude, c.coordinate.longitude, 1e-9)) << back.longitude;
}

INSTANTIATE_TEST_SUITE_P(Table, CoordinateProjection, ::testing::ValuesIn(kCoordinates), test_support::NameFromWhat());

struct RegionCase {
    const char* what;
    MKCoordinateRegion region;
};

// Spans are latitude first, then longitude. The row at latitude 70 reaches up to 80, still inside
// the projection's limit of about 85.05, so nothing is clamped and the region can come back
// unchanged.
const RegionCase kRegions[] = {
    {"the first map's region", {map_test::kIsland, {2.0, 1.0}}},
    {"the route map's small region", {{1.963470524490376, -157.37869056857127}, {0.15, 0.075}}},
    {"a wide region across the equator", {{10, 20}, {60, 120}}},
    {"a region near the projection limit", {{70, -40}, {20, 10}}},
    {"a point region", {{45, 7}, {0, 0}}},
};

class RegionProjection : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionProjection, GoesToItsRectangleAndBack) {
    const MKCoordinateRegion r = GetParam().region;
    MKMapRect rect = MKMapRectForCoordinateRegion(r);
    // The point region has to pass this too: a rectangle of no size is still a place, unlike the
    // null rectangle.
    ASSERT_FALSE(MKMapRectIsNull(rect));
    // The origin is the north-west corner, so half the latitude span is added and half the
    // longitude span taken away. For the first row that is 1.842 + 1 = 2.842 and -157.373 - 0.5 =
    // -157.873.
    MKMapPoint nw = MKMapPointForCoordinate({r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude - r.span.longitudeDelta / 2});
    EXPECT_TRUE(near(rect.origin.x, nw.x, 1e-6) && near(rect.origin.y, nw.y, 1e-6));
    MKCoordinateRegion back = MKCoordinateRegionForMapRect(rect);
    // The projection stretches latitudes, so the rectangle's middle is not the region's centre.
    // For the wide row the edges are 40 and -20 with centre 10, while the middle of the rectangle
    // lies near 11.6. The way back must average the edges' latitudes.
    EXPECT_TRUE(near(back.center.latitude, r.center.latitude, 1e-9)) << back.center.latitude;
    EXPECT_TRUE(near(back.center.longitude, r.center.longitude, 1e-9)) << back.center.longitude;
    EXPECT_TRUE(near(back.span.latitudeDelta, r.span.latitudeDelta, 1e-9)) << back.span.latitudeDelta;
    EXPECT_TRUE(near(back.span.longitudeDelta, r.span.longitudeDelta, 1e-9)) << back.span.longitudeDelta;
}

INSTANTIATE_TEST_SUITE_P(Table, RegionProjection, ::testing::ValuesIn(kRegions), test_support::NameFromWhat());

TEST(MapGeometry, OutOfRangeInputIsClampedOrRefused) {
    // Beyond the projection's limit a latitude lands on the map's edge, never off it.
    EXPECT_EQ(MKMapPointForCoordinate({89.9, 0}).y, 0);
    // The bottom edge is compared with a tolerance, while the top edge has to be exactly 0.
    EXPECT_TRUE(near(MKMapPointForCoordinate({-89.9, 0}).y, MKMapSizeWorld.height, 1e-6));
    // Regions that are not places give the null rectangle.
    const MKCoordinateRegion invalid[] = {{{91, 0}, {1, 1}},
                                          {{0, 0}, {-1, 1}},
                                          {{0, 0}, {1, 400}},
                                          {{std::numeric_limits<double>::quiet_NaN(), 0}, {1, 1}}};
    // The rows are, in order, a centre beyond the pole, a negative span, a longitude span wider
    // than the world, and a centre that is not a number.
    for (const auto& r : invalid) EXPECT_TRUE(MKMapRectIsNull(MKMapRectForCoordinateRegion(r)));
    EXPECT_FALSE(CLLocationCoordinate2DIsValid(kCLLocationCoordinate2DInvalid));
    // The null rectangle has no region and meets nothing.
    EXPECT_FALSE(CLLocationCoordinate2DIsValid(MKCoordinateRegionForMapRect(MKMapRectNull).center));
    EXPECT_FALSE(MKMapRectIntersectsRect(MKMapRectNull, MKMapRectWorld));
    // The first rectangle ends at 10 and the second starts at 20. Having nothing in common must
    // give the null rectangle, not one with a negative size.
    EXPECT_TRUE(MKMapRectIsNull(MKMapRectIntersection(MKMapRectMake(0, 0, 10, 10), MKMapRectMake(20, 20, 5, 5))));
    // The null rectangle adds nothing to a union, so it can serve as the starting value when
    // rectangles are gathered up.
    EXPECT_EQ(MKMapRectUnion(MKMapRectNull, map_test::kIslandRect), map_test::kIslandRect);
}

TEST(MapGeometry, DistancesFollowTheProjectionScale) {
    // At the equator a degree of longitude is 1/360 of the sphere's circumference.
    double degree = 2 * M_PI * kCLEarthRadius / 360;
    EXPECT_TRUE(near(CLDistanceBetweenCoordinates({0, 0}, {0, 1}), degree, 1e-6));
    // The same degree measured through map points, where it is 268435456 / 360, about 745654
    // points, must give the same metres.
    EXPECT_TRUE(near(MKMetersBetweenMapPoints(MKMapPointForCoordinate({0, 0}), MKMapPointForCoordinate({0, 1})), degree, 1e-6));
    // At 60 degrees a metre spans twice the map points it spans at the equator.
    EXPECT_TRUE(near(MKMapPointsPerMeterAtLatitude(60), 2 * MKMapPointsPerMeterAtLatitude(0), 1e-9));
    // The first distance runs north to south and the second east to west. At the equator a degree
    // is equally long both ways, so one and two degrees' worth of metres give spans of 1 and 2.
    MKCoordinateRegion r = MKCoordinateRegionMakeWithDistance({0, 0}, degree, 2 * degree);
    EXPECT_TRUE(near(r.span.latitudeDelta, 1, 1e-9) && near(r.span.longitudeDelta, 2, 1e-9));
}

// Cameras, zoom ranges and boundaries ---------------------------------------------------------------

template <class T>
Ref<T> roundTrip(id object) {
    // Archives an object and reads it back as a T. A failed archiving is reported here without
    // ending the test, so callers assert on the result before they use it.
    Ref<NSError> error;
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(object, true, &error);
    EXPECT_TRUE(data) << (error ? error->localizedDescription()->utf8() : "");
    return objc::ref_cast<T>(NSKeyedUnarchiver::unarchivedObjectOfClass(T::class_(), data.get(), &error));
}

TEST(MapValues, CamerasZoomRangesAndBoundariesArchiveAndCompareByValue) {
    // The arguments are centre, distance, pitch and heading. A heading of 370 is brought into one
    // turn and reads 10.
    Ref<MKMapCamera> camera = MKMapCamera::camera(map_test::kIsland, 30000, 85, 370);
    EXPECT_EQ(camera->heading(), 10);  // normalised
    // Altitude is derived from distance and pitch: 30000 * cos(85 degrees) is about 2615, far
    // below the distance because the camera looks nearly along the ground.
    EXPECT_TRUE(near(camera->altitude(), 30000 * std::cos(85 * M_PI / 180), 1e-6));
    Ref<MKMapCamera> cameraBack = roundTrip<MKMapCamera>(camera.get());
    ASSERT_TRUE(cameraBack);
    EXPECT_TRUE(cameraBack->isEqual(camera));
    EXPECT_TRUE(objc::ref_cast<MKMapCamera>(camera->copy())->isEqual(camera));

    Ref<MKMapCameraZoomRange> range = MKMapCameraZoomRange::range(500, 40000);
    Ref<MKMapCameraZoomRange> rangeBack = roundTrip<MKMapCameraZoomRange>(range.get());
    ASSERT_TRUE(rangeBack);
    EXPECT_TRUE(rangeBack->isEqual(range));
    Ref<MKMapCameraZoomRange> maxOnly = MKMapCameraZoomRange::allocInit(
        MKMapCameraZoomRange::sel::initWithMaxCenterCoordinateDistance, 1000.0);
    // Giving only the greatest distance leaves the least at the default marker, which stands for
    // no limit.
    EXPECT_EQ(maxOnly->minCenterCoordinateDistance(), MKMapCameraZoomDefault);

    Ref<MKMapCameraBoundary> boundary = MKMapCameraBoundary::boundary(map_test::kIslandRect);
    Ref<MKMapCameraBoundary> boundaryBack = roundTrip<MKMapCameraBoundary>(boundary.get());
    ASSERT_TRUE(boundaryBack);
    EXPECT_EQ(boundaryBack->mapRect(), map_test::kIslandRect);
}

TEST(MapValues, ValuesThatCannotBeMadeAnswerNil) {
    EXPECT_FALSE(MKMapCameraZoomRange::range(5000, 100));  // least above greatest
    EXPECT_FALSE(MKMapCameraZoomRange::range(-5, 100));
    // The greatest distance is left at its default, so the refusal can only come from the infinite
    // least distance.
    EXPECT_FALSE(MKMapCameraZoomRange::range(std::numeric_limits<double>::infinity(), MKMapCameraZoomDefault));
    EXPECT_FALSE(MKMapCameraBoundary::boundary(MKMapRectNull));
    // One side of zero is enough for a refusal, even though the other side is 5.
    EXPECT_FALSE(MKMapCameraBoundary::boundary(MKMapRectMake(10, 10, 0, 5)));
    // A centre at latitude 95 is not a place, so no boundary can be made from the region.
    EXPECT_FALSE(MKMapCameraBoundary::boundary(MKCoordinateRegion{{95, 0}, {1, 1}}));
}
