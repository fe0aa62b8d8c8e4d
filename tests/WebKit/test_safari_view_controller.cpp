// The Safari view controller presented on a screen: its bars in the preferred tints, the dismiss
// button's title by style, bar collapsing (on and off), the close button dismissing the controller
// before the delegate hears of it, and the whole screen covered when no style is asked for.
#include "CoreGraphics/CGGeometry+Functions.h"
#include "SafariServices/SFSafariViewController.h"
#include "WebKitTestSupport.h"
#include "support/TestNames.h"

using namespace webkit_test;

// A presenting screen that records what the Safari delegate sends, with whether the Safari view
// controller was still presented then.
class KZTSafariHost : public UIViewController {
    OBJC_CLASS(KZTSafariHost, UIViewController)
public:
    // One entry for each message received, in order, so a message sent twice shows up as a longer
    // list.
    std::vector<std::string> heard;
};

struct KZTSafariHost::Impl {
    // Whether the controller is still presented has to be read inside the callback; once the test
    // resumes, both orders would look alike.
    static void safariViewControllerDidFinish(KZTSafariHost* self, SFSafariViewController*) {
        self->heard.push_back(self->presentedViewController() ? "finish while presented" : "finish after dismissal");
    }
};
OBJC_IMPLEMENTATION(KZTSafariHost) {
    // Ties the function to the delegate protocol's selector, which is how the Safari controller's
    // message reaches it.
    objc::methods(cls, {objc::method<&Impl::safariViewControllerDidFinish>(
                           SFSafariViewControllerDelegate::sel::safariViewControllerDidFinish)});
}

namespace {

using SFS = SFSafariViewController::sel;

// Builds a finished scene: a long local page in a Safari controller, presented without animation
// over a host that is already on screen. Members are destroyed in reverse order, so scratch,
// declared first, removes the page's folder after the controllers and the harness are gone.
struct SafariScreen {
    Scratch scratch;
    host::ScreenHarness harness;
    Ref<KZTSafariHost> host = KZTSafariHost::new_();
    Ref<SFSafariViewController> safari;

    explicit SafariScreen(bool collapsing, long style = SFSafariViewControllerDismissButtonStyleClose,
                          long presentation = UIModalPresentationAutomatic, const char* device = "iPhone SE (3rd generation)")
        : harness(*host::knownDeviceProfile(device)) {
        std::string rows;
        // Forty rows of 80 points give at least 3200 points of page, enough for the height check
        // of 2000 and for scrolling to 600.
        for (int i = 0; i < 40; ++i) rows += "<p style='height:80px;background:#eeeeee'>row</p>";
        scratch.write("page.html", "<html><body>" + rows + "</body></html>");
        Ref<SFSafariViewControllerConfiguration> configuration = SFSafariViewControllerConfiguration::new_();
        // This has to come before the controller is made, since the controller keeps its own copy
        // and later changes to this object do not reach it.
        configuration->setBarCollapsingEnabled(collapsing);
        safari = SFSafariViewController::controller(scratch.url("page.html"), configuration);
        safari->setPreferredBarTintColor(UIColor::systemRedColor());
        safari->setPreferredControlTintColor(UIColor::systemYellowColor());
        safari->setDismissButtonStyle(style);
        safari->setDelegate(host.get());
        safari->setModalPresentationStyle(presentation);
        // The host goes on screen first, so that it has a window to present from.
        harness.showViewController(host);
        host->presentViewController(safari.get(), false);
        harness.layout();
        // The wait ends when the web view stops loading, or after 5 seconds.
        harness.runUntil([&] { return !objc::send(safari.get(), SFS::_webView)->isLoading(); }, 5);
    }
    UIView* topBar() { return objc::send(safari.get(), SFS::_topBar); }
    WKWebView* web() { return objc::send(safari.get(), SFS::_webView); }
    CGPixelRGBA pixel(CGFloat x, CGFloat y) {
        // Each call renders the whole screen again, so code that samples many points should render
        // once and read from that image.
        Ref<CGImage> image = harness.render();
        return CGImageGetPixelRGBA(image, size_t(x * harness.profile().scale), size_t(y * harness.profile().scale));
    }
};

TEST(SafariViewController, ShowsThePageBetweenBarsInThePreferredTints) {
    SafariScreen s(false);
    ASSERT_EQ(s.host->presentedViewController(), s.safari.get());
    EXPECT_EQ(objc::send(s.safari.get(), SFS::initialURL)->absoluteString()->utf8(),
              s.scratch.url("page.html")->absoluteString()->utf8());
    EXPECT_GT(s.web()->scrollView()->contentSize().height, 2000);

    // The bar: system red, with the close button in system yellow.
    CGRect bar = s.topBar()->convertRectToView(s.topBar()->bounds(), nullptr);
    // Converting to a null view gives window coordinates, which pixel() takes as screen points.
    // The sample is 4 points in from the bar's bottom right corner.
    CGPixelRGBA red = s.pixel(bar.size.width - 4, bar.origin.y + bar.size.height - 4);
    EXPECT_TRUE(near(red, 255, 59, 48, 40)) << describe(red);
    auto* button = objc::dyn<UIButton>(objc::send(s.safari.get(), SFS::_dismissButton));
    // The cast gives null when the view is not a button, so the test stops before using it.
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(UIControlStateNormal)->utf8(), "Close");
    CGRect b = button->convertRectToView(button->bounds(), nullptr);
    int yellow = 0;
    Ref<CGImage> image = s.harness.render();
    CGFloat k = s.harness.profile().scale;
    // At 2x, a step of half a point moves one pixel, so the loops visit the button's area pixel by
    // pixel.
    for (CGFloat y = b.origin.y; y < b.origin.y + b.size.height; y += 0.5)
        for (CGFloat x = b.origin.x; x < b.origin.x + b.size.width; x += 0.5) {
            CGPixelRGBA p = CGImageGetPixelRGBA(image, size_t(x * k), size_t(y * k));
            // The thresholds let in the softened edges of yellow letters but keep out the bar: its
            // red has a green value near 59, far below 160. Asking for more than 10 such pixels
            // rules out a stray match.
            if (p.r > 200 && p.g > 160 && p.b < 80) ++yellow;
        }
    EXPECT_GT(yellow, 10);
}

struct StyleCase {
    const char* what;
    long style;
    const char* title;
};
// The numbers are the raw values of the dismiss button styles, so the table also pins which value
// gives which title.
const StyleCase kStyles[] = {{"done", 0, "Done"}, {"close", 1, "Close"}, {"cancel", 2, "Cancel"}};
class SafariDismissButton : public ::testing::TestWithParam<StyleCase> {};
TEST_P(SafariDismissButton, ReadsAsItsStyle) {
    SafariScreen s(true, GetParam().style);
    auto* button = objc::dyn<UIButton>(objc::send(s.safari.get(), SFS::_dismissButton));
    EXPECT_EQ(button->titleForState(UIControlStateNormal)->utf8(), GetParam().title);
    EXPECT_EQ(objc::send(s.safari.get(), SFS::dismissButtonStyle), GetParam().style);
}
INSTANTIATE_TEST_SUITE_P(Table, SafariDismissButton, ::testing::ValuesIn(kStyles), test_support::NameFromWhat());

// Presented in the automatic style the Safari view covers the screen, its bar reaching up under the
// status bar; a sheet asked for by name is a sheet.
struct PresentationCase {
    // style is what the test asks for and resolved is what the presentation controller should
    // report; they differ for the automatic row.
    const char* what;
    long style;
    long resolved;
};
const PresentationCase kPresentations[] = {
    {"automatic covers the screen", UIModalPresentationAutomatic, UIModalPresentationFullScreen},
    {"a page sheet asked for stays a sheet", UIModalPresentationPageSheet, UIModalPresentationPageSheet},
};
class SafariPresentation : public ::testing::TestWithParam<PresentationCase> {};
TEST_P(SafariPresentation, TakesTheScreenUnlessASheetIsAskedFor) {
    const PresentationCase& c = GetParam();
    SafariScreen s(false, SFSafariViewControllerDismissButtonStyleClose, c.style, "iPhone 14");
    s.harness.runFor(0.5);
    Ref<UIPresentationController> pc = objc::send(s.safari.get(), UIViewController::sel::presentationController);
    EXPECT_EQ(objc::send(pc.get(), UIPresentationController::sel::presentationStyle), c.resolved);
    UIView* view = s.safari->view();
    CGRect shown = view->convertRectToView(view->bounds(), nullptr);
    CGRect screen = view->window()->bounds();
    bool full = c.resolved == UIModalPresentationFullScreen;
    // Comparing two booleans tests both directions: the full screen row needs equal rectangles,
    // and the sheet row needs them to differ.
    EXPECT_EQ(CGRectEqualToRect(shown, screen), full) << shown.origin.y << " " << shown.size.height;
    // Under the status bar: the bar's red when it covers the screen, the dimmed screen behind a sheet.
    CGPixelRGBA top = s.pixel(screen.size.width / 2, 20);
    // The same two-way check by colour: 20 points down lies within the status area of this device,
    // so red there means the bar reaches under it.
    EXPECT_EQ(near(top, 255, 59, 48, 40), full) << describe(top);
}
INSTANTIATE_TEST_SUITE_P(Table, SafariPresentation, ::testing::ValuesIn(kPresentations), test_support::NameFromWhat());

TEST(SafariViewController, BarsCollapseOnScrollOnlyWhenCollapsingIsOn) {
    for (bool collapsing : {true, false}) {
        SafariScreen s(collapsing);
        // Measured before any scrolling, as the reference for both later comparisons. Each setting
        // gets a fresh screen, so no collapsed state carries over.
        CGFloat expanded = s.topBar()->frame().size.height;
        s.web()->scrollView()->setContentOffset(CGPointMake(0, 600));
        // The layout pass comes before the bar is measured, so that its frame reflects the new
        // offset.
        s.harness.layout();
        EXPECT_EQ(objc::send(s.safari.get(), SFS::_barsCollapsed), collapsing);
        if (collapsing) EXPECT_LT(s.topBar()->frame().size.height, expanded);
        else EXPECT_EQ(s.topBar()->frame().size.height, expanded);
        // Back at the top the bar must have its full height again in both modes; the streamed flag
        // tells which one failed.
        s.web()->scrollView()->setContentOffset(CGPointMake(0, 0));
        s.harness.layout();
        EXPECT_EQ(s.topBar()->frame().size.height, expanded) << collapsing;
    }
}

TEST(SafariViewController, CloseDismissesThenTellsTheDelegate) {
    SafariScreen s(false);
    // The button is found by its title, which is "Close" because SafariScreen uses that style by
    // default.
    ASSERT_TRUE(s.harness.tap(host::ElementQuery::withLabel("Close")));
    s.harness.runUntil([&] { return !s.host->heard.empty(); }, 2);
    // Matching the whole list checks both the order and that the delegate was told once.
    EXPECT_EQ(s.host->heard, std::vector<std::string>{"finish after dismissal"});
    EXPECT_FALSE(s.host->presentedViewController());
}

TEST(SafariViewController, KeepsACopyOfItsConfiguration) {
    Ref<SFSafariViewControllerConfiguration> configuration = SFSafariViewControllerConfiguration::new_();
    // The defaults are checked first, because the copy test relies on collapsing starting out as
    // true.
    EXPECT_TRUE(configuration->barCollapsingEnabled());
    EXPECT_FALSE(configuration->entersReaderIfAvailable());
    Ref<SFSafariViewController> safari =
        SFSafariViewController::controller(NSURL::URLWithString("https://example.invalid/doc"_ns), configuration);
    // Changing the caller's object after the controller was made separates a copy from a shared
    // reference: a shared one would now read false.
    configuration->setBarCollapsingEnabled(false);
    EXPECT_TRUE(safari->configuration()->barCollapsingEnabled());
    Ref<SFSafariViewControllerConfiguration> held = safari->configuration();
    EXPECT_NE(held.get(), configuration.get());
}

}  // namespace
