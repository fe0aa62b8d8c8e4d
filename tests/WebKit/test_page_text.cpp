// A page's text is set the same whatever the engine drew before it: pages of different faces, sizes
// and line heights drawn at the screen's scales in between leave the next page's lines, its height
// and its pixels as they were; a page laid out again after it was drawn keeps its lines too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGImage.h"
#include "support/TestNames.h"
#include "WebKit/WKHTMLDocument.h"

namespace {

struct TextPageCase {
    const char* what;
    const char* html;
    int lines;         // lines of text the page sets, one under the other
    double lineSize;   // the font size of those lines (points): no line is shorter
};

const TextPageCase kTextPages[] = {
    {"serif lines broken by hand", "<p>one<br>two<br>three<br>four</p>", 4, 16},
    {"large bold monospace", "<div style='font:bold 30px monospace'>wide<br>and<br>heavy</div>", 3, 30},
    {"small italic sans serif with tall lines",
     "<div style='font:italic 12px sans-serif;line-height:2'>a<br>b<br>c<br>d<br>e</div>", 5, 24},
    {"an infobox table and a contents list",
     "<table style='font-family:sans-serif;font-size:14px'><tr><th>Practised since</th></tr><tr><td>1950s</td></tr>"
     "<tr><td>Test automation</td></tr></table><ol style='font-size:13px'><li>History</li><li>Tools</li></ol>",
     5, 13},
};

constexpr double kWidth = 320;

// The page drawn into a bitmap at a scale, as a screen of that scale draws it (y down).
Ref<CGImage> draw(const webkit::HTMLDocument& page, double height, double scale) {
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    auto w = size_t(std::ceil(kWidth * scale)), h = size_t(std::ceil(height * scale));
    Ref<CGContext> c = CGBitmapContextCreate(nullptr, w, h, 8, 0, space, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGContextTranslateCTM(c, 0, double(h));
    CGContextScaleCTM(c, scale, -scale);
    CGRect whole = CGRectMake(0, 0, kWidth, height);
    page.draw(c, whole, whole);
    return CGBitmapContextCreateImage(c);
}

bool samePixels(CGImage* a, CGImage* b) {
    if (CGImageGetWidth(a) != CGImageGetWidth(b) || CGImageGetHeight(a) != CGImageGetHeight(b)) return false;
    for (size_t y = 0; y < CGImageGetHeight(a); ++y)
        for (size_t x = 0; x < CGImageGetWidth(a); ++x) {
            CGPixelRGBA p = CGImageGetPixelRGBA(a, x, y), q = CGImageGetPixelRGBA(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
        }
    return true;
}

// The page laid out in a viewport lower than itself: its height is its content's.
double laidOutHeight(webkit::HTMLDocument& page, double width = kWidth) {
    page.layout(width, 10);
    return page.contentSize().height;
}

class PageText : public ::testing::TestWithParam<TextPageCase> {};

TEST_P(PageText, IsSetTheSameWhateverWasDrawnBefore) {
    const TextPageCase& c = GetParam();
    webkit::HTMLDocument first(c.html, nullptr, nullptr);
    double height = laidOutHeight(first);
    EXPECT_GE(height, c.lines * c.lineSize) << "its lines one under the other, none on top of another";
    Ref<CGImage> pixels = draw(first, height, 1);
    // Every page, this one too, drawn at the screen scales the engine meets; then the page anew.
    for (const TextPageCase& other : kTextPages)
        for (double scale : {2.0, 3.0, 1.5}) {
            SCOPED_TRACE(std::string(other.what) + " drawn at " + std::to_string(scale));
            webkit::HTMLDocument before(other.html, nullptr, nullptr);
            draw(before, laidOutHeight(before), scale);
            webkit::HTMLDocument again(c.html, nullptr, nullptr);
            ASSERT_EQ(laidOutHeight(again), height);
            Ref<CGImage> now = draw(again, height, 1);
            EXPECT_TRUE(samePixels(now.get(), pixels.get()));
        }
}

INSTANTIATE_TEST_SUITE_P(Table, PageText, ::testing::ValuesIn(kTextPages), test_support::NameFromWhat());

// A page drawn, then laid out again at other widths (a window resized), sets its lines as a page
// laid out at those widths before anything was drawn does.
TEST(PageText, APageLaidOutAgainAfterItWasDrawnKeepsItsLines) {
    const char* html = kTextPages[3].html;
    const double widths[] = {200, 500, kWidth};
    std::vector<double> expected;
    for (double width : widths) {
        webkit::HTMLDocument fresh(html, nullptr, nullptr);
        expected.push_back(laidOutHeight(fresh, width));
    }
    webkit::HTMLDocument page(html, nullptr, nullptr);
    draw(page, laidOutHeight(page), 3);
    for (size_t i = 0; i < std::size(widths); ++i) {
        EXPECT_EQ(laidOutHeight(page, widths[i]), expected[i]) << widths[i];
        draw(page, expected[i], 2);
    }
}

}  // namespace
