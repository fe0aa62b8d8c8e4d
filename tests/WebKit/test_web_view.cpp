// The web view on a screen: a page's laid-out size and pixels (a pinned header still drawn at the
// top after scrolling), images beside the page, read access to files, failed loads, and malformed
// pages.
#include "WebKitTestSupport.h"

#include <unistd.h>

#include "Foundation/NSURLSession.h"
#include "support/TestNames.h"

using namespace webkit_test;

// Loads pages from files and strings into a web view and checks the scroll content size, the
// pixels at chosen points and the calls the delegate received. The delegate's two callbacks append
// to one list, a finish or a failure with its code, which the tests compare whole, so an extra
// call fails too. Tests that load a page wait for the load to end before they sample, and after
// changing the scroll offset they lay the screen out again. Sample heights are counted from top(),
// where the page begins on the screen.
struct KZTWebTestDelegate::Impl {
    static void webView_didFinishNavigation(KZTWebTestDelegate* self, WKWebView*, WKNavigation*) {
        self->heard.push_back("finish");
    }
    static void webView_didFailProvisionalNavigation_withError(KZTWebTestDelegate* self, WKWebView*, WKNavigation*,
                                                               NSError* error) {
        // A null error is recorded as code 0, so the entry is still made and the comparison shows
        // what happened.
        self->heard.push_back("fail " + std::to_string(error ? error->code() : 0));
    }
};
OBJC_IMPLEMENTATION(KZTWebTestDelegate) {
    using D = WKNavigationDelegate::sel;
    // Binds the functions to the navigation delegate's selectors. Another callback needs both a
    // function in Impl and an entry here.
    objc::methods(cls, {
        objc::method<&Impl::webView_didFinishNavigation>(D::webView_didFinishNavigation),
        objc::method<&Impl::webView_didFailProvisionalNavigation_withError>(D::webView_didFailProvisionalNavigation_withError),
    });
}

namespace {

// The two blocks add up to the content height of 1000 that the test expects: red from 0 to 300,
// green from 300 to 1000.
const char* const kBlocks = R"(<html><body style="margin:0">
<div style="height:300px;background:#ff0000"></div>
<div style="height:700px;background:#00ff00"></div>
</body></html>)";

// The spacer keeps the first row clear of the 60px header. Ten rows of 200px plus a 1px border
// make 2010, and with the spacer the page is 2070 high, enough for the offsets the test scrolls
// to.
const char* const kPinned = R"(<html><head><style>
body { margin: 0; }
#header { position: fixed; top: 0; left: 0; width: 100%; height: 60px; background: #0000ff; }
.row { height: 200px; background: #00ff00; border-bottom: 1px solid #008800; }
</style></head><body>
<div id="header"></div>
<div style="height:60px"></div>
<div class="row"></div><div class="row"></div><div class="row"></div><div class="row"></div><div class="row"></div>
<div class="row"></div><div class="row"></div><div class="row"></div><div class="row"></div><div class="row"></div>
</body></html>)";

TEST(WebView, LaysThePageOutAsTheScrollViewsContentAndDrawsIt) {
    Scratch scratch;
    scratch.write("page.html", kBlocks);
    WebScreen s;
    s.web->loadFileURL(scratch.url("page.html"), scratch.url());
    // The view must count as loading as soon as the call returns, before the test lets any time
    // pass.
    EXPECT_TRUE(s.web->isLoading());
    ASSERT_TRUE(s.waitForLoad());
    EXPECT_EQ(s.delegate->heard, std::vector<std::string>{"finish"});

    CGSize content = s.web->scrollView()->contentSize();
    CGFloat width = s.web->bounds().size.width;
    // The page is laid out to the view's own width, so there is nothing to scroll sideways.
    EXPECT_EQ(content.width, width);
    EXPECT_EQ(content.height, 1000);

    CGFloat top = s.top();
    EXPECT_TRUE(near(s.pixel(width / 2, top + 150), 255, 0, 0)) << describe(s.pixel(width / 2, top + 150));
    EXPECT_TRUE(near(s.pixel(width / 2, top + 350), 0, 255, 0)) << describe(s.pixel(width / 2, top + 350));

    // Scrolled by 400 points: the green block reaches the top.
    s.web->scrollView()->setContentOffset(CGPointMake(0, 400 - top));
    s.harness.layout();
    // At rest the offset is minus top, so 400 - top is a scroll of 400. This point then shows page
    // y 410, inside the green block that starts at 300.
    EXPECT_TRUE(near(s.pixel(width / 2, top + 10), 0, 255, 0)) << describe(s.pixel(width / 2, top + 10));
}

TEST(WebView, PinnedHeaderStaysAtTheTopWhileThePageScrolls) {
    WebScreen s;
    s.web->loadHTMLString(NSString::stringWithUTF8String(kPinned), nil);
    ASSERT_TRUE(s.waitForLoad());
    CGFloat width = s.web->bounds().size.width, top = s.top();
    // Makes sure the page is long enough for the largest offset below, 1234, to be a real scroll
    // position.
    ASSERT_GT(s.web->scrollView()->contentSize().height, 2000);
    EXPECT_TRUE(near(s.pixel(width / 2, top + 30), 0, 0, 255)) << describe(s.pixel(width / 2, top + 30));

    for (CGFloat offset : {500.0, 1234.0}) {
        s.web->scrollView()->setContentOffset(CGPointMake(0, offset));
        s.harness.layout();
        // With an offset of 500 this point lies over page y 530 plus top, which is among the green
        // rows. Blue here can therefore come only from the header staying in place.
        EXPECT_TRUE(near(s.pixel(width / 2, top + 30), 0, 0, 255)) << offset << " " << describe(s.pixel(width / 2, top + 30));
        // The sample may land on a row's border, whose green is 136 and so 119 below the expected
        // 255; the wider tolerance of 140 accepts that.
        EXPECT_TRUE(near(s.pixel(width / 2, top + 150), 0, 255, 0, 140)) << offset;
    }
}

TEST(WebView, ShowsImagesBesideThePageButReadsNothingOutsideTheGrantedFolder) {
    Scratch scratch;
    scratch.write("site/page.html", R"(<html><body style="margin:0">
<img src="inside.png" style="display:block"><img src="../outside.png" style="display:block">
<div style="height:10px;background:#000000"></div></body></html>)");
    scratch.write("site/inside.png", solidPNG(40, 30, 255, 0, 255));
    scratch.write("outside.png", solidPNG(40, 50, 0, 0, 255));
    // A link inside the folder that leads out of it is refused too.
    ASSERT_EQ(::symlink((scratch / "outside.png").c_str(), (scratch / "site/link.png").c_str()), 0);

    WebScreen s;
    s.web->loadFileURL(scratch.url("site/page.html"), scratch.url("site"));
    ASSERT_TRUE(s.waitForLoad());
    // The image inside shows in its 30 points; the one outside takes no room: the black bar follows.
    CGFloat top = s.top();
    EXPECT_TRUE(near(s.pixel(20, top + 15), 255, 0, 255)) << describe(s.pixel(20, top + 15));
    EXPECT_TRUE(near(s.pixel(20, top + 35), 0, 0, 0)) << describe(s.pixel(20, top + 35));
    // The bar ends at 30 + 10 = 40, so 45 is blank page. Had the 50-point outside image been
    // drawn, it would cover 30 to 80 and both this sample and the one before it would be blue.
    EXPECT_TRUE(near(s.pixel(20, top + 45), 255, 255, 255)) << describe(s.pixel(20, top + 45));

    // The slash at the end of the base address makes link.png resolve inside the folder; without
    // it the name would replace "site" and miss the link. If the link were followed, its blue
    // image would cover the point sampled below.
    s.web->loadHTMLString(R"(<body style="margin:0"><img src="link.png" style="display:block"></body>)"_ns, scratch.url("site/"));
    ASSERT_TRUE(s.waitForLoad());
    EXPECT_TRUE(near(s.pixel(20, top + 5), 255, 255, 255)) << describe(s.pixel(20, top + 5));
}

struct FailedLoadCase {
    const char* what;
    const char* file;    // the page loaded, in the scratch folder
    const char* access;  // the read-access folder or file
    // The error code the delegate is expected to receive.
    long code;
};

// Each row can fail for one reason only. The missing page lies inside the granted folder, so
// access is not the cause; the other two pages exist, so access is. The last row shows that
// granting one file does not open its neighbours.
const FailedLoadCase kFailedLoads[] = {
    {"missing page", "site/missing.html", "site", NSURLErrorFileDoesNotExist},
    {"page outside the granted folder", "other/page.html", "site", NSURLErrorNoPermissionsToReadFile},
    {"page beside the one granted file", "site/page.html", "site/other.html", NSURLErrorNoPermissionsToReadFile},
};

class WebViewFailedLoad : public ::testing::TestWithParam<FailedLoadCase> {};

TEST_P(WebViewFailedLoad, LeavesAnEmptyViewAndTellsTheDelegate) {
    const FailedLoadCase& c = GetParam();
    Scratch scratch;
    scratch.write("site/page.html", kBlocks);
    scratch.write("site/other.html", kBlocks);
    scratch.write("other/page.html", kBlocks);
    WebScreen s;
    s.web->loadFileURL(scratch.url(c.file), scratch.url(c.access));
    ASSERT_TRUE(s.waitForLoad());
    // A single entry: the failure is told once, and no finish follows it.
    EXPECT_EQ(s.delegate->heard, std::vector<std::string>{"fail " + std::to_string(c.code)});
    EXPECT_EQ(s.web->scrollView()->contentSize().height, 0);
    EXPECT_TRUE(near(s.pixel(100, s.top() + 100), 255, 255, 255));
    // With no page loaded, the archive request must still be answered, with an error in place of
    // data.
    ArchiveAnswer a = archiveOf(s.web.get());
    ASSERT_TRUE(a.answered);
    EXPECT_FALSE(a.data);
    ASSERT_TRUE(a.error);
    EXPECT_EQ(a.error->domain()->utf8(), "WKErrorDomain");
}

INSTANTIATE_TEST_SUITE_P(Table, WebViewFailedLoad, ::testing::ValuesIn(kFailedLoads), test_support::NameFromWhat());

TEST(WebView, MalformedPagesStillLayOut) {
    WebScreen s;
    s.web->loadHTMLString("<div style='height:120px;background:#ff0000'><p>unclosed <b>bold <table><tr><td>cell"_ns, nil);
    ASSERT_TRUE(s.waitForLoad());
    // The style leaves the body margin at its default, unlike the other pages here, so the content
    // is higher than the 120px block alone.
    EXPECT_GT(s.web->scrollView()->contentSize().height, 120);
    // Halfway down the red block and at mid-width, away from the short text at the left edge.
    EXPECT_TRUE(near(s.pixel(s.web->bounds().size.width / 2, s.top() + 60), 255, 0, 0));
}

TEST(WebView, FileAddressesMustBeFileURLs) {
    WebScreen s;
    Ref<NSURL> remote = NSURL::URLWithString("https://example.invalid/page.html"_ns);
    // The wrong scheme is refused by an exception from the call itself, so there is no load to
    // wait for and the delegate is not consulted.
    EXPECT_THROW(s.web->loadFileURL(remote, remote), objc::Exception);
}

}  // namespace
