// Bar button items in toolbars (fixed and flexible spaces, system items, taps) and appearance proxies:
// recorded calls replayed on new bars (and on bars in matching containers), bar item proxies that
// style items without becoming the items' own values.
#include "BarsTestSupport.h"

#include "support/TestNames.h"

using bars_test::text;

// Target for bar item actions. It notes the class of each sender, which lets a test tell whether
// the item or the button that draws it was passed along.
class BarsTapTarget : public NSObject {
    OBJC_CLASS(BarsTapTarget, NSObject)
public:
    // One entry per action received, in order, so a doubled action shows up as well as a missing
    // one.
    std::vector<std::string> taps;
};

OBJC_IMPLEMENTATION(BarsTapTarget) {
    // The selector string has to match the one the test registers and hands to the items, colon
    // included, since the method takes the sender.
    objc::addMethod(cls, objc::Sel<void(id)>{"tapped:"}, [](BarsTapTarget* self, id sender) {
        self->taps.push_back(objc::class_getName(objc::object_getClass(sender)));
    });
}

namespace {

struct ToolbarCase {
    const char* what;
    std::vector<std::string> items;  // "A" a titled item, "flex" a flexible space, "fixed:N" a fixed space
    // Left empty for flexible spaces, whose width depends on the fitting widths of the titles; the
    // test then checks for equal gaps that fill the row.
    std::vector<CGFloat> gaps;       // between consecutive titled items' views
};

// A titled item's view is its button's fitting width; the toolbar is 390 points wide with margins of 8.
const ToolbarCase kToolbarCases[] = {
    {"flexible spaces share the width equally", {"A", "flex", "B", "flex", "C", "flex", "D"}, {}},
    {"a fixed space takes its width", {"A", "fixed:100", "B"}, {100}},
    {"neighbours stand 8 points apart", {"A", "B"}, {8}},
};

class ToolbarLayout : public ::testing::TestWithParam<ToolbarCase> {};

// Builds items from the row's strings, shows them in a toolbar and measures the distances between
// the views that result.
TEST_P(ToolbarLayout, ItemsAndSpaces) {
    const ToolbarCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    NSArray::Items items;
    for (const std::string& s : c.items) {
        // The rfind from position 0 is a prefix test, and substr(6) drops the six characters of
        // "fixed:", so "fixed:100" gives a space of 100. Whatever matches neither form becomes a
        // title.
        if (s == "flex") items.push_back(UIBarButtonItem::flexibleSpaceItem());
        else if (s.rfind("fixed:", 0) == 0) items.push_back(UIBarButtonItem::fixedSpaceItemOfWidth(std::stod(s.substr(6))));
        else {
            Ref<NSString> title = NSStr(s);
            items.push_back(UIBarButtonItem::itemWithTitle(title, UIBarButtonItemStylePlain, nullptr, nullptr));
        }
    }
    Ref<UIToolbar> toolbar = ref_cast<UIToolbar>(UIToolbar::alloc()->initWithFrame(CGRectMake(0, 100, 390, 44)));
    toolbar->setItems(NSArray::arrayWithVector(items));
    screen.showView(toolbar);
    // Spaces have no views of their own: "A", "fixed:100", "B" gives two views and so a single
    // gap.
    Ref<NSArray> views = objc::send(toolbar.get(), UIToolbar::sel::_itemViews);
    std::vector<CGRect> frames;
    for (auto* v : views->of<UIView>()) frames.push_back(v->frame());
    // Two views make at least one gap, which front() and back() below rely on.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().origin.x, 8) << "from the leading margin";
    std::vector<CGFloat> gaps;
    // The next view's left edge less the previous one's right edge: if A starts at 8 and is 20
    // wide, it ends at 28, and a fixed space of 100 puts B at 128.
    for (size_t i = 1; i < frames.size(); ++i) gaps.push_back(frames[i].origin.x - (frames[i - 1].origin.x + frames[i - 1].size.width));
    if (!c.gaps.empty()) {
        EXPECT_EQ(gaps, c.gaps);
    } else {
        // 382 is the width of 390 less the margin of 8. Sharing out the rest can leave fractions,
        // hence the tolerance, where the fixed gaps are compared exactly.
        EXPECT_NEAR(frames.back().origin.x + frames.back().size.width, 382, 0.001) << "to the trailing margin";
        for (CGFloat g : gaps) EXPECT_NEAR(g, gaps.front(), 0.001) << "equal gaps";
    }
    // Frames are in the toolbar's own coordinates, so the middle is half its height of 44 and its
    // y of 100 plays no part.
    for (const CGRect& f : frames) EXPECT_EQ(f.origin.y + f.size.height / 2, 22) << "centred in the row";
}

INSTANTIATE_TEST_SUITE_P(Table, ToolbarLayout, ::testing::ValuesIn(kToolbarCases), test_support::NameFromWhat());

TEST(BarButtonItems, SystemItemsTakeThePlatformsTitleOrGlyphAndATapSendsTheAction) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsTapTarget> target = BarsTapTarget::new_();
    SEL tapped = objc::sel_registerName("tapped:");
    Ref<UIBarButtonItem> done = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, target, tapped);
    Ref<UIBarButtonItem> add = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAdd, target, tapped);
    EXPECT_EQ(done->title()->utf8(), "Done");
    EXPECT_EQ(done->style(), UIBarButtonItemStyleDone);
    EXPECT_TRUE(add->image());
    // The private key answers with a boxed number, which has to equal the enum value the item was
    // made with.
    auto system = objc::dyn<NSNumber>(objc::send(add.get(), NSObject::sel::valueForKey, "systemItem"_ns));
    ASSERT_TRUE(system);
    EXPECT_EQ(system->integerValue(), UIBarButtonSystemItemAdd);
    Ref<UIBarButtonItem> titled = UIBarButtonItem::itemWithTitle("T"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
    EXPECT_THROW(objc::send(titled.get(), NSObject::sel::valueForKey, "systemItem"_ns), objc::Exception)
        << "only system items answer the private key";
    Ref<UIToolbar> toolbar = ref_cast<UIToolbar>(UIToolbar::alloc()->initWithFrame(CGRectMake(0, 100, 390, 44)));
    toolbar->setItems(NSArray::of(done, UIBarButtonItem::flexibleSpaceItem(), add));
    screen.showView(toolbar);
    Ref<NSArray> views = objc::send(toolbar.get(), UIToolbar::sel::_itemViews);
    // Three items but two views, as the flexible space has none; that is why Add is at index 1.
    ASSERT_EQ(views->count(), 2u);
    UIView* addView = views->at<UIView>(1);
    // The tap is given in window coordinates, so the toolbar must already be on screen for the
    // view's window frame to mean anything.
    CGRect f = bars_test::windowFrame(addView);
    screen.window()->tapAtPoint(CGPointMake(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2));
    EXPECT_EQ(bars_test::joined(target->taps), "UIBarButtonItem") << "the item is the sender";
}

// Proxies.

struct ProxyReset {
    // Runs when the test's scope ends, also when a failed ASSERT returns early. It clears only the
    // navigation bar's tint; other tests clear what they record themselves.
    ~ProxyReset() {
        // Proxies live for the process: put back what the tests recorded.
        objc::send(UIAppearance::appearance(UINavigationBar::class_()), UINavigationBar::sel::setBarTintColor,
                   static_cast<UIColor*>(nullptr));
    }
};

TEST(AppearanceProxies, CallsAreReplayedOnBarsMadeAfterThem) {
    ProxyReset reset;
    // Made before anything is recorded, and checked at the end to show that recording doesn't
    // reach back to existing bars.
    Ref<UINavigationBar> before = ref_cast<UINavigationBar>(UINavigationBar::alloc()->initWithFrame(CGRectMake(0, 0, 390, 44)));
    Ref<NSObject> proxy = UIAppearance::appearance(UINavigationBar::class_());
    EXPECT_EQ(proxy, UIAppearance::appearance(UINavigationBar::class_())) << "one proxy per class";
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(proxy.get())), "_UIAppearance");
    objc::send(proxy.get(), UINavigationBar::sel::setBarTintColor, UIColor::orangeColor());
    Ref<UIColor> recorded = objc::send(proxy.get(), UINavigationBar::sel::barTintColor);
    EXPECT_TRUE(recorded && recorded->isEqual(UIColor::orangeColor())) << "the proxy answers what it recorded";
    Ref<UINavigationBar> after = ref_cast<UINavigationBar>(UINavigationBar::alloc()->initWithFrame(CGRectMake(0, 0, 390, 44)));
    // Read straight after init, without the bar ever being shown: a plain class proxy needs no
    // view hierarchy, unlike the contained proxies below.
    Ref<UIColor> replayed = objc::send(after.get(), UINavigationBar::sel::barTintColor);
    EXPECT_TRUE(replayed && replayed->isEqual(UIColor::orangeColor()));
    EXPECT_FALSE(objc::send(before.get(), UINavigationBar::sel::barTintColor)) << "bars made before keep their values";
    // A value the application sets on the bar wins.
    objc::send(after.get(), UINavigationBar::sel::setBarTintColor, UIColor::blueColor());
    Ref<UIColor> own = objc::send(after.get(), UINavigationBar::sel::barTintColor);
    EXPECT_TRUE(own->isEqual(UIColor::blueColor()));
    // The key path goes through the proxy's private class info to the name of the class it stands
    // for.
    auto key = objc::dyn<NSString>(objc::send(proxy.get(), NSObject::sel::valueForKeyPath, "_customizableClassInfo._classReferenceKey"_ns));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->utf8(), "UINavigationBar");
}

// Adds no behaviour; it exists as a class of its own so that a containment rule can match it and
// nothing else on the screen.
class BarsContainerVC : public UIViewController {
    OBJC_CLASS(BarsContainerVC, UIViewController)
};
OBJC_IMPLEMENTATION(BarsContainerVC) {}

TEST(AppearanceProxies, ContainedProxiesApplyToBarsInMatchingContainersOnly) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    // A proxy with a container list is a separate object from the class's plain one, so its colour
    // must not leak to toolbars elsewhere.
    Ref<NSObject> contained = UIAppearance::appearanceWhenContainedIn(UIToolbar::class_(), {BarsContainerVC::class_()});
    EXPECT_NE(contained, UIAppearance::appearance(UIToolbar::class_()));
    objc::send(contained.get(), UIToolbar::sel::setBarTintColor, UIColor::purpleColor());
    Ref<BarsContainerVC> inside = BarsContainerVC::new_();
    Ref<UIToolbar> insideBar = ref_cast<UIToolbar>(UIToolbar::alloc()->initWithFrame(CGRectMake(0, 100, 390, 44)));
    inside->view()->addSubview(insideBar);
    Ref<UIToolbar> outsideBar = ref_cast<UIToolbar>(UIToolbar::alloc()->initWithFrame(CGRectMake(0, 200, 390, 44)));
    screen.showViewController(inside);
    screen.showView(outsideBar);
    // Read only once both bars have been shown, because whether a bar is contained depends on
    // where it sits. The outside bar has the same class and was also made after the recording, so
    // the container is what sets them apart.
    Ref<UIColor> insideTint = objc::send(insideBar.get(), UIToolbar::sel::barTintColor);
    EXPECT_TRUE(insideTint && insideTint->isEqual(UIColor::purpleColor()));
    EXPECT_FALSE(objc::send(outsideBar.get(), UIToolbar::sel::barTintColor));
    objc::send(contained.get(), UIToolbar::sel::setBarTintColor, static_cast<UIColor*>(nullptr));
}

// Unlike a bar, which answers a replayed value as its own, a bar item keeps answering null; the
// proxy's value appears only in the views that draw the item.
TEST(AppearanceProxies, BarItemProxiesStyleItemsWithoutBecomingTheirValues) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<NSObject> buttonProxy = UIAppearance::appearance(UIBarButtonItem::class_());
    Ref<NSObject> tabProxy = UIAppearance::appearance(UITabBarItem::class_());
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(buttonProxy.get())), "_UIBarItemAppearance");
    Ref<NSDictionary> red = NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()}});
    objc::send(buttonProxy.get(), UIBarItem::sel::setTitleTextAttributes_forState, red.get(), static_cast<unsigned long>(UIControlStateNormal));
    objc::send(tabProxy.get(), UITabBarItem::sel::setBadgeColor, UIColor::blueColor());
    Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithTitle("Proxy"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
    EXPECT_FALSE(item->titleTextAttributesForState(UIControlStateNormal)) << "the item has no attributes of its own";
    Ref<UIToolbar> toolbar = ref_cast<UIToolbar>(UIToolbar::alloc()->initWithFrame(CGRectMake(0, 100, 390, 44)));
    toolbar->setItems(NSArray::of(item));
    Ref<UIViewController> tab = UIViewController::new_();
    // The badge view is looked up and its colour checked below, so the item needs a badge value to
    // show.
    UITabBarItemOf(tab)->setBadgeValue("1"_ns);
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(tab));
    // The toolbar goes inside the tab bar controller's view so that one screen lays out both the
    // button and the badge.
    tabs->view()->addSubview(toolbar);
    screen.showViewController(tabs);
    Ref<NSArray> views = objc::send(toolbar.get(), UIToolbar::sel::_itemViews);
    // The colour is read from the button's attributed title, where the proxy's attributes end up,
    // and not from the item, which has none.
    Ref<NSAttributedString> title = objc::send(views->at<UIButton>(0), UIButton::sel::attributedTitleForState,
                                               static_cast<unsigned long>(UIControlStateNormal));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->attributesAtIndex(0)->get<UIColor>(NSForegroundColorAttributeName)->isEqual(UIColor::redColor()))
        << "drawn with the proxy's attributes";
    Ref<NSArray> buttons = objc::send(tabs->tabBar(), UITabBar::sel::_buttons);
    UILabel* badge = objc::send(buttons->at<UITabBarButton>(0), UITabBarButton::sel::_badge);
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->backgroundColor()->isEqual(UIColor::blueColor())) << "the badge takes the tab bar item proxy's colour";
    objc::send(buttonProxy.get(), UIBarItem::sel::setTitleTextAttributes_forState, static_cast<NSDictionary*>(nullptr),
               static_cast<unsigned long>(UIControlStateNormal));
    objc::send(tabProxy.get(), UITabBarItem::sel::setBadgeColor, static_cast<UIColor*>(nullptr));
}

}  // namespace
