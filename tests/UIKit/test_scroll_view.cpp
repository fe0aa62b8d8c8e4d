// UIScrollView: adjusted insets per behaviour with safe areas, offset as bounds origin with delegate
// calls, resting offset (kept at the top as the window's size and insets change), content coordinates,
// scrolling a rectangle into view, the weak delegate.
#include <gtest/gtest.h>

#include <cmath>

#include "support/ScopedReplacement.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIStatusBarManager.h"
#include "UIKit/UITableViewController.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

namespace {

using SV = UIScrollView::sel;

using test_support::Replacement;

Ref<UIScrollView> scrollView(CGRect frame) { return ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(frame)); }

}  // namespace

// Counts the delegate messages it gets.
class KZTScrollDelegate : public NSObject {
    OBJC_CLASS(KZTScrollDelegate, NSObject)
public:
    int scrolls = 0, insetChanges = 0;
    std::vector<CGPoint> offsets;
};
OBJC_IMPLEMENTATION(KZTScrollDelegate) {
    objc::addMethod(cls, SV::scrollViewDidScroll, [](KZTScrollDelegate* self, UIScrollView* sv) {
        ++self->scrolls;
        self->offsets.push_back(sv->contentOffset());
    });
    objc::addMethod(cls, SV::scrollViewDidChangeAdjustedContentInset, [](KZTScrollDelegate* self, UIScrollView*) { ++self->insetChanges; });
}

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override { t = UIKitTesting::makeWindow(); }
    void TearDown() override { UIKitTesting::reset(); }
    UIKitTesting::TestWindow t;
};

TEST_F(ScrollViewTest, AdjustedContentInsetPerBehaviourAndAxes) {
    // A safe area on all four edges.
    Replacement<UIEdgeInsets(long)> safe(UIWindowScene::class_(), UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation,
                                         [](UIWindowScene*, long) { return UIEdgeInsetsMake(60, 30, 40, 50); });
    t.window->setNeedsLayout();
    t.window->layoutIfNeeded();
    ASSERT_EQ(t.window->safeAreaInsets(), UIEdgeInsetsMake(60, 30, 40, 50));
    const UIEdgeInsets inset = UIEdgeInsetsMake(1, 2, 3, 4);
    struct Case {
        const char* name;
        long behaviour;
        CGSize content;
        bool bounceVertical;
        UIEdgeInsets expected;
    } cases[] = {
        {"automatic, content fits", UIScrollViewContentInsetAdjustmentAutomatic, {10, 10}, false, {61, 2, 43, 4}},
        {"automatic, wide content", UIScrollViewContentInsetAdjustmentAutomatic, {2000, 10}, false, {61, 32, 43, 54}},
        {"scrollable axes, content fits", UIScrollViewContentInsetAdjustmentScrollableAxes, {10, 10}, false, {1, 2, 3, 4}},
        {"scrollable axes, tall content", UIScrollViewContentInsetAdjustmentScrollableAxes, {10, 2000}, false, {61, 2, 43, 4}},
        {"scrollable axes, bounces vertically", UIScrollViewContentInsetAdjustmentScrollableAxes, {10, 10}, true, {61, 2, 43, 4}},
        {"scrollable axes, both axes", UIScrollViewContentInsetAdjustmentScrollableAxes, {2000, 2000}, false, {61, 32, 43, 54}},
        {"never", UIScrollViewContentInsetAdjustmentNever, {2000, 2000}, false, {1, 2, 3, 4}},
        {"always, content fits", UIScrollViewContentInsetAdjustmentAlways, {10, 10}, false, {61, 32, 43, 54}},
    };
    for (const Case& c : cases) {
        Ref<UIScrollView> sv = scrollView(t.window->bounds());
        sv->setContentInsetAdjustmentBehavior(c.behaviour);
        sv->setContentInset(inset);
        sv->setContentSize(c.content);
        objc::send(sv.get(), SV::setAlwaysBounceVertical, c.bounceVertical);
        t.window->addSubview(sv);
        t.window->layoutIfNeeded();
        EXPECT_EQ(sv->adjustedContentInset(), c.expected) << c.name;
        EXPECT_EQ(sv->contentInset(), inset) << c.name;
        sv->removeFromSuperview();
    }
    // A scroll view inside the safe area gets no adjustment.
    Ref<UIScrollView> inner = scrollView(CGRectMake(100, 200, 100, 100));
    inner->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentAlways);
    t.window->addSubview(inner);
    t.window->layoutIfNeeded();
    EXPECT_EQ(inner->adjustedContentInset(), UIEdgeInsetsZero);
}

TEST_F(ScrollViewTest, OffsetIsTheBoundsOriginAndTellsTheDelegate) {
    Ref<UIScrollView> sv = scrollView(CGRectMake(0, 100, 200, 300));
    Ref<KZTScrollDelegate> d = ref_cast<KZTScrollDelegate>(KZTScrollDelegate::new_());
    sv->setDelegate(d);
    sv->setContentSize(CGSizeMake(200, 1000));
    sv->setContentOffset(CGPointMake(0, 50));
    EXPECT_EQ(sv->bounds().origin, CGPointMake(0, 50));
    EXPECT_EQ(sv->frame(), CGRectMake(0, 100, 200, 300)) << "scrolling does not move the frame";
    sv->setContentOffset(CGPointMake(0, 50));  // no change, no call
    sv->setContentOffset(CGPointMake(1000, 500), false);  // beyond the content: kept as set
    EXPECT_EQ(sv->contentOffset(), CGPointMake(1000, 500));
    sv->setBounds(CGRectMake(0, 20, 200, 300));  // a bounds change is a scroll too
    EXPECT_EQ(d->scrolls, 3);
    ASSERT_EQ(d->offsets.size(), 3u);
    EXPECT_EQ(d->offsets[2], CGPointMake(0, 20));

    // Subviews live in content coordinates.
    Ref<UIView> row = UIView::alloc()->initWithFrame(CGRectMake(0, 400, 200, 44));
    sv->addSubview(row);
    t.window->addSubview(sv);
    sv->setContentOffset(CGPointMake(0, 400));
    EXPECT_EQ(row->convertRectToView(row->bounds(), nullptr), CGRectMake(0, 100, 200, 44));
    EXPECT_EQ(sv->hitTest(CGPointMake(10, 410)), row.get()) << "hit-testing in content coordinates";

    // The delegate is weak.
    d = nullptr;
    EXPECT_EQ(sv->delegate(), nullptr);
    sv->setContentOffset(CGPointZero);
}

TEST_F(ScrollViewTest, RestingOffsetOnFirstLayoutAndInsetChanges) {
    Ref<UIScrollView> sv = scrollView(t.window->bounds());
    sv->setContentSize(CGSizeMake(390, 3000));
    t.window->addSubview(sv);
    t.window->layoutIfNeeded();
    UIEdgeInsets adjusted = sv->adjustedContentInset();
    EXPECT_GT(adjusted.top, 0);
    EXPECT_EQ(sv->contentOffset(), CGPointMake(0, -adjusted.top)) << "rests at the top of the adjusted inset";
    // While at rest, a change of the content inset keeps it there.
    sv->setContentInset(UIEdgeInsetsMake(20, 0, 0, 0));
    EXPECT_EQ(sv->contentOffset().y, -(adjusted.top + 20));
    // No resting offset or inset is a negative zero (it would print as "-0").
    EXPECT_FALSE(std::signbit(sv->contentOffset().x));
    UIEdgeInsets now = sv->adjustedContentInset();
    for (CGFloat side : {now.left, now.right}) EXPECT_FALSE(std::signbit(side));
    sv->setContentInset(UIEdgeInsetsMake(-0.0, -0.0, 0, 0));
    EXPECT_FALSE(std::signbit(sv->contentInset().left));
    EXPECT_FALSE(std::signbit(sv->contentOffset().x));

    // An offset set before the first layout is kept.
    Ref<UIScrollView> set = scrollView(t.window->bounds());
    set->setContentOffset(CGPointMake(0, 120));
    t.window->addSubview(set);
    t.window->layoutIfNeeded();
    EXPECT_EQ(set->contentOffset(), CGPointMake(0, 120));
}

// Scrolling moves the content, not the scroll view: its safe area, and so its adjusted inset and the
// offset it rests at, are the same at every offset, fractions of a point (a finger's drag) included,
// whether it lies at its superview's top or lower down.
TEST_F(ScrollViewTest, ItsSafeAreaStaysTheSameAtEveryOffset) {
    const CGFloat offsets[] = {91.039215686274417, -75.80523731587563, -33.335403726708165, 61.196721311475386, 0.1, 1e6 / 3};
    for (CGFloat y : {CGFloat(0), CGFloat(20)}) {
        Ref<UIScrollView> sv = scrollView(CGRectMake(0, y, 390, 844 - y));
        sv->setContentSize(CGSizeMake(390, 3000));
        t.window->addSubview(sv);
        t.window->layoutIfNeeded();
        ASSERT_EQ(sv->safeAreaInsets(), UIEdgeInsetsMake(47 - y, 0, 34, 0));
        for (CGFloat offset : offsets) {
            SCOPED_TRACE(testing::Message() << "at " << y << ", offset " << offset);
            sv->setContentOffset(CGPointMake(0, offset));
            t.window->layoutIfNeeded();
            // Differences, so that a rounding error shows in a failure.
            EXPECT_EQ(sv->safeAreaInsets().top - (47 - y), 0);
            EXPECT_EQ(sv->safeAreaInsets().bottom - 34, 0);
            EXPECT_EQ(sv->adjustedContentInset().top - (47 - y), 0);
            EXPECT_EQ(sv->adjustedContentInset().bottom - 34, 0);
        }
        sv->removeFromSuperview();
    }
}

// A table under a navigation bar, resting at its top, stays at its top when its window takes
// another device's size and insets and the offset recorded before is put back (as a per-device
// screenshot does): its first row right under the bar, whether the bar grows, shrinks or stays, and
// back on the first device. Put back on a later turn, the old offset is an offset like any other.
struct DeviceSizeCase {
    const char* what;
    CGSize size;
    CGFloat top;  // the device's safe-area top and status bar
};

const DeviceSizeCase kDeviceSizes[] = {
    {"smaller with a short status bar", {375, 667}, 20},
    {"taller with a taller status bar", {393, 852}, 59},
    {"larger with the same status bar", {428, 926}, 47},
};

class RestingAtTheTop : public ScrollViewTest, public ::testing::WithParamInterface<DeviceSizeCase> {};

TEST_P(RestingAtTheTop, StaysThereAsTheWindowTakesAnotherDevicesSizeAndInsets) {
    const DeviceSizeCase& c = GetParam();
    CGFloat top = 47;  // the window's device first
    Replacement<UIEdgeInsets(long)> insets{UIWindowScene::class_(), UIWindowScene::sel::_safeAreaInsetsForInterfaceOrientation,
                                           [&](UIWindowScene*, long) { return UIEdgeInsetsMake(top, 0, 34, 0); }};
    Replacement<CGFloat(long)> statusBar{UIStatusBarManager::class_(), UIStatusBarManager::sel::defaultStatusBarHeightInOrientation,
                                         [&](UIStatusBarManager*, long) { return top; }};
    Ref<UITableViewController> list = UITableViewController::alloc()->initWithStyle(UITableViewStylePlain);
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(list.get());
    t.window->setRootViewController(nav.get());
    t.window->layoutIfNeeded();
    Ref<UITableView> table = list->tableView();
    auto barBottom = [&] {
        UIView* bar = nav->navigationBar();
        return CGRectGetMaxY(bar->convertRectToView(bar->bounds(), nullptr));
    };
    auto contentTop = [&] { return table->convertPointToView(CGPointZero, nullptr).y; };  // the first row's top
    ASSERT_EQ(barBottom(), 47 + 44);
    ASSERT_EQ(contentTop(), barBottom());
    CGPoint recorded = table->contentOffset();
    for (auto [size, deviceTop] : {std::pair{c.size, c.top}, std::pair{CGSizeMake(390, 844), CGFloat(47)}}) {
        top = deviceTop;
        t.window->setFrame(CGRectMake(0, 0, size.width, size.height));
        t.window->layoutIfNeeded();
        table->setContentOffset(recorded);
        t.window->layoutIfNeeded();
        EXPECT_EQ(barBottom(), deviceTop + 44) << size.width;
        EXPECT_EQ(contentTop(), barBottom()) << size.width << ": the first row right under the bar";
        EXPECT_EQ(table->contentOffset().y, -table->adjustedContentInset().top) << size.width;
    }
    if (c.top == 47) return;
    top = c.top;
    t.window->setFrame(CGRectMake(0, 0, c.size.width, c.size.height));
    t.window->layoutIfNeeded();
    objc::runloop::runUntil([] { return false; }, 0.01);
    table->setContentOffset(recorded);
    EXPECT_EQ(table->contentOffset(), recorded) << "set on a later turn";
}

INSTANTIATE_TEST_SUITE_P(Table, RestingAtTheTop, ::testing::ValuesIn(kDeviceSizes), test_support::NameFromWhat());

TEST_F(ScrollViewTest, ScrollRectToVisibleScrollsTheLeastAndGoesThroughTheRuntime) {
    Ref<UIScrollView> sv = scrollView(CGRectMake(0, 0, 100, 100));
    sv->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
    sv->setContentSize(CGSizeMake(100, 1000));
    std::vector<CGPoint> seen;
    Replacement<void(CGPoint)>* ptr = nullptr;
    Replacement<void(CGPoint)> hook(UIScrollView::class_(), SV::setContentOffset, [&](UIScrollView* self, CGPoint p) {
        seen.push_back(p);
        ptr->prev()(self, SV::setContentOffset, p);
    });
    ptr = &hook;
    struct Case {
        CGRect rect;
        CGPoint expected;
    } cases[] = {
        {{0, 150, 10, 20}, {0, 70}},    // below: its bottom comes to the bottom edge
        {{0, 80, 10, 10}, {0, 70}},     // visible: no move
        {{0, 10, 10, 10}, {0, 10}},     // above: its top comes to the top edge
        {{0, 990, 10, 100}, {0, 900}},  // past the end: clamped to the content
    };
    for (const Case& c : cases) {
        sv->scrollRectToVisible(c.rect, false);
        EXPECT_EQ(sv->contentOffset(), c.expected);
    }
    EXPECT_EQ(seen.size(), 4u) << "every scroll is a setContentOffset: message";
}

TEST_F(ScrollViewTest, ValuesAndZoom) {
    Ref<UIScrollView> sv = scrollView(CGRectMake(0, 0, 100, 100));
    EXPECT_TRUE(sv->isScrollEnabled());
    EXPECT_TRUE(objc::send(sv.get(), SV::showsVerticalScrollIndicator));
    EXPECT_TRUE(objc::send(sv.get(), SV::bounces));
    EXPECT_FALSE(objc::send(sv.get(), SV::isPagingEnabled));
    EXPECT_FALSE(objc::send(sv.get(), SV::isDragging));
    EXPECT_TRUE(sv->clipsToBounds());
    sv->setScrollEnabled(false);
    EXPECT_FALSE(sv->isScrollEnabled());
    objc::send(sv.get(), SV::setMaximumZoomScale, 3.0);
    objc::send(sv.get(), SV::setZoomScale, 5.0);
    EXPECT_EQ(objc::send(sv.get(), SV::zoomScale), 3.0) << "clamped to the maximum";
    UILayoutGuide* content = objc::send(sv.get(), SV::contentLayoutGuide);
    UILayoutGuide* frame = objc::send(sv.get(), SV::frameLayoutGuide);
    ASSERT_TRUE(content && frame);
    EXPECT_NE(content, frame);
    EXPECT_EQ(content->owningView(), sv.get());
}

TEST_F(ScrollViewTest, ContentSizeFromConstraintsToTheContentLayoutGuide) {
    Ref<UIScrollView> sv = scrollView(CGRectMake(0, 0, 300, 400));
    sv->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
    t.window->addSubview(sv);
    Ref<UIView> content = UIView::alloc()->initWithFrame(CGRectZero);
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    sv->addSubview(content);
    UILayoutGuide* g = objc::send(sv.get(), SV::contentLayoutGuide);
    UILayoutGuide* f = objc::send(sv.get(), SV::frameLayoutGuide);
    using A = NSLayoutAnchor::sel;
    Ref constraints = NSArray::of( objc::send(content->topAnchor(), A::constraintEqualToAnchor, g->topAnchor()), objc::send(content->leadingAnchor(), A::constraintEqualToAnchor, g->leadingAnchor()), objc::send(content->trailingAnchor(), A::constraintEqualToAnchor, g->trailingAnchor()), objc::send(content->bottomAnchor(), A::constraintEqualToAnchor, g->bottomAnchor()), objc::send(content->widthAnchor(), A::constraintEqualToAnchor, f->widthAnchor()), objc::send(content->heightAnchor(), A::constraintEqualToConstant, 2000.0));
    NSLayoutConstraint::activateConstraints(constraints);
    t.window->layoutIfNeeded();
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 300, 2000));
    EXPECT_EQ(sv->contentSize(), CGSizeMake(300, 2000));
    sv->setContentOffset(CGPointMake(0, 500));
    t.window->layoutIfNeeded();
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 300, 2000)) << "content stays in content coordinates while scrolling";
}
