// A navigation bar's parts that give way to its content as it scrolls up: the large title's row and a
// search area that hides while scrolling close by the distance scrolled, so the bar's height follows
// the content's offset between its large and its small height and the content stays against the
// bar's bottom until the bar is small. Driven by offsets set in code and by a finger's drag.
#include "BarsTestSupport.h"

#include <functional>

#include "support/TestNames.h"

using bars_test::text;

namespace {

struct CollapseSetup {
    bool search = false, searchHides = false, prompt = false;
    const char* title = "Title";
    CGFloat contentHeight = 3000;
};

struct CollapseCase {
    const char* what;
    CollapseSetup setup;
    CGFloat scrolled;  // from the offset the content rests at below the whole bar
    CGFloat barHeight;
    bool largeTitle;       // the large title shows
    CGFloat searchTop;     // the search bar's top in the bar (-1: no search bar shown)
    bool transparent;      // the bar shows its scroll-edge (transparent) look: the content is against it
};

// iPhone 14: the bar starts under the 47-point status bar.
const CollapseCase kCollapseCases[] = {
    {"large title at rest", {}, 0, 96, true, -1, true},
    {"large title half closed", {}, 26, 70, true, -1, true},
    {"large title closed with the content against the bar", {}, 52, 44, false, -1, true},
    {"large title closed with the content under the bar", {}, 200, 44, false, -1, false},
    {"search bar kept under a closing large title", {.search = true}, 30, 118, true, 66, true},
    {"search bar kept under the small bar", {.search = true}, 300, 96, false, 44, false},
    {"search bar that hides closes before the large title", {.search = true, .searchHides = true}, 30, 118, true, 96, true},
    {"large title closing after the hidden search bar", {.search = true, .searchHides = true}, 80, 68, true, -1, true},
    {"prompt above a closing large title", {.prompt = true}, 26, 100, true, -1, true},
    {"prompt above the small bar", {.prompt = true}, 400, 74, false, -1, false},
    {"empty title at rest", {.title = ""}, 0, 96, true, -1, true},
    {"empty title closed", {.title = ""}, 60, 44, false, -1, false},
};

struct LargeTitleScreen {
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    Ref<BarsScrollVC> content;
    Ref<UISearchController> search;
    Ref<UINavigationController> nav;

    explicit LargeTitleScreen(const CollapseSetup& setup) : content(BarsScrollVC::make(setup.contentHeight)) {
        // Content shorter than the screen still takes a finger's drag, as a table's does.
        objc::send(content->scrollView(), UIScrollView::sel::setAlwaysBounceVertical, true);
        Ref<NSString> title = NSStr(setup.title);
        content->setTitle(title);
        Ref<UINavigationItem> item = content->navigationItem();
        if (setup.prompt) item->setPrompt("Prompt"_ns);
        if (setup.search) {
            search = UISearchController::controllerWithResults(nullptr);
            item->setSearchController(search);
            item->setHidesSearchBarWhenScrolling(setup.searchHides);
        }
        nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                         static_cast<UIViewController*>(content.get()));
        nav->navigationBar()->setPrefersLargeTitles(true);
        screen.showViewController(nav);
        screen.layout();
        scrollView()->setAccessibilityIdentifier("content"_ns);
    }
    UINavigationBar* bar() { return nav->navigationBar(); }
    UIScrollView* scrollView() { return content->scrollView(); }
    CGFloat restingOffset() { return -scrollView()->adjustedContentInset().top; }
    void scrollBy(CGFloat distance, CGFloat from) {
        objc::send(scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, from + distance));
        screen.layout();
    }
};

class LargeTitleCollapse : public ::testing::TestWithParam<CollapseCase> {};

TEST_P(LargeTitleCollapse, TheBarFollowsTheContentsOffset) {
    const CollapseCase& c = GetParam();
    LargeTitleScreen s(c.setup);
    CGFloat rest = s.restingOffset();
    ASSERT_EQ(text(s.bar()->frame()).substr(0, 6), "0 47 3") << "the bar under the status bar";
    s.scrollBy(c.scrolled, rest);
    UINavigationBar* bar = s.bar();
    EXPECT_EQ(text(bar->frame()), text(CGRectMake(0, 47, 390, c.barHeight)));
    EXPECT_EQ(bar->showsLargeTitleValue(), c.largeTitle);
    EXPECT_EQ(objc::send(bar, UINavigationBar::sel::_largeTitleLabel) != nullptr, c.largeTitle);
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->isHidden(), c.largeTitle) << "the title in the bar's row shows once the large title's row has closed";
    // The content's safe area, and with it the resting inset of its scroll view, ends at the bar.
    EXPECT_EQ(s.content->view()->safeAreaInsets().top, 47 + c.barHeight);
    if (c.transparent) {
        // Against the bar: the content's top edge is at the bar's bottom.
        CGPoint offset = s.scrollView()->contentOffset();
        EXPECT_EQ(-offset.y, 47 + c.barHeight) << "the content's top stays against the closing bar";
    }
    EXPECT_EQ(bool(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)), c.transparent);
    if (c.searchTop >= 0) {
        Ref<UISearchBar> searchBar = s.search->searchBar();
        EXPECT_EQ(searchBar->superview(), static_cast<UIView*>(bar));
        EXPECT_EQ(searchBar->frame().origin.y, c.searchTop);
        EXPECT_EQ(CGRectGetMaxY(searchBar->frame()), c.barHeight) << "the search bar ends the bar";
    } else if (s.search) {
        EXPECT_NE(s.search->searchBar()->superview(), static_cast<UIView*>(bar));
    }
    // Back at rest, every part is open again.
    s.scrollBy(0, rest);
    CGFloat expanded = 96 + (c.setup.search ? 52 : 0) + (c.setup.prompt ? 30 : 0);
    EXPECT_EQ(bar->frame().size.height, expanded);
    EXPECT_TRUE(bar->showsLargeTitleValue());
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleCollapse, ::testing::ValuesIn(kCollapseCases), test_support::NameFromWhat());

TEST(LargeTitleCollapse, APushedLargeTitleScreenScrolledBy200PointsShowsTheSmallBar) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<UIViewController> root = UIViewController::new_();
    root->setTitle("Root"_ns);
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, root.get());
    nav->navigationBar()->setPrefersLargeTitles(true);
    screen.showViewController(nav);
    screen.layout();
    Ref<BarsScrollVC> pushed = BarsScrollVC::make(3000);
    pushed->setTitle("Pushed"_ns);
    nav->pushViewController(pushed.get(), false);
    screen.runFor(0.5);
    screen.layout();
    UINavigationBar* bar = nav->navigationBar();
    ASSERT_EQ(bar->frame().size.height, 96) << "the pushed screen opens with its large title";
    UIScrollView* scroll = pushed->scrollView();
    CGFloat rest = scroll->contentOffset().y;
    ASSERT_EQ(rest, -143);
    objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(0, rest + 200));
    screen.layout();
    EXPECT_EQ(text(bar->frame()), text(CGRectMake(0, 47, 390, 44)));
    EXPECT_FALSE(objc::send(bar, UINavigationBar::sel::_largeTitleLabel));
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->isHidden());
    EXPECT_EQ(std::string(title->text()->utf8()), "Pushed");
    UIButton* back = objc::send(bar, UINavigationBar::sel::_backButton);
    ASSERT_TRUE(back) << "the back button in the small bar's row";
    EXPECT_LT(CGRectGetMaxY(back->frame()), 44.5);
    EXPECT_EQ(pushed->view()->safeAreaInsets().top, 91);
    EXPECT_FALSE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "content under the bar: the bar's material";
}

// A finger pushes the content up 400 points and lifts (at speed, or after holding still). Content
// long enough to hold the bar closed rests scrolled under the small bar, which shows its title in
// its row. Content shorter than the screen springs back under the whole bar: every part of the bar
// opens again and the large title shows in full, as before the drag.
struct LiftCase {
    const char* what;
    CollapseSetup setup;
    bool held;            // the finger holds still at the end before it lifts (no speed)
    CGFloat barHeight;    // once the finger has lifted
    bool largeTitle;
};

const LiftCase kLiftCases[] = {
    {"short content flicked springs back", {.contentHeight = 300}, false, 96, true},
    {"short content held springs back", {.contentHeight = 300}, true, 96, true},
    {"short content springs back under a search bar that hides", {.search = true, .searchHides = true, .contentHeight = 300}, false, 148, true},
    {"long content flicked stays under the small bar", {}, false, 44, false},
    {"long content held stays under the small bar", {}, true, 44, false},
};

class LargeTitleLift : public ::testing::TestWithParam<LiftCase> {};

TEST_P(LargeTitleLift, TheContentRestsWhereTheBarFollowsIt) {
    const LiftCase& c = GetParam();
    LargeTitleScreen s(c.setup);
    std::function<void()> hold;
    if (c.held) hold = [&s] { s.screen.runFor(0.5); };
    s.screen.window()->dragFromPoint(CGPointMake(195, 600), CGPointMake(195, 200), 15, hold);
    s.screen.runFor(3);
    s.screen.layout();
    UINavigationBar* bar = s.bar();
    EXPECT_EQ(text(bar->frame()), text(CGRectMake(0, 47, 390, c.barHeight)));
    EXPECT_EQ(bar->showsLargeTitleValue(), c.largeTitle);
    UILabel* large = objc::send(bar, UINavigationBar::sel::_largeTitleLabel);
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->isHidden(), c.largeTitle) << "one title shows: the small one once the large title's row has closed";
    EXPECT_EQ(s.content->view()->safeAreaInsets().top, 47 + c.barHeight);
    CGFloat offset = s.scrollView()->contentOffset().y;
    if (c.largeTitle) {
        ASSERT_TRUE(large);
        EXPECT_EQ(large->alpha(), 1) << "the large title in full";
        EXPECT_EQ(offset, -(47 + c.barHeight)) << "the content back against the whole bar";
    } else {
        EXPECT_FALSE(large);
        EXPECT_GT(offset, -(47 + c.barHeight)) << "the content scrolled under the small bar";
        if (c.held) {
            EXPECT_EQ(offset, -143 + 400) << "the content followed the finger one to one as the bar closed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleLift, ::testing::ValuesIn(kLiftCases), test_support::NameFromWhat());

// A finger that lifts without speed with a part of the bar between open and closed: the part settles
// to the nearer state, the content moving with it. A search area that hides while scrolling closes
// first (52 points), then the large title's row (52). Content that cannot go far enough for the row to
// close (here 40 points past its rest) opens it.
struct SettleCase {
    const char* what;
    CollapseSetup setup;
    CGFloat finger;     // points up
    CGFloat barHeight;  // at rest
    CGFloat scrolled;   // at rest, from the offset the content rests at below the whole bar
};

const SettleCase kSettleCases[] = {
    {"search area 20 closed opens", {.search = true, .searchHides = true}, 20, 148, 0},
    {"search area 40 closed closes", {.search = true, .searchHides = true}, 40, 96, 52},
    {"title row 18 closed after the search area opens", {.search = true, .searchHides = true}, 70, 96, 52},
    {"title row 38 closed after the search area closes", {.search = true, .searchHides = true}, 90, 44, 104},
    {"title row that cannot close opens", {.contentHeight = 707}, 60, 96, 0},
};

class LargeTitleSettle : public ::testing::TestWithParam<SettleCase> {};

TEST_P(LargeTitleSettle, ThePartLeftBetweenSettlesToTheNearerState) {
    const SettleCase& c = GetParam();
    LargeTitleScreen s(c.setup);
    CGFloat expanded = s.bar()->frame().size.height;
    s.screen.window()->dragFromPoint(CGPointMake(195, 600), CGPointMake(195, 600 - c.finger), 15, [&s] { s.screen.runFor(0.5); });
    s.screen.runFor(1);
    s.screen.layout();
    EXPECT_EQ(s.bar()->frame().size.height, c.barHeight);
    EXPECT_EQ(s.scrollView()->contentOffset().y, -(47 + expanded) + c.scrolled) << "the content against the bar";
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTitleSettle, ::testing::ValuesIn(kSettleCases), test_support::NameFromWhat());

// A title wider than the bar: the large title keeps to one line inside the bar's margins and the bar
// keeps its heights.
TEST(LargeTitleCollapse, AVeryLongTitleStaysOnOneLineInsideTheBar) {
    LargeTitleScreen s(CollapseSetup{.title = "A very long title that no phone could ever show on one line of large type"});
    UINavigationBar* bar = s.bar();
    EXPECT_EQ(bar->frame().size.height, 96);
    UILabel* large = objc::send(bar, UINavigationBar::sel::_largeTitleLabel);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->numberOfLines(), 1);
    EXPECT_GE(large->frame().origin.x, 16);
    EXPECT_LE(CGRectGetMaxX(large->frame()), 390 - 16);
    EXPECT_LE(CGRectGetMaxY(large->frame()), 96);
    s.scrollBy(100, s.restingOffset());
    EXPECT_EQ(bar->frame().size.height, 44);
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    EXPECT_LE(CGRectGetMaxX(title->frame()), 390 - 8) << "the small title keeps to the bar's row";
}

// A finger drags the content up: the bar closes under the finger, and opens again when the finger
// brings the content back down.
TEST(LargeTitleCollapse, AFingersDragClosesAndOpensTheLargeTitle) {
    LargeTitleScreen s(CollapseSetup{});
    UINavigationBar* bar = s.bar();
    ASSERT_EQ(bar->frame().size.height, 96);
    std::string error;
    auto content = host::ElementQuery::withIdentifier("content");
    ASSERT_TRUE(s.screen.swipe(content, CGVector{0, -20}, &error)) << error;
    CGFloat height = bar->frame().size.height;
    EXPECT_LT(height, 96) << "the large title's row closes under the finger";
    EXPECT_GE(height, 44);
    EXPECT_EQ(s.content->view()->safeAreaInsets().top, 47 + height);
    ASSERT_TRUE(s.screen.swipe(content, CGVector{0, -300}, &error)) << error;
    EXPECT_EQ(bar->frame().size.height, 44);
    ASSERT_TRUE(s.screen.swipe(content, CGVector{0, 400}, &error)) << error;
    ASSERT_TRUE(s.screen.swipe(content, CGVector{0, 400}, &error)) << error;
    s.screen.runFor(1);
    s.screen.layout();
    EXPECT_EQ(bar->frame().size.height, 96) << "brought back to the top, the large title opens again";
    EXPECT_EQ(s.scrollView()->contentOffset().y, -143);
}

}  // namespace
