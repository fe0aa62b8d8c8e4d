// The control socket's swipes, turns and sizes, and taps that a finger cannot make: answered in
// process on the screen harness. Bad input gets an error answer and changes nothing.
#include <fstream>
#include <functional>
#include <optional>

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotification.h"
#include "Foundation/dispatch.h"
#include "Host/ControlServer.h"
#include "Host/DeviceProfileEnvironment.h"
#include "HostTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIMenu.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

using namespace host_test;

namespace {

// Each selector carries its C++ signature, so the same constant serves to register the method in
// the class below and, through sel(), to name the action for a recogniser or a button.
const objc::Sel<void(id)> kSwiped{"swiped:"};
const objc::Sel<void(id)> kPressed{"pressed:"};

}  // namespace

// Counts what the screen's recognisers and controls send it.
class HostGestureTarget : public NSObject {
    // The counters are plain C++ fields that the tests read directly. They are never reset: each
    // test makes its own target, so a count starts at 0 and covers that test's requests alone.
    OBJC_CLASS(HostGestureTarget, NSObject)
public:
    int swipes = 0, presses = 0;
};
OBJC_IMPLEMENTATION(HostGestureTarget) {
    // Both handlers ignore the sender, so a count says that an action arrived but not from which
    // control or recogniser.
    objc::addMethod(cls, kSwiped, [](HostGestureTarget* self, id) { ++self->swipes; });
    objc::addMethod(cls, kPressed, [](HostGestureTarget* self, id) { ++self->presses; });
}

// A controller that takes portrait only.
class HostUprightController : public UIViewController {
    OBJC_CLASS(HostUprightController, UIViewController)
};
// The override answers the portrait bit alone, so a turn to landscape finds no orientation that
// this controller shares with the device.
OBJC_IMPLEMENTATION(HostUprightController) {
    objc::addMethod(cls, UIViewController::sel::supportedInterfaceOrientations,
                    [](HostUprightController*) { return static_cast<unsigned long>(UIInterfaceOrientationMaskPortrait); });
}

namespace {

// Runs the request to its end on the calling thread and parses the answer, so a test can check the
// effects as soon as this returns.
Ref<NSObject> gesturesAsk(const std::string& line) { return parseJSON(host::handleControlRequest(line)); }
std::string error(id answer) { return str(member(answer, "error")); }

// Puts the device upright and the scene at the screen's size whatever a test left.
struct Upright {
    // A test declares this after its screen. Locals die in reverse order, so the request below
    // still finds a live screen to turn back, also when an ASSERT leaves the test early.
    ~Upright() {
        host::handleControlRequest(R"({"cmd": "orientation", "orientation": "portrait"})");
        // Sets the device's value directly as well, so it ends up portrait even when the request
        // above was refused, as turns are during a capture.
        UIDevice::currentDevice()->setOrientationValue(UIDeviceOrientationPortrait);
    }
};

// The screen of the swipe tests: a pad that counts right swipes ("pad", 20,100 350x200) and a paging
// list of three pages side by side ("pager", 0,400 300x200).
struct SwipeScreen {
    // Declared first, so it is built before the views that the constructor shows on it and
    // destroyed after the references to them are gone.
    host::ScreenHarness screen;
    // The strong reference that keeps the target alive: a gesture recogniser does not retain its
    // target.
    Ref<HostGestureTarget> target = HostGestureTarget::new_();
    Ref<UIView> pad;
    Ref<UIScrollView> pager;
    SwipeScreen() {
        pad = UIView::alloc()->initWithFrame(CGRectMake(20, 100, 350, 200));
        pad->setAccessibilityIdentifier("pad"_ns);
        // No direction is set, so the recogniser keeps UIKit's default, right. That is why the
        // left swipe in the table must leave the count at 0.
        Ref<UIGestureRecognizer> swipe = ref_cast<UIGestureRecognizer>(objc::init(
            UISwipeGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(target.get()), kSwiped.sel()));
        objc::send(pad.get(), UIView::sel::addGestureRecognizer, static_cast<id>(swipe.get()));
        screen.showView(pad.get());
        pager = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 400, 300, 200)));
        pager->setAccessibilityIdentifier("pager"_ns);
        // 900 is three pages of 300, and the height equals the list's own 200, so there is nothing
        // to scroll vertically and the horizontal offset is the only one worth checking.
        objc::send(pager.get(), UIScrollView::sel::setContentSize, CGSizeMake(900, 200));
        objc::send(pager.get(), UIScrollView::sel::setPagingEnabled, true);
        screen.showView(pager.get());
    }
    // The horizontal content offset in points: 0 on the first page, 300 on the second, 600 on the
    // third.
    double pagerOffset() { return objc::send(pager.get(), UIScrollView::sel::contentOffset).x; }
};

struct SwipeCase {
    const char* what;
    const char* request;
    int swipes;          // right swipes the pad saw
    // Checked in every case, also in those that touch only the pad, so a swipe that moves the
    // wrong view shows up here.
    double pagerOffset;  // where the paging list rests
    // In screen points, after clamping. A swipe that starts on an element starts at its centre:
    // the pad's is 20 + 350/2 = 195, 100 + 200/2 = 200, so 120 to the right ends at 315, 200.
    double toX, toY;     // the end the answer reports
};

// Two ends are clamped to a screen 390 points wide: x 5000 becomes 389, the last point still on
// it, and the left swipe without a distance stops at 0. The pager's centre is 150, 500, so 120 to
// the left ends at 30, and that drag is enough to settle on the page at offset 300.
const SwipeCase kSwipes[] = {
    {"right from an element", R"({"cmd": "swipe", "identifier": "pad", "direction": "right", "distance": 120})", 1, 0, 315, 200},
    {"left from an element is no right swipe", R"({"cmd": "swipe", "identifier": "pad", "direction": "left"})", 0, 0, 0, 200},
    {"from a point to a point", R"({"cmd": "swipe", "x": 40, "y": 150, "toX": 200, "toY": 160, "duration": 0.5})", 1, 0, 200, 160},
    {"too short for a swipe", R"({"cmd": "swipe", "x": 40, "y": 150, "toX": 70, "toY": 150})", 0, 0, 70, 150},
    {"left on a paging list turns one page", R"({"cmd": "swipe", "identifier": "pager", "direction": "left", "distance": 120})", 0,
     300, 30, 500},
    {"an end beyond the screen stays on it", R"({"cmd": "swipe", "x": 300, "y": 150, "toX": 5000, "toY": 150})", 1, 0, 389, 150},
};

class ControlSwipes : public ::testing::TestWithParam<SwipeCase> {};

// Builds a fresh screen for each row, sends the one request and compares both views and the
// reported end with the row.
TEST_P(ControlSwipes, MoveAsAFingerDoes) {
    const SwipeCase& c = GetParam();
    SwipeScreen s;
    Ref<NSObject> a = gesturesAsk(c.request);
    // Stops here on an error answer, since the members read below belong to a successful one, and
    // prints the server's own message.
    ASSERT_TRUE(answeredOk(a)) << error(a);
    EXPECT_EQ(s.target->swipes, c.swipes);
    // Compared exactly and without running the loop any further, so the answer may come only after
    // the paging animation has settled. An answer sent at the lift would show an offset between
    // two pages.
    EXPECT_EQ(s.pagerOffset(), c.pagerOffset);
    EXPECT_EQ(num(member(member(a, "to"), "x")), c.toX);
    EXPECT_EQ(num(member(member(a, "to"), "y")), c.toY);
    // The text is what the helper gives for a member that is no string, so this asks only that the
    // answer names some receiver, whichever view that is.
    EXPECT_NE(str(member(a, "received")), "<not a string>");
}

INSTANTIATE_TEST_SUITE_P(Table, ControlSwipes, ::testing::ValuesIn(kSwipes), test_support::NameFromWhat());

struct Refused {
    const char* what;
    const char* request;
    // A part of the message, not the whole: the wording around it may change, but the part that
    // tells the caller which argument is wrong may not.
    const char* errorContains;
};

// The rows cover missing arguments, unknown names, values just outside a range (a hold of -1 and
// of 11 around 0 to 10) and points or elements that are not there. A width alone is refused, while
// a size request with neither number is a valid question, as the size test shows.
const Refused kRefused[] = {
    {"a swipe without a start", R"({"cmd": "swipe", "direction": "left"})", "swipe needs \"identifier\""},
    {"a swipe without an end", R"({"cmd": "swipe", "x": 40, "y": 150})", "swipe needs \"direction\""},
    {"a direction of another name", R"({"cmd": "swipe", "x": 40, "y": 150, "direction": "sideways"})",
     "unknown direction \"sideways\""},
    {"a distance of nothing", R"({"cmd": "swipe", "x": 40, "y": 150, "direction": "left", "distance": 0})", "\"distance\""},
    {"a swipe of no time", R"({"cmd": "swipe", "x": 40, "y": 150, "direction": "left", "duration": 0})", "duration"},
    {"a swipe of eleven seconds", R"({"cmd": "swipe", "x": 40, "y": 150, "direction": "left", "duration": 11})", "duration"},
    {"a hold of eleven seconds", R"({"cmd": "swipe", "x": 40, "y": 150, "direction": "left", "hold": 11})", "hold is 0 to 10 s"},
    {"a hold of less than nothing", R"({"cmd": "swipe", "x": 40, "y": 150, "direction": "left", "hold": -1})",
     "hold is 0 to 10 s"},
    {"a swipe outside every window", R"({"cmd": "swipe", "x": -50, "y": 150, "direction": "right"})", "no shown window"},
    {"a swipe from a missing element", R"({"cmd": "swipe", "identifier": "ghost", "direction": "right"})", "no element"},
    {"a tap outside every window", R"({"cmd": "tap", "x": 5000, "y": 150})", "no shown window at the point"},
    {"an orientation of another name", R"({"cmd": "orientation", "orientation": "sideways"})", "unknown orientation \"sideways\""},
    {"a size of nothing", R"({"cmd": "size", "width": 0, "height": 0})", "1 to 2730 points"},
    {"a size of 100,000 points", R"({"cmd": "size", "width": 100000, "height": 400})", "1 to 2730 points"},
    {"a width alone", R"({"cmd": "size", "width": 400})", "needs \"width\" and \"height\""},
};

class ControlRefusals : public ::testing::TestWithParam<Refused> {};

// Each refusal is checked twice over: by its message, and by the swipe count, the window and the
// device still being as the fresh screen had them.
TEST_P(ControlRefusals, AnswerAnErrorAndChangeNothing) {
    const Refused& c = GetParam();
    SwipeScreen s;
    // Needed for a failing run: if a bad orientation or size were accepted after all, this keeps
    // the change from reaching the next test.
    Upright upright;
    Ref<NSObject> a = gesturesAsk(c.request);
    EXPECT_FALSE(answeredOk(a));
    EXPECT_NE(error(a).find(c.errorContains), std::string::npos) << error(a);
    EXPECT_EQ(s.target->swipes, 0);
    EXPECT_EQ(s.screen.window()->frame(), CGRectMake(0, 0, 390, 844));
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientationPortrait);
    // A valid request after the bad one shows that the refusal left no state behind that blocks
    // later commands.
    Ref<NSObject> ping = gesturesAsk(R"({"cmd": "ping"})");
    EXPECT_TRUE(answeredOk(ping)) << "the socket keeps answering";
}

INSTANTIATE_TEST_SUITE_P(Table, ControlRefusals, ::testing::ValuesIn(kRefused), test_support::NameFromWhat());

// A swipe that holds its finger down at its end: while it holds, a list pulled down past its top stays
// there (as far as its resistance lets the finger pull it) for the app to see (read here by a block the run loop runs during the hold), a second
// finger's command is refused and a ping is answered; once the finger lifts, without speed, the list
// goes back to its rest. Without a hold the same swipe is over before the block runs.
TEST(ControlSwipeHold, AListHeldPastItsRestStaysThereUntilTheFingerLifts) {
    host::ScreenHarness screen(*host::knownDeviceProfile("iPhone 14 Pro"));
    Ref<UIScrollView> list = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 100, 390, 500)));
    list->setAccessibilityIdentifier("list"_ns);
    objc::send(list.get(), UIScrollView::sel::setContentSize, CGSizeMake(390, 2000));
    screen.showView(list.get());
    auto offset = [&] { return objc::send(list.get(), UIScrollView::sel::contentOffset).y; };
    // Measured rather than taken as 0, so the checks below hold whatever insets the device profile
    // gives the list.
    const double rest = offset();
    // The held swipe goes first and the plain one second on the same list, so the second pass also
    // shows that the first left neither a finger down nor an offset behind.
    for (double hold : {1.0, 0.0}) {
        SCOPED_TRACE(hold);
        // Stays empty until the block has run, which tells "not run yet" apart from an offset of
        // 0.
        std::optional<double> seen;
        std::string tapMeanwhile, pingMeanwhile;
        // Half a second falls within the swipe that holds for 1 s but after the end of the one
        // that does not hold. The block captures this pass's locals by reference, so it has to run
        // before the pass is over.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 500 * static_cast<int64_t>(NSEC_PER_MSEC)), dispatch_get_main_queue(), [&] {
            seen = offset();
            // In the held pass this request is made from inside the swipe's own request, which has
            // not returned yet: the server must cope with being entered again on the same thread.
            tapMeanwhile = host::handleControlRequest(R"({"cmd": "tap", "x": 100, "y": 300})");
            pingMeanwhile = host::handleControlRequest(R"({"cmd": "ping"})");
        });
        std::string request = R"({"cmd": "swipe", "identifier": "list", "direction": "down", "distance": 150, "hold": )" +
                              std::to_string(hold) + "}";
        Ref<NSObject> a = gesturesAsk(request);
        ASSERT_TRUE(answeredOk(a)) << error(a);
        if (hold > 0) {
            // Checked before the value is read, because dereferencing an empty optional is
            // undefined.
            ASSERT_TRUE(seen.has_value()) << "the run loop did not turn while the finger was held";
            // 150 points of finger past the top of a 500-point list hold it 70.8 points past (the band).
            EXPECT_NEAR(*seen, rest - 70.815451, 1e-4) << "the list is not held where the band holds it";
            Ref<NSObject> tap = parseJSON(tapMeanwhile), ping = parseJSON(pingMeanwhile);
            EXPECT_NE(error(tap).find("holds its finger down"), std::string::npos) << tapMeanwhile;
            EXPECT_TRUE(answeredOk(ping)) << pingMeanwhile;
        } else {
            // The swipe has already answered and the half second is not over, so the block is
            // still waiting in the main queue.
            EXPECT_FALSE(seen.has_value());
        }
        // Serves both passes: it gives the held list time to spring back, and it runs the waiting
        // block of the pass without a hold while the locals it writes to still exist.
        screen.runFor(2);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(offset(), rest) << "the list is back at its rest after the lift";
        if (hold == 0) {
            Ref<NSObject> tap = parseJSON(tapMeanwhile);
            EXPECT_TRUE(answeredOk(tap)) << "a tap after the swipe is a finger's again: " << tapMeanwhile;
        }
    }
}

// Taps on a control that no finger can reach (of no size here): its events are sent as a finger's
// tap sends them, and "activated" says whether an action ran.
struct ActivationCase {
    const char* what;
    // Attaches the row's action before the button is shown. It gets the target too, so that a row
    // can use it, ignore it or put another in its place.
    std::function<void(UIButton*, HostGestureTarget*)> wire;
    bool activated;
    // Kept apart from "activated" so that the answer is checked against what really reached the
    // target.
    int presses;
};

// The first three rows show that one activation sends touch down, touch up inside and the primary
// action, each once. The others show that events without a listener, with a listener for something
// else, or on a disabled control do not count as an action run.
const ActivationCase kActivations[] = {
    {"a primary action",
     [](UIButton* b, HostGestureTarget* t) {
         // The button keeps the action and the action keeps this closure, so a weak reference lets
         // the closure leave the target's lifetime to the test.
         Weak<HostGestureTarget> weak(t);
         Ref<UIAction> action = UIAction::action(""_ns, nullptr, nullptr, [weak](UIAction*) {
             if (Ref<HostGestureTarget> target = weak.lock()) ++target->presses;
         });
         objc::send(b, UIControl::sel::addAction_forControlEvents, static_cast<id>(action.get()),
                    static_cast<unsigned long>(UIControlEventPrimaryActionTriggered));
     },
     true, 1},
    {"a touch-up-inside target", [](UIButton* b, HostGestureTarget* t) { b->addTarget(t, kPressed.sel(), UIControlEventTouchUpInside); },
     true, 1},
    {"a touch-down target", [](UIButton* b, HostGestureTarget* t) { b->addTarget(t, kPressed.sel(), UIControlEventTouchDown); }, true, 1},
    {"no action at all", [](UIButton*, HostGestureTarget*) {}, false, 0},
    {"an action for another event", [](UIButton* b, HostGestureTarget* t) { b->addTarget(t, kPressed.sel(), UIControlEventValueChanged); },
     false, 0},
    {"a target that is gone",
     [](UIButton* b, HostGestureTarget*) {
         // The only strong reference ends with this lambda. A control does not retain its targets,
         // so by the time of the tap the entry is still registered but its target is gone, and the
         // answer must not claim that an action ran.
         Ref<HostGestureTarget> gone = HostGestureTarget::new_();
         b->addTarget(gone.get(), kPressed.sel(), UIControlEventTouchUpInside);
     },
     false, 0},
    {"a disabled control",
     [](UIButton* b, HostGestureTarget* t) {
         b->addTarget(t, kPressed.sel(), UIControlEventTouchUpInside);
         b->setEnabled(false);
     },
     false, 0},
};

class ControlActivation : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(ControlActivation, ReportsWhetherAnActionRan) {
    const ActivationCase& c = GetParam();
    host::ScreenHarness screen;
    Ref<HostGestureTarget> target = HostGestureTarget::new_();
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeClose);
    // Without width or height no point lies inside the button, so hit testing cannot find it and
    // the tap by identifier has to take the activation path.
    button->setFrame(CGRectMake(100, 100, 0, 0));
    button->setAccessibilityIdentifier("close"_ns);
    c.wire(button.get(), target.get());
    screen.showView(button.get());
    Ref<NSObject> a = gesturesAsk(R"({"cmd": "tap", "identifier": "close"})");
    // The request succeeds even where nothing runs: having no effect is reported through
    // "activated", not as an error.
    ASSERT_TRUE(answeredOk(a)) << error(a);
    EXPECT_EQ(member(a, "activated"), static_cast<id>(NSBool(c.activated)));
    EXPECT_EQ(str(member(a, "received")), "UIButton");
    EXPECT_EQ(target->presses, c.presses);
}

INSTANTIATE_TEST_SUITE_P(Table, ControlActivation, ::testing::ValuesIn(kActivations), test_support::NameFromWhat());

// A button a finger reaches is tapped, not activated; one covered by a transparent window is
// reached through it.
TEST(ControlTaps, AFingerTapsThroughAWindowThatShowsNothingThere) {
    // The cover is made after the button's window and on the same scene, so it lies in front, and
    // only its alpha decides which of the two gets the touch.
    host::ScreenHarness screen;
    Ref<HostGestureTarget> target = HostGestureTarget::new_();
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setFrame(CGRectMake(100, 100, 120, 44));
    button->setTitle("Go"_ns, UIControlStateNormal);
    button->addTarget(target.get(), kPressed.sel(), UIControlEventTouchUpInside);
    screen.showView(button.get());
    Ref<UIWindow> cover = ref_cast<UIWindow>(
        objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(screen.scene())));
    cover->setHidden(false);
    // UIKit's hit testing passes over views that are practically transparent, so the window is
    // shown and in front, yet takes no touches.
    cover->setAlpha(0);
    screen.layout();
    // The button's centre: 100 + 120/2 = 160 and 100 + 44/2 = 122.
    Ref<NSObject> a = gesturesAsk(R"({"cmd": "tap", "x": 160, "y": 122})");
    ASSERT_TRUE(answeredOk(a)) << error(a);
    EXPECT_EQ(str(member(a, "received")), "UIButton");
    // False although the action ran: the press came from a real touch, and the member is true only
    // for events sent without one.
    EXPECT_EQ(member(a, "activated"), static_cast<id>(NSBool(false)));
    EXPECT_EQ(target->presses, 1);
    cover->setAlpha(1);
    Ref<NSObject> covered = gesturesAsk(R"({"cmd": "tap", "x": 160, "y": 122})");
    ASSERT_TRUE(answeredOk(covered)) << error(covered);
    EXPECT_EQ(str(member(covered, "received")), "UIWindow") << "a window that shows itself there takes the touch";
    // Still the one press from the first tap: the cover took the second and did not pass it on.
    EXPECT_EQ(target->presses, 1);
    cover->setHidden(true);
}

// Turning the device: the interface follows when the app and its front controller take the
// orientation; windows, traits and safe areas are the orientation's.
class ControlOrientation : public ::testing::Test {
protected:
    // Runs after the test's locals are gone, so it works without a screen and resets just the
    // device's value, which outlives each test.
    void TearDown() override { UIDevice::currentDevice()->setOrientationValue(UIDeviceOrientationPortrait); }
};

TEST_F(ControlOrientation, LandscapeTurnsTheWindowTraitsAndSafeArea) {
    host::ScreenHarness screen;
    Upright upright;
    Ref<UIViewController> vc = UIViewController::new_();
    screen.showViewController(vc);
    // Counts through a reference, so the observer must be removed before this goes out of scope.
    int posted = 0;
    Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIDeviceOrientationDidChangeNotification, nil, nil, [&](NSNotification*) { ++posted; });
    Ref<NSObject> a = gesturesAsk(R"({"cmd": "orientation", "orientation": "landscapeLeft"})");
    // Removed before the first ASSERT that could leave the test, and before the turn back to
    // portrait, which would otherwise be counted too.
    NSNotificationCenter::defaultCenter()->removeObserver(token);
    ASSERT_TRUE(answeredOk(a)) << error(a);
    EXPECT_EQ(str(member(a, "device")), "landscapeLeft");
    EXPECT_EQ(str(member(a, "interface")), "landscapeRight") << "the device turned left shows the interface turned right";
    EXPECT_EQ(num(member(member(a, "size"), "width")), 844);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(screen.window()->frame(), CGRectMake(0, 0, 844, 390));
    UIEdgeInsets safe = vc->view()->safeAreaInsets();
    // The notch's 47 points move from the top to the sides, on both of them although the notch is
    // on one, and the top has none left.
    EXPECT_EQ(safe.top, 0);
    EXPECT_EQ(safe.left, 47);
    EXPECT_EQ(safe.right, 47);
    EXPECT_EQ(safe.bottom, 21);
    Ref<UITraitCollection> traits = objc::send(vc.get(), UIViewController::sel::traitCollection);
    EXPECT_EQ(traits->values().verticalSizeClass, UIUserInterfaceSizeClassCompact);
    // Pixels, not points: at a scale of 3 the turned screen is 844 * 3 = 2532 wide.
    Ref<CGImage> shot = screen.render();
    EXPECT_EQ(CGImageGetWidth(shot.get()), size_t(844 * 3)) << "the screen as the device shows it, on its side";
    // Turning back must restore the portrait frame and the 47 points at the top, which shows that
    // the landscape values were not kept.
    Ref<NSObject> back = gesturesAsk(R"({"cmd": "orientation", "orientation": "portrait"})");
    EXPECT_EQ(str(member(back, "interface")), "portrait");
    EXPECT_EQ(screen.window()->frame(), CGRectMake(0, 0, 390, 844));
    EXPECT_EQ(vc->view()->safeAreaInsets().top, 47);
}

struct TurnCase {
    const char* what;
    const char* model;          // the device
    bool uprightController;     // the front controller takes portrait only
    // With nullptr no Info.plist is written and the main bundle is left as it is, so the app
    // itself sets no limit in those rows.
    const char* infoPlistList;  // the app's UISupportedInterfaceOrientations, or nullptr
    const char* orientation;
    // Named from the interface's side, which is the opposite of the device's in landscape: a
    // device at landscapeRight shows landscapeLeft, as in the last row.
    const char* interface;      // what the interface shows afterwards
};

// The limits come from three places: the kind of device (upside down on a phone and on a tablet),
// the front controller, and the app's list. Where a limit forbids the turn the interface stays
// portrait.
const TurnCase kTurns[] = {
    {"a phone upside down stays upright", "iPhone 14", false, nullptr, "portraitUpsideDown", "portrait"},
    {"a tablet turns upside down", "iPad Pro (12.9-inch) (6th generation)", false, nullptr, "portraitUpsideDown", "portraitUpsideDown"},
    {"a controller that takes portrait only", "iPhone 14", true, nullptr, "landscapeRight", "portrait"},
    {"an app that lists portrait only", "iPhone 14", false, "UIInterfaceOrientationPortrait", "landscapeRight", "portrait"},
    {"an app that lists landscape", "iPhone 14", false, "UIInterfaceOrientationLandscapeLeft", "landscapeRight", "landscapeLeft"},
};

class ControlTurns : public ::testing::TestWithParam<TurnCase> {
protected:
    void TearDown() override {
        UIDevice::currentDevice()->setOrientationValue(UIDeviceOrientationPortrait);
        // The bundle path is shared by the whole process, so it is reset here to keep later tests
        // from reading this row's Info.plist.
        NSBundle::setMainBundlePath(nullptr);
    }
};

TEST_P(ControlTurns, FollowWhatTheAppTakes) {
    const TurnCase& c = GetParam();
    ScratchDir bundle;
    if (c.infoPlistList) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the bundle is pointed at it.
        std::ofstream(bundle / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                             << "<key>UISupportedInterfaceOrientations</key><array><string>" << c.infoPlistList
                                             << "</string></array></dict></plist>\n";
        NSBundle::setMainBundlePath(NSStr(bundle.path));
    }
    std::optional<DeviceProfile> profile = host::knownDeviceProfile(c.model);
    ASSERT_TRUE(profile) << c.model;
    // Made after the bundle path is set, so the app's list is already in place when the screen
    // comes up.
    host::ScreenHarness screen(*profile);
    Upright upright;
    Ref<UIViewController> vc = c.uprightController ? Ref<UIViewController>(HostUprightController::new_()) : UIViewController::new_();
    screen.showViewController(vc);
    Ref<NSObject> a = gesturesAsk(std::string(R"({"cmd": "orientation", "orientation": ")") + c.orientation + "\"}");
    ASSERT_TRUE(answeredOk(a)) << error(a);
    // The device's orientation and the interface's are reported separately, and a refused
    // interface turn is still a successful request.
    EXPECT_EQ(str(member(a, "device")), c.orientation) << "the device turns whatever the interface does";
    EXPECT_EQ(str(member(a, "interface")), c.interface);
}

INSTANTIATE_TEST_SUITE_P(Table, ControlTurns, ::testing::ValuesIn(kTurns), test_support::NameFromWhat());

// A size is not a turn: 844 by 390 has landscape's shape, yet the interface still reports
// portrait. The window follows because it filled the scene.
TEST(ControlSize, ResizesTheSceneAndItsFullWindows) {
    host::ScreenHarness screen;
    Ref<NSObject> a = gesturesAsk(R"({"cmd": "size", "width": 844, "height": 390})");
    ASSERT_TRUE(answeredOk(a)) << error(a);
    EXPECT_EQ(num(member(member(a, "size"), "width")), 844);
    EXPECT_EQ(num(member(member(a, "size"), "height")), 390);
    EXPECT_EQ(str(member(a, "interface")), "portrait");
    EXPECT_EQ(screen.window()->frame(), CGRectMake(0, 0, 844, 390));
    // Asks without changing anything, and shows that the size set above is kept and not merely
    // echoed in the first answer.
    Ref<NSObject> asked = gesturesAsk(R"({"cmd": "size"})");
    EXPECT_EQ(num(member(member(asked, "size"), "width")), 844) << "without a size: the one in force";
    Ref<CGImage> shot = screen.render();
    EXPECT_EQ(CGImageGetWidth(shot.get()), size_t(844 * 3)) << "the screen grows to show the window";
}

// While the capture library captures, the device does not turn and the scene keeps its size.
class ControlDuringACapture : public ::testing::Test {
protected:
    static inline bool capturing = false;
    static void SetUpTestSuite() {
        static const objc::Sel<bool()> running{"kzt_isCaptureRunning"};
        // The library's class message, stood in for once per process (it answers false outside this suite).
        if (!objc::class_respondsToSelector(objc::object_getClass(UIWindow::class_()), running))
            objc::addClassMethod(UIWindow::class_(), running, [](Class) { return capturing; });
    }
    void TearDown() override { capturing = false; }
};

// Sends both requests while the flag is set and checks that neither had an effect, then repeats
// the turn with the flag cleared to show that the capture alone was the reason.
TEST_F(ControlDuringACapture, TurnsAndSizesAreRefused) {
    host::ScreenHarness screen;
    Upright upright;
    capturing = true;
    Ref<NSObject> turn = gesturesAsk(R"({"cmd": "orientation", "orientation": "landscapeLeft"})");
    EXPECT_FALSE(answeredOk(turn));
    EXPECT_NE(error(turn).find("a capture is running"), std::string::npos) << error(turn);
    Ref<NSObject> size = gesturesAsk(R"({"cmd": "size", "width": 844, "height": 390})");
    EXPECT_FALSE(answeredOk(size));
    EXPECT_NE(error(size).find("a capture is running"), std::string::npos) << error(size);
    EXPECT_EQ(screen.window()->frame(), CGRectMake(0, 0, 390, 844));
    EXPECT_EQ(UIDevice::currentDevice()->orientation(), UIDeviceOrientationPortrait);
    // Cleared before the test ends for a second reason: Upright's destructor asks for a turn to
    // portrait, which would be refused while the flag is set, and TearDown runs only after it.
    capturing = false;
    Ref<NSObject> later = gesturesAsk(R"({"cmd": "orientation", "orientation": "landscapeLeft"})");
    EXPECT_TRUE(answeredOk(later)) << "once it has ended";
}

}  // namespace
