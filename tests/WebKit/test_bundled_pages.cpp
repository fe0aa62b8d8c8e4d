// The catalogue's bundled web pages (KZTTestApp/Web) in the web view: each loads, and does what its
// screen shows it for (fits the screen, is many screens tall, keeps its header pinned, comes from an
// archive).
#include "WebKitTestSupport.h"
#include "support/TestNames.h"

using namespace webkit_test;

namespace {

// The trailing slash matters: load() appends a row's file name straight to this string.
// TEST_SOURCE_DIR has to be a string literal, because it is joined to the next literal at compile
// time.
const std::string kPages = TEST_SOURCE_DIR "/../KZTTestApp/Web/";

// One row of the table. The file is relative to kPages, and check runs after the load has ended,
// so it can read sizes and pixels at once. Two rows may share a file, since each test builds its
// own WebScreen.
struct PageCase {
    const char* what;
    const char* file;
    std::function<void(WebScreen&)> check;
};

void load(WebScreen& s, const std::string& file) {
    Ref<NSURL> url = NSURL::fileURLWithPath(kPages + file);
    // The suffix has 11 characters. Asking for more than 11 keeps the subtraction from wrapping on
    // a short name; "loading_animation.webarchive" has 28, so the substring starts at 17.
    if (file.size() > 11 && file.substr(file.size() - 11) == ".webarchive") {
        Ref<NSData> data = NSData::dataWithContentsOfURL(url);
        s.web->loadData(data, "application/x-webarchive"_ns, "UTF-8"_ns, url);
    } else {
        // The second URL is the folder the page may read from, which lets it use files lying
        // beside it.
        s.web->loadFileURL(url, url->URLByDeletingLastPathComponent());
    }
}

const PageCase kCases[] = {
    {"script page shows its own cards", "javascript_content.html",
     [](WebScreen& s) { EXPECT_GT(s.web->scrollView()->contentSize().height, 150); }},
    {"loading page comes from its archive", "loading_animation.webarchive",
     [](WebScreen& s) { EXPECT_EQ(s.web->title()->utf8(), "Loading"); }},
    // The spinner: an 80-point ring (grey, its top quarter blue) 160 points below the page's top,
    // centred, with its corners cut round.
    {"loading page keeps its spinner's top margin and draws it round", "loading_animation.webarchive",
     [](WebScreen& s) {
         // The ring's box runs from mid - 40 to mid + 40 and from top to top + 80. The edge
         // samples sit 4 points inside it, hence 76 (80 - 4) and 36 (40 - 4).
         CGFloat mid = s.web->bounds().size.width / 2, top = s.top() + 160;
         EXPECT_TRUE(near(s.pixel(mid, top - 4), 255, 255, 255)) << "above the margin's end: " << describe(s.pixel(mid, top - 4));
         EXPECT_TRUE(near(s.pixel(mid, top + 4), 0x33, 0x66, 0xcc)) << "the blue top: " << describe(s.pixel(mid, top + 4));
         EXPECT_TRUE(near(s.pixel(mid, top + 76), 0xdd, 0xdd, 0xdd)) << "the grey bottom: " << describe(s.pixel(mid, top + 76));
         EXPECT_TRUE(near(s.pixel(mid - 36, top + 40), 0xdd, 0xdd, 0xdd)) << "the grey left: " << describe(s.pixel(mid - 36, top + 40));
         // These points lie inside the square box but outside the circle: (-38, 2) is 38 points
         // from the centre both ways, about 54 in all, beyond the radius of 40. They would take
         // the ring's colour if the corners were square.
         for (auto [dx, dy] : {std::pair{-38, 2}, {37, 2}, {-38, 77}, {37, 77}})
             EXPECT_TRUE(near(s.pixel(mid + dx, top + dy), 255, 255, 255))
                 << "corner " << dx << "," << dy << " is cut: " << describe(s.pixel(mid + dx, top + dy));
         EXPECT_TRUE(near(s.pixel(mid, top + 40), 255, 255, 255)) << "the ring is hollow";
     }},
    {"page without scrolling fits the screen", "no_scroll.html",
     [](WebScreen& s) {
         CGRect b = s.web->bounds();
         CGSize c = s.web->scrollView()->contentSize();
         // The content size leaves out the inset under the bars, so the room for the page is the
         // view's height less that inset.
         EXPECT_LE(c.height, b.size.height - s.top());
         EXPECT_LE(c.width, b.size.width);
     }},
    {"long article is many screens tall", "wikipediatestautomation.html",
     [](WebScreen& s) { EXPECT_GT(s.web->scrollView()->contentSize().height, 5 * s.web->bounds().size.height); }},
    {"privacy page keeps its header pinned", "uniqlofaqprivacy.html",
     [](WebScreen& s) {
         // A short page ends the check here, because a header seen after scrolling proves pinning
         // only if the page is long enough to move it away.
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
    // This is fatal, so that check does not read a page still loading. The comparison after it is
    // not, and it also fails on a second "finish" or on any "fail" entry.
    ASSERT_TRUE(s.waitForLoad());
    EXPECT_EQ(s.delegate->heard, std::vector<std::string>{"finish"});
    GetParam().check(s);
}

INSTANTIATE_TEST_SUITE_P(Table, BundledPage, ::testing::ValuesIn(kCases), test_support::NameFromWhat());

}  // namespace
