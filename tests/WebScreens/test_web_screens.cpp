// The catalogue's web and Safari screens opened from the menu: each web screen's view is its web
// view, showing the bundled page its class names (the HTML file before the archive, the archive's
// bytes with its own address as base, nothing for a name the bundle lacks) or requesting the remote
// page; the Safari screen presents the Safari view in its settings and tints, and closing it pops the
// screen (or leaves it where it is the root or in no navigation).
#include "support/CatalogueScreens.h"

#include <cmath>
#include <filesystem>

#include "CoreGraphics/CGImage.h"
#include "Host/ScreenFinder.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationItem.h"
#include "Web/SafariViewController.h"
#include "Web/WebViewController.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

using namespace test_support;
using WS = WKWebView::sel;
using SFS = SFSafariViewController::sel;

// Screens whose page names what the bundle does not hold, or no address at all.
class KZTMissingPageWebScreen : public WebViewController {
    OBJC_CLASS(KZTMissingPageWebScreen, WebViewController)
};
class KZTBadAddressWebScreen : public WebViewController {
    OBJC_CLASS(KZTBadAddressWebScreen, WebViewController)
};
struct KZTMissingPageWebScreen::Impl {
    static Ref<NSString> url(KZTMissingPageWebScreen*) { return "no_such_page"_ns; }
};
struct KZTBadAddressWebScreen::Impl {
    static Ref<NSString> url(KZTBadAddressWebScreen*) { return "bad address %zz"_ns; }
};
OBJC_IMPLEMENTATION(KZTMissingPageWebScreen) {
    objc::methods(cls, {objc::method<&KZTMissingPageWebScreen::Impl::url>(WebViewController::sel::url)});
}
OBJC_IMPLEMENTATION(KZTBadAddressWebScreen) {
    objc::methods(cls, {objc::method<&KZTBadAddressWebScreen::Impl::url>(WebViewController::sel::url)});
}

namespace {

const char* kScreensDevice = "iPhone SE (3rd generation)";

// Every load message a web view is sent while the recorder lives: "request <address> <policy>
// <time-out>", "file <address> <read access>", "data <MIME type> <encoding> <base> whole file" (or
// "part" when the bytes are not the base file's). The
// file and data loads go on to the web view; a request stops here (the tests reach no network).
struct LoadRecorder {
    std::vector<std::string> loads;
    test_support::Replacement<Ref<WKNavigation>(NSURLRequest*)> request{
        WKWebView::class_(), WS::loadRequest, [this](WKWebView*, NSURLRequest* r) -> Ref<WKNavigation> {
            loads.push_back("request " + r->URL()->absoluteString()->utf8() + " " + std::to_string(r->cachePolicy()) + " " +
                            std::to_string(long(r->timeoutInterval())));
            return WKNavigation::new_();
        }};
    test_support::Replacement<Ref<WKNavigation>(NSURL*, NSURL*)> file{
        WKWebView::class_(), WS::loadFileURL_allowingReadAccessToURL,
        [this](WKWebView* web, NSURL* url, NSURL* access) -> Ref<WKNavigation> {
            loads.push_back("file " + url->path()->utf8() + " " + access->path()->utf8());
            return file.prev()(web, WS::loadFileURL_allowingReadAccessToURL, url, access);
        }};
    test_support::Replacement<Ref<WKNavigation>(NSData*, NSString*, NSString*, NSURL*)> data{
        WKWebView::class_(), WS::loadData_MIMEType_characterEncodingName_baseURL,
        [this](WKWebView* web, NSData* bytes, NSString* type, NSString* encoding, NSURL* base) -> Ref<WKNavigation> {
            std::string where = base ? base->path()->utf8() : "nil";
            std::error_code e;
            bool whole = bytes && base && bytes->length() == std::filesystem::file_size(where, e);
            loads.push_back("data " + type->utf8() + " " + encoding->utf8() + " " + where + (whole ? " whole file" : " part"));
            return data.prev()(web, WS::loadData_MIMEType_characterEncodingName_baseURL, bytes, type, encoding, base);
        }};
};

// Opens the menu item as a user does (its row tapped, scrolled to first) on the catalogue.
Ref<UIViewController> openFromMenu(ShownCatalogue& shown, const std::string& title) {
    host::TapResult r = host::tapElementScrolling(host::ElementQuery::withLabel(title));
    EXPECT_TRUE(r.error.empty()) << r.error;
    shown.harness.layout();
    return shown.topOfMenuNavigation();
}

CGPixelRGBA pixelAt(ShownCatalogue& shown, CGFloat x, CGFloat y) {
    Ref<CGImage> image = shown.harness.render();
    CGFloat k = shown.harness.profile().scale;
    return CGImageGetPixelRGBA(image, size_t(std::floor(x * k)), size_t(std::floor(y * k)));
}

// Web view screens ----------------------------------------------------------------------------------

struct PageScreenCase {
    const char* what;
    const char* item;
    const char* className;
    const char* load;  // the load the screen makes, with "%B" for the bundle folder
    std::function<void(ShownCatalogue&, WKWebView*)> check;
};

std::string expand(std::string text) {
    for (size_t at; (at = text.find("%B")) != std::string::npos;) text.replace(at, 2, KZT_APP_BUNDLE);
    return text;
}

const PageScreenCase kPageScreens[] = {
    {"script page", "Web View with javascript", "WebViewWithJavaScriptViewController",
     "file %B/javascript_content.html %B",
     [](ShownCatalogue&, WKWebView* web) { EXPECT_GT(web->scrollView()->contentSize().height, 150); }},
    {"loader page from its archive", "Web View with infinite loader animation", "WebViewWithInfiniteLoaderAnimation",
     "data application/x-webarchive UTF-8 %B/loading_animation.webarchive whole file",
     [](ShownCatalogue&, WKWebView* web) { EXPECT_EQ(web->title()->utf8(), "Loading"); }},
    {"page without scrolling, its HTML before its archive", "Web View without scrolling", "WebViewWithoutScrolling",
     "file %B/no_scroll.html %B",
     [](ShownCatalogue&, WKWebView* web) {
         UIScrollView* scroll = web->scrollView();
         UIEdgeInsets insets = scroll->adjustedContentInset();
         EXPECT_LE(scroll->contentSize().height, web->bounds().size.height - insets.top - insets.bottom);
         EXPECT_LE(scroll->contentSize().width, web->bounds().size.width);
     }},
    {"long article", "Web View with full page content", "WebViewWithFullPageContent",
     "file %B/wikipediatestautomation.html %B",
     [](ShownCatalogue&, WKWebView* web) {
         EXPECT_GT(web->scrollView()->contentSize().height, 5 * web->bounds().size.height);
     }},
    {"page with a pinned header", "Web View with pinned header", "WebViewWithPinnedHeader",
     "file %B/uniqlofaqprivacy.html %B",
     [](ShownCatalogue& shown, WKWebView* web) {
         UIScrollView* scroll = web->scrollView();
         ASSERT_GT(scroll->contentSize().height, 2 * web->bounds().size.height);
         scroll->setContentOffset(CGPointMake(0, 900));
         shown.harness.layout();
         // Below the navigation bar, the header is drawn still, in its red.
         CGRect top = web->convertRectToView(CGRectMake(0, scroll->adjustedContentInset().top, 10, 10), nullptr);
         CGPixelRGBA p = pixelAt(shown, top.origin.x + 4, top.origin.y + 4);
         EXPECT_TRUE(std::abs(p.r - 208) < 20 && p.g < 20 && p.b < 20) << int(p.r) << "," << int(p.g) << "," << int(p.b);
     }},
};

class WebPageScreens : public CatalogueTest, public ::testing::WithParamInterface<PageScreenCase> {};

TEST_P(WebPageScreens, OpenFromTheMenuAndShowTheirBundledPage) {
    const PageScreenCase& c = GetParam();
    ShownCatalogue shown(kScreensDevice);
    LoadRecorder recorder;
    Ref<UIViewController> screen = openFromMenu(shown, c.item);
    ASSERT_STREQ(objc::class_getName(objc::object_getClass(screen.get())), c.className);
    auto* webScreen = objc::dyn<WebViewController>(screen.get());
    ASSERT_TRUE(webScreen);
    EXPECT_EQ(screen->navigationItem()->title()->utf8(), c.item) << "the menu's title stays";
    // The web view is the screen's view itself: nothing lies between the screen's bounds and it.
    WKWebView* web = webScreen->webView();
    EXPECT_EQ(static_cast<UIView*>(web), screen->view());
    EXPECT_EQ(webScreen->webView(), web) << "made once";
    EXPECT_EQ(recorder.loads, std::vector<std::string>{expand(c.load)});
    ASSERT_TRUE(shown.harness.runUntil([&] { return !web->isLoading(); }, 10));
    shown.harness.layout();
    c.check(shown, web);
}

INSTANTIATE_TEST_SUITE_P(Table, WebPageScreens, ::testing::ValuesIn(kPageScreens), test_support::NameFromWhat());

TEST_F(CatalogueTest, TheWebViewScreenRequestsItsRemotePageAlone) {
    ShownCatalogue shown(kScreensDevice);
    LoadRecorder recorder;
    Ref<UIViewController> screen = openFromMenu(shown, "Web View");
    ASSERT_STREQ(objc::class_getName(objc::object_getClass(screen.get())), "WebViewController");
    EXPECT_EQ(screen->view(), static_cast<UIView*>(objc::dyn<WebViewController>(screen.get())->webView()));
    // The protocol's cache policy (0) and 60 seconds; no bundle page is looked at.
    EXPECT_EQ(recorder.loads, std::vector<std::string>{"request https://example.com 0 60"});
}

struct EmptyScreenCase {
    const char* what;
    Class (*cls)();
};
const EmptyScreenCase kEmptyScreens[] = {
    {"name the bundle lacks", [] { return KZTMissingPageWebScreen::class_(); }},
    {"text that is no address", [] { return KZTBadAddressWebScreen::class_(); }},
};

class EmptyWebScreens : public CatalogueTest, public ::testing::WithParamInterface<EmptyScreenCase> {};

TEST_P(EmptyWebScreens, ShowAnEmptyWebViewAndNothingFails) {
    ShownCatalogue shown(kScreensDevice);
    LoadRecorder recorder;
    Ref<NSObject> made = objc::send(objc::send(GetParam().cls(), NSObject::sel::alloc), NSObject::sel::init);
    Ref<UIViewController> screen = objc::ref_cast<UIViewController>(made);
    shown.menuNavigation()->pushViewController(screen.get(), false);
    shown.harness.layout();
    auto* web = objc::dyn<WKWebView>(screen->view());
    ASSERT_TRUE(web);
    EXPECT_EQ(recorder.loads, std::vector<std::string>{});
    EXPECT_FALSE(web->isLoading());
    EXPECT_FALSE(web->URL());
    EXPECT_EQ(web->scrollView()->contentSize().height, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyWebScreens, ::testing::ValuesIn(kEmptyScreens), test_support::NameFromWhat());

// Safari ----------------------------------------------------------------------------------------------

// The Safari view the screen presented.
SFSafariViewController* presentedSafari(UIViewController* screen) {
    return objc::dyn<SFSafariViewController>(screen->presentedViewController());
}

bool sameColor(UIColor* a, UIColor* b) { return a && b && a->isEqual(b); }

TEST_F(CatalogueTest, TheSafariScreenPresentsTheSafariViewInItsSettings) {
    ShownCatalogue shown(kScreensDevice);
    Ref<UIViewController> screen = openFromMenu(shown, "Safari View Controller");
    ASSERT_TRUE(objc::dyn<SafariViewController>(screen.get()));
    EXPECT_EQ(screen->navigationItem()->title()->utf8(), "Safari View Controller");
    EXPECT_TRUE(screen->conformsToProtocol(SFSafariViewControllerDelegateProtocol()));
    SFSafariViewController* safari = presentedSafari(screen.get());
    ASSERT_TRUE(safari) << "presented as the view loaded, not animated";
    Ref<NSURL> initial = objc::send(safari, SFS::initialURL);
    EXPECT_EQ(initial->absoluteString()->utf8(), SafariViewController::ExampleAddress);
    Ref<NSURL> once = SafariViewController::exampleURL(), again = SafariViewController::exampleURL();
    EXPECT_EQ(once.get(), again.get()) << "made once";
    EXPECT_FALSE(safari->configuration()->barCollapsingEnabled());
    EXPECT_FALSE(safari->configuration()->entersReaderIfAvailable());
    Ref<UIColor> bar = objc::send(safari, SFS::preferredBarTintColor);
    Ref<UIColor> control = objc::send(safari, SFS::preferredControlTintColor);
    Ref<UIColor> red = UIColor::systemRedColor(), yellow = UIColor::systemYellowColor();
    EXPECT_TRUE(sameColor(bar, red));
    EXPECT_TRUE(sameColor(control, yellow));
    EXPECT_EQ(long(objc::send(safari, SFS::dismissButtonStyle)), long(SFSafariViewControllerDismissButtonStyleClose));
    Ref<NSObject> delegate = objc::send(safari, SFS::delegate);
    EXPECT_EQ(delegate.get(), static_cast<NSObject*>(screen.get()));
    // The close button reads as one, and the bar is drawn in system red.
    auto* button = objc::dyn<UIButton>(objc::send(safari, SFS::_dismissButton));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(UIControlStateNormal)->utf8(), "Close");
    UIView* topBar = objc::send(safari, SFS::_topBar);
    CGRect b = topBar->convertRectToView(topBar->bounds(), nullptr);
    CGPixelRGBA drawn = pixelAt(shown, b.origin.x + b.size.width - 4, b.origin.y + b.size.height - 4);
    EXPECT_TRUE(std::abs(drawn.r - 255) < 40 && std::abs(drawn.g - 59) < 40 && std::abs(drawn.b - 48) < 40)
        << int(drawn.r) << "," << int(drawn.g) << "," << int(drawn.b);
    // The bars never collapse, however far the page is scrolled.
    safari->view();
    WKWebView* web = objc::send(safari, SFS::_webView);
    web->scrollView()->setContentOffset(CGPointMake(0, 600));
    shown.harness.layout();
    EXPECT_FALSE(objc::send(safari, SFS::_barsCollapsed));
}

TEST_F(CatalogueTest, ClosingTheSafariViewPopsTheScreenBackToTheMenu) {
    ShownCatalogue shown(kScreensDevice);
    Ref<UIViewController> screen = openFromMenu(shown, "Safari View Controller");
    ASSERT_TRUE(presentedSafari(screen.get()));
    ASSERT_TRUE(shown.harness.tap(host::ElementQuery::withLabel("Close")));
    shown.harness.runUntil([&] { return shown.topOfMenuNavigation() != screen; }, 2);
    EXPECT_FALSE(screen->presentedViewController());
    Ref<UIViewController> top = shown.topOfMenuNavigation();
    Ref<MainMenuViewController> menu = shown.menu();
    EXPECT_EQ(top.get(), static_cast<UIViewController*>(menu.get()));
}

TEST_F(CatalogueTest, InRegularWidthTheSafariScreenIsTheDetailsRootAndStaysWhenClosed) {
    ShownCatalogue shown("iPad Pro (11-inch) (4th generation)");
    host::TapResult r = host::tapElementScrolling(host::ElementQuery::withLabel("Safari View Controller"));
    ASSERT_TRUE(r.error.empty()) << r.error;
    shown.harness.layout();
    auto* detail = objc::dyn<UINavigationController>(shown.split->viewControllerForColumn(UISplitViewControllerColumnSecondary));
    ASSERT_TRUE(detail);
    Ref<NSArray> stack = detail->viewControllers();
    ASSERT_EQ(stack->count(), 1u);
    Ref<SafariViewController> screen(objc::dyn<SafariViewController>(stack->items()[0].get()));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(presentedSafari(screen.get()));
    std::string error;
    ASSERT_TRUE(shown.harness.tap(host::ElementQuery::withLabel("Close"), &error)) << error;
    shown.harness.runUntil([&] { return !screen->presentedViewController(); }, 2);
    EXPECT_FALSE(screen->presentedViewController());
    // Nothing to pop to: the empty screen stays as the detail.
    stack = detail->viewControllers();
    ASSERT_EQ(stack->count(), 1u);
    EXPECT_EQ(stack->items()[0].get(), static_cast<NSObject*>(screen.get()));
}

}  // namespace
