// Pans and how the window shares a touch between recognisers and the touched view: a pan begins
// after 10 points and reads its way and speed from the touch's timestamps, a screen-edge pan only
// from its edge, the innermost recogniser that begins wins, a recogniser follows one touch at a time,
// and a recogniser that delays the touch's beginning hands it to the view as it began once it gives up
// (or gives the view nothing when it recognises).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

namespace {

const objc::Sel<void(id)> kPanned{"panned:"};

}  // namespace

// Logs what a recogniser sends and what the touched view gets, in one line each.
class KZTGestureLog : public NSObject {
    OBJC_CLASS(KZTGestureLog, NSObject)
public:
    std::vector<std::string> lines;
    bool together = false;  // answer YES to recognising together
    std::function<void(UIGestureRecognizer*)> onAction;
};
OBJC_IMPLEMENTATION(KZTGestureLog) {
    objc::addMethod(cls, kPanned, [](KZTGestureLog* self, id sender) {
        auto* g = static_cast<UIGestureRecognizer*>(sender);
        static const char* names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
        self->lines.push_back(std::string("pan ") + names[g->state()]);
        if (self->onAction) self->onAction(g);
    });
    objc::addMethod(cls, UIGestureRecognizer::sel::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer,
                    [](KZTGestureLog* self, UIGestureRecognizer*, UIGestureRecognizer*) { return self->together; });
}

// A view that logs the touches it gets, with where they are.
class KZTTouchLogView : public UIView {
    OBJC_CLASS(KZTTouchLogView, UIView)
public:
    KZTGestureLog* log = nullptr;
    void note(const char* phase, NSSet* touches) {
        auto* t = objc::dyn<UITouch>(touches ? touches->anyObject() : nullptr);
        CGPoint p = t ? t->locationInView(nullptr) : CGPointZero;
        if (log) log->lines.push_back(std::string(phase) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
};
OBJC_IMPLEMENTATION(KZTTouchLogView) {
    objc::addMethod(cls, UIResponder::sel::touchesBegan_withEvent, [](KZTTouchLogView* self, NSSet* t, UIEvent*) { self->note("began", t); });
    objc::addMethod(cls, UIResponder::sel::touchesMoved_withEvent, [](KZTTouchLogView* self, NSSet* t, UIEvent*) { self->note("moved", t); });
    objc::addMethod(cls, UIResponder::sel::touchesEnded_withEvent, [](KZTTouchLogView* self, NSSet* t, UIEvent*) { self->note("ended", t); });
    objc::addMethod(cls, UIResponder::sel::touchesCancelled_withEvent,
                    [](KZTTouchLogView* self, NSSet* t, UIEvent*) { self->note("cancelled", t); });
}

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += (out.empty() ? "" : " | ") + l;
    return out;
}

// A window with a view that logs its touches (0,100 390x400) and an outer view around it.
struct GestureScreen {
    objc::clock::VirtualScope clock;
    UIKitTesting::TestWindow t = UIKitTesting::makeWindow();
    Ref<KZTGestureLog> log = KZTGestureLog::new_();
    Ref<UIView> outer = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 390, 844));
    Ref<KZTTouchLogView> inner = ref_cast<KZTTouchLogView>(KZTTouchLogView::alloc()->initWithFrame(CGRectMake(0, 100, 390, 400)));
    GestureScreen() {
        inner->log = log.get();
        outer->addSubview(inner);
        t.window->addSubview(outer);
    }
    ~GestureScreen() { UIKitTesting::reset(); }
    template <class R>
    Ref<UIPanGestureRecognizer> pan(UIView* on, KZTGestureLog* target) {
        Ref<UIGestureRecognizer> g = ref_cast<UIGestureRecognizer>(
            objc::init(R::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(target), kPanned.sel()));
        objc::send(on, UIView::sel::addGestureRecognizer, static_cast<id>(g.get()));
        return ref_cast<UIPanGestureRecognizer>(g);
    }
    void drag(CGPoint from, CGPoint to, int steps) { t.window->dragFromPoint(from, to, steps); }
};

}  // namespace

TEST(Pans, BeginAfterTenPointsAndReadTheirWayAndSpeedFromTheTimestamps) {
    GestureScreen s;
    Ref<UIPanGestureRecognizer> pan = s.pan<UIPanGestureRecognizer>(s.inner.get(), s.log.get());
    CGPoint translation{}, velocity{};
    s.log->onAction = [&](UIGestureRecognizer*) {
        translation = pan->translationInView(s.inner.get());
        velocity = pan->velocityInView(s.inner.get());
    };
    // Two moves of 6 points: the second passes 10 points and begins the pan.
    Ref<UITouch> touch = s.t.window->beginTouch(CGPointMake(100, 300));
    s.t.window->moveTouch(touch.get(), CGPointMake(106, 300));
    EXPECT_EQ(joined(s.log->lines), "began 100,300 | moved 106,300") << "the view has the touch while the pan may begin";
    s.t.window->moveTouch(touch.get(), CGPointMake(112, 300));
    EXPECT_EQ(translation, CGPointMake(12, 0));
    EXPECT_NEAR(velocity.x, 6 * 60, 1e-6) << "6 points in a frame";
    EXPECT_EQ(velocity.y, 0);
    s.t.window->moveTouch(touch.get(), CGPointMake(132, 320), 0.5);
    EXPECT_NEAR(velocity.x, 40, 1e-6) << "20 points in half a second";
    EXPECT_NEAR(velocity.y, 40, 1e-6);
    s.t.window->endTouch(touch.get(), 0.2);
    EXPECT_EQ(velocity, CGPointZero) << "a finger held still before it lifts";
    EXPECT_EQ(joined(s.log->lines), "began 100,300 | moved 106,300 | pan began | cancelled 112,300 | pan changed | pan ended");
    // A short move is no pan: the touch stays the view's.
    s.log->lines.clear();
    s.drag(CGPointMake(100, 300), CGPointMake(108, 300), 2);
    EXPECT_EQ(joined(s.log->lines), "began 100,300 | moved 104,300 | moved 108,300 | ended 108,300");
}

// Screen-edge pans: from within 20 points of their edge and away from it.
struct EdgeCase {
    const char* what;
    CGPoint from, to;
    bool begins;
};
const EdgeCase kEdges[] = {
    {"rightward from the left edge", {5, 300}, {200, 300}, true},
    {"from 20 points in", {20, 300}, {200, 300}, true},
    {"from 60 points in", {60, 300}, {260, 300}, false},
    {"up along the edge", {5, 300}, {5, 100}, false},
    {"left off the edge", {15, 300}, {0, 300}, false},
};
class EdgePans : public ::testing::TestWithParam<EdgeCase> {};
TEST_P(EdgePans, BeginOnlyFromTheirEdgeAwayFromIt) {
    const EdgeCase& c = GetParam();
    GestureScreen s;
    Ref<UIPanGestureRecognizer> edge = s.pan<UIScreenEdgePanGestureRecognizer>(s.outer.get(), s.log.get());
    objc::send(edge.get(), UIScreenEdgePanGestureRecognizer::sel::setEdges, static_cast<unsigned long>(UIRectEdgeLeft));
    s.drag(c.from, c.to, 10);
    bool began = !s.log->lines.empty() && joined(s.log->lines).find("pan began") != std::string::npos;
    EXPECT_EQ(began, c.begins) << joined(s.log->lines);
    EXPECT_EQ(joined(s.log->lines).find("ended " + std::to_string(int(c.to.x))) != std::string::npos, !c.begins)
        << "the view keeps a touch the edge pan did not take";
}
INSTANTIATE_TEST_SUITE_P(Table, EdgePans, ::testing::ValuesIn(kEdges), test_support::NameFromWhat());

TEST(Pans, TheInnermostThatBeginsWinsUnlessBothMayRecogniseTogether) {
    for (bool together : {false, true}) {
        GestureScreen s;
        Ref<KZTGestureLog> outerLog = KZTGestureLog::new_();
        Ref<UIPanGestureRecognizer> inner = s.pan<UIPanGestureRecognizer>(s.inner.get(), s.log.get());
        Ref<UIPanGestureRecognizer> outer = s.pan<UIPanGestureRecognizer>(s.outer.get(), outerLog.get());
        outerLog->together = together;
        objc::send(outer.get(), UIGestureRecognizer::sel::setDelegate, static_cast<id>(outerLog.get()));
        s.drag(CGPointMake(100, 300), CGPointMake(100, 400), 5);
        EXPECT_NE(joined(s.log->lines).find("pan ended"), std::string::npos) << together;
        EXPECT_EQ(joined(outerLog->lines), together ? "pan began | pan changed | pan changed | pan changed | pan changed | pan ended" : "")
            << together;
    }
}

TEST(Pans, ARecogniserFollowsOneTouchAndASecondFingerPassesItBy) {
    GestureScreen s;
    Ref<UIPanGestureRecognizer> pan = s.pan<UIPanGestureRecognizer>(s.inner.get(), s.log.get());
    Ref<UITouch> first = s.t.window->beginTouch(CGPointMake(100, 300));
    s.t.window->moveTouch(first.get(), CGPointMake(100, 350));
    // A second finger taps while the first is held: the view has that tap, the pan goes on with the first.
    s.t.window->tapAtPoint(CGPointMake(300, 200));
    s.t.window->moveTouch(first.get(), CGPointMake(100, 380));
    EXPECT_EQ(pan->translationInView(nullptr), CGPointMake(0, 80));
    s.t.window->endTouch(first.get());
    EXPECT_EQ(joined(s.log->lines),
              "began 100,300 | pan began | cancelled 100,350 | began 300,200 | ended 300,200 | pan changed | pan ended");
    s.t.window->endTouch(first.get());  // ended already: nothing
    s.t.window->moveTouch(first.get(), CGPointMake(0, 0));
    EXPECT_EQ(pan->state(), UIGestureRecognizerStatePossible);
}

// A recogniser that delays the touch's beginning: the view has it as it began once the recogniser
// fails, nothing when it recognises.
struct DelayCase {
    const char* what;
    CGPoint to;
    int steps;
    const char* view;  // what the view got
};
const DelayCase kDelays[] = {
    {"a tap reaches the view at its end", {100, 300}, 0, "began 100,300 | ended 100,300"},
    {"a pan that begins leaves the view nothing", {100, 400}, 4, ""},
    {"a short move reaches the view as it began, then where it is", {104, 300}, 2,
     "began 100,300 | moved 104,300 | ended 104,300"},
};
class DelayedBeginnings : public ::testing::TestWithParam<DelayCase> {};
TEST_P(DelayedBeginnings, ReachTheViewOnlyWhenTheRecogniserGivesUp) {
    const DelayCase& c = GetParam();
    GestureScreen s;
    Ref<KZTGestureLog> panLog = KZTGestureLog::new_();
    Ref<UIPanGestureRecognizer> pan = s.pan<UIPanGestureRecognizer>(s.outer.get(), panLog.get());
    objc::send(pan.get(), UIGestureRecognizer::sel::setDelaysTouchesBegan, true);
    if (c.steps) s.drag(CGPointMake(100, 300), c.to, c.steps);
    else s.t.window->tapAtPoint(CGPointMake(100, 300));
    EXPECT_EQ(joined(s.log->lines), c.view);
}
INSTANTIATE_TEST_SUITE_P(Table, DelayedBeginnings, ::testing::ValuesIn(kDelays), test_support::NameFromWhat());
