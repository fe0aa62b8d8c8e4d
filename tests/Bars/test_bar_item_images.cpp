// The images of bar button items: the symbols the bars' items show, the landscape image and its
// insets in compact height, image insets, and background images for every style.
#include "BarsTestSupport.h"

#include "support/TestNames.h"

namespace {

// `what` is at once the name looked up and the symbolName the image must report, so one more row
// covers one more symbol.
struct SymbolCase {
    const char* what;
};

// Symbols that bar items, tab items, menus and pickers show (each our own drawing).
const SymbolCase kSymbols[] = {
    {"newspaper"}, {"envelope"}, {"bubble.left"}, {"exclamationmark.triangle"}, {"trash.fill"}, {"trash.slash.fill"},
    {"globe"}, {"chevron.left.2"}, {"paperplane"}, {"list.number"}, {"text.aligncenter"}, {"camera"}, {"square.and.pencil"},
    {"0.circle"}, {"9.circle"}, {"flame"}, {"flame.fill"}, {"drop.triangle.fill"}, {"bolt.slash.circle.fill"}, {"hare"},
    {"tortoise.fill"}, {"ant.circle"}, {"leaf"}, {"leaf.arrow.triangle.circlepath"},
};

class BarSymbols : public ::testing::TestWithParam<SymbolCase> {};

// A name with no image ends its case at the ASSERT, before the null reference is used.
TEST_P(BarSymbols, AreTemplatesWithInk) {
    Ref<NSString> name = NSStr(GetParam().what);
    Ref<UIImage> image = UIImage::systemImageNamed(name);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->symbolName(), GetParam().what);
    EXPECT_EQ(image->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    Ref<CGImage> cg = image->CGImage();
    // Any alpha above 0 counts as ink, so faint edges do too. Both bounds below are strict: a 20
    // by 20 bitmap passes with 21 to 399 inked pixels, so a blank image, one full row and a solid
    // block all fail.
    size_t inked = 0;
    for (size_t y = 0; y < CGImageGetHeight(cg); ++y)
        for (size_t x = 0; x < CGImageGetWidth(cg); ++x) inked += CGImageGetPixelRGBA(cg, x, y).a > 0;
    EXPECT_GT(inked, CGImageGetWidth(cg)) << "something is drawn";
    EXPECT_LT(inked, CGImageGetWidth(cg) * CGImageGetHeight(cg)) << "not a filled square";
}

INSTANTIATE_TEST_SUITE_P(Table, BarSymbols, ::testing::ValuesIn(kSymbols), test_support::NameFromWhat());

// "10.circle" is a near miss of the "0.circle" in the table: part of a name must not match, and an
// unknown name gives null instead of a substitute image.
TEST(BarSymbolNames, UnknownNamesHaveNoImage) {
    EXPECT_FALSE(UIImage::systemImageNamed("10.circle"_ns));
    EXPECT_FALSE(UIImage::systemImageNamed("no.such.symbol"_ns));
}

// A toolbar of one item, shown in a navigation controller on a phone.
struct ItemInToolbar {
    // Declared first, so it is built before the controllers and destroyed after them.
    host::ScreenHarness screen{bars_test::device("iPhone 14")};
    Ref<UIViewController> content = UIViewController::new_();
    Ref<UINavigationController> nav;
    // The items are set on the content controller before the navigation controller takes it as its
    // root. A navigation controller's toolbar starts hidden, so it is unhidden before the screen
    // shows it and button() looks for a view.
    explicit ItemInToolbar(UIBarButtonItem* item) {
        Ref<NSArray> items = NSArray::of(Ref<UIBarButtonItem>(item));
        objc::send(content.get(), UIViewController::sel::setToolbarItems, items.get());
        nav = objc::init(UINavigationController::alloc(), UINavigationController::sel::initWithRootViewController, content.get());
        nav->setToolbarHidden(false);
        screen.showViewController(nav);
    }
    // Fetched from the toolbar on each call and not kept, so after the screen turns the tests read
    // the view that is there then.
    UIButton* button() { return objc::dyn<UIButton>(nav->toolbar()->itemViewsValue().at(0).get()); }
    std::string shownSymbol() {
        Ref<UIImage> image = button()->imageForState(UIControlStateNormal);
        return image ? image->symbolName() : "none";
    }
    UIEdgeInsets insets() { return objc::send(button(), UIButton::sel::imageEdgeInsets); }
};

TEST(BarItemImages, TheLandscapeImageAndItsInsetsShowInCompactHeight) {
    Ref<UIImage> portrait = UIImage::systemImageNamed("trash.fill"_ns), landscape = UIImage::systemImageNamed("trash.slash.fill"_ns);
    Ref<UIBarButtonItem> item = objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithImage_landscapeImagePhone_style_target_action,
                                           portrait.get(), landscape.get(),
                                           long(UIBarButtonItemStylePlain), static_cast<id>(nullptr), static_cast<SEL>(nullptr));
    objc::send(item.get(), UIBarItem::sel::setImageInsets, UIEdgeInsets{-5, -5, 0, 0});
    // Edges run top, left, bottom, right. These values differ from the portrait ones in sign and
    // size, so a mix-up of the two sets can't pass.
    objc::send(item.get(), UIBarItem::sel::setLandscapeImagePhoneInsets, UIEdgeInsets{2, 2, 0, 0});
    ItemInToolbar t(item.get());
    EXPECT_EQ(t.shownSymbol(), "trash.fill");
    EXPECT_TRUE(t.insets() == (UIEdgeInsets{-5, -5, 0, 0}));
    // A bar item's insets are an inset or outset of each edge of its image: outset by 5 points at the
    // top and the left, the image's rectangle is 5 points wider and taller than the image.
    t.button()->layoutIfNeeded();
    CGSize natural = portrait->size(), shown = t.button()->imageView()->frame().size;
    EXPECT_EQ(shown, CGSizeMake(natural.width + 5, natural.height + 5));
    // Setting the orientation comes first and the layout pass second; the button is read only
    // after both, when the compact height has taken effect.
    t.screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    t.screen.layout();
    EXPECT_EQ(t.shownSymbol(), "trash.slash.fill");
    EXPECT_TRUE(t.insets() == (UIEdgeInsets{2, 2, 0, 0}));
}

TEST(BarItemImages, WithoutALandscapeImageTheImageStaysOnItsSide) {
    Ref<UIImage> globe = UIImage::systemImageNamed("globe"_ns);
    Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithImage(globe, UIBarButtonItemStylePlain, nullptr, nullptr);
    ItemInToolbar t(item.get());
    t.screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    t.screen.layout();
    // With no landscape image to switch to, the ordinary image must remain, and the insets stay
    // zero because none were set.
    EXPECT_EQ(t.shownSymbol(), "globe");
    EXPECT_TRUE(t.insets() == UIEdgeInsetsZero);
}

TEST(BarItemImages, SystemItemsWithArtworkShowTheirGlyphs) {
    for (auto [system, symbol] : {std::pair{UIBarButtonSystemItemCamera, "camera"}, std::pair{UIBarButtonSystemItemCompose, "square.and.pencil"}}) {
        Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithSystemItem(system, nullptr, nullptr);
        EXPECT_FALSE(item->title());
        EXPECT_EQ(item->image()->symbolName(), symbol);
    }
}

struct BackgroundCase {
    const char* what;
    // Which setters the test calls: the item's without a style, the item's for the Done style, and
    // the appearance proxy's without a style.
    bool anyStyle, ownStyle, proxyAnyStyle;
    const char* shown;     // which image the item's button shows
    // Differs from `shown` in the proxy row alone: the button draws the proxy's image while the
    // item still answers that it has none.
    const char* answered;  // what the item answers for its own style (the capture reads that)
};

const BackgroundCase kBackgroundCases[] = {
    {"for every style", true, false, false, "any", "any"},
    {"the item's style wins", true, true, false, "own", "own"},
    {"the proxy's for every style", false, false, true, "proxy", "none"},
    {"the item's own over the proxy's", true, false, true, "any", "any"},
    {"none", false, false, false, "none", "none"},
};

class BarItemBackgrounds : public ::testing::TestWithParam<BackgroundCase> {};

// Sets up to three distinct images, asks the item what it holds, then asks the button what it
// shows, upright and on its side. The proxy's image is recorded before the item is made.
TEST_P(BarItemBackgrounds, ByStateStyleAndMetrics) {
    const BackgroundCase& c = GetParam();
    Ref<UIImage> any = UIImage::systemImageNamed("plus"_ns), own = UIImage::systemImageNamed("minus"_ns), proxied = UIImage::systemImageNamed("xmark"_ns);
    Ref<NSObject> proxy = UIAppearance::appearance(UIBarButtonItem::class_());
    auto normal = static_cast<unsigned long>(UIControlStateNormal);
    if (c.proxyAnyStyle) objc::send(proxy.get(), UIBarButtonItem::sel::setBackgroundImage_forState_barMetrics, proxied.get(), normal, long(UIBarMetricsDefault));
    Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithTitle("Item"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
    if (c.anyStyle) objc::send(item.get(), UIBarButtonItem::sel::setBackgroundImage_forState_barMetrics, any.get(), normal, long(UIBarMetricsDefault));
    if (c.ownStyle) item->setBackgroundImage(own, UIControlStateNormal, UIBarButtonItemStyleDone, UIBarMetricsDefault);
    // The getter without a style sees only what the setter without a style stored; neither the
    // Done image nor the proxy's may turn up here.
    Ref<UIImage> stored = objc::send(item.get(), UIBarButtonItem::sel::backgroundImageForState_barMetrics, normal, long(UIBarMetricsDefault));
    EXPECT_EQ(bool(stored), c.anyStyle);
    // Tells the images apart by comparing references; "?" marks an image that is none of the
    // three, so a failure shows it as such.
    auto nameOf = [&](const Ref<UIImage>& i) -> std::string {
        return !i ? "none" : i == any ? "any" : i == own ? "own" : i == proxied ? "proxy" : "?";
    };
    // Asked for the Done style, the item prefers that style's image and falls back to the one for
    // every style: the first row answers "any", the second "own".
    Ref<UIImage> answered = objc::send(item.get(), UIBarButtonItem::sel::backgroundImageForState_style_barMetrics, normal,
                                       long(UIBarButtonItemStyleDone), long(UIBarMetricsDefault));
    EXPECT_EQ(nameOf(answered), c.answered);
    // The item itself doesn't fall back from compact to default metrics; the button on its side
    // does, as checked further down.
    Ref<UIImage> otherMetrics = objc::send(item.get(), UIBarButtonItem::sel::backgroundImageForState_style_barMetrics, normal,
                                           long(UIBarButtonItemStyleDone), long(UIBarMetricsCompact));
    EXPECT_FALSE(otherMetrics) << "an image set for the default metrics answered for compact ones";
    ItemInToolbar t(item.get());
    Ref<UIImage> shown = objc::send(t.button(), UIButton::sel::backgroundImageForState, normal);
    std::string name = nameOf(shown);
    // On a phone on its side, with no image given for the compact metrics, the default metrics' shows.
    t.screen.scene()->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    t.screen.layout();
    Ref<UIImage> shownOnItsSide = objc::send(t.button(), UIButton::sel::backgroundImageForState, normal);
    std::string sideName = nameOf(shownOnItsSide);
    // The proxy outlives this test, so its image is cleared for the same state and metrics before
    // the next case runs. The names to compare were taken before this.
    objc::send(proxy.get(), UIBarButtonItem::sel::setBackgroundImage_forState_barMetrics, static_cast<UIImage*>(nullptr), normal,
               long(UIBarMetricsDefault));
    EXPECT_EQ(name, c.shown);
    EXPECT_EQ(sideName, c.shown) << "on its side";
}

INSTANTIATE_TEST_SUITE_P(Table, BarItemBackgrounds, ::testing::ValuesIn(kBackgroundCases), test_support::NameFromWhat());

}  // namespace
