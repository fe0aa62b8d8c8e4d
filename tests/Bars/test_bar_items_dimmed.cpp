// Bar items behind an alert: while an alert dims the window, every bar item draws in the dimmed tint,
// the colours of their own title attributes and of their bars' appearances included; once the alert
// goes they draw in their colours again.
#include "BarsTestSupport.h"

#include <algorithm>
#include <functional>

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIAlertController.h"
#include "support/TestNames.h"

namespace {

// The most coloured pixel of a rectangle (in points) of a render: its chroma is the spread of its
// components. Text in a grey tint has a small one; coloured text a large one.
struct Hue {
    CGPixelRGBA pixel;
    int chroma = -1;
};
Hue mostColoured(CGImageRef image, CGRect r, CGFloat scale) {
    std::vector<uint8_t> rgba = CGImageCopyRGBA8(image);
    size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
    Hue best;
    for (size_t y = size_t(std::max<CGFloat>(0, r.origin.y * scale)); y < std::min(height, size_t(CGRectGetMaxY(r) * scale)); ++y)
        for (size_t x = size_t(std::max<CGFloat>(0, r.origin.x * scale)); x < std::min(width, size_t(CGRectGetMaxX(r) * scale)); ++x) {
            const uint8_t* p = &rgba[(y * width + x) * 4];
            int chroma = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            if (chroma > best.chroma) best = {{p[0], p[1], p[2], p[3]}, chroma};
        }
    return best;
}

std::string describe(const Hue& h) {
    return "(" + std::to_string(h.pixel.r) + "," + std::to_string(h.pixel.g) + "," + std::to_string(h.pixel.b) + ") chroma " +
           std::to_string(h.chroma);
}

Ref<NSDictionary> coloured(const Ref<UIColor>& c) { return NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, c}}); }

// A tab bar controller whose first tab is a navigation controller showing "Top" over "Root": the
// back button, a green-titled item (its own title attributes), a plain item in the bar's tint and an
// item whose image is tinted purple on the right, a red-titled item in the toolbar; the tab bar's
// selected item in orange from its appearance.
struct DimmedBars {
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    Ref<UITabBarController> tabs = UITabBarController::new_();
    Ref<UINavigationController> nav;
    Ref<UIViewController> top = UIViewController::new_();

    DimmedBars() {
        Ref<UIViewController> root = UIViewController::new_(), other = UIViewController::new_();
        root->setTitle("Root"_ns);
        top->setTitle("Top"_ns);
        other->setTitle("Other"_ns);
        for (UIViewController* vc : {root.get(), top.get(), other.get()}) vc->view()->setBackgroundColor(UIColor::whiteColor());
        Ref<UIBarButtonItem> green = UIBarButtonItem::itemWithTitle("Alert"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
        green->setTitleTextAttributes(coloured(UIColor::systemGreenColor()), UIControlStateNormal);
        Ref<UIBarButtonItem> plain = UIBarButtonItem::itemWithTitle("Edit"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
        Ref<UIImage> triangle = UIImage::systemImageNamed("exclamationmark.triangle"_ns);
        Ref<UIBarButtonItem> purple = UIBarButtonItem::itemWithImage(triangle.get(), UIBarButtonItemStylePlain, nullptr, nullptr);
        purple->setTintColor(UIColor::systemPurpleColor());
        top->navigationItem()->setRightBarButtonItems(NSArray::of(green, plain, purple));
        Ref<UIBarButtonItem> red = UIBarButtonItem::itemWithTitle("Tool"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
        red->setTitleTextAttributes(coloured(UIColor::systemRedColor()), UIControlStateNormal);
        Ref<NSArray> toolbarItems = NSArray::of(red);
        objc::send(top.get(), UIViewController::sel::setToolbarItems, toolbarItems.get());
        nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, root.get());
        nav->pushViewController(top, false);
        nav->setToolbarHidden(false);
        Ref<UITabBarAppearance> appearance = UITabBarAppearance::new_();
        UITabBarItemStateAppearance* selected = appearance->stackedLayoutAppearance()->selected();
        selected->setIconColor(UIColor::systemOrangeColor());
        selected->setTitleTextAttributes(coloured(UIColor::systemOrangeColor()));
        tabs->tabBar()->setStandardAppearance(appearance);
        Ref<UIViewController> off = UIViewController::new_();
        off->setTitle("Off"_ns);
        Ref<UIImage> icon = UIImage::systemImageNamed("newspaper"_ns);
        UITabBarItemOf(off.get())->setImage(icon);
        UITabBarItemOf(off.get())->setEnabled(false);
        tabs->setViewControllers(NSArray::of(nav, other, off));
        screen.showViewController(tabs);
        screen.runFor(0.5);
    }
    UINavigationBar* bar() { return nav->navigationBar(); }
    UIView* backButton() {
        for (auto& v : bar()->subviewsValue())
            if (auto* b = objc::dyn<UIButton>(v.get()); b && std::ranges::find(bar()->rightViewsValue(), v) == bar()->rightViewsValue().end())
                return b;
        return nullptr;
    }
    UIView* toolbarItemView() {
        Ref<NSArray> views = objc::send(nav->toolbar(), UIToolbar::sel::_itemViews);
        return views && views->count() ? views->at<UIView>(0) : nullptr;
    }
    Hue hueOf(UIView* v) {
        Ref<CGImage> image = screen.render();
        return mostColoured(image.get(), bars_test::windowFrame(v), screen.profile().scale);
    }
    void showAlert() {
        Ref<UIAlertController> alert = UIAlertController::alert("Dimming"_ns, "Bar items behind me"_ns, UIAlertControllerStyleAlert);
        alert->addAction(UIAlertAction::action("Cancel"_ns, UIAlertActionStyleCancel));
        alert->addAction(UIAlertAction::action("OK"_ns, UIAlertActionStyleDefault));
        top->presentViewController(alert.get(), true);
        screen.runFor(1);
        ASSERT_EQ(top->presentedViewController(), alert.get());
    }
};

struct DimmedCase {
    const char* what;
    std::function<UIView*(DimmedBars&)> view;
    std::function<bool(const CGPixelRGBA&)> inColour;  // its own colour, outside the alert
};

bool greenish(const CGPixelRGBA& p) { return p.g > p.r + 80 && p.g > p.b + 60; }
bool bluish(const CGPixelRGBA& p) { return p.b > p.r + 100 && p.b > p.g + 50; }
bool purplish(const CGPixelRGBA& p) { return p.r > p.g + 60 && p.b > p.g + 100; }
bool reddish(const CGPixelRGBA& p) { return p.r > p.g + 120 && p.r > p.b + 120; }
bool orangish(const CGPixelRGBA& p) { return p.r > p.g + 40 && p.g > p.b + 60; }

const DimmedCase kDimmedCases[] = {
    {"a title with its own foreground colour", [](DimmedBars& s) { return s.bar()->rightViewsValue().at(0).get(); }, greenish},
    {"a plain title in the bar's tint", [](DimmedBars& s) { return s.bar()->rightViewsValue().at(1).get(); }, bluish},
    {"an image in the item's tint", [](DimmedBars& s) { return s.bar()->rightViewsValue().at(2).get(); }, purplish},
    {"the back button", [](DimmedBars& s) { return s.backButton(); }, bluish},
    {"a toolbar item with its own foreground colour", [](DimmedBars& s) { return s.toolbarItemView(); }, reddish},
    {"a selected tab item coloured by its appearance",
     [](DimmedBars& s) { return static_cast<UIView*>(s.tabs->tabBar()->buttonsValue().at(0).get()); }, orangish},
};

class DimmedBarItems : public ::testing::TestWithParam<DimmedCase> {};

TEST_P(DimmedBarItems, DrawInTheDimmedTintWhileAnAlertIsUpAndInTheirColoursAfter) {
    const DimmedCase& c = GetParam();
    for (const char* button : {"OK", "Cancel"}) {
        SCOPED_TRACE(button);
        DimmedBars s;
        UIView* item = c.view(s);
        ASSERT_TRUE(item);
        Hue before = s.hueOf(item);
        EXPECT_TRUE(c.inColour(before.pixel)) << "before the alert: " << describe(before);

        s.showAlert();
        if (HasFatalFailure()) return;
        item = c.view(s);
        ASSERT_TRUE(item);
        Hue dimmed = s.hueOf(item);
        EXPECT_LT(dimmed.chroma, 16) << "grey under the alert, not " << describe(dimmed);

        ASSERT_TRUE(s.screen.tap(host::ElementQuery::withLabel(button)));
        s.screen.runFor(1);
        ASSERT_FALSE(s.top->presentedViewController());
        item = c.view(s);
        ASSERT_TRUE(item);
        Hue after = s.hueOf(item);
        EXPECT_TRUE(c.inColour(after.pixel)) << "after the alert: " << describe(after);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DimmedBarItems, ::testing::ValuesIn(kDimmedCases), test_support::NameFromWhat());

// The device turned while the alert is up: the bars' item views are made again, in the dimmed tint.
TEST(DimmedBarItemsTurned, StayInTheDimmedTintWhenTheDeviceTurnsUnderTheAlert) {
    DimmedBars s;
    s.showAlert();
    if (::testing::Test::HasFatalFailure()) return;
    for (long orientation : {UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortrait}) {
        s.screen.scene()->setInterfaceOrientationValue(orientation);
        s.screen.runFor(0.5);
        for (const DimmedCase& c : kDimmedCases) {
            UIView* item = c.view(s);
            ASSERT_TRUE(item) << c.what;
            Hue dimmed = s.hueOf(item);
            EXPECT_LT(dimmed.chroma, 16) << c.what << " turned to " << orientation << ": grey, not " << describe(dimmed);
        }
    }
}

// A disabled tab item keeps its faded icon under the alert: the dimming view darkens it, and nothing
// draws it in the (darker, opaque) dimmed tint.
TEST(DimmedBarItemsTurned, ADisabledTabKeepsItsFadedIcon) {
    DimmedBars s;
    auto darkest = [&] {
        // The bar makes its buttons again when its look changes: the third, now.
        UIView* off = s.tabs->tabBar()->buttonsValue().at(2).get();
        Ref<CGImage> image = s.screen.render();
        std::vector<uint8_t> rgba = CGImageCopyRGBA8(image.get());
        size_t width = CGImageGetWidth(image.get());
        CGFloat scale = s.screen.profile().scale;
        CGRect r = bars_test::windowFrame(off);
        int least = 255;
        for (size_t y = size_t(r.origin.y * scale); y < size_t(CGRectGetMaxY(r) * scale); ++y)
            for (size_t x = size_t(r.origin.x * scale); x < size_t(CGRectGetMaxX(r) * scale); ++x)
                least = std::min<int>(least, rgba[(y * width + x) * 4 + 1]);
        return least;
    };
    int before = darkest();
    s.showAlert();
    if (::testing::Test::HasFatalFailure()) return;
    int under = darkest();
    // The dimming view keeps about 0.8 of what is below it.
    EXPECT_NEAR(under, before * 0.8, 12) << "faded " << before << " before the alert";
}

}  // namespace
