// Each web screen opened from the menu after another one (every pair, a screen after itself too)
// shows its page exactly as when it is the first page the app opens: nothing of one page reaches the
// next. So does a page opened while the one before is still loading, and one whose window scene is
// resized while it loads. Each first opening is made in a process of its own (this program again,
// for the one case that draws it), since a process shows only one page first.
#include "support/CatalogueScreens.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Host/ScreenFinder.h"
#include "Web/WebViewController.h"
#include "support/ChildProcess.h"
#include "support/TestNames.h"

using namespace test_support;

namespace {

const char* kPairsDevice = "iPhone SE (3rd generation)";
constexpr const char* kFirstItem = "KZT_WEB_FIRST_OPENING_ITEM";  // the menu item the child opens first
constexpr const char* kFirstOut = "KZT_WEB_FIRST_OPENING_PNG";    // where it writes its screen

const char* const kWebScreens[] = {"Web View with javascript", "Web View with infinite loader animation",
                                   "Web View without scrolling", "Web View with full page content",
                                   "Web View with pinned header"};

// Opens the menu item as a user does (its row tapped, scrolled to first); answers its web view.
WKWebView* open(ShownCatalogue& shown, const std::string& item) {
    host::TapResult r = host::tapElementScrolling(host::ElementQuery::withLabel(item));
    EXPECT_TRUE(r.error.empty()) << r.error;
    shown.harness.layout();
    Ref<UIViewController> screen = shown.topOfMenuNavigation();
    auto* web = objc::dyn<WebViewController>(screen.get());
    return web ? web->webView() : nullptr;
}

bool waitForPage(ShownCatalogue& shown, WKWebView* web) {
    bool loaded = shown.harness.runUntil([&] { return !web->isLoading(); }, 10);
    shown.harness.layout();
    return loaded;
}

void back(ShownCatalogue& shown) {
    shown.menuNavigation()->popViewControllerAnimated(false);
    shown.harness.layout();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The screen as this process shows it now, as PNG bytes.
std::string screenPNG(ShownCatalogue& shown, const std::string& name) {
    std::string path = (std::filesystem::temp_directory_path() / (sanitized(name) + ".png")).string();
    std::string error;
    EXPECT_TRUE(shown.harness.writePNG(path, &error)) << error;
    return readFile(path);
}

// The screen of the item opened first in a fresh process, as PNG bytes (made once per process).
const std::string& firstOpening(const std::string& item) {
    static auto* made = new std::map<std::string, std::string>;
    if (auto it = made->find(item); it != made->end()) return it->second;
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string png = (folder / (sanitized(item) + "-first.png")).string(), log = (folder / (sanitized(item) + "-first.log")).string();
    ChildProcess child({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=WebPageFirstOpening.IsDrawn"},
                       environmentWith({{kFirstItem, item}, {kFirstOut, png}}), log);
    expectCleanEnding(child.wait(std::chrono::seconds(120)), log, "the first opening of " + item);
    return (*made)[item] = readFile(png);
}

// The child's part: the item opened first, its screen written out.
class WebPageFirstOpening : public CatalogueTest {};

TEST_F(WebPageFirstOpening, IsDrawn) {
    const char* item = std::getenv(kFirstItem);
    const char* out = std::getenv(kFirstOut);
    if (!item || !out) GTEST_SKIP() << "runs only as the process that opens a web screen first";
    ShownCatalogue shown(kPairsDevice);
    WKWebView* web = open(shown, item);
    ASSERT_TRUE(web);
    ASSERT_TRUE(waitForPage(shown, web));
    std::string error;
    ASSERT_TRUE(shown.harness.writePNG(out, &error)) << error;
}

enum class Before { Shown, StillLoading };

struct PairCase {
    std::string what;
    const char* before;  // the screen opened (and left) first
    Before how;
    const char* page;    // the screen then opened and compared
    CGSize resizedWhileLoading;  // the window scene's size while the page loads ({0, 0}: not resized)
};

std::vector<PairCase> pairCases() {
    std::vector<PairCase> cases;
    for (const char* before : kWebScreens)
        for (const char* page : kWebScreens)
            cases.push_back({std::string(page) + " after " + before, before, Before::Shown, page, CGSizeZero});
    cases.push_back({"full page content opened while javascript loads", kWebScreens[0], Before::StillLoading, kWebScreens[3], CGSizeZero});
    cases.push_back({"pinned header opened while full page content loads", kWebScreens[3], Before::StillLoading, kWebScreens[4], CGSizeZero});
    cases.push_back({"full page content resized while it loads", kWebScreens[2], Before::Shown, kWebScreens[3], CGSizeMake(667, 375)});
    cases.push_back({"javascript resized narrower while it loads", kWebScreens[4], Before::Shown, kWebScreens[0], CGSizeMake(300, 667)});
    return cases;
}

class WebPagePairs : public CatalogueTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(WebPagePairs, ShowEachPageAsItsFirstOpeningDoes) {
    const PairCase& c = GetParam();
    const std::string& first = firstOpening(c.page);
    ASSERT_FALSE(first.empty());
    ShownCatalogue shown(kPairsDevice);
    WKWebView* before = open(shown, c.before);
    ASSERT_TRUE(before);
    Ref<WKWebView> keepBefore(before);
    if (c.how == Before::Shown) {
        ASSERT_TRUE(waitForPage(shown, before));
    }
    back(shown);
    WKWebView* web = open(shown, c.page);
    ASSERT_TRUE(web);
    if (c.resizedWhileLoading.width > 0) {
        shown.harness.scene()->setSizeValue(c.resizedWhileLoading);
        shown.harness.layout();
    }
    ASSERT_TRUE(waitForPage(shown, web));
    ASSERT_TRUE(shown.harness.runUntil([&] { return !keepBefore->isLoading(); }, 10)) << "the page before loaded too";
    if (c.resizedWhileLoading.width > 0) {
        shown.harness.scene()->setSizeValue(CGSizeZero);
        shown.harness.layout();
    }
    EXPECT_TRUE(screenPNG(shown, c.what) == first) << "the screen differs from the first opening of " << c.page;
}

INSTANTIATE_TEST_SUITE_P(Table, WebPagePairs, ::testing::ValuesIn(pairCases()), test_support::NameFromWhat());

}  // namespace
