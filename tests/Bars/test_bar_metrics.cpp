// Bar heights and the frames and safe areas of the content under them: a navigation controller with a
// standard bar, large titles, a prompt, a search controller and a toolbar; a tab bar controller; the
// compact height of a phone turned on its side.
#include "BarsTestSupport.h"

#include <functional>

#include "Host/ScreenRotation.h"
#include "support/TestNames.h"

using bars_test::text;

namespace {

// The switches that one row of the table turns on; the defaults describe a plain bar with
// full-screen content that has not been scrolled. BarMetrics reads them while it builds the
// controllers. Rows name only the fields they change, by designated initializers, and C++ takes
// those in declaration order only: moving `scrolled` above `search`, say, would stop the row that
// sets both from compiling.
struct Setup {
    bool largeTitles = false;
    long largeTitleMode = UINavigationItemLargeTitleDisplayModeAutomatic;
    bool prompt = false, search = false, searchHidesWhenScrolling = false, scrolled = false, toolbar = false;
    // Held as an unsigned long because it goes as it is to setEdgesForExtendedLayout. With
    // UIRectEdgeAll the content runs under the bars and its safe area grows; an edge left out
    // moves the content's frame instead.
    unsigned long edges = UIRectEdgeAll;
};

// What a row expects. In each row the content's top plus safeTop is the bottom of the navigation
// bar, 47 + barHeight: a large title gives 0 + 143 = 47 + 96, and content kept below the bar gives
// 91 + 0 = 47 + 44. A new row should keep that sum, whichever of the two terms carries it.
struct MetricsCase {
    const char* what;
    Setup setup;
    CGFloat barHeight;
    CGRect content;
    // Insets measured from the content view's own edges, not the screen's. A toolbar adds its 44
    // to the 34 at the bottom, so 78; content that already ends at the toolbar (766 points high)
    // has 0.
    CGFloat safeTop, safeBottom;
};

// iPhone 14: 390 x 844, safe area 47 at the top and 34 at the bottom.
const MetricsCase kCases[] = {
    {"standard bar", {}, 44, {{0, 0}, {390, 844}}, 91, 34},
    {"large title", {.largeTitles = true}, 96, {{0, 0}, {390, 844}}, 143, 34},
    {"large title the screen never shows", {.largeTitles = true, .largeTitleMode = UINavigationItemLargeTitleDisplayModeNever},
     44, {{0, 0}, {390, 844}}, 91, 34},
    {"large title with the content scrolled", {.largeTitles = true, .scrolled = true}, 44, {{0, 0}, {390, 844}}, 91, 34},
    {"prompt above the bar", {.prompt = true}, 74, {{0, 0}, {390, 844}}, 121, 34},
    {"search bar kept while scrolling", {.search = true}, 96, {{0, 0}, {390, 844}}, 143, 34},
    {"large title with a search bar", {.largeTitles = true, .search = true}, 148, {{0, 0}, {390, 844}}, 195, 34},
    {"search bar that hides with the content scrolled", {.search = true, .searchHidesWhenScrolling = true, .scrolled = true},
     44, {{0, 0}, {390, 844}}, 91, 34},
    {"content kept below the bar", {.edges = UIRectEdgeNone}, 44, {{0, 91}, {390, 753}}, 0, 34},
    {"toolbar", {.toolbar = true}, 44, {{0, 0}, {390, 844}}, 91, 78},
    {"toolbar with the content kept above it", {.toolbar = true, .edges = UIRectEdgeTop}, 44, {{0, 0}, {390, 766}}, 91, 0},
};

class BarMetrics : public ::testing::TestWithParam<MetricsCase> {};

// Builds one row's controllers, shows them and compares the bar's frame, the content's frame and
// its safe area. Everything but the scrolling is set before showViewController, so the first
// layout already sees the row's edges, title mode, prompt, search and toolbar.
TEST_P(BarMetrics, BarHeightContentFrameAndSafeArea) {
    const MetricsCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsScrollVC> content = BarsScrollVC::make();
    content->setTitle("Title"_ns);
    objc::send(content.get(), UIViewController::sel::setEdgesForExtendedLayout, c.setup.edges);
    Ref<UINavigationItem> item = content->navigationItem();
    item->setLargeTitleDisplayMode(c.setup.largeTitleMode);
    if (c.setup.prompt) item->setPrompt("Prompt"_ns);
    // Declared outside the condition because the end of the test asks it for its search bar; it
    // stays null in rows without a search.
    Ref<UISearchController> search;
    if (c.setup.search) {
        search = UISearchController::controllerWithResults(nullptr);
        item->setSearchController(search);
        // With false the search row stays, so a plain bar expects 44 + 52 = 96. With true and
        // scrolled content the 52 points fold away and the row expects 44.
        item->setHidesSearchBarWhenScrolling(c.setup.searchHidesWhenScrolling);
    }
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    nav->navigationBar()->setPrefersLargeTitles(c.setup.largeTitles);
    if (c.setup.toolbar) {
        objc::send(content.get(), UIViewController::sel::setToolbarItems,
                   NSArray::of(UIBarButtonItem::itemWithTitle("Item"_ns, UIBarButtonItemStylePlain, nullptr, nullptr)));
        nav->setToolbarHidden(false);
    }
    screen.showViewController(nav);
    // Scrolling comes once the content is on the screen. 600 points is far past the 52 that a
    // large title or a search row adds, so the rows that scroll expect the bar folded to 44.
    if (c.setup.scrolled) {
        objc::send(content->scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, 600));
        nav->view()->setNeedsLayout();  // the navigation controller reads the content's edge at its layout
        screen.layout();
    }
    UINavigationBar* bar = nav->navigationBar();
    EXPECT_EQ(text(bar->frame()), text(CGRectMake(0, 47, 390, c.barHeight)));
    EXPECT_EQ(text(content->view()->frame()), text(c.content));
    UIEdgeInsets safe = content->view()->safeAreaInsets();
    EXPECT_EQ(safe.top, c.safeTop);
    EXPECT_EQ(safe.bottom, c.safeBottom);
    if (c.setup.toolbar) {
        // The toolbar's frame stops above the bottom safe area: 844 - 34 - 44 = 766, and it ends
        // at 810.
        EXPECT_EQ(text(nav->toolbar()->frame()), text(CGRectMake(0, 766, 390, 44)));
        EXPECT_EQ(nav->toolbar()->superview(), nav->view()) << "the toolbar is a real subview";
        EXPECT_EQ(nav->toolbar()->items()->count(), 1u) << "it shows the top controller's toolbar items";
    }
    // True only where the row expects room for the search bar: 96 > 44 with a search alone, 148 >
    // 96 with a large title too. The row whose search bar hides has 44 > 44, which is false, so
    // where its search bar sits is not checked.
    if (c.setup.search && c.barHeight > 44 + (c.setup.largeTitles ? 52 : 0)) {
        Ref<UISearchBar> searchBar = search->searchBar();
        EXPECT_EQ(searchBar->superview(), static_cast<UIView*>(bar)) << "the search bar shows in the navigation bar";
        // The search bar is the lowest row of the navigation bar and 52 points high, so it starts
        // at 96 - 52 = 44, or at 148 - 52 = 96 below a large title.
        EXPECT_EQ(searchBar->frame().origin.y, c.barHeight - 52);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BarMetrics, ::testing::ValuesIn(kCases), test_support::NameFromWhat());

// Nests a navigation controller in a tab bar controller and checks that both bars reach the
// innermost content's safe area, while the views between keep the full screen.
TEST(TabBarMetrics, TheTabBarSitsOnTheBottomSafeAreaAndTheContentReachesUnderIt) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsScrollVC> first = BarsScrollVC::make();
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(first.get()));
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(nav, UIViewController::new_()));
    screen.showViewController(tabs);
    UITabBar* bar = tabs->tabBar();
    EXPECT_EQ(text(bar->frame()), text(CGRectMake(0, 761, 390, 83))) << "49 points over the 34 of the home indicator";
    EXPECT_EQ(bar->superview(), tabs->view());
    EXPECT_EQ(text(nav->view()->frame()), text(CGRectMake(0, 0, 390, 844)));
    EXPECT_EQ(text(nav->navigationBar()->frame()), text(CGRectMake(0, 47, 390, 44)));
    // 83 is the tab bar's whole height, which already holds the 34 of the bottom safe area; the
    // two must not be added up.
    EXPECT_EQ(first->view()->safeAreaInsets().bottom, 83) << "the content's safe area ends at the tab bar";
    EXPECT_EQ(first->view()->safeAreaInsets().top, 91);
}

// The counterpart of the test above: without extended edges the view itself ends at 844 - 83 =
// 761, so nothing of the tab bar is left to inset and the bottom is 0. No navigation controller is
// involved, so the top stays at 0.
TEST(TabBarMetrics, ContentKeptAboveTheTabBarEndsAtIt) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<UIViewController> first = UIViewController::new_();
    objc::send(first.get(), UIViewController::sel::setEdgesForExtendedLayout, static_cast<unsigned long>(UIRectEdgeNone));
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(first));
    screen.showViewController(tabs);
    EXPECT_EQ(text(first->view()->frame()), text(CGRectMake(0, 0, 390, 761)));
    EXPECT_EQ(first->view()->safeAreaInsets().bottom, 0);
}

// Measures the bar upright first, then turns the same controllers, so it covers the change from 44
// to 32 and not just a start in landscape. The heights are read after a layout pass.
TEST(CompactHeight, BarsTakeTheirCompactHeightsOnAPhoneTurnedOnItsSide) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<UIViewController> content = UIViewController::new_();
    objc::send(content.get(), UIViewController::sel::setToolbarItems,
                   NSArray::of(UIBarButtonItem::itemWithTitle("Item"_ns, UIBarButtonItemStylePlain, nullptr, nullptr)));
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 content.get());
    nav->setToolbarHidden(false);
    Ref<UINavigationBarAppearance> compact = UINavigationBarAppearance::new_();
    // Red marks this appearance: the test recognises it by its background colour once the phone is
    // turned.
    compact->setBackgroundColor(UIColor::redColor());
    nav->navigationBar()->setCompactAppearance(compact);
    screen.showViewController(nav);
    EXPECT_EQ(nav->navigationBar()->frame().size.height, 44);
    screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    screen.layout();
    UINavigationBar* bar = nav->navigationBar();
    EXPECT_EQ(bar->frame().size.height, 32);
    EXPECT_EQ(nav->toolbar()->frame().size.height, 32);
    Ref<UINavigationBarAppearance> inForce = objc::send(bar, UINavigationBar::sel::_effectiveAppearance);
    Ref<UIColor> background = objc::send(inForce.get(), UIBarAppearance::sel::backgroundColor);
    // The colour is tested for null first, since an appearance with no background colour of its
    // own answers none; the expectation then fails instead of calling isEqual on null.
    EXPECT_TRUE(background && background->isEqual(UIColor::redColor())) << "the compact appearance is in force in compact height";
}

// A search bar in the navigation bar keeps its field and scope bar inside the sides of the safe area
// (the sensor housing on its side), while its background spans the bar; in a window 320 points wide
// the field keeps its own margins.
struct SearchFieldCase {
    const char* what;
    bool onItsSide;
    CGSize scene;  // a size the window scene takes ({0, 0}: the device's)
    CGFloat left, right;  // the field's edges in the window
};

// The field keeps 8 points inside the safe area on both sides. Upright that is 8 and 390 - 8 =
// 382. On its side the window is 844 wide with 47 taken at each end: 47 + 8 = 55 and 844 - 47 - 8
// = 789. At 320 points it is 8 and 312.
const SearchFieldCase kSearchFields[] = {
    {"upright", false, {0, 0}, 8, 382},
    {"on its side", true, {0, 0}, 55, 789},
    {"window 320 points wide", false, {320, 568}, 8, 312},
};

class SearchFieldSides : public ::testing::TestWithParam<SearchFieldCase> {};

TEST_P(SearchFieldSides, FieldAndScopeBarKeepInsideTheSafeArea) {
    const SearchFieldCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    // The orientation or size is set before anything is shown, so the bars are first laid out at
    // their final width.
    if (c.onItsSide) screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    // A width of 0 leaves the device's own size. The resize answers an empty string when it
    // succeeds; any other text ends the test here.
    if (c.scene.width > 0) {
        ASSERT_EQ(host::resizeWindowScene(c.scene), "");
    }
    Ref<BarsScrollVC> content = BarsScrollVC::make();
    Ref<UISearchController> search = UISearchController::controllerWithResults(nullptr);
    Ref<UISearchBar> searchBar = search->searchBar();
    objc::send(searchBar.get(), UISearchBar::sel::setScopeButtonTitles, NSArray::of("One"_ns, "Two"_ns));
    objc::send(searchBar.get(), UISearchBar::sel::setShowsScopeBar, true);
    content->navigationItem()->setSearchController(search);
    content->navigationItem()->setHidesSearchBarWhenScrolling(false);
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    screen.showViewController(nav);
    screen.layout();
    ASSERT_EQ(searchBar->superview(), static_cast<UIView*>(nav->navigationBar()));
    CGRect bar = bars_test::windowFrame(searchBar);
    EXPECT_EQ(bar.origin.x, 0) << "the search bar spans the navigation bar";
    // Compared with the window's own width, not a constant, because the rows use windows of
    // different widths. The side margins thus belong inside the search bar, which itself is not
    // inset.
    EXPECT_EQ(bar.size.width, screen.window()->bounds().size.width);
    UIView* field = objc::send(searchBar.get(), UISearchBar::sel::searchTextField);
    ASSERT_TRUE(field);
    CGRect f = bars_test::windowFrame(field);
    EXPECT_EQ(f.origin.x, c.left);
    EXPECT_EQ(CGRectGetMaxX(f), c.right);
    Ref<NSArray> scopes = objc::send(searchBar.get(), UISearchBar::sel::_scopeButtons);
    // The count is settled before the first and last buttons are used: the left edge of the one
    // and the right edge of the other stand for the sides of the scope bar.
    ASSERT_TRUE(scopes && scopes->count() == 2);
    EXPECT_EQ(bars_test::windowFrame(static_cast<UIView*>(scopes->firstObject())).origin.x, c.left) << "the scope bar too";
    EXPECT_EQ(CGRectGetMaxX(bars_test::windowFrame(static_cast<UIView*>(scopes->lastObject()))), c.right);
}

INSTANTIATE_TEST_SUITE_P(Table, SearchFieldSides, ::testing::ValuesIn(kSearchFields), test_support::NameFromWhat());

// A bar keeps its background behind its other parts, yet a settled bar is not laid out again: putting
// the background back where it already is would move its layer, mark the bar for layout and lay it out
// on every pass. A view the app puts under the background goes above it on the bar's next layout, and
// the bar settles after that one move.
struct SettlingCase {
    const char* what;
    // Shows a navigation controller (or a tab bar controller holding one) on the screen; answers the bar.
    std::function<UIView*(host::ScreenHarness&, std::vector<Ref<NSObject>>& keep)> show;
};

// The caller owns the result. The rows below put it in `keep`, since their local references end
// when `show` returns.
Ref<UINavigationController> navigationFor(UIViewController* root) {
    return objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, root);
}

// Each row answers a plain pointer to its bar, so it must also push the controllers behind that
// bar into `keep`, or nothing in the row would hold them after it returns.
const SettlingCase kSettling[] = {
    {"navigation bar",
     [](host::ScreenHarness& screen, std::vector<Ref<NSObject>>& keep) -> UIView* {
         Ref<UIViewController> content = UIViewController::new_();
         content->setTitle("Title"_ns);
         Ref<UINavigationController> nav = navigationFor(content);
         keep.push_back(nav);
         screen.showViewController(nav);
         return nav->navigationBar();
     }},
    {"toolbar",
     [](host::ScreenHarness& screen, std::vector<Ref<NSObject>>& keep) -> UIView* {
         Ref<UIViewController> content = UIViewController::new_();
         objc::send(content.get(), UIViewController::sel::setToolbarItems,
                    NSArray::of(UIBarButtonItem::itemWithTitle("Item"_ns, UIBarButtonItemStylePlain, nullptr, nullptr)));
         Ref<UINavigationController> nav = navigationFor(content);
         nav->setToolbarHidden(false);
         keep.push_back(nav);
         screen.showViewController(nav);
         return nav->toolbar();
     }},
    {"search bar",
     [](host::ScreenHarness& screen, std::vector<Ref<NSObject>>& keep) -> UIView* {
         Ref<BarsScrollVC> content = BarsScrollVC::make();
         Ref<UISearchController> search = UISearchController::controllerWithResults(nullptr);
         content->navigationItem()->setSearchController(search);
         // The search bar has to be in the navigation bar without any scrolling, because the test
         // asserts that the bar it gets is in a window.
         content->navigationItem()->setHidesSearchBarWhenScrolling(false);
         Ref<UINavigationController> nav = navigationFor(content);
         keep.push_back(nav);
         keep.push_back(search);
         screen.showViewController(nav);
         Ref<UISearchBar> bar = search->searchBar();
         return bar.get();  // the search controller holds it
     }},
    {"tab bar",
     [](host::ScreenHarness& screen, std::vector<Ref<NSObject>>& keep) -> UIView* {
         Ref<UITabBarController> tabs = UITabBarController::new_();
         tabs->setViewControllers(NSArray::of(UIViewController::new_(), UIViewController::new_()));
         keep.push_back(tabs);
         screen.showViewController(tabs);
         return tabs->tabBar();
     }},
};

class BarSettling : public ::testing::TestWithParam<SettlingCase> {};

// Runs in two halves: a bar left alone must stay unmarked over repeated passes, then a bar whose
// order was disturbed must repair it and come to rest again.
TEST_P(BarSettling, ABarIsNotMarkedForLayoutByItsOwnLayout) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    // Holds the row's controllers for the whole test. Being declared after `screen`, it is
    // released before the screen goes.
    std::vector<Ref<NSObject>> keep;
    UIView* bar = GetParam().show(screen, keep);
    ASSERT_TRUE(bar);
    screen.layout();
    ASSERT_TRUE(bar->window());
    Ref<NSArray> before = bar->subviews();
    ASSERT_GT(before->count(), 0u);
    // The first subview is the one furthest back, here the background. The `before` array stays in
    // scope and retains it, so the later comparisons by identity have a valid object.
    id background = before->firstObject();
    EXPECT_FALSE(bar->layer()->needsLayout());
    screen.layout();
    // The second pass starts from a settled bar. A layout that moved the background without need
    // would leave the flag set here.
    EXPECT_FALSE(bar->layer()->needsLayout());
    EXPECT_EQ(bar->subviews()->firstObject(), background);

    Ref<UIView> under = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 10, 10));
    // Index 0 puts the new view behind the background, which becomes the second subview until the
    // next layout.
    bar->insertSubviewAtIndex(under, 0);
    bar->setNeedsLayout();
    screen.layout();
    Ref<NSArray> after = bar->subviews();
    EXPECT_EQ(after->firstObject(), background) << "the background goes back under the view put below it";
    Ref<NSArray> sublayers = bar->layer()->sublayers();
    ASSERT_TRUE(sublayers && sublayers->count() > 0);
    // The layer order is checked as well as the view order, since drawing follows the layers: both
    // have to be put right by the same move.
    EXPECT_EQ(sublayers->firstObject(), static_cast<id>(static_cast<UIView*>(background)->layer()));
    // That move marks the bar once more; the next pass settles it.
    screen.layout();
    EXPECT_FALSE(bar->layer()->needsLayout());
}

INSTANTIATE_TEST_SUITE_P(Table, BarSettling, ::testing::ValuesIn(kSettling), test_support::NameFromWhat());

}  // namespace
