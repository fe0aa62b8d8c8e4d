// The bars' controllers: tab selection with its appearance callbacks and delegate, split view
// collapse in compact width, the search controller's presentation and updates, page turns.
#include "BarsTestSupport.h"
#include "UIKit/UIPageControl.h"

#include "support/TestNames.h"

using bars_test::joined;
using bars_test::text;

// Logs the tab bar controller's questions and announcements in the order they come, as "should:B"
// or "did:B". Its methods cast each controller to BarsLogVC unchecked to read its name, so use it
// only with tabs of that class.
class BarsTabDelegate : public NSObject {
    OBJC_CLASS(BarsTabDelegate, NSObject)
public:
    std::vector<std::string> calls;
    // Compared by address in the should-select method. Null refuses no tab, and a controller put
    // here has to be kept alive by the test, as the fixture's Ref members do.
    UIViewController* refused = nullptr;
};

OBJC_IMPLEMENTATION(BarsTabDelegate) {
    using S = UITabBarController::sel;
    // The question is logged before it is answered, so a refused tab leaves "should:C" with no
    // "did:C" after it.
    objc::addMethod(cls, S::tabBarController_shouldSelectViewController, [](BarsTabDelegate* self, UITabBarController*, UIViewController* vc) {
        self->calls.push_back("should:" + static_cast<BarsLogVC*>(vc)->name);
        return vc != self->refused;
    });
    objc::addMethod(cls, S::tabBarController_didSelectViewController, [](BarsTabDelegate* self, UITabBarController*, UIViewController* vc) {
        self->calls.push_back("did:" + static_cast<BarsLogVC*>(vc)->name);
    });
}

namespace {

// Taps the tab bar's button for a tab.
void tapTab(host::ScreenHarness& screen, UITabBarController* tabs, unsigned long index) {
    // The buttons are asked for at each tap, since selecting a tab or setting the controllers may
    // have rebuilt them since the last one.
    Ref<NSArray> buttons = objc::send(tabs->tabBar(), UITabBar::sel::_buttons);
    CGRect f = bars_test::windowFrame(buttons->at<UIView>(index));
    // The frame is in window coordinates, as the tap's point must be. A button at x 130 that is
    // 130 wide is tapped at x 195, its middle.
    screen.window()->tapAtPoint(CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2));
    // Time passes before the caller looks at the logs, so that callbacks arriving after the tap
    // itself are in them too.
    screen.runFor(0.1);
}

// Three logging tabs on a phone with the first selected, shown and settled. The controllers write
// to the shared log through its address, so a fixture must stay where it was built and not be
// copied. The delegate's calls are not cleared, so tests expecting an exact list also check that
// setting up told it nothing.
struct TabFixture {
    std::vector<std::string> log;  // outlives the screen, whose teardown the controllers log
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    Ref<BarsLogVC> a = BarsLogVC::make("A", &log), b = BarsLogVC::make("B", &log), c = BarsLogVC::make("C", &log);
    Ref<UITabBarController> tabs = UITabBarController::new_();
    Ref<BarsTabDelegate> delegate = BarsTabDelegate::new_();
    TabFixture() {
        // The tabs are in place before the delegate is set and the screen shown, so A is the one
        // that appears during the set-up.
        tabs->setViewControllers(NSArray::of(a, b, c));
        objc::send(tabs.get(), UITabBarController::sel::setDelegate, static_cast<id>(delegate.get()));
        screen.showViewController(tabs);
        screen.runFor(0.1);
        // Showing the tabs makes A appear. Dropping those entries lets each test compare the log
        // with exactly what its own action caused.
        log.clear();
    }
};

TEST(TabSelection, ATapSwitchesTabsWithTheAppearanceCallbacksAndTellsTheDelegate) {
    TabFixture f;
    EXPECT_EQ(f.tabs->selectedViewController(), f.a.get()) << "the first tab is selected";
    EXPECT_EQ(f.tabs->tabBar()->selectedItem(), UITabBarItemOf(f.a));
    // Index 1 is B, so the tap should go from A to B.
    tapTab(f.screen, f.tabs, 1);
    // Both "will" callbacks come before both "did" ones, with the controller being left ahead of
    // its successor in each pair.
    EXPECT_EQ(joined(f.log), "A:willDisappear B:willAppear A:didDisappear B:didAppear");
    EXPECT_EQ(joined(f.delegate->calls), "should:B did:B");
    EXPECT_EQ(f.tabs->selectedIndex(), 1u);
    // Two levels up from B's view is the tab bar controller's own view; the one between is the
    // container that holds whichever tab is selected.
    EXPECT_EQ(f.b->view()->superview()->superview(), f.tabs->view()) << "the selected view shows in the transition view";
    EXPECT_FALSE(f.a->view()->superview()) << "the view of the tab left is taken out";
}

TEST(TabSelection, TheDelegateMayRefuseATab) {
    TabFixture f;
    // The delegate now answers false for C and true for the others; C stays alive through the
    // fixture's reference.
    f.delegate->refused = f.c.get();
    tapTab(f.screen, f.tabs, 2);
    EXPECT_EQ(f.tabs->selectedViewController(), f.a.get());
    EXPECT_EQ(joined(f.delegate->calls), "should:C");
    // An empty log shows that the delegate is asked before any appearance callback goes out, so a
    // refusal has nothing to undo.
    EXPECT_EQ(joined(f.log), "");
}

TEST(TabSelection, ADisabledItemCannotBeSelected) {
    TabFixture f;
    // Disabling the item works before the delegate comes in: the tap lands in the same place as in
    // the other tests, yet not even "should:B" is logged.
    UITabBarItemOf(f.b)->setEnabled(false);
    tapTab(f.screen, f.tabs, 1);
    EXPECT_EQ(f.tabs->selectedViewController(), f.a.get());
    EXPECT_EQ(joined(f.delegate->calls), "");
}

TEST(TabSelection, SelectingInCodeSendsTheCallbacksButNotTheDelegate) {
    TabFixture f;
    // The delegate hears of taps, not of selections made in code, while the appearance callbacks
    // keep the order they have after a tap. Even the question of whether C may be selected is left
    // out.
    f.tabs->setSelectedIndex(2);
    f.screen.runFor(0.1);
    EXPECT_EQ(joined(f.log), "A:willDisappear C:willAppear A:didDisappear C:didAppear");
    EXPECT_EQ(joined(f.delegate->calls), "");
    EXPECT_EQ(f.tabs->tabBar()->selectedItem(), UITabBarItemOf(f.c));
}

TEST(TabSelection, ANewListKeepsTheSelectedControllerAndReleasesTheOthers) {
    TabFixture f;
    f.tabs->setSelectedIndex(1);
    f.screen.runFor(0.1);
    // The move from A to B has been logged by now. It is cleared so that the log can show that the
    // new list itself caused no callbacks.
    f.log.clear();
    // D writes to the same log as the others, so an unwanted appearance of the newcomer would show
    // up as well.
    Ref<BarsLogVC> d = BarsLogVC::make("D", &f.log);
    // The list goes from A, B, C to D, B. B is in both and stays selected, A loses its parent, and
    // D gains the tab bar controller as its parent.
    f.tabs->setViewControllers(NSArray::of(d, f.b));
    f.screen.runFor(0.1);
    EXPECT_EQ(f.tabs->selectedViewController(), f.b.get());
    EXPECT_EQ(joined(f.log), "") << "no appearance change while the selected controller stays";
    EXPECT_FALSE(f.a->parentViewController());
    EXPECT_EQ(d->parentViewController(), static_cast<UIViewController*>(f.tabs.get()));
    Ref<NSArray> items = f.tabs->tabBar()->items();
    // An assertion that stops the test, because the check below reads the first item.
    ASSERT_EQ(items->count(), 2u);
    // The bar's items follow the order of the new list, so D's item comes first although B is the
    // selected one.
    EXPECT_TRUE(UITabBarItemOf(d) == static_cast<UITabBarItem*>(static_cast<NSObject*>(items->objectAtIndex(0))));
}

// Each change that rebuilds the bar's buttons: the new buttons stand where a layout puts them, laid
// out inside, before any layout pass runs (a tap or a capture may read them at once).
struct RebuiltBarCase {
    const char* what;
    // A plain function pointer: the table's lambdas capture nothing and get at the tabs through
    // the fixture they are handed.
    void (*rebuild)(TabFixture&);
};
// The first two cases change the selection and the last two change the number of tabs. None lets
// time pass after its final change, because the test has to see the bar as that change left it.
const RebuiltBarCase kRebuiltBarCases[] = {
    {"selected in code", [](TabFixture& f) { f.tabs->setSelectedIndex(2); }},
    {"item selected on the bar", [](TabFixture& f) { f.tabs->tabBar()->setSelectedItem(UITabBarItemOf(f.b)); }},
    {"only the selected tab kept", [](TabFixture& f) { f.tabs->setViewControllers(NSArray::of(f.a)); }},
    {"tabs given back", [](TabFixture& f) {
         // Going down to one tab and letting it settle first means that the second call starts
         // from a laid-out bar with one button and has to bring it back to three.
         f.tabs->setViewControllers(NSArray::of(f.a));
         f.screen.runFor(0.1);
         f.tabs->setViewControllers(NSArray::of(f.a, f.b, f.c));
     }},
};
class RebuiltTabBar : public ::testing::TestWithParam<RebuiltBarCase> {};

// Takes the frames of the buttons and their titles straight after the change, forces a layout, and
// expects the same frames again. No layout or run of the screen may be put between the change and
// the first reading, or the test would no longer show that the buttons are placed at once.
TEST_P(RebuiltTabBar, ButtonsAreLaidOutAtOnce) {
    TabFixture f;
    GetParam().rebuild(f);
    Ref<NSArray> buttons = objc::send(f.tabs->tabBar(), UITabBar::sel::_buttons);
    ASSERT_GT(buttons->count(), 0u);
    // Both lists run parallel to the buttons: entry i belongs to button i in each.
    std::vector<CGRect> frames, labels;
    for (auto* button : buttons->of<UITabBarButton>()) {
        CGRect r = button->frame();
        EXPECT_GT(r.size.width, 0) << "a button of no width";
        EXPECT_GT(r.size.height, 0) << "a button of no height";
        frames.push_back(r);
        UILabel* label = objc::send(button, UITabBarButton::sel::_label);
        // A button without a title still gets an entry, which keeps the indices in step. If its
        // label turned up during the layout, the comparison with the null rectangle below would
        // fail.
        labels.push_back(label ? label->frame() : CGRectNull);
    }
    // This is the first layout asked for since the change. Anything left for it to correct shows
    // as a moved frame below.
    f.screen.window()->layoutIfNeeded();
    Ref<NSArray> after = objc::send(f.tabs->tabBar(), UITabBar::sel::_buttons);
    // A differing count has to end the test here, since the loop below uses the new buttons'
    // indices to read the lists taken before.
    ASSERT_EQ(after->count(), buttons->count()) << "the layout made no other buttons";
    for (unsigned long i = 0; i < after->count(); ++i) {
        // The frames are compared exactly, with no tolerance, because any shift would mean that
        // the change and the layout place buttons differently.
        EXPECT_TRUE(CGRectEqualToRect(after->at<UIView>(i)->frame(), frames[i])) << "button " << i << " moved in the layout";
        UILabel* label = objc::send(after->at<UITabBarButton>(i), UITabBarButton::sel::_label);
        if (label) {
            EXPECT_TRUE(CGRectEqualToRect(label->frame(), labels[i])) << "button " << i << "'s title moved in the layout";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RebuiltTabBar, ::testing::ValuesIn(kRebuiltBarCases), test_support::NameFromWhat());

// Titles longer than their buttons have room for stay inside them, cut short, in the stacked layout of
// a phone held upright and the side-by-side layout of one on its side; short titles keep their width.
struct TitleRoomCase {
    const char* what;
    // False leaves the phone upright, as the harness starts it; true turns the scene once the tabs
    // are shown.
    bool landscape;
};
const TitleRoomCase kTitleRoomCases[] = {{"stacked with the phone upright", false}, {"side by side with the phone on its side", true}};
class TabTitles : public ::testing::TestWithParam<TitleRoomCase> {};

// Checks each title's label against its own button and against the label before it, then compares
// its width with what the whole text would need. This is done for five tabs in each orientation.
TEST_P(TabTitles, StayInsideTheirButtons) {
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    // Short and long titles take turns: the even places hold short ones and the odd places long
    // ones. The width check at the end of the loop depends on this, so a new title must keep to
    // the pattern.
    const char* titles[] = {"News", "Notifications of every kind and colour", "Chat", "Favourite places worth remembering", "History"};
    Ref<NSMutableArray> tabsShown = NSMutableArray::array();
    for (const char* t : titles) {
        Ref<UIViewController> vc = UIViewController::new_();
        Ref<NSString> title = NSStr(t);
        vc->setTitle(title);
        tabsShown->addObject(vc);
    }
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(tabsShown);
    screen.showViewController(tabs);
    // The turn comes after the tabs are on screen, so an existing bar has to change its
    // arrangement; the layout that follows puts the buttons in their new places.
    if (GetParam().landscape) screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    screen.layout();
    Ref<NSArray> buttons = objc::send(tabs->tabBar(), UITabBar::sel::_buttons);
    // The loop reads titles[i] for each button, so the count has to match the five titles exactly.
    ASSERT_EQ(buttons->count(), 5u);
    // Starts to the left of the window's edge, so the first title has no earlier one to run over.
    CGFloat previousRight = -1;
    for (unsigned long i = 0; i < buttons->count(); ++i) {
        auto* button = buttons->at<UITabBarButton>(i);
        UILabel* label = objc::send(button, UITabBarButton::sel::_label);
        ASSERT_TRUE(label);
        // Both frames are converted to window coordinates, since the label's own frame is relative
        // to the view it sits in and could not be compared with the button's.
        CGRect b = bars_test::windowFrame(button), l = bars_test::windowFrame(label);
        EXPECT_GE(l.origin.x, b.origin.x) << titles[i];
        EXPECT_LE(CGRectGetMaxX(l), CGRectGetMaxX(b)) << titles[i];
        EXPECT_GE(l.origin.x, previousRight) << titles[i] << " runs over the title before it";
        // Carries this title's right edge into the next round. If one title ends at 150, the next
        // must start at 150 or later.
        previousRight = CGRectGetMaxX(l);
        // The label's intrinsic size is what the whole title would take up unshortened. A label
        // narrower than that is showing a cut title.
        CGSize natural = objc::send(label, UIView::sel::intrinsicContentSize);
        if (i % 2 == 0) EXPECT_NEAR(l.size.width, natural.width, 1) << titles[i] << " has room for all of it";  // natural: whole points
        else EXPECT_LT(l.size.width, natural.width) << titles[i] << " is cut short";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TabTitles, ::testing::ValuesIn(kTitleRoomCases), test_support::NameFromWhat());

TEST(TabItems, AControllersItemIsMadeOnceTitledAfterItAndFollowsItsTitle) {
    Ref<UIViewController> vc = UIViewController::new_();
    vc->setTitle("First"_ns);
    // The item is made when first asked for and takes the title the controller has by then,
    // "First". Asking again must give the same object, because the bar and the controller share
    // it.
    Ref<UITabBarItem> item = UITabBarItemOf(vc);
    EXPECT_EQ(item, UITabBarItemOf(vc));
    EXPECT_EQ(item->title()->utf8(), "First");
    // The item in hand is read again without being fetched anew, so the new title has to be
    // written into that same object.
    vc->setTitle("Renamed"_ns);
    EXPECT_EQ(item->title()->utf8(), "Renamed");
    Ref<UITabBarItem> system = UITabBarItem::itemWithSystemItem(UITabBarSystemItemFavorites, 0);
    // Replaces the item made for the controller. From here on the controller's title no longer
    // decides what the item in use says.
    objc::send(vc.get(), UIViewController_UITabBarControllerItem::sel::setTabBarItem, system.get());
    vc->setTitle("Ignored"_ns);
    EXPECT_EQ(system->title()->utf8(), "Favorites") << "a system item keeps the platform's title";
}

// A navigation controller in a tab keeps its content above the tab bar unless the content extends
// under the bottom edge.
TEST(TabContent, InANavigationControllerFollowsTheContentsBottomEdge) {
    // Each round builds its own screen and controllers, so nothing of the first layout carries
    // over into the second.
    for (bool underBottom : {false, true}) {
        SCOPED_TRACE(underBottom ? "under the tab bar" : "above the tab bar");
        host::ScreenHarness screen{bars_test::device("iPhone 14")};
        Ref<UIViewController> content = UIViewController::new_();
        // Leaving the bottom out of the edges is what ends the content at the bar. The top edge is
        // included in both rounds, so the bottom is the one that matters here.
        objc::send(content.get(), UIViewController::sel::setEdgesForExtendedLayout,
                   static_cast<unsigned long>(underBottom ? UIRectEdgeAll : UIRectEdgeTop));
        Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(content.get());
        Ref<UITabBarController> tabs = UITabBarController::new_();
        tabs->setViewControllers(NSArray::of(nav));
        screen.showViewController(tabs);
        screen.runFor(0.1);
        CGRect frame = bars_test::windowFrame(content->view()), bar = bars_test::windowFrame(tabs->tabBar());
        // The content's lower edge is either the bottom of the whole tab view or the top of the
        // bar, with nothing in between.
        EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height, underBottom ? tabs->view()->bounds().size.height : bar.origin.y);
        // The inset tells the content how much of it is covered. It equals the bar's height when
        // the content runs beneath the bar, and is zero when the content already ends above it.
        EXPECT_DOUBLE_EQ(content->view()->safeAreaInsets().bottom, underBottom ? bar.size.height : 0);
    }
}

// Content runs under a see-through tab bar; an opaque one ends it at the bar's top unless the
// controller extends its layout under opaque bars, and shows nothing of it through the bar.
struct OpaqueTabCase {
    const char* what;
    bool translucent, includesOpaqueBars;
    // The expected outcome: whether the content reaches beneath the bar. In each row it is true
    // when the bar is translucent or the content asks to extend under opaque bars.
    bool under;
};

const OpaqueTabCase kOpaqueTabCases[] = {
    {"a translucent bar has the content under it", true, false, true},
    {"an opaque bar ends the content at its top", false, false, false},
    {"an opaque bar has content under it that asks for it", false, true, true},
};

class OpaqueTabBar : public ::testing::TestWithParam<OpaqueTabCase> {};

// Checks two things separately: where the content's view ends, and what colour is drawn in the bar
// over that place.
TEST_P(OpaqueTabBar, DecidesWhereTheContentEnds) {
    const OpaqueTabCase& c = GetParam();
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    Ref<UIViewController> content = UIViewController::new_();
    // Red makes the content easy to tell from the bar, whose opaque look is white.
    content->view()->setBackgroundColor(UIColor::redColor());
    objc::send(content.get(), UIViewController::sel::setExtendedLayoutIncludesOpaqueBars, c.includesOpaqueBars);
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(content, UIViewController::new_()));
    // Set before the tabs are shown, so the first layout already goes by it.
    objc::send(tabs->tabBar(), UITabBar::sel::setTranslucent, c.translucent);
    screen.showViewController(tabs);
    screen.runFor(0.1);
    CGRect frame = bars_test::windowFrame(content->view()), bar = bars_test::windowFrame(tabs->tabBar());
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(frame), c.under ? tabs->view()->bounds().size.height : bar.origin.y);
    EXPECT_DOUBLE_EQ(content->view()->safeAreaInsets().bottom, c.under ? bar.size.height : 0);
    // The content has no scroll view, so the bar shows its edge look: see-through unless opaque.
    CGPixelRGBA drawn = bars_test::pixelAt(screen, CGPointMake(CGRectGetMidX(bar), CGRectGetMaxY(bar) - 4));
    // In the last case the content lies under the bar just as in the first, yet the pixel must be
    // white. Being placed under the bar and being seen through it are different matters.
    if (c.translucent) EXPECT_TRUE(bars_test::near(drawn, 255, 0, 0)) << int(drawn.r) << "," << int(drawn.g) << "," << int(drawn.b);
    else EXPECT_TRUE(bars_test::near(drawn, 255, 255, 255)) << int(drawn.r) << "," << int(drawn.g) << "," << int(drawn.b);
}

INSTANTIATE_TEST_SUITE_P(Table, OpaqueTabBar, ::testing::ValuesIn(kOpaqueTabCases), test_support::NameFromWhat());

// The tab bar follows its content's bottom edge as the content changes, not only when tabs switch:
// content that grows past the screen after it is shown puts the standard look on the bar, and
// scrolling to its end takes it off again.
TEST(TabContent, TheBarsLookFollowsContentThatGrowsAndScrolls) {
    // Follows one scroll view through three states: content that ends above the bar, content that
    // runs on beneath it, and the same content scrolled to its end. The bar should be transparent,
    // then not, then transparent again.
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    Ref<BarsScrollVC> content = BarsScrollVC::make(300);
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(content, UIViewController::new_()));
    screen.showViewController(tabs);
    screen.runFor(0.1);
    UITabBar* bar = tabs->tabBar();
    EXPECT_TRUE(objc::send(bar, UITabBar::sel::_usesTransparentBackground)) << "short content shows its end";
    UIScrollView* scroll = content->scrollView();
    scroll->setBackgroundColor(UIColor::blueColor());
    // A height of 3000 is far more than the 844 points of the screen, so at the current offset the
    // content passes beneath the bar and beyond.
    scroll->setContentSize(CGSizeMake(scroll->bounds().size.width, 3000));
    // Read directly after the size is set, with no layout or time in between, so the bar has to
    // hear of the change within that call.
    EXPECT_FALSE(objc::send(bar, UITabBar::sel::_usesTransparentBackground)) << "the content now runs under the bar";
    screen.runFor(0.1);
    // The point lies near the middle of the 390-point screen and 4 points above the bar's lower
    // edge. Pure blue there would mean that the scroll view shows through unaltered.
    CGPixelRGBA drawn = bars_test::pixelAt(screen, CGPointMake(200, CGRectGetMaxY(bars_test::windowFrame(bar)) - 4));
    EXPECT_FALSE(bars_test::near(drawn, 0, 0, 255)) << "the bar's material is drawn over the content";
    // The furthest resting offset is the content height less the visible height, plus the inset at
    // the bottom. With 844 points visible and an inset of 83, say, it would be 3000 - 844 + 83 =
    // 2239. Without the inset, the last part of the content would still lie under the bar.
    scroll->setContentOffset(CGPointMake(0, 3000 - scroll->bounds().size.height + scroll->adjustedContentInset().bottom));
    EXPECT_TRUE(objc::send(bar, UITabBar::sel::_usesTransparentBackground)) << "scrolled to the end";
}

TEST(TabItems, ANavigationControllerShowsItsRootsItemUnlessGivenItsOwn) {
    Ref<UIViewController> root = UIViewController::new_();
    Ref<UITabBarItem> mail = UITabBarItem::itemWithTitle("Mail"_ns, nullptr, nullptr);
    // The root gets its item before it is wrapped, so the navigation controller has one to take
    // over when the tabs are set.
    objc::send(root.get(), UIViewController_UITabBarControllerItem::sel::setTabBarItem, mail.get());
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(root.get());
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(nav));
    // The same object is expected, not a copy with the same title, so later changes to the root's
    // item reach the bar.
    EXPECT_EQ(tabs->tabBar()->items()->at<UITabBarItem>(0), mail.get());
    // A new item on the root reaches the bar through its navigation controller.
    Ref<UITabBarItem> chat = UITabBarItem::itemWithTitle("Chat"_ns, nullptr, nullptr);
    // The tabs are already set at this point, so the change has to travel from the root through
    // the navigation controller to the bar's list.
    objc::send(root.get(), UIViewController_UITabBarControllerItem::sel::setTabBarItem, chat.get());
    EXPECT_EQ(tabs->tabBar()->items()->at<UITabBarItem>(0), chat.get());
    // The navigation controller's own item wins.
    Ref<UITabBarItem> own = UITabBarItem::itemWithTitle("Own"_ns, nullptr, nullptr);
    objc::send(static_cast<UIViewController*>(nav.get()), UIViewController_UITabBarControllerItem::sel::setTabBarItem, own.get());
    EXPECT_EQ(tabs->tabBar()->items()->at<UITabBarItem>(0), own.get());
    // An item given to the navigation controller hides the root's on the bar but does not replace
    // it: the root still answers the chat item.
    EXPECT_EQ(UITabBarItemOf(root), chat);
}

// Split view controllers.

class BarsSplitDelegate : public NSObject {
    // Answers which column goes on top and logs each question and each change. It answers in every
    // case, so the column proposed by the split view controller never decides.
    OBJC_CLASS(BarsSplitDelegate, NSObject)
public:
    // The answer given when asked. The default puts the secondary column on top, which ends with
    // it pushed onto the primary.
    long topColumn = UISplitViewControllerColumnSecondary;
    std::vector<std::string> heard;  // "top?" when asked for the top column, "collapsed", "expanded"
};

// One device and one delegate's answer, with the state expected once the split view is on screen.
struct SplitCase {
    const char* what;
    const char* device;
    bool delegateChoosesPrimary;
    bool collapsed;
    const char* shown;  // the controllers whose views show, left to right ("Primary", "Secondary", "Primary>Secondary")
};

// The device decides whether the split view collapses, and the delegate's answer matters just on
// the phone. The entry with ">" stands for a navigation stack whose top view alone shows, so the
// test treats it apart from the others.
const SplitCase kSplitCases[] = {
    {"expanded on a pad: the columns side by side", "iPad (10th generation)", false, false, "Primary Secondary"},
    {"collapsed on a phone: the secondary pushed onto the primary", "iPhone 14", false, true, "Primary>Secondary"},
    {"collapsed on a phone: the delegate keeps the primary on top", "iPhone 14", true, true, "Primary"},
};

// A double-column split of the two controllers whose delegate, when asked for the column on top as it
// collapses, answers the primary one if `delegateChoosesPrimary`.
Ref<UISplitViewController> doubleColumnSplit(UIViewController* primary, UIViewController* secondary,
                                             BarsSplitDelegate* delegate, bool delegateChoosesPrimary) {
    Ref<UISplitViewController> split = UISplitViewController::controllerWithStyle(UISplitViewControllerStyleDoubleColumn);
    split->setViewController(primary, UISplitViewControllerColumnPrimary);
    split->setViewController(secondary, UISplitViewControllerColumnSecondary);
    // False leaves the delegate's default answer, the secondary column, in place.
    if (delegateChoosesPrimary) delegate->topColumn = UISplitViewControllerColumnPrimary;
    // Set before the caller shows the split view, because on a phone it collapses as it comes on
    // screen and must find the delegate by then. The callers hold the delegate in a Ref for the
    // whole test.
    split->setDelegate(delegate);
    return split;
}

class SplitCollapse : public ::testing::TestWithParam<SplitCase> {};

// Works out which controllers' views are really in the window and in what order, then checks the
// stack when collapsed or the exact columns when expanded.
TEST_P(SplitCollapse, InCompactWidth) {
    const SplitCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device(c.device));
    Ref<BarsLogVC> primary = BarsLogVC::make("Primary"), secondary = BarsLogVC::make("Secondary");
    Ref<BarsSplitDelegate> delegate = BarsSplitDelegate::new_();
    Ref<UISplitViewController> split = doubleColumnSplit(primary.get(), secondary.get(), delegate.get(), c.delegateChoosesPrimary);
    screen.showViewController(split);
    EXPECT_EQ(split->isCollapsed(), c.collapsed);
    // Must hold in both states: collapsing moves the secondary controller into the primary's stack
    // but does not change which column it belongs to.
    EXPECT_EQ(split->viewControllerForColumn(UISplitViewControllerColumnSecondary), secondary.get()) << "the controller as set";
    std::string shown;
    std::vector<std::pair<CGFloat, std::string>> visible;
    // Whether the view is loaded is asked first, because asking a controller for its view would
    // load it and so change what is being tested.
    for (BarsLogVC* vc : {primary.get(), secondary.get()})
        if (vc->isViewLoaded() && vc->view()->window()) visible.emplace_back(bars_test::windowFrame(vc->view()).origin.x, vc->name);
    // Pairs sort by their first member, the left edge, which gives the names from left to right.
    // On the pad, (0, Primary) comes before (320, Secondary).
    std::sort(visible.begin(), visible.end());
    for (auto& v : visible) shown += (shown.empty() ? "" : " ") + v.second;
    if (c.collapsed && std::string(c.shown) == "Primary>Secondary") {
        UINavigationController* nav = primary->navigationController();
        ASSERT_TRUE(nav);
        EXPECT_EQ(nav->topViewController(), secondary.get());
        // The primary lies beneath and the secondary on top, so going back from the secondary
        // leads to the primary.
        EXPECT_EQ(nav->viewControllers()->count(), 2u);
        // Of the two stacked controllers, just the top one has its view in the window.
        EXPECT_EQ(shown, "Secondary");
    } else {
        EXPECT_EQ(shown, c.shown);
    }
    // The secondary finds its split view controller whether it stands in its own column or has
    // been pushed onto the primary's stack.
    EXPECT_EQ(objc::send(secondary.get(), UIViewController_UISplitViewController::sel::splitViewController), split.get());
    if (!c.collapsed) {
        // The two columns fill the pad's width without a gap or overlap: 320 + 500 = 820 points.
        EXPECT_EQ(text(bars_test::windowFrame(primary->view())), text(CGRectMake(0, 0, 320, 1180)));
        EXPECT_EQ(text(bars_test::windowFrame(secondary->view())), text(CGRectMake(320, 0, 500, 1180)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SplitCollapse, ::testing::ValuesIn(kSplitCases), test_support::NameFromWhat());

// A tablet's split view follows its window scene's width: narrowed below the regular width it
// collapses (the delegate asked which column goes on top), widened again it expands, each told to
// the delegate; a detail shown beforehand comes back in its column.
struct SplitResizeCase {
    const char* what;
    bool delegateChoosesPrimary;
    bool detailShown;               // a detail shown in the secondary column before the resize
    const char* shownCollapsed;     // the controller whose view shows when collapsed
    const char* shownExpanded;      // left to right, expanded again
};

// In the last row the detail has taken the secondary's place before the resize, so it is the
// detail that returns beside the primary.
const SplitResizeCase kSplitResizes[] = {
    {"the delegate keeps the primary on top", true, false, "Primary", "Primary Secondary"},
    {"the secondary pushed onto the primary", false, false, "Secondary", "Primary Secondary"},
    {"a detail shown and the primary kept on top", true, true, "Primary", "Primary Detail"},
};

class SplitResize : public ::testing::TestWithParam<SplitResizeCase> {};

// Starts expanded, narrows the scene and then gives it back its full size, checking after each
// step what shows and what the delegate has heard in total.
TEST_P(SplitResize, CollapsesBelowTheRegularWidthAndExpandsAgain) {
    const SplitResizeCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPad Pro (11-inch) (4th generation)"));
    Ref<BarsLogVC> primary = BarsLogVC::make("Primary"), secondary = BarsLogVC::make("Secondary"), detail = BarsLogVC::make("Detail");
    Ref<BarsSplitDelegate> delegate = BarsSplitDelegate::new_();
    Ref<UISplitViewController> split = doubleColumnSplit(primary.get(), secondary.get(), delegate.get(), c.delegateChoosesPrimary);
    screen.showViewController(split);
    if (c.detailShown) {
        // Puts the detail in the secondary column while the split view is still expanded; the
        // layout afterwards settles it before anything is measured.
        objc::send(split.get(), UISplitViewController::sel::showDetailViewController_sender, static_cast<UIViewController*>(detail.get()),
                   static_cast<id>(nullptr));
        screen.layout();
    }
    // The test needs an expanded start, or the collapse heard later might not come from the
    // resize.
    ASSERT_FALSE(split->isCollapsed());
    // Gathers the visible controllers anew at each call, from left to right. A detail that was not
    // shown is skipped without its view being loaded.
    auto shown = [&] {
        std::vector<std::pair<CGFloat, std::string>> visible;
        for (BarsLogVC* vc : {primary.get(), secondary.get(), detail.get()})
            if (vc->isViewLoaded() && vc->view()->window()) visible.emplace_back(bars_test::windowFrame(vc->view()).origin.x, vc->name);
        std::sort(visible.begin(), visible.end());
        std::string text;
        for (auto& v : visible) text += (text.empty() ? "" : " ") + v.second;
        return text;
    };
    // The width of 400 is compact, so the split view has to collapse although the device is a
    // tablet. The height plays no part.
    screen.scene()->setSizeValue(CGSizeMake(400, 1194));
    screen.layout();
    EXPECT_TRUE(split->isCollapsed());
    EXPECT_EQ(shown(), c.shownCollapsed);
    // The delegate is asked about the top column before it is told of the collapse, and each
    // happens once.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"top?", "collapsed"}));
    EXPECT_EQ(bars_test::windowFrame(split->view()).size.width, 400);

    // A zero size takes back the narrowed one, so the scene has its full width again and the split
    // view expands.
    screen.scene()->setSizeValue(CGSizeZero);
    screen.layout();
    EXPECT_FALSE(split->isCollapsed());
    EXPECT_EQ(shown(), c.shownExpanded);
    // The list carries on from the collapse: one new entry, and no second question, since there is
    // no top column to choose when expanding.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"top?", "collapsed", "expanded"}));
    // In the case where the secondary was pushed, the stack held two controllers while collapsed.
    // It has to be taken out again to stand in its own column, which leaves the primary alone.
    EXPECT_EQ(primary->navigationController()->viewControllers()->count(), 1u) << "what collapsing pushed is given back";
    EXPECT_EQ(bars_test::windowFrame(primary->view()).size.width, 320);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitResize, ::testing::ValuesIn(kSplitResizes), test_support::NameFromWhat());

// Search.

class BarsSearchUpdater : public NSObject {
    // Serves as both the results updater and the delegate of a search controller. Both kinds of
    // message go into one list, which shows how updates fall between the presentation callbacks.
    OBJC_CLASS(BarsSearchUpdater, NSObject)
public:
    std::vector<std::string> calls;
};

namespace {

// A screen whose navigation item carries a search controller with scope buttons that show while it
// searches; show() puts it on the screen.
struct SearchScreen {
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    Ref<UIViewController> content = UIViewController::new_(), results = UIViewController::new_();
    Ref<UISearchController> search = UISearchController::controllerWithResults(results);
    Ref<UISearchBar> bar = search->searchBar();
    // Null until show() is called.
    Ref<UINavigationController> nav;

    // Sets up everything that does not need a screen. Showing is a step of its own so that a test
    // can first set the updater, the delegate or background colours.
    explicit SearchScreen(const Ref<NSArray>& scopes) {
        bar->setScopeButtonTitles(scopes);
        objc::send(search.get(), UISearchController::sel::setAutomaticallyShowsScopeBar, true);
        content->navigationItem()->setSearchController(search);
        // Keeps the search bar in view from the start; otherwise it could stay hidden until the
        // content is scrolled, and its field could not be counted on to be there.
        content->navigationItem()->setHidesSearchBarWhenScrolling(false);
    }
    void show() {
        nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, content.get());
        screen.showViewController(nav);
    }
};

}  // namespace

// Follows one search from focus to cancel, clearing the updater's list between the stages so that
// each check sees the messages of its own stage.
TEST(SearchController, TypingUpdatesTheResultsAndCancelDismisses) {
    SearchScreen s(NSArray::of("All"_ns, "Recent"_ns));
    host::ScreenHarness& screen = s.screen;
    Ref<UISearchController> search = s.search;
    Ref<UIViewController> results = s.results;
    Ref<BarsSearchUpdater> updater = BarsSearchUpdater::new_();
    // The same object takes both roles, and it does so before the screen is shown so that no early
    // message is missed.
    search->setSearchResultsUpdater(updater);
    search->setDelegate(updater);
    Ref<UISearchBar> bar = s.bar;
    s.show();
    UIView* field = bar->searchTextField();
    ASSERT_TRUE(field);
    std::string error;
    // Focusing the field is what starts the search; nothing in the test sets the controller active
    // itself.
    ASSERT_TRUE(objc::send(field, UIResponder::sel::becomeFirstResponder));
    EXPECT_TRUE(search->isActive()) << "beginning to edit presents the search";
    // The update between the two callbacks has nothing after its colon because the field is still
    // empty.
    EXPECT_EQ(joined(updater->calls), "willPresent update: didPresent");
    ASSERT_TRUE(objc::send(bar.get(), UISearchBar::sel::_cancelButton)) << "the cancel button shows";
    EXPECT_EQ(objc::send(bar.get(), UISearchBar::sel::_scopeButtons)->count(), 2u);
    EXPECT_FALSE(results->parentViewController()) << "no results are shown without text";
    updater->calls.clear();
    // The letters are typed one at a time, and each sends an update with the whole text so far:
    // "r", then "ro".
    ASSERT_TRUE(screen.type("r", host::ElementQuery{}, &error)) << error;
    ASSERT_TRUE(screen.type("o", host::ElementQuery{}, &error)) << error;
    EXPECT_EQ(bar->text()->utf8(), "ro");
    EXPECT_EQ(joined(updater->calls), "update:r update:ro");
    // The results controller becomes a child of the search controller, which the check before the
    // typing showed it was not yet.
    EXPECT_EQ(results->parentViewController(), search.get()) << "the results show once there is text";
    EXPECT_FALSE(results->view()->isHidden());
    updater->calls.clear();
    UIButton* cancel = objc::send(bar.get(), UISearchBar::sel::_cancelButton);
    // The frame is taken while the button is still up, since cancelling removes it.
    CGRect f = bars_test::windowFrame(cancel);
    screen.window()->tapAtPoint(CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2));
    EXPECT_FALSE(search->isActive());
    // Cancel clears the text (a search text field answers the empty string for no text).
    EXPECT_EQ(bar->text() ? bar->text()->length() : 0u, 0u);
    EXPECT_FALSE(objc::send(bar.get(), UISearchBar::sel::_cancelButton));
    // The text is already empty at the first update, before the dismissal is announced. A second
    // update follows between the two dismissal callbacks.
    EXPECT_EQ(joined(updater->calls), "update: willDismiss update: didDismiss");
}

// The scope bar looks like the platform's segmented control: a rounded grey track with the selected
// segment raised on it in white, titles in the label colour (no tinted button titles), before and
// while results show; the search field's keyboard has a "search" return key.
namespace {

// What a rendering of the scope bar shows: two counts of pixels over the whole track, and four
// single samples at places that tell a segmented control from a row of plain buttons.
struct ScopeBarLook {
    int bluish = 0;          // title ink tinted blue
    int darkInk = 0;         // title ink in the label colour
    CGPixelRGBA selected{};  // inside the selected segment, beside its title
    CGPixelRGBA track{};     // inside an unselected segment, beside its title
    CGPixelRGBA corner{};    // the track's very corner (outside its rounding)
    CGPixelRGBA beside{};    // left of the track: what lies behind it
};

// Renders the screen once and reads everything from that image, so the counts and samples belong
// to the same moment. The bar has to be laid out and have at least two scope buttons, with the
// first selected, for the samples to mean what their fields say.
ScopeBarLook lookOfScopeBar(host::ScreenHarness& screen, UISearchBar* bar) {
    ScopeBarLook look;
    Ref<NSArray> buttons = objc::send(bar, UISearchBar::sel::_scopeButtons);
    UIView* first = buttons->at<UIView>(0);
    UIView* second = buttons->at<UIView>(1);
    // The track is taken to be the view the buttons sit in directly.
    UIView* track = first->superviewValue();
    CGRect t = bars_test::windowFrame(track), a = bars_test::windowFrame(first), b = bars_test::windowFrame(second);
    Ref<CGImage> image = screen.render();
    CGFloat scale = screen.profile().scale;
    // Turns points into pixels by the device's scale and cuts off the fraction. At a scale of 3,
    // the point (10.5, 20) becomes pixel (31, 60).
    auto at = [&](CGFloat x, CGFloat y) { return CGImageGetPixelRGBA(image, size_t(x * scale), size_t(y * scale)); };
    // Steps by one pixel rather than one point, so that thin strokes of the titles are not passed
    // over.
    for (CGFloat y = t.origin.y; y < CGRectGetMaxY(t); y += 1 / scale)
        for (CGFloat x = t.origin.x; x < CGRectGetMaxX(t); x += 1 / scale) {
            CGPixelRGBA p = at(x, y);
            // Blue has to exceed red by more than 60. A tint such as (0, 122, 255) counts, while
            // white, black and neutral greys do not, as their red and blue are equal.
            if (p.b > p.r + 60) ++look.bluish;
            // All three channels must be below 90, which takes in black text and the darker part
            // of its smoothed edges but leaves out the light track.
            if (p.r < 90 && p.g < 90 && p.b < 90) ++look.darkInk;
        }
    // Six points in from the segment's left edge lies within its fill but clear of the title.
    look.selected = at(a.origin.x + 6, CGRectGetMidY(a));
    look.track = at(b.origin.x + 6, CGRectGetMidY(b));
    // Half a point inside the corner, a square track would show its grey. A rounded one leaves
    // this spot to the background.
    look.corner = at(t.origin.x + 0.5, t.origin.y + 0.5);
    look.beside = at(t.origin.x - 2, CGRectGetMidY(t));
    return look;
}

}  // namespace

// Checks the keyboard first, then measures the scope bar twice in the same search, without text
// and with results showing, and last taps another scope.
TEST(SearchController, TheScopeBarIsASegmentedControlAndTheReturnKeySearches) {
    SearchScreen s(NSArray::of("All"_ns, "Recent"_ns, "Saved"_ns));
    host::ScreenHarness& screen = s.screen;
    Ref<UISearchController> search = s.search;
    Ref<UIViewController> results = s.results;
    Ref<UISearchBar> bar = s.bar;
    // Both backgrounds are white, so the results coming up does not change what the track is
    // compared with.
    s.content->view()->setBackgroundColor(UIColor::whiteColor());
    results->view()->setBackgroundColor(UIColor::whiteColor());
    s.show();
    UIView* field = bar->searchTextField();
    ASSERT_TRUE(objc::send(field, UIResponder::sel::becomeFirstResponder));
    screen.layout();
    EXPECT_EQ(long(objc::send(field, UITextInputSels::returnKeyType)), long(UIReturnKeySearch));
    UIKeyboard* keyboard = UIKeyboard::activeKeyboard();
    ASSERT_TRUE(keyboard);
    // A selector made from its name, with the signature it is sent with: no arguments and a string
    // in return.
    const objc::Sel<Ref<NSString>()> returnKeyTitle{"_returnKeyTitle"};
    Ref<NSString> title = objc::send(keyboard, returnKeyTitle);
    // A missing title is replaced by a text that cannot match, so the check fails with a readable
    // message instead of reading through null.
    EXPECT_EQ(title ? title->utf8() : "(nil)", "search");

    std::string error;
    // The empty string stands for the round before anything is typed, so the typing step is
    // skipped. The second round goes on from the same search with "r".
    for (const char* typed : {"", "r"}) {
        SCOPED_TRACE(*typed ? "with results" : "before results");
        if (*typed) {
            ASSERT_TRUE(screen.type(typed, host::ElementQuery{}, &error)) << error;
            screen.layout();
            ASSERT_EQ(results->parentViewController(), search.get()) << "the results show";
        }
        ScopeBarLook look = lookOfScopeBar(screen, bar);
        EXPECT_EQ(look.bluish, 0) << "the titles are not tinted";
        // More than 20 dark pixels are asked for, so a few stray ones do not pass for titles.
        EXPECT_GT(look.darkInk, 20) << "the titles are in the label colour";
        EXPECT_TRUE(bars_test::near(look.selected, 255, 255, 255, 3)) << "the selected segment is raised in white";
        // Together with the next check this keeps the track 7 to 29 steps darker than its
        // surroundings. Beside pure white, 255, its red value may be 226 to 248.
        EXPECT_LT(look.track.r + 6, look.beside.r) << "the other segments lie on the grey track";
        EXPECT_GT(look.track.r + 30, look.beside.r) << "a light track";
        EXPECT_TRUE(bars_test::near(look.corner, look.beside.r, look.beside.g, look.beside.b, 4)) << "the track's corners are rounded";
    }
    // Another scope moves the raised segment.
    Ref<NSArray> buttons = objc::send(bar.get(), UISearchBar::sel::_scopeButtons);
    // The second segment's place is noted before the tap and used again for the pixel afterwards;
    // that spot was grey track in the samples above.
    CGRect second = bars_test::windowFrame(buttons->at<UIView>(1));
    screen.window()->tapAtPoint(CGPointMake(CGRectGetMidX(second), CGRectGetMidY(second)));
    EXPECT_EQ(bar->selectedScopeButtonIndex(), 1);
    // Sampled 6 points in, beside the title, as in the earlier measurements, so white here means
    // that the raised segment has moved over.
    CGPixelRGBA raised = bars_test::pixelAt(screen, CGPointMake(second.origin.x + 6, CGRectGetMidY(second)));
    EXPECT_TRUE(bars_test::near(raised, 255, 255, 255, 3));
}

// Pages.

class BarsPageSource : public NSObject {
    // Data source and delegate in one. It answers neighbours from its list of pages and logs each
    // turn by page number, as "will:1" and "did:0".
    OBJC_CLASS(BarsPageSource, NSObject)
public:
    // In reading order: a page's neighbours are the entries before and after it.
    std::vector<Ref<UIViewController>> pages;
    std::vector<std::string> calls;
    long fixedIndex = -1;  // answered for the reader's place when set, as a screen that keeps no record does
    // Counts each question about the reader's place, also when the fixed answer is given.
    int indexAsked = 0;
    // Finds a page by address and answers -1 for a controller that is not in the list. The methods
    // that look up neighbours rely on that value to give no page.
    long indexOf(UIViewController* vc) {
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].get() == vc) return long(i);
        return -1;
    }
};

TEST(PageViewController, ScrollingAWholePageTurnsToTheNeighbourAndTellsTheDelegate) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsPageSource> source = BarsPageSource::new_();
    for (int i = 0; i < 3; ++i) source->pages.push_back(UIViewController::new_());
    Ref<UIPageViewController> pages = UIPageViewController::controllerWithStyle(UIPageViewControllerTransitionStyleScroll,
                                                                                UIPageViewControllerNavigationOrientationHorizontal);
    pages->setDataSource(source);
    pages->setDelegate(source);
    bool completed = false;
    // Set without animation; the completion handler still has to run, which the flag shows.
    pages->setViewControllers(NSArray::of(source->pages[0]), UIPageViewControllerNavigationDirectionForward, false,
                              [&completed](bool finished) { completed = finished; });
    screen.showViewController(pages);
    screen.runFor(0.1);
    EXPECT_TRUE(completed);
    UIScrollView* scroll = pages->scrollViewValue();
    ASSERT_TRUE(scroll);
    // Page 0 has nothing before it, so the scroll view holds two pages: 2 × 390 = 780.
    EXPECT_EQ(objc::send(scroll, UIScrollView::sel::contentSize).width, 780) << "the page and the one after it";
    EXPECT_EQ(text(bars_test::windowFrame(source->pages[0]->view())), text(CGRectMake(0, 0, 390, 844)));
    // Moving the offset by a page's width does what a finished swipe would do; the layout
    // afterwards lets the turn take effect.
    objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(390, 0));
    screen.layout();
    Ref<NSArray> shown = pages->viewControllers();
    EXPECT_EQ(shown->firstObject(), static_cast<id>(source->pages[1].get()));
    // The first entry names the page being turned to, the second the page that was left.
    EXPECT_EQ(joined(source->calls), "will:1 did:0");
    // Page 1 has neighbours on both sides: 3 × 390 = 1170.
    EXPECT_EQ(objc::send(scroll, UIScrollView::sel::contentSize).width, 1170) << "now with a page before and after";
    // With page 0 in front of it, page 1 begins at 390, so this offset shows it exactly.
    EXPECT_EQ(objc::send(scroll, UIScrollView::sel::contentOffset).x, 390);
    EXPECT_EQ(text(bars_test::windowFrame(source->pages[1]->view())), text(CGRectMake(0, 0, 390, 844)));
    Ref<NSArray> subviews = pages->view()->subviews();
    UIPageControl* dots = nullptr;
    // The dots are found by their class among the subviews, since their position there is not
    // something to depend on.
    for (auto* v : subviews->of<UIView>())
        if (auto* control = objc::dyn<UIPageControl>(v)) dots = control;
    ASSERT_TRUE(dots) << "a data source that counts pages gets the dots, a page control";
    EXPECT_EQ(dots->numberOfPages(), long(source->pages.size()));
    // No fixed answer is set here, so the source looks up the controller now shown and finds it at
    // index 1.
    EXPECT_EQ(dots->currentPage(), 1) << "where the data source says the reader is";
}

// The data source says where the reader is when pages are set; the reader's own turns move the dots from there,
// even for a data source that answers the same place whenever it is asked.
TEST(PageViewController, TheDotsFollowTheReadersTurnsFromWhereTheDataSourceLastSaid) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsPageSource> source = BarsPageSource::new_();
    // The source will say page 0 whenever asked, even after the reader has moved on. Dots that
    // asked at each turn would fall back to the first.
    source->fixedIndex = 0;
    for (int i = 0; i < 3; ++i) source->pages.push_back(UIViewController::new_());
    Ref<UIPageViewController> pages = UIPageViewController::controllerWithStyle(UIPageViewControllerTransitionStyleScroll,
                                                                                UIPageViewControllerNavigationOrientationHorizontal);
    pages->setDataSource(source);
    pages->setViewControllers(NSArray::of(source->pages[0]), UIPageViewControllerNavigationDirectionForward, false);
    screen.showViewController(pages);
    screen.layout();
    UIScrollView* scroll = pages->scrollViewValue();
    ASSERT_TRUE(scroll);
    UIPageControl* dots = nullptr;
    for (auto* v : pages->view()->subviews()->of<UIView>())
        if (auto* control = objc::dyn<UIPageControl>(v)) dots = control;
    ASSERT_TRUE(dots);
    // Turns by one page's width from wherever the scroll view stands. The offset does not tell the
    // page number, because the scroll view holds the current page and its neighbours rather than
    // the whole list.
    auto turn = [&](bool forward) {
        CGFloat x = objc::send(scroll, UIScrollView::sel::contentOffset).x;
        objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(x + (forward ? 390 : -390), 0));
        screen.layout();
    };
    struct Step { const char* what; bool forward; long page; };
    // Forward twice reaches the last of the three pages, 0 to 1 to 2, and back twice returns to
    // the first.
    const Step steps[] = {{"first turn forward", true, 1}, {"second turn forward", true, 2},
                          {"back", false, 1}, {"back to the first", false, 0}};
    EXPECT_EQ(dots->currentPage(), 0);
    for (const Step& step : steps) {
        turn(step.forward);
        EXPECT_EQ(dots->currentPage(), step.page) << step.what;
    }
    // Four turns have gone by without another question, so the dots must have been moved by the
    // turns themselves.
    EXPECT_EQ(source->indexAsked, 1) << "asked once, when the pages were set";
    // The answer changes before the pages are set, so that the new question finds 2.
    source->fixedIndex = 2;
    pages->setViewControllers(NSArray::of(source->pages[2]), UIPageViewControllerNavigationDirectionForward, false);
    screen.layout();
    EXPECT_EQ(dots->currentPage(), 2) << "pages set again: the data source is asked again";
    EXPECT_EQ(source->indexAsked, 2);
}

// Only the shown page appears: the neighbours waiting in the scroll view do not, and a turn moves the
// appearance from the page left to the page turned to (what keeps track of the controllers on screen
// names the page the reader sees).
TEST(PageViewController, OnlyTheShownPageAppearsAndATurnMovesItsAppearance) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    std::vector<std::string> log;
    Ref<BarsPageSource> source = BarsPageSource::new_();
    // The three pages write to one log, so a callback to a waiting neighbour would show among
    // those of the current page.
    for (const char* name : {"a", "b", "c"}) source->pages.push_back(BarsLogVC::make(name, &log));
    Ref<UIPageViewController> pages = UIPageViewController::controllerWithStyle(UIPageViewControllerTransitionStyleScroll,
                                                                                UIPageViewControllerNavigationOrientationHorizontal);
    pages->setDataSource(source);
    pages->setViewControllers(NSArray::of(source->pages[0]), UIPageViewControllerNavigationDirectionForward, false);
    // A root screen beneath the pages gives them something to be pushed onto and popped back to,
    // so their first appearance and last disappearance can both be seen.
    Ref<UIViewController> menu = UIViewController::new_();
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 menu.get());
    screen.showViewController(nav);
    screen.runFor(0.1);
    nav->pushViewController(pages, false);
    screen.runFor(0.1);
    EXPECT_EQ(joined(log), "a:willAppear a:didAppear") << "b waits as the neighbour after a, without appearing";
    UIScrollView* scroll = pages->scrollViewValue();
    ASSERT_TRUE(scroll);
    // B's view is already in the window at this point, so being in the window is not what makes a
    // page appear.
    ASSERT_TRUE(source->pages[1]->view()->window()) << "the neighbour is in place for a swipe";
    struct Turn { const char* what; CGFloat by; const char* log; };
    const Turn turns[] = {
        {"forward to b", 390, "a:willDisappear b:willAppear a:didDisappear b:didAppear"},
        {"forward to c", 390, "b:willDisappear c:willAppear b:didDisappear c:didAppear"},
        {"back to b", -390, "c:willDisappear b:willAppear c:didDisappear b:didAppear"},
    };
    for (const Turn& turn : turns) {
        // Each turn is compared with its own callbacks alone.
        log.clear();
        // The step is added to the current offset, which after a turn depends on the neighbours
        // the new page has.
        CGFloat x = objc::send(scroll, UIScrollView::sel::contentOffset).x;
        objc::send(scroll, UIScrollView::sel::setContentOffset, CGPointMake(x + turn.by, 0));
        screen.layout();
        screen.runFor(0.1);
        EXPECT_EQ(joined(log), turn.log) << turn.what;
    }
    log.clear();
    // The turns have ended on b, with a and c on either side of it. Popping has to send the
    // callbacks to b alone.
    nav->popViewControllerAnimated(false);
    screen.runFor(0.1);
    EXPECT_EQ(joined(log), "b:willDisappear b:didDisappear") << "leaving, only the shown page disappears";
}

}  // namespace

OBJC_IMPLEMENTATION(BarsSplitDelegate) {
    using S = UISplitViewController::sel;
    // The last argument, the column proposed, is left unnamed and unused; the answer comes from
    // the field the test has set.
    objc::addMethod(cls, S::splitViewController_topColumnForCollapsingToProposedTopColumn, [](BarsSplitDelegate* self, UISplitViewController*, long) {
        self->heard.push_back("top?");
        return self->topColumn;
    });
    objc::addMethod(cls, S::splitViewControllerDidCollapse, [](BarsSplitDelegate* self, UISplitViewController*) { self->heard.push_back("collapsed"); });
    objc::addMethod(cls, S::splitViewControllerDidExpand, [](BarsSplitDelegate* self, UISplitViewController*) { self->heard.push_back("expanded"); });
}

OBJC_IMPLEMENTATION(BarsSearchUpdater) {
    using S = UISearchController::sel;
    objc::addMethod(cls, S::updateSearchResultsForSearchController, [](BarsSearchUpdater* self, UISearchController* c) {
        // The text may be null, which is logged as "update:" with nothing after it, the same as an
        // empty text.
        Ref<NSString> text = c->searchBar()->text();
        self->calls.push_back("update:" + (text ? text->utf8() : std::string()));
    });
    objc::addMethod(cls, S::willPresentSearchController, [](BarsSearchUpdater* self, UISearchController*) { self->calls.push_back("willPresent"); });
    objc::addMethod(cls, S::didPresentSearchController, [](BarsSearchUpdater* self, UISearchController*) { self->calls.push_back("didPresent"); });
    objc::addMethod(cls, S::willDismissSearchController, [](BarsSearchUpdater* self, UISearchController*) { self->calls.push_back("willDismiss"); });
    objc::addMethod(cls, S::didDismissSearchController, [](BarsSearchUpdater* self, UISearchController*) { self->calls.push_back("didDismiss"); });
}

OBJC_IMPLEMENTATION(BarsPageSource) {
    using S = UIPageViewController::sel;
    objc::addMethod(cls, S::pageViewController_viewControllerBeforeViewController,
                    [](BarsPageSource* self, UIPageViewController*, UIViewController* vc) -> Ref<UIViewController> {
                        long i = self->indexOf(vc);
                        // The first page and an unlisted controller, indices 0 and -1, both have
                        // nothing before them.
                        return i > 0 ? self->pages[size_t(i - 1)] : nullptr;
                    });
    objc::addMethod(cls, S::pageViewController_viewControllerAfterViewController,
                    [](BarsPageSource* self, UIPageViewController*, UIViewController* vc) -> Ref<UIViewController> {
                        long i = self->indexOf(vc);
                        // The lower bound matters: for an unlisted controller the index is -1, and
                        // -1 + 1 would otherwise answer page 0. The upper bound ends the list, so
                        // of three pages the one at index 2 has none after it.
                        return i >= 0 && size_t(i + 1) < self->pages.size() ? self->pages[size_t(i + 1)] : nullptr;
                    });
    objc::addMethod(cls, S::presentationCountForPageViewController, [](BarsPageSource* self, UIPageViewController*) {
        return long(self->pages.size());
    });
    objc::addMethod(cls, S::presentationIndexForPageViewController, [](BarsPageSource* self, UIPageViewController* p) {
        ++self->indexAsked;
        // Zero counts as a fixed answer; a negative value means that the place is looked up from
        // the controller shown.
        if (self->fixedIndex >= 0) return self->fixedIndex;
        Ref<NSArray> shown = p->viewControllers();
        return self->indexOf(static_cast<UIViewController*>(static_cast<NSObject*>(shown->firstObject())));
    });
    objc::addMethod(cls, S::pageViewController_willTransitionToViewControllers, [](BarsPageSource* self, UIPageViewController*, NSArray* next) {
        // Pages show one at a time here, so the first controller of the list is the one being
        // turned to.
        self->calls.push_back("will:" + std::to_string(self->indexOf(static_cast<UIViewController*>(static_cast<NSObject*>(next->firstObject())))));
    });
    objc::addMethod(cls, S::pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted,
                    [](BarsPageSource* self, UIPageViewController*, bool, NSArray* previous, bool) {
                        // Logs the page that was left. The two flags for finished and completed
                        // are not looked at, so the entry by itself does not say how the turn
                        // ended.
                        self->calls.push_back("did:" + std::to_string(self->indexOf(static_cast<UIViewController*>(
                                                               static_cast<NSObject*>(previous->firstObject())))));
                    });
}
