// Menus, alerts and gesture recognisers on a screen: a button's menu shown by a tap, commands sent
// up the responder chain to the responder that implements them, actions and submenus; the layout
// of alerts and action sheets (a table), the dimming behind an alert and the handlers after it
// goes; taps and swipes recognised from the host's synthetic input.
#include "ControlsTestSupport.h"

#include "support/TestNames.h"

using namespace controls_test;

namespace {

// These two handles serve both ends of a command: addMethod installs the implementation under
// them, and their sel() gives the raw selector that a UICommand carries. A typo in one place
// therefore can't split the two sides.
const objc::Sel<void(id)> foo1{"foo1:"};
const objc::Sel<void(id)> foo2{"foo2:"};

}  // namespace

// A screen that implements the commands foo1: and foo2: (the button's menu reaches it up the chain).
class KZTMenuScreen : public KZTControlsController {
    OBJC_CLASS(KZTMenuScreen, KZTControlsController)
};
OBJC_IMPLEMENTATION(KZTMenuScreen) {
    // Builds one method body per command name. The sender is downcast with dyn, so a sender that
    // isn't a UICommand is logged as "?" instead of being misread. Choosing the row "Foo 1"
    // appends "foo1 Foo 1" to the received list inherited from the base controller.
    auto record = [](const char* name) {
        // The name is captured as a pointer, which holds because both callers pass string literals
        // that outlive the class's methods.
        return [name](KZTMenuScreen* self, id sender) {
            auto* command = objc::dyn<UICommand>(static_cast<NSObject*>(sender));
            self->received.push_back(std::string(name) + " " + (command ? text(command->title()) : std::string("?")));
        };
    };
    objc::addMethod(cls, foo1, record("foo1"));
    objc::addMethod(cls, foo2, record("foo2"));
}

// A view that counts the touches it is sent.
class KZTTouchCounter : public UIView {
    OBJC_CLASS(KZTTouchCounter, UIView)
public:
    int ended = 0, cancelled = 0;
};
// Neither override calls super, so the counters are the sole effect of these two messages. A touch
// taken over by a recogniser shows up in cancelled, one left to the view in ended.
OBJC_IMPLEMENTATION(KZTTouchCounter) {
    objc::addMethod(cls, UIResponder::sel::touchesEnded_withEvent, [](KZTTouchCounter* self, NSSet*, UIEvent*) { ++self->ended; });
    objc::addMethod(cls, UIResponder::sel::touchesCancelled_withEvent,
                    [](KZTTouchCounter* self, NSSet*, UIEvent*) { ++self->cancelled; });
}

namespace {

// The fixture of the menu tests. Its action handlers capture this to write into handled, so the
// object has to stay at one address while its menu can be used: the tests hold it as a local and
// don't copy or move it.
struct MenuScreen {
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<KZTMenuScreen> controller = KZTMenuScreen::new_();
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    std::vector<std::string> handled;

    MenuScreen() {
        harness.showViewController(controller);
        controller->view()->setBackgroundColor(UIColor::whiteColor());
        // A command is given a selector and no target, so who performs it is settled when it is
        // chosen, unlike an action, which brings its own handler.
        Ref<UICommand> first = UICommand::command("Foo 1"_ns, nullptr, foo1.sel(), nullptr);
        Ref<UICommand> second = UICommand::command("Foo 2"_ns, nullptr, foo2.sel(), nullptr);
        // The selector is registered by hand because no class here implements it; this row is the
        // case where the search for a responder comes up empty.
        Ref<UICommand> nobody = UICommand::command("Nobody"_ns, nullptr, objc::sel_registerName("unhandled:"), nullptr);
        Ref<UIAction> act = UIAction::action("Act"_ns, nullptr, nullptr, [this](UIAction* a) {
            // The sender is asked for while the handler runs, and its class name is logged, so
            // that a test can check that the action reports the button as its source.
            Ref<NSObject> sender = objc::send(a, UIAction::sel::sender);
            handled.push_back(std::string("Act from ") + objc::class_getName(objc::object_getClass(sender.get())));
        });
        // The handler logs as well, so a disabled row that ran by mistake would leave "Off" in
        // handled rather than pass unnoticed.
        Ref<UIAction> disabled = UIAction::action("Off"_ns, nullptr, nullptr, nullptr, nullptr, UIMenuElementAttributesDisabled, 0,
                                                  [this](UIAction*) { handled.push_back("Off"); });
        Ref<UIMenu> more = UIMenu::menu("More"_ns, NSArray::of(second));
        Ref<UIMenu> menu = UIMenu::menu("Menu"_ns, NSArray::of(first, act, disabled, nobody, more));
        button->setTitle("Open"_ns, UIControlStateNormal);
        button->setAccessibilityIdentifier("menuButton"_ns);
        objc::send(button.get(), UIButton::sel::setMenu, static_cast<id>(menu.get()));
        objc::send(button.get(), UIControl::sel::setShowsMenuAsPrimaryAction, true);
        // This target is there to prove a negative: the controller would log a touchUpInside, so
        // an empty received list after a tap shows that the menu took the tap's place.
        button->addTarget(controller, tapped.sel(), UIControlEventTouchUpInside);
        button->setFrame(CGRectMake(20, 100, 120, 44));
        controller->view()->addSubview(button);
        harness.layout();
    }
    bool menuShows() { return objc::send(button.get(), UIControl::sel::_hasActiveMenuPresentation); }
    // A fatal assertion in a helper leaves the helper alone, not the calling test, which goes on
    // with its next line. The second check makes such a failure show here, before a later choose()
    // fails for want of rows.
    void open() {
        ASSERT_TRUE(harness.tap(host::ElementQuery::withIdentifier("menuButton")));
        ASSERT_TRUE(menuShows());
    }
    // Needs an open menu. It doesn't check whether the menu closed, since that depends on the row:
    // a command or enabled action closes it, "Off" leaves it open and "More" swaps in the submenu.
    // The callers check the outcome.
    void choose(const char* title) {
        std::string error;
        ASSERT_TRUE(harness.tap(host::ElementQuery::withLabel(title), &error)) << error;
    }
};

TEST(Menu, ATapShowsTheMenuInsteadOfTheTapActions) {
    MenuScreen s;
    s.open();
    EXPECT_TRUE(s.controller->received.empty()) << "no touchUpInside while the menu is the primary action";
    host::ElementInfo row = s.harness.query(host::ElementQuery::withLabel("Foo 1"));
    ASSERT_TRUE(row.element);
    EXPECT_TRUE(row.visible);
    // The button spans y 100 to 144, so 144 is its lower edge.
    EXPECT_GE(row.frame.origin.y, 144) << "below the button";
    Ref<CGImage> image = s.harness.render();
    // The image has two pixels to a point, hence the doubling. The sample lies 200 points right of
    // the row's left edge and 4 below its top, away from the short title, so that it meets the
    // list's background and not a letter.
    CGPixelRGBA list = CGImageGetPixelRGBA(image, size_t((row.frame.origin.x + 200) * 2), size_t((row.frame.origin.y + 4) * 2));
    EXPECT_TRUE(near(list, 242, 242, 247, 6)) << "the list is drawn: " << describe(list);
    // A tap outside the list closes it.
    s.harness.window()->tapAtPoint(CGPointMake(300, 600));
    EXPECT_FALSE(s.menuShows());
    EXPECT_FALSE(s.harness.query(host::ElementQuery::withLabel("Foo 1")).element);
}

// The received list isn't cleared between the three openings, so each expectation also covers what
// came before: one entry, then two, then still two after the command that finds no responder.
TEST(Menu, ACommandReachesTheResponderThatImplementsIt) {
    MenuScreen s;
    s.open();
    s.choose("Foo 1");
    EXPECT_FALSE(s.menuShows());
    EXPECT_EQ(s.controller->received, std::vector<std::string>{"foo1 Foo 1"});
    s.open();
    s.choose("More");
    EXPECT_TRUE(s.menuShows()) << "a submenu opens in place";
    s.choose("Foo 2");
    EXPECT_EQ(s.controller->received, (std::vector<std::string>{"foo1 Foo 1", "foo2 Foo 2"}));
    s.open();
    s.choose("Nobody");
    EXPECT_FALSE(s.menuShows());
    EXPECT_EQ(s.controller->received.size(), 2u) << "a command nobody performs does nothing";
}

// "Off" is tried first because it must leave the menu open; "Act" is then chosen from the same
// presentation without opening it again, which also shows that the refused tap did no harm.
TEST(Menu, ActionsRunTheirHandlersUnlessDisabled) {
    MenuScreen s;
    s.open();
    s.choose("Off");
    EXPECT_TRUE(s.menuShows()) << "a disabled element cannot be chosen";
    EXPECT_TRUE(s.handled.empty());
    s.choose("Act");
    EXPECT_FALSE(s.menuShows());
    EXPECT_EQ(s.handled, std::vector<std::string>{"Act from UIButton"});
}

// A menu's title and subtitle head its list, above its first element; a tap there leaves the menu
// open; an open submenu shows its back row instead; a menu with neither has no header.
struct MenuHeaderCase {
    const char* what;
    // An empty string stands for no title; the subtitle uses a null pointer instead, and the test
    // then leaves the menu's subtitle unset.
    const char* title;
    const char* subtitle;  // nil for none
    // The label texts expected in the header, in subview order. An empty list means that no header
    // view may exist at all.
    std::vector<std::string> lines;
};

const MenuHeaderCase kMenuHeaderCases[] = {
    {"TitleAndSubtitle", "Menu Title", "Menu SubTitle", {"Menu Title", "Menu SubTitle"}},
    {"TitleOnly", "Sort By", nullptr, {"Sort By"}},
    {"SubtitleOnly", "", "Pick one", {"Pick one"}},
    {"Untitled", "", nullptr, {}},
};

class MenuHeader : public ::testing::TestWithParam<MenuHeaderCase> {};

// Walks the tree depth first, a parent before its children, and goes on below a match. Names are
// compared exactly, so an instance of a subclass isn't found. Results are appended to out, which
// isn't cleared, and are borrowed pointers that hold while the tree keeps the views.
void collectOfClass(UIView* view, const char* cls, std::vector<UIView*>& out) {
    if (std::string(objc::class_getName(objc::object_getClass(view))) == cls) out.push_back(view);
    for (auto& sub : view->subviewsValue()) collectOfClass(sub.get(), cls, out);
}

TEST_P(MenuHeader, ShowsTheTitleAndSubtitleAboveTheElements) {
    const MenuHeaderCase& c = GetParam();
    MenuScreen s;
    Ref<UIAction> one = UIAction::action("One"_ns, nullptr, nullptr, [](UIAction*) {});
    Ref<UIAction> deeper = UIAction::action("Deeper"_ns, nullptr, nullptr, [](UIAction*) {});
    Ref<UIMenu> more = UIMenu::menu("More"_ns, NSArray::of(deeper));
    Ref<UIMenu> menu = UIMenu::menu(NSStr(c.title), NSArray::of(one, more));
    if (c.subtitle) menu->setSubtitle(NSStr(c.subtitle));
    // Replaces the menu that the fixture's constructor installed; this has to come before open(),
    // which shows whatever menu the button has.
    objc::send(s.button.get(), UIButton::sel::setMenu, static_cast<id>(menu.get()));
    s.open();
    // Searches afresh on each call, because opening the submenu changes the tree and pointers from
    // an earlier search would tell nothing about it.
    auto headers = [&] {
        std::vector<UIView*> found;
        collectOfClass(s.harness.window(), "_UIContextMenuHeaderView", found);
        return found;
    };
    std::vector<UIView*> shown = headers();
    host::ElementInfo first = s.harness.query(host::ElementQuery::withLabel("One"));
    ASSERT_TRUE(first.element);
    if (c.lines.empty()) {
        EXPECT_TRUE(shown.empty()) << "no header without a title or subtitle";
        return;
    }
    // Fatal, since the lines below index shown[0].
    ASSERT_EQ(shown.size(), 1u);
    std::vector<std::string> lines;
    for (auto& sub : shown[0]->subviewsValue())
        if (auto* label = objc::dyn<UILabel>(sub.get())) lines.push_back(text(label->text()));
    EXPECT_EQ(lines, c.lines);
    // Converting to a null view gives window coordinates, the same space as the frames that the
    // harness reports, so the two can be compared directly.
    CGRect header = shown[0]->convertRectToView(shown[0]->bounds(), nullptr);
    // Half a point of slack is one pixel at this screen's scale of two.
    EXPECT_LE(CGRectGetMaxY(header), first.frame.origin.y + 0.5) << "above the first element";
    EXPECT_EQ(header.origin.x, first.frame.origin.x);
    EXPECT_EQ(header.size.width, first.frame.size.width);
    for (const std::string& line : c.lines) {
        host::ElementInfo label = s.harness.query(host::ElementQuery::withLabel(line.c_str()));
        EXPECT_TRUE(label.visible) << line;
    }
    // The header's pixels: the secondary label colour's ink on the list's background.
    Ref<CGImage> image = s.harness.render();
    // Counts dark, nearly grey pixels, stepping half a point, which is one pixel. The list's
    // background of about 242, 242, 247 fails the test for red below 200, and a strongly tinted
    // pixel fails the limit of 40 between red and blue; a grey such as 138, 138, 142 counts.
    int ink = 0;
    for (CGFloat y = header.origin.y; y < CGRectGetMaxY(header) - 1; y += 0.5)  // above the hairline
        for (CGFloat x = header.origin.x; x < CGRectGetMaxX(header); x += 0.5) {
            CGPixelRGBA p = CGImageGetPixelRGBA(image, size_t(x * 2), size_t(y * 2));
            if (p.r < 200 && std::abs(int(p.r) - int(p.b)) < 40) ++ink;
        }
    EXPECT_GT(ink, 20) << "the header's text is drawn";
    // A tap on the header chooses nothing and keeps the menu.
    s.harness.window()->tapAtPoint(CGPointMake(CGRectGetMidX(header), CGRectGetMidY(header)));
    EXPECT_TRUE(s.menuShows());
    // An open submenu has its back row on top, and no header.
    s.choose("More");
    EXPECT_TRUE(s.menuShows());
    // The lambda runs again here; the vector taken before the submenu opened would still hold the
    // old header.
    EXPECT_TRUE(headers().empty());
    EXPECT_TRUE(s.harness.query(host::ElementQuery::withLabel("Deeper")).visible);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuHeader, ::testing::ValuesIn(kMenuHeaderCases), test_support::NameFromWhat());

// Where a row of a menu's level shows a checkmark, every row's title leaves the mark's room, so that
// the titles line up; a level without marks gives its titles the whole row.
TEST(Menu, TitlesLineUpBesideACheckmark) {
    MenuScreen s;
    // The 0 is the attributes and the value after it the state, the reverse of the disabled
    // action's arguments, where the attributes are set and the state is 0.
    Ref<UIAction> checked = UIAction::action("Checked"_ns, nullptr, nullptr, nullptr, nullptr, 0, UIMenuElementStateOn, [](UIAction*) {});
    Ref<UIAction> plain = UIAction::action("Plain"_ns, nullptr, nullptr, [](UIAction*) {});
    Ref<UIMenu> more = UIMenu::menu("More"_ns, NSArray::of(UIAction::action("Deeper"_ns, nullptr, nullptr, [](UIAction*) {})));
    // With an empty title and no subtitle the list has no header, so no header label takes part in
    // the search by text.
    Ref<UIMenu> menu = UIMenu::menu(""_ns, NSArray::of(checked, plain, more));
    objc::send(s.button.get(), UIButton::sel::setMenu, static_cast<id>(menu.get()));
    s.open();
    // The left edge, in the window, of the label that shows a title.
    auto titleX = [&](const char* title) -> CGFloat {
        std::vector<UIView*> labels;
        collectOfClass(s.harness.window(), "UILabel", labels);
        for (UIView* v : labels)
            if (text(static_cast<UILabel*>(v)->text()) == title) return v->convertRectToView(v->bounds(), nullptr).origin.x;
        // A lambda that returns a value can't use a fatal assertion, so a missing label is
        // recorded as a failure and -1 is returned. The recorded failure matters for the last
        // check: -1 is less than x and would satisfy it.
        ADD_FAILURE() << "no label shows " << title;
        return -1;
    };
    // Kept before the submenu opens, because the last comparison needs the marked level's edge
    // after that level has gone.
    CGFloat x = titleX("Checked");
    EXPECT_EQ(titleX("Plain"), x);
    EXPECT_EQ(titleX("More"), x);
    s.choose("More");
    EXPECT_LT(titleX("Deeper"), x) << "no mark in the submenu, no room for one";
}

// A menu taller than the room it is given: its list stays inside the safe area (less the menu's
// 8-point margin), upright and on its side, and scrolls under a finger, so that its last rows (a
// disabled action, a submenu and what the submenu holds) are reached by a drag and a tap.
struct TallMenuCase {
    const char* what;
    // This flag and the next are alternative ways to reach landscape; no row of the table sets
    // both.
    bool onItsSide;       // the phone turned before the menu opens
    bool turnWhileShown;  // opened upright, then turned
    // The height also picks a check: below 100 points the list must not overlap the button. The
    // button that runs from y 40 to 340 is exempt, as it leaves no room beside it in landscape.
    CGRect button;        // in the root view
};

const TallMenuCase kTallMenuCases[] = {
    {"Upright", false, false, CGRectMake(20, 100, 120, 44)},
    {"OnItsSide", true, false, CGRectMake(20, 100, 120, 44)},
    {"OnItsSideAboveALowButton", true, false, CGRectMake(20, 300, 120, 44)},
    {"OnItsSideOverASourceThatLeavesNoRoom", true, false, CGRectMake(20, 40, 120, 300)},
    {"TurnedWhileShown", false, true, CGRectMake(20, 100, 120, 44)},
};

class TallMenu : public ::testing::TestWithParam<TallMenuCase> {};

TEST_P(TallMenu, ScrollsWithinTheSafeAreaAndEveryRowIsReached) {
    const TallMenuCase& c = GetParam();
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone 14")};
    Ref<KZTMenuScreen> controller = KZTMenuScreen::new_();
    harness.showViewController(controller);
    controller->view()->setBackgroundColor(UIColor::whiteColor());
    std::vector<std::string> handled;
    auto record = [&handled](UIAction* a) { handled.push_back(text(a->title())); };
    // 16 rows with subtitles (56 points each) and a header: taller than a phone, upright or not.
    NSArray::Items items;
    // Fourteen actions here, then "Off" and "More", make the 16 rows: 16 x 56 = 896 points before
    // the header is added. The order matters, because the two rows the test must scroll to have to
    // come last.
    for (int i = 0; i < 14; ++i) {
        Ref<UIAction> a = UIAction::action(NSStr(("Action " + std::to_string(i)).c_str()), nullptr, nullptr, record);
        a->setSubtitle("Action subtitle"_ns);
        items.emplace_back(a);
    }
    Ref<UIAction> off = UIAction::action("Off"_ns, nullptr, nullptr, nullptr, nullptr, UIMenuElementAttributesDisabled, 0, record);
    off->setSubtitle("Action subtitle"_ns);
    items.emplace_back(off);
    Ref<UIMenu> more = UIMenu::menu("More"_ns, NSArray::of(UIAction::action("Deep"_ns, nullptr, nullptr, record)));
    more->setSubtitle("Menu SubTitle"_ns);
    items.emplace_back(more);
    Ref<UIMenu> menu = UIMenu::menu("Menu Title"_ns, NSArray::arrayWithVector(std::move(items)));
    menu->setSubtitle("Menu SubTitle"_ns);
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setTitle("Open"_ns, UIControlStateNormal);
    objc::send(button.get(), UIButton::sel::setMenu, static_cast<id>(menu.get()));
    objc::send(button.get(), UIControl::sel::setShowsMenuAsPrimaryAction, true);
    button->setFrame(c.button);
    controller->view()->addSubview(button);
    // The turn comes before the layout and the tap, so the menu opens on a screen that already
    // lies on its side; the other landscape path turns it with the menu open.
    if (c.onItsSide) harness.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    harness.layout();
    UIWindow* window = harness.window();
    // Converts at the time of the call, so a tap aimed with it follows a row that has scrolled
    // since.
    auto centre = [&](UIView* v) {
        CGRect r = v->convertRectToView(v->bounds(), nullptr);
        return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
    };
    window->tapAtPoint(centre(button));
    harness.layout();
    ASSERT_TRUE(objc::send(button.get(), UIControl::sel::_hasActiveMenuPresentation));
    if (c.turnWhileShown) {
        harness.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
        harness.layout();
    }
    std::vector<UIView*> lists;
    collectOfClass(window, "_UIContextMenuListView", lists);
    ASSERT_EQ(lists.size(), 1u);
    UIView* list = lists[0];
    CGRect shown = list->convertRectToView(list->bounds(), nullptr);
    CGRect area = UIEdgeInsetsInsetRect(window->bounds(), window->safeAreaInsets());
    // Moving the origin by 8 and taking 16 off each dimension leaves 8 points on all four sides of
    // the safe area.
    area = CGRectMake(area.origin.x + 8, area.origin.y + 8, area.size.width - 16, area.size.height - 16);
    EXPECT_TRUE(CGRectContainsRect(area, shown)) << NSStringFromCGRect(shown)->utf8() << " within " << NSStringFromCGRect(area)->utf8();
    EXPECT_GT(shown.size.height, 100) << "room for rows";
    CGRect source = button->convertRectToView(button->bounds(), nullptr);
    if (c.button.size.height < 100) {
        EXPECT_FALSE(CGRectIntersectsRect(shown, source)) << "beside the source, where there is room";
    }
    // A row a finger reaches: its centre inside the list as shown.
    auto row = [&](const char* label) -> UIView* {
        host::ElementInfo info = harness.query(host::ElementQuery::withLabel(label));
        return objc::dyn<UIView>(info.element.get());
    };
    // Having a view isn't enough: a row scrolled out of the list may still be in the tree, so its
    // centre must lie inside shown too. The lambda captures shown by reference, so the new frame
    // assigned after the submenu opens changes what it tests.
    auto reachable = [&](const char* label) {
        UIView* v = row(label);
        return v && CGRectContainsPoint(shown, centre(v));
    };
    EXPECT_TRUE(reachable("Action 0"));
    EXPECT_FALSE(reachable("More")) << "the end of the menu lies below the list";
    // Drags up, each from a row, until the submenu's row shows (a few suffice).
    for (int i = 0; i < 12 && !reachable("More"); ++i) {
        // Each drag runs from 30 points above the list's lower edge to 30 below its upper one, so
        // the finger travels the list's height less 60: 240 points in a list 300 high. The limit
        // of 12 turns a list that doesn't scroll into a failed assertion instead of an endless
        // loop.
        CGPoint from = CGPointMake(CGRectGetMidX(shown), CGRectGetMaxY(shown) - 30);
        window->dragFromPoint(from, CGPointMake(from.x, shown.origin.y + 30), 20);
        // Lets the scrolling settle, so that the next reachability check and the next drag see
        // rows at rest.
        harness.runFor(0.5);
    }
    ASSERT_TRUE(reachable("More")) << "dragged into view";
    EXPECT_TRUE(reachable("Off"));
    EXPECT_TRUE(handled.empty()) << "a drag chooses nothing";
    // Frames are compared as strings so that a failure prints both rectangles.
    EXPECT_EQ(NSStringFromCGRect(list->convertRectToView(list->bounds(), nullptr))->utf8(), NSStringFromCGRect(shown)->utf8())
        << "the list stays where it is; its rows move";
    window->tapAtPoint(centre(row("Off")));
    harness.layout();
    EXPECT_TRUE(objc::send(button.get(), UIControl::sel::_hasActiveMenuPresentation)) << "the disabled action cannot be chosen";
    window->tapAtPoint(centre(row("More")));
    harness.layout();
    ASSERT_TRUE(objc::send(button.get(), UIControl::sel::_hasActiveMenuPresentation)) << "the submenu opens";
    // The submenu has fewer rows and may give the list another size, so its frame is read again.
    // The list pointer itself is reused, which relies on the submenu opening within the same list
    // view.
    shown = list->convertRectToView(list->bounds(), nullptr);
    EXPECT_TRUE(CGRectContainsRect(area, shown));
    ASSERT_TRUE(reachable("Deep")) << "the submenu shows from its top";
    window->tapAtPoint(centre(row("Deep")));
    harness.layout();
    // The exact list also proves that the drags, the tap on "Off" and the opening of "More" ran no
    // handler.
    EXPECT_EQ(handled, std::vector<std::string>{"Deep"});
    EXPECT_FALSE(objc::send(button.get(), UIControl::sel::_hasActiveMenuPresentation));
}

INSTANTIATE_TEST_SUITE_P(Table, TallMenu, ::testing::ValuesIn(kTallMenuCases), test_support::NameFromWhat());

// Alerts -------------------------------------------------------------------------------------------

struct AlertCase {
    const char* what;
    long style;
    // In the order they are added, which differs on purpose from the order expected on screen:
    // "OK" is added before "Cancel", yet "Cancel" is expected on the left.
    std::vector<std::pair<const char*, long>> actions;  // title, style
    // Expected frames of the actions' rows (screen points), by title.
    std::vector<std::pair<const char*, CGRect>> frames;
};

// iPhone SE: 375 x 667, top inset 20. An alert box is 270 wide at x = 52.5 (rounded to 53).
const AlertCase kAlertCases[] = {
    {"two actions sit side by side with the cancel action on the left",
     UIAlertControllerStyleAlert,
     {{"OK", UIAlertActionStyleDefault}, {"Cancel", UIAlertActionStyleCancel}},
     {{"Cancel", CGRectMake(53, 0, 135, 44)}, {"OK", CGRectMake(188, 0, 135, 44)}}},
    {"three actions are stacked with the cancel action last",
     UIAlertControllerStyleAlert,
     {{"Cancel", UIAlertActionStyleCancel}, {"One", UIAlertActionStyleDefault}, {"Two", UIAlertActionStyleDestructive}},
     {{"One", CGRectMake(53, 0, 270, 44)}, {"Two", CGRectMake(53, 44.5, 270, 44)}, {"Cancel", CGRectMake(53, 89, 270, 44)}}},
    {"an action sheet keeps the cancel action in its own box at the bottom",
     UIAlertControllerStyleActionSheet,
     {{"Cancel", UIAlertActionStyleCancel}, {"Share", UIAlertActionStyleDefault}},
     {{"Cancel", CGRectMake(8, 667 - 8 - 57, 359, 57)}, {"Share", CGRectMake(8, 667 - 8 - 57 - 8 - 57, 359, 57)}}},
};

class AlertLayout : public ::testing::TestWithParam<AlertCase> {};

TEST_P(AlertLayout, PlacesTheActions) {
    const AlertCase& c = GetParam();
    Screen screen;
    // The sheet gets no title, so its upper box holds the "Share" row alone and the expected
    // frames can be counted up from the screen's bottom: 667 - 8 - 57 = 602 for "Cancel", then 602
    // - 8 - 57 = 537 for "Share".
    Ref<UIAlertController> alert = UIAlertController::alert(
        c.style == UIAlertControllerStyleAlert ? Ref<NSString>("Title"_ns) : nullptr, nullptr, c.style);
    for (auto& [title, style] : c.actions) alert->addAction(UIAlertAction::action(NSStr(title), style));
    screen.controller->presentViewController(alert, true);
    // The presentation is animated; half a second lets it finish, so that the frames are measured
    // at rest.
    screen.harness.runFor(0.5);
    // The rows of an alert are placed relative to its box: compare their offsets from the first row.
    host::ElementInfo first = screen.harness.query(host::ElementQuery::withLabel(c.frames.front().first));
    ASSERT_TRUE(first.element);
    // Bound by value, because expected is adjusted below while the table is const.
    for (auto [title, expected] : c.frames) {
        host::ElementInfo row = screen.harness.query(host::ElementQuery::withLabel(title));
        ASSERT_TRUE(row.element) << title;
        CGRect got = row.frame;
        // An alert's height on screen depends on its content, so y is compared as a distance from
        // the first listed row: "Two" must lie 44.5 below "One", a 44-point row and a half-point
        // gap. A sheet is anchored to the bottom and is compared in full.
        if (c.style == UIAlertControllerStyleAlert) {
            got.origin.y -= first.frame.origin.y;
            expected.origin.y -= c.frames.front().second.origin.y;
        }
        EXPECT_EQ(NSStringFromCGRect(got)->utf8(), NSStringFromCGRect(expected)->utf8()) << title;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AlertLayout, ::testing::ValuesIn(kAlertCases), test_support::NameFromWhat());

TEST(Alert, DimsWhatIsBehindItAndRunsTheHandlerAfterGoing) {
    Screen screen;
    Ref<UIButton> behind = UIButton::buttonWithType(UIButtonTypeSystem);
    behind->setTitle("Behind"_ns, UIControlStateNormal);
    screen.place(behind, CGRectMake(20, 600, 200, 44));
    std::vector<std::string> ran;
    Ref<UIAlertController> alert = UIAlertController::alert("Delete?"_ns, "This cannot be undone."_ns, UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::action("Cancel"_ns, UIAlertActionStyleCancel, [&ran](UIAlertAction*) { ran.push_back("cancel"); }));
    alert->addAction(UIAlertAction::action("Delete"_ns, UIAlertActionStyleDestructive, [&ran](UIAlertAction*) { ran.push_back("delete"); }));
    // A second cancel action is refused with an exception, and the alert goes on with the two
    // actions it has.
    EXPECT_THROW(alert->addAction(UIAlertAction::action("Again"_ns, UIAlertActionStyleCancel)), objc::Exception);
    // Taken before the alert is presented, so that the dimmed mode found later can be put down to
    // the presentation.
    EXPECT_EQ(behind->tintAdjustmentMode(), long(UIViewTintAdjustmentModeNormal));
    screen.controller->presentViewController(alert, true);
    screen.harness.runFor(0.5);
    EXPECT_EQ(behind->tintAdjustmentMode(), long(UIViewTintAdjustmentModeDimmed));
    EXPECT_EQ(alert->view()->tintAdjustmentMode(), long(UIViewTintAdjustmentModeNormal)) << "the alert keeps its tint";
    // The white root view behind shows through the dimming view at 80%.
    CGPixelRGBA dimmed = screen.pixel(10, 300);
    // White at 80% is 255 x 0.8 = 204. The sampled point at x 10 lies left of the alert's box,
    // which begins at about 53, and above the button at y 600.
    EXPECT_TRUE(near(dimmed, 204, 204, 204, 4)) << describe(dimmed);
    ASSERT_TRUE(screen.harness.tap(host::ElementQuery::withLabel("Delete")));
    // The dismissal needs time too; the handler, the presented controller and the tint are checked
    // once it is over.
    screen.harness.runFor(0.5);
    EXPECT_EQ(ran, std::vector<std::string>{"delete"});
    EXPECT_FALSE(screen.controller->presentedViewController());
    EXPECT_EQ(behind->tintAdjustmentMode(), long(UIViewTintAdjustmentModeNormal));
    EXPECT_TRUE(near(screen.pixel(10, 300), 255, 255, 255, 2));
}

// Gesture recognisers ------------------------------------------------------------------------------

TEST(Gestures, TapsAndSwipesAreRecognisedFromSyntheticInput) {
    Screen screen;
    Ref<KZTTouchCounter> card = ref_cast<KZTTouchCounter>(KZTTouchCounter::alloc()->initWithFrame(CGRectZero));
    card->setAccessibilityIdentifier("card"_ns);
    screen.place(card, CGRectMake(40, 100, 200, 200));
    // Both recognisers report to the same controller, under different selectors, so the logged
    // text tells which one fired.
    Ref<UITapGestureRecognizer> tap = ref_cast<UITapGestureRecognizer>(
        objc::init(UITapGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action,
                   static_cast<id>(screen.controller.get()), tapped.sel()));
    Ref<UISwipeGestureRecognizer> swipe = ref_cast<UISwipeGestureRecognizer>(
        objc::init(UISwipeGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action,
                   static_cast<id>(screen.controller.get()), swiped.sel()));
    objc::send(swipe.get(), UISwipeGestureRecognizer::sel::setDirection,
               static_cast<unsigned long>(UISwipeGestureRecognizerDirectionLeft));
    objc::send(card.get(), UIView::sel::addGestureRecognizer, static_cast<id>(tap.get()));
    objc::send(card.get(), UIView::sel::addGestureRecognizer, static_cast<id>(swipe.get()));
    EXPECT_EQ(tap->view(), card.get());

    ASSERT_TRUE(screen.harness.tap(host::ElementQuery::withIdentifier("card")));
    EXPECT_EQ(screen.controller->received, std::vector<std::string>{"tapped UITapGestureRecognizer"});
    EXPECT_EQ(card->cancelled, 1) << "a recognised tap cancels the view's touches";
    EXPECT_EQ(card->ended, 0);

    screen.controller->received.clear();
    // The counters aren't reset: ended goes from 0 to 1 here because no recogniser claims this
    // movement, and the view gets its touch to the end.
    ASSERT_TRUE(screen.harness.swipe(host::ElementQuery::withIdentifier("card"), CGVector{80, 0}));
    EXPECT_TRUE(screen.controller->received.empty()) << "a swipe to the right is not a left swipe, nor a tap";
    EXPECT_EQ(card->ended, 1);
    ASSERT_TRUE(screen.harness.swipe(host::ElementQuery::withIdentifier("card"), CGVector{-80, 5}));
    EXPECT_EQ(screen.controller->received, std::vector<std::string>{"swiped UISwipeGestureRecognizer"});
    // This drag rises 70 points over 80, about 41 degrees, whereas the accepted one rose 5 over
    // 80, under 4 degrees. The received list isn't cleared in between, so a size of one means that
    // nothing new was logged.
    ASSERT_TRUE(screen.harness.swipe(host::ElementQuery::withIdentifier("card"), CGVector{-80, 70}));
    EXPECT_EQ(screen.controller->received.size(), 1u) << "too steep for a left swipe";
}

TEST(Gestures, AButtonKeepsItsTapFromASuperviewTapRecogniser) {
    Screen screen;
    Ref<UITapGestureRecognizer> tap = ref_cast<UITapGestureRecognizer>(
        objc::init(UITapGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action,
                   static_cast<id>(screen.controller.get()), tapped.sel()));
    objc::send(screen.root(), UIView::sel::addGestureRecognizer, static_cast<id>(tap.get()));
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setTitle("Press"_ns, UIControlStateNormal);
    button->setAccessibilityIdentifier("press"_ns);
    // The selector's name has no bearing on the event; it gives the button a log entry that can't
    // be confused with the recogniser's "tapped".
    button->addTarget(screen.controller, valueChanged.sel(), UIControlEventTouchUpInside);
    screen.place(button, CGRectMake(20, 100, 120, 44));
    ASSERT_TRUE(screen.harness.tap(host::ElementQuery::withIdentifier("press")));
    // Comparing the whole list checks both halves at once: the button's action ran, and the
    // recogniser on the root view stayed silent.
    EXPECT_EQ(screen.controller->received, std::vector<std::string>{"valueChanged UIButton"});
    screen.harness.window()->tapAtPoint(CGPointMake(300, 500));
    EXPECT_EQ(screen.controller->received.back(), "tapped UITapGestureRecognizer") << "elsewhere the recogniser fires";
}

}  // namespace
