// The bars as a user drives them through the control socket: the search controller's results and
// scope bar, the Edit button that becomes Done (and back) however often it is tapped, the camera
// item's background in the built-in toolbar, and the back button (the bar button item proxy's title
// attributes; a long back title that gives way to the screen's title).
#include "BarScreensTestSupport.h"

#include <algorithm>

#include "Bars/KZTBarButtonItemAppearanceManager.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSAttributedString.h"
#include "Host/ControlServer.h"
#include "Search/MainTableViewController.h"
#include "Search/ResultsTableController.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UISearchController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIToolbar.h"
#include "support/TestNames.h"

using namespace test_support;
using namespace bar_screens_test;

namespace {

// Only the double quote and the backslash are escaped, which is what a JSON string needs for
// printable text: say "hi" goes out as "say \"hi\"". Other characters are copied unchanged, so
// callers pass text without control characters.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
// Returns the raw answer of the control socket, so a tap that found nothing goes unnoticed unless
// the caller passes the answer to ok().
std::string tapLabel(const std::string& label) { return ask(R"({"cmd": "tap", "label": )" + quoted(label) + "}"); }
std::string tapAt(CGPoint p) {
    // std::to_string writes fixed notation with six decimals, so 195 is sent as 195.000000, which
    // JSON reads as a plain number.
    return ask(R"({"cmd": "tap", "x": )" + std::to_string(p.x) + R"(, "y": )" + std::to_string(p.y) + "}");
}
std::string type(const std::string& text) { return ask(R"({"cmd": "type", "text": )" + quoted(text) + "}"); }
// Computed from the window frame at the moment of the call. Ask again after a layout change, since
// the bar grows during a search and its views move.
CGPoint centre(UIView* v) {
    CGRect f = windowFrame(v);
    return CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f));
}

// The catalogue on a phone with a screen of the menu opened, as the runner opens one.
struct DrivenScreen : CatalogueTest {
    // Owns the harness that every helper below drives, so it must be set by open() before settle()
    // or bar() is called.
    std::unique_ptr<ShownCatalogue> shown;
    Ref<UIViewController> screen;
    void open(const std::string& title) {
        // The held screen and the old catalogue go before the new one is built. Assigning the new
        // one straight away would construct it while the old one was still alive.
        screen = nullptr;
        shown.reset();
        shown = std::make_unique<ShownCatalogue>("iPhone 14");
        shown->open(title);
        // Time has to pass for the menu's navigation to reach the opened screen before its top
        // controller is read.
        shown->harness.runFor(0.5);
        screen = shown->topOfMenuNavigation();
    }
    // Runs the harness for 0.3 seconds, so changes started by a tap or by typing have taken effect
    // before a test looks at frames or titles.
    void settle() { shown->harness.runFor(0.3); }
    void TearDown() override {
        // Same order as in open(): the reference to the screen first, then the catalogue that
        // shows it, and both before the base fixture tears down.
        screen = nullptr;
        shown.reset();
        CatalogueTest::TearDown();
    }
    UINavigationBar* bar() { return shown->menuNavigation()->navigationBar(); }
};

// The titles of the buttons a bar shows for its items, in bar order, and how many there are.
std::vector<UIButton*> itemButtons(UIView* bar) {
    std::vector<UIButton*> out;
    // Looks at direct subviews only and skips hidden ones. The pointers are borrowed from the bar,
    // so use them before the next layout or tap can replace the buttons.
    for (UIView* v : bar->subviews()->of<UIView>())
        if (auto* b = objc::dyn<UIButton>(v); b && !v->isHidden()) out.push_back(b);
    return out;
}
std::string shownTitle(UIButton* b) {
    // An attributed title wins over a plain one. The plain title is asked for only when no
    // attributed title exists, and a button with neither gives an empty string.
    Ref<NSAttributedString> at = objc::send(b, UIButton::sel::attributedTitleForState, static_cast<unsigned long>(UIControlStateNormal));
    if (at) return at->string()->utf8();
    Ref<NSString> t = objc::send(b, UIButton::sel::titleForState, static_cast<unsigned long>(UIControlStateNormal));
    return t ? t->utf8() : "";
}
bool isBold(UIButton* b) {
    Ref<NSAttributedString> at = objc::send(b, UIButton::sel::attributedTitleForState, static_cast<unsigned long>(UIControlStateNormal));
    // Judges by the font of the first character. The length check keeps an empty title from being
    // indexed, and a button with only a plain title counts as not bold.
    UIFont* font = at && at->length() ? at->attributesAtIndex(0)->get<UIFont>(NSFontAttributeName) : nullptr;
    return font && font->fontName()->utf8().find("Bold") != std::string::npos;
}
// The right-hand item button of the bar whose title is Edit or Done ("" when none, "2 buttons" when stale ones stay).
std::string editButtonShown(UIView* bar, bool* bold = nullptr) {
    std::vector<std::string> found;
    // The whole bar is scanned rather than stopping at the first match, so a leftover Edit beside
    // a new Done is counted. The bold flag is written only on a match and keeps the caller's value
    // when there is none.
    for (UIButton* b : itemButtons(bar)) {
        std::string t = shownTitle(b);
        if (t == "Edit" || t == "Done") {
            found.push_back(t);
            if (bold) *bold = isBold(b);
        }
    }
    if (found.size() > 1) return std::to_string(found.size()) + " buttons";
    return found.empty() ? "" : found[0];
}

// Search ----------------------------------------------------------------------------------------------

struct SearchCase {
    // Also becomes the name of the parameterised test through NameFromWhat, so it should differ
    // from row to row.
    const char* what;
    // An empty string does not mean that nothing is typed: the test then types 10,000 characters
    // of its own.
    const char* typed;
    const char* scope;   // the scope button tapped after typing ("" for none)
    const char* label;   // the results label
    const char* titles;  // the rows of the results list
};

// The scoped rows add up to the first one: 2007 has three hits, of which one is in Weddings, two
// are in Birthdays and none is in Funerals.
const SearchCase kSearchCases[] = {
    {"a year", "2007", "", "Items found: 3", "Ginger, Orchid, Carnation White"},
    {"a year in the weddings scope", "2007", "Weddings", "Items found: 1", "Carnation White"},
    {"a year in the birthdays scope", "2007", "Birthdays", "Items found: 2", "Ginger, Orchid"},
    {"a year in a scope without it", "2007", "Funerals", "No items found", ""},
    {"two years no product has", "2010 2011", "", "No items found", ""},
    {"a word and a year", "red 2010", "", "Items found: 2", "Poinsettia Red, Red Rose"},
    {"a very long text", "", "", "No items found", ""},  // 10,000 characters, below
};

class SearchAsTyped : public DrivenScreen, public ::testing::WithParamInterface<SearchCase> {};

UITableView* resultsTable(ResultsTableController* results) {
    Ref<UITableView> t = results->tableView();
    return t.get();  // held by its controller
}

// Lists only cells that are visible and have text, ordered by their y position and not by the
// order the table hands them out. Cells at y 44 and y 0 come out as the one at 0, then the one at
// 44. The expected rows must therefore fit on the screen without scrolling.
std::string rowsShown(UITableView* table) {
    std::vector<std::pair<CGFloat, std::string>> rows;
    for (UITableViewCell* c : table->visibleCells()->of<UITableViewCell>())
        if (!c->isHidden() && c->textLabel()->text()) rows.emplace_back(c->frame().origin.y, c->textLabel()->text()->utf8());
    std::sort(rows.begin(), rows.end());
    std::string s;
    for (auto& r : rows) s += (s.empty() ? "" : ", ") + r.second;
    return s;
}

TEST_P(SearchAsTyped, ShowsTheResultsListWithItsCountAndTheScopeBar) {
    const SearchCase& c = GetParam();
    open("Search Controller");
    auto* search = objc::dyn<MainTableViewController>(screen.get());
    ASSERT_TRUE(search);
    UISearchController* controller = search->searchController();
    Ref<UISearchBar> searchBar = controller->searchBar();
    // Measured before the tap, because starting the search is what makes the bar grow.
    CGFloat barHeightBefore = bar()->frame().size.height;

    std::string answer = tapAt(centre(searchBar->searchTextField()));
    ASSERT_TRUE(ok(answer)) << answer;
    EXPECT_TRUE(controller->isActive()) << "tapping the field starts the search " << answer << text(windowFrame(searchBar->searchTextField()));
    std::string typed = *c.typed ? c.typed : std::string(10000, 'x');
    answer = type(typed);
    ASSERT_TRUE(ok(answer)) << answer;
    // The scope is tapped after the text is in, so this path checks that results already listed
    // are filtered again. An empty scope leaves the initial one selected.
    if (*c.scope) {
        // The scope buttons need their final frames before one is tapped by position.
        settle();
        Ref<NSArray> buttons = objc::send(searchBar.get(), UISearchBar::sel::_scopeButtons);
        UIButton* scope = nullptr;
        // The button is found by its title and not by an index, so the table can name scopes as
        // the user reads them.
        for (UIButton* b : buttons->of<UIButton>())
            if (shownTitle(b) == c.scope) scope = b;
        ASSERT_TRUE(scope) << c.scope;
        answer = tapAt(centre(scope));
        ASSERT_TRUE(ok(answer)) << answer;
    }
    settle();

    ResultsTableController* results = search->resultsTableController();
    UIView* list = results->view();
    // Stops here if the list never reached a window, since the frames compared further down would
    // then mean nothing.
    ASSERT_TRUE(list->windowValue()) << "the results list is on screen";
    EXPECT_FALSE(list->isHidden());
    EXPECT_EQ(results->resultsLabel()->text()->utf8(), c.label);
    EXPECT_EQ(rowsShown(resultsTable(results)), c.titles);

    // The scope bar shows under the field, inside the grown navigation bar, every button whole.
    EXPECT_TRUE(searchBar->showsScopeBarValue());
    Ref<NSArray> scopeButtons = objc::send(searchBar.get(), UISearchBar::sel::_scopeButtons);
    // An exact count, so the loop below cannot pass by checking too few buttons.
    ASSERT_EQ(scopeButtons->count(), 4u);
    CGRect barFrame = windowFrame(bar());
    EXPECT_GT(barFrame.size.height, barHeightBefore) << "the bar makes room for the scope bar";
    for (UIView* b : scopeButtons->of<UIView>()) {
        EXPECT_TRUE(b->windowValue());
        CGRect f = windowFrame(b);
        // The negative inset grows the bar's frame by half a point on each side, which forgives
        // rounding to pixels but not a button that is really cut off.
        EXPECT_TRUE(CGRectContainsRect(CGRectInset(barFrame, -0.5, -0.5), f)) << text(f) << " outside the bar " << text(barFrame);
    }
    // The results list starts under the bar, so its first row is not covered.
    Ref<NSArray> cells = resultsTable(results)->visibleCells();
    // In the cases with no results there is no first cell, so this check applies only when rows
    // are listed.
    if (auto* first = objc::dyn<UITableViewCell>(cells->firstObject())) {
        EXPECT_GE(windowFrame(first).origin.y + 0.5, CGRectGetMaxY(barFrame));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SearchAsTyped, ::testing::ValuesIn(kSearchCases), NameFromWhat());

TEST_F(DrivenScreen, ScopeChangesAndCancelLeaveNoStaleResults) {
    open("Search Controller");
    auto* search = objc::dyn<MainTableViewController>(screen.get());
    ASSERT_TRUE(search);
    UISearchController* controller = search->searchController();
    Ref<UISearchBar> searchBar = controller->searchBar();
    ASSERT_TRUE(ok(tapAt(centre(searchBar->searchTextField()))));
    ResultsTableController* results = search->resultsTableController();
    settle();
    // No text yet: the search is active and the list waits for text.
    EXPECT_TRUE(controller->isActive());
    // Either state will do: the list may be outside the window altogether or be there but hidden.
    EXPECT_TRUE(!results->view()->windowValue() || results->view()->isHidden());
    ASSERT_TRUE(ok(type("2007")));
    // A scope index the bar has no button for filters to nothing, and the list follows it.
    for (long scope : {7L, -3L, 2L}) {
        // The bar gets the index first and the delegate method is then sent by hand with the same
        // number, so the bar and the screen agree on the scope when the list is filtered.
        objc::send(searchBar.get(), UISearchBar::sel::setSelectedScopeButtonIndex, scope);
        objc::send(static_cast<NSObject*>(search), UISearchBar::sel::searchBar_selectedScopeButtonIndexDidChange, searchBar.get(), scope);
        settle();
        // Index 7 lists nothing, -3 lists all three hits for 2007 as if there were no scope, and 2
        // leaves the same single row as the Weddings case in the table above.
        std::string expected = scope == 2 ? "Carnation White" : scope < 0 ? "Ginger, Orchid, Carnation White" : "";
        EXPECT_EQ(rowsShown(resultsTable(results)), expected) << "scope " << scope;
    }
    // Cancel ends the search: the list and the scope bar go, the bar is as before.
    std::string answer = tapLabel("Cancel");
    ASSERT_TRUE(ok(answer)) << answer;
    settle();
    EXPECT_FALSE(controller->isActive());
    // Stricter than before the typing: once cancelled the list has to be out of the window, and
    // being hidden is not enough.
    EXPECT_FALSE(results->view()->windowValue());
    EXPECT_FALSE(searchBar->showsScopeBarValue());
    // A new search starts from an empty field.
    ASSERT_TRUE(ok(tapAt(centre(searchBar->searchTextField()))));
    // If the 2007 from the first search were still in the field, the search would run on both
    // texts together and the count of two would not come out.
    ASSERT_TRUE(ok(type("25")));
    settle();
    EXPECT_EQ(results->resultsLabel()->text()->utf8(), "Items found: 2");
}

// A search without text yet dims the screen's list under the bar; the bar that holds the field (and
// the status bar above it) keeps its look.
TEST_F(DrivenScreen, AStartedSearchDimsTheListButNotTheBar) {
    open("Search Controller");
    auto* search = objc::dyn<MainTableViewController>(screen.get());
    ASSERT_TRUE(search);
    Ref<UISearchBar> searchBar = search->searchController()->searchBar();
    // Renders the whole screen anew on each call, so it shows the state at that moment. Points are
    // multiplied by the screen's scale to find the pixel: at a scale of 3, y 600 is pixel row
    // 1800.
    auto pixelAt = [&](CGPoint p) {
        Ref<CGImage> image = shown->harness.render();
        CGFloat k = shown->harness.profile().scale;
        return CGImageGetPixelRGBA(image, size_t(p.x * k), size_t(p.y * k));
    };
    // The three colour channels added up serve as a plain measure of brightness, in which dimming
    // shows as a lower sum.
    auto sum = [](CGPixelRGBA p) { return int(p.r) + int(p.g) + int(p.b); };
    CGRect field = windowFrame(searchBar->searchTextField());
    // The second point lies two points inside the bar's trailing edge at the height of the field,
    // so it samples the bar itself and not the field.
    CGPoint statusBar{CGRectGetMidX(field), 10}, beside{CGRectGetMaxX(windowFrame(bar())) - 2, CGRectGetMidY(field)};
    CGPoint list{CGRectGetMidX(field), 600};
    // All three readings must be taken before the tap, as they are what the dimmed screen is
    // compared with.
    int statusBefore = sum(pixelAt(statusBar)), besideBefore = sum(pixelAt(beside)), listBefore = sum(pixelAt(list));
    ASSERT_TRUE(ok(tapAt(centre(searchBar->searchTextField()))));
    settle();
    ASSERT_TRUE(search->searchController()->isActive());
    CGRect barFrame = windowFrame(bar());
    // Allows a loss of 6 over the three channels, about 2 in each, for small differences in
    // drawing. The list has to lose more than 60, so the two limits cannot be confused.
    EXPECT_GE(sum(pixelAt(statusBar)), statusBefore - 6) << "the status bar is not dimmed";
    EXPECT_LT(sum(pixelAt(list)), listBefore - 60) << "the list under the bar is dimmed";
    // Together with the next check this proves that the sampled point is in the screen's view and
    // below the grown bar. Otherwise the darker pixel would say nothing about the list.
    ASSERT_LT(list.y, CGRectGetMaxY(windowFrame(search->view())));
    ASSERT_GT(list.y, CGRectGetMaxY(barFrame));
    // Beside the field, where the Cancel button does not reach, the bar is as it was.
    EXPECT_GE(sum(pixelAt(beside)), besideBefore - 6) << text(barFrame);
}

TEST_F(CatalogueTest, AnUpdateBeforeTheScreenLoadedChangesNothing) {
    Ref<MainTableViewController> search = MainTableViewController::new_();
    // A separate controller with text in it, so the update has something to search for although
    // the screen has neither loaded products nor made its own search controller.
    Ref<UISearchController> stray = UISearchController::controllerWithResults(nullptr);
    stray->searchBar()->setText("2007"_ns);
    objc::send(static_cast<NSObject*>(search.get()), UISearchController::sel::updateSearchResultsForSearchController, stray.get());
    EXPECT_TRUE(search->products().empty());
    EXPECT_FALSE(search->searchController());
}

}  // namespace

// A search controller's delegate whose presentSearchController: does nothing.
class QuietPresenter : public NSObject {
    OBJC_CLASS(QuietPresenter, NSObject)
public:
    // Counts the requests, so a test can tell a delegate that was asked and did nothing from one
    // that was never asked.
    int asked = 0;
};

OBJC_IMPLEMENTATION(QuietPresenter) {
    // The method only counts and presents nothing, which leaves the presenting to the search
    // controller.
    objc::methods(cls, {
        objc::method(UISearchController::sel::presentSearchController, [](QuietPresenter* self, UISearchController*) { ++self->asked; }),
    });
}

namespace {

TEST_F(CatalogueTest, ASearchTheDelegateLeavesUnpresentedIsPresented) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UITableViewController> results = UITableViewController::alloc()->initWithStyle(UITableViewStylePlain);
    Ref<UISearchController> controller = UISearchController::controllerWithResults(results.get());
    // Held by this local reference for the whole test, so the delegate is still there when the tap
    // makes the controller ask it.
    Ref<QuietPresenter> delegate = QuietPresenter::new_();
    controller->setDelegate(delegate);
    Ref<UITableViewController> screen = UITableViewController::alloc()->initWithStyle(UITableViewStylePlain);
    screen->navigationItem()->setSearchController(controller);
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(screen.get());
    harness.showViewController(nav.get());
    Ref<UISearchBar> searchBar = controller->searchBar();
    std::string answer = tapAt(centre(searchBar->searchTextField()));
    ASSERT_TRUE(ok(answer)) << answer;
    // Exactly one request: the delegate gets its chance first, and the search then becomes active
    // although nothing was presented in answer.
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_TRUE(controller->isActive());
    // Asks for the view without causing it to load. Reading the view property would create one and
    // hide the fact that nothing had been presented.
    Ref<UIView> shownView = objc::send(controller.get(), UIViewController::sel::viewIfLoaded);
    ASSERT_TRUE(shownView);
    EXPECT_TRUE(shownView->windowValue()) << "presented over the screen";
    ASSERT_TRUE(ok(type("a")));
    EXPECT_TRUE(results->view()->windowValue()) << "the results show as text is typed";
}

// Edit becomes Done ------------------------------------------------------------------------------------

class EditButton : public DrivenScreen, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditButton, BecomesDoneWhileEditingAndEditAfter) {
    open(GetParam());
    UIViewController* table = screen.get();
    ASSERT_TRUE(table);
    // Starts as true so that the check for a plain Edit passes only if a button was found and the
    // flag was written.
    bool bold = true;
    EXPECT_EQ(editButtonShown(bar(), &bold), "Edit");
    EXPECT_FALSE(bold);
    std::string answer = tapLabel("Edit");
    ASSERT_TRUE(ok(answer)) << answer;
    settle();
    // The controller's own state is checked beside the title, since a button could change its
    // title without editing having started.
    EXPECT_TRUE(objc::send(table, UIViewController::sel::isEditing));
    EXPECT_EQ(editButtonShown(bar(), &bold), "Done");
    EXPECT_TRUE(bold) << "Done is the done style's bold title";
    answer = tapLabel("Done");
    ASSERT_TRUE(ok(answer)) << answer;
    settle();
    EXPECT_FALSE(objc::send(table, UIViewController::sel::isEditing));
    EXPECT_EQ(editButtonShown(bar(), &bold), "Edit");
    EXPECT_FALSE(bold);
}

TEST_P(EditButton, ShowsTheRightButtonAfterAHundredQuickTaps) {
    open(GetParam());
    UIViewController* table = screen.get();
    ASSERT_TRUE(table);
    // The taps alternate from Edit at 0, so the last one, number 100, is an Edit again and editing
    // must end up on. An even number of taps would end where it began. Nothing settles between
    // taps, so each label must be reachable right after the tap before it.
    for (int i = 0; i < 101; ++i) {
        std::string answer = tapLabel(i % 2 ? "Done" : "Edit");
        ASSERT_TRUE(ok(answer)) << "tap " << i << ": " << answer;
    }
    settle();
    EXPECT_TRUE(objc::send(table, UIViewController::sel::isEditing));
    EXPECT_EQ(editButtonShown(bar()), "Done");
    auto* list = findView<UITableView>(table->view());
    ASSERT_TRUE(list);
    // The controller and its table each keep an editing state, and quick taps could leave the two
    // apart.
    EXPECT_TRUE(objc::send(list, UITableView::sel::isEditing)) << "the table follows the last tap";
}

INSTANTIATE_TEST_SUITE_P(Screens, EditButton, ::testing::Values("Edit Table", "Edit Inset Grouped Built-in Cells"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Test names may hold only letters, digits and underscores, so
                             // everything but letters and digits is dropped: "Edit Inset Grouped
                             // Built-in Cells" becomes EditInsetGroupedBuiltinCells.
                             std::string n;
                             for (char ch : std::string(i.param))
                                 if (isalnum(static_cast<unsigned char>(ch))) n += ch;
                             return n;
                         });

// An item changed after it is shown ------------------------------------------------------------------

struct ChangeCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(UIBarButtonItem*);
    const char* shown;  // what the item's button shows afterwards
};

// Puts all that can change into one string in a fixed order: title, symbol in brackets, the done
// mark, then the disabled mark. A bold plain-text button reads Hey(done), and one with only an
// image reads [globe].
std::string describeButton(UIButton* b) {
    std::string s = shownTitle(b);
    if (Ref<UIImage> i = objc::send(b, UIButton::sel::imageForState, static_cast<unsigned long>(UIControlStateNormal)))
        s += "[" + i->symbolName() + "]";
    if (isBold(b)) s += "(done)";
    if (!b->isEnabled()) s += " disabled";
    return s;
}

// Each case starts from a plain, enabled item titled Hey, and the expected text also shows what
// must stay. The image case expects the title to give way to the image.
const ChangeCase kChangeCases[] = {
    {"title", [](UIBarButtonItem* i) { i->setTitle("Later"_ns); }, "Later"},
    {"style", [](UIBarButtonItem* i) { i->setStyle(UIBarButtonItemStyleDone); }, "Hey(done)"},
    {"enabled", [](UIBarButtonItem* i) { i->setEnabled(false); }, "Hey disabled"},
    {"image",
     [](UIBarButtonItem* i) {
         Ref<UIImage> globe = UIImage::systemImageNamed("globe"_ns);
         i->setImage(globe.get());
     },
     "[globe]"},
};

class ItemChangedAfterShown : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ItemChangedAfterShown, UpdatesItsButtonInANavigationBarAndAToolbar) {
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UIViewController> screen = UIViewController::new_();
    // One item for each bar, so that each bar has to follow a change to its own item.
    Ref<UIBarButtonItem> top = UIBarButtonItem::itemWithTitle("Hey"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
    Ref<UIBarButtonItem> bottom = UIBarButtonItem::itemWithTitle("Hey"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
    screen->navigationItem()->setRightBarButtonItem(top);
    Ref<NSArray> toolbarItems = NSArray::of(bottom);
    objc::send(screen.get(), UIViewController::sel::setToolbarItems, toolbarItems.get());
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(screen.get());
    nav->setToolbarHidden(false);
    harness.showViewController(nav.get());
    // The change comes after the bars are on screen, and only a layout pass follows, with no time
    // run. The buttons must therefore be up to date by the next layout.
    GetParam().change(top.get());
    GetParam().change(bottom.get());
    harness.layout();
    for (UIView* barView : {static_cast<UIView*>(nav->navigationBar()), static_cast<UIView*>(nav->toolbar())}) {
        std::vector<UIButton*> buttons = itemButtons(barView);
        // Exactly one button, so a bar that adds a new button and leaves the old one behind fails
        // here before any title is compared.
        ASSERT_EQ(buttons.size(), 1u) << objc::class_getName(objc::object_getClass(barView));
        EXPECT_EQ(describeButton(buttons[0]), GetParam().shown) << objc::class_getName(objc::object_getClass(barView));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ItemChangedAfterShown, ::testing::ValuesIn(kChangeCases), NameFromWhat());

// The built-in toolbar's camera ------------------------------------------------------------------------

TEST_F(DrivenScreen, TheCameraItemAnswersItsBackgroundForItsStyle) {
    open("Built-in Toolbar");
    UIToolbar* toolbar = shown->menuNavigation()->toolbar();
    ASSERT_TRUE(toolbar);
    UIBarButtonItem* camera = nullptr;
    for (UIBarButtonItem* item : toolbar->items()->of<UIBarButtonItem>())
        if (item->systemItemValue() == UIBarButtonSystemItemCamera) camera = item;
    ASSERT_TRUE(camera);
    auto normal = static_cast<unsigned long>(UIControlStateNormal);
    // Asked once for the item's own style and once without a style. Both have to answer with the
    // same image, whichever way the background was set.
    Ref<UIImage> forStyle = objc::send(camera, UIBarButtonItem::sel::backgroundImageForState_style_barMetrics, normal,
                                       camera->style(), long(UIBarMetricsDefault));
    Ref<UIImage> forEvery = objc::send(camera, UIBarButtonItem::sel::backgroundImageForState_barMetrics, normal, long(UIBarMetricsDefault));
    ASSERT_TRUE(forEvery) << "the asset barButtonItem_background";
    EXPECT_EQ(forStyle, forEvery);
    UIButton* shownCamera = nullptr;
    // The button is recognised by its background image and not by a title, which ties the item's
    // answer to what the toolbar really shows.
    for (UIButton* b : itemButtons(toolbar))
        if (Ref<UIImage> bg = objc::send(b, UIButton::sel::backgroundImageForState, normal); bg == forEvery) shownCamera = b;
    EXPECT_TRUE(shownCamera) << "the camera's button is drawn over the background";
}

// The back button --------------------------------------------------------------------------------------

UIButton* backButton(UINavigationBar* bar) { return objc::send(bar, UINavigationBar::sel::_backButton); }

// The appearance proxy is shared by the whole process, so titles set through it would reach later
// tests. Doing this in a destructor covers the early return and a failed assertion as well.
struct ProxyTitleReset {
    ~ProxyTitleReset() {
        Ref<NSObject> button = UIAppearance::appearance(UIBarButtonItem::class_());
        objc::send(button.get(), UIBarItem::sel::setTitleTextAttributes_forState, static_cast<NSDictionary*>(nullptr),
                   static_cast<unsigned long>(UIControlStateNormal));
        objc::send(button.get(), UIBarButtonItem::sel::setTitlePositionAdjustment_forBarMetrics, UIOffsetZero, long(UIBarMetricsDefault));
    }
};

struct ProxyCase {
    const char* what;
    bool proxy;  // the catalogue's proxy appearance applied, as its environment switch does
};

const ProxyCase kProxyCases[] = {{"with the proxy", true}, {"without it", false}};

class BackButtonStyle : public DrivenScreen, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(BackButtonStyle, FollowsTheBarButtonItemProxy) {
    // Comes before the proxy is applied, because the font's family name is checked below and would
    // not match if the font could not be found.
    UIFontRegisterApplicationFonts();
    ProxyTitleReset reset;
    // Applied before the screen opens, since appearance values are taken up when views enter a
    // window and not by those already shown.
    if (GetParam().proxy) KZTBarButtonItemAppearanceManager::applyCustomAppearanceByProxy();
    open("BarButtonItem Proxy");
    // A screen with a short title over the menu leaves the back button its full title.
    Ref<UIViewController> next = UIViewController::new_();
    next->navigationItem()->setTitle("Next"_ns);
    // The back button carries the title of the screen underneath, so another screen has to be
    // pushed before there is one to look at.
    shown->menuNavigation()->pushViewController(next.get(), false);
    settle();
    UIButton* back = backButton(bar());
    ASSERT_TRUE(back);
    EXPECT_EQ(shownTitle(back), "BarButtonItem Proxy");
    Ref<NSAttributedString> title = objc::send(back, UIButton::sel::attributedTitleForState, static_cast<unsigned long>(UIControlStateNormal));
    if (!GetParam().proxy) {
        // Without the proxy the title is plain, so the attributed one must be missing and there
        // are no attributes left to check.
        EXPECT_FALSE(title) << "the platform's plain back title";
        return;
    }
    ASSERT_TRUE(title);
    Ref<NSDictionary> attributes = title->attributesAtIndex(0);
    UIFont* font = attributes->get<UIFont>(NSFontAttributeName);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName()->utf8(), "Baby Coffee");
    EXPECT_EQ(font->pointSize(), 25);
    EXPECT_TRUE(attributes->get<UIColor>(NSForegroundColorAttributeName)->isEqual(UIColor::systemRedColor()));
    EXPECT_TRUE(attributes->get<NSShadow>(NSShadowAttributeName));
}

INSTANTIATE_TEST_SUITE_P(Table, BackButtonStyle, ::testing::ValuesIn(kProxyCases), NameFromWhat());

struct BackTitleCase {
    const char* what;
    // Also what the back button's accessibility label must hold in every case, whatever title is
    // drawn.
    const char* below;  // the title of the screen underneath
    const char* title;  // the top screen's title
    int rightItems;     // titled items at the trailing edge
    const char* shown;  // the back button's title
};

// The rows go through the three stages in turn: the full title, the short Back, and no title at
// all. The last two share the same long title underneath and differ in the top title and in one or
// two trailing items, which take the room away.
const BackTitleCase kBackTitleCases[] = {
    {"room for both", "Menu", "Edit Table", 0, "Menu"},
    {"a long back title gives way to Back", "A Rather Long Catalogue Title", "Calculated Size Item Grid", 1, "Back"},
    {"no room even for Back", "A Rather Long Catalogue Title", "A Title That Takes Up Most Of The Bar", 2, ""},
};

class BackTitles : public ::testing::TestWithParam<BackTitleCase> {};

TEST_P(BackTitles, GiveWayToTheScreensTitle) {
    const BackTitleCase& c = GetParam();
    host::ScreenHarness harness(*host::knownDeviceProfile("iPhone 14"));
    Ref<UIViewController> below = UIViewController::new_(), topScreen = UIViewController::new_();
    Ref<NSString> belowTitle = NSStr(c.below), topTitle = NSStr(c.title);
    below->navigationItem()->setTitle(belowTitle);
    topScreen->navigationItem()->setTitle(topTitle);
    NSArray::Items items;
    for (int i = 0; i < c.rightItems; ++i) items.push_back(UIBarButtonItem::itemWithTitle("More"_ns, UIBarButtonItemStylePlain, nullptr, nullptr));
    Ref<UINavigationItem> topItem = topScreen->navigationItem();
    Ref<NSArray> rightItems = NSArray::arrayWithVector(std::move(items));
    // The setter is skipped when there are no items, so the first case tests an item whose
    // trailing side was never touched.
    if (rightItems->count()) objc::send(topItem.get(), UINavigationItem::sel::setRightBarButtonItems, rightItems.get());
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(below.get());
    // Shown with the lower screen alone first, so the push happens in a bar that is already laid
    // out, as it does for a user.
    harness.showViewController(nav.get());
    nav->pushViewController(topScreen.get(), false);
    harness.runFor(0.5);
    UINavigationBar* bar = nav->navigationBar();
    UIButton* back = backButton(bar);
    ASSERT_TRUE(back);
    EXPECT_EQ(shownTitle(back), c.shown);
    EXPECT_EQ(back->accessibilityLabel()->utf8(), c.below) << "found by the full title still";
    // The title shows whole and clear of the back button.
    UILabel* title = objc::send(bar, UINavigationBar::sel::_titleLabel);
    ASSERT_TRUE(title);
    // The width the label would take if nothing limited it, against which its real width is
    // compared.
    CGSize wanted = objc::send(static_cast<UIView*>(title), UIView::sel::intrinsicContentSize);
    // Of the three cases only the last, with an empty back title, skips these checks, because its
    // title is too long to promise that it shows whole.
    if (c.shown[0] || std::string(c.what) == "room for both") {
        EXPECT_GE(title->frame().size.width + 0.5, wanted.width) << "the title is not cut";
        // The back button must end where the title begins or before it, with half a point allowed
        // for rounding.
        EXPECT_LE(CGRectGetMaxX(back->frame()), title->frame().origin.x + 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BackTitles, ::testing::ValuesIn(kBackTitleCases), NameFromWhat());

}  // namespace
