// The screen harness: a controller on a chosen device, the tree as JSON, a PNG of the screen, and
// taps, typing, key commands and queries by accessibility identifier or label.
#include "HostTestSupport.h"

#include "Foundation/NSRunLoop.h"
#include "Foundation/dispatch.h"
#include "Host/DeviceProfileEnvironment.h"
#include "ImageIO/ImageIO.h"

using namespace host_test;

namespace {

// Each test drives a simulated 375 by 667 point screen in its own process, with no socket or child
// app between. The fixture shows one HostScreenController before a test body runs, and gtest
// builds the fixture anew per test, so taps, typed text and first responder do not carry over.
// Tests act through the harness and then read the effect back from its JSON, its image, its
// queries or the counters on the controller's own views. The last test skips the fixture, because
// it needs a different device for each pass.
class Harness : public ::testing::Test {
protected:
    Harness() : screen(*host::knownDeviceProfile("iPhone SE (3rd generation)")) {
        controller = ref_cast<HostScreenController>(HostScreenController::new_());
        screen.showViewController(controller);
    }
    // Declared before controller, so it is built first and destroyed last; the fixture's own
    // reference to the controller goes before the screen does.
    host::ScreenHarness screen;
    Ref<HostScreenController> controller;
};

TEST_F(Harness, ShowsTheControllerOnTheChosenDevice) {
    EXPECT_TRUE(CGRectEqualToRect(screen.window()->frame(), CGRectMake(0, 0, 375, 667)));
    EXPECT_EQ(screen.window()->rootViewController(), controller.get());
    EXPECT_TRUE(screen.window()->isKeyWindow());
}

TEST_F(Harness, TreeJSONDescribesViewsAndLayers) {
    Ref<NSObject> tree = parseJSON(screen.treeJSON());
    EXPECT_EQ(str(member(tree, "class")), "UIWindow");
    EXPECT_EQ(str(member(tree, "rootViewController")), "HostScreenController");
    NSArray* windowSubviews = array(member(tree, "subviews"));
    ASSERT_TRUE(windowSubviews);
    ASSERT_EQ(windowSubviews->count(), 1u);
    id root = windowSubviews->objectAtIndex(0);
    NSArray* subviews = array(member(root, "subviews"));
    ASSERT_TRUE(subviews);
    ASSERT_EQ(subviews->count(), 4u);
    id greeting = subviews->objectAtIndex(0);
    EXPECT_EQ(str(member(greeting, "identifier")), "greeting");
    EXPECT_EQ(str(member(greeting, "label")), "Hello");
    // In this JSON a frame is an array, x first and height last, so index 0 is the left edge (20)
    // and index 3 the height (50).
    NSArray* frame = array(member(greeting, "frame"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(num(frame->objectAtIndex(0)), 20);
    EXPECT_EQ(num(frame->objectAtIndex(3)), 50);
    id layer = member(greeting, "layer");
    EXPECT_EQ(str(member(layer, "class")), "CALayer");
    NSArray* color = array(member(layer, "backgroundColor"));
    ASSERT_TRUE(color);
    EXPECT_EQ(num(color->objectAtIndex(0)), 1);
    EXPECT_EQ(num(color->objectAtIndex(1)), 0);
    // The probe stays in the tree although it is hidden: the JSON reports the whole hierarchy, not
    // just what is drawn.
    id probe = subviews->objectAtIndex(3);
    EXPECT_EQ(member(probe, "hidden"), static_cast<id>(NSBool(true)));
    EXPECT_EQ(str(member(probe, "value")), "session-info");
}

TEST_F(Harness, RendersTheScreenAtItsPixelSize) {
    Ref<CGImage> image = screen.render();
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image), 750u);
    EXPECT_EQ(CGImageGetHeight(image), 1334u);
    // Pixel coordinates are points times the device's scale of 2: the point (70, 65) inside the
    // greeting is pixel (140, 130).
    CGPixelRGBA inGreeting = CGImageGetPixelRGBA(image, (20 + 50) * 2, (40 + 25) * 2);
    EXPECT_EQ(inGreeting, (CGPixelRGBA{255, 0, 0, 255}));
    CGPixelRGBA background = CGImageGetPixelRGBA(image, 300 * 2, 500 * 2);
    EXPECT_EQ(background, (CGPixelRGBA{255, 255, 255, 255}));

    ScratchDir scratch;
    std::string path = scratch / "screen.png";
    std::string error;
    ASSERT_TRUE(screen.writePNG(path, &error)) << error;
    // Read back from disk, so the size checked is that of the file written and not of the image in
    // memory.
    Ref png2 = NSData::dataWithContentsOfFile(NSStr(path));
    auto size = pngSize(png2);
    EXPECT_EQ(size, (std::pair<uint32_t, uint32_t>{750, 1334}));
}

TEST_F(Harness, QueriesFindOffScreenAndHiddenElements) {
    host::ElementInfo probe = screen.query(host::ElementQuery::withIdentifier("probe"));
    ASSERT_TRUE(probe.element);
    EXPECT_EQ(probe.value, "session-info");
    EXPECT_TRUE(probe.hidden);
    EXPECT_FALSE(probe.visible);
    EXPECT_TRUE(probe.isAccessibilityElement);
    // With x at -4 and a width of 2 the probe ends at x = -2, wholly left of the screen, so it is
    // out of sight by position as well as by its hidden flag.
    EXPECT_EQ(probe.frame.origin.x, -4);
    EXPECT_EQ(probe.frame.origin.y, -2);
    EXPECT_EQ(probe.frame.size.width, 2);

    host::ElementInfo byLabel = screen.query(host::ElementQuery::withLabel("Hello"));
    EXPECT_EQ(byLabel.identifier, "greeting");
    EXPECT_FALSE(screen.query(host::ElementQuery::withIdentifier("nothing")).element);
}

TEST_F(Harness, TapReachesTheElement) {
    std::string error;
    EXPECT_TRUE(screen.tap(host::ElementQuery::withIdentifier("tap_target"), &error)) << error;
    EXPECT_EQ(controller->tapTarget_->taps_, 1);
    EXPECT_FALSE(screen.tap(host::ElementQuery::withIdentifier("nothing"), &error));
    EXPECT_NE(error.find("no element with identifier \"nothing\""), std::string::npos);
    // The hidden probe cannot be tapped, and it is no control.
    EXPECT_FALSE(screen.tap(host::ElementQuery::withIdentifier("probe"), &error));
    // The same string held the previous failure's text, so this match shows that the second
    // refusal wrote its own reason.
    EXPECT_NE(error.find("not on screen"), std::string::npos);
}

TEST_F(Harness, TypingGoesIntoTheElementAndThenTheFirstResponder) {
    std::string error;
    EXPECT_TRUE(screen.type("abc", host::ElementQuery::withIdentifier("text_target"), &error)) << error;
    EXPECT_EQ(screen.query(host::ElementQuery::withIdentifier("text_target")).value, "abc");
    // The element became first responder: typing without a target continues there.
    EXPECT_TRUE(screen.type("de", {}, &error)) << error;
    // Typing appends to what the element holds: "abc" followed by "de" reads "abcde".
    EXPECT_EQ(screen.query(host::ElementQuery::withIdentifier("text_target")).value, "abcde");
    EXPECT_FALSE(screen.type("x", host::ElementQuery::withIdentifier("greeting"), &error));
    EXPECT_NE(error.find("does not take text"), std::string::npos);
}

TEST_F(Harness, KeyCommandsOfTheResponderChain) {
    std::string error;
    ASSERT_TRUE(screen.type("", host::ElementQuery::withIdentifier("text_target"), &error)) << error;  // becomes first responder
    // No target is named: the command is looked up from the first responder, which is why the text
    // target had to take that role first.
    EXPECT_TRUE(screen.pressKey("k", UIKeyModifierCommand, &error)) << error;
    EXPECT_EQ(controller->textTarget_->keys_, 1);
    EXPECT_FALSE(screen.pressKey("k", UIKeyModifierShift, &error));  // flags must match
    EXPECT_EQ(controller->textTarget_->keys_, 1);
}

TEST_F(Harness, RunsTheRunLoopOnTheVirtualClock) {
    bool fired = false;
    // The delay is in nanoseconds: 600 seconds is 600,000,000,000, too large for 32 bits, hence
    // the int64_t factor. The block captures fired by reference, so it has to run before the test
    // returns.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 600 * int64_t(NSEC_PER_SEC)), dispatch_get_main_queue(), [&] { fired = true; });
    // One second past the deadline, so the timer is due within the run.
    screen.runFor(601);  // ten minutes of virtual time
    EXPECT_TRUE(fired);
}

TEST(HarnessDevices, EachDeviceRendersAtItsOwnPixelSize) {
    struct Case {
        const char* device;
        size_t width, height;
    };
    for (Case c : {Case{"iPhone 14 Pro", 1179, 2556}, Case{"iPad (10th generation)", 1640, 2360}}) {
        // A new harness per pass, destroyed at the end of the loop body, so two devices' screens
        // do not exist at once.
        host::ScreenHarness screen(*host::knownDeviceProfile(c.device));
        Ref controller = HostScreenController::new_();
        screen.showViewController(controller);
        Ref<CGImage> image = screen.render();
        ASSERT_TRUE(image) << c.device;
        EXPECT_EQ(CGImageGetWidth(image), c.width) << c.device;
        EXPECT_EQ(CGImageGetHeight(image), c.height) << c.device;
    }
}

}  // namespace
