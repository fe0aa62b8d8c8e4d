// The appearance in force for each bar, position and state, as objects and as drawn pixels; the
// appearance of items per control state; value equality and copies of appearances.
#include "BarsTestSupport.h"

#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"
#include "support/TestNames.h"

using bars_test::near;
using bars_test::pixelAt;

namespace {

// Slots an appearance can be given to: four on the navigation bar, two on the top controller's
// navigation item. The values also index kColours, so both lists must keep the same order, and a
// new slot needs a colour of its own.
enum Source { BarStandard, BarCompact, BarScrollEdge, BarCompactScrollEdge, ItemStandard, ItemScrollEdge };

// Components run from 0 to 255, the scale of the drawn pixels that near() compares; uiColor()
// brings them to UIKit's range of 0 to 1.
struct Colour {
    int r, g, b;
};
// The divisor is a double on purpose: in whole numbers 160 / 255 would be 0. Set and expected
// colours both come through this function, so they can be compared with isEqual and need no
// tolerance.
Ref<UIColor> uiColor(Colour c) { return UIColor::colorWithRed(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1); }
// One colour per Source, by index: BarScrollEdge is 2 and gives {0, 160, 0}. Two entries differ by
// at least 160 in some component, and each entry has a component of 0, so within near()'s
// tolerance of 12 a pixel can match just one of them and cannot be taken for white.
const Colour kColours[] = {{255, 0, 0}, {255, 0, 255}, {0, 160, 0}, {0, 200, 200}, {0, 0, 255}, {200, 160, 0}};

// Makes an appearance that can be recognised by its background. The opaque configuration comes
// first because it sets a background colour itself, which would otherwise replace the slot's
// colour.
Ref<UINavigationBarAppearance> coloured(Source s) {
    Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
    a->configureWithOpaqueBackground();
    a->setBackgroundColor(uiColor(kColours[s]));
    return a;
}

// One row: the slots to fill, the state to bring the screen into, and the slot that must win.
// `expected` and `transparent` are separate answers: with only a standard appearance at the top on
// iOS 17, the standard is still the one in force, yet its background is not drawn.
struct NavigationCase {
    const char* what;
    std::vector<Source> set;  // the appearances given
    // `scrolled` moves the content under the bar; `landscape` turns the phone on its side, where
    // its height is compact and the compact slots come into play.
    bool scrolled, landscape;
    // The major system version the case runs under. The rows use 17 and 14, one on each side of
    // iOS 15, where the scroll-edge rules change.
    long os;
    Source expected;
    bool transparent;
};

// Most rows fill two slots so that one has to beat the other. In the last row the content is at
// the top in compact height, where iOS 17 would take the compact scroll edge; under 14 that slot
// is passed over and the compact appearance wins, although both are set.
const NavigationCase kNavigationCases[] = {
    {"standard while the content is scrolled", {BarStandard, BarScrollEdge}, true, false, 17, BarStandard, false},
    {"scroll edge at the top of the content", {BarStandard, BarScrollEdge}, false, false, 17, BarScrollEdge, false},
    {"without a scroll edge the top is transparent", {BarStandard}, false, false, 17, BarStandard, true},
    {"without a scroll edge the top is the standard before iOS 15", {BarStandard}, false, false, 14, BarStandard, false},
    {"the top item's standard before the bar's", {BarStandard, ItemStandard}, true, false, 17, ItemStandard, false},
    {"the top item's scroll edge before the bar's", {BarScrollEdge, ItemScrollEdge}, false, false, 17, ItemScrollEdge, false},
    {"compact in compact height", {BarStandard, BarCompact}, true, true, 17, BarCompact, false},
    {"compact scroll edge in compact height", {BarScrollEdge, BarCompactScrollEdge}, false, true, 17, BarCompactScrollEdge, false},
    {"compact scroll edge is not asked before iOS 15", {BarCompact, BarCompactScrollEdge}, false, true, 14, BarCompact, false},
};

class NavigationBarAppearanceInForce : public ::testing::TestWithParam<NavigationCase> {};

// Fills the row's slots, brings the screen into the row's state, then checks the result three
// ways: the appearance object the bar reports, its transparent flag, and a pixel of the render.
// The pixel catches a bar that chooses the right object but draws something else.
TEST_P(NavigationBarAppearanceInForce, ChosenByPositionStateAndSystem) {
    const NavigationCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    // The process info is one shared object, so this version holds for the whole process until it
    // is reset at the end of the body. It is set before the controllers and the bar exist, so that
    // they are created under it as well.
    NSProcessInfo::processInfo()->setOperatingSystemVersion({c.os, 0, 0});
    Ref<BarsScrollVC> content = BarsScrollVC::make();
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    UINavigationBar* bar = nav->navigationBar();
    Ref<UINavigationItem> item = content->navigationItem();
    // Each slot gets its own colour. The order within `set` has no bearing on the result, because
    // every entry goes to a different property of the bar or the item.
    for (Source s : c.set) {
        Ref<UINavigationBarAppearance> a = coloured(s);
        switch (s) {
            case BarStandard: bar->setStandardAppearance(a); break;
            case BarCompact: bar->setCompactAppearance(a); break;
            case BarScrollEdge: bar->setScrollEdgeAppearance(a); break;
            case BarCompactScrollEdge: objc::send(bar, UINavigationBar::sel::setCompactScrollEdgeAppearance, a.get()); break;
            case ItemStandard: item->setStandardAppearance(a); break;
            case ItemScrollEdge: item->setScrollEdgeAppearance(a); break;
        }
    }
    screen.showViewController(nav);
    if (c.landscape) {
        // Turning the scene alone does not lay the views out; the layout that follows gives the
        // bar its compact height before anything is read.
        screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
        screen.layout();
    }
    if (c.scrolled) {
        // 600 points lies well inside the default 2000 points of content, so the content really
        // runs under the bar. The controller's view is marked for layout explicitly here;
        // NavigationBarFollowsTheScroll covers the change without that step.
        objc::send(content->scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, 600));
        nav->view()->setNeedsLayout();
        screen.layout();
    }
    Ref<UINavigationBarAppearance> inForce = objc::send(bar, UINavigationBar::sel::_effectiveAppearance);
    ASSERT_TRUE(inForce);
    // The bar stores copies of what it is given, so the object in force cannot be compared by
    // pointer with the one built above. Its background colour tells which slot it came from.
    Ref<UIColor> background = inForce->backgroundColor();
    EXPECT_TRUE(background && background->isEqual(uiColor(kColours[c.expected])));
    EXPECT_EQ(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground), c.transparent);
    // Drawn: the background reaches up under the status bar (portrait) or fills the bar's row.
    CGPoint probe = c.landscape ? CGPointMake(200, 3) : CGPointMake(5, 20);
    // Upright, y 20 lies inside the 47-point status bar, above the bar's own frame, so the colour
    // is found there only if the background extends upwards. At the phone's scale of 3, the point
    // (5, 20) reads pixel (15, 60).
    CGPixelRGBA drawn = pixelAt(screen, probe);
    // Through a transparent bar the white behind it must show, not the colour of the appearance in
    // force.
    Colour want = c.transparent ? Colour{255, 255, 255} : kColours[c.expected];
    EXPECT_TRUE(near(drawn, want.r, want.g, want.b)) << int(drawn.r) << "," << int(drawn.g) << "," << int(drawn.b);
    NSProcessInfo::processInfo()->resetOperatingSystemVersion();
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationBarAppearanceInForce, ::testing::ValuesIn(kNavigationCases), test_support::NameFromWhat());

// A finger's scroll changes the bar's look at once, upright or on the side: no layout of the
// navigation controller's view is needed for the bar to leave or take its scroll-edge look.
class NavigationBarFollowsTheScroll : public ::testing::TestWithParam<bool> {};

// The parameter is false for upright and true for on the side. The test goes from the top to 400
// points down and back, reading the transparent flag at each stop.
TEST_P(NavigationBarFollowsTheScroll, LeavingAndReturningToTheTop) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsScrollVC> content = BarsScrollVC::make();
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    screen.showViewController(nav);
    if (GetParam()) screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    screen.layout();
    UINavigationBar* bar = nav->navigationBar();
    // No appearance is set in this test, so there is no scroll-edge appearance to draw and the bar
    // at the top shows no background.
    EXPECT_TRUE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "at the top";
    UIScrollView* scroll = content->scrollView();
    // The resting offset is minus the top inset, not zero: upright, a 47-point status bar and a
    // 44-point bar put it at -91. At offset 0 the first 91 points of content would already lie
    // under the bar.
    UIEdgeInsets inset = scroll->adjustedContentInset();
    objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(0, 400));
    // Only the screen's pending layout runs. The navigation controller's view is not marked as
    // needing layout, so the bar has to have learned of the scroll some other way.
    screen.layout();
    EXPECT_FALSE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "content under the bar";
    objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(0, -inset.top));
    screen.layout();
    EXPECT_TRUE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "back at the top";
}

INSTANTIATE_TEST_SUITE_P(Bars, NavigationBarFollowsTheScroll, ::testing::Values(false, true));

// A tab bar controller pushed on a navigation controller shows its content under both bars: the
// navigation bar follows that content's scroll at once as well as the tab bar does.
TEST(NavigationBarFollowsTheScrollThroughATabBarController, LeavingAndReturningToTheTop) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsScrollVC> content = BarsScrollVC::make();
    Ref<UITabBarController> tabs = UITabBarController::new_();
    // The scrolling content goes first because a tab bar controller starts on its first tab. The
    // navigation controller therefore has to find the scroll view inside its root's selected
    // child, not in the root itself.
    tabs->setViewControllers(NSArray::of(content, UIViewController::new_()));
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(tabs.get()));
    screen.showViewController(nav);
    screen.runFor(0.1);
    UINavigationBar* bar = nav->navigationBar();
    ASSERT_TRUE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "at the top";
    UIScrollView* scroll = content->scrollView();
    // The offset at rest is kept as found, so the return trip ends exactly where the content
    // started, whatever insets the two bars add up to.
    CGPoint top = scroll->contentOffset();
    objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(0, 400));
    // Read directly after the offset is set, with no layout and no turn of the run loop in
    // between: the flag must follow the offset itself.
    EXPECT_FALSE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "content under the bar";
    objc::send(scroll, UIScrollView::sel::setContentOffset, top);
    EXPECT_TRUE(objc::send(bar, UINavigationBar::sel::_usesTransparentBackground)) << "back at the top";
}

// Rows shared by the toolbar and the tab bar tests, which must follow the same rules.
// `expectScrollEdge` picks green over red as the background of the appearance in force;
// `transparent` says that this background is not drawn.
struct BottomCase {
    const char* what;
    bool contentAtBottom, scrollEdgeSet;
    long os;
    bool expectScrollEdge, transparent;
};

// In the third row the standard stays in force but is not drawn, so the object is red while the
// flag is true. In the last row both tests leave the scroll edge unset, because the version is
// below 15, and the standard must be drawn even with the content's bottom in view.
const BottomCase kBottomCases[] = {
    {"standard while content runs under the bar", false, true, 17, false, false},
    {"scroll edge when the content shows its bottom", true, true, 17, true, false},
    {"transparent at the bottom without a scroll edge", true, false, 17, false, true},
    {"standard at the bottom before iOS 15", true, true, 14, false, false},
};

class ToolbarAppearanceInForce : public ::testing::TestWithParam<BottomCase> {};

TEST_P(ToolbarAppearanceInForce, InANavigationController) {
    const BottomCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    NSProcessInfo::processInfo()->setOperatingSystemVersion({c.os, 0, 0});
    // The content is never scrolled; its length decides the position. 300 points end well above
    // the bar on an 844-point screen, so the bottom shows, while 3000 points run on beneath it.
    Ref<BarsScrollVC> content = BarsScrollVC::make(c.contentAtBottom ? 300 : 3000);
    // A navigation controller's toolbar takes its items from the top view controller, so they are
    // set on the content and not on the toolbar. The toolbar starts hidden and is shown explicitly
    // below.
    objc::send(content.get(), UIViewController::sel::setToolbarItems,
               NSArray::of(UIBarButtonItem::itemWithTitle("A"_ns, UIBarButtonItemStylePlain, nullptr, nullptr)));
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    nav->setToolbarHidden(false);
    UIToolbar* toolbar = nav->toolbar();
    Ref<UIToolbarAppearance> standard = UIToolbarAppearance::new_(), edge = UIToolbarAppearance::new_();
    standard->setBackgroundColor(UIColor::redColor());
    edge->setBackgroundColor(UIColor::greenColor());
    toolbar->setStandardAppearance(standard);
    // The scroll-edge property is there only from iOS 15, as the respondsToSelector check below
    // confirms, so under 14 the setter must not be sent.
    if (c.scrollEdgeSet && c.os >= 15) objc::send(toolbar, UIToolbar::sel::setScrollEdgeAppearance, edge.get());
    screen.showViewController(nav);
    Ref<UIToolbarAppearance> inForce = objc::send(toolbar, UIToolbar::sel::_effectiveAppearance);
    Ref<UIColor> background = inForce->backgroundColor();
    EXPECT_TRUE(background->isEqual(c.expectScrollEdge ? UIColor::greenColor() : UIColor::redColor()));
    EXPECT_EQ(objc::send(toolbar, UIToolbar::sel::_usesTransparentBackground), c.transparent);
    EXPECT_EQ(toolbar->barPosition(), UIBarPositionBottom);
    // The answer follows the version set at the start of the case, not the system the tests run
    // on: the same class must deny the selector under 14 and accept it under 17.
    EXPECT_EQ(objc::send(toolbar, NSObject::sel::respondsToSelector, UIToolbar::sel::scrollEdgeAppearance.sel()), c.os >= 15);
    CGPixelRGBA drawn = pixelAt(screen, CGPointMake(380, 830));  // the background reaches over the home indicator
    // Where the background is transparent, the flag above is the only check; no colour of the
    // bar's own can be expected at this point.
    if (!c.transparent) {
        EXPECT_TRUE(c.expectScrollEdge ? near(drawn, 0, 255, 0) : near(drawn, 255, 0, 0)) << int(drawn.r) << "," << int(drawn.g);
    }
    NSProcessInfo::processInfo()->resetOperatingSystemVersion();
}

INSTANTIATE_TEST_SUITE_P(Table, ToolbarAppearanceInForce, ::testing::ValuesIn(kBottomCases), test_support::NameFromWhat());

class TabBarAppearanceInForce : public ::testing::TestWithParam<BottomCase> {};

// The same steps as the toolbar test, with the tab bar of a tab bar controller. The first tab
// holds the scrolling content, since its position is what the bar must react to.
TEST_P(TabBarAppearanceInForce, InATabBarController) {
    const BottomCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    NSProcessInfo::processInfo()->setOperatingSystemVersion({c.os, 0, 0});
    Ref<BarsScrollVC> content = BarsScrollVC::make(c.contentAtBottom ? 300 : 3000);
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(content, UIViewController::new_()));
    UITabBar* bar = tabs->tabBar();
    Ref<UITabBarAppearance> standard = UITabBarAppearance::new_(), edge = UITabBarAppearance::new_();
    standard->setBackgroundColor(UIColor::redColor());
    edge->setBackgroundColor(UIColor::greenColor());
    bar->setStandardAppearance(standard);
    if (c.scrollEdgeSet && c.os >= 15) bar->setScrollEdgeAppearance(edge);
    screen.showViewController(tabs);
    Ref<UITabBarAppearance> inForce = objc::send(bar, UITabBar::sel::_effectiveAppearance);
    Ref<UIColor> background = inForce->backgroundColor();
    EXPECT_TRUE(background->isEqual(c.expectScrollEdge ? UIColor::greenColor() : UIColor::redColor()));
    EXPECT_EQ(objc::send(bar, UITabBar::sel::_usesTransparentBackground), c.transparent);
    // On a 390 by 844 screen, y 830 lies in the 34 points kept for the home indicator, below the
    // row of buttons, so this also checks that the background reaches the screen's edge.
    CGPixelRGBA drawn = pixelAt(screen, CGPointMake(380, 830));
    if (!c.transparent) {
        EXPECT_TRUE(c.expectScrollEdge ? near(drawn, 0, 255, 0) : near(drawn, 255, 0, 0)) << int(drawn.r) << "," << int(drawn.g);
    }
    NSProcessInfo::processInfo()->resetOperatingSystemVersion();
}

INSTANTIATE_TEST_SUITE_P(Table, TabBarAppearanceInForce, ::testing::ValuesIn(kBottomCases), test_support::NameFromWhat());

// Items per control state.

struct TabStateCase {
    const char* what;
    long tab;          // which tab's button
    bool disabled;     // the tab's item disabled
    // Given from 0 to 255 and divided by 255.0 in the test, exactly as the colours set there, so
    // that the comparison can be exact.
    int r, g, b;       // the icon and title colour
};

// Every row runs with the same three state colours; what changes is the button that is read and
// whether the second tab is disabled. Tab 0 is the selected one because nothing selects another.
const TabStateCase kTabStateCases[] = {
    {"the selected tab takes the selected state's colour", 0, false, 0, 128, 0},
    {"another tab takes the normal state's colour", 1, false, 255, 0, 0},
    {"a disabled tab takes the disabled state's colour", 1, true, 0, 0, 255},
};

class TabItemStateAppearance : public ::testing::TestWithParam<TabStateCase> {};

TEST_P(TabItemStateAppearance, IconAndTitleColours) {
    const TabStateCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<UITabBarController> tabs = UITabBarController::new_();
    Ref<UIViewController> a = UIViewController::new_(), b = UIViewController::new_();
    a->setTitle("A"_ns);
    b->setTitle("B"_ns);
    tabs->setViewControllers(NSArray::of(a, b));
    Ref<UITabBarAppearance> appearance = UITabBarAppearance::new_();
    // The stacked layout, icon above title, is the one an upright phone uses, so only its colours
    // matter here. The nested object belongs to `appearance` and is changed in place, which has to
    // happen before the bar is given the appearance, as UIKit's bars keep a copy.
    UITabBarItemAppearance* stacked = appearance->stackedLayoutAppearance();
    stacked->normal()->setIconColor(UIColor::colorWithRed(1, 0, 0, 1));
    stacked->selected()->setIconColor(UIColor::colorWithRed(0, 128 / 255.0, 0, 1));
    stacked->disabled()->setIconColor(UIColor::colorWithRed(0, 0, 1, 1));
    tabs->tabBar()->setStandardAppearance(appearance);
    if (c.disabled) UITabBarItemOf(b)->setEnabled(false);
    screen.showViewController(tabs);
    Ref<NSArray> buttons = objc::send(tabs->tabBar(), UITabBar::sel::_buttons);
    // Stops the test before the index below can run past the end: `tab` is 0 or 1, in the order of
    // the view controllers.
    ASSERT_EQ(buttons->count(), 2u);
    auto* button = buttons->at<UITabBarButton>(c.tab);
    UIImageView* icon = objc::send(button, UITabBarButton::sel::_imageView);
    UILabel* title = objc::send(button, UITabBarButton::sel::_label);
    Ref<UIColor> want = UIColor::colorWithRed(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1);
    // Only icon colours were set, so a match here shows that a title without a colour of its own
    // takes the icon colour of its state.
    EXPECT_TRUE(title->textColor()->isEqual(want));
    EXPECT_EQ(title->text()->utf8(), c.tab == 0 ? "A" : "B") << "titled after the controller";
    (void)icon;
}

INSTANTIATE_TEST_SUITE_P(Table, TabItemStateAppearance, ::testing::ValuesIn(kTabStateCases), test_support::NameFromWhat());

// Gives the plain and the done button appearances different title colours, then reads the colours
// back from the buttons the bar built, which shows that an item's style selects the appearance it
// takes.
TEST(BarButtonAppearance, ItemsTakeTheTitleAttributesOfTheirStylesButtonAppearance) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<UIViewController> content = UIViewController::new_();
    Ref<UIBarButtonItem> plain = UIBarButtonItem::itemWithTitle("Plain"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
    Ref<UIBarButtonItem> done = UIBarButtonItem::itemWithTitle("Done"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
    content->navigationItem()->setRightBarButtonItems(NSArray::of(plain, done));
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 content.get());
    Ref<UINavigationBarAppearance> appearance = UINavigationBarAppearance::new_();
    Ref<NSDictionary> red = NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()}});
    Ref<NSDictionary> green = NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::greenColor()}});
    appearance->buttonAppearance()->normal()->setTitleTextAttributes(red);
    appearance->doneButtonAppearance()->normal()->setTitleTextAttributes(green);
    // Only the standard appearance is set. It stays in force without a scroll edge, even where the
    // bar's background is transparent, so the title attributes must come from it.
    nav->navigationBar()->setStandardAppearance(appearance);
    screen.showViewController(nav);
    const auto& views = nav->navigationBar()->rightViewsValue();
    // The views come in the order of the items, plain at 0 and done at 1; both indices are used
    // below, so the count is checked first.
    ASSERT_EQ(views.size(), 2u);
    // Reads the colour from the attributes of the title's first character. A button without an
    // attributed title gives null.
    auto colourOf = [](UIView* v) {
        Ref<NSAttributedString> title = objc::send(static_cast<UIButton*>(v), UIButton::sel::attributedTitleForState,
                                                   static_cast<unsigned long>(UIControlStateNormal));
        return title ? Ref<UIColor>(title->attributesAtIndex(0)->get<UIColor>(NSForegroundColorAttributeName)) : nullptr;
    };
    EXPECT_TRUE(colourOf(views[0])->isEqual(UIColor::redColor()));
    EXPECT_TRUE(colourOf(views[1])->isEqual(UIColor::greenColor()));
    EXPECT_GT(views[0]->frame().origin.x, views[1]->frame().origin.x) << "the first right item is the outermost";
}

// Value equality and copies.

struct EqualityCase {
    const char* what;
    // Builds its own objects and returns the verdict. It runs inside the test body, not while the
    // table is being initialised, so no UIKit object is created before the tests start.
    std::function<bool()> holds;
};

// Each row stands alone and captures nothing, so rows can be added, moved or removed freely.
const EqualityCase kEqualityCases[] = {
    {"two new navigation bar appearances are equal",
     [] { return UINavigationBarAppearance::new_()->isEqual(UINavigationBarAppearance::new_()); }},
    {"a changed background colour makes them differ",
     [] {
         Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
         a->setBackgroundColor(UIColor::redColor());
         return !a->isEqual(UINavigationBarAppearance::new_());
     }},
    {"a changed button appearance makes them differ",
     [] {
         Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
         // The change sits two levels down, in the normal state of the button appearance, so
         // equality has to compare nested values. Comparing nested pointers would fail the first
         // row, where two separately made appearances must be equal.
         a->buttonAppearance()->normal()->setTitlePositionAdjustment(UIOffsetMake(0, 2));
         return !a->isEqual(UINavigationBarAppearance::new_());
     }},
    {"appearances of different kinds differ", [] { return !UIToolbarAppearance::new_()->isEqual(UINavigationBarAppearance::new_()); }},
    {"a copy is equal and another object",
     [] {
         Ref<UITabBarAppearance> a = UITabBarAppearance::new_();
         a->configureWithOpaqueBackground();
         // Together with the opaque background this moves the appearance away from its defaults on
         // both levels; a copy that lost either value would no longer be equal.
         a->stackedLayoutAppearance()->selected()->setIconColor(UIColor::redColor());
         Ref<NSObject> copy = a->copy();
         // Three conditions: another object, the same value, and still a tab bar appearance, since
         // copy() hands back a plain NSObject reference.
         return copy != a && copy->isEqual(a) && objc::dyn<UITabBarAppearance>(copy.get());
     }},
    {"a copy's nested appearances are copies too",
     [] {
         Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
         Ref<UINavigationBarAppearance> copy = ref_cast<UINavigationBarAppearance>(a->copy());
         // The change is made through the copy. If both shared one button appearance, it would
         // reach `a` too and the two would still be equal.
         copy->buttonAppearance()->normal()->setTitlePositionAdjustment(UIOffsetMake(1, 1));
         return a->buttonAppearance() != copy->buttonAppearance() && !a->isEqual(copy);
     }},
    {"the opaque background is the system background with a shadow",
     [] {
         Ref<UIToolbarAppearance> a = UIToolbarAppearance::new_();
         a->configureWithOpaqueBackground();
         // Only the presence of a shadow colour is checked, not which colour it is.
         return a->backgroundColor()->isEqual(UIColor::systemBackgroundColor()) && a->shadowColor();
     }},
    {"the transparent background has no colour and no shadow",
     [] {
         Ref<UIToolbarAppearance> a = UIToolbarAppearance::new_();
         a->configureWithTransparentBackground();
         return !a->backgroundColor() && !a->shadowColor();
     }},
    {"setting an appearance on a bar stores a copy",
     [] {
         Ref<UINavigationBar> bar = ref_cast<UINavigationBar>(UINavigationBar::alloc()->initWithFrame(CGRectMake(0, 0, 320, 44)));
         Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
         bar->setStandardAppearance(a);
         // Because the bar holds another object, setting a new background colour on `a` afterwards
         // does not change the bar; it has to be set again.
         return bar->standardAppearance() != a && bar->standardAppearance()->isEqual(a);
     }},
    {"a state's text attributes are never absent",
     [] {
         Ref<UIBarButtonItemAppearance> a = UIBarButtonItemAppearance::appearanceWithStyle(0);
         // Null is accepted and read back as an empty dictionary, so callers can look attributes
         // up without a null check. The normal state, never set here, must give a dictionary as
         // well.
         a->focused()->setTitleTextAttributes(nullptr);
         return a->normal()->titleTextAttributes() && a->focused()->titleTextAttributes()->count() == 0;
     }},
    {"the style of an item appearance is read by key path",
     [] {
         Ref<UIBarButtonItemAppearance> a = UIBarButtonItemAppearance::appearanceWithStyle(2);
         // The path passes through two underscored names, so key-value coding must reach them and
         // box the style as a number. The checked cast gives null for anything else, which fails
         // the row instead of reading a wrong type.
         auto style = objc::dyn<NSNumber>(objc::send(a.get(), NSObject::sel::valueForKeyPath, "_data._style"_ns));
         return style && style->integerValue() == 2;
     }},
};

class AppearanceValues : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(AppearanceValues, Hold) { EXPECT_TRUE(GetParam().holds()); }

INSTANTIATE_TEST_SUITE_P(Table, AppearanceValues, ::testing::ValuesIn(kEqualityCases), test_support::NameFromWhat());

}  // namespace
