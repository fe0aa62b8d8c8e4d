// The bars' default background is a material: what lies under a translucent navigation bar, toolbar
// or tab bar is blurred on the screen, while the bars' views, layers and appearances (what the
// documents read) stay as they were.
#include "BarsTestSupport.h"

#include "support/TestNames.h"

namespace {

enum class Bar { Navigation, Toolbar, Tab };

struct MaterialCase {
    const char* what;
    Bar bar;
    bool zeroAlpha = false;  // the bar is there but drawn with an alpha of 0
    bool blurred = true;
};

const MaterialCase kMaterialCases[] = {
    {"navigation bar", Bar::Navigation},
    {"toolbar", Bar::Toolbar},
    {"tab bar", Bar::Tab},
    {"navigation bar of zero alpha", Bar::Navigation, true, false},
};

// Black stripes 4 points wide every 8 points down the whole content.
void addStripes(UIScrollView* scroll, CGFloat height) {
    for (CGFloat x = 0; x < 390; x += 8) {
        Ref<UIView> stripe = UIView::alloc()->initWithFrame(CGRectMake(x, 0, 4, height));
        stripe->setBackgroundColor(UIColor::blackColor());
        scroll->addSubview(stripe);
    }
}

// How far the red channel swings along a row of the screen, across points 250 to 330 (clear of the
// bars' titles and items).
int swing(CGImage* screen, CGFloat y, CGFloat scale) {
    int lo = 255, hi = 0;
    for (CGFloat x = 250; x < 330; x += 1 / scale) {
        int r = CGImageGetPixelRGBA(screen, size_t(x * scale), size_t(y * scale)).r;
        lo = std::min(lo, r), hi = std::max(hi, r);
    }
    return hi - lo;
}

class BarMaterial : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(BarMaterial, ContentUnderATranslucentBarIsBlurred) {
    const MaterialCase& c = GetParam();
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsScrollVC> content = BarsScrollVC::make(3000);
    content->setTitle("Stripes"_ns);
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    Ref<UITabBarController> tabs;
    UIView* bar = nav->navigationBar();
    if (c.bar == Bar::Toolbar) {
        objc::send(content.get(), UIViewController::sel::setToolbarItems,
                   NSArray::of(UIBarButtonItem::itemWithTitle("Item"_ns, UIBarButtonItemStylePlain, nullptr, nullptr)));
        nav->setToolbarHidden(false);
        bar = nav->toolbar();
    }
    if (c.bar == Bar::Tab) {
        tabs = UITabBarController::new_();
        tabs->setViewControllers(NSArray::of(nav, UIViewController::new_()));
        screen.showViewController(tabs);
        bar = tabs->tabBar();
    } else {
        screen.showViewController(nav);
    }
    screen.layout();
    addStripes(content->scrollView(), 3000);
    // Scrolled: the content runs under the top bar and goes on under the bottom ones.
    CGPoint offset = content->scrollView()->contentOffset();
    objc::send(content->scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, offset.y + 300));
    if (c.zeroAlpha) bar->setAlpha(0);
    screen.layout();
    // What the documents read: the bar's views and the appearance in force, before and after drawing.
    UIView* background = bar->subviewsValue().front().get();
    ASSERT_STREQ(objc::class_getName(objc::object_getClass(background)), "_UIBarBackground");
    size_t views = bar->subviewsValue().size();
    static const objc::Sel<Ref<UIBarAppearance>()> effectiveAppearance{"_effectiveAppearance"};
    Ref<UIBarAppearance> inForce = objc::send(bar, effectiveAppearance);
    ASSERT_TRUE(inForce);
    Ref<objc_object> made = objc::allocInstance(objc::object_getClass(inForce.get()));
    Ref<UIBarAppearance> pristine = ref_cast<UIBarAppearance>(objc::send(made.get(), NSObject::sel::init));
    EXPECT_TRUE(inForce->isEqual(pristine)) << "the default appearance, as the documents name it";
    EXPECT_FALSE(inForce->backgroundColor()) << "the material is the default background, not a colour";

    Ref<CGImage> image = screen.render();
    CGFloat scale = screen.profile().scale;
    CGRect frame = bars_test::windowFrame(bar);
    CGFloat underBar = frame.origin.y + frame.size.height / 2;
    int under = swing(image, underBar, scale);
    if (c.blurred) EXPECT_LE(under, 20) << "the stripes under the bar are blurred";
    else EXPECT_GE(under, 250) << "a bar of zero alpha shows the content as it is";
    EXPECT_GE(swing(image, 400, scale), 250) << "away from the bars the stripes are sharp";
    EXPECT_EQ(bar->subviewsValue().size(), views) << "drawing adds no view";
    EXPECT_EQ(background->subviewsValue().size(), 0u);
    Ref<NSArray> sublayers = background->layer()->sublayers();
    EXPECT_TRUE(!sublayers || sublayers->count() == 0) << "nor a layer";
}

INSTANTIATE_TEST_SUITE_P(Table, BarMaterial, ::testing::ValuesIn(kMaterialCases), test_support::NameFromWhat());

// An opaque appearance hides what lies under the bar and asks for no blur; a transparent one (the
// scroll edge) shows the content sharp.
TEST(BarMaterialOff, OpaqueAndTransparentBackgroundsBlurNothing) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsScrollVC> content = BarsScrollVC::make(3000);
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    Ref<UINavigationBarAppearance> opaque = UINavigationBarAppearance::new_();
    opaque->configureWithOpaqueBackground();
    nav->navigationBar()->setStandardAppearance(opaque);
    screen.showViewController(nav);
    screen.layout();
    addStripes(content->scrollView(), 3000);
    UIView* background = nav->navigationBar()->subviewsValue().front().get();
    CGFloat top = content->scrollView()->contentOffset().y;
    objc::send(content->scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, top + 300));
    screen.layout();
    EXPECT_EQ(CGFloat(objc::send(background->layer(), CALayer::sel::_backdropBlurRadius)), 0);
    Ref<CGImage> shot = screen.render();
    EXPECT_EQ(swing(shot, 70, screen.profile().scale), 0) << "the opaque colour alone";
    // At the top edge the bar is transparent: nothing is blurred, the content below shows as it is.
    objc::send(content->scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, top));
    screen.layout();
    ASSERT_TRUE(objc::send(nav->navigationBar(), UINavigationBar::sel::_usesTransparentBackground));
    EXPECT_EQ(CGFloat(objc::send(background->layer(), CALayer::sel::_backdropBlurRadius)), 0);
}

// A transparent bar draws nothing: its background's layer holds no contents (no bitmap the size of
// the bar is made for it), and gets its drawing back when the bar turns to the material and loses it
// again at the edge.
TEST(BarMaterialOff, ATransparentBackgroundHoldsNoBitmap) {
    host::ScreenHarness screen(bars_test::device("iPhone 14"));
    Ref<BarsScrollVC> content = BarsScrollVC::make(3000);
    Ref<UINavigationController> nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController,
                                                 static_cast<UIViewController*>(content.get()));
    screen.showViewController(nav);
    screen.layout();
    UIView* background = nav->navigationBar()->subviewsValue().front().get();
    ASSERT_TRUE(objc::send(nav->navigationBar(), UINavigationBar::sel::_usesTransparentBackground));
    EXPECT_FALSE(objc::send(background->layer(), CALayer::sel::contents)) << "at the edge";
    CGFloat top = content->scrollView()->contentOffset().y;
    objc::send(content->scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, top + 300));
    screen.layout();
    ASSERT_FALSE(objc::send(nav->navigationBar(), UINavigationBar::sel::_usesTransparentBackground));
    EXPECT_TRUE(objc::send(background->layer(), CALayer::sel::contents)) << "scrolled: the material's drawing";
    objc::send(content->scrollView(), UIScrollView::sel::setContentOffset, CGPointMake(0, top));
    screen.layout();
    EXPECT_FALSE(objc::send(background->layer(), CALayer::sel::contents)) << "back at the edge";
    // The content under the bar shows as it is.
    Ref<UIView> marker = UIView::alloc()->initWithFrame(CGRectMake(250, -200, 80, 400));
    marker->setBackgroundColor(UIColor::redColor());
    content->scrollView()->addSubview(marker);
    screen.layout();
    Ref<CGImage> shot = screen.render();
    CGFloat scale = screen.profile().scale;
    CGRect frame = bars_test::windowFrame(nav->navigationBar());
    CGPixelRGBA under = CGImageGetPixelRGBA(shot, size_t(290 * scale), size_t((frame.origin.y + frame.size.height / 2) * scale));
    EXPECT_EQ(under.r, 255);
    EXPECT_EQ(under.g, 0);
}

}  // namespace
