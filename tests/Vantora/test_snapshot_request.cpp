// The snapshot request: a runner's payload parsed into VantoraSnapshotInfo and written back for
// "snapshot-info.json" (values of the wrong JSON type are defaulted, never used), the device entries
// of a request, and the regions of selectors in a window (cut to the window, null when there is none).
#include <gtest/gtest.h>

#include <string>

#include "DumpTestSupport.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "Requests/KZTCaptureScreenshotResult.h"
#include "Requests/VantoraSnapshotInfo.h"
#include "Screenshots/KZTSelectorToRegionConverter.h"
#include "support/TestNames.h"

namespace {

// The object of a JSON text; nil for the text "nil".
Ref<objc_object> requestParse(const std::string& json) {
    // Lets a table row ask for a missing payload, which no JSON text can express; the JSON null
    // would be an object.
    if (json == "nil") return nil;
    Ref<objc_object> value = NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(json), 0);
    // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(value) << json;
    return value;
}

std::string sortedJSON(id object) {
    // A missing object and a JSON null get different texts, so a test that expects "null" fails
    // when it is handed no object.
    if (!object) return "nil";
    if (objc::dyn<NSNull>(object)) return "null";  // the writer takes no top-level fragment
    // Sorted keys give one fixed text for equal dictionaries, so the tests can compare strings
    // whatever the order of the entries.
    return NSJSONSerialization::stringWithJSONObject(object, NSJSONWritingSortedKeys);
}

// Payload -> written form ------------------------------------------------------------------------

struct WriteBackCase {
    const char* what;
    // JSON text as a runner would send it, or "nil" for no payload.
    std::string payload;
    std::string written;  // sorted keys
};

// These three keys are written even when nothing was asked for. Optional values such as the name
// or the region are left out instead of being written as null.
const std::string kDefault = R"({"fully":true,"resourceSeparation":false,"waitBeforeCapture":0})";

// The texts are compared whole, so a key that should be left out fails the row as surely as a
// wrong value. Numbers are cut, not rounded: 12.7 gives 12. A wait of -5 gives 0, and so does
// true, although JSON booleans are numbers to Foundation. Extra keys of a selector are dropped,
// while those of a device entry survive.
const WriteBackCase kWriteBackCases[] = {
    {"no payload gives the default request", "nil", kDefault},
    {"an empty object gives the default request", "{}", kDefault},
    {"a payload that is not an object gives the default request", "[1, 2]", kDefault},
    {"fully false and resource separation true are kept",
     R"({"fully": false, "resourceSeparation": true, "waitBeforeCapture": 250, "name": "Home"})",
     R"({"fully":false,"name":"Home","resourceSeparation":true,"waitBeforeCapture":250})"},
    {"values of the wrong type are defaulted",
     R"({"name": 5, "fully": "no", "resourceSeparation": "yes", "waitBeforeCapture": "100", "stitchMode": 3,
         "deviceList": {"deviceInfo": "iPhone 14"}, "region": "0,0,1,1", "scrollRootElement": [1],
         "selectorsToFindRegionsFor": {"selector": "a", "type": "region"}})",
     kDefault},
    {"a negative wait is no wait", R"({"waitBeforeCapture": -5})", kDefault},
    {"a boolean wait is no wait", R"({"waitBeforeCapture": true})", kDefault},
    {"a fractional wait keeps its whole milliseconds", R"({"waitBeforeCapture": 12.7})",
     R"({"fully":true,"resourceSeparation":false,"waitBeforeCapture":12})"},
    {"the stitch mode is kept unchecked", R"({"stitchMode": "SIDEWAYS"})",
     R"({"fully":true,"resourceSeparation":false,"stitchMode":"SIDEWAYS","waitBeforeCapture":0})"},
    {"selectors are written back as selector objects",
     R"({"region": {"selector": "{{0, 0}, {10, 10}}", "type": "region", "extra": 1},
         "scrollRootElement": {"selector": "list", "type": "accessibility-identifier"},
         "selectorsToFindRegionsFor": [{"selector": "a", "type": "accessibility-identifier"},
                                       {"selector": "b", "type": "offscreen-unidentified"}]})",
     R"({"fully":true,"region":{"selector":"{{0, 0}, {10, 10}}","type":"region"},"resourceSeparation":false,)"
     R"("scrollRootElement":{"selector":"list","type":"accessibility-identifier"},)"
     R"("selectorsToFindRegionsFor":[{"selector":"a","type":"accessibility-identifier"},)"
     R"({"selector":"b","type":"offscreen-unidentified"}],"waitBeforeCapture":0})"},
    {"invalid selectors are left out of the written form",
     R"({"region": {"selector": "x", "type": "css"}, "scrollRootElement": {"type": "region"},
         "selectorsToFindRegionsFor": [{"selector": "a", "type": "css"}, "a", {"selector": 1, "type": "region"},
                                       {"selector": "ok", "type": "region"}]})",
     R"({"fully":true,"resourceSeparation":false,"selectorsToFindRegionsFor":[{"selector":"ok","type":"region"}],)"
     R"("waitBeforeCapture":0})"},
    {"device entries go back as they came and other elements are skipped",
     R"({"deviceList": [{"deviceInfo": "iPhone 14", "orientation": "portrait", "model": "iPhone14,7"}, 3, "x"]})",
     R"({"deviceList":[{"deviceInfo":"iPhone 14","model":"iPhone14,7","orientation":"portrait"}],"fully":true,)"
     R"("resourceSeparation":false,"waitBeforeCapture":0})"},
};

// Each row runs the whole way from JSON text to parsed request and back, and so checks the parser
// and the writer together.
class SnapshotRequestWriteBack : public ::testing::TestWithParam<WriteBackCase> {};

TEST_P(SnapshotRequestWriteBack, WritesTheRequestBack) {
    const WriteBackCase& c = GetParam();
    Ref<objc_object> payload = requestParse(c.payload);
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(payload);
    // A request is made for any payload in the table, including none and an array, so callers get
    // defaults instead of null.
    ASSERT_TRUE(info);
    Ref<NSDictionary> written = info->dictionary();
    EXPECT_EQ(sortedJSON(written), c.written);
}

INSTANTIATE_TEST_SUITE_P(Table, SnapshotRequestWriteBack, ::testing::ValuesIn(kWriteBackCases),
                         test_support::NameFromWhat());

TEST(SnapshotRequest, DefaultRequestHasFullScreenshotsAndNothingElse) {
    // Made without a payload, yet it has to show the same defaults as one parsed from nothing.
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::new_();
    EXPECT_TRUE(info->fully());
    EXPECT_FALSE(info->resourceSeparation());
    EXPECT_EQ(info->waitBeforeCapture(), 0u);
    // The overlaps have defaults like the other values, but the written form below carries no key
    // for them.
    EXPECT_EQ(info->topOverlap(), 0);
    EXPECT_EQ(info->bottomOverlap(), 0);
    EXPECT_FALSE(info->name());
    // A list that was not given is null rather than empty, which is why its key can be left out
    // when the request is written.
    EXPECT_FALSE(info->deviceList());
    EXPECT_FALSE(info->selectorsToFindRegionsFor());
    // The capture driver sets the stitch mode in force; the written form then carries it.
    info->setStitchMode(VantoraStitchModeScroll);
    Ref<NSDictionary> written = info->dictionary();
    EXPECT_EQ(sortedJSON(written),
              R"({"fully":true,"resourceSeparation":false,"stitchMode":"SCROLL","waitBeforeCapture":0})");
}

// An element that is not a valid selector keeps its place, so that the regions of a reply line up
// with the runner's list.
TEST(SnapshotRequest, InvalidSelectorsKeepTheirPlaceInTheList) {
    Ref<objc_object> payload = requestParse(R"({"selectorsToFindRegionsFor": [
        {"selector": "a", "type": "accessibility-identifier"}, {"selector": "b", "type": "css"}, 7,
        {"selector": "{{1, 2}, {3, 4}}", "type": "region"}]})");
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(payload);
    Ref<NSArray> selectors = info->selectorsToFindRegionsFor();
    ASSERT_TRUE(selectors);
    // Two of the four elements cannot be used, the type "css" and the number 7, but the count is
    // not reduced.
    ASSERT_EQ(selectors->count(), 4u);
    auto* unusable = selectors->at<KZTCommonSelector>(1);
    ASSERT_TRUE(unusable);
    // The placeholder is a real selector object with neither text nor type, so code that walks the
    // list needs no null check on its elements but must expect both fields to be null.
    EXPECT_FALSE(unusable->selector());
    EXPECT_FALSE(unusable->type());
    dump_test::FixtureWindow fixture;
    Ref<NSArray> regions = KZTSelectorToRegionConverter::regionsFromSelectors(selectors, fixture.window);
    // The first null comes from a valid selector that matches no view here, the next two from the
    // placeholders. The last entry has index 3 in both lists, and its numbers are x, y, width and
    // height.
    EXPECT_EQ(sortedJSON(regions), "[null,null,null,[1,2,3,4]]");
}

TEST(SnapshotRequest, SelectorNeedsTextAndOneOfTheThreeTypes) {
    EXPECT_TRUE(KZTCommonSelector::selectorWith("a"_ns, VantoraSelectorTypeAccessibilityIdentifier));
    EXPECT_TRUE(KZTCommonSelector::selectorWith("a"_ns, VantoraSelectorTypeRegion));
    EXPECT_TRUE(KZTCommonSelector::selectorWith("a"_ns, VantoraSelectorTypeOffscreenUnidentified));
    // The type is compared with case, so an upper-case spelling of a known type is refused.
    EXPECT_FALSE(KZTCommonSelector::selectorWith("a"_ns, "REGION"_ns));
    // Either part missing gives null from the factory. Only the parser of a request's list turns
    // such an element into an empty selector.
    EXPECT_FALSE(KZTCommonSelector::selectorWith(nullptr, VantoraSelectorTypeRegion));
    EXPECT_FALSE(KZTCommonSelector::selectorWith("a"_ns, nullptr));
}

// Device entries ---------------------------------------------------------------------------------

struct DeviceCase {
    const char* what;
    std::string entry;
    // The name expected after both places have been looked at, the portrait environment first and
    // then the top level.
    const char* name;  // nullptr: none
    // The short form with name and orientation only, as sorted JSON.
    std::string keyInfo;
};

// The two keys treat bad input differently. The name must be text: 12 and ["x"] are both passed
// over, and the key is then left out. The orientation is copied unchecked, so the number 1 stays,
// and a missing one is written as null. A "portrait" that is a text is skipped without losing the
// outer name.
const DeviceCase kDeviceCases[] = {
    {"the top-level name and orientation", R"({"deviceInfo": "iPhone 14", "orientation": "landscapeLeft"})",
     "iPhone 14", R"({"deviceInfo":"iPhone 14","orientation":"landscapeLeft"})"},
    {"the portrait environment's name wins",
     R"({"deviceInfo": "outer", "orientation": "portrait", "portrait": {"env": {"deviceInfo": "iPad Air 2"}}})",
     "iPad Air 2", R"({"deviceInfo":"iPad Air 2","orientation":"portrait"})"},
    {"an entry without orientation gives null", R"({"deviceInfo": "iPhone 8"})", "iPhone 8",
     R"({"deviceInfo":"iPhone 8","orientation":null})"},
    {"names that are not texts are no names",
     R"({"deviceInfo": 12, "portrait": {"env": {"deviceInfo": ["x"]}}, "orientation": 1})", nullptr,
     R"({"orientation":1})"},
    {"a portrait value that is not an object is passed over",
     R"({"deviceInfo": "iPhone 13", "portrait": "env"})", "iPhone 13", R"({"deviceInfo":"iPhone 13","orientation":null})"},
};

class SnapshotRequestDevices : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SnapshotRequestDevices, NamesTheDevice) {
    const DeviceCase& c = GetParam();
    Ref<objc_object> entry = requestParse(c.entry);
    // The cast gives null for anything but a dictionary; the rows here are all objects.
    Ref<VantoraDeviceInfo> device = VantoraDeviceInfo::deviceInfoWith(objc::dyn<NSDictionary>(entry.get()));
    ASSERT_TRUE(device);
    Ref<NSString> name = device->name();
    // The null case is split off because a null character pointer cannot be compared with the text
    // of a name.
    if (c.name) {
        ASSERT_TRUE(name);
        EXPECT_EQ(name->utf8(), c.name);
    } else {
        EXPECT_FALSE(name);
    }
    Ref<NSDictionary> keyInfo = device->keyInfo();
    EXPECT_EQ(sortedJSON(keyInfo), c.keyInfo);
    Ref<NSDictionary> kept = device->dictionary();
    // The entry itself comes back whole, including the keys and the wrongly typed values that the
    // name lookup ignored.
    EXPECT_EQ(sortedJSON(kept), sortedJSON(entry));
}

INSTANTIATE_TEST_SUITE_P(Table, SnapshotRequestDevices, ::testing::ValuesIn(kDeviceCases), test_support::NameFromWhat());

// Regions ----------------------------------------------------------------------------------------

// The fixture window (120 x 240) with identified views: the label at (10, 10, 100, 20), a view
// nested in the plain view (10, 40), one over the bottom-right corner and one outside the window.
struct RegionWindow : dump_test::FixtureWindow {
    // Placed in its parent's coordinates: within the plain view at (10, 40) it lands at (15, 46)
    // in the window.
    Ref<UIView> nested = UIView::alloc()->initWithFrame(CGRectMake(5, 6, 20, 10));
    // Reaches 30 points past the right edge, since 100 + 50 = 150 against 120, and 40 past the
    // bottom, since 280 stands against 240.
    Ref<UIView> edge = UIView::alloc()->initWithFrame(CGRectMake(100, 230, 50, 50));
    Ref<UIView> away = UIView::alloc()->initWithFrame(CGRectMake(300, 400, 10, 10));
    // The base fixture and the views above are built before this body runs, so label, plain and
    // controller can be used here.
    RegionWindow() {
        label->setAccessibilityIdentifier("title"_ns);
        nested->setAccessibilityIdentifier("nested"_ns);
        edge->setAccessibilityIdentifier("edge"_ns);
        away->setAccessibilityIdentifier("away"_ns);
        // The window has an identifier too, so the search can be shown to include the view it
        // starts from and not only its subviews.
        window->setAccessibilityIdentifier("window"_ns);
        plain->addSubview(nested);
        controller->view()->addSubview(edge);
        controller->view()->addSubview(away);
    }
};

struct RegionCase {
    const char* what;
    const char* selector;
    // A reference to the named constant, so the pointer is read when the test runs and not when
    // this table is initialised.
    NSString* const& type;
    // The region as JSON in the order x, y, width, height, or "null" when there is none.
    std::string region;
};

// Cutting keeps the origin and shortens the size: (100, 200) with 50 x 100 leaves 120 - 100 = 20
// by 240 - 200 = 40. The view over the corner keeps 20 x 10 in the same way. Nothing left after
// the cut gives null, the same answer as for an identifier that no view has.
const RegionCase kRegionCases[] = {
    {"a rectangle inside the window", "{{0, 0}, {100, 50}}", VantoraSelectorTypeRegion, "[0,0,100,50]"},
    {"a rectangle sticking out is cut at the window's edge", "{{100, 200}, {50, 100}}", VantoraSelectorTypeRegion,
     "[100,200,20,40]"},
    {"a rectangle wholly outside has no region", "{{500, 500}, {10, 10}}", VantoraSelectorTypeRegion, "null"},
    {"an identified view gives its frame in the window", "title", VantoraSelectorTypeAccessibilityIdentifier,
     "[10,10,100,20]"},
    {"a nested view is converted to the window", "nested", VantoraSelectorTypeAccessibilityIdentifier, "[15,46,20,10]"},
    {"a view over the edge is cut", "edge", VantoraSelectorTypeAccessibilityIdentifier, "[100,230,20,10]"},
    {"an unknown identifier has no region", "nobody", VantoraSelectorTypeAccessibilityIdentifier, "null"},
    {"a view outside the window has no region", "away", VantoraSelectorTypeAccessibilityIdentifier, "null"},
    {"the window itself covers its bounds", "window", VantoraSelectorTypeAccessibilityIdentifier, "[0,0,120,240]"},
    {"an offscreen selector has no region", "anything", VantoraSelectorTypeOffscreenUnidentified, "null"},
};

class SnapshotRequestRegions : public ::testing::TestWithParam<RegionCase> {};

TEST_P(SnapshotRequestRegions, FindsTheRegion) {
    const RegionCase& c = GetParam();
    RegionWindow fixture;
    Ref<NSString> text = NSStr(c.selector);
    Ref<KZTCommonSelector> selector = KZTCommonSelector::selectorWith(text, c.type);
    // Each row's selector is valid in itself, so a null region below comes from the lookup and not
    // from a refused selector.
    ASSERT_TRUE(selector);
    Ref<NSObject> region = KZTSelectorToRegionConverter::regionFromSelector(selector.get(), fixture.window);
    // Having no region must be an NSNull object. A plain null pointer would print as "nil" and
    // fail, and it could not stand in an array of regions.
    EXPECT_EQ(sortedJSON(region), c.region);
}

INSTANTIATE_TEST_SUITE_P(Table, SnapshotRequestRegions, ::testing::ValuesIn(kRegionCases), test_support::NameFromWhat());

TEST(SnapshotRequest, RegionsFollowTheSelectorsAndUnknownTypesAreLogged) {
    RegionWindow fixture;
    // A request without selectors gives an empty array and not null, so callers can count it
    // without a check.
    Ref<NSArray> none = KZTSelectorToRegionConverter::regionsFromSelectors(nullptr, fixture.window);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
    // Emptied first, so the message looked for at the end can only come from what follows.
    objc::log::clear();
    Ref<NSArray> selectors = NSArray::of(KZTCommonSelector::selectorWith("title"_ns, VantoraSelectorTypeAccessibilityIdentifier),
                                         KZTCommonSelector::selectorWith("x"_ns, VantoraSelectorTypeOffscreenUnidentified));
    Ref<NSArray> regions = KZTSelectorToRegionConverter::regionsFromSelectors(selectors, fixture.window);
    // The results keep the order of the selectors, and the one that cannot be resolved leaves a
    // null in its place instead of shortening the list.
    EXPECT_EQ(sortedJSON(regions), "[[10,10,100,20],null]");
    // The offscreen type is accepted when a selector is made but has no lookup in the window, so
    // the converter logs it and goes on.
    EXPECT_TRUE(objc::log::contains("Unknown selector type"));
}

TEST(SnapshotRequest, ScreenshotResultKeepsWhatItWasMadeWith) {
    Ref<NSURL> file = NSURL::fileURLWithPath("/tmp/shot.png"_ns);
    Ref<NSArray> regions = NSArray::of(NSNull::null());
    // The screenshot may be missing while the file and the regions are present; a result is made
    // all the same.
    Ref<KZTCaptureScreenshotResult> result = KZTCaptureScreenshotResult::resultWith(nullptr, file, regions);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->screenshotURL()->path()->utf8(), "/tmp/shot.png");
    EXPECT_EQ(result->selectorRegions()->count(), 1u);
    EXPECT_FALSE(result->error());
    Ref<NSURL> uploaded = NSURL::URLWithString("https://example.test/shot.png");
    // The URL can be replaced after the result was made, so one object can go from a local file to
    // a remote address.
    result->setScreenshotURL(uploaded);
    EXPECT_EQ(result->screenshotURL()->absoluteString()->utf8(), "https://example.test/shot.png");
    Ref<NSError> failure = NSError::errorWithDescription("test"_ns, 3, "device failed");
    // The error form carries only the failure. Callers have to look at error() before they use the
    // screenshot, which is null here.
    Ref<KZTCaptureScreenshotResult> failed = KZTCaptureScreenshotResult::resultWithError(failure);
    EXPECT_EQ(failed->error()->code(), 3);
    EXPECT_FALSE(failed->screenshot());
}

}  // namespace
