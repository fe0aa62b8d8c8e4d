// The full-page screenshot of a screen of stripes in a navigation controller inside a tab bar
// controller, with a button floating above the tab bar: the navigation bar only at the top, the tab
// bar only at the bottom, every stripe once and in order, the button once, at the bottom.
#include <gtest/gtest.h>

#include <algorithm>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Screenshots/UIView+VantoraFloating.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "Support/UIApplication+VantoraCommon.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITabBarController.h"
#include "StripeScreen.h"

namespace {

using Maker = VantoraFullpageScreenshotMaker;

using stripe_test::colorOf;
using stripe_test::kButtonColor;
using stripe_test::kStripe;
using stripe_test::pixelOf;
using stripe_test::stripeColor;
using window_test::flatProfile;

// Puts a scroll view of coloured stripes in a navigation controller inside a tab bar controller
// and works out the insets from where the two bars really lie. The automatic inset adjustment is
// off, so the insets set in the constructor are what keeps the first and last stripe clear of the
// bars. The tests read positions in window coordinates, through window() and contentTop().
struct TabStripeScreen {
    UIKitTesting::TestWindow tw = UIKitTesting::makeWindow(flatProfile());
    Ref<UIViewController> content = UIViewController::new_();
    Ref<UINavigationController> navigation;
    Ref<UITabBarController> tabs;
    Ref<UIScrollView> root;
    Ref<UIView> button;
    int stripes = 30;

    TabStripeScreen() {
        navigation = UINavigationController::alloc()->initWithRootViewController(content.get());
        tabs = objc::ref_cast<UITabBarController>(UITabBarController::new_());
        tabs->setViewControllers(NSArray::of(navigation));
        tw.window->setRootViewController(tabs.get());
        // The controllers have to be laid out before their frames are read: the size of the
        // content view, the position of the tab bar and the bottom edge of the navigation bar all
        // feed the geometry below.
        tw.window->layoutIfNeeded();
        UIView* view = content->view();
        CGRect area = view->bounds();
        root = objc::ref_cast<UIScrollView>(objc::init(UIScrollView::alloc(), UIView::sel::initWithFrame, area));
        root->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
        root->setContentSize(CGSizeMake(area.size.width, stripes * kStripe));
        for (int i = 0; i < stripes; ++i) {
            Ref<UIView> stripe = UIView::alloc()->initWithFrame(CGRectMake(0, i * kStripe, area.size.width, kStripe));
            stripe->setBackgroundColor(colorOf(stripeColor(i)));
            root->addSubview(stripe);
        }
        view->addSubview(root);
        // The tab bar and the scroll view have different superviews, so both rectangles are
        // converted to window coordinates before they are compared.
        CGRect bar = window()->convertRectFromView(tabs->tabBar()->frame(), tabs->tabBar()->superview());
        CGRect rootRect = window()->convertRectFromView(root->frame(), view);
        // The 50 point button starts 70 points above the tab bar and 70 points from the right
        // edge, which leaves a gap of 20 points on both sides. Subtracting the root's origin turns
        // the window position back into one inside the content view.
        button = UIView::alloc()->initWithFrame(CGRectMake(area.size.width - 70, CGRectGetMinY(bar) - rootRect.origin.y - 70, 50, 50));
        button->setBackgroundColor(colorOf(kButtonColor));
        view->addSubview(button);
        // Each inset is the part of the scroll view a bar covers. When the root already begins
        // below the navigation bar, or ends above the tab bar, the difference is negative and is
        // clamped to 0.
        double top = std::max(0.0, CGRectGetMaxY(navigation->navigationBar()->frame()) - rootRect.origin.y);
        double bottom = std::max(0.0, CGRectGetMaxY(rootRect) - CGRectGetMinY(bar));
        root->setContentInset(UIEdgeInsets{top, 0, bottom, 0});
        // An offset of minus the top inset is the scrolled-to-top position, with stripe 0 directly
        // under the navigation bar.
        root->setContentOffset(CGPointMake(0, -top), false);
        tw.window->layoutIfNeeded();
    }
    ~TabStripeScreen() { UIKitTesting::reset(); }
    UIWindow* window() const { return tw.window.get(); }
    // The window y of the first stripe when the root is scrolled to its top. It does not depend on
    // the current offset, so it stays valid as a row number in the stitched image.
    double contentTop() const {
        return window()->convertRectFromView(root->frame(), root->superview()).origin.y + root->contentInset().top;
    }
};

TEST(FullPageWithTabBar, TheTabBarOnlyAtTheBottomEveryStripeOnceAndTheButtonOnce) {
    objc::clock::VirtualScope virtualTime;
    TabStripeScreen s;
    double tabBar = s.tabs->tabBar()->frame().size.height;
    // A tab bar without height would let the row loop further down run zero times and pass without
    // comparing a pixel.
    ASSERT_GT(tabBar, 0);
    EXPECT_EQ(Maker::heuristicBottomOverlap(s.window(), s.root.get()), tabBar + s.root->contentInset().bottom + 50);
    // Taken before the capture begins, as the reference for the navigation bar at the top of the
    // image.
    Ref<UIImage> screen = vantora_screenshot();
    objc::Task<Ref<UIImage>> task = Maker::screenshot(Ref<UIWindow>(s.window()), s.root, 0, 0, 15000, 100);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, 600));
    Ref<UIImage> image = task.result();
    ASSERT_NE(image, nullptr);
    const double top = s.contentTop();
    const double height = top + s.stripes * kStripe + s.root->contentInset().bottom;
    ASSERT_EQ(image->size().height, height);
    double screenHeight = s.window()->frame().size.height;
    // The tab bar, as the screen shows it with the content at its end, closes the image.
    CGPoint before = s.root->contentOffset();
    // The largest offset the insets allow: content height less the visible height, plus the bottom
    // inset. The last stripe then ends where the tab bar's overlap begins, as it does at the end
    // of the stitched image.
    s.root->setContentOffset(CGPointMake(0, s.stripes * kStripe - s.root->bounds().size.height + s.root->contentInset().bottom), false);
    s.window()->layoutIfNeeded();
    Ref<UIImage> atEnd = vantora_screenshot();
    s.root->setContentOffset(before, false);
    // Rows are matched by their distance from the lower edge, since the image is taller than the
    // screen. Three columns, near the left, in the middle and near the right, cover the width of
    // the bar.
    for (double x : {10.0, 195.0, 380.0})
        for (double y = 1; y < tabBar; y += 6)
            EXPECT_EQ(pixelOf(image.get(), x, height - tabBar + y), pixelOf(atEnd.get(), x, screenHeight - tabBar + y)) << x << ", " << y;
    // The navigation bar opens it.
    EXPECT_EQ(pixelOf(image.get(), 10, top / 2), pixelOf(screen.get(), 10, top / 2));
    for (int i = 0; i < s.stripes; ++i)
        for (int k = 0; k < 10; ++k) {
            // Ten samples per stripe, 5 to 95 points below its start, so a seam that drops or
            // repeats a band of 10 points or more shows up as a wrong colour.
            double y = top + i * kStripe + k * 10 + 5;
            ASSERT_EQ(pixelOf(image.get(), 10, y), stripeColor(i)) << "stripe " << i << " at y " << y;
        }
    CGRect button = UIView_VantoraFloating::frameIn(s.button.get(), s.window());
    int buttonRows = 0;
    // A 50 point button sampled every 5 points is hit 10 times. A second copy left in another
    // slice would raise the count.
    for (double y = 0; y < height; y += 5) buttonRows += pixelOf(image.get(), CGRectGetMidX(button), y) == kButtonColor;
    EXPECT_EQ(buttonRows, 10);
    EXPECT_EQ(pixelOf(image.get(), CGRectGetMidX(button), height - (screenHeight - CGRectGetMidY(button))), kButtonColor);
    EXPECT_FALSE(s.button->isHidden());
    EXPECT_FALSE(s.tabs->tabBar()->isHidden());
}

}  // namespace
