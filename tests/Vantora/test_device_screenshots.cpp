// Per-device screenshots: what a device entry says per orientation, the errors of devices that
// cannot be emulated, the emulated-device queries, the capture of a request's devices with the window
// put back, the full page of a request without devices, and the scroll-and-stitch suitability.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "Capture/KZTCaptureState.h"
#include "Capture/UIWindow+VantoraScreenshot.h"
#include "Capture/UIWindow+VantoraSuitability.h"
#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "Requests/KZTCaptureScreenshotResult.h"
#include "Requests/KZTDeviceInfoError.h"
#include "Requests/VantoraDeviceInfo+Emulation.h"
#include "Screenshots/UIWindow+Vantora.h"
#include "StripeScreen.h"
#include "Support/UIView+VantoraCommon.h"
#include "support/TestNames.h"

namespace {

using E = VantoraDeviceInfo_Emulation;
using Capture = UIWindow_VantoraScreenshot;

// No error object is passed, so malformed text is not reported here; it shows up later as a null
// object.
Ref<objc_object> parse(const std::string& json) {
    return NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(json), 0, nullptr);
}

// An entry that is not a JSON object reaches deviceInfoWith as null, because objc::dyn narrows by
// class.
Ref<VantoraDeviceInfo> device(const std::string& json) {
    Ref<objc_object> entry = parse(json);
    return VantoraDeviceInfo::deviceInfoWith(objc::dyn<NSDictionary>(entry.get()));
}

// Gives a missing string a text of its own, so that a comparison with "" tells an empty string
// from none at all.
std::string text(const Ref<NSString>& s) { return s ? s->utf8() : std::string("(nil)"); }

// A device with portrait data only. Its model identifier is what the emulation test compares with
// the running device, and its name is read from inside the portrait environment.
const char* const kPhone = R"J({"model": "iPhone14,6",
    "portrait": {"env": {"displaySize": {"width": 375, "height": 667}, "deviceInfo": "iPhone SE (3rd generation)"},
                 "statusBarHeight": 20, "safeAreaInsets": {"top": 20, "left": 0, "bottom": 0, "right": 0}}})J";

// Device entries ----------------------------------------------------------------------------------

TEST(DeviceEntry, ReadsWhatEachOrientationSays) {
    Ref<VantoraDeviceInfo> phone = device(R"J({"portrait": {"env": {"displaySize": {"width": 390, "height": 844}},
        "statusBarHeight": 47.33, "safeAreaInsets": {"top": 47, "left": 0, "bottom": 34, "right": 0}},
        "landscapeLeft": {"env": {"displaySize": {"width": 844, "height": 390}}}})J");
    // Orientation 0, unknown, is answered from the portrait data just like 1.
    for (long orientation : {0L, 1L}) {
        auto size = E::displaySizeFor(phone.get(), orientation);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, 390);
        EXPECT_EQ(size->height, 844);
    }
    // The fallback of -1 can't equal a real height, so a missing value fails the comparison.
    // Fractions are kept here, unlike in display sizes, where 390.5 is refused below.
    EXPECT_EQ(E::statusBarHeightFor(phone.get(), 1).value_or(-1), 47.33);
    EXPECT_EQ(E::safeAreaInsetsFor(phone.get(), 1).value_or(UIEdgeInsets{}).bottom, 34);
    EXPECT_EQ(E::displaySizeFor(phone.get(), 4).value_or(CGSize{}).width, 844);  // landscape left
    EXPECT_FALSE(E::displaySizeFor(phone.get(), 3).has_value());                 // landscape right: none
    // 5 lies outside the four interface orientations and has no data, whatever the entry contains.
    EXPECT_FALSE(E::dataFor(phone.get(), 5));
    EXPECT_EQ(E::resolution(phone.get()).value_or(CGSize{}).height, 844);

    // The landscape part is complete and the portrait part is flawed, so an answer for portrait
    // could only come from a wrong fallback.
    Ref<VantoraDeviceInfo> odd = device(R"J({"landscapeLeft": {"env": {"displaySize": {"width": 844, "height": 390}}},
        "portrait": {"env": {"displaySize": {"width": 390.5, "height": 844}},
                     "safeAreaInsets": {"top": 47, "left": 0, "bottom": 34}}})J");
    EXPECT_FALSE(E::displaySizeFor(odd.get(), 1).has_value());  // not a whole number
    EXPECT_FALSE(E::safeAreaInsetsFor(odd.get(), 1).has_value());  // three of four
    // The resolution is the portrait display size. An unusable portrait size leaves it empty even
    // though a good landscape size is present.
    EXPECT_FALSE(E::resolution(odd.get()).has_value());
    Ref<VantoraDeviceInfo> landscapeOnly = device(R"J({"landscapeLeft": {"env": {"displaySize": {"width": 844, "height": 390}}}})J");
    EXPECT_FALSE(E::resolution(landscapeOnly.get()).has_value());
}

struct ModelCase {
    const char* what;
    const char* entry;
    const char* model;
};

// The rows follow the order of preference, each dropping the source that won in the row before:
// the entry's model, the catalogue, the bare name, and at last empty text instead of nil.
const ModelCase kModelCases[] = {
    {"the entry's model comes first", R"J({"model": "iPhone99,1", "deviceInfo": "iPhone 14"})J", "iPhone99,1"},
    {"else the catalogue's identifier for the name", R"J({"deviceInfo": "iPhone SE (3rd generation)"})J", "iPhone14,6"},
    {"else the name itself", R"J({"deviceInfo": "Phone of the future"})J", "Phone of the future"},
    {"nothing at all gives empty text", R"J({})J", ""},
};

class DeviceModelOfEntry : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DeviceModelOfEntry, PrefersTheEntryThenTheCatalogueThenTheName) {
    const ModelCase& c = GetParam();
    Ref<VantoraDeviceInfo> entry = device(c.entry);
    EXPECT_EQ(text(E::model(entry.get())), c.model);
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceModelOfEntry, ::testing::ValuesIn(kModelCases), test_support::NameFromWhat());

TEST(DeviceEntry, ErrorsDescribeTheDeviceThatCannotBeEmulated) {
    // Reads the text through the debugDescription message, the same way the capture test below
    // reads the errors in its results.
    auto describe = [](const Ref<KZTDeviceInfoError>& e) { return text(objc::send(e.get(), NSObject::sel::debugDescription)); };
    EXPECT_EQ(describe(KZTDeviceInfoError::noDeviceSize()), "no device size");
    EXPECT_EQ(describe(KZTDeviceInfoError::noDataForOrientation(0)), "orientation portrait is not supported");
    EXPECT_EQ(describe(KZTDeviceInfoError::noDataForOrientation(2)), "orientation portrait upside down is not supported");
    EXPECT_EQ(describe(KZTDeviceInfoError::noDataForOrientation(3)), "orientation landscape right is not supported");
    EXPECT_EQ(describe(KZTDeviceInfoError::noDataForOrientation(4)), "orientation landscape left is not supported");
    // A number outside the known orientations gets a message of its own instead of the "is not
    // supported" form.
    EXPECT_EQ(describe(KZTDeviceInfoError::noDataForOrientation(5)), "unknown orientation");
}

TEST(DeviceEntry, TheQueriesAnswerOnlyWhileADeviceIsEmulated) {
    using V = UIWindow_Vantora::sel;
    // The emulated device is state of the window class, shared by the whole process. Without one,
    // the three queries answer null instead of zeros.
    EXPECT_EQ(UIWindow_Vantora::currentDeviceInfo(), nullptr);
    EXPECT_EQ(objc::send(UIWindow::class_(), V::vantora_statusBarHeightFor, 1L), nullptr);
    EXPECT_EQ(objc::send(UIWindow::class_(), V::vantora_safeAreaInsetsFor, 1L), nullptr);
    EXPECT_EQ(objc::send(UIWindow::class_(), V::vantora_resolution), nullptr);
    // From here to the reset below, every window query in the process answers for this device.
    UIWindow_Vantora::setCurrentDeviceInfo(device(kPhone));
    Ref<NSNumber> height = objc::send(UIWindow::class_(), V::vantora_statusBarHeightFor, 1L);
    Ref<NSValue> insets = objc::send(UIWindow::class_(), V::vantora_safeAreaInsetsFor, 1L);
    Ref<NSValue> size = objc::send(UIWindow::class_(), V::vantora_resolution);
    // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
    // device set for the tests that follow.
    UIWindow_Vantora::setCurrentDeviceInfo(nil);
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->doubleValue(), 20);
    ASSERT_NE(insets, nullptr);
    EXPECT_EQ(insets->value<UIEdgeInsets>().top, 20);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value<CGSize>().width, 375);
    EXPECT_EQ(objc::send(UIWindow::class_(), V::vantora_statusBarHeightFor, 3L), nullptr);  // no landscape data
}

// The capture ------------------------------------------------------------------------------------

Ref<NSArray> capture(UIWindow* window, const std::string& request, const std::string& rendering = "{}") {
    // Runs one capture to its end: builds the request from JSON, sends it, and turns the run loop
    // until the handler has delivered the list. Rendering defaults to an empty object, which sets
    // no bound.
    Ref<objc_object> payload = parse(request);
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(payload.get());
    Ref<objc_object> renderInfo = parse(rendering);
    Ref<NSArray> results;
    objc::send(window, Capture::sel::captureScreenshotWith, info.get(), objc::dyn<NSDictionary>(renderInfo.get()),
               KZTScreenshotResultsHandler([&](NSArray* list) { results = Ref<NSArray>(list); }));
    // The handler must not run inside the call itself; results arrive on a later turn of the run
    // loop.
    EXPECT_EQ(results, nullptr);  // not within the call
    // The limit has to exceed the longest wait requested here, the full minute in
    // TheWaitBeforeEachDevice. On the virtual clock that costs no real minute.
    EXPECT_TRUE(objc::runloop::runUntil([&] { return results != nullptr; }, 600));
    return results;
}

// An element of another class comes back as null. The pointer is borrowed from the array, so the
// array has to stay alive while it is used.
KZTCaptureScreenshotResult* resultAt(const Ref<NSArray>& results, unsigned long i) {
    return objc::dyn<KZTCaptureScreenshotResult>(results->objectAtIndex(i));
}

// The state each capture has to leave behind: the old frame, no capture flag, no emulated device,
// and a null rectangle as the remembered frame. A null rectangle means nothing is recorded and
// differs from a zero rectangle.
void expectWindowPutBack(UIWindow* window, CGRect frame) {
    EXPECT_TRUE(CGRectEqualToRect(window->frame(), frame));
    EXPECT_FALSE(objc::send(window, UIWindow_KZT::sel::kzt_capturing));
    EXPECT_TRUE(CGRectIsNull(objc::send(window, UIWindow_KZT::sel::kzt_originalFrame)));
    EXPECT_EQ(UIWindow_Vantora::currentDeviceInfo(), nullptr);
}

// Two devices can be emulated and two cannot. The failures stand at their own places in the list
// and do not stop the device after them.
TEST(DeviceScreenshots, OnePictureADeviceAtItsSizeAnErrorForOneThatCannotBeEmulatedAndTheWindowPutBack) {
    // Comes before the screen and the capture, so that their waits run on the virtual clock.
    objc::clock::VirtualScope virtualTime;
    stripe_test::StripeScreen s;
    // Taken before the capture, because the window is resized for each device that is emulated.
    CGRect frame = s.window()->frame();
    // The selector rectangle of 1000 by 1000 is larger than both devices, so the measured region
    // ends up cut to whatever size the window has at that moment.
    std::string request = std::string(R"J({"fully": true, "waitBeforeCapture": 250, "deviceList": [)J") + kPhone + R"J(,
        {"deviceInfo": "Landscape only", "landscapeLeft": {"env": {"displaySize": {"width": 844, "height": 390}}}},
        {"deviceInfo": "No size", "portrait": {"statusBarHeight": 20}},
        {"model": "iPhone15,2", "portrait": {"env": {"displaySize": {"width": 393, "height": 852}}}}],
        "selectorsToFindRegionsFor": [{"selector": "{{0, 0}, {1000, 1000}}", "type": "region"}]})J";
    auto begun = objc::clock::now();
    Ref<NSArray> results = capture(s.window(), request);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->count(), 4u);

    struct Expected {
        // Null where the entry carries no name: the last device has only a model, and its name is
        // left unchecked.
        const char* name;
        double width, height;  // 0: an error
        const char* error;
    };
    const Expected expected[] = {
        {"iPhone SE (3rd generation)", 375, 667, nullptr},
        {"Landscape only", 0, 0, "orientation portrait is not supported"},
        {"No size", 0, 0, "no device size"},
        {nullptr, 393, 852, nullptr},
    };
    for (unsigned long i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        KZTCaptureScreenshotResult* result = resultAt(results, i);
        ASSERT_NE(result, nullptr);
        ASSERT_NE(result->deviceInfo(), nullptr);  // every result carries its device
        if (expected[i].name) {
            EXPECT_EQ(text(result->deviceInfo()->name()), expected[i].name);
        }
        // A failed device has an error and no picture, a successful one the reverse. The rest of
        // the loop body applies to pictures only.
        if (expected[i].error) {
            ASSERT_NE(result->error(), nullptr);
            EXPECT_EQ(text(objc::send(result->error(), NSObject::sel::debugDescription)), expected[i].error);
            EXPECT_EQ(result->screenshot(), nullptr);
            continue;
        }
        EXPECT_EQ(result->error(), nullptr);
        Ref<UIImage> image = result->screenshot();
        ASSERT_NE(image, nullptr);
        // The picture has the device's size in points, not the size of the window the test started
        // with.
        EXPECT_EQ(image->size().width, expected[i].width);
        EXPECT_EQ(image->size().height, expected[i].height);
        Ref<NSURL> url = result->screenshotURL();
        ASSERT_NE(url, nullptr);
        // The URL has to lead to a file that exists and can be read by now, not to one still to be
        // written.
        EXPECT_EQ(access(url->path()->utf8().c_str(), R_OK), 0);
        EXPECT_TRUE(url->path()->hasSuffix(".png"));
        // Regions are measured while the window has the device's size.
        Ref<NSArray> regions = result->selectorRegions();
        ASSERT_EQ(regions->count(), 1u);
        auto* region = objc::dyn<NSArray>(regions->objectAtIndex(0));
        ASSERT_NE(region, nullptr);
        // A region is listed as x, y, width and height. For the first device the requested 1000 by
        // 1000 comes back as 375 by 667.
        EXPECT_EQ(objc::dyn<NSNumber>(region->objectAtIndex(2))->doubleValue(), expected[i].width);
        EXPECT_EQ(objc::dyn<NSNumber>(region->objectAtIndex(3))->doubleValue(), expected[i].height);
    }
    // Two devices waited 250 ms each; the others failed before their wait.
    EXPECT_GE(objc::clock::now() - begun, std::chrono::milliseconds(500));
    // The last device was captured at 393 by 852, so the original frame has to be restored after
    // the whole list.
    expectWindowPutBack(s.window(), frame);
}

// A view that notes, at every layout, whether a device is emulated and the window's safe area then.
struct LayoutNote {
    bool emulated;
    // -1 when the view is laid out while in no window, which can't be mistaken for a real inset.
    double safeTop;
};
// Global, because the layout method belongs to a class that lives as long as the process and so
// can't capture a test's locals. Each case clears it before its capture.
std::vector<LayoutNote> gLayoutNotes;

Class probeViewClass() {
    // Built on the first call and kept: a class name can be registered with the runtime only once,
    // and both cases of the test need the class.
    static Class cls = [] {
        Class made = objc::objc_allocateClassPair(UIView::class_(), "KZTEmulationProbeView");
        // Added before the pair is registered, so the class is complete when its first instance is
        // made. It stands in for UIView's own layout method, which is not called.
        objc::addMethod(made, UIView::sel::layoutSubviews, [](UIView* self) {
            UIWindow* window = self->window();
            gLayoutNotes.push_back({UIWindow_Vantora::currentDeviceInfo() != nullptr, window ? window->safeAreaInsets().top : -1});
        });
        objc::objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// Captures the same device twice, with a different running model each time, and reads from the
// layout notes whether emulation was on. The result alone can't show this, since both captures
// succeed.
TEST(DeviceScreenshots, TheDeviceIsEmulatedWhileItsWindowIsLaidOutUnlessItIsTheRunningOne) {
    objc::clock::VirtualScope virtualTime;
    struct Case {
        const char* what;
        // Compared with the model in kPhone, iPhone14,6: a different identifier leads to
        // emulation, the same one leaves the window's own environment in place.
        const char* runningModel;
        bool emulated;
    };
    const Case cases[] = {
        {"another device is emulated", "iPhone15,2", true},
        {"the running device stands for itself", "iPhone14,6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so each case runs with its own model in the environment.
        packaging_test::ScopedEnv model("SIMULATOR_MODEL_IDENTIFIER", c.runningModel);
        stripe_test::StripeScreen s;
        // The class exists only as a runtime value, so the view is allocated and initialised by
        // message.
        Ref<UIView> probe = objc::ref_cast<UIView>(objc::init(objc::ref_cast<UIView>(objc::allocInstance(probeViewClass())),
                                                              UIView::sel::initWithFrame, s.content->view()->bounds()));
        probe->setAutoresizingMask(2 | 16);  // flexible width and height: laid out at every resize
        s.content->view()->addSubview(probe);
        // Drops the notes made while the screen was being set up, so that those below come from
        // the capture.
        gLayoutNotes.clear();
        Ref<NSArray> results = capture(s.window(), std::string(R"J({"deviceList": [)J") + kPhone + "]}");
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->count(), 1u);
        EXPECT_EQ(resultAt(results, 0)->error(), nullptr);
        bool sawEmulated = false, sawDeviceSafeArea = false;
        // One matching layout is enough, because layouts before and after the emulation may be
        // noted too. The 20 is the top inset of kPhone, and it counts only if seen while the
        // device was emulated.
        for (auto& note : gLayoutNotes) {
            sawEmulated = sawEmulated || note.emulated;
            sawDeviceSafeArea = sawDeviceSafeArea || (note.emulated && note.safeTop == 20);
        }
        EXPECT_EQ(sawEmulated, c.emulated);
        if (c.emulated) {
            EXPECT_TRUE(sawDeviceSafeArea);  // the toolkit answered the device's insets
        }
        EXPECT_EQ(UIWindow_Vantora::currentDeviceInfo(), nullptr);
    }
}

// Starts a slow capture and, while it runs, asks for a snapshot and for a second screenshot
// capture. Both are turned away in their own manner, and the first has to finish undisturbed.
TEST(DeviceScreenshots, OneCaptureAtATime) {
    objc::clock::VirtualScope virtualTime;
    stripe_test::StripeScreen s;
    // The wait of 1000 ms keeps the first capture running long enough for the other two requests
    // to meet it.
    Ref<objc_object> payload = parse(std::string(R"J({"waitBeforeCapture": 1000, "deviceList": [)J") + kPhone + "]}");
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(payload.get());
    // Filled in by the handlers through references, so both have to outlive the run loop turns
    // below.
    Ref<NSArray> first, second;
    objc::send(s.window(), Capture::sel::captureScreenshotWith, info.get(), static_cast<NSDictionary*>(nullptr),
               KZTScreenshotResultsHandler([&](NSArray* list) { first = Ref<NSArray>(list); }));
    // Stops as soon as the capture has begun, not when it is over; asking earlier would meet no
    // running capture.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return KZTCaptureState::running(); }, 10));
    // A snapshot asked for meanwhile is refused at once.
    Ref<NSError> refused;
    objc::send(s.window(), UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, info.get(),
               KZTCaptureCompletion([&](NSArray*, NSArray*, NSDictionary*, NSError* error) { refused = Ref<NSError>(error); }));
    // Checked without turning the run loop, so this refusal has to arrive inside the call, unlike
    // screenshot results.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->code(), KZTCaptureErrorAlreadyRunning);
    // A second screenshot capture answers that one runs.
    objc::send(s.window(), Capture::sel::captureScreenshotWith, info.get(), static_cast<NSDictionary*>(nullptr),
               KZTScreenshotResultsHandler([&](NSArray* list) { second = Ref<NSArray>(list); }));
    ASSERT_TRUE(objc::runloop::runUntil([&] { return first && second; }, 60));
    ASSERT_EQ(second->count(), 1u);
    ASSERT_NE(resultAt(second, 0)->error(), nullptr);
    // The screenshot path has its own error code and wraps it in a list with one result, so
    // callers receive a list in this case too.
    EXPECT_EQ(resultAt(second, 0)->error()->code(), KZTScreenshotErrorBusy);
    ASSERT_EQ(first->count(), 1u);
    EXPECT_EQ(resultAt(first, 0)->error(), nullptr) << text(objc::send(resultAt(first, 0)->error(), NSObject::sel::debugDescription));
    // The running flag has to be cleared at the end, or every later capture would be refused.
    EXPECT_FALSE(KZTCaptureState::running());
}

// The picture reaches full height only if a full page is asked for and the stitch mode is
// recognised. A usable bound then cuts it, here at 1500 points; an unusable one leaves the content
// whole.
TEST(DeviceScreenshots, WithoutDevicesTheFullPageIsStitchedUpToTheRenderingBound) {
    objc::clock::VirtualScope virtualTime;
    struct Case {
        const char* what;
        const char* request;
        const char* rendering;
        // When true, the expected height is worked out from the screen itself, and the number in
        // the row is ignored.
        bool fullContent;  // else `height`
        double height;
    };
    const Case cases[] = {
        {"a whole-number bound", R"J({"fully": true, "stitchMode": "SCROLL"})J", R"J({"maxImageHeight": 1500})J", false, 1500},
        {"a bound given as text is not taken", R"J({"fully": true, "stitchMode": "SCROLL"})J", R"J({"maxImageHeight": "1500"})J",
         true, 0},
        {"a fractional bound is not taken", R"J({"fully": true, "stitchMode": "SCROLL"})J", R"J({"maxImageHeight": 1500.5})J", true,
         0},
        {"a huge bound stays within a bitmap", R"J({"fully": true, "stitchMode": "SCROLL"})J", R"J({"maxImageHeight": 1e300})J",
         true, 0},
        {"no bound at all", R"J({"fully": true, "stitchMode": "SCROLL"})J", "{}", true, 0},
        {"the mode in lower case is no mode: the window as it is", R"J({"fully": true, "stitchMode": "scroll"})J", "{}", false,
         844},
        {"no full page asked for", R"J({"fully": false, "stitchMode": "SCROLL"})J", "{}", false, 844},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stripe_test::StripeScreen s;
        CGRect frame = s.window()->frame();
        // Stitching moves the scroll view, so its offset is noted here and compared after the
        // capture.
        CGPoint offset = s.root->contentOffset();
        Ref<NSArray> results = capture(s.window(), c.request, c.rendering);
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->count(), 1u);
        KZTCaptureScreenshotResult* result = resultAt(results, 0);
        // Without a device list there is still one result, and it carries no device.
        EXPECT_EQ(result->deviceInfo(), nullptr);
        ASSERT_NE(result->screenshot(), nullptr);
        // The whole picture is the part above the content, the content itself and the bar at the
        // bottom. Rows that are not stitched expect 844, the height of the window.
        double expected = c.fullContent ? s.contentTop() + s.contentHeight() + stripe_test::kBottomBar : c.height;
        EXPECT_EQ(result->screenshot()->size().height, expected);
        EXPECT_EQ(s.root->contentOffset().y, offset.y);
        expectWindowPutBack(s.window(), frame);
    }
}

// Shows the three outcomes for a bound: numbers are clamped to 0 to 32767, so 1e12 gives 32767 and
// -40 gives 0; a whole number inside the range is kept; text, lists, truth values and a missing
// key fall back to 15000.
TEST(DeviceScreenshots, TheRenderingBoundIsAWholeNumberWithinABitmap) {
    struct Case {
        const char* rendering;
        long bound;
    };
    const Case cases[] = {
        {R"J({"maxImageHeight": 20000})J", 20000},   {R"J({"maxImageHeight": "20000"})J", 15000}, {R"J({})J", 15000},
        {R"J({"maxImageHeight": 1e12})J", 32767},    {R"J({"maxImageHeight": -40})J", 0},        {R"J({"maxImageHeight": true})J", 15000},
        {R"J({"maxImageHeight": [20000]})J", 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rendering);
        // Kept in a local, so the parsed dictionary is alive while maxImageHeight reads it.
        Ref<objc_object> rendering = parse(c.rendering);
        EXPECT_EQ(Capture::maxImageHeight(objc::dyn<NSDictionary>(rendering.get())), c.bound);
    }
}

TEST(DeviceScreenshots, ARegionCropsTheScreenshotAndTheRegionsStayInWindowPoints) {
    objc::clock::VirtualScope virtualTime;
    stripe_test::StripeScreen s;
    // The same rectangle is used for the crop and for the measured region, so the two coordinate
    // systems can be told apart in the result.
    Ref<NSArray> results = capture(s.window(), R"J({"fully": false, "region": {"selector": "{{0, 100}, {390, 200}}", "type": "region"},
        "selectorsToFindRegionsFor": [{"selector": "{{0, 100}, {390, 200}}", "type": "region"}, {"selector": "x", "type": "nonsense"}]})J");
    ASSERT_NE(results, nullptr);
    KZTCaptureScreenshotResult* result = resultAt(results, 0);
    ASSERT_NE(result->screenshot(), nullptr);
    EXPECT_EQ(result->screenshot()->size().width, 390);
    EXPECT_EQ(result->screenshot()->size().height, 200);
    Ref<NSArray> regions = result->selectorRegions();
    // The selector of unknown type keeps its place as a null object, so the regions line up one to
    // one with the selectors in the request.
    ASSERT_EQ(regions->count(), 2u);
    auto* first = objc::dyn<NSArray>(regions->objectAtIndex(0));
    ASSERT_NE(first, nullptr);
    // The region still starts at y = 100, its place in the window; measured in the cropped picture
    // it would start at 0.
    EXPECT_EQ(objc::dyn<NSNumber>(first->objectAtIndex(1))->doubleValue(), 100);
    EXPECT_TRUE(objc::isKindOf<NSNull>(regions->objectAtIndex(1)));
}

// Measures on the virtual clock how long one device is waited for. A wait of zero becomes 300 ms
// when the engine's scroll view is on screen, and a wait given in the request replaces that
// default.
TEST(DeviceScreenshots, TheWaitBeforeEachDevice) {
    objc::clock::VirtualScope virtualTime;
    // Looked up first, because registering a second class under the same name would fail. Once
    // made, the class stays registered for the rest of the process.
    Class engine = objc::objc_getClass(KZTEngineScrollViewClassName);
    if (!engine) {
        engine = objc::objc_allocateClassPair(UIScrollView::class_(), KZTEngineScrollViewClassName);
        objc::objc_registerClassPair(engine);
    }
    struct Case {
        const char* what;
        bool engineRoot;
        const char* wait;
        // In the last row, 10^17 ms would be 10^23 ns, far more than a 64-bit count can hold
        // (about 9.2 * 10^18), so a minute is used instead.
        long long expectedMilliseconds;
    };
    const Case cases[] = {
        {"the engine's scroll view and no wait", true, "0", 300},
        {"a plain scroll view and no wait", false, "0", 0},
        {"the engine's scroll view and a wait of its own", true, "250", 250},
        {"a wait too long for a nanosecond count is a minute", false, "100000000000000000", 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stripe_test::StripeScreen s(3);
        UIView* view = s.content->view();
        Ref<UIScrollView> root = c.engineRoot ? objc::ref_cast<UIScrollView>(objc::init(objc::ref_cast<UIScrollView>(objc::allocInstance(engine)),
                                                                                      UIView::sel::initWithFrame, view->bounds()))
                                              : window_test::scrollView(view->bounds(), CGSizeZero);
        // A content height of 3000 is more than the view shows, so the view has something to
        // scroll.
        root->setContentSize(CGSizeMake(view->bounds().size.width, 3000));
        // The screen's own scroll view has to go, so that the one chosen by the case takes its
        // place at the bottom of the view.
        s.root->removeFromSuperview();
        objc::send(view, UIView::sel::insertSubview_atIndex, root.get(), 0L);
        auto begun = objc::clock::now();
        Ref<NSArray> results = capture(s.window(), std::string(R"J({"fully": false, "waitBeforeCapture": )J") + c.wait + R"J(, "deviceList": [)J" + kPhone + "]}");
        ASSERT_NE(results, nullptr);
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(objc::clock::now() - begun).count();
        // An exact comparison works because time is virtual; a step of the capture that used up
        // virtual time of its own would show here.
        EXPECT_EQ(waited, c.expectedMilliseconds);
    }
}

// Draws the screen together with a small red window above it, then samples one point inside and
// one outside that window's frame.
TEST(DeviceScreenshots, OtherWindowsAreDrawnAtTheirOwnPlace) {
    objc::clock::VirtualScope virtualTime;
    stripe_test::StripeScreen s;
    Ref<UIWindow> alert = objc::ref_cast<UIWindow>(
        objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(s.tw.scene.get())));
    // Covers x from 50 to 150 and y from 100 to 200, so the point (60, 110) lies inside it and
    // (200, 300) outside.
    alert->setFrame(CGRectMake(50, 100, 100, 100));
    const uint32_t red = stripe_test::argb(255, 0, 0);
    alert->setBackgroundColor(stripe_test::colorOf(red));
    // A new UIWindow starts hidden and would not be part of the picture.
    alert->setHidden(false);
    objc::Task<Ref<UIImage>> task = Capture::windowScreenshot(Ref<UIWindow>(s.window()));
    // The result may be read only once the task is done, so the run loop is turned until then.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, 10));
    Ref<UIImage> image = task.result();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, s.window()->bounds().size.width);
    EXPECT_EQ(stripe_test::pixelOf(image.get(), 60, 110), red);
    EXPECT_NE(stripe_test::pixelOf(image.get(), 200, 300), red);  // not stretched over the whole picture
    // Hidden again, so that it does not stay on screen for later tests.
    alert->setHidden(true);
}

// Suitability -------------------------------------------------------------------------------------

TEST(ScrollAndStitchSuitability, ViewsBesideTheScrolledBandMakeAWindowUnsuitable) {
    struct Case {
        const char* what;
        CGRect panel;  // beside the root, which is 300 points wide; empty: no panel
        bool hidden;
        bool suitable;
    };
    // The root covers x from 0 to 300, so each panel stands beside it. What decides is whether the
    // panel shares heights with the scrolled band and lies within the window: 300 + 200 = 500
    // reaches past the 390 points, and that panel does not count.
    const Case cases[] = {
        {"only the root, its content and its ancestors", CGRectZero, false, true},
        {"a side panel over the same heights", CGRectMake(300, 200, 90, 200), false, false},
        {"a hidden side panel counts like a shown one", CGRectMake(300, 200, 90, 200), true, false},
        {"a panel beside the top band, above the scrolled band", CGRectMake(300, 0, 90, 40), false, true},
        {"a panel sticking out of the window", CGRectMake(300, 200, 200, 200), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stripe_test::StripeScreen s;
        UIView* view = s.content->view();
        // Narrows the root to 300 points and leaves a strip of 90 at the right for the panel.
        s.root->setFrame(CGRectMake(0, 0, 300, view->bounds().size.height));
        // The bar and the button are removed so that the panel alone decides the verdict.
        s.bar->removeFromSuperview();
        s.button->removeFromSuperview();
        if (!CGRectIsEmpty(c.panel)) {
            Ref<UIView> panel = UIView::alloc()->initWithFrame(c.panel);
            panel->setHidden(c.hidden);
            view->addSubview(panel);
        }
        objc::send(s.window(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);  // chooses the scroll root
        Ref<UIScrollView> root = objc::send(s.window(), UIWindow_SDKClassicFlow::sel::kzt_scrollRootElement);
        // The verdict concerns the chosen scroll root; if another view had been chosen, the rows
        // would test something else.
        ASSERT_EQ(root.get(), s.root.get());
        Ref<VantoraSnapshotInfo> request = VantoraSnapshotInfo::new_();
        EXPECT_EQ(UIWindow_VantoraSuitability::isSuitableForScrollAndStitch(s.window(), request.get()), c.suitable);
    }
}

TEST(ScrollAndStitchSuitability, AWindowWithoutAScrollRootIsNotSuitable) {
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow(window_test::flatProfile());
    // The same message as in the test above, sent so that the choice of a root has really been
    // attempted before the question is asked.
    objc::send(tw.window.get(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
    Ref<VantoraSnapshotInfo> request = VantoraSnapshotInfo::new_();
    EXPECT_FALSE(UIWindow_VantoraSuitability::isSuitableForScrollAndStitch(tw.window.get(), request.get()));
    // This test makes its window directly, without the screen helper, and so resets the shared
    // UIKit test state itself.
    UIKitTesting::reset();
}

}  // namespace
