// A scroll view's content after a change of its geometry that no finger made (the device turned, the
// content grew or shrank, an inset came or went): content past its top comes to its top, content past
// its end back to its end, content within its range keeps its offset and content at its top stays
// there; while a finger holds the content nothing moves, and its lift rests it; an offset that code
// sets after the change stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Host/ScreenRotation.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

namespace {

// An iPhone 14 (upright: 47 points of safe area at the top and 34 at the bottom; on its side: none at
// the top, 21 at the bottom) with a scroll view filling its window, its content as tall as given.
struct Phone {
    host::ScreenHarness screen{*host::knownDeviceProfile("iPhone 14")};
    Ref<UIScrollView> view = objc::ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 390, 844)));
    explicit Phone(CGFloat contentHeight) {
        view->setContentSize(CGSizeMake(390, contentHeight));
        screen.showView(view, true);
    }
    void turn(long deviceOrientation) {
        std::string error = host::rotateDevice(deviceOrientation, nullptr);
        ASSERT_EQ(error, "");
        screen.layout();
    }
    void onItsSide() { turn(UIDeviceOrientationLandscapeLeft); }
    void upright() { turn(UIDeviceOrientationPortrait); }
    void scrollTo(CGFloat y) {
        view->setContentOffset(CGPointMake(0, y));
        screen.layout();
    }
    // The largest offset the content rests at: its end, or its top when it is shorter than the view.
    CGFloat end() const {
        UIEdgeInsets a = view->adjustedContentInset();
        return std::max(-a.top, view->contentSize().height + a.bottom - view->bounds().size.height);
    }
    CGFloat top() const { return -view->adjustedContentInset().top; }
};

struct GeometryCase {
    const char* what;
    CGFloat content;                       // the content's height
    std::function<void(Phone&)> change;    // from the resting offset upright
    std::function<CGFloat(Phone&)> rests;  // where the content then rests
};

const GeometryCase kGeometryCases[] = {
    // Turns.
    {"a little scrolled then on its side comes to its top", 3000,
     [](Phone& p) {
         p.scrollTo(-47 + 15);
         p.onItsSide();
     },
     [](Phone& p) { return p.top(); }},
    {"at its top on its side and back stays at its top", 3000,
     [](Phone& p) {
         p.onItsSide();
         p.upright();
     },
     [](Phone&) { return CGFloat(-47); }},
    {"scrolled within the range on its side keeps its offset", 3000,
     [](Phone& p) {
         p.scrollTo(500);
         p.onItsSide();
     },
     [](Phone&) { return CGFloat(500); }},
    {"far scrolled, turned both ways twice, keeps its offset", 3000,
     [](Phone& p) {
         p.scrollTo(1800);
         p.onItsSide();
         p.upright();
         p.turn(UIDeviceOrientationLandscapeRight);
         p.upright();
     },
     [](Phone&) { return CGFloat(1800); }},
    {"at its end upright, on its side keeps its offset", 3000,
     [](Phone& p) {
         p.scrollTo(3000 + 34 - 844);
         p.onItsSide();
     },
     [](Phone&) { return CGFloat(3000 + 34 - 844); }},
    {"at its end on its side, upright comes back to its end", 3000,
     [](Phone& p) {
         p.onItsSide();
         p.scrollTo(p.end());
         p.upright();
     },
     [](Phone& p) { return p.end(); }},
    {"a short list at its end on its side, upright comes to its top", 600,
     [](Phone& p) {
         p.onItsSide();
         p.scrollTo(p.end());
         p.upright();
     },
     [](Phone&) { return CGFloat(-47); }},
    // The content and the insets.
    {"content that shrinks under the offset comes to its new end", 3000,
     [](Phone& p) {
         p.scrollTo(2000);
         p.view->setContentSize(CGSizeMake(390, 1500));
         p.screen.layout();
     },
     [](Phone&) { return CGFloat(1500 + 34 - 844); }},
    {"content that grows keeps its offset", 1500,
     [](Phone& p) {
         p.scrollTo(600);
         p.view->setContentSize(CGSizeMake(390, 3000));
         p.screen.layout();
     },
     [](Phone&) { return CGFloat(600); }},
    {"a bottom inset that goes (a keyboard hidden) brings the content back to its end", 3000,
     [](Phone& p) {
         p.view->setContentInset(UIEdgeInsetsMake(0, 0, 300, 0));
         p.scrollTo(p.end());
         p.view->setContentInset(UIEdgeInsetsZero);
         p.screen.layout();
     },
     [](Phone&) { return CGFloat(3000 + 34 - 844); }},
    {"a top inset that comes keeps content at its top at its top", 3000,
     [](Phone& p) {
         p.view->setContentInset(UIEdgeInsetsMake(60, 0, 0, 0));
         p.screen.layout();
     },
     [](Phone&) { return CGFloat(-47 - 60); }},
    // Code.
    {"an offset code sets after the change stands", 3000,
     [](Phone& p) {
         p.view->setContentSize(CGSizeMake(390, 1500));
         p.view->setContentOffset(CGPointMake(0, 2000));
         p.screen.layout();
     },
     [](Phone&) { return CGFloat(2000); }},
    {"an offset code set beyond the end stays while nothing changes", 3000,
     [](Phone& p) {
         p.scrollTo(5000);
         p.screen.runFor(0.2);
     },
     [](Phone&) { return CGFloat(5000); }},
    {"an offset code set beyond the end comes back at the next turn", 3000,
     [](Phone& p) {
         p.scrollTo(5000);
         p.onItsSide();
     },
     [](Phone& p) { return p.end(); }},
};

class ScrollGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ScrollGeometry, TheContentRestsWithinItsRange) {
    const GeometryCase& c = GetParam();
    Phone p(c.content);
    ASSERT_EQ(p.view->contentOffset().y, -47) << "at rest under the status bar";
    c.change(p);
    EXPECT_EQ(p.view->contentOffset().y, c.rests(p));
    EXPECT_EQ(p.view->contentOffset().x, 0);
    // Laid out again, it stays.
    CGPoint rest = p.view->contentOffset();
    p.screen.runFor(0.2);
    EXPECT_EQ(p.view->contentOffset(), rest);
}

INSTANTIATE_TEST_SUITE_P(Changes, ScrollGeometry, ::testing::ValuesIn(kGeometryCases), test_support::NameFromWhat());

// A finger holds the content where it is through a change of the content; its lift rests the content
// within the range it then has.
TEST(ScrollGeometryUnderAFinger, NothingMovesWhileHeldAndTheLiftRestsIt) {
    Phone p(3000);
    p.scrollTo(2000);
    CGFloat held = 0, heldAfterChange = 0;
    p.screen.window()->dragFromPoint(CGPointMake(200, 500), CGPointMake(200, 300), 10, [&] {
        held = p.view->contentOffset().y;
        p.view->setContentSize(CGSizeMake(390, 1200));
        p.screen.runFor(0.2);  // the finger stays still: it lifts without speed
        heldAfterChange = p.view->contentOffset().y;
    });
    EXPECT_GT(held, 2100) << "the finger moved the content 200 points up";
    EXPECT_EQ(heldAfterChange, held) << "the finger holds the content past its new end";
    p.screen.layout();
    EXPECT_EQ(p.view->contentOffset().y, 1200 + 34 - 844) << "the lift brings it back to its end";
}

}  // namespace
