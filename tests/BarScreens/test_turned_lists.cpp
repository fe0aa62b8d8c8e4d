// The catalogue's ordinary lists (a table, a grid, a web page, a text view, the search screen's table)
// as a user leaves them, through the control socket: a drag, held and lifted, then the device turned.
// After every turn the list rests within its range: a list a little scrolled, or pulled, has its
// content's top against the bar's bottom, with no empty band between; a list scrolled further keeps
// its offset, so the rows the user scrolled to stay where they were; a list at its end on its side,
// turned upright, rests at its end (at its top when it is shorter than the screen), and the next drag
// up moves it up, never down.
#include "BarScreensTestSupport.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Host/ControlServer.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

using namespace test_support;
using namespace bar_screens_test;

namespace {

// The largest shown scroll view under `root` (a web view's own scroll view included).
UIScrollView* largestList(UIView* root) {
    UIScrollView* best = nullptr;
    CGFloat area = 0;
    std::vector<UIView*> todo{root};
    while (!todo.empty()) {
        UIView* v = todo.back();
        todo.pop_back();
        if (!v || v->isHidden()) continue;
        if (auto* sv = objc::dyn<UIScrollView>(v)) {
            CGSize s = sv->bounds().size;
            if (s.width * s.height > area) {
                area = s.width * s.height;
                best = sv;
            }
        }
        for (auto& sub : v->subviewsValue()) todo.push_back(sub.get());
    }
    return best;
}

// A step of a user: a drag (up or down, `distance` points, held still before the lift), a flick (a
// quick drag lifted as it moves, the next step following at once), a turn, or a tap at a point of
// the screen.
struct Step {
    enum Kind { drag, flick, turn, tap } kind;
    const char* what;     // the direction or the orientation
    double distance = 0;  // a drag's
    CGPoint at{};         // a tap's
};
Step up(double distance) { return {Step::drag, "up", distance}; }
Step down(double distance) { return {Step::drag, "down", distance}; }
Step flick(double distance) { return {Step::flick, "up", distance}; }
Step turn(const char* orientation) { return {Step::turn, orientation}; }
Step tap(CGFloat x, CGFloat y) { return {Step::tap, nullptr, 0, CGPointMake(x, y)}; }
// The "Search Bar as Header" screen's field, at the top of its table (upright, at rest).
const Step kTapTheSearchField = tap(195, 47 + 44 + 28);

// One catalogue screen on an iPhone 14, opened from the menu.
struct TurnedList {
    ShownCatalogue shown{"iPhone 14"};
    UIScrollView* list = nullptr;
    UINavigationBar* bar = nullptr;

    void open(const char* title) {
        shown.open(title);
        shown.harness.runFor(1);
        Ref<UIViewController> screen = shown.topOfMenuNavigation();
        ASSERT_TRUE(screen) << title;
        list = largestList(screen->view());
        ASSERT_TRUE(list) << title << " shows no list";
        UINavigationController* nav = screen->navigationController();
        ASSERT_TRUE(nav);
        bar = nav->navigationBar();
    }
    void take(const Step& s) {
        std::string request;
        CGRect w = shown.harness.window()->bounds();
        char line[256];
        switch (s.kind) {
            case Step::drag:
            case Step::flick:
                snprintf(line, sizeof line,
                         R"({"cmd": "swipe", "x": %g, "y": %g, "direction": "%s", "distance": %g, "duration": %g, "hold": %g})",
                         CGRectGetMidX(w), CGRectGetMidY(w), s.what, s.distance, s.kind == Step::flick ? 0.05 : 0.25,
                         s.kind == Step::flick ? 0 : 0.3);
                request = line;
                break;
            case Step::turn: request = std::string(R"({"cmd": "orientation", "orientation": ")") + s.what + "\"}"; break;
            case Step::tap:
                snprintf(line, sizeof line, R"({"cmd": "tap", "x": %g, "y": %g})", s.at.x, s.at.y);
                request = line;
                break;
        }
        std::string answer = ask(request);
        ASSERT_TRUE(ok(answer)) << request << ": " << answer;
        if (s.kind == Step::flick) return;
        shown.harness.runFor(1);
    }
    CGFloat offset() const { return list->contentOffset().y; }
    CGRect range() const { return list->offsetRangeValue(); }
    // The top of the list's content, and the bottom of the bar, in the window.
    CGFloat contentTop() const { return windowFrame(list).origin.y - offset(); }
    CGFloat barBottom() const { return CGRectGetMaxY(windowFrame(bar)); }
    std::string describe() const {
        std::ostringstream s;
        CGRect r = list->offsetRangeValue();
        s << "bar bottom " << barBottom() << ", list at " << windowFrame(list).origin.y << " offset " << offset() << " in ["
          << r.origin.y << ", " << CGRectGetMaxY(r) << "], content top " << contentTop() << ", content height "
          << list->contentSize().height;
        return s.str();
    }
};

// Where the list rests after the last turn.
enum class Rest { top, kept, end };

struct TurnedListCase {
    const char* what;
    const char* screen;
    std::vector<Step> before;  // then the offset is noted
    std::vector<Step> turns;
    Rest rest;
    bool atEndBefore = false;  // the steps before leave the list at its end
};

const TurnedListCase kTurnedLists[] = {
    {"plain table 15 up then on its side", "Plain Table", {up(15)}, {turn("landscapeLeft")}, Rest::top},
    {"plain table 15 up then on its side and back", "Plain Table", {up(15)}, {turn("landscapeLeft"), turn("portrait")}, Rest::top},
    {"plain table pulled 10 down then on its right side", "Plain Table", {down(10)}, {turn("landscapeRight")}, Rest::top},
    {"plain table far scrolled on its side and back keeps its rows", "Plain Table", {up(300), up(300)},
     {turn("landscapeLeft"), turn("portrait")}, Rest::kept},
    {"plain table on its side 15 up then upright", "Plain Table", {turn("landscapeLeft"), up(15)}, {turn("portrait")}, Rest::kept},
    {"plain table flicked up, turned right after the lift, keeps where the flick left it", "Plain Table", {flick(60)},
     {turn("landscapeLeft")}, Rest::kept},
    {"self-sized rows far scrolled on its side and back keep their rows", "Self Sized Cell", {up(300), up(300)},
     {turn("landscapeLeft"), turn("portrait")}, Rest::kept},
    {"plain grid 15 up then on its side", "Plain Grid", {up(15)}, {turn("landscapeLeft")}, Rest::top},
    {"plain grid far scrolled then on its side keeps its rows", "Plain Grid", {up(300)}, {turn("landscapeLeft")}, Rest::kept},
    {"web page 15 up then on its side", "Web View with full page content", {up(15)}, {turn("landscapeLeft")}, Rest::top},
    {"web page 15 up then on its side twice", "Web View with full page content", {up(15)},
     {turn("landscapeLeft"), turn("portrait"), turn("landscapeRight")}, Rest::top},
    {"search screen 15 up then on its side", "Search Controller", {up(15)}, {turn("landscapeLeft")}, Rest::top},
    {"search screen pulled 10 down then on its side", "Search Controller", {down(10)}, {turn("landscapeLeft")}, Rest::top},
    {"search screen at its end on its side, upright", "Search Controller", {turn("landscapeLeft"), up(200), up(200), up(200)},
     {turn("portrait")}, Rest::end, true},
    {"text view pulled 10 down then on its side", "Text View Links", {down(10)}, {turn("landscapeLeft")}, Rest::top},
    {"search bar header typing, at its end above the keyboard, on its side and back keeps its place", "Search Bar as Header",
     {kTapTheSearchField, up(300), up(300), up(300)}, {turn("landscapeLeft"), turn("portrait")}, Rest::kept, true},
    {"search bar header typing, 15 up then on its side", "Search Bar as Header", {kTapTheSearchField, up(15)},
     {turn("landscapeLeft")}, Rest::top},
    {"search screen at its end on its side, upright, then back keeps its place", "Search Controller",
     {turn("landscapeLeft"), up(200), up(200), up(200), turn("portrait")}, {turn("landscapeLeft")}, Rest::kept},
};

void PrintTo(const TurnedListCase& c, std::ostream* os) { *os << c.what; }

class TurnedLists : public CatalogueTest, public ::testing::WithParamInterface<TurnedListCase> {};

TEST_P(TurnedLists, RestWithinTheirRangeAgainstTheBar) {
    const TurnedListCase& c = GetParam();
    TurnedList t;
    ASSERT_NO_FATAL_FAILURE(t.open(c.screen));
    for (const Step& s : c.before) ASSERT_NO_FATAL_FAILURE(t.take(s));
    CGFloat noted = t.offset();
    std::string before = t.describe();
    if (c.atEndBefore) {
        ASSERT_NEAR(noted, CGRectGetMaxY(t.range()), 1e-6) << before;
    }
    for (const Step& s : c.turns) ASSERT_NO_FATAL_FAILURE(t.take(s));
    t.shown.harness.layout();
    SCOPED_TRACE(before + " -> " + t.describe());
    CGRect range = t.range();
    EXPECT_GE(t.offset(), range.origin.y - 1e-6) << "not past its top";
    EXPECT_LE(t.offset(), CGRectGetMaxY(range) + 1e-6) << "not past its end";
    switch (c.rest) {
        case Rest::top:
            EXPECT_NEAR(t.offset(), range.origin.y, 1e-6);
            EXPECT_NEAR(t.contentTop(), t.barBottom(), 1e-6) << "the content's top against the bar, no band between";
            break;
        case Rest::kept: EXPECT_NEAR(t.offset(), noted, 1e-6) << "the rows scrolled to stay"; break;
        case Rest::end: EXPECT_NEAR(t.offset(), CGRectGetMaxY(range), 1e-6); break;
    }
    // The next drag up moves the content up (or leaves it at its end), never down.
    CGFloat rest = t.offset();
    ASSERT_NO_FATAL_FAILURE(t.take(up(60)));
    EXPECT_GE(t.offset(), rest - 1e-6) << t.describe();
}

INSTANTIATE_TEST_SUITE_P(Table, TurnedLists, ::testing::ValuesIn(kTurnedLists), test_support::NameFromWhat());

}  // namespace
