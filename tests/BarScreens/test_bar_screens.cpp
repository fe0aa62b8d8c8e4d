// The bar screens beyond their bars' items: the large-title examples and their swipe back to the
// catalogue, the custom navigation controller's views, the drop-down menus (their trees and what
// choosing each element does) and the pickers (rows, their content and the layout).
#include "BarScreensTestSupport.h"

#include "Bars/DatePickerViewController.h"
#include <optional>
#include <set>
#include <vector>

#include "Bars/CustomNavigationController.h"
#include "Bars/DropDownMenuViewController.h"
#include "Bars/LargeTitleAndSearchController.h"
#include "UIKit/UISegmentedControl.h"
#include "Bars/LargeTitleExamplesTabBarController.h"
#include "Bars/PickerViewController.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSAttributedString.h"
#include "Host/ScreenInspector.h"
#include "Host/ScreenRotation.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "Host/ControlServer.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISearchController.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

using namespace test_support;
using namespace bar_screens_test;

namespace {

// Large titles ---------------------------------------------------------------------------------------

struct LargeTitleCase {
    // Names the case in the test's output: NameFromWhat takes the parameter's name from this
    // field, in this table and in the others below.
    const char* what;
    unsigned long tab;
    // When this is -1 the test skips the mode check, as the Search tab's mode comes from its scene
    // and not from a value given here.
    long displayMode;  // -1: the storyboard scene's
    bool large;
    bool search;
};

// One row for each tab, in the tab bar's order, so the row's place and its tab index agree. The
// abused tab asks for the same mode as the first one; what sets it apart is its table header,
// tested further down.
const LargeTitleCase kLargeTitleCases[] = {
    {"always", 0, UINavigationItemLargeTitleDisplayModeAlways, true, false},
    {"automatic", 1, UINavigationItemLargeTitleDisplayModeAutomatic, true, false},
    {"abused", 2, UINavigationItemLargeTitleDisplayModeAlways, true, false},
    {"search", 3, -1, true, true},
    {"never", 4, UINavigationItemLargeTitleDisplayModeNever, false, false},
};

// The large-title examples opened from the catalogue's menu: the window's root (nil when it is not).
LargeTitleExamplesTabBarController* openLargeTitleExamples(ShownCatalogue& shown) {
    // The half second after opening lets the change of root finish. Without that wait the window
    // could still hand back the catalogue's root, and the cast below would give nil.
    shown.open("Large Title Examples");
    shown.harness.runFor(0.5);
    Ref<NSObject> root = shown.harness.window()->rootViewController();
    return objc::dyn<LargeTitleExamplesTabBarController>(root.get());  // kept by the window
}

// The screen opened with its tab `tab` selected: that tab's navigation controller.
UINavigationController* openLargeTitleTab(ShownCatalogue& shown, unsigned long tab) {
    // Returns nil in two cases, when the examples did not become the root and when the selected
    // tab does not hold a navigation controller. Callers assert on the result before using it.
    auto* examples = openLargeTitleExamples(shown);
    if (!examples) return nullptr;
    // Selects in code, with no touch, so these tests do not depend on the tab bar's hit testing.
    // The tests that care about the tap itself go through the harness or the control socket
    // instead.
    examples->setSelectedIndex(tab);
    shown.harness.runFor(0.5);
    return objc::dyn<UINavigationController>(examples->selectedViewController());
}

class LargeTitleTabs : public CatalogueTest, public ::testing::WithParamInterface<LargeTitleCase> {};

// Checks the whole tab bar on each run, then the one tab of the case: first what was asked for
// (the preference and the display mode), then what the bar in fact shows.
TEST_P(LargeTitleTabs, ShowTheirDisplayMode) {
    const LargeTitleCase& c = GetParam();
    ShownCatalogue shown("iPhone 14");
    auto* examples = openLargeTitleExamples(shown);
    ASSERT_TRUE(examples) << "the examples are the window's root";
    std::string tabs;
    Ref<NSArray> tabItems = examples->tabBar()->items();
    // Joins the tabs into one string, the separator going before each tab but the first. A single
    // comparison then covers the number of tabs, their order, their titles and their numbers.
    for (UITabBarItem* item : tabItems->of<UITabBarItem>()) tabs += (tabs.empty() ? "" : ", ") + describeTab(item);
    EXPECT_EQ(tabs, "Always #1, Automatic #2, Abused #3, Search #4, Never #5");
    examples->setSelectedIndex(c.tab);
    shown.harness.runFor(0.5);
    auto* nav = objc::dyn<UINavigationController>(examples->selectedViewController());
    ASSERT_TRUE(nav);
    UINavigationBar* bar = nav->navigationBar();
    // The preference is true on all five tabs, the Never tab too. Whether a large title shows is
    // therefore settled by the item's display mode, which is why both are looked at.
    EXPECT_TRUE(objc::send(bar, UINavigationBar::sel::prefersLargeTitles));
    Ref<UINavigationItem> item = nav->topViewController()->navigationItem();
    if (c.displayMode >= 0) {
        EXPECT_EQ(item->largeTitleDisplayModeValue(), c.displayMode);
    }
    EXPECT_EQ(bar->showsLargeTitleValue(), c.large);
    EXPECT_EQ(bar->showsSearchValue(), c.search);
    // The screen's title must be the start of its tab's description. For the first tab the
    // description is "Always #1" and the title "Always" has 6 characters, so the first 6 are cut
    // out and compared.
    EXPECT_EQ(item->titleValue()->utf8(), describeTab(UITabBarItemOf(nav)).substr(0, item->titleValue()->length()));
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleTabs, ::testing::ValuesIn(kLargeTitleCases), test_support::NameFromWhat());

// A finger scrolls each tab whose table has rows: the large title gives way and the bar takes its
// small height (with the search bar kept under the bar's row on the Search tab), the title in the
// bar's row; the content follows the bar's bottom with no band in between.
struct ScrolledTabCase {
    const char* what;
    unsigned long tab;
    CGFloat barHeight;  // after the scroll
};

// The large title's row adds 52 points to these heights, so the bars start at 96, 96 and 148. The
// Search tab's 96 is the 44-point row with 52 more for the search bar.
const ScrolledTabCase kScrolledTabs[] = {
    {"automatic", 1, 44},
    {"abused", 2, 44},
    {"search", 3, 96},
};

class LargeTitleTabsScrolled : public CatalogueTest, public ::testing::WithParamInterface<ScrolledTabCase> {};

TEST_P(LargeTitleTabsScrolled, TheBarTakesItsSmallHeight) {
    const ScrolledTabCase& c = GetParam();
    ShownCatalogue shown("iPhone 14");
    auto* nav = openLargeTitleTab(shown, c.tab);
    ASSERT_TRUE(nav);
    UINavigationBar* bar = nav->navigationBar();
    // Makes sure the title starts open, at 44 + 52 = 96 or 96 + 52 = 148. A bar that was small
    // from the start would otherwise pass the height check after the scroll without having closed.
    ASSERT_EQ(bar->frame().size.height, c.barHeight + 52) << "the large title at first";
    UITableView* table = findView<UITableView>(nav->topViewController()->view());
    ASSERT_TRUE(table);
    // The finger travels 300 points upwards at the middle of the screen's width, far more than the
    // 52 points the large title's row needs to close.
    shown.harness.window()->dragFromPoint(CGPointMake(195, 650), CGPointMake(195, 350), 12);
    shown.harness.runFor(0.5);
    shown.harness.layout();
    // At rest the offset is minus the top inset, so this sum is the distance scrolled from rest.
    // It must pass 100 before the bar is judged, or the checks below would say nothing about
    // scrolling.
    ASSERT_GT(table->contentOffset().y + table->adjustedContentInset().top, 100) << "the finger scrolled the table";
    EXPECT_EQ(bar->frame().size.height, c.barHeight);
    // The label has to be gone, not just hidden or faded. The small title's label, in contrast,
    // exists in both states and is told apart by its hidden flag.
    EXPECT_FALSE(objc::send(bar, UINavigationBar::sel::_largeTitleLabel));
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->isHidden()) << "the title shows in the bar's row";
    CGFloat barBottom = CGRectGetMaxY(windowFrame(bar));
    // An inset is compared with a window coordinate here, which works because the screen's view
    // begins at the window's top edge and runs on under the bar.
    EXPECT_EQ(nav->topViewController()->view()->safeAreaInsets().top, barBottom) << "the content's safe area ends at the bar";
    // Branches on the item's search controller, not on the case's tab number, so a tab that gains
    // a search bar takes the stricter layout checks by itself.
    if (auto* search = objc::dyn<UISearchController>(nav->topViewController()->navigationItem()->searchControllerValue().get())) {
        // No band: under the search bar come the filter (8 points down) and the table (8 below it).
        Ref<UISearchBar> searchBar = search->searchBar();
        EXPECT_EQ(CGRectGetMaxY(windowFrame(searchBar)), barBottom) << "the search bar ends the bar";
        auto* screen = objc::dyn<LargeTitleAndSearchController>(nav->topViewController());
        ASSERT_TRUE(screen);
        CGRect filter = windowFrame(screen->filterItems());
        EXPECT_EQ(filter.origin.y, barBottom + 8);
        EXPECT_EQ(windowFrame(table).origin.y, CGRectGetMaxY(filter) + 8);
        UITableViewCell* first = objc::dyn<UITableViewCell>(table->visibleCells()->firstObject());
        ASSERT_TRUE(first);
        // Not an equality, because the first visible row may be partly scrolled out above the
        // table's top. A row starting lower than the top would mean a gap between the filter and
        // the list.
        EXPECT_LE(windowFrame(first).origin.y, windowFrame(table).origin.y) << "the rows start at the table's top";
    } else {
        EXPECT_FALSE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "the rows go under the bar's material";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleTabsScrolled, ::testing::ValuesIn(kScrolledTabs), test_support::NameFromWhat());

// The user's swipe up from the screen's middle (as the runner's "--swipe up" makes it), the finger
// lifted and the screen left a moment; then, for one case, the device turned on its side and back.
// The Always and Never tabs list no rows (shorter than the screen): their content springs back, and
// the Always tab's large title opens again. The other tabs' long lists stay scrolled under the bar,
// which shows its small title in its row. Either way one title shows, drawn.
struct SwipedTabCase {
    const char* what;
    unsigned long tab;
    bool turned;
    bool shortList;  // no rows: the table springs back to rest under the bar
    CGFloat barHeight;
    bool large;      // the large title shows (else the small title in the bar's row)
};

// Height alone does not tell the states apart. 96 is an open bar on the Always tab (44 + 52 for
// the large title) but a closed one on the Search tab (44 + 52 for the search bar), hence the
// separate flag for the large title.
const SwipedTabCase kSwipedTabs[] = {
    {"always springs back under its large title", 0, false, true, 96, true},
    {"always turned on its side and back keeps its large title", 0, true, true, 96, true},
    {"automatic keeps its small bar", 1, false, false, 44, false},
    {"abused keeps its small bar", 2, false, false, 44, false},
    {"search keeps its search bar under the small bar", 3, false, false, 96, false},
    {"never springs back under its small bar", 4, false, true, 44, false},
};

class LargeTitleTabsSwipedUp : public CatalogueTest, public ::testing::WithParamInterface<SwipedTabCase> {};

TEST_P(LargeTitleTabsSwipedUp, ShowOneTitleOnceTheFingerHasLifted) {
    const SwipedTabCase& c = GetParam();
    ShownCatalogue shown("iPhone 14");
    auto* nav = openLargeTitleTab(shown, c.tab);
    ASSERT_TRUE(nav);
    UINavigationBar* bar = nav->navigationBar();
    UITableView* table = findView<UITableView>(nav->topViewController()->view());
    ASSERT_TRUE(table);
    CGRect window = shown.harness.window()->frame();
    // Starts from the centre of the window's own frame, so the gesture fits whichever device
    // profile the test opens.
    host::SwipeResult swipe = host::swipeFromPoint(CGPointMake(CGRectGetMidX(window), CGRectGetMidY(window)), host::SwipeDirection::Up);
    ASSERT_EQ(swipe.error, "");
    // Three seconds cover both endings: a long list coasting to a stop and a short one springing
    // back. The layout pass after it brings the frames up to date before they are read.
    shown.harness.runFor(3);
    shown.harness.layout();
    // The turns come only after the content has come to rest, so the case tests how a settled bar
    // is restored, not a rotation in the middle of a scroll.
    if (c.turned)
        for (const char* turn : {"landscapeLeft", "portrait"}) {
            // An empty string means success, and a failure text would be printed by the assertion.
            // The name lookup is dereferenced unchecked, so the names in this list must be ones
            // the host knows.
            ASSERT_EQ(host::rotateDevice(*host::deviceOrientationNamed(turn)), "") << turn;
            shown.harness.runFor(0.5);
        }
    EXPECT_EQ(bar->frame().size.height, c.barHeight);
    EXPECT_EQ(bar->showsLargeTitleValue(), c.large);
    // May be nil when the bar is closed, so it is touched only through the title chosen below,
    // which the test asserts before reading.
    UILabel* large = objc::send(bar, UINavigationBar::sel::_largeTitleLabel);
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    // Exactly one title may show: the small label stays in the bar throughout and must be hidden
    // just when the large one is open.
    EXPECT_EQ(title->isHidden(), c.large);
    UILabel* shownTitle = c.large ? large : title;
    ASSERT_TRUE(shownTitle);
    EXPECT_EQ(shownTitle->alpha(), 1);
    EXPECT_EQ(shownTitle->text()->utf8(), UITabBarItemOf(nav)->title()->utf8());
    // Counts pixels close to black around the label in the drawn screen. The label's properties
    // could all be right while nothing is painted, for instance under another view, so this is the
    // check on what the user sees.
    EXPECT_GT(pixelsNear(shown.harness, shownTitle, 0, 0, 0, 0), 20) << "the title drawn black";
    // Resting content sits one top inset below the table's own origin, so the offset is negative.
    // With the Always tab's bar ending at 47 + 96 = 143, rest is -143.
    CGFloat rest = -table->adjustedContentInset().top;
    if (c.shortList) EXPECT_EQ(table->contentOffset().y, rest) << "the table at rest under the bar";
    else EXPECT_GT(table->contentOffset().y, rest) << "the list stays scrolled";
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleTabsSwipedUp, ::testing::ValuesIn(kSwipedTabs), test_support::NameFromWhat());

// A user's drags on the large-title tabs through the control socket, from the screen's middle (the
// finger lifted without speed after a short hold, unless a case flicks): where the content comes to
// rest the bar is open or closed, never between, with one title in full, and the list's top (its
// content's origin, in the window) against the bar as the bar left it. The large title's row is 52
// points high; a finger that leaves it less than half closed opens it, else it closes, the list
// moving with it. A pull held past the top stretches the row with the list, the large title riding
// down just above the list's top (300 points of finger hold an 844-point list 138.018 points down),
// and the lift takes both back. On the Search tab the list lies below the bar (under the search
// field and the filter), which keeps its search field; as the title's row closes the list moves with
// the bar's edge, not scrolled by it. A phone 14: the bar starts 47 points down.
struct Drag {
    // Pasted as it stands into the request sent to the control handler, so it has to be a word
    // that the swipe command accepts.
    const char* direction;
    double distance;
    // In seconds, like the hold: the test multiplies it by NSEC_PER_SEC to time its look at the
    // held bar.
    double duration = 0.25;
    double hold = 0.3;  // 0: a flick, the finger lifting as it moves
};

struct SettleCase {
    const char* what;
    const char* tab;
    // The test waits a second after each of these, so the second drag of a pair starts from a bar
    // that has settled and not from one in motion.
    std::vector<Drag> drags;  // in order
    bool turned;              // then the device turned on its side and back
    CGFloat barHeight;        // at rest
    bool large;               // the large title shows at rest (else the small title)
    CGFloat listTop;          // at rest
    // Zero also switches off the timed look and its checks. A case that uses it needs a hold
    // longer than half a second on its last drag, because the look is taken that long after the
    // movement ends.
    CGFloat heldBarHeight;    // while the last drag holds (0: not looked at)
};

// Half of the 52-point row is 26: 15 points up is less and opens again, 30 is more and closes, and
// from closed 15 down is too little while 40 is enough. List tops are 47 + 96 = 143 and 47 + 44 =
// 91. On the Search tab 48 points more hold the filter with its two 8-point gaps: 47 + 148 + 48 =
// 243 and 47 + 96 + 48 = 191.
const SettleCase kSettleCases[] = {
    {"automatic 15 up opens again", "Automatic", {{"up", 15}}, false, 96, true, 143, 0},
    {"automatic 30 up closes", "Automatic", {{"up", 30}}, false, 44, false, 91, 0},
    {"automatic 45 up closes", "Automatic", {{"up", 45}}, false, 44, false, 91, 0},
    {"automatic 15 down from closed closes again", "Automatic", {{"up", 45}, {"down", 15}}, false, 44, false, 91, 0},
    {"automatic 40 down from closed opens", "Automatic", {{"up", 45}, {"down", 40}}, false, 96, true, 143, 0},
    {"automatic slow flick resting 24 up opens", "Automatic", {{"up", 12, 0.5, 0}}, false, 96, true, 143, 0},
    {"automatic 30 up then turned on its side and back opens against the list", "Automatic", {{"up", 30}}, true, 96, true, 143, 0},
    {"automatic held pull stretches and springs back", "Automatic", {{"down", 300, 0.25, 1}}, false, 96, true, 143, 96 + 138.018},
    {"abused 35 up closes", "Abused", {{"up", 35}}, false, 44, false, 91, 0},
    {"search 15 up opens again", "Search", {{"up", 15}}, false, 148, true, 243, 0},
    {"search 30 up closes under the search field", "Search", {{"up", 30}}, false, 96, false, 191, 0},
    {"always short list 30 up springs back open", "Always", {{"up", 30}}, false, 96, true, 143, 0},
    {"always short list held pull stretches and springs back", "Always", {{"down", 300, 0.25, 1}}, false, 96, true, 143, 96 + 138.018},
};

class LargeTitleTabsAtRest : public CatalogueTest, public ::testing::WithParamInterface<SettleCase> {};

// Every gesture here goes through the control handler as a JSON request, the tab's tap included,
// so the same path is tested that an outside driver uses. The order is tap, drags, optional turns,
// then one look at the resting state.
TEST_P(LargeTitleTabsAtRest, ShowTheBarOpenOrClosedWithTheListAgainstIt) {
    const SettleCase& c = GetParam();
    ShownCatalogue shown("iPhone 14");
    auto* examples = openLargeTitleExamples(shown);
    ASSERT_TRUE(examples);
    // The label is put between the quotes without escaping, so the tab names in the table must not
    // hold quotes or backslashes.
    std::string answer = host::handleControlRequest(std::string(R"({"cmd": "tap", "label": ")") + c.tab + "\"}");
    // Success is recognised by this exact text in the answer, with no space after the colon. A
    // change in how the answer is written out would fail this test and the two checks like it
    // below.
    ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
    shown.harness.runFor(0.5);
    auto* nav = objc::dyn<UINavigationController>(examples->selectedViewController());
    ASSERT_TRUE(nav);
    UINavigationBar* bar = nav->navigationBar();
    UITableView* table = findView<UITableView>(nav->topViewController()->view());
    ASSERT_TRUE(table);
    // Gives the window position of the content's first point. A table at the window's top with an
    // offset of -143 gives 0 + 143 = 143; a table lying below the bar and not scrolled gives its
    // own top edge.
    auto listTop = [&] { return windowFrame(table).origin.y - table->contentOffset().y; };
    // A snapshot taken in one go while the finger is down. A missing large title is stored as -1
    // for both its alpha and its bottom, so the checks afterwards fail plainly with no nil being
    // read.
    struct Held {
        CGFloat barHeight, alpha, titleBottom, listTop;
    };
    // Stays empty until the timed block runs, which lets the test tell a look that never happened
    // from one that saw wrong values.
    std::optional<Held> held;
    for (size_t i = 0; i < c.drags.size(); ++i) {
        const Drag& d = c.drags[i];
        // The look has to be queued before the swipe is sent, as the swipe plays out inside the
        // request. With a movement of 0.25 and a hold of 1, it fires at 0.75 seconds, well inside
        // the hold from 0.25 to 1.25. The block captures this function's variables by reference,
        // so it must run before the test returns; the second of run loop below leaves room for
        // that.
        if (i + 1 == c.drags.size() && c.heldBarHeight > 0)
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t((d.duration + 0.5) * NSEC_PER_SEC)), dispatch_get_main_queue(), [&] {
                UILabel* large = objc::send(bar, UINavigationBar::sel::_largeTitleLabel);
                held = Held{bar->frame().size.height, large ? large->alpha() : -1, large ? CGRectGetMaxY(windowFrame(large)) : -1, listTop()};
            });
        // The centre of the 390 by 844 screen is written out as 195, 422, so the request is tied
        // to the iPhone 14 profile opened above. The buffer bounds the text: snprintf would cut a
        // longer request short, not write past the end.
        char request[256];
        snprintf(request, sizeof request, R"({"cmd": "swipe", "x": 195, "y": 422, "direction": "%s", "distance": %g, "duration": %g, "hold": %g})",
                 d.direction, d.distance, d.duration, d.hold);
        answer = host::handleControlRequest(request);
        ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << request << " " << answer;
        // Lets the coasting, the snap open or closed and any spring back finish before the next
        // drag or the final look.
        shown.harness.runFor(1);
    }
    if (c.heldBarHeight > 0) {
        ASSERT_TRUE(held) << "the run loop did not turn while the finger held";
        // The hundredth of a point of tolerance allows for the expected 138.018 being rounded to
        // three decimals. The open bar of 96 grows to 234.018.
        EXPECT_NEAR(held->barHeight, c.heldBarHeight, 0.01) << "the large title's row grows with the pull";
        EXPECT_EQ(held->alpha, 1) << "the large title in full";
        // These two compare live values with each other, not with the table, so only
        // floating-point noise is allowed. With a bar of 234.018 the list's top must be at
        // 281.018, and the large title must end right there.
        EXPECT_NEAR(held->titleBottom, held->listTop, 1e-6) << "the large title just above the list's top";
        EXPECT_NEAR(held->listTop, 47 + held->barHeight, 1e-6) << "the list against the bar";
    }
    // Turned only once the drags have settled. For the one case that uses this the bar has closed
    // at 30 points up, and the turns are expected to bring it back open at 96.
    if (c.turned)
        for (const char* turn : {"landscapeLeft", "portrait"}) {
            answer = host::handleControlRequest(std::string(R"({"cmd": "orientation", "orientation": ")") + turn + "\"}");
            ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
            shown.harness.runFor(0.5);
        }
    shown.harness.layout();
    EXPECT_EQ(bar->frame().size.height, c.barHeight);
    EXPECT_EQ(bar->showsLargeTitleValue(), c.large);
    UILabel* large = objc::send(bar, UINavigationBar::sel::_largeTitleLabel);
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->isHidden(), c.large) << "one title: the small one once the row has closed";
    if (c.large) {
        ASSERT_TRUE(large);
        EXPECT_EQ(large->alpha(), 1) << "the large title in full";
    } else {
        // A label left behind at alpha 0 would fail here as well: closing has to remove it from
        // the bar.
        EXPECT_FALSE(large) << "no large title left faded under the bar";
    }
    // Compared without tolerance, because content at rest must land exactly on the bar's edge. A
    // fraction of a point left over from an unfinished animation would show up here.
    EXPECT_EQ(listTop(), c.listTop) << "the list's top";
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleTabsAtRest, ::testing::ValuesIn(kSettleCases), test_support::NameFromWhat());

// The device turned on its side and back: a large title that showed at rest shows again, expanded,
// with the table at rest under it (the turn moved the bar, not the table: the small bar on its side,
// the large title's row again upright).
TEST_F(CatalogueTest, ALargeTitleAtRestShowsAgainAfterATurnOnItsSideAndBack) {
    ShownCatalogue shown("iPhone 14");
    auto* examples = openLargeTitleExamples(shown);
    ASSERT_TRUE(examples);
    // No tab is chosen, so the test runs on the one selected when the examples open. The height of
    // 96 asserted below confirms that its large title is open before the first turn.
    auto* nav = objc::dyn<UINavigationController>(examples->selectedViewController());
    ASSERT_TRUE(nav);
    UINavigationBar* bar = nav->navigationBar();
    UITableView* table = findView<UITableView>(nav->topViewController()->view());
    ASSERT_TRUE(table);
    ASSERT_EQ(bar->frame().size.height, 96) << "the large title at first";
    // Both positions are checked inside the loop, not only the last one. A table left behind while
    // the device lies on its side could come right again by chance once upright, and the fault
    // would be missed.
    for (const char* turn : {"landscapeLeft", "portrait"}) {
        SCOPED_TRACE(turn);
        ASSERT_EQ(host::rotateDevice(*host::deviceOrientationNamed(turn)), "");
        shown.harness.runFor(0.5);
        EXPECT_EQ(table->contentOffset().y, -table->adjustedContentInset().top) << "the table at rest";
        EXPECT_EQ(CGRectGetMaxY(windowFrame(bar)), table->adjustedContentInset().top) << "under the bar";
    }
    EXPECT_EQ(bar->frame().size.height, 96) << "the large title's row open again";
    EXPECT_TRUE(bar->showsLargeTitleValue());
    UILabel* large = objc::send(bar, UINavigationBar::sel::_largeTitleLabel);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->alpha(), 1) << "the large title in its own colour";
}

// A tab whose table runs past the screen shows the bar's standard look as soon as it is tapped,
// and the see-through edge look only once the table is scrolled to its end.
TEST_F(CatalogueTest, TheTabBarOverALongTableShowsItsStandardLookAtFirstShow) {
    ShownCatalogue shown("iPhone 14");
    auto* examples = openLargeTitleExamples(shown);
    ASSERT_TRUE(examples);
    std::string error;
    // A real tap by label, unlike the selection in code used above, because the look has to be
    // right from the very first show after a user's touch.
    ASSERT_TRUE(shown.harness.tap(host::ElementQuery::withLabel("Automatic"), &error)) << error;
    shown.harness.runFor(0.5);
    auto* nav = objc::dyn<UINavigationController>(examples->selectedViewController());
    ASSERT_TRUE(nav);
    // Held in a std::function because the lambda calls itself by name, which a plain auto variable
    // does not allow. It searches depth first and returns the first table it meets, or nil.
    std::function<UITableView*(UIView*)> tableIn = [&](UIView* v) -> UITableView* {
        if (auto* t = objc::dyn<UITableView>(v)) return t;
        for (UIView* sub : v->subviews()->of<UIView>())
            if (UITableView* t = tableIn(sub)) return t;
        return nullptr;
    };
    UITableView* table = tableIn(nav->topViewController()->view());
    ASSERT_TRUE(table);
    // Demands content more than twice the visible height, so that the end is far away at first
    // show and the standard look cannot be due to the table already being near its end.
    ASSERT_GT(table->contentSize().height, 2 * table->bounds().size.height);
    UITabBar* bar = examples->tabBar();
    EXPECT_FALSE(objc::send(bar, UITabBar::sel::_usesTransparentBackground));
    // This is the furthest resting offset: content height less visible height, plus the bottom
    // inset that keeps the last row clear of the tab bar. Content of 2000 in a table of 800 with
    // an inset of 80 ends at 1280.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height + table->adjustedContentInset().bottom));
    shown.harness.runFor(0.5);
    EXPECT_TRUE(objc::send(bar, UITabBar::sel::_usesTransparentBackground));
}

TEST_F(CatalogueTest, TheAutomaticLargeTitleIsThinMonospacedPurpleOnGrey) {
    Ref<LargeTitleAutomaticCoordinator> automatic = LargeTitleAutomaticCoordinator::new_();
    // Read straight from the coordinator's own bar, with no window or harness, since these
    // attributes are set when the coordinator is made and not when its screen appears.
    Ref<NSDictionary> a = objc::send(automatic->navigationController()->navigationBar(), UINavigationBar::sel::largeTitleTextAttributes);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->get<UIColor>(NSForegroundColorAttributeName)->isEqual(UIColor::purpleColor()));
    EXPECT_TRUE(a->get<UIColor>(NSBackgroundColorAttributeName)->isEqual(UIColor::systemGray5Color()));
    EXPECT_EQ(a->get<UIFont>(NSFontAttributeName)->pointSize(), 30);
    // The counterpart to the checks above: a second coordinator's bar must have no attributes at
    // all. Had the purple title been set as a look shared by all bars, it would turn up here.
    Ref<LargeTitleNeverCoordinator> never = LargeTitleNeverCoordinator::new_();
    EXPECT_FALSE(objc::send(never->navigationController()->navigationBar(), UINavigationBar::sel::largeTitleTextAttributes));
}

TEST_F(CatalogueTest, TheSearchTabListsEverySymbolUnderASearchBarThatStays) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    // Builds the tab's coordinator directly, without the catalogue or the tab bar, so a failure
    // here points at the Search screen itself.
    Ref<LargeTitleAlwaysAndSearchControllerCoordinator> coordinator = LargeTitleAlwaysAndSearchControllerCoordinator::new_();
    UINavigationController* nav = coordinator->navigationController();
    auto* screen = objc::dyn<LargeTitleAndSearchController>(nav->topViewController());
    ASSERT_TRUE(screen) << "from the storyboard LargeTitle";
    EXPECT_EQ(UITabBarItemOf(nav)->title()->utf8(), "Search");
    harness.showViewController(nav);
    harness.runFor(0.5);
    // The title is read after the screen has been shown, so that anything set while the view loads
    // has had its turn.
    EXPECT_EQ(screen->navigationItem()->titleValue()->utf8(), "Search") << "whatever the scene's title";
    ASSERT_TRUE(screen->tableView() && screen->filterItems()) << "the outlets are connected";
    auto* search = objc::dyn<UISearchController>(screen->navigationItem()->searchControllerValue().get());
    ASSERT_TRUE(search);
    Ref<UISearchBar> searchBar = search->searchBar();
    Ref<NSString> placeholder = objc::send(searchBar.get(), UISearchBar::sel::placeholder);
    EXPECT_EQ(placeholder->utf8(), "Filter");
    EXPECT_FALSE(objc::send(search, UISearchController::sel::hidesNavigationBarDuringPresentation));
    EXPECT_TRUE(objc::send(static_cast<UIViewController*>(screen), UIViewController::sel::definesPresentationContext));
    UITableView* table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 118);
    Ref<UITableViewCell> first = objc::dyn<UITableViewCell>(table->visibleCells()->firstObject());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->textLabel()->text()->utf8(), "H");
    // Far past the point where a large title would have closed, so a search bar that scrolled away
    // with the title would be gone by now.
    table->setContentOffset(CGPointMake(0, 800));
    harness.runFor(0.5);
    EXPECT_TRUE(nav->navigationBar()->showsSearchValue()) << "the search bar stays while the table scrolls";
}

TEST_F(CatalogueTest, TheSearchTabsSegmentedControlShowsItsSegments) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<LargeTitleAlwaysAndSearchControllerCoordinator> coordinator = LargeTitleAlwaysAndSearchControllerCoordinator::new_();
    UINavigationController* nav = coordinator->navigationController();
    auto* screen = objc::dyn<LargeTitleAndSearchController>(nav->topViewController());
    ASSERT_TRUE(screen);
    harness.showViewController(nav);
    harness.runFor(0.5);
    UISegmentedControl* filter = screen->filterItems();
    ASSERT_TRUE(filter);
    ASSERT_EQ(filter->numberOfSegments(), 3u);
    const char* titles[] = {"All", "Metals", "Nonmetals"};
    for (unsigned long i = 0; i < 3; ++i) {
        // A missing title is compared as an empty string, so the test reports which segment lacks
        // one and goes on.
        Ref<NSString> title = objc::send(filter, UISegmentedControl::sel::titleForSegmentAtIndex, i);
        EXPECT_EQ(title ? title->utf8() : "", titles[i]) << i;
    }
    EXPECT_EQ(filter->selectedSegmentIndex(), 0) << "the first is chosen";
    CGRect frame = filter->frame();
    EXPECT_GT(frame.size.width, 300);
    EXPECT_GE(frame.size.height, 28) << "as tall as its segments";
    // Drawn: each third of the control holds its title's dark text.
    Ref<CGImage> shot = harness.render();
    // The frame is in the superview's coordinates, so the conversion starts from the superview.
    // Passing nil as the target gives window coordinates, which match the rendered picture once
    // scaled.
    CGRect onScreen = filter->superview()->convertRectToView(frame, nullptr);
    // The layout is in points and the picture in pixels, so each bound is multiplied by the scale.
    // At scale 3, a control 330 points wide has thirds of 110 points, or 330 pixels each.
    CGFloat k = harness.profile().scale, third = onScreen.size.width / 3;
    for (int i = 0; i < 3; ++i) {
        int dark = 0;
        // Each third is counted by itself. A total over the whole control could be reached by one
        // long title while another segment stayed blank.
        for (long y = long(onScreen.origin.y * k); y < long(CGRectGetMaxY(onScreen) * k); ++y)
            for (long x = long((onScreen.origin.x + third * i) * k); x < long((onScreen.origin.x + third * (i + 1)) * k); ++x) {
                CGPixelRGBA p = CGImageGetPixelRGBA(shot, size_t(x), size_t(y));
                // All three channels have to be low, which takes in the darker edge pixels of
                // smoothed glyphs and leaves out light greys and saturated colours.
                if (p.r < 90 && p.g < 90 && p.b < 90) ++dark;
            }
        EXPECT_GT(dark, 20) << "segment " << i << " shows its title";
    }
}

TEST_F(CatalogueTest, ARightwardSwipeOnTheTabBarBringsTheCatalogueBack) {
    ShownCatalogue shown("iPhone 14");
    shown.open("Large Title Examples");
    shown.harness.runFor(0.5);
    UIWindow* window = shown.harness.window();
    Ref<NSObject> root = window->rootViewController();
    auto* examples = objc::dyn<LargeTitleExamplesTabBarController>(root.get());
    ASSERT_TRUE(examples);
    CGRect content = windowFrame(examples->view());
    // The swipe that must do nothing comes first, while the examples are still the root. After the
    // swipe on the bar succeeds there would be no examples left to try it on.
    window->dragFromPoint(CGPointMake(40, content.size.height / 2), CGPointMake(300, content.size.height / 2), 8);
    shown.harness.runFor(0.5);
    EXPECT_EQ(window->rootViewController(), Ref<NSObject>(examples)) << "a swipe on the content does nothing";
    CGRect bar = windowFrame(examples->tabBar());
    // Twenty points below the bar's top edge puts the finger on the bar itself. The distance and
    // the height of the start are otherwise like the first swipe, level and 260 points to the
    // right, so only the place differs.
    CGFloat y = bar.origin.y + 20;
    window->dragFromPoint(CGPointMake(40, y), CGPointMake(300, y), 8);
    shown.harness.runFor(0.5);
    // The old value of this reference was what kept the examples alive once the window let go of
    // them. From here on the raw pointer to them may dangle and must not be used.
    root = window->rootViewController();
    EXPECT_TRUE(objc::dyn<UISplitViewController>(root.get())) << "the catalogue's split view is back";
}

TEST_F(CatalogueTest, TheAbusedTableHeaderIsPracticallyButNotQuiteZeroHigh) {
    Ref<LargeTitleAlwaysAbusedCoordinator> abused = LargeTitleAlwaysAbusedCoordinator::new_();
    UIViewController* root = abused->navigationController()->topViewController();
    UITableView* table = findView<UITableView>(root->view());
    ASSERT_TRUE(table);
    UIView* header = objc::send(table, UITableView::sel::tableHeaderView);
    ASSERT_TRUE(header);
    // The two bounds leave only a tiny positive height. The smallest normal double, about
    // 2.2e-308, fits between them, while 0 fails the first check and even 0.001 fails the second.
    EXPECT_GT(header->frame().size.height, 0);
    EXPECT_LT(header->frame().size.height, 1e-300);
}

// The custom navigation controller --------------------------------------------------------------------

TEST_F(CatalogueTest, TheCustomNavigationControllerHasARedViewUnderItsBarAndTheToolbarBelowIt) {
    ShownCatalogue shown("iPhone 14");
    shown.open("Navigation Controller with subview");
    // A full second, so the modal presentation has ended and the frames compared below are final
    // and not those of a view still sliding in.
    shown.harness.runFor(1);
    auto* custom = objc::dyn<CustomNavigationController>(shown.menu()->presentedViewController());
    ASSERT_TRUE(custom) << "presented modally";
    auto* root = objc::dyn<CustomNavigationViewController>(custom->topViewController());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->navigationItem()->titleValue()->utf8(), "Custom Navigation Controller");
    const auto& order = custom->view()->subviewsValue();
    // Turns a view into its place among the subviews, which run from back to front. A higher
    // number is therefore nearer the viewer, and a difference of 1 means nothing lies between the
    // two.
    auto at = [&](UIView* v) { return std::find(order.begin(), order.end(), Ref<UIView>(v)) - order.begin(); };
    UIView* red = custom->backgroundView();
    EXPECT_EQ(at(custom->navigationBar()) - at(red), 1) << "directly below the bar";
    EXPECT_EQ(at(red) - at(custom->toolbar()), 1) << "the toolbar directly below the red view";
    EXPECT_TRUE(red->backgroundColor()->isEqual(UIColor::redColor()));
    CGRect redFrame = windowFrame(red), bar = windowFrame(custom->navigationBar()), view = windowFrame(custom->view());
    // The red view spans the full width from the top of the controller's view down to the bar's
    // bottom edge, so it also fills the strip above the bar.
    EXPECT_EQ(text(redFrame), text(CGRectMake(view.origin.x, view.origin.y, view.size.width, CGRectGetMaxY(bar) - view.origin.y)));
    // Both counts are copied before the second call, so that an extra view or a duplicate
    // constraint shows as a difference. Doubled constraints alone would not change what is seen.
    size_t views = order.size(), constraints = custom->view()->constraints()->count();
    custom->showBackgroundView();
    EXPECT_EQ(custom->view()->subviewsValue().size(), views);
    EXPECT_EQ(custom->view()->constraints()->count(), constraints) << "a second call adds nothing";
    UIButton* back = findView<UIButton>(root->view());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->titleForState(UIControlStateNormal)->utf8(), "Back");
    CGRect backFrame = windowFrame(back);
    // Uses the window that the presented view is in at this moment, so the tap reaches the modal
    // screen however it was put up.
    custom->view()->windowValue()->tapAtPoint(CGPointMake(CGRectGetMidX(backFrame), CGRectGetMidY(backFrame)));
    // Deliberately short: a dismissal with the usual animation would still be under way after a
    // tenth of a second, and the presented controller would still be set.
    shown.harness.runFor(0.1);
    EXPECT_FALSE(shown.menu()->presentedViewController()) << "dismissed at once";
}

// Drop-down menus ---------------------------------------------------------------------------------------

std::string describeElement(UIMenuElement* e);

// Works together with describeElement, each calling the other, so a menu of any depth becomes one
// line. A menu without a subtitle shows "-" in its place, and one without children ends in "{}".
std::string describeMenu(UIMenu* menu) {
    std::string s = menu->title()->utf8() + " / " + (menu->subtitle() ? menu->subtitle()->utf8() : "-") + " {";
    bool first = true;
    Ref<NSArray> elements = menu->children();
    for (UIMenuElement* child : elements->of<UIMenuElement>()) {
        s += (first ? "" : "; ") + describeElement(child);
        first = false;
    }
    return s + "}";
}

// "Menu Action 0 (Action subtitle) [velmora] on destructive".
std::string describeElement(UIMenuElement* e) {
    // Has to come first, as a submenu is an element too and would otherwise be written as a plain
    // title with its children left out.
    if (auto* menu = objc::dyn<UIMenu>(e)) return describeMenu(menu);
    std::string s = e->title()->utf8();
    if (Ref<NSString> sub = e->subtitle()) s += " (" + sub->utf8() + ")";
    // An image that carries no symbol name is written as "[image]", and a symbol by its name, such
    // as "[0.circle]".
    if (Ref<UIImage> image = e->image()) s += " [" + (image->symbolName().empty() ? std::string("image") : image->symbolName()) + "]";
    // Both stay 0 for an element that is neither an action nor a command, which then gets no
    // suffix. The two kinds are read in separate casts because each has its own state and
    // attributes.
    long state = 0;
    unsigned long attributes = 0;
    if (auto* a = objc::dyn<UIAction>(e)) state = a->state(), attributes = a->attributes();
    if (auto* c = objc::dyn<UICommand>(e)) {
        state = c->state(), attributes = c->attributes();
        s += std::string(" -> ") + objc::sel_getName(c->action());
    }
    if (state == UIMenuElementStateOn) s += " on";
    // State is a single value and is compared whole, but attributes are bits that can be combined,
    // so each is tested by itself and an element can be both destructive and disabled.
    if (attributes & UIMenuElementAttributesDestructive) s += " destructive";
    if (attributes & UIMenuElementAttributesDisabled) s += " disabled";
    return s;
}

struct MenuCase {
    const char* what;
    long row;
    // The title the user reads. The tests that tap find the button by its identifier instead, so
    // they keep working when this wording changes.
    const char* button;
    const char* identifier;
    // True where a plain tap opens the menu. The modal row has it false, because its tap presents
    // a screen and its menu is empty.
    bool primary;
    const char* tree;
};

// Several actions share the title "Menu Action 0" and differ only in image, state or attributes,
// which is why the description has to spell those out. The submenu repeats the titles with no
// state set.
const MenuCase kMenuCases[] = {
    {"actions", 0, "With Actions", "menu_with_actions", true,
     "Menu Title / Menu SubTitle {Menu Action 0 (Action subtitle) [image]; Menu Action 0 (Action subtitle) [0.circle]; "
     "Menu Action 0 (Action subtitle) on; Menu Action 1 (Action subtitle); Menu Action 2 (Action subtitle) on; "
     "Menu Action 0 (Action subtitle) destructive; Menu Action 0 (Action subtitle) disabled; "
     "Menu Title / Menu SubTitle {Menu Action 0 (Action subtitle); Menu Action 1 (Action subtitle); Menu Action 2 (Action subtitle)}}"},
    {"commands", 1, "With Commands", "menu_with_commands", true,
     "Menu Title / Menu SubTitle {Menu Command 0 (Command subtitle) -> foo0; Menu Command 1 (Command subtitle) -> foo1; "
     "Menu Command 2 (Command subtitle) -> foo2; Menu Command 3 (Command subtitle) -> foo3; "
     "Menu Command 4 (Command subtitle) -> foo4; Menu Command 5 (Command subtitle) -> foo5}"},
    {"modal", 2, "In Modal View", "menu_in_modal_view", false, "Menu Title / Menu SubTitle {}"},
};

// The harness is the first member, so it is set up before the screen is made and is destroyed
// after it. Moving it below the other members would turn both orders round.
struct ScreensMenuScreen {
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone 14")};
    Ref<UINavigationController> nav;
    Ref<DropDownMenuViewController> screen = DropDownMenuViewController::new_();
    ScreensMenuScreen() {
        nav = UINavigationController::alloc()->initWithRootViewController(screen.get());
        harness.showViewController(nav);
        harness.runFor(0.5);
    }
    // Asks the table for the cell on each call, so it gives the current button even after a
    // reload. It returns nil when the table has no cell for that row or the cell is of another
    // class.
    UIButton* button(long row) {
        Ref<UITableView> table = screen->tableView();
        auto* menuCell = objc::dyn<DropDownMenuCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        return menuCell ? menuCell->button() : nullptr;
    }
};

class DropDownMenus : public CatalogueTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(DropDownMenus, TreeAndButton) {
    const MenuCase& c = GetParam();
    ScreensMenuScreen s;
    EXPECT_EQ(s.screen->tableView()->numberOfRowsInSection(0), 3);
    UIButton* button = s.button(c.row);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(UIControlStateNormal)->utf8(), c.button);
    EXPECT_EQ(button->accessibilityIdentifier()->utf8(), c.identifier);
    EXPECT_EQ(bool(objc::send(button, UIControl::sel::showsMenuAsPrimaryAction)), c.primary);
    Ref<UIMenu> menu = ref_cast<UIMenu>(objc::send(button, UIButton::sel::menu));
    ASSERT_TRUE(menu);
    EXPECT_EQ(describeMenu(menu), c.tree);
    EXPECT_EQ(menu->options(), 0u) << "a nested menu is a submenu";
    // Configuring the row again builds a new menu with the same states.
    s.screen->tableView()->reloadData();
    s.harness.layout();
    // The button is fetched again because the reload may have put a different cell in the row. The
    // first menu is still held, so its address cannot be reused and the inequality below really
    // proves a new object.
    Ref<UIMenu> again = ref_cast<UIMenu>(objc::send(s.button(c.row), UIButton::sel::menu));
    EXPECT_NE(again, menu);
    EXPECT_EQ(describeMenu(again), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Table, DropDownMenus, ::testing::ValuesIn(kMenuCases), test_support::NameFromWhat());

struct ChoiceCase {
    const char* what;
    const char* button;
    // One label for each level: a submenu's action needs the submenu's title first, then its own.
    std::vector<const char*> taps;  // labels, in order
    const char* printed;
};

const ChoiceCase kChoiceCases[] = {
    {"an action prints its title", "menu_with_actions", {"Menu Action 0"}, "Menu Action 0 Tapped\n"},
    {"a submenu action prints its title", "menu_with_actions", {"Menu Title", "Menu Action 2"}, "Menu Action 2 Tapped\n"},
    {"a command prints nothing", "menu_with_commands", {"Menu Command 3"}, ""},
};

class MenuChoices : public CatalogueTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MenuChoices, PrintWhatTheyDo) {
    const ChoiceCase& c = GetParam();
    ScreensMenuScreen s;
    // Opens the menu before the capture starts, so that only what the choices print is compared.
    ASSERT_TRUE(s.harness.tap(host::ElementQuery::withIdentifier(c.button)));
    EXPECT_FALSE(s.screen->presentedViewController());
    ::testing::internal::CaptureStdout();
    for (const char* label : c.taps) {
        std::string error;
        // A failed tap is noted without leaving the test. Returning from here would skip the call
        // that ends the capture, and later output would be swallowed.
        EXPECT_TRUE(s.harness.tap(host::ElementQuery::withLabel(label), &error)) << error;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuChoices, ::testing::ValuesIn(kChoiceCases), test_support::NameFromWhat());

TEST_F(CatalogueTest, CommandsReachTheScreenAndDisabledActionsDoNothing) {
    ScreensMenuScreen s;
    UIButton* commands = s.button(1);
    Ref<UIMenu> menu = ref_cast<UIMenu>(objc::send(commands, UIButton::sel::menu));
    Ref<NSArray> entries = menu->children();
    // Sends each command from the button, where a touch would start it, and expects it to find a
    // handler among the responders above. The choice test cannot show this, as a command prints
    // nothing either way.
    for (UICommand* command : entries->of<UICommand>())
        EXPECT_TRUE(objc::send(command, UICommand::sel::_performFromResponder, static_cast<UIResponder*>(commands)))
            << objc::sel_getName(command->action()) << " is performed by the screen";
    Ref<UIMenu> actions = ref_cast<UIMenu>(objc::send(s.button(0), UIButton::sel::menu));
    // Place 6 is the disabled entry in the first menu: five entries with images or states come
    // first, then the destructive one at 5. Adding an entry before it means changing this number.
    auto* disabled = actions->children()->at<UIAction>(6);
    ::testing::internal::CaptureStdout();
    // Performs the action directly, past the menu's own handling of taps, so it is the action that
    // has to refuse and not only the list on screen.
    disabled->performWithSender(s.button(0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(CatalogueTest, TheModalRowPresentsAnotherDropDownScreen) {
    ScreensMenuScreen s;
    ASSERT_TRUE(s.harness.tap(host::ElementQuery::withIdentifier("menu_in_modal_view")));
    s.harness.runFor(1);
    // The copy is looked for on the navigation controller and not on the screen that asked for it,
    // as the container is the one that holds the presentation.
    auto* copy = objc::dyn<DropDownMenuViewController>(s.nav->presentedViewController());
    ASSERT_TRUE(copy) << "presented over the screen";
    EXPECT_NE(copy, s.screen.get());
    EXPECT_FALSE(objc::send(s.button(2), UIControl::sel::_hasActiveMenuPresentation)) << "no menu opens";
    // A cell keeps working after the screen that configured it is gone.
    Weak<DropDownMenuViewController> gone;
    {
        // Reloading makes this second screen set up its rows, with whatever handlers their buttons
        // need. When the block ends its only visible reference goes, and the weak pointer must
        // then be empty, which fails if a cell or handler holds the screen strongly.
        Ref<DropDownMenuViewController> temporary = DropDownMenuViewController::new_();
        gone = temporary.get();
        temporary->tableView()->reloadData();
    }
    EXPECT_FALSE(gone.lock());
}

// Pickers -------------------------------------------------------------------------------------------

struct PickerScreen {
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone 14")};
    Ref<PickerViewController> screen = PickerViewController::new_();
    PickerScreen() {
        harness.showViewController(screen);
        harness.runFor(0.5);
    }
};

struct RowCase {
    const char* what;
    size_t picker;
    long row;
    const char* content;
};

// Gives a colour a readable name for the expected strings. No colour at all is "none", and a
// colour outside this list is "other", as with the plain titles of the first picker.
std::string screensColourName(UIColor* c) {
    if (!c) return "none";
    for (auto [name, colour] : {std::pair{"red", UIColor::redColor()}, std::pair{"blue", UIColor::blueColor()},
                                std::pair{"green", UIColor::greenColor()}, std::pair{"cyan", UIColor::cyanColor()},
                                std::pair{"purple", UIColor::purpleColor()}, std::pair{"magenta", UIColor::magentaColor()}})
        if (c->isEqual(colour)) return name;
    return "other";
}

// What a picker shows for a row: a label's text and colours, an attributed title's, a symbol.
std::string rowContent(UIView* view) {
    if (!view) return "nothing";
    UILabel* label = findView<UILabel>(view);
    std::string s;
    if (label && label->attributedText() && label->attributedText()->length()) {
        Ref<NSAttributedString> text = label->attributedText();
        // Only the first character's attributes are read, which stand for the whole title as long
        // as a row is styled in one run.
        Ref<NSDictionary> a = text->attributesAtIndex(0);
        s = text->string()->utf8() + " " + screensColourName(a->get<UIColor>(NSForegroundColorAttributeName));
        if (auto* stroke = a->get<NSNumber>(NSStrokeWidthAttributeName)) s += " stroke " + std::to_string(stroke->integerValue());
        if (auto* strike = a->get<UIColor>(NSStrikethroughColorAttributeName)) s += " struck " + screensColourName(strike);
        // Skips alignment and shadow when the row's view is itself a label that is not
        // right-aligned. A right-aligned label, or one inside a container view, is described
        // further, and a shadow is added only when it has a colour.
        if (view != label || label->textAlignment() == NSTextAlignmentRight) {
            if (label->textAlignment() == NSTextAlignmentRight) s += " right";
            Ref<UIColor> shadow = objc::send(label, UILabel::sel::shadowColor);
            if (shadow) s += " shadow " + screensColourName(shadow);
        }
    }
    // Added for any row with an image view, after the text, so a symbol row reads "Listen green
    // [flame.fill]".
    if (UIImageView* image = findView<UIImageView>(view); image && image->image()) s += " [" + image->image()->symbolName() + "]";
    return s;
}

// For each styled picker the rows tried are the one selected at first and its two neighbours: 17
// with 16 and 18, and 26 with 25 and 27. In every group the colours run blue, green, red.
const RowCase kRowCases[] = {
    {"titles", 0, 10, "Create other"},
    {"attributed row 16", 1, 16, "Drink blue stroke 6 struck purple"},
    {"attributed row 18", 1, 18, "Edit red stroke 6 struck purple"},
    {"attributed row 17", 1, 17, "Eat green stroke 6 struck purple"},
    {"labels row 26", 2, 26, "Listen green right shadow purple"},
    {"labels row 25", 2, 25, "Lie blue right shadow magenta"},
    {"labels row 27", 2, 27, "Paint red right shadow cyan"},
    {"symbols row 26", 3, 26, "Listen green [flame.fill]"},
    {"symbols row 25", 3, 25, "Lie blue [flame]"},
    {"symbols row 27", 3, 27, "Paint red [drop]"},
};

class PickerRows : public CatalogueTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(PickerRows, ContentAndAttributes) {
    const RowCase& c = GetParam();
    PickerScreen s;
    UIPickerView* picker = s.screen->picker(c.picker);
    // The string holds text, colours and symbol together, so one comparison catches a change in
    // any of them, and the failure message shows the row as it was found.
    EXPECT_EQ(rowContent(picker->viewForRow(c.row, 0)), c.content);
}

INSTANTIATE_TEST_SUITE_P(Table, PickerRows, ::testing::ValuesIn(kRowCases), test_support::NameFromWhat());

// The third picker's labels draw their shadows (the label's default offset, one point up): the
// selected "Listen" in green over a purple shadow.
TEST_F(CatalogueTest, TheLabelPickersRowsDrawTheirShadows) {
    PickerScreen s;
    // Looks inside the third picker only, since the fourth one shows the same verb and would also
    // match.
    UILabel* listen = findLabel(s.screen->picker(2), "Listen");
    ASSERT_TRUE(listen);
    EXPECT_GT(pixelsNear(s.harness, listen, 0, 255, 0), 20) << "the text";
    EXPECT_GT(pixelsNear(s.harness, listen, 128, 0, 128), 20) << "its shadow";
    objc::send(listen, UILabel::sel::setShadowColor, static_cast<UIColor*>(nullptr));
    // Proves that the purple counted before came from the shadow alone. Any purple left now would
    // belong to something else near the label, and the earlier check would have been worthless.
    EXPECT_EQ(pixelsNear(s.harness, listen, 128, 0, 128), 0) << "no shadow without a shadow colour";
}

TEST_F(CatalogueTest, FourPickersOfFiftyTwoVerbsInAColumn) {
    PickerScreen s;
    CGRect view = s.screen->view()->bounds();
    // The rows selected when the screen opens, one for each picker from the top. The last two
    // start on the same row.
    const long selected[] = {10, 17, 26, 26};
    CGFloat top = 40;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        UIPickerView* picker = s.screen->picker(i);
        EXPECT_EQ(picker->numberOfComponents(), 1);
        EXPECT_EQ(picker->numberOfRowsInComponent(0), 52);
        EXPECT_EQ(picker->selectedRowInComponent(0), selected[i]);
        // Each picker takes a fifth of the view's height and keeps 20 points free on both sides.
        // For a view of 390 by 844 that is 350 by 168.8, with tops at 40, 208.8, 377.6 and 546.4.
        EXPECT_EQ(text(picker->frame()), text(CGRectMake(20, top, view.size.width - 40, view.size.height * 0.2)));
        top += view.size.height * 0.2;
    }
    EXPECT_EQ(PickerViewController::pickerTitles()[10], "Create");
    EXPECT_EQ(PickerViewController::pickerTitles()[48], "Write") << "before Whistle";
}

TEST_F(CatalogueTest, TheDatePickerCountsDownInFiveMinuteSteps) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<DatePickerViewController> screen = DatePickerViewController::new_();
    harness.showViewController(screen);
    harness.runFor(0.5);
    UIDatePicker* picker = screen->datePicker();
    EXPECT_EQ(objc::send(picker, UIDatePicker::sel::datePickerMode), long(UIDatePickerModeCountDownTimer));
    EXPECT_EQ(objc::send(picker, UIDatePicker::sel::minuteInterval), 5);
    CGRect view = screen->view()->bounds(), f = picker->frame();
    // Size and centre are compared within a hundredth of a point, as they result from proportions:
    // 0.66 of a 390-point width is 257.4.
    EXPECT_NEAR(f.size.width, view.size.width * 0.66, 0.01);
    EXPECT_NEAR(f.size.height, view.size.height * 0.5, 0.01);
    EXPECT_NEAR(CGRectGetMidX(f), CGRectGetMidX(view), 0.01);
    EXPECT_NEAR(CGRectGetMidY(f), CGRectGetMidY(view), 0.01);
    UIPickerView* wheels = findView<UIPickerView>(picker);
    ASSERT_TRUE(wheels);
    EXPECT_EQ(wheels->numberOfComponents(), 2) << "hours and minutes";
    // The minutes wheel has one row per step, so 60 / 5 = 12. This shows that the interval reached
    // the wheels and was not only stored on the picker.
    EXPECT_EQ(wheels->numberOfRowsInComponent(1), 12) << "0 to 55 in steps of 5";
}

}  // namespace
