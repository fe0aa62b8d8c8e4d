// The catalogue's bundled web pages (KZTTestApp/Web) in the web view: each loads, and does what its
// screen shows it for (fits the screen, is many screens tall, keeps its header pinned, comes from an
// archive).
#include "WebKitTestSupport.h"
#include "support/TestNames.h"

using namespace webkit_test;

namespace {

const std::string kPages = TEST_SOURCE_DIR "/../KZTTestApp/Web/";

struct PageCase {
    const char* what;
    const char* file;
    std::function<void(WebScreen&)> check;
};

void load(WebScreen& s, const std::string& file) {
    Ref<NSURL> url = NSURL::fileURLWithPath(kPages + file);
    if (file.size() > 11 && file.substr(file.size() - 11) == ".webarchive") {
        Ref<NSData> data = NSData::dataWithContentsOfURL(url);
        s.web->loadData(data, "application/x-webarchive"_ns, "UTF-8"_ns, url);
    } else {
        s.web->loadFileURL(url, url->URLByDeletingLastPathComponent());
    }
}

const PageCase kCases[] = {
    {"script page shows its own cards", "javascript_content.html",
     [](WebScreen& s) { EXPECT_GT(s.web->scrollView()->contentSize().height, 150); }},
    {"loading page comes from its archive", "loading_animation.webarchive",
     [](WebScreen& s) { EXPECT_EQ(s.web->title()->utf8(), "Loading"); }},
    {"page without scrolling fits the screen", "no_scroll.html",
     [](WebScreen& s) {
         CGRect b = s.web->bounds();
         CGSize c = s.web->scrollView()->contentSize();
         EXPECT_LE(c.height, b.size.height - s.top());
         EXPECT_LE(c.width, b.size.width);
     }},
    {"long article is many screens tall", "wikipediatestautomation.html",
     [](WebScreen& s) { EXPECT_GT(s.web->scrollView()->contentSize().height, 5 * s.web->bounds().size.height); }},
    {"privacy page keeps its header pinned", "uniqlofaqprivacy.html",
     [](WebScreen& s) {
         ASSERT_GT(s.web->scrollView()->contentSize().height, 2 * s.web->bounds().size.height);
         s.web->scrollView()->setContentOffset(CGPointMake(0, 900));
         s.harness.layout();
         EXPECT_TRUE(near(s.pixel(4, s.top() + 4), 208, 0, 0)) << describe(s.pixel(4, s.top() + 4));
     }},
};

class BundledPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(BundledPage, LoadsAndShowsWhatItIsFor) {
    WebScreen s;
    load(s, GetParam().file);
    ASSERT_TRUE(s.waitForLoad());
    EXPECT_EQ(s.delegate->heard, std::vector<std::string>{"finish"});
    GetParam().check(s);
}

INSTANTIATE_TEST_SUITE_P(Table, BundledPage, ::testing::ValuesIn(kCases), test_support::NameFromWhat());

}  // namespace
