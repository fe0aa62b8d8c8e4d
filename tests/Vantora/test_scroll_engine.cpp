// The scroll engine: where the walk calls its caller, the clamps of a step, content that grows during
// a pause or without end, cancellation, and the second walk.
#include <gtest/gtest.h>

#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/dispatch.h"
#include "Screenshots/UIScrollView+Scrollable.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "WindowTestSupport.h"
#include "support/TestNames.h"

namespace {

using objc::Task;
using Engine = UIScrollView_Scrollable;

// Builds the view at the origin. The start offset is set last and without animation, so it is
// already in place when the view is returned.
Ref<UIScrollView> scrollViewWith(CGSize bounds, CGSize content, UIEdgeInsets inset = {}, CGPoint start = {}) {
    Ref<UIScrollView> view = window_test::scrollView(CGRectMake(0, 0, bounds.width, bounds.height), content);
    view->setContentInset(inset);
    view->setContentOffset(start, false);
    return view;
}

// Shorthand for vertical walks, where x stays 0 at each call.
std::vector<CGPoint> pointsY(std::initializer_list<double> ys) {
    std::vector<CGPoint> points;
    for (double y : ys) points.push_back(CGPointMake(0, y));
    return points;
}

// The size check comes first because the loop indexes both lists with one counter. A failed ASSERT
// leaves only this helper, so the calling test goes on with its remaining checks.
void expectPoints(const std::vector<CGPoint>& seen, const std::vector<CGPoint>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_DOUBLE_EQ(seen[i].x, expected[i].x) << "call " << i;
        EXPECT_DOUBLE_EQ(seen[i].y, expected[i].y) << "call " << i;
    }
}

// One walk: the geometry it starts from, the arguments it gets, and the offsets at which the
// caller must be called, in order.
struct WalkCase {
    const char* what;
    CGSize bounds;
    CGSize content;
    UIEdgeInsets inset;
    CGPoint start;
    // Works as a set of bits in the table: 1 walks horizontally, 2 vertically, and 3 both.
    unsigned long axis;
    // Points of the previous viewport that stay visible after a step. A step is the viewport less
    // this: 800 with an overlap of 100 moves by 700.
    double overlap;
    // Counted from 1, as it is compared with the number of calls after the current one was
    // recorded. That number is at least 1, so 0 matches no call.
    int answersBeforeNo;  // the call that answers NO (0: never)
    std::vector<CGPoint> calls;
};

// The last offset is the content plus the end inset less the viewport: 2000 + 34 - 800 = 1234, so
// a step from 800 to 1600 is cut to 1234. With an overlap of 100 the steps reach 700 and then
// 1400, cut to 1200. From -20.5 a step would reach 779.5, cut to 1500 - 800 = 700. Sideways the
// end is 1000 - 390 = 610. A step of one point, such as 81 - 80, is already too small to walk.
const WalkCase kWalkCases[] = {
    {"vertical with a bottom inset stops where the inset ends", {390, 800}, {390, 2000}, {0, 0, 34, 0}, {}, 2, 0, 0,
     pointsY({0, 800, 1234})},
    {"content that fits is called once", {390, 800}, {390, 500}, {}, {}, 2, 0, 0, pointsY({0})},
    {"a first answer of NO scrolls nothing", {390, 800}, {390, 2000}, {}, {}, 2, 0, 1, pointsY({0})},
    {"an overlap keeps a band of the previous viewport", {390, 800}, {390, 2000}, {}, {}, 2, 100, 0,
     pointsY({0, 700, 1200})},
    {"a second answer of NO ends after one step", {390, 800}, {390, 2000}, {}, {}, 2, 0, 2, pointsY({0, 800})},
    {"content narrower than the viewport does not shift sideways", {390, 800}, {0, 2000}, {}, {}, 2, 0, 0,
     pointsY({0, 800, 1200})},
    {"a fractional start under a top inset", {390, 800}, {390, 1500}, {20.5, 0, 0, 0}, {0, -20.5}, 2, 0, 0,
     pointsY({-20.5, 700})},
    {"horizontal only over wide content that is not taller", {390, 800}, {1000, 500}, {}, {}, 1, 0, 0,
     {{0, 0}, {390, 0}, {610, 0}}},
    {"both directions walk rows from the start x downwards", {100, 100}, {250, 250}, {}, {}, 3, 0, 0,
     {{0, 0}, {100, 0}, {150, 0}, {0, 100}, {100, 100}, {150, 100}, {0, 150}, {100, 150}, {150, 150}}},
    // A viewport that cannot hold a step is called once where it stands, however long the content.
    {"a viewport a point tall", {390, 1}, {390, 2000}, {}, {}, 2, 0, 0, pointsY({0})},
    {"a viewport a point tall under a top inset", {390, 1}, {390, 2000}, {1, 0, 0, 0}, {0, -1}, 2, 0, 0, pointsY({-1})},
    {"a viewport no taller than the overlap does not walk backwards", {390, 40}, {390, 2000}, {}, {0, 300}, 2, 80, 0,
     pointsY({300})},
    {"a viewport one point more than the overlap", {390, 81}, {390, 2000}, {}, {}, 2, 80, 0, pointsY({0})},
    {"a direction the viewport cannot step is not walked", {100, 1}, {250, 250}, {}, {}, 3, 0, 0, {{0, 0}, {100, 0}, {150, 0}}},
};

// Turns each table row into a test of its own, so one failing geometry does not hide the others.
class ScrollWalkTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ScrollWalkTable, CallsTheCallerWhereTheContentStandsAndGoesBackToTheStart) {
    // Declared first and so destroyed last: the virtual clock stays in force until the view and
    // the callbacks' state are gone.
    objc::clock::VirtualScope virtualTime;
    const WalkCase& c = GetParam();
    Ref<UIScrollView> view = scrollViewWith(c.bounds, c.content, c.inset, c.start);
    std::vector<CGPoint> seen;
    // A count rather than a flag, so that a walk that had completed twice by the time of the check
    // below would be noticed.
    int completions = 0;
    Ref<NSError> failure;
    objc::send(view.get(), Engine::sel::scrollContentWithAxis, c.axis, c.overlap, 100UL, true,
               KZTScrollStep([&](UIScrollView* v, KZTScrollStepReply reply) {
                   seen.push_back(v->contentOffset());
                   // The offset is recorded before the answer, so the refused call is part of the
                   // expected list too. With answersBeforeNo = 2 the calls at 0 and 800 are seen,
                   // and the second one ends the walk.
                   reply(static_cast<int>(seen.size()) != c.answersBeforeNo);
               }),
               KZTScrollCompletion([&](NSError* error) {
                   // Takes a reference, because the error is examined only after the callback has
                   // returned.
                   failure = Ref<NSError>(error);
                   ++completions;
               }));
    // The walk starts from the run loop, so a caller can finish its own setup after the send.
    EXPECT_TRUE(seen.empty());  // nothing happens within the call
    ASSERT_TRUE(objc::runloop::runUntil([&] { return completions > 0; }, 60));
    expectPoints(seen, c.calls);
    EXPECT_EQ(completions, 1);
    // A caller that answers NO ends the walk normally: the rows with such an answer expect no
    // error either.
    EXPECT_EQ(failure, nullptr);
    // The offset goes back to the start after a full walk, after an early NO and when no step was
    // possible. For the row with a top inset that means back to -20.5, not to 0.
    EXPECT_EQ(view->contentOffset().x, c.start.x);
    EXPECT_EQ(view->contentOffset().y, c.start.y);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollWalkTable, ::testing::ValuesIn(kWalkCases), test_support::NameFromWhat());

// A capture's scrolled steps over a screen with a large title: each step shows the bar the device
// would, large at the start, small once the content has moved under it, and large again when the
// walk puts the start back.
TEST(ScrollEngine, StepsOverALargeTitleScreenShowTheBarTheDeviceWould) {
    // The walk, its pauses and the bar all work against the same virtual clock, which outlives the
    // screen made next.
    objc::clock::VirtualScope virtualTime;
    window_test::Screen screen(DeviceProfile{});  // 47 points of status bar
    Ref<UIScrollView> view = objc::ref_cast<UIScrollView>(objc::init(UIScrollView::alloc(), UIView::sel::initWithFrame, screen.window()->bounds()));
    // Much taller than the window, so there is room for the two steps that the three calls need.
    view->setContentSize(CGSizeMake(screen.window()->bounds().size.width, 4000));
    Ref<UIViewController> content = UIViewController::new_();
    content->setView(view);
    content->setTitle("Large"_ns);
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, content.get());
    nav->navigationBar()->setPrefersLargeTitles(true);
    screen.window()->setRootViewController(nav);
    // The bar gets its height in layout, so this pass has to come before the first reading and
    // before the walk.
    screen.window()->layoutIfNeeded();
    UINavigationBar* bar = nav->navigationBar();
    ASSERT_EQ(bar->frame().size.height, 96);
    std::vector<CGFloat> heights;
    bool done = false;
    objc::send(view.get(), Engine::sel::scrollContentWithAxis, 2UL, 0.0, 100UL, true,
               KZTScrollStep([&](UIScrollView*, KZTScrollStepReply reply) {
                   heights.push_back(bar->frame().size.height);
                   // The size already includes this call, so the third call is the one that
                   // answers false and ends the walk.
                   reply(heights.size() < 3);
               }),
               KZTScrollCompletion([&](NSError*) { done = true; }));
    ASSERT_TRUE(objc::runloop::runUntil([&] { return done; }, 60));
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_EQ(heights[0], 96) << "at the start, the large title";
    EXPECT_EQ(heights[1], 44) << "a viewport down, the small bar";
    EXPECT_EQ(heights[2], 44);
    // Putting the offset back may leave layout pending, so a pass is run before the bar is
    // measured again.
    screen.window()->layoutIfNeeded();
    EXPECT_EQ(bar->frame().size.height, 96) << "the start put back";
    // The walk gives back the resting offset below the bars: 47 points of status bar and 96 of
    // large bar make 143 above the content.
    EXPECT_EQ(view->contentOffset().y, -143);
}

TEST(ScrollEngine, TheFirstCallComesAfterTheWaitOnlyWhenAskedFor) {
    objc::clock::VirtualScope virtualTime;
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "with the wait" : "without the wait");
        // Content of 500 fits a viewport of 800, so there is exactly one call and firstCall is not
        // overwritten by a later one.
        Ref<UIScrollView> view = scrollViewWith({390, 800}, {390, 500});
        auto begun = objc::clock::now();
        // A negative value means that no call has come yet; a measured time since begun cannot be
        // below 0.
        objc::clock::Duration firstCall{-1};
        bool done = false;
        objc::send(view.get(), Engine::sel::scrollContentWithAxis, 2UL, 0.0, 250UL, wait,
                   KZTScrollStep([&](UIScrollView*, KZTScrollStepReply reply) {
                       firstCall = objc::clock::now() - begun;
                       reply(true);
                   }),
                   KZTScrollCompletion([&](NSError*) { done = true; }));
        EXPECT_LT(firstCall.count(), 0);  // not within the call
        ASSERT_TRUE(objc::runloop::runUntil([&] { return done; }, 10));
        // The pause argument is 250 milliseconds in both rounds, so only the flag decides whether
        // the first call comes before or after that much time.
        if (wait) EXPECT_GE(firstCall, std::chrono::milliseconds(250));
        else EXPECT_LT(firstCall, std::chrono::milliseconds(250));
    }
}

TEST(ScrollEngine, ContentThatGrowsDuringAPauseIsFollowedToTheTarget) {
    objc::clock::VirtualScope virtualTime;
    // At first the content ends only 200 points below the start, since 1000 - 800 = 200. That
    // makes a cut step easy to tell from a full one.
    Ref<UIScrollView> view = scrollViewWith({390, 800}, {390, 1000});
    std::vector<CGPoint> seen;
    bool done = false;
    objc::send(view.get(), Engine::sel::scrollContentWithAxis, 2UL, 0.0, 100UL, false,
               KZTScrollStep([&](UIScrollView* v, KZTScrollStepReply reply) {
                   seen.push_back(v->contentOffset());
                   // Only the first call schedules the growth, so the content changes once and the
                   // expected end is fixed.
                   if (seen.size() == 1) {
                       // Rows loaded while the first step pauses.
                       Ref<UIScrollView> kept(v);
                       // 50 milliseconds fall inside the pause of 100, so the content grows after
                       // the step has begun and before the next call. The block holds its own
                       // reference, which keeps the view alive until it has run.
                       dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 50 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                                      [kept] { kept->setContentSize(CGSizeMake(390, 3000)); });
                   }
                   reply(true);
               }),
               KZTScrollCompletion([&](NSError*) { done = true; }));
    ASSERT_TRUE(objc::runloop::runUntil([&] { return done; }, 60));
    // Without following, the first step would have stopped at 200, the end of the content it saw.
    expectPoints(seen, pointsY({0, 800, 1600, 2200}));
}

TEST(ScrollEngine, ContentThatNeverStopsGrowingStillEndsTheWalk) {
    objc::clock::VirtualScope virtualTime;
    Ref<UIScrollView> view = scrollViewWith({390, 800}, {390, 2000});
    int calls = 0;
    bool done = false;
    objc::send(view.get(), Engine::sel::scrollContentWithAxis, 2UL, 0.0, 0UL, false,
               KZTScrollStep([&](UIScrollView* v, KZTScrollStepReply reply) {
                   ++calls;
                   // Each call adds as much content as one step covers, so the distance to the end
                   // does not shrink and the walk cannot finish by reaching it.
                   v->setContentSize(CGSizeMake(390, v->contentSize().height + 800));  // an endless list
                   reply(true);
               }),
               KZTScrollCompletion([&](NSError* error) {
                   // Running into the step limit counts as a normal end, not as a failure.
                   EXPECT_EQ(error, nullptr);
                   done = true;
               }));
    ASSERT_TRUE(objc::runloop::runUntil([&] { return done; }, 600));
    // The limit is on the calls to the caller, the first one at the start offset included.
    EXPECT_EQ(calls, KZTScrollMaxSteps);
    // The start is put back even when the walk stops at its limit far down the content.
    EXPECT_EQ(view->contentOffset().y, 0);
}

TEST(ScrollEngine, ACancelledWalkFailsAndGivesTheOffsetBack) {
    objc::clock::VirtualScope virtualTime;
    Ref<UIScrollView> view = scrollViewWith({390, 800}, {390, 3000}, {}, {0, 30});
    int calls = 0;
    // The coroutine counts through a reference to calls, so that variable has to live until the
    // walk is done.
    KZTScrollShouldContinue ask = [&](UIScrollView*) -> Task<bool> {
        ++calls;
        co_return true;
    };
    Task<void> walk = Engine::alternativeScroll(view, 2, 0, 1000, ask);
    // Cancelled in the pause after the first step.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return view->contentOffset().y == 830; }, 10));
    walk.cancel();
    // Cancelling only asks the walk to stop. The run loop must turn for the walk to notice,
    // restore the offset and finish.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return walk.isDone(); }, 10));
    EXPECT_TRUE(walk.failed());
    // The failure is kept in the task and thrown when its result is asked for, so a caller can
    // tell a cancelled walk from other errors.
    EXPECT_THROW(walk.result(), objc::CancellationError);
    // Only the question at the start was asked: the cancellation took effect before the one at
    // 830.
    EXPECT_EQ(calls, 1);
    // The offset goes back to 30, where the view stood before the walk, and not to the top.
    EXPECT_EQ(view->contentOffset().y, 30);
}

TEST(ScrollEngine, AStepToAPointIsClampedToTheEndOfTheContent) {
    objc::clock::VirtualScope virtualTime;
    struct Case {
        const char* what;
        CGPoint target;
        CGPoint reached;
    };
    // Downwards the end is 2000 + 34 - 800 = 1234, so 5000 is cut to it while 300 is kept.
    // Sideways the content ends at 300 - 390 = -90, which is held at 0, so a target x of 200
    // becomes 0 and not a negative offset.
    const Case cases[] = {
        {"beyond the end", {0, 5000}, {0, 1234}},
        {"within the content", {0, 300}, {0, 300}},
        {"sideways past content narrower than the viewport", {200, 300}, {0, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<UIScrollView> view = scrollViewWith({390, 800}, {300, 2000}, {0, 0, 34, 0});
        // A single step leaves the view at the point it reached: putting the start back belongs to
        // the walks, not to this call.
        Task<void> step = Engine::alternativeScrollTo(view, c.target, 0);
        ASSERT_TRUE(objc::runloop::runUntil([&] { return step.isDone(); }, 10));
        EXPECT_FALSE(step.failed());
        EXPECT_EQ(view->contentOffset().x, c.reached.x);
        EXPECT_EQ(view->contentOffset().y, c.reached.y);
    }
}

// The other walk counts the bottom inset and would end at 1234 here; this one ends at 2000 - 800 =
// 1200 with the same inset of 34. Code that changes between the two gets a different last offset.
TEST(ScrollEngine, TheSecondWalkStopsAtTheContentLessTheViewport) {
    objc::clock::VirtualScope virtualTime;
    struct Case {
        const char* what;
        CGSize content;
        std::vector<CGPoint> calls;
    };
    const std::vector<Case> cases = {
        {"no inset is added to the last step", {390, 2000}, pointsY({0, 800, 1200})},
        {"content that fits is still asked once", {390, 500}, pointsY({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<UIScrollView> view = scrollViewWith({390, 800}, c.content, {0, 0, 34, 0});
        std::vector<CGPoint> seen;
        // Answers yes each time, so the walk ends through its own geometry. The list it fills is
        // captured by reference and must outlive the task.
        KZTScrollShouldContinue ask = [&](UIScrollView* v) -> Task<bool> {
            seen.push_back(v->contentOffset());
            co_return true;
        };
        Task<void> walk = Engine::scroll(view, 2, 0, 100, ask);
        ASSERT_TRUE(objc::runloop::runUntil([&] { return walk.isDone(); }, 60));
        EXPECT_FALSE(walk.failed());
        expectPoints(seen, c.calls);
        EXPECT_EQ(view->contentOffset().y, 0);
    }
}

}  // namespace
