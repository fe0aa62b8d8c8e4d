// UIScrollView under a finger: drags scroll along the axes that scroll, resist past an edge and spring
// back, paging snaps to pages in the direction of the flick, deceleration carries the offset, the
// delegate hears every step in order and may change the target, indicators show while dragging or
// after a flash, and a drag on a table selects nothing.
#include "ListsTestSupport.h"

#include <cmath>
#include <optional>

#include "UIKit/UIButton.h"
#include "UIKit/UIWindow.h"

using SVS = UIScrollView::sel;

// Logs the delegate messages; may move the target of a drag's end.
class ListsScrollLog : public NSObject {
    OBJC_CLASS(ListsScrollLog, NSObject)
public:
    std::vector<std::string> log;
    bool indicatorWhileDragging = false;
    std::optional<CGPoint> retarget;
};

OBJC_IMPLEMENTATION(ListsScrollLog) {
    objc::addMethod(cls, SVS::scrollViewWillBeginDragging, [](ListsScrollLog* self, UIScrollView*) { self->log.push_back("willBeginDragging"); });
    objc::addMethod(cls, SVS::scrollViewDidScroll, [](ListsScrollLog* self, UIScrollView*) {
        if (self->log.empty() || self->log.back() != "didScroll") self->log.push_back("didScroll");
    });
    objc::addMethod(cls, SVS::scrollViewWillEndDragging_withVelocity_targetContentOffset,
                    [](ListsScrollLog* self, UIScrollView* sv, CGPoint v, CGPoint* target) {
                        auto tenth = [](CGPoint p) { return CGPointMake(std::round(p.x * 10) / 10 + 0.0, std::round(p.y * 10) / 10 + 0.0); };
                        self->log.push_back("willEndDragging " + NSStringFromCGPoint(tenth(v))->utf8() + " " +
                                            NSStringFromCGPoint(tenth(*target))->utf8());
                        UIView* bar = objc::send(sv, SVS::_verticalScrollIndicator);
                        self->indicatorWhileDragging = bar && !bar->isHidden();
                        if (self->retarget) *target = *self->retarget;
                    });
    objc::addMethod(cls, SVS::scrollViewDidEndDragging_willDecelerate, [](ListsScrollLog* self, UIScrollView*, bool d) {
        self->log.push_back(d ? "didEndDragging decelerating" : "didEndDragging");
    });
    objc::addMethod(cls, SVS::scrollViewWillBeginDecelerating, [](ListsScrollLog* self, UIScrollView*) { self->log.push_back("willBeginDecelerating"); });
    objc::addMethod(cls, SVS::scrollViewDidEndDecelerating, [](ListsScrollLog* self, UIScrollView*) { self->log.push_back("didEndDecelerating"); });
}

namespace {

// A scroll view filling the iPhone SE (20-point top safe area) with content of a given size.
struct ScrollScreen {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UIScrollView> view = objc::ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 375, 667)));
    Ref<ListsScrollLog> log = objc::ref_cast<ListsScrollLog>(ListsScrollLog::new_());
    explicit ScrollScreen(CGSize content) {
        view->setContentSize(content);
        view->setDelegate(log);
        screen.showView(view, true);
    }
    void drag(CGPoint from, CGPoint to) {
        screen.window()->dragFromPoint(from, to, 10);
        screen.layout();
    }
};

struct DragCase {
    const char* what;
    CGSize content;
    std::function<void(UIScrollView*)> configure;
    CGPoint start;            // the offset before the drag
    CGPoint from, to;         // the finger, in window points
    CGPoint end;              // the offset after it
};

const DragCase kDrags[] = {
    {"vertical flick decelerates", {375, 2000}, [](UIScrollView*) {}, {0, -20}, {200, 500}, {200, 300}, {0, 180 + 1200 * 0.499}},
    {"flick past the end stops at the end", {375, 1000}, [](UIScrollView*) {}, {0, -20}, {200, 600}, {200, 100}, {0, 1000 - 667}},
    {"paging forward by a flick", {375 * 5, 667},
     [](UIScrollView* v) {
         objc::send(v, SVS::setPagingEnabled, true);
         v->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
     },
     {0, 0}, {300, 300}, {250, 300}, {375, 0}},
    {"paging back", {375 * 5, 667},
     [](UIScrollView* v) {
         objc::send(v, SVS::setPagingEnabled, true);
         v->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
         v->setContentOffset(CGPointMake(750, 0));
     },
     {750, 0}, {100, 300}, {200, 300}, {375, 0}},
    {"directional lock keeps the first axis", {2000, 2000},
     [](UIScrollView* v) {
         objc::send(v, SVS::setDirectionalLockEnabled, true);
         objc::send(v, SVS::setDecelerationRate, UIScrollViewDecelerationRateFast);
         v->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
     },
     {0, 0}, {300, 300}, {200, 280}, {100 + 600 * (0.99 / 0.01 / 1000), 0}},
    {"no bounce keeps the offset in range", {375, 2000}, [](UIScrollView* v) { objc::send(v, SVS::setBounces, false); }, {0, -20},
     {200, 100}, {200, 400}, {0, -20}},
};

class ScrollDrags : public ::testing::TestWithParam<DragCase> {};

TEST_P(ScrollDrags, TheOffsetAfterTheDrag) {
    const DragCase& c = GetParam();
    ScrollScreen s(c.content);
    c.configure(s.view.get());
    s.screen.layout();
    ASSERT_NEAR(s.view->contentOffset().x, c.start.x, 1e-9);
    ASSERT_NEAR(s.view->contentOffset().y, c.start.y, 1e-9);
    s.drag(c.from, c.to);
    CGPoint o = s.view->contentOffset();
    EXPECT_NEAR(o.x, c.end.x, 1e-6);
    EXPECT_NEAR(o.y, c.end.y, 1e-6);
    EXPECT_FALSE(objc::send(s.view.get(), SVS::isDragging));
}

INSTANTIATE_TEST_SUITE_P(Scroll, ScrollDrags, ::testing::ValuesIn(kDrags), test_support::NameFromWhat());

// Pulled past an edge the content resists, the rubber band: a finger `way` points past the edge holds
// it (1 - 1 / (way x 0.55 / size + 1)) x size past it, `size` being the view's along the axis (667
// tall, 375 wide here; 400 points of finger give 165.43 of a 667-point view). A finger held still
// keeps the offset where it is, and the lift springs it back to the edge.
struct PullCase {
    const char* what;
    CGSize content;
    std::function<void(UIScrollView*)> configure;
    CGPoint from, to;  // the finger, in window points, held at `to` for a second
    CGPoint held;      // the offset while it holds
    CGPoint end;       // the offset after the lift
};

const PullCase kPulls[] = {
    {"down past the top", {375, 2000}, [](UIScrollView*) {}, {200, 100}, {200, 500}, {0, -20 - 165.434047}, {0, -20}},
    {"up past the end", {375, 2000}, [](UIScrollView* v) { v->setContentOffset(CGPointMake(0, 1333)); }, {200, 600}, {200, 200},
     {0, 1333 + 165.434047}, {0, 1333}},
    {"across the top, one to one until the edge", {375, 2000}, [](UIScrollView* v) { v->setContentOffset(CGPointMake(0, 100)); },
     {200, 100}, {200, 500}, {0, -20 - 125.113276}, {0, -20}},
    {"short content that always bounces", {375, 300}, [](UIScrollView* v) { objc::send(v, SVS::setAlwaysBounceVertical, true); },
     {200, 600}, {200, 200}, {0, -20 + 165.434047}, {0, -20}},
    {"short content that does not bounce stays", {375, 300}, [](UIScrollView*) {}, {200, 100}, {200, 500}, {0, -20}, {0, -20}},
    {"without bounces it stops at the edge", {375, 2000}, [](UIScrollView* v) { objc::send(v, SVS::setBounces, false); }, {200, 100},
     {200, 500}, {0, -20}, {0, -20}},
    {"sideways past the leading edge, against the width", {2000, 667},
     [](UIScrollView* v) { v->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever); }, {50, 300}, {350, 300},
     {-114.583333, 0}, {0, 0}},
    // Left 165.43 past the top (as by 400 points of finger), 12 more points pull it as 412 would.
    {"a pull that starts past the top goes on from there", {375, 2000},
     [](UIScrollView* v) { v->setContentOffset(CGPointMake(0, -20 - 165.434047)); }, {200, 100}, {200, 112}, {0, -20 - 169.138541},
     {0, -20}},
};

class ScrollPulls : public ::testing::TestWithParam<PullCase> {};

TEST_P(ScrollPulls, ResistPastTheEdgeHoldAndSpringBack) {
    const PullCase& c = GetParam();
    ScrollScreen s(c.content);
    c.configure(s.view.get());
    s.screen.layout();
    std::optional<CGPoint> heldFirst, heldLater;
    s.screen.window()->dragFromPoint(c.from, c.to, 10, [&] {
        heldFirst = s.view->contentOffset();
        s.screen.runFor(1);
        heldLater = s.view->contentOffset();
    });
    ASSERT_TRUE(heldFirst && heldLater);
    EXPECT_NEAR(heldFirst->x, c.held.x, 1e-4);
    EXPECT_NEAR(heldFirst->y, c.held.y, 1e-4);
    EXPECT_EQ(*heldLater, *heldFirst) << "the held finger keeps the offset";
    s.screen.layout();
    CGPoint o = s.view->contentOffset();
    EXPECT_NEAR(o.x, c.end.x, 1e-9);
    EXPECT_NEAR(o.y, c.end.y, 1e-9);
    EXPECT_FALSE(objc::send(s.view.get(), SVS::isDragging));
}

INSTANTIATE_TEST_SUITE_P(Scroll, ScrollPulls, ::testing::ValuesIn(kPulls), test_support::NameFromWhat());

TEST(ScrollDelegate, HearsADragInOrderAndMayMoveItsTarget) {
    ScrollScreen s({375, 2000});
    s.drag({200, 500}, {200, 300});
    std::vector<std::string> expected{"didScroll",  // the resting offset
                                      "willBeginDragging", "didScroll", "willEndDragging {0, 1200} {0, 778.8}",
                                      "didEndDragging decelerating", "willBeginDecelerating", "didScroll", "didEndDecelerating"};
    EXPECT_EQ(s.log->log, expected);
    EXPECT_TRUE(s.log->indicatorWhileDragging);
    UIView* bar = objc::send(s.view.get(), SVS::_verticalScrollIndicator);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());  // gone once the drag ended
    s.log->log.clear();
    s.log->retarget = CGPointMake(0, 100);
    s.drag({200, 500}, {200, 400});
    EXPECT_EQ(s.view->contentOffset().y, 100);
}

TEST(ScrollIndicators, AFlashShowsThemForAMomentWhereTheContentOverflows) {
    ScrollScreen s({375, 2000});
    objc::send(s.view.get(), SVS::flashScrollIndicators);
    UIView* vertical = objc::send(s.view.get(), SVS::_verticalScrollIndicator);
    ASSERT_NE(vertical, nullptr);
    EXPECT_FALSE(vertical->isHidden());
    EXPECT_EQ(objc::send(s.view.get(), SVS::_horizontalScrollIndicator), nullptr);  // the content is not wider
    // 3 points wide at the trailing edge; as long as the visible part is of the content (647 / 2000).
    CGRect f = vertical->frame();
    EXPECT_EQ(f.origin.x, 375 - 3 - 3);
    EXPECT_NEAR(f.size.height, 647.0 * 647.0 / 2000.0, 1e-9);
    EXPECT_EQ(f.origin.y, 0);  // at rest: at the top of the visible part
    s.screen.runFor(0.6);
    EXPECT_TRUE(vertical->isHidden());
    objc::send(s.view.get(), SVS::setShowsVerticalScrollIndicator, false);
    objc::send(s.view.get(), SVS::flashScrollIndicators);
    EXPECT_TRUE(vertical->isHidden());
}

TEST(ScrollOnTables, ADragScrollsTheTableAndSelectsNothing) {
    ListsScreen s(UITableViewStylePlain);
    Ref<ListsSource> source = makeListsSource(kSelect, {100});
    s.table->setDataSource(source);
    s.table->setDelegate(source);
    s.screen.layout();
    s.screen.window()->dragFromPoint(CGPointMake(100, 400), CGPointMake(100, 200), 10);
    s.screen.layout();
    EXPECT_GT(s.table->contentOffset().y, 100);
    EXPECT_TRUE(source->log.empty());
    EXPECT_FALSE(s.table->indexPathsForSelectedRows());
    // A sideways drag does not scroll the table, and is no tap either.
    s.screen.window()->dragFromPoint(CGPointMake(100, 300), CGPointMake(300, 300), 10);
    s.screen.layout();
    EXPECT_TRUE(source->log.empty());
    EXPECT_FALSE(s.table->indexPathsForSelectedRows());
}

}  // namespace

// The content's touches: a strip that scrolls sideways holds a button and a plain view. With
// delaysContentTouches a drag that starts on either scrolls the strip and a tap on the button taps it;
// without the delay the content has the touch at once, and the strip takes it only from content that
// may be cancelled (not a control, unless touchesShouldCancelInContentView: says so).
class ListsContentView : public UIView {
    OBJC_CLASS(ListsContentView, UIView)
public:
    std::vector<std::string> got;
};
OBJC_IMPLEMENTATION(ListsContentView) {
    objc::addMethod(cls, UIResponder::sel::touchesBegan_withEvent, [](ListsContentView* self, NSSet*, UIEvent*) { self->got.push_back("began"); });
    objc::addMethod(cls, UIResponder::sel::touchesEnded_withEvent, [](ListsContentView* self, NSSet*, UIEvent*) { self->got.push_back("ended"); });
    objc::addMethod(cls, UIResponder::sel::touchesCancelled_withEvent,
                    [](ListsContentView* self, NSSet*, UIEvent*) { self->got.push_back("cancelled"); });
}

class ListsTapCounter : public NSObject {
    OBJC_CLASS(ListsTapCounter, NSObject)
public:
    int taps = 0;
};
OBJC_IMPLEMENTATION(ListsTapCounter) {
    objc::addMethod(cls, objc::Sel<void(id)>{"tapped:"}, [](ListsTapCounter* self, id) { ++self->taps; });
}

namespace {

struct StripScreen {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone SE (3rd generation)")};
    Ref<UIScrollView> strip = objc::ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 300, 375, 50)));
    Ref<UIButton> button = UIButton::buttonWithType(0);
    Ref<ListsContentView> plain = objc::ref_cast<ListsContentView>(ListsContentView::alloc()->initWithFrame(CGRectMake(200, 0, 100, 50)));
    Ref<ListsTapCounter> counter = ListsTapCounter::new_();
    StripScreen() {
        strip->setContentSize(CGSizeMake(800, 50));
        button->setFrame(CGRectMake(10, 0, 100, 50));
        button->setTitle("Policy"_ns, UIControlStateNormal);
        button->addTarget(counter.get(), objc::sel_registerName("tapped:"), UIControlEventTouchUpInside);
        strip->addSubview(button);
        strip->addSubview(plain);
        screen.showView(strip);
    }
};

struct ContentCase {
    const char* what;
    bool delays = true, cancels = true;
    CGPoint from;          // window points: the button is at 10-110, the plain view at 200-300, y 300-350
    CGPoint to;            // equal to `from`: a tap
    bool scrolls;
    int taps;
    std::vector<std::string> plainGot;
};

const ContentCase kContent[] = {
    {"a drag that starts on a button scrolls", true, true, {60, 325}, {-90, 325}, true, 0, {}},
    {"a tap on a button taps it", true, true, {60, 325}, {60, 325}, false, 1, {}},
    {"a drag that starts on content scrolls", true, true, {250, 325}, {100, 325}, true, 0, {}},
    {"a tap on content reaches it", true, true, {250, 325}, {250, 325}, false, 0, {"began", "ended"}},
    {"an upward drag is no scroll of the strip", true, true, {250, 325}, {250, 200}, false, 0, {"began", "ended"}},
    {"without the delay a button keeps the drag", false, true, {60, 325}, {-90, 325}, false, 0, {}},
    {"without the delay content is cancelled", false, true, {250, 325}, {100, 325}, true, 0, {"began", "cancelled"}},
    {"content that may not be cancelled keeps the drag", false, false, {250, 325}, {100, 325}, false, 0, {"began", "ended"}},
};

class ContentTouches : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentTouches, AreDelayedAndCancelledAsTheScrollViewSays) {
    const ContentCase& c = GetParam();
    StripScreen s;
    objc::send(s.strip.get(), SVS::setDelaysContentTouches, c.delays);
    objc::send(s.strip.get(), SVS::setCanCancelContentTouches, c.cancels);
    if (c.from.x == c.to.x && c.from.y == c.to.y) s.screen.window()->tapAtPoint(c.from);
    else s.screen.window()->dragFromPoint(c.from, c.to, 10);
    s.screen.layout();
    EXPECT_EQ(s.strip->contentOffset().x > 0, c.scrolls) << s.strip->contentOffset().x;
    EXPECT_EQ(s.counter->taps, c.taps);
    EXPECT_EQ(s.plain->got, c.plainGot);
    EXPECT_FALSE(s.button->isHighlighted());
}

INSTANTIATE_TEST_SUITE_P(Table, ContentTouches, ::testing::ValuesIn(kContent), test_support::NameFromWhat());

// A finger that rests on the button a moment gives it the touch (it highlights), and the strip then
// leaves the drag to the button.
TEST(ContentTouchesHeld, AFingerRestingOnAButtonGivesItTheTouch) {
    StripScreen s;
    Ref<UITouch> touch = s.screen.window()->beginTouch(CGPointMake(60, 325));
    EXPECT_FALSE(s.button->isHighlighted()) << "held back at first";
    s.screen.runFor(0.2);
    EXPECT_TRUE(s.button->isHighlighted());
    s.screen.window()->moveTouch(touch.get(), CGPointMake(40, 325), 0.2);
    s.screen.window()->moveTouch(touch.get(), CGPointMake(-40, 325));
    s.screen.window()->endTouch(touch.get());
    EXPECT_EQ(s.strip->contentOffset().x, 0);
    EXPECT_EQ(s.counter->taps, 0) << "lifted outside the button";
}

}  // namespace
