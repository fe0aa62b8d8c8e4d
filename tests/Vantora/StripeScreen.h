// A screen for the full-page screenshot tests: a navigation controller whose screen holds a scroll
// view of stripes 100 points high, each of its own colour, a bar over the bottom of the scroll view
// and a round button floating over it, above the bar. Pixels of the stitched image are read back.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"
#include "WindowTestSupport.h"

namespace stripe_test {

inline constexpr double kStripe = 100;
inline constexpr double kBottomBar = 49;

// 0xAARRGGBB, as the bitmaps hold their pixels.
inline uint32_t argb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
inline Ref<UIColor> colorOf(uint32_t c) {
    return UIColor::colorWithRed(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1);
}
inline uint32_t stripeColor(int i) { return argb((i * 8) % 256, 255 - (i * 8) % 256, (i * 53) % 256); }
inline const uint32_t kBarColor = argb(20, 20, 20);
inline const uint32_t kButtonColor = argb(255, 0, 255);

inline uint32_t pixelOf(UIImage* image, double x, double y) {
    Ref<CGImage> bitmap = image->CGImage();
    return bitmap->pixel(static_cast<size_t>(x), static_cast<size_t>(y));
}

struct StripeScreen {
    UIKitTesting::TestWindow tw;
    Ref<UIViewController> content = UIViewController::new_();
    Ref<UINavigationController> navigation;
    Ref<UIScrollView> root;
    Ref<UIView> bar;
    Ref<UIView> button;
    int stripes;

    explicit StripeScreen(int count = 30) : tw(UIKitTesting::makeWindow(window_test::flatProfile())), stripes(count) {
        navigation = UINavigationController::alloc()->initWithRootViewController(content.get());
        tw.window->setRootViewController(navigation.get());
        tw.window->layoutIfNeeded();
        UIView* view = content->view();
        CGRect area = view->bounds();
        root = window_test::scrollView(area, CGSizeMake(area.size.width, count * kStripe));
        for (int i = 0; i < count; ++i) {
            Ref<UIView> stripe = UIView::alloc()->initWithFrame(CGRectMake(0, i * kStripe, area.size.width, kStripe));
            stripe->setBackgroundColor(colorOf(stripeColor(i)));
            root->addSubview(stripe);
        }
        view->addSubview(root);
        bar = UIView::alloc()->initWithFrame(CGRectMake(0, CGRectGetMaxY(area) - kBottomBar, area.size.width, kBottomBar));
        bar->setBackgroundColor(colorOf(kBarColor));
        view->addSubview(bar);
        button = UIView::alloc()->initWithFrame(CGRectMake(area.size.width - 70, CGRectGetMaxY(area) - kBottomBar - 70, 50, 50));
        button->setBackgroundColor(colorOf(kButtonColor));
        view->addSubview(button);
        // The content starts below the navigation bar and ends above the bottom bar.
        double top = std::max(0.0, navigationBottom() - window()->convertRectFromView(root->frame(), view).origin.y);
        root->setContentInset(UIEdgeInsets{top, 0, kBottomBar, 0});
        root->setContentOffset(CGPointMake(0, -top), false);
        tw.window->layoutIfNeeded();
    }
    ~StripeScreen() { UIKitTesting::reset(); }

    // The scroll view follows the window's height, the bar and the button its bottom, as a screen
    // laid out for any window size does.
    void followTheWindow() {
        root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    }

    UIWindow* window() const { return tw.window.get(); }
    double navigationBottom() const { return CGRectGetMaxY(navigation->navigationBar()->frame()); }
    // Where the content's first row lies in the window (and in the stitched image).
    double contentTop() const {
        return window()->convertRectFromView(root->frame(), root->superview()).origin.y + root->contentInset().top;
    }
    double contentHeight() const { return stripes * kStripe; }
};

}  // namespace stripe_test
