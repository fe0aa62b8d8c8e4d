// The window's full content frame and scroll root, the capped resize with its scroll adjustments, the
// scroll views' capture state and geometry tests, and the plain scroll walk of a step-by-step capture.
#include <vector>

#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Screenshots/UIScrollView+Scrollable.h"
#include "UIKit/NSLayoutConstraint.h"
#include "WindowTestSupport.h"
#include "support/TestNames.h"

using namespace window_test;

namespace {

using SV = UIScrollView_KZT::sel;

// Reads the root that the window last settled on. The tests here compute the full vertical content
// frame first, because the root is a by-product of that calculation.
Ref<UIScrollView> scrollRoot(UIWindow* window) { return objc::send(window, UIWindow_SDKClassicFlow::sel::kzt_scrollRootElement); }

}  // namespace

// Content frame ----------------------------------------------------------------------------------------

struct ScrollSpec {
    // In the coordinates of the screen's root view, which each view is added to.
    CGRect frame;
    CGSize content;
};

// One window layout with the two results expected of it. The order of views matters, since root is
// an index into it and ties are settled by that order.
struct ContentFrameCase {
    const char* what;
    std::vector<ScrollSpec> views;
    double height;  // of the full vertical content frame
    int root;       // index of the scroll root, -1 for none
};

// Each vertical view on its own would grow the 844-point window by its content height less its
// frame height, and the largest result wins; the growths are not added up. For the table above a
// tab bar that is 844 + (2000 - 795) = 2049. For the first stacked pair the candidates are 844 +
// 400 = 1244 and 844 + 556 = 1400, so the second view is the root. In the other pair both come to
// 1444, and the earlier view keeps the root.
const ContentFrameCase kContentFrameCases[] = {
    {"a window without scroll views", {}, 844, -1},
    {"a table filling the window", {{{{0, 0}, {390, 844}}, {390, 2000}}}, 2000, 0},
    {"a table above a 49-point tab bar", {{{{0, 0}, {390, 795}}, {390, 2000}}}, 2049, 0},
    {"content that fits", {{{{0, 0}, {390, 844}}, {390, 500}}}, 844, -1},
    {"two stacked views where the second reaches lower",
     {{{{0, 0}, {390, 400}}, {390, 800}}, {{{0, 400}, {390, 444}}, {390, 1000}}},
     1400,
     1},
    {"two stacked views ending at the same height",
     {{{{0, 0}, {390, 400}}, {390, 1000}}, {{{0, 400}, {390, 444}}, {390, 1044}}},
     1444,
     0},
    {"a horizontally scrolling view", {{{{0, 0}, {390, 200}}, {1000, 200}}}, 844, -1},
};

// Instantiated under the prefix Table, so these cases run as Table/ContentFrame. The plain tests
// named ContentFrame below therefore form a separate suite and do not clash with this fixture.
class ContentFrame : public ::testing::TestWithParam<ContentFrameCase> {};

TEST_P(ContentFrame, GrowsTheWindowByItsVerticalScrollViewsAndChoosesTheRoot) {
    const ContentFrameCase& c = GetParam();
    Screen screen;
    std::vector<Ref<UIScrollView>> views;
    // Views go in by table order, so that c.root indexes the same view here as it does in the row.
    for (const ScrollSpec& spec : c.views) {
        views.push_back(scrollView(spec.frame, spec.content));
        screen.root()->addSubview(views.back());
    }
    // Must come before the root is read, as this call is what chooses it.
    CGRect frame = objc::send(screen.window(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
    EXPECT_EQ(frame.origin.x, 0);
    EXPECT_EQ(frame.size.width, 390);
    EXPECT_DOUBLE_EQ(frame.size.height, c.height);
    Ref<UIScrollView> root = scrollRoot(screen.window());
    // The -1 is tested before the cast; as a size_t it would become a huge index.
    EXPECT_EQ(root.get(), c.root < 0 ? nullptr : views[static_cast<size_t>(c.root)].get());
    // Without scroll views the content frame is the window's own frame, so resizing to it reports
    // that nothing changed.
    if (c.views.empty()) {
        EXPECT_FALSE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, frame));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ContentFrame, ::testing::ValuesIn(kContentFrameCases), test_support::NameFromWhat());

// The view ends at 600 in an 844-point window, which leaves 244 points empty below it. Outside a
// snapshot it still counts: 844 + (3000 - 600) = 3244.
TEST(ContentFrame, DuringASnapshotAViewLeavingEmptySpaceBelowItIsLeftOut) {
    Screen screen;
    Ref<UIScrollView> short_ = scrollView(CGRectMake(0, 0, 390, 600), CGSizeMake(390, 3000));
    screen.root()->addSubview(short_);
    CGRect outside = objc::send(screen.window(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
    EXPECT_DOUBLE_EQ(outside.size.height, 244 + 3000);
    // The flag changes the rule for the next calculation, so the frame is computed again below
    // instead of being reused.
    objc::send(screen.window(), UIWindow_KZT::sel::setKzt_isSnapshot, true);
    CGRect during = objc::send(screen.window(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
    EXPECT_DOUBLE_EQ(during.size.height, 844);
    // The second calculation also drops the root that the first one had chosen.
    EXPECT_EQ(scrollRoot(screen.window()), nullptr);
}

// The window must not keep its scroll root alive, nor hand out a pointer to one that is gone.
TEST(ContentFrame, AFreedRootIsNoLongerTheRoot) {
    Screen screen;
    {
        Ref<UIScrollView> tall = scrollView(CGRectMake(0, 0, 390, 844), CGSizeMake(390, 2000));
        screen.root()->addSubview(tall);
        objc::send(screen.window(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
        EXPECT_EQ(scrollRoot(screen.window()), tall.get());
        // Takes away the superview's reference. The local one ends with the block, so the view is
        // freed before the root is asked for again.
        tall->removeFromSuperview();
    }
    EXPECT_EQ(scrollRoot(screen.window()), nullptr);
}

// Resizing ---------------------------------------------------------------------------------------------

TEST(WindowResize, TheHeightIsCappedAt8192PixelsAndTallContentStartsAtItsTop) {
    // The cap is in points, the limit in pixels: 8192 / 2 = 4096 points at scale 2, and about
    // 2730.67 at scale 3.
    struct Case {
        double scale;
        double cap;
    };
    for (Case c : {Case{2, 4096}, Case{3, 8192.0 / 3}}) {
        SCOPED_TRACE(c.scale);
        Screen screen(flatProfile(c.scale));
        EXPECT_DOUBLE_EQ(objc::send(UIWindow::class_(), UIWindow_KZT::sel::kzt_maxWindowHeight), c.cap);
        Ref<UIScrollView> tall = scrollView(CGRectMake(0, 0, 390, 844), CGSizeMake(390, 20000));
        screen.root()->addSubview(tall);
        // A non-zero start, so that the zero offset checked at the end must come from the resize.
        tall->setContentOffset(CGPointMake(0, 500));
        // Run first so that the window has found its scroll view before it is resized.
        objc::send(screen.window(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);
        // 10000 points is above both caps. The call still reports a resize, but the height it
        // applies is the cap.
        EXPECT_TRUE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, CGRectMake(0, 0, 390, 10000)));
        // A tolerance is used because 8192 / 3 has no exact binary value.
        EXPECT_NEAR(screen.window()->frame().size.height, c.cap, 0.001);
        EXPECT_TRUE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_isMaxHeight));
        // At the cap the 20000 points of content cannot all show, so the view is moved to its top.
        EXPECT_EQ(tall->contentOffset().y, 0);
    }
}

// One window goes through four requests: unchanged, taller, taller again and back to the original.
// Just the last one may move the list.
TEST(WindowResize, TheSameFrameIsNoResizeAndAShorterOneGivesRecordedOffsetsBack) {
    Screen screen(flatProfile(2));
    Ref<UIScrollView> list = scrollView(CGRectMake(0, 0, 390, 844), CGSizeMake(390, 3000));
    screen.root()->addSubview(list);
    list->setContentOffset(CGPointMake(0, 300));
    CGRect original = screen.window()->frame();
    EXPECT_FALSE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, original));
    EXPECT_FALSE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_isMaxHeight));

    CGRect content = objc::send(screen.window(), UIWindow_KZT::sel::kzt_fullVerticalContentFrame);  // records the offset
    // The content frame is 844 + (3000 - 844) = 3000 points high, below the 4096-point cap at this
    // scale, so it is applied whole.
    EXPECT_TRUE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, content));
    // Clears the live offset. A later 300 can then have come from the record alone.
    list->setContentOffset(CGPointMake(0, 0));
    // Taller again: offsets stay as they are.
    EXPECT_TRUE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, CGRectMake(0, 0, 390, 3500)));
    EXPECT_EQ(list->contentOffset().y, 0);
    // Shorter: the recorded offset comes back.
    EXPECT_TRUE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_resizeWindowIfNeeded, original));
    EXPECT_EQ(list->contentOffset().y, 300);
}

// Scroll views -----------------------------------------------------------------------------------------

struct DirectionCase {
    // Text for the generated test name; gtest needs these to be distinct within a suite.
    const char* what;
    CGSize content;
    UIEdgeInsets inset;
    bool horizontal;
};

// Measured against a view of 375 by 600. Equal width is not wider, so 375 is not horizontal.
// Insets narrow the width compared with: 375 - 10 - 10 = 355, which makes 360 points of content
// wider. Content 900 points high exceeds 600 and rules the direction out despite its width.
const DirectionCase kDirectionCases[] = {
    {"wider only", {1000, 300}, {}, true},
    {"wider and taller", {1000, 900}, {}, false},
    {"neither", {375, 300}, {}, false},
    {"wider than the inset width", {360, 300}, {0, 10, 0, 10}, true},
};

class ScrollDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(ScrollDirection, IsHorizontalWhenTheContentIsWiderAndNotTaller) {
    const DirectionCase& c = GetParam();
    Ref<UIScrollView> view = scrollView(CGRectMake(0, 0, 375, 600), c.content);
    view->setContentInset(c.inset);
    EXPECT_EQ(objc::send(view.get(), SV::kzt_isHorizontalScrollDirection), c.horizontal);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollDirection, ::testing::ValuesIn(kDirectionCases), test_support::NameFromWhat());

// The root is 800 points high. A view of 799 leaves exactly one point, which is not enough to
// count, while one of 700 leaves 100.
TEST(ScrollViewState, EmptySpaceBelowCountsMoreThanAPointWithoutABottomConstraint) {
    Screen screen;
    screen.root()->setFrame(CGRectMake(0, 0, 390, 800));
    Ref<UIScrollView> almost = scrollView(CGRectMake(0, 0, 390, 799), CGSizeMake(390, 2000));
    Ref<UIScrollView> above = scrollView(CGRectMake(0, 0, 390, 700), CGSizeMake(390, 2000));
    screen.root()->addSubview(almost);
    screen.root()->addSubview(above);
    EXPECT_FALSE(objc::send(almost.get(), SV::kzt_hasEmptyBottomSpace));
    EXPECT_TRUE(objc::send(above.get(), SV::kzt_hasEmptyBottomSpace));
    // The constraint ties the view's bottom to the root's with a constant of -100, so the gap is
    // the same 100 points as before. Having the constraint is enough to turn the answer around.
    Ref<NSLayoutConstraint> bottom = NSLayoutConstraint::constraintWithItem(
        above.get(), NSLayoutAttributeBottom, NSLayoutRelationEqual, screen.root(), NSLayoutAttributeBottom, 1, -100);
    screen.root()->addConstraint(bottom);
    EXPECT_FALSE(objc::send(above.get(), SV::kzt_hasEmptyBottomSpace));
    // A scroll view in no controller's view has none.
    Ref<UIScrollView> loose = scrollView(CGRectMake(0, 0, 10, 10), CGSizeMake(10, 100));
    EXPECT_FALSE(objc::send(loose.get(), SV::kzt_hasEmptyBottomSpace));
}

// The pre-capture notification stores the viewport frame and the content inset; the post-capture
// one clears the viewport and returns the view to its original frame. The order of the two posts
// is what the test depends on.
TEST(ScrollViewState, TheCapturePhasesRecordAndPutBack) {
    Ref<UIScrollView> view = scrollView(CGRectMake(0, 0, 100, 200), CGSizeMake(100, 900));
    view->setContentInset(UIEdgeInsets{5, 0, 7, 0});
    EXPECT_EQ(objc::send(view.get(), SV::kztViewportFrame), nullptr);
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nil);
    Ref<NSValue> viewport = objc::send(view.get(), SV::kztViewportFrame);
    // Stops the test here on null, since the next line dereferences the value.
    ASSERT_NE(viewport, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(viewport->value<CGRect>(), CGRectMake(0, 0, 100, 200)));
    EXPECT_EQ(objc::send(view.get(), SV::kzt_initialContentInset).bottom, 7);
    // Stretched by its frame, then put back by the post-capture notification.
    objc::send(view.get(), SV::setKzt_originalFrame, view->frame());
    view->setFrame(CGRectMake(0, 0, 500, 200));
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPostCaptureNotification, nil);
    EXPECT_EQ(objc::send(view.get(), SV::kztViewportFrame), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(view->frame(), CGRectMake(0, 0, 100, 200)));
    // The description list is the view's followed by six entries.
    Ref<NSArray> descriptions = KZTPropertyDescriptionsOf(view.get());
    Ref<NSArray> viewList = objc::send(UIView::class_(), KZTObjectProtocol::sel::kzt_propertyDescriptions);
    // Stated relative to the view's list, so a new entry there does not break this check.
    EXPECT_EQ(descriptions->count(), viewList->count() + 6);
}

// The plain scroll walk ------------------------------------------------------------------------------

TEST(ScrollWalk, StepsAViewportAtATimeAndGoesBackToTheStart) {
    // The walk waits between steps; under virtual time the test does not have to wait for real.
    objc::clock::VirtualScope virtualTime;
    struct Case {
        const char* what;
        double contentHeight;
        bool stopAfterFirst;
        std::vector<double> offsets;
    };
    // Each step advances by the 844-point viewport, and the last is clamped to the furthest
    // offset. For 2000 points that is 2000 - 844 = 1156, so the walk visits 0, 844 and 1156, not
    // 1688. Content that fits still gets one step, at 0.
    const Case cases[] = {
        {"content three viewports high", 2000, false, {0, 844, 1156}},
        {"content that fits", 500, false, {0}},
        {"a step that says stop", 2000, true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<UIScrollView> view = scrollView(CGRectMake(0, 0, 390, 844), CGSizeMake(390, c.contentHeight));
        std::vector<double> seen;
        int completions = 0;
        bool stop = c.stopAfterFirst;
        objc::send(view.get(), UIScrollView_Scrollable::sel::scrollContentWithAxis, 2UL, 0.0, 100UL, true,
                   KZTScrollStep([&](UIScrollView* v, KZTScrollStepReply reply) {
                       // The offset is read inside the step, before the reply, because the walk
                       // moves on once it is answered.
                       seen.push_back(v->contentOffset().y);
                       // True asks for the next step; false ends the walk, which still completes
                       // without an error.
                       reply(!stop);
                   }),
                   KZTScrollCompletion([&](NSError* error) {
                       EXPECT_EQ(error, nullptr);
                       ++completions;
                   }));
        EXPECT_TRUE(seen.empty());  // nothing happens within the call
        // Turns the run loop until the completion arrives. If it never does, the limit fails the
        // test in place of a hang.
        ASSERT_TRUE(objc::runloop::runUntil([&] { return completions > 0; }, 10));
        EXPECT_EQ(seen, c.offsets);
        EXPECT_EQ(completions, 1);
        // Holds after a full walk and after a stopped one alike.
        EXPECT_EQ(view->contentOffset().y, 0);
    }
}
