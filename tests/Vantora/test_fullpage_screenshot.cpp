// The full-page screenshot: a screen of stripes under a navigation bar, with a bar over the bottom of
// the scroll view and a floating button, stitched into one image whose rows are read back.
#include <gtest/gtest.h>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Screenshots/UIView+VantoraFloating.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "StripeScreen.h"
#include "Support/UIApplication+VantoraCommon.h"

namespace {

using namespace stripe_test;
using Maker = VantoraFullpageScreenshotMaker;

Ref<UIImage> fullPage(StripeScreen& s, long maxHeight, UIScrollView* root = nullptr) {
    objc::Task<Ref<UIImage>> task = Maker::screenshot(Ref<UIWindow>(s.window()), Ref<UIScrollView>(root ? root : s.root.get()),
                                                      0, 0, maxHeight, 100);
    EXPECT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, 600));
    return task.isDone() ? task.result() : nil;
}

TEST(FullPageScreenshot, EveryStripeOnceAndInOrderTheBarsAtTheirEndsAndTheButtonAtTheBottom) {
    objc::clock::VirtualScope virtualTime;
    StripeScreen s;
    Ref<UIImage> screen = vantora_screenshot();
    CGPoint before = s.root->contentOffset();
    Ref<UIImage> image = fullPage(s, 15000);
    ASSERT_NE(image, nullptr);
    const double top = s.contentTop();
    const double height = top + s.contentHeight() + kBottomBar;
    ASSERT_EQ(image->size().height, height);
    EXPECT_EQ(image->size().width, s.window()->frame().size.width);
    // The navigation bar as the screen shows it, at the top only.
    EXPECT_EQ(pixelOf(image.get(), 10, top / 2), pixelOf(screen.get(), 10, top / 2));
    // Every row of content, sampled every 10 points, belongs to its own stripe: nothing repeated,
    // nothing missing, no bar in between.
    for (int i = 0; i < s.stripes; ++i)
        for (int k = 0; k < 10; ++k) {
            double y = top + i * kStripe + k * 10 + 5;
            ASSERT_EQ(pixelOf(image.get(), 10, y), stripeColor(i)) << "stripe " << i << " at y " << y;
        }
    // The bottom bar closes the image; the button floats above it there, and only there.
    EXPECT_EQ(pixelOf(image.get(), 10, height - kBottomBar / 2), kBarColor);
    CGRect button = UIView_VantoraFloating::frameIn(s.button.get(), s.window());
    double fromBottom = s.window()->frame().size.height - CGRectGetMidY(button);
    EXPECT_EQ(pixelOf(image.get(), CGRectGetMidX(button), height - fromBottom), kButtonColor);
    int buttonRows = 0;
    for (double y = 0; y < height; y += 5) buttonRows += pixelOf(image.get(), CGRectGetMidX(button), y) == kButtonColor;
    EXPECT_EQ(buttonRows, 10);  // 50 points, once
    // Everything as it was.
    EXPECT_EQ(s.root->contentOffset().y, before.y);
    EXPECT_FALSE(s.button->isHidden());
    EXPECT_FALSE(s.bar->isHidden());
}

TEST(FullPageScreenshot, AtTheHeightCapTheImageIsExactlyTheCap) {
    objc::clock::VirtualScope virtualTime;
    struct Case {
        const char* what;
        long asked;
        double expected;
    };
    const Case cases[] = {
        {"a cap within the content", 1500, 1500},
        {"a cap below the screen stops at the first position", 300, 844},
        {"a negative cap is no cap below the screen", -5, 844},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StripeScreen s;
        CGPoint before = s.root->contentOffset();
        Ref<UIImage> image = fullPage(s, c.asked);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size().height, c.expected);
        EXPECT_EQ(s.root->contentOffset().y, before.y);
        // The rows that made it are the content's own, in order.
        double top = s.contentTop();
        for (int i = 0; top + i * kStripe + 50 < c.expected - kBottomBar - 70; ++i)
            ASSERT_EQ(pixelOf(image.get(), 10, top + i * kStripe + 50), stripeColor(i)) << "stripe " << i;
    }
}

TEST(FullPageScreenshot, ARootScrolledDownIsTakenFromItsTopAndPutBack) {
    objc::clock::VirtualScope virtualTime;
    StripeScreen s;
    s.root->setContentOffset(CGPointMake(0, 777), false);
    Ref<UIImage> image = fullPage(s, 15000);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelOf(image.get(), 10, s.contentTop() + 50), stripeColor(0));
    EXPECT_EQ(s.root->contentOffset().y, 777);
}

TEST(FullPageScreenshot, ACancelledCaptureSaysWhyAndPutsOffsetAndVisibilityBack) {
    objc::clock::VirtualScope virtualTime;
    StripeScreen s;
    s.root->setContentOffset(CGPointMake(0, 500), false);
    testing::internal::CaptureStdout();
    objc::Task<Ref<UIImage>> task = Maker::screenshot(Ref<UIWindow>(s.window()), s.root, 0, 0, 15000, 1000);
    // Cancelled in the pause after the first step down.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return s.root->contentOffset().y > 0 && s.root->contentOffset().y != 500; }, 10));
    EXPECT_TRUE(s.button->isHidden());
    task.cancel();
    ASSERT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, 10));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Qvx] the task was cancelled\n"), std::string::npos) << out;
    Ref<UIImage> image = task.result();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().height, s.window()->frame().size.height);  // the first slice, as far as it got
    EXPECT_EQ(s.root->contentOffset().y, 500);
    EXPECT_FALSE(s.button->isHidden());
    EXPECT_FALSE(s.bar->isHidden());
}

TEST(FullPageScreenshot, AWindowNarrowerThanTheScreenKeepsItsFirstScreenUnsqueezed) {
    objc::clock::VirtualScope virtualTime;
    StripeScreen s;
    s.window()->setFrame(CGRectMake(0, 0, 300, s.window()->frame().size.height));
    s.window()->layoutIfNeeded();
    s.root->setFrame(s.content->view()->bounds());
    Ref<UIView> marker = UIView::alloc()->initWithFrame(CGRectMake(250, 20, 50, 40));
    const uint32_t yellow = argb(255, 255, 0);
    marker->setBackgroundColor(colorOf(yellow));
    objc::send(s.root.get(), UIView::sel::addSubview, marker.get());
    Ref<UIImage> image = fullPage(s, 15000);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, 300);
    EXPECT_EQ(pixelOf(image.get(), 275, s.contentTop() + 40), yellow);  // where it stands on screen
    EXPECT_EQ(pixelOf(image.get(), 220, s.contentTop() + 40), stripeColor(0));
}

TEST(FullPageScreenshot, ContentThatFitsAndNoRootGiveTheScreen) {
    objc::clock::VirtualScope virtualTime;
    {
        SCOPED_TRACE("content that fits");
        StripeScreen s(3);
        Ref<UIImage> image = fullPage(s, 15000);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size().height, s.window()->frame().size.height);
        // Taken with the bottom floating view hidden, which shows again afterwards.
        CGRect button = UIView_VantoraFloating::frameIn(s.button.get(), s.window());
        EXPECT_NE(pixelOf(image.get(), CGRectGetMidX(button), CGRectGetMidY(button)), kButtonColor);
        EXPECT_FALSE(s.button->isHidden());
    }
    {
        SCOPED_TRACE("no scroll root in the window");
        UIKitTesting::TestWindow tw = UIKitTesting::makeWindow(window_test::flatProfile());
        objc::Task<Ref<UIImage>> task = Maker::screenshot(tw.window, nil, 0, 0, 15000, 0);
        ASSERT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, 10));
        ASSERT_NE(task.result(), nullptr);
        EXPECT_EQ(task.result()->size().height, tw.window->frame().size.height);
        UIKitTesting::reset();
    }
}

// A window a point tall holds no step of its content under its bars: the full page is its one
// screen, taken at once, and the content stays where it stood.
TEST(FullPageScreenshot, AWindowAPointTallGivesItsOneScreen) {
    objc::clock::VirtualScope virtualTime;
    StripeScreen s;
    s.followTheWindow();
    s.window()->setFrame(CGRectMake(0, 0, s.window()->frame().size.width, 1));
    s.window()->layoutIfNeeded();
    ASSERT_LE(s.root->bounds().size.height, 1);
    Ref<UIImage> screen = vantora_screenshot();
    CGPoint before = s.root->contentOffset();
    Ref<UIImage> image = fullPage(s, 15000);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().height, screen->size().height);
    EXPECT_EQ(s.root->contentOffset().y, before.y);
    EXPECT_FALSE(s.button->isHidden());
}

TEST(FullPageScreenshot, TheBlockFormAnswersOnceWithTheImage) {
    objc::clock::VirtualScope virtualTime;
    StripeScreen s(12);
    int calls = 0;
    double height = 0;
    objc::send(Maker::class_(), Maker::sel::screenshotWith, s.window(), s.root.get(), 0L, 0L, 15000L, 0UL,
               KZTMetaDataProvider::ScreenshotCompletion([&](UIImage* image) {
                   ++calls;
                   height = image ? image->size().height : -1;
               }));
    EXPECT_EQ(calls, 0);  // returns at once
    ASSERT_TRUE(objc::runloop::runUntil([&] { return calls > 0; }, 60));
    objc::runloop::drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(height, s.contentTop() + s.contentHeight() + kBottomBar);
}

// Floating views and overlaps ---------------------------------------------------------------------

TEST(FloatingViews, TheButtonFloatsAtTheBottomAndBarsNeverFloat) {
    StripeScreen s;
    double top = Maker::heuristicTopOverlap(s.window(), s.root.get());
    double bottom = Maker::heuristicBottomOverlap(s.window(), s.root.get());
    Maker::FloatingViews views = Maker::floatingViews(s.window(), s.root.get(), top, bottom);
    ASSERT_EQ(views.bottomFloatingViews.size(), 2u);  // the bottom bar and the button above it
    bool bar = false, button = false;
    for (auto& view : views.bottomFloatingViews) {
        bar = bar || view.get() == s.bar.get();
        button = button || view.get() == s.button.get();
    }
    EXPECT_TRUE(bar && button);
    // At the top only the library's own helper button (at (0, 50)) floats: no bar, nothing of the screen.
    for (auto& view : views.topFloatingView) {
        EXPECT_FALSE(objc::isKindOf<UINavigationBar>(view.get()));
        EXPECT_FALSE(view->isDescendantOfView(s.content->view()));
    }
    // Plain scroll view: the extension is 50; the bottom is the inset and 50.
    EXPECT_EQ(Maker::heuristicTopOverlapSafeExtension(s.window(), s.root.get()), 50);
    EXPECT_EQ(bottom, kBottomBar + 50);
}

TEST(FloatingViews, WhatOverlapsTheRoot) {
    StripeScreen s;
    UIView* view = s.content->view();
    auto make = [&](CGRect frame) {
        Ref<UIView> v = UIView::alloc()->initWithFrame(frame);
        view->addSubview(v);
        return v;
    };
    Ref<UIView> cover = make(CGRectMake(-10, -10, 500, 1000));
    EXPECT_FALSE(UIView_VantoraFloating::overlaps(cover.get(), s.root.get(), s.window()));  // covers it whole
    Ref<UIView> hidden = make(CGRectMake(10, 300, 50, 50));
    hidden->setHidden(true);
    EXPECT_FALSE(UIView_VantoraFloating::overlaps(hidden.get(), s.root.get(), s.window()));
    Ref<UIView> child = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 20, 20));
    hidden->addSubview(child);
    std::vector<Ref<UIView>> found = UIView_VantoraFloating::recursiveSubviewsOverlapping(s.window(), s.root.get(), s.window());
    bool childFound = false;
    for (auto& v : found) childFound = childFound || v.get() == child.get();
    EXPECT_TRUE(childFound);  // a hidden container is searched
    Ref<UIView> behind = UIView::alloc()->initWithFrame(CGRectMake(10, 300, 50, 50));
    objc::send(view, UIView::sel::insertSubview_atIndex, behind.get(), 0L);
    EXPECT_FALSE(UIView_VantoraFloating::overlaps(behind.get(), s.root.get(), s.window()));  // drawn behind
    behind->layer()->setZPosition(1);
    EXPECT_TRUE(UIView_VantoraFloating::overlaps(behind.get(), s.root.get(), s.window()));  // lifted in front
    // Views of different windows are not ordered either way.
    UIKitTesting::TestWindow other = UIKitTesting::makeWindow(window_test::flatProfile());
    EXPECT_FALSE(UIView_VantoraFloating::isOrderedAbove(other.window.get(), s.root.get()));
    EXPECT_FALSE(UIView_VantoraFloating::isOrderedAbove(s.root.get(), other.window.get()));
}

}  // namespace
