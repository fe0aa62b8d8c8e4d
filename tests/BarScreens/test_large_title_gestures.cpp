// The large-title tabs as a user's finger and a turn of the device leave them, through the control
// socket: after any turn the bar is open or closed (the nearer), never between, with its large title
// in full and clear of the rows, and the list against the bar as at rest; on the Search tab, whose
// table lies below the bar (under the search field and the filter), the rows follow the finger one
// to one while the bar closes, and a settle after the lift moves them only as far as the bar's edge.
#include "BarScreensTestSupport.h"

#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "Bars/LargeTitleExamplesTabBarController.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/dispatch.h"
#include "Host/ControlServer.h"
#include "Host/ScreenRotation.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

using namespace test_support;
using namespace bar_screens_test;

namespace {

std::string turnRequest(const char* orientation) {
    return std::string(R"({"cmd": "orientation", "orientation": ")") + orientation + "\"}";
}

// A finger put down, moved `distance` points up or down in `duration` seconds, held `hold` seconds
// and lifted (0: a flick, lifted as it moves).
struct Drag {
    const char* direction;
    double distance;
    double hold = 0.3;
    double duration = 0.25;
};

std::string dragRequest(CGPoint from, const Drag& d) {
    char request[256];
    snprintf(request, sizeof request, R"({"cmd": "swipe", "x": %g, "y": %g, "direction": "%s", "distance": %g, "duration": %g, "hold": %g})",
             from.x, from.y, d.direction, d.distance, d.duration, d.hold);
    return request;
}

// The large-title examples on a phone 14 with one tab chosen by a tap on the tab bar.
struct LargeTitleTab {
    ShownCatalogue shown{"iPhone 14"};
    UINavigationController* nav = nullptr;
    UINavigationBar* bar = nullptr;
    UITableView* table = nullptr;

    void open(const char* tab) {
        shown.open("Large Title Examples");
        shown.harness.runFor(0.5);
        Ref<NSObject> root = shown.harness.window()->rootViewController();
        auto* examples = objc::dyn<LargeTitleExamplesTabBarController>(root.get());
        ASSERT_TRUE(examples) << "the examples are the window's root";
        std::string answer = ask(std::string(R"({"cmd": "tap", "label": ")") + tab + "\"}");
        ASSERT_TRUE(ok(answer)) << answer;
        shown.harness.runFor(0.5);
        nav = objc::dyn<UINavigationController>(examples->selectedViewController());
        ASSERT_TRUE(nav);
        bar = nav->navigationBar();
        table = findView<UITableView>(nav->topViewController()->view());
        ASSERT_TRUE(table);
    }
    // The screen's middle, in the orientation it is in.
    CGPoint middle() const {
        CGRect w = shown.harness.window()->bounds();
        return CGPointMake(CGRectGetMidX(w), CGRectGetMidY(w));
    }
    // A drag from the screen's middle, or from `from`; then a second's rest.
    void drag(const Drag& d, std::optional<CGPoint> from = std::nullopt) {
        std::string answer = ask(dragRequest(from.value_or(middle()), d));
        ASSERT_TRUE(ok(answer)) << answer;
        shown.harness.runFor(1);
    }
    void turn(const char* orientation) {
        std::string answer = ask(turnRequest(orientation));
        ASSERT_TRUE(ok(answer)) << orientation << ": " << answer;
        shown.harness.runFor(0.5);
    }
    // The top of the list's content (its origin), in the window.
    CGFloat listTop() const { return windowFrame(table).origin.y - table->contentOffset().y; }
    CGFloat barBottom() const { return CGRectGetMaxY(windowFrame(bar)); }
    UILabel* largeTitle() const { return objc::send(bar, UINavigationBar::sel::_largeTitleLabel); }
    std::string describe() const {
        std::ostringstream s;
        UILabel* large = largeTitle();
        s << "bar " << windowFrame(bar).origin.y << "+" << bar->frame().size.height << ", large title "
          << (large ? std::to_string(large->alpha()) : std::string("none")) << ", table at " << windowFrame(table).origin.y
          << ", offset " << table->contentOffset().y << ", list top " << listTop();
        return s.str();
    }
};

// Turns -------------------------------------------------------------------------------------------------

// A tab, the device on its side or upright while a finger drags it, then turned (each turn
// followed by a moment's rest). At rest the bar has its open or closed height, the large title in
// full or gone, and the list's top where the bar leaves it: against the bar's bottom as at rest when
// the drag left the bar between open and closed, its place below the bar kept otherwise.
struct TurnCase {
    const char* what;
    const char* tab;
    const char* dragIn;  // the orientation the drag is made in
    std::vector<Drag> drags;
    std::vector<const char*> turns;
    const char* turnWhileHeld;  // a turn while the last drag's finger holds (nullptr: none)
    CGFloat barHeight;  // at rest, in the orientation the turns end in
    bool large;
    CGFloat listTop;
};

const TurnCase kTurnCases[] = {
    {"automatic 10 up on its side then upright opens", "Automatic", "landscapeLeft", {{"up", 10}}, {"portrait"}, nullptr, 96, true, 143},
    {"automatic 30 up on its side then upright closes", "Automatic", "landscapeLeft", {{"up", 30}}, {"portrait"}, nullptr, 44, false, 91},
    {"automatic 10 up on its right side then upright opens", "Automatic", "landscapeRight", {{"up", 10}}, {"portrait"}, nullptr, 96, true, 143},
    {"automatic 30 up on its side, turned twice", "Automatic", "landscapeLeft", {{"up", 30}}, {"portrait", "landscapeLeft", "portrait"}, nullptr, 96, true, 143},
    {"automatic 150 up on its side then upright keeps the list's distance", "Automatic", "landscapeLeft", {{"up", 150}}, {"portrait"}, nullptr, 44, false, 143 - 150},
    {"automatic 60 up then on its side keeps the list's distance", "Automatic", "portrait", {{"up", 60}}, {"landscapeLeft"}, nullptr, 32, false, 32 - 60},
    {"automatic 30 up then on its side and back twice opens", "Automatic", "portrait", {{"up", 30}}, {"landscapeLeft", "portrait", "landscapeRight", "portrait"}, nullptr, 96, true, 143},
    {"automatic 10 up then on its side and back opens", "Automatic", "portrait", {{"up", 10}}, {"landscapeLeft", "portrait"}, nullptr, 96, true, 143},
    {"abused 10 up on its side then upright opens", "Abused", "landscapeLeft", {{"up", 10}}, {"portrait"}, nullptr, 96, true, 143},
    {"abused 40 up on its side then upright closes", "Abused", "landscapeLeft", {{"up", 40}}, {"portrait"}, nullptr, 44, false, 91},
    {"always short list 10 up on its side then upright opens", "Always", "landscapeLeft", {{"up", 10}}, {"portrait"}, nullptr, 96, true, 143},
    {"never 10 up on its side then upright", "Never", "landscapeLeft", {{"up", 10}}, {"portrait"}, nullptr, 44, false, 91},
    {"search 10 up on its side then upright opens", "Search", "landscapeLeft", {{"up", 10}}, {"portrait"}, nullptr, 148, true, 243 - 10},
    {"search 30 up on its side then upright closes", "Search", "landscapeLeft", {{"up", 30}}, {"portrait"}, nullptr, 96, false, 191 - 30},
    {"search 30 up then on its side and back stays closed", "Search", "portrait", {{"up", 30}}, {"landscapeLeft", "portrait"}, nullptr, 96, false, 191},
    {"automatic 30 up turned on its side while held, then upright", "Automatic", "portrait", {{"up", 30, 1}}, {"portrait"}, "landscapeLeft", 96, true, 143},
    {"automatic 10 up on its side turned upright while held", "Automatic", "landscapeLeft", {{"up", 10, 1}}, {}, "portrait", 96, true, 143},
    {"search 30 up turned on its side while held, then upright", "Search", "portrait", {{"up", 30, 1}}, {"portrait"}, "landscapeLeft", 96, false, 191 - 30},
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.what; }

class LargeTitleTurns : public CatalogueTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(LargeTitleTurns, LeaveTheBarOpenOrClosedWithTheListAgainstIt) {
    const TurnCase& c = GetParam();
    LargeTitleTab tab;
    ASSERT_NO_FATAL_FAILURE(tab.open(c.tab));
    if (std::string(c.dragIn) != "portrait") {
        ASSERT_NO_FATAL_FAILURE(tab.turn(c.dragIn));
    }
    if (c.turnWhileHeld) {
        const Drag& last = c.drags.back();
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t((0.25 + last.hold / 2) * NSEC_PER_SEC)), dispatch_get_main_queue(),
                       [&] { EXPECT_EQ(host::rotateDevice(*host::deviceOrientationNamed(c.turnWhileHeld)), ""); });
    }
    for (const Drag& d : c.drags) ASSERT_NO_FATAL_FAILURE(tab.drag(d));
    std::string before = tab.describe();
    for (const char* t : c.turns) ASSERT_NO_FATAL_FAILURE(tab.turn(t));
    tab.shown.harness.layout();
    SCOPED_TRACE(before + " -> " + tab.describe());
    EXPECT_EQ(tab.bar->frame().size.height, c.barHeight);
    const char* last = !c.turns.empty() ? c.turns.back() : c.turnWhileHeld ? c.turnWhileHeld : c.dragIn;
    bool upright = std::string(last) == "portrait";
    EXPECT_EQ(windowFrame(tab.bar).origin.y, upright ? 47 : 0) << "the bar under the status bar (none on its side)";
    EXPECT_EQ(tab.bar->showsLargeTitleValue(), c.large);
    if (c.large) {
        ASSERT_TRUE(tab.largeTitle());
        EXPECT_EQ(tab.largeTitle()->alpha(), 1) << "the large title in full";
        EXPECT_LE(CGRectGetMaxY(windowFrame(tab.largeTitle())), tab.barBottom()) << "the large title within the bar";
    } else {
        EXPECT_FALSE(tab.largeTitle()) << "no large title left faded over the rows";
    }
    EXPECT_NEAR(tab.listTop(), c.listTop, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleTurns, ::testing::ValuesIn(kTurnCases), test_support::NameFromWhat());

// The Search tab's rows under a finger ------------------------------------------------------------------

// From the bar open (the list's top 243: the bar 47 + 148, the filter's 48 under it), closed by a
// 60-point drag up (the bar 96 high, the table 52 points higher, its content 8 points up: the list's
// top 183) or further by a 100-point drag (the list's top 143), a finger drags and holds. While it
// holds, the list's top has moved by the finger's distance (a pull past the open bar's rest
// excepted: the band gives less); after the lift (the finger held a second, so without speed) the
// bar settles open or closed and the list's top moves as far as the bar's edge does.
struct SearchDragCase {
    const char* what;
    double before;  // a drag up first, held and lifted (0: none)
    Drag drag;
    CGFloat heldBarHeight;
    CGFloat heldListTop;  // NAN: a pull past the rest, looked at apart
    CGFloat barHeight;    // at rest after the lift
    CGFloat listTop;
};

const SearchDragCase kSearchDragCases[] = {
    {"10 up from open opens again", 0, {"up", 10}, 138, 233, 148, 243},
    {"30 up from open closes with the bar's edge", 0, {"up", 30}, 118, 213, 96, 191},
    {"51 up from open closes", 0, {"up", 51}, 97, 192, 96, 191},
    {"60 up from open scrolls on after the bar closes", 0, {"up", 60}, 96, 183, 96, 183},
    {"100 up from open", 0, {"up", 100}, 96, 143, 96, 143},
    {"12 down from closed opens a little and closes again", 60, {"down", 12}, 100, 195, 96, 191},
    {"20 down from a scrolled list scrolls it back", 100, {"down", 20}, 96, 163, 96, 163},
    {"40 down from closed opens", 60, {"down", 40}, 128, 223, 148, 243},
    {"60 up from closed scrolls on", 60, {"up", 60}, 96, 123, 96, 123},
    {"100 down from closed opens and pulls past the top", 60, {"down", 100}, 148, NAN, 148, 243},
    {"30 down from open pulls past the top", 0, {"down", 30}, 148, NAN, 148, 243},
};

void PrintTo(const SearchDragCase& c, std::ostream* os) { *os << c.what; }

class LargeTitleSearchTabRows : public CatalogueTest, public ::testing::WithParamInterface<SearchDragCase> {};

TEST_P(LargeTitleSearchTabRows, FollowTheFingerAndSettleWithTheBarsEdge) {
    const SearchDragCase& c = GetParam();
    LargeTitleTab tab;
    ASSERT_NO_FATAL_FAILURE(tab.open("Search"));
    ASSERT_EQ(tab.listTop(), 243) << tab.describe();
    if (c.before > 0) {
        ASSERT_NO_FATAL_FAILURE(tab.drag({"up", c.before}));
        ASSERT_EQ(tab.listTop(), 243 - c.before) << "the rows moved with the finger" << tab.describe();
    }
    std::optional<std::string> held;
    std::optional<CGFloat> heldBar, heldTop, heldTableTop;
    Drag drag = c.drag;
    drag.hold = 1;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t((0.25 + drag.hold / 2) * NSEC_PER_SEC)), dispatch_get_main_queue(), [&] {
        heldBar = tab.bar->frame().size.height;
        heldTop = tab.listTop();
        heldTableTop = windowFrame(tab.table).origin.y;
        held = tab.describe();
    });
    ASSERT_NO_FATAL_FAILURE(tab.drag(drag));
    tab.shown.harness.layout();
    ASSERT_TRUE(held) << "the run loop did not turn while the finger held";
    SCOPED_TRACE("held: " + *held + "; at rest: " + tab.describe());
    EXPECT_EQ(*heldBar, c.heldBarHeight);
    EXPECT_NEAR(*heldTableTop, 47 + *heldBar + 48, 1e-6) << "the table under the filter, under the bar";
    if (std::isnan(c.heldListTop)) {
        EXPECT_GT(*heldTop, 243) << "pulled past the top";
    } else {
        EXPECT_NEAR(*heldTop, c.heldListTop, 1e-6) << "the rows follow the finger";
    }
    EXPECT_EQ(tab.bar->frame().size.height, c.barHeight);
    EXPECT_NEAR(windowFrame(tab.table).origin.y, tab.barBottom() + 48, 1e-6);
    EXPECT_NEAR(tab.listTop(), c.listTop, 1e-6) << "the rows moved with the bar's edge";
    EXPECT_GE(tab.table->contentOffset().y, -tab.table->adjustedContentInset().top) << "nothing of the list pulled past its top";
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleSearchTabRows, ::testing::ValuesIn(kSearchDragCases), test_support::NameFromWhat());

// A flick (the finger lifting as it moves) sends the Search tab's list on: up, the bar closes and the
// list goes further than the finger (277 points); down from there, the list comes back to its top
// and the bar opens. Either way the bar is open or closed and the table right under the filter.
TEST_F(CatalogueTest, AFlickOnTheSearchTabLeavesTheBarOpenOrClosed) {
    LargeTitleTab tab;
    ASSERT_NO_FATAL_FAILURE(tab.open("Search"));
    ASSERT_NO_FATAL_FAILURE(tab.drag({"up", 30, 0, 0.05}));
    tab.shown.harness.layout();
    SCOPED_TRACE(tab.describe());
    EXPECT_EQ(tab.bar->frame().size.height, 96);
    EXPECT_NEAR(windowFrame(tab.table).origin.y, tab.barBottom() + 48, 1e-6);
    EXPECT_LT(tab.listTop(), 243 - 30 - 52) << "the list went on past the finger's way and the bar's";
    ASSERT_NO_FATAL_FAILURE(tab.drag({"down", 60, 0, 0.05}, CGPointMake(195, 300)));
    tab.shown.harness.layout();
    SCOPED_TRACE(tab.describe());
    EXPECT_EQ(tab.bar->frame().size.height, 148);
    EXPECT_NEAR(tab.listTop(), 243, 1e-6) << "the list at rest at its top, against the filter";
}

}  // namespace
