// The bar screens' bars: the bar button items of each screen in order with the initialiser that made
// each, the toolbars' gaps, the tab items, the content frames of the tab bar screen's tabs and its
// floating child, appearances before, during and after a screen, the alert that dims the bars, and
// the two appearance proxies.
#include "BarScreensTestSupport.h"

#include "Bars/KZTBarButtonItemAppearanceManager.h"
#include "Bars/KZTTabBarItemAppearanceManager.h"
#include <cmath>

#include "Bars/AlertAndBarItemsViewController.h"
#include "Bars/NavigationBarAppearanceViewController.h"
#include "Bars/TabBarAppearanceViewController.h"
#include "Bars/TabBarController.h"
#include "Foundation/NSAttributedString.h"
#include "UIKit/UIAlertController.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UIToolbar.h"
#include "support/TestNames.h"

using namespace test_support;
using namespace bar_screens_test;

namespace {

// The screen a menu item opened (the menu's navigation controller's top, or what it presented).
struct OpenedScreen : CatalogueTest {
    // Both fields outlive single steps of a test. The catalogue shows the screen, so open() and
    // TearDown() clear `screen` before they drop `shown`.
    std::unique_ptr<ShownCatalogue> shown;
    Ref<UIViewController> screen;
    // Builds a fresh catalogue, then opens the menu entry with this title, so a test may call it
    // repeatedly. The initialisers are recorded first because a name is noted while an item is
    // being initialised: an item made earlier would read `<?>` in describe(). The name is noted
    // before the platform's body runs and is not overwritten, so an initialiser that calls another
    // recorded one keeps the outer name.
    void open(const std::string& title) {
        recordBarButtonItemInitialisers();
        screen = nullptr;
        // This has to be a step of its own: assigning the result of make_unique alone would
        // construct the new catalogue while the old one still existed.
        shown.reset();  // one catalogue on the screen at a time
        shown = std::make_unique<ShownCatalogue>("iPhone 14");
        shown->open(title);
        // Gives the opening transition time to run, since the tests read frames and bar contents
        // straight after open().
        shown->harness.runFor(0.5);
        screen = shown->topOfMenuNavigation();
    }
    // Releases the screen, then the catalogue, and leaves the base fixture's teardown for last, so
    // neither outlives what the base class tears down.
    void TearDown() override {
        screen = nullptr;
        shown.reset();
        CatalogueTest::TearDown();
    }
    // Dereferences `shown`, so a catalogue must have been made before, by open() or by the test
    // itself.
    UINavigationController* navigation() { return shown->menuNavigation(); }
};

// The toolbar a screen shows: its navigation controller's, or the one in its view.
UIToolbar* toolbarOf(UIViewController* screen) {
    // The screen's own view is searched first, so a toolbar placed there wins over the navigation
    // controller's. The fallback returns the controller's toolbar even while it is hidden; a
    // caller that cares has to check isHidden().
    if (UIToolbar* own = findView<UIToolbar>(screen->view())) return own;
    UINavigationController* nav = screen->navigationController();
    return nav ? nav->toolbar() : nullptr;
}

// One screen and the exact text describeAll() must give for its three groups of items, in array
// order. An empty string stands for a nil array as well as for an empty one, because describeAll()
// gives "" for both.
struct ItemsCase {
    const char* what;
    const char* menuTitle;
    const char* left;
    const char* right;
    const char* toolbar;
};

// How a row reads: an item with the title "Globe" and the symbol image "globe" gives
// "Globe[globe]", then its initialiser in angle brackets. An item without a title starts at the
// bracket, as "[trash.fill]". A fixed space adds its width cut to a whole number, "fixed 100", and
// a done style adds "(done)" before the initialiser.
const ItemsCase kItemCases[] = {
    {"navigation bar items", "Navigation Bar Items",
     "Back <initWithTitle:style:target:action:>, [exclamationmark.triangle] <initWithImage:style:target:action:>, "
     "[trash.fill] <initWithImage:landscapeImagePhone:style:target:action:>",
     "Globe[globe] <initWithTitle:image:primaryAction:menu:>, Sun <initWithTitle:image:primaryAction:menu:>", ""},
    {"custom navigation bar items", "Custom Navigation Bar Items", "",
     "custom UISegmentedControl <initWithCustomView:>, custom UISwitch <initWithCustomView:>", ""},
    {"alert and bar items", "Alert and UIBarItems", "",
     "Alert <initWithTitle:style:target:action:>, [exclamationmark.triangle] <initWithImage:style:target:action:>", ""},
    {"navigation item appearance", "Navigation Item Appearance", "", "Hey Hey(done) <initWithTitle:style:target:action:>", ""},
    {"bar button item proxy", "BarButtonItem Proxy", "", "Hey Hey <initWithTitle:image:primaryAction:menu:>", ""},
    {"built in toolbar", "Built-in Toolbar", "", "",
     "[exclamationmark.triangle] <initWithImage:style:target:action:>, flexible <initWithBarButtonSystemItem:target:action:>, "
     "[trash.fill] <initWithImage:landscapeImagePhone:style:target:action:>, flexible <initWithBarButtonSystemItem:target:action:>, "
     "Hey(done) <initWithTitle:style:target:action:>, fixed 100 <initWithBarButtonSystemItem:target:action:>, "
     "camera <initWithBarButtonSystemItem:target:action:>, flexible <initWithBarButtonSystemItem:target:action:>, "
     "custom UIImageView <initWithCustomView:>"},
    {"toolbar", "Toolbar", "", "",
     "bookmarks <initWithBarButtonSystemItem:primaryAction:menu:>, fixed 100 <initWithBarButtonSystemItem:target:action:>, "
     "[list.number] <initWithTitle:image:primaryAction:menu:>, compose <initWithBarButtonSystemItem:primaryAction:menu:>, "
     "Sun <initWithTitle:image:primaryAction:menu:>, fixed 100 <initWithBarButtonSystemItem:target:action:>, "
     "Globe[globe] <initWithTitle:image:primaryAction:menu:>"},
    {"toolbar appearance", "Toolbar Appearance", "", "",
     "Done(done) <initWithTitle:style:target:action:>, flexible <initWithBarButtonSystemItem:target:action:>, "
     "Plain <initWithTitle:style:target:action:>, flexible <initWithBarButtonSystemItem:target:action:>, "
     "custom UIImageView <initWithCustomView:>, flexible <initWithBarButtonSystemItem:target:action:>, "
     "Plain <initWithTitle:style:target:action:>, flexible <initWithBarButtonSystemItem:target:action:>, "
     "Done(done) <initWithTitle:style:target:action:>"},
};

// WithParamInterface is used instead of TestWithParam because the fixture already derives from the
// test class, and TestWithParam would bring in a second copy of it.
class BarItemsInOrder : public OpenedScreen, public ::testing::WithParamInterface<ItemsCase> {};

TEST_P(BarItemsInOrder, WithTheInitialiserOfEach) {
    const ItemsCase& c = GetParam();
    open(c.menuTitle);
    // A fatal check, since the lines below dereference the screen.
    ASSERT_TRUE(screen);
    Ref<UINavigationItem> item = screen->navigationItem();
    EXPECT_EQ(describeAll(item->leftBarButtonItems()), c.left);
    EXPECT_EQ(describeAll(item->rightBarButtonItems()), c.right);
    UIToolbar* toolbar = toolbarOf(screen);
    // A screen may have no toolbar at all; the null array then describes as "", the same as a
    // toolbar without items.
    EXPECT_EQ(describeAll(toolbar ? toolbar->items() : Ref<NSArray>()), c.toolbar);
    // What the navigation bar shows: the left items replace the back button.
    UINavigationBar* bar = navigation()->navigationBar();
    // Compares the views the bar laid out with the items the screen supplied, so an item that got
    // no view, or a view left from another screen, shows up as a wrong count.
    EXPECT_EQ(bar->leftViewsValue().size(), item->leftBarButtonItems() ? item->leftBarButtonItems()->count() : 0u);
    UIButton* back = objc::send(bar, UINavigationBar::sel::_backButton);
    // The expectation depends on the array being nil, not on its length: a screen that set an
    // empty array would be expected to show no back button.
    EXPECT_EQ(back != nullptr, !item->leftBarButtonItems()) << "the back button shows unless left items replace it";
}

INSTANTIATE_TEST_SUITE_P(Table, BarItemsInOrder, ::testing::ValuesIn(kItemCases), test_support::NameFromWhat());

// One toolbar and its expected gaps as words: a number for a gap of 100 or 8 points, F for a
// flexible one. The test writes "?" for a gap that fits neither, which no row contains.
struct GapsCase {
    const char* what;
    const char* menuTitle;
    const char* gaps;  // between neighbouring item views, from the leading edge
};

// Fixed spaces leave their width; flexible spaces share what is left equally (here 3 and 4 gaps).
const GapsCase kGapCases[] = {
    {"built in toolbar", "Built-in Toolbar", "F F 100 F"},
    {"toolbar", "Toolbar", "100 8 8 100"},
    {"toolbar appearance", "Toolbar Appearance", "F F F F"},
};

class ToolbarGaps : public OpenedScreen, public ::testing::WithParamInterface<GapsCase> {};

// Measures the laid out item views instead of asking the items for their widths. "Built-in
// Toolbar" has nine items, of which four are spaces; the five remaining views give four gaps, "F F
// 100 F".
TEST_P(ToolbarGaps, FixedAndFlexibleSpaces) {
    open(GetParam().menuTitle);
    UIToolbar* toolbar = toolbarOf(screen);
    ASSERT_TRUE(toolbar);
    // Needed because toolbarOf() can return a navigation controller's toolbar that is not on show.
    EXPECT_FALSE(toolbar->isHidden());
    std::vector<CGRect> frames;
    // Entries without a view are skipped, so the spaces leave no frame here and a gap spans the
    // distance between two real neighbours.
    for (const auto& v : toolbar->itemViewsValue())
        if (v) frames.push_back(v->frame());
    std::vector<CGFloat> gaps;
    // A gap runs from the previous view's trailing edge to this view's leading edge: a view at 16
    // that is 30 wide, followed by one at 146, gives 100. Starting at 1 also leaves the list empty
    // for fewer than two views.
    for (size_t i = 1; i < frames.size(); ++i) gaps.push_back(frames[i].origin.x - (frames[i - 1].origin.x + frames[i - 1].size.width));
    // A negative value means that no flexible gap has been met yet.
    CGFloat flexible = -1;
    std::string s;
    for (CGFloat g : gaps) {
        // Half a point of tolerance absorbs layout rounding. The 100 is the width of the fixed
        // spaces in the screens, and 8 is the gap expected between neighbours with no space item
        // between them.
        bool fixed = std::abs(g - 100) < 0.5 || std::abs(g - 8) < 0.5;
        // The first gap that is not fixed becomes the measure for the later ones. Gaps of 41, 41,
        // 100 and 41 give "F F 100 F", while 41 followed by 60 gives "F ?", so unequal sharing
        // fails the comparison.
        if (!fixed && flexible < 0) flexible = g;
        s += (s.empty() ? "" : " ") + (fixed ? std::to_string(int(std::lround(g))) : std::string(std::abs(g - flexible) < 0.5 ? "F" : "?"));
    }
    EXPECT_EQ(s, GetParam().gaps);
    // Rows without an F leave `flexible` at -1, so the size is checked just where a flexible gap
    // is expected. Overlapping views would still print F for a negative gap, and this check is
    // what fails for them.
    if (std::string(GetParam().gaps).find('F') != std::string::npos) {
        EXPECT_GT(flexible, 8) << "the flexible gaps take the free width";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ToolbarGaps, ::testing::ValuesIn(kGapCases), test_support::NameFromWhat());

TEST_F(OpenedScreen, StandaloneToolbarsAreCentredFullWidthAndFortyFourHigh) {
    // The order matters: after the loop the fixture still shows the last title, and the appearance
    // check below reads the toolbar of that screen.
    for (const char* title : {"Toolbar", "Toolbar Appearance"}) {
        open(title);
        UIToolbar* toolbar = findView<UIToolbar>(screen->view());
        ASSERT_TRUE(toolbar) << title;
        CGRect view = windowFrame(screen->view()), bar = windowFrame(toolbar);
        // The frames are compared as text, which rounds to six significant digits and prints
        // readable numbers on failure. In a view that starts at 0 and is 844 high, the bar's top
        // is (844 - 44) / 2 = 400.
        EXPECT_EQ(text(bar), text(CGRectMake(view.origin.x, view.origin.y + (view.size.height - 44) / 2, view.size.width, 44))) << title;
    }
    Ref<UIToolbarAppearance> appearance = findView<UIToolbar>(screen->view())->standardAppearance();
    EXPECT_TRUE(appearance->backgroundColor()->isEqual(UIColor::systemRedColor()));
}

// One tab bar screen and the text describeTab() must give for its items, joined by commas in bar
// order.
struct TabsCase {
    const char* what;
    const char* menuTitle;
    const char* tabs;
};

// "original" is an image without a symbol name that is always rendered in its own colours, and
// "/selected" follows when the selected image is a different object. System items print no image.
// A tag other than zero would add " #" and its number, so these rows also demand untagged items.
const TabsCase kTabCases[] = {
    {"tab bar controller", "Tab Bar Controller",
     "News[newspaper], Email[envelope], Chat[bubble.left] badge 3, Favorites(system), History(system) disabled"},
    {"alert and bar items", "Alert and UIBarItems",
     "News[newspaper], Email[envelope], Chat[bubble.left] badge 3, Favorites(system), History(system) disabled"},
    {"tab bar item proxy", "TabBarItem Proxy",
     "Offers[original/selected], Shop[original/selected], Cart[original/selected] badge 3, Search[original/selected], "
     "Profile[original/selected]"},
    {"tab bar appearance", "TabBar Appearance", "Offers[original/selected], Shop[original/selected], Cart[original/selected] badge 3"},
};

class TabItems : public OpenedScreen, public ::testing::WithParamInterface<TabsCase> {};

// Reads the items from the tab bar itself, then compares the selected tab's title label with its
// controller's title.
TEST_P(TabItems, InOrderWithBadgesAndDisabledItems) {
    open(GetParam().menuTitle);
    auto* tabs = objc::dyn<UITabBarController>(screen.get());
    // Stops here if the opened screen is not a tab bar controller. The pointer is borrowed; the
    // fixture's `screen` keeps the object alive.
    ASSERT_TRUE(tabs);
    std::string s;
    // Held in a local for the loop: before C++23 a range-for does not extend temporaries in the
    // middle of its expression, so an array reference returned by value would be gone before the
    // body ran.
    Ref<NSArray> tabItems = tabs->tabBar()->items();
    for (UITabBarItem* item : tabItems->of<UITabBarItem>()) s += (s.empty() ? "" : ", ") + describeTab(item);
    EXPECT_EQ(s, GetParam().tabs);
    EXPECT_EQ(tabs->selectedIndex(), 0u) << "the first tab is selected";
    // Each tab's navigation bar shows its controller's title.
    auto* first = objc::dyn<UINavigationController>(tabs->selectedViewController());
    ASSERT_TRUE(first);
    // The label is fetched by selector because the text drawn in the bar is what is being tested;
    // the controller's title is just the expected value.
    UILabel* title = objc::send(first->navigationBar(), UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    Ref<NSString> firstTitle = first->topViewController()->title();
    EXPECT_EQ(title->text()->utf8(), firstTitle->utf8());
}

INSTANTIATE_TEST_SUITE_P(Table, TabItems, ::testing::ValuesIn(kTabCases), test_support::NameFromWhat());

// Sends real taps through the window instead of setting the index, since the refusal of a disabled
// item belongs to the handling of touches.
TEST_F(OpenedScreen, ADisabledTabCannotBeSelected) {
    open("Tab Bar Controller");
    auto* tabs = objc::dyn<UITabBarController>(screen.get());
    // The buttons are taken in the order of the tabs: 3 is Favorites and 4 is the disabled
    // History, as in the "Tab Bar Controller" row of kTabCases.
    Ref<NSArray> buttons = objc::send(tabs->tabBar(), UITabBar::sel::_buttons);
    CGRect history = windowFrame(buttons->at<UIView>(4));
    // The window expects window coordinates, hence the frame from windowFrame() instead of the
    // button's own frame.
    shown->harness.window()->tapAtPoint(CGPointMake(CGRectGetMidX(history), CGRectGetMidY(history)));
    shown->harness.runFor(0.5);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // The counterpart to the first tap: it shows that a tap aimed in this way does reach the tab
    // bar, so the unchanged index above is not the result of a tap that missed.
    CGRect favorites = windowFrame(buttons->at<UIView>(3));
    shown->harness.window()->tapAtPoint(CGPointMake(CGRectGetMidX(favorites), CGRectGetMidY(favorites)));
    shown->harness.runFor(0.5);
    EXPECT_EQ(tabs->selectedIndex(), 3u);
}

// A tab and the two bars its content may extend beneath. A true flag means the content reaches the
// container's edge on that side, a false one that it stops at the bar.
struct FrameCase {
    const char* what;
    unsigned long tab;
    bool underNavigationBar, underTabBar;
};

// The four rows cover the four combinations of the two flags, so the top and bottom edges are
// tested independently of each other.
const FrameCase kFrameCases[] = {
    {"news stops at both bars", 0, false, false},
    {"email under the navigation bar", 1, true, false},
    {"chat under the tab bar", 2, false, true},
    {"favorites under both", 3, true, true},
};

class TabContentFrames : public OpenedScreen, public ::testing::WithParamInterface<FrameCase> {};

// Selects the tab in code, lets the layout settle, and compares the frames in window coordinates,
// because content, bars and container live in different views.
TEST_P(TabContentFrames, FollowEdgesForExtendedLayout) {
    const FrameCase& c = GetParam();
    open("Tab Bar Controller");
    auto* tabs = objc::dyn<UITabBarController>(screen.get());
    tabs->setSelectedIndex(c.tab);
    shown->harness.runFor(0.5);
    auto* nav = objc::dyn<UINavigationController>(tabs->selectedViewController());
    ASSERT_TRUE(nav);
    CGRect content = windowFrame(nav->topViewController()->view());
    CGRect container = windowFrame(tabs->view());
    CGRect navBar = windowFrame(nav->navigationBar()), tabBar = windowFrame(tabs->tabBar());
    // With a container starting at 0 and a navigation bar ending at 91, the content must start at
    // 0 when it goes under the bar and at 91 when it does not. The next line does the same for the
    // bottom edge and the tab bar's top.
    EXPECT_DOUBLE_EQ(content.origin.y, c.underNavigationBar ? container.origin.y : CGRectGetMaxY(navBar));
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(content), c.underTabBar ? CGRectGetMaxY(container) : tabBar.origin.y);
    EXPECT_DOUBLE_EQ(content.size.width, container.size.width);
}

INSTANTIATE_TEST_SUITE_P(Table, TabContentFrames, ::testing::ValuesIn(kFrameCases), test_support::NameFromWhat());

// The grey child floats over the tabs: centred, half as wide, 100 points inside the safe area.
void expectFloatingChild(UITabBarController* tabs) {
    // Looks the child up by class, because the controllers of the tabs can be among the children
    // too. The fatal check below ends this helper but not the calling test, which goes on with its
    // next step.
    UIViewController* child = nullptr;
    Ref<NSArray> children = tabs->childViewControllers();
    for (UIViewController* c : children->of<UIViewController>())
        if (objc::dyn<TabBarChildViewController>(c)) child = c;
    ASSERT_TRUE(child);
    UIView* view = tabs->view();
    // The last subview is drawn on top, so being last is what keeps the child above the tab
    // content.
    EXPECT_EQ(view->subviewsValue().back().get(), child->view()) << "above the tab content";
    CGRect f = child->view()->frame(), b = view->bounds();
    UIEdgeInsets safe = view->safeAreaInsets();
    // A quarter of the width on the left and half the width for the child leave a quarter on the
    // right. The 200 is 100 points at the top and 100 at the bottom: a 300 by 500 view without
    // insets gives "75 100 150 300".
    EXPECT_EQ(text(f), text(CGRectMake(b.size.width / 4, safe.top + 100, b.size.width / 2, b.size.height - safe.top - safe.bottom - 200)));
    EXPECT_EQ(child->title()->utf8(), "Child View Controller");
    EXPECT_DOUBLE_EQ(child->view()->layer()->borderWidth(), 4);
}

// Checks the child on the first tab and again after a switch, because a newly shown tab's view
// could otherwise end up above it.
TEST_F(OpenedScreen, TheFloatingChildStaysOverEveryTabAndInEverySubclass) {
    for (const char* title : {"Tab Bar Controller", "TabBarItem Proxy", "TabBar Appearance"}) {
        SCOPED_TRACE(title);
        open(title);
        auto* tabs = objc::dyn<UITabBarController>(screen.get());
        expectFloatingChild(tabs);
        tabs->setSelectedIndex(1);
        shown->harness.runFor(0.5);
        expectFloatingChild(tabs);
    }
}

// Hosts the tab bar controller in a plain container without the catalogue, so the child's frame
// has to come from the embedded view's bounds and insets and not from the screen's size.
TEST_F(CatalogueTest, AnEmbeddedTabBarScreenFollowsItsContainer) {
    // The profile lookup is dereferenced at once, so the device name must be one the host knows.
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UIViewController> container = UIViewController::new_();
    Ref<TabBarController> tabs = TabBarController::new_();
    // Follows UIKit's containment order: add the child controller, add its view, then report the
    // finished move. Asking for the view loads it, so the frame can be set before it joins the
    // container.
    container->addChildViewController(tabs.get());
    UIView* tabsView = tabs->view();
    tabsView->setFrame(CGRectMake(20, 200, 300, 500));
    container->view()->addSubview(tabsView);
    tabs->didMoveToParentViewController(container.get());
    harness.showViewController(container);
    harness.runFor(0.5);
    expectFloatingChild(tabs);
    // The view starts 200 points down, out of the status bar's reach. With a top inset of 0, the
    // floating child lies 100 points below the embedded view's own top edge.
    EXPECT_DOUBLE_EQ(tabsView->safeAreaInsets().top, 0) << "below the status bar: the embedded view's own safe area";
}

// Appearances ----------------------------------------------------------------------------------------

// A state that a screen changes while it is shown, read before it opens, while it is shown and after
// it left (popped, or covered by another pushed screen).
struct AppearanceCase {
    // The probe turns whatever it reads into a word, so colours and toolbar visibility share one
    // test body. It receives the fixture and is first called before a menu entry is opened, while
    // `screen` is still null; a probe used in the table must therefore read through navigation().
    const char* what;
    const char* menuTitle;
    bool pushOver;  // leave by pushing another screen
    std::string (*probe)(OpenedScreen&);
    const char *before, *during, *after;
};

// Compares by value with the three colours the tests care about. "none" means no colour is set and
// "other" a colour outside the list, so a failure tells a missing colour from a wrong one.
std::string colourName(const Ref<UIColor>& c) {
    if (!c) return "none";
    for (auto [name, colour] : {std::pair{"green", UIColor::systemGreenColor()}, std::pair{"red", UIColor::systemRedColor()},
                                std::pair{"gray", UIColor::systemGrayColor()}})
        if (c->isEqual(colour)) return name;
    return "other";
}

// Reads the appearance set on the bar itself. It suits screens that change the shared bar and have
// to undo that when they leave.
std::string navigationBarBackground(OpenedScreen& s) {
    Ref<UINavigationBarAppearance> a = s.navigation()->navigationBar()->standardAppearance();
    return colourName(a->backgroundColor());
}
// In UIKit a navigation item can carry its own appearance, which overrides the bar's without
// changing it. The bar's standard appearance would not reveal that, so this asks for the one in
// effect; a missing one counts as "none".
std::string effectiveNavigationBackground(OpenedScreen& s) {
    Ref<UINavigationBarAppearance> a = objc::send(s.navigation()->navigationBar(), UINavigationBar::sel::_effectiveAppearance);
    return colourName(a ? a->backgroundColor() : Ref<UIColor>());
}
std::string toolbarShown(OpenedScreen& s) {
    UINavigationController* nav = s.navigation();
    return objc::send(nav, UINavigationController::sel::isToolbarHidden) ? "hidden" : "shown";
}
// Gives standard and scroll edge backgrounds as "gray/gray". "unset" means there is no scroll edge
// appearance, while "none" means there is one without a background colour. It needs `screen` to
// hold the tab bar screen.
std::string tabBarBackground(OpenedScreen& s) {
    auto* tabs = objc::dyn<TabBarAppearanceViewController>(s.screen.get());
    Ref<UITabBarAppearance> standard = tabs->tabBar()->standardAppearance();
    Ref<UITabBarAppearance> edge = objc::send(tabs->tabBar(), UITabBar::sel::scrollEdgeAppearance);
    return colourName(standard->backgroundColor()) + "/" + (edge ? colourName(edge->backgroundColor()) : std::string("unset"));
}

// In these rows the state afterwards equals the state before. Popping removes the screen from the
// stack while covering leaves it there, so the covered rows show that the state is put back on
// disappearing and not just on removal.
const AppearanceCase kAppearanceCases[] = {
    {"navigation bar appearance popped", "Navigation Bar Appearance", false, &navigationBarBackground, "none", "green", "none"},
    {"navigation bar appearance covered", "Navigation Bar Appearance", true, &navigationBarBackground, "none", "green", "none"},
    {"navigation item appearance popped", "Navigation Item Appearance", false, &effectiveNavigationBackground, "none", "red", "none"},
    {"built in toolbar popped", "Built-in Toolbar", false, &toolbarShown, "hidden", "shown", "hidden"},
    {"built in toolbar covered", "Built-in Toolbar", true, &toolbarShown, "hidden", "shown", "hidden"},
};

class AppearancesAroundAScreen : public OpenedScreen, public ::testing::WithParamInterface<AppearanceCase> {};

// Does not use open(), because the first reading has to fall between making the catalogue and
// opening the screen.
TEST_P(AppearancesAroundAScreen, BeforeDuringAndAfter) {
    const AppearanceCase& c = GetParam();
    recordBarButtonItemInitialisers();
    shown = std::make_unique<ShownCatalogue>("iPhone 14");
    shown->harness.runFor(0.5);
    EXPECT_EQ(c.probe(*this), c.before) << "before";
    shown->open(c.menuTitle);
    shown->harness.runFor(0.5);
    screen = shown->topOfMenuNavigation();
    EXPECT_EQ(c.probe(*this), c.during) << "during";
    if (c.pushOver) {
        // A bare controller brings no appearance of its own, so what the probe finds afterwards
        // was left by the screen beneath it.
        Ref<UIViewController> cover = UIViewController::new_();
        navigation()->pushViewController(cover.get(), true);
    }
    else navigation()->popViewControllerAnimated(true);
    // The pop or push is animated, so the transition needs time to run before the last reading.
    shown->harness.runFor(0.5);
    EXPECT_EQ(c.probe(*this), c.after) << "after";
}

INSTANTIATE_TEST_SUITE_P(Table, AppearancesAroundAScreen, ::testing::ValuesIn(kAppearanceCases), test_support::NameFromWhat());

// Gives the bar a grey background first. On an untouched bar, a screen that simply installed a
// default appearance on leaving could pass; here it would lose the grey and fail.
TEST_F(OpenedScreen, TheNavigationBarGetsBackTheAppearanceItHadBeforeTheScreen) {
    recordBarButtonItemInitialisers();
    shown = std::make_unique<ShownCatalogue>("iPhone 14");
    UINavigationBar* bar = navigation()->navigationBar();
    Ref<UINavigationBarAppearance> own = UINavigationBarAppearance::new_();
    own->configureWithOpaqueBackground();
    own->setBackgroundColor(UIColor::systemGrayColor());
    bar->setStandardAppearance(own);
    // Read back from the bar, so the last comparison is with what the bar itself reported before
    // the screen opened.
    Ref<UINavigationBarAppearance> set = bar->standardAppearance();
    shown->open("Navigation Bar Appearance");
    shown->harness.runFor(0.5);
    Ref<UINavigationBarAppearance> custom = bar->standardAppearance();
    EXPECT_EQ(colourName(custom->backgroundColor()), "green");
    Ref<NSDictionary> title = custom->titleTextAttributes();
    Ref<UIFont> font = title->get<UIFont>(NSFontAttributeName);
    // Fatal, because the next line dereferences the font, and the attributes might lack one.
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), 30);
    EXPECT_EQ(custom->titlePositionAdjustmentValue().horizontal, 50);
    EXPECT_EQ(custom->backIndicatorImageValue()->symbolName(), "chevron.left.2");
    navigation()->popViewControllerAnimated(true);
    shown->harness.runFor(0.5);
    EXPECT_TRUE(bar->standardAppearance()->isEqual(set)) << "the grey appearance is back, not a default one";
}

// The unselected titles and the badge draw the red shadow of their attributes, three points right
// and down of the yellow text; the selected title has none.
TEST_F(OpenedScreen, TheTabBarAppearanceScreenDrawsItsTitleAndBadgeShadows) {
    shown = std::make_unique<ShownCatalogue>("iPhone 14");
    shown->open("TabBar Appearance");
    Ref<UIViewController> top = shown->topOfMenuNavigation();
    auto* tabs = objc::dyn<TabBarAppearanceViewController>(top.get());
    ASSERT_TRUE(tabs);
    shown->harness.runFor(0.5);
    // The two colours differ by 145 in green, far more than twice the tolerance of 30 used below,
    // so one pixel cannot count as both text and shadow.
    const int red[] = {255, 59, 48}, yellow[] = {255, 204, 0};
    struct Text {
        const char* text;
        bool shadow;
    };
    // "3" is the Cart tab's badge. "Offers" is the first and therefore selected tab, which makes
    // it the one row without a shadow.
    for (Text t : {Text{"Shop", true}, Text{"Cart", true}, Text{"3", true}, Text{"Offers", false}}) {
        SCOPED_TRACE(t.text);
        UILabel* label = findLabel(tabs->tabBar(), t.text);
        ASSERT_TRUE(label);
        // The margin of 4 points has to exceed the shadow's offset of 3, or the part of the shadow
        // outside the label's frame would be missed. The counts are in pixels, not points, so the
        // lower limit of 10 asks for little more than a visible trace.
        int text = pixelsNear(shown->harness, label, yellow[0], yellow[1], yellow[2], 4, 30);
        int shadow = pixelsNear(shown->harness, label, red[0], red[1], red[2], 4, 30);
        if (t.shadow) {
            EXPECT_GT(text, 10);
            EXPECT_GT(shadow, 10);
        } else {
            // Exactly zero, so even a single reddish pixel within the label's frame and margin
            // fails.
            EXPECT_EQ(shadow, 0);
        }
    }
}

// Reads the appearances while the screen is shown, pops it, and reads the same tab bar again.
// `screen` keeps the popped controller alive, so its tab bar can still be examined.
TEST_F(OpenedScreen, TheTabBarAppearanceScreenSwapsItsAppearancesAndPutsThemBack) {
    shown = std::make_unique<ShownCatalogue>("iPhone 14");
    shown->open("TabBar Appearance");
    screen = shown->topOfMenuNavigation();
    auto* tabs = objc::dyn<TabBarAppearanceViewController>(screen.get());
    ASSERT_TRUE(tabs);
    screen = tabs;
    shown->harness.runFor(0.5);
    EXPECT_EQ(tabBarBackground(*this), "gray/gray") << "standard and scroll edge while shown";
    Ref<UITabBarAppearance> custom = tabs->tabBar()->standardAppearance();
    EXPECT_EQ(custom->stackedItemPositioningValue(), long(UITabBarItemPositioningCentered));
    EXPECT_EQ(custom->stackedItemSpacingValue(), 10);
    UITabBarItemStateAppearance* normal = custom->stackedLayoutAppearance()->normal();
    // Five points left and five down, as y grows downwards in UIKit.
    EXPECT_TRUE(normal->badgePositionAdjustment() == (UIOffset{-5, 5}));
    EXPECT_TRUE(normal->badgeBackgroundColor()->isEqual(UIColor::systemGreenColor()));
    // The selected title must carry no font of its own; the lookup returns null when the attribute
    // is absent.
    EXPECT_FALSE(custom->stackedLayoutAppearance()->selected()->titleTextAttributes()->get<UIFont>(NSFontAttributeName));
    // Fetched before the pop, and checked so that the comparisons after it have a real appearance
    // to compare with.
    Ref<UITabBarAppearance> saved = tabs->defaultAppearance();
    ASSERT_TRUE(saved);
    navigation()->popViewControllerAnimated(true);
    shown->harness.runFor(0.5);
    EXPECT_TRUE(tabs->tabBar()->standardAppearance()->isEqual(saved));
    Ref<UITabBarAppearance> edge = objc::send(tabs->tabBar(), UITabBar::sel::scrollEdgeAppearance);
    // The null test comes first, so a missing scroll edge appearance fails the check instead of
    // being dereferenced.
    EXPECT_TRUE(edge && edge->isEqual(saved)) << "the scroll edge appearance is the saved one too";
}

// The alert ------------------------------------------------------------------------------------------

UIView* itemView(UINavigationBar* bar, size_t index) { return bar->rightViewsValue().at(index).get(); }

// Runs the whole cycle once per button with a newly opened screen, so the second round does not
// start from bars that the first one dimmed.
TEST_F(OpenedScreen, TheAlertDimsTheBarsAndTheirItemsUntilItGoes) {
    for (const char* button : {"OK", "Cancel"}) {
        SCOPED_TRACE(button);
        open("Alert and UIBarItems");
        auto* tabs = objc::dyn<AlertAndBarItemsViewController>(screen.get());
        ASSERT_TRUE(tabs);
        UINavigationBar* bar = navigation()->navigationBar();
        Ref<NSArray> items = screen->navigationItem()->rightBarButtonItems();
        // Index 0 is the "Alert" item and 1 the triangle, in the item array and in the bar's views
        // alike. performTap() must report false here, and the next line confirms that nothing was
        // presented.
        EXPECT_FALSE(items->at<UIBarButtonItem>(1)->performTap(itemView(bar, 1))) << "the disabled triangle does nothing";
        EXPECT_FALSE(screen->presentedViewController());
        ASSERT_TRUE(items->at<UIBarButtonItem>(0)->performTap(itemView(bar, 0)));
        // The alert is presented with a transition, so the harness runs before the presented
        // controller and the tint modes are read.
        shown->harness.runFor(1);
        auto* alert = objc::dyn<UIAlertController>(screen->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title()->utf8(), "Alert and UIBarItems");
        Ref<NSString> message = objc::send(alert, UIAlertController::sel::message);
        EXPECT_EQ(message->utf8(), "A message about dimming UIBarItems by alert");
        std::string actions;
        Ref<NSArray> actionList = alert->actions();
        // Builds "title/style " for the actions in order. In UIKit style 0 is default and 1 is
        // cancel, which gives "Cancel/1 OK/0 " with its trailing space.
        for (UIAlertAction* a : actionList->of<UIAlertAction>()) actions += a->title()->utf8() + "/" + std::to_string(a->style()) + " ";
        EXPECT_EQ(actions, "Cancel/1 OK/0 ");
        // An item's view is checked besides the two bars, to show that the dimming reaches the
        // views inside a bar. The casts give the list a single element type.
        for (UIView* v : {static_cast<UIView*>(bar), static_cast<UIView*>(tabs->tabBar()), itemView(bar, 0)})
            EXPECT_EQ(v->tintAdjustmentMode(), long(UIViewTintAdjustmentModeDimmed)) << objc::class_getName(objc::object_getClass(v));
        ASSERT_TRUE(shown->harness.tap(host::ElementQuery::withLabel(button)));
        shown->harness.runFor(1);
        EXPECT_FALSE(screen->presentedViewController());
        // Asks just that the dimming is gone and leaves open which other mode the bars report.
        EXPECT_NE(bar->tintAdjustmentMode(), long(UIViewTintAdjustmentModeDimmed));
        EXPECT_NE(tabs->tabBar()->tintAdjustmentMode(), long(UIViewTintAdjustmentModeDimmed));
    }
}

// The appearance proxies -------------------------------------------------------------------------------

// Puts the proxies' recorded values back (proxies live for the process).
struct ProxyReset {
    // A destructor does this work so that it also runs when a fatal check leaves the test early. A
    // further property that a manager sets on a proxy needs its reset here too, or it would carry
    // over into later tests of the same process.
    ~ProxyReset() {
        Ref<NSObject> tab = UIAppearance::appearance(UITabBarItem::class_()), button = UIAppearance::appearance(UIBarButtonItem::class_());
        for (unsigned long state : {UIControlStateNormal, UIControlStateSelected}) {
            // Null clears the recorded attributes for that state; the cast gives the null the type
            // of the parameter.
            objc::send(tab.get(), UIBarItem::sel::setTitleTextAttributes_forState, static_cast<NSDictionary*>(nullptr), state);
            objc::send(tab.get(), UITabBarItem::sel::setBadgeTextAttributes_forState, static_cast<NSDictionary*>(nullptr), state);
        }
        objc::send(tab.get(), UITabBarItem::sel::setTitlePositionAdjustment, UIOffsetZero);
        objc::send(tab.get(), UITabBarItem::sel::setBadgeColor, static_cast<UIColor*>(nullptr));
        // For bar button items just the normal state is cleared, unlike the tab items above, where
        // the selected state is cleared as well.
        objc::send(button.get(), UIBarItem::sel::setTitleTextAttributes_forState, static_cast<NSDictionary*>(nullptr),
                   static_cast<unsigned long>(UIControlStateNormal));
        objc::send(button.get(), UIBarButtonItem::sel::setTitlePositionAdjustment_forBarMetrics, UIOffsetZero, long(UIBarMetricsDefault));
    }
};

TEST_F(OpenedScreen, TheProxyManagersStyleEveryItemDrawnAfterThem) {
    // Comes first so that the application's fonts are registered by the time the managers and the
    // screen ask for one by name.
    UIFontRegisterApplicationFonts();
    // Declared before the managers are applied, so their values are removed however the test body
    // ends.
    ProxyReset reset;
    KZTTabBarItemAppearanceManager::applyProxyAppearance();
    KZTBarButtonItemAppearanceManager::applyCustomAppearanceByProxy();
    // Opened after the managers have run: UIKit's proxies affect what comes on screen later, not
    // what is already there.
    open("BarButtonItem Proxy");
    UINavigationBar* bar = navigation()->navigationBar();
    auto* hey = objc::dyn<UIButton>(itemView(bar, 0));
    ASSERT_TRUE(hey);
    // Examines the button drawn for the item and not the item, to show that the proxy's values
    // reached the view.
    Ref<NSAttributedString> title = objc::send(hey, UIButton::sel::attributedTitleForState, static_cast<unsigned long>(UIControlStateNormal));
    ASSERT_TRUE(title);
    Ref<NSDictionary> attributes = title->attributesAtIndex(0);
    Ref<UIFont> font = attributes->get<UIFont>(NSFontAttributeName);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName()->utf8(), "Baby Coffee");
    EXPECT_EQ(font->pointSize(), 25);
    EXPECT_TRUE(attributes->get<UIColor>(NSForegroundColorAttributeName)->isEqual(UIColor::systemRedColor()));
    EXPECT_TRUE(attributes->get<NSShadow>(NSShadowAttributeName));
    UIEdgeInsets moved = objc::send(hey, UIButton::sel::titleEdgeInsets);
    // The order is top, left, bottom, right. Adding 5 at the top and left and taking 5 away at the
    // bottom and right moves the title without changing the size of its area.
    EXPECT_TRUE(moved == (UIEdgeInsets{5, 5, -5, -5})) << "5 right and 5 down";

    // From here on the values are read back from the tab item proxy itself, without a tab bar
    // screen being opened.
    Ref<NSObject> proxy = UIAppearance::appearance(UITabBarItem::class_());
    Ref<NSDictionary> selected = objc::send(proxy.get(), UIBarItem::sel::titleTextAttributesForState,
                                            static_cast<unsigned long>(UIControlStateSelected));
    EXPECT_TRUE(selected->get<UIColor>(NSForegroundColorAttributeName)->isEqual(UIColor::systemPurpleColor()));
    EXPECT_EQ(selected->get<UIFont>(NSFontAttributeName)->pointSize(), 20);
    UIOffset up = objc::send(proxy.get(), UITabBarItem::sel::titlePositionAdjustment);
    // A negative vertical offset moves the title up, here by 3 points.
    EXPECT_TRUE(up == (UIOffset{0, -3}));
    Ref<UIColor> badge = objc::send(proxy.get(), UITabBarItem::sel::badgeColor);
    EXPECT_TRUE(badge->isEqual(UIColor::systemGreenColor()));
    // An item of the tab bar screen takes them in its bar.
    Ref<UIViewController> item = UIViewController::new_();
    // The test sets no attributes on this controller's item, so the yellow found below has to come
    // from the proxy.
    Ref<UITabBarItem> tab = UITabBarItemOf(item);
    Ref<NSDictionary> drawn = uikit::UIAppearanceValues::titleTextAttributes(tab, nullptr, UIControlStateNormal);
    EXPECT_TRUE(drawn->get<UIColor>(NSForegroundColorAttributeName)->isEqual(UIColor::yellowColor()));
}

}  // namespace
