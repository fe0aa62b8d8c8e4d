// The catalogue app driven from outside as a UI test drives it: KZTTestApp in a process of its own
// with the capture library inserted, screens opened, tabs selected, bars tapped, the device turned,
// the window scene resized and swipes made through the control socket (and the runner), each state
// captured; the app then ends cleanly (DemoApp fails the test otherwise).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include "CoreGraphics/CGImage.h"
#include "DemoTestSupport.h"
#include "Foundation/NSData.h"
#include "ImageIO/ImageIO.h"
#include "support/TestNames.h"

#ifdef KZT_APP_BUNDLE

#define KZT_APP_BUNDLE_PATH KZT_APP_BUNDLE

using namespace demo_test;

namespace {

const std::string kCatalogue = std::string(KZT_APP_BUNDLE_PATH) + "/KZTTestApp";

// Every view node of a tree, depth first, with its frame in screen points (its window's nodes are
// placed by their frames in their superviews, less the scrolling of scroll views).
void walk(const json& node, double x, double y, const std::function<void(const json&, double, double)>& visit) {
    double nx = x + node["frame"][0].get<double>(), ny = y + node["frame"][1].get<double>();
    visit(node, nx, ny);
    double bx = node["bounds"][0].get<double>(), by = node["bounds"][1].get<double>();
    for (const json& sub : node["subviews"]) walk(sub, nx - bx, ny - by, visit);
}
void walk(const json& tree, const std::function<void(const json&, double, double)>& visit) {
    for (const json& window : tree["windows"])
        if (!window["hidden"].get<bool>()) walk(window, 0, 0, visit);
}

// The labels of the tab bar buttons on screen, in order from the left, and the selected one's.
struct Tabs {
    std::vector<std::string> labels;
    std::vector<bool> enabled;
    std::string selected;
};
Tabs tabsOf(const json& tree) {
    std::vector<std::tuple<double, std::string, bool, bool>> found;
    walk(tree, [&](const json& n, double x, double) {
        if (n["class"] != "UITabBarButton" || n["hidden"].get<bool>() || !n.contains("label")) return;
        found.emplace_back(x, n["label"].get<std::string>(), n.value("enabled", true), n.value("selected", false));
    });
    std::sort(found.begin(), found.end());
    Tabs tabs;
    for (auto& [x, label, enabled, selected] : found) {
        tabs.labels.push_back(label);
        tabs.enabled.push_back(enabled);
        if (selected) tabs.selected = label;
    }
    return tabs;
}

// The nodes of a class.
std::vector<json> nodesOf(const json& tree, const std::string& cls) {
    std::vector<json> out;
    walk(tree, [&](const json& n, double, double) {
        if (n["class"] == cls) out.push_back(n);
    });
    return out;
}

bool showsSymbol(const json& tree, const std::string& symbol) {
    bool seen = false;
    walk(tree, [&](const json& n, double, double) { seen = seen || n.value("symbol", "") == symbol; });
    return seen;
}

Ref<CGImage> pngImage(const std::string& png) {
    Ref<NSData> data = NSData::dataWithBytes(png.data(), png.size());
    Ref<CGImageSource> source = CGImageSourceCreateWithData(data.get(), nullptr);
    return source ? CGImageSourceCreateImageAtIndex(source.get(), 0, nullptr) : nullptr;
}

// The share of an image's pixels (every other one each way) that pass a test.
double share(CGImage* image, bool (*test)(CGPixelRGBA)) {
    size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image), hits = 0, all = 0;
    for (size_t y = 0; y < h; y += 2)
        for (size_t x = 0; x < w; x += 2, ++all) hits += test(CGImageGetPixelRGBA(image, x, y));
    return all ? double(hits) / double(all) : 0;
}

bool pureBlue(CGPixelRGBA p) { return p.b > 230 && p.r < 30 && p.g < 30; }
bool pureRed(CGPixelRGBA p) { return p.r > 230 && p.g < 30 && p.b < 30; }

std::string errorOf(const json& answer) { return answer.is_object() && answer["error"].is_string() ? answer["error"].get<std::string>() : answer.dump(); }

// The catalogue app with the library inserted, packages kept on disk (no upload).
class Catalogue : public ::testing::Test {
public:
    Services services;
    std::string session;
    std::unique_ptr<DemoApp> app;

    void launch(std::map<std::string, std::string> extra = {}) {
        extra["KZT_SKIP_UPLOAD"] = "YES";
        app = std::make_unique<DemoApp>(services, extra, kCatalogue);
        ASSERT_GT(app->pid, 0);
        auto found = services.messages->waitForSession(kSessionTimeout);
        ASSERT_TRUE(found.has_value()) << readFile(app->log);
        session = *found;
    }
    json ask(const json& request) { return app->request(request); }
    // A request that must succeed; its answer.
    json must(const json& request) {
        json a = ask(request);
        EXPECT_TRUE(a.value("ok", false)) << request.dump() << ": " << errorOf(a) << "\n" << readFile(app->log);
        return a;
    }
    json tree() { return must({{"cmd", "tree"}})["tree"]; }
    void open(const std::string& menuItem) { must({{"cmd", "tap"}, {"label", menuItem}}); }
    std::string rootClass() { return tree()["windows"][0]["rootViewController"].get<std::string>(); }
    // A capture of the screen as it stands; the package's path ("" when none came).
    std::string capture(const std::string& name) {
        json reply = sendCommand(services, session, "TAKE_SNAPSHOT", json{{"name", name}, {"stitchMode", "RESIZE"}}.dump());
        EXPECT_TRUE(reply.contains("result")) << name << ": " << reply.dump();
        if (!reply.contains("result") || !reply["result"]["fileUrl"].is_string()) return "";
        return pathOfFileURL(reply["result"]["fileUrl"].get<std::string>());
    }
    void TearDown() override {
        if (app) app->stop();  // fails the test unless the app ends cleanly
    }
};

// Every tab of every tab screen of the catalogue: selected by its label through the socket (the tab
// bar lets go of all its buttons on each selection, the tapped one among them) and captured.
struct TabScreen {
    const char* what;
    const char* menuItem;
    std::vector<const char*> tabs;      // from the left; the first is selected when the screen opens
    std::vector<const char*> disabled;  // shown, but a tap selects nothing
};

const TabScreen kTabScreens[] = {
    {"tab bar controller", "Tab Bar Controller", {"News", "Email", "Chat", "Favorites", "History"}, {"History"}},
    {"tab bar item proxy", "TabBarItem Proxy", {"Offers", "Shop", "Cart", "Search", "Profile"}, {}},
    {"tab bar appearance", "TabBar Appearance", {"Offers", "Shop", "Cart"}, {}},
    {"alert and bar items", "Alert and UIBarItems", {"News", "Email", "Chat", "Favorites", "History"}, {"History"}},
    {"large title examples", "Large Title Examples", {"Always", "Automatic", "Abused", "Search", "Never"}, {}},
    {"engine in a tab bar", "Engine in Tab Bar View Controller", {"Offers", "Bookmarks", "Shop", "Cart"}, {}},
    {"direct child", "Direct child", {"News", "Email", "Chat", "Favorites", "History"}, {"History"}},
};

class CatalogueTabs : public Catalogue, public ::testing::WithParamInterface<TabScreen> {};

TEST_P(CatalogueTabs, EveryTabIsSelectedAndCaptured) {
    const TabScreen& c = GetParam();
    launch();
    open(c.menuItem);
    Tabs tabs = tabsOf(tree());
    std::vector<std::string> expected(c.tabs.begin(), c.tabs.end());
    ASSERT_EQ(tabs.labels, expected);
    EXPECT_EQ(tabs.selected, expected.front());
    // The first tab last: while a tab is selected its title may also stand in the navigation bar.
    std::vector<std::string> order(expected.begin() + 1, expected.end());
    order.push_back(expected.front());
    std::set<std::string> screenshots;
    for (const std::string& tab : order) {
        bool disabled = std::find_if(c.disabled.begin(), c.disabled.end(), [&](const char* d) { return tab == d; }) != c.disabled.end();
        std::string before = tabsOf(tree()).selected;
        json tapped = must({{"cmd", "tap"}, {"label", tab}});
        EXPECT_EQ(tapped["received"], "UITabBarButton") << tab;
        Tabs now = tabsOf(tree());
        EXPECT_EQ(now.labels, expected) << "after " << tab;
        EXPECT_EQ(now.selected, disabled ? before : tab) << tab;
        if (disabled) continue;
        std::string package = capture(std::string(c.menuItem) + " " + tab);
        ASSERT_FALSE(package.empty()) << tab;
        std::string png = zipMember(package, "screenshot.png");
        ASSERT_FALSE(png.empty()) << tab << "\n" << zipfileListing(package);
        EXPECT_TRUE(screenshots.insert(png).second) << tab << " looks as another tab did";
    }
    EXPECT_TRUE(must({{"cmd", "ping"}}).contains("pid"));
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueTabs, ::testing::ValuesIn(kTabScreens), test_support::NameFromWhat());

// The runner selects a tab the same way, between opening the screen and the capture.
TEST(CatalogueTabsThroughTheRunner, TheSelectedTabIsCaptured) {
    Scratch scratch;
    std::string run = scratch / "run";
    CommandResult r = runOnCatalogue("--open-label 'Tab Bar Controller' --open-label Email", "Tabs", run);
    ASSERT_EQ(r.status, 0) << r.out << readFile(run + "/app.log");
    std::string package = packagePrintedBy(r.out);
    ASSERT_FALSE(package.empty()) << r.out;
    Ref<CGImage> shot = pngImage(zipMember(package, "screenshot.png"));
    ASSERT_TRUE(shot);
    EXPECT_GT(share(shot.get(), pureBlue), 0.2) << "the blue Email tab";
    EXPECT_LT(share(shot.get(), pureRed), 0.01) << "not the red News tab";
}

// Taps by point on a control whose action rebuilds the bar it sits in: the answer names the button
// the bar let go of, the action's effect shows, the app runs on.
struct RebuildCase {
    const char* what;
    const char* menuItem;
    const char* control;  // found by label, then tapped at its centre
    std::function<void(Catalogue&)> check;
};

class CatalogueRebuilds : public Catalogue, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(CatalogueRebuilds, ATapByPointAnswersAndTheAppRunsOn) {
    const RebuildCase& c = GetParam();
    launch();
    open(c.menuItem);
    json found = must({{"cmd", "query"}, {"label", c.control}});
    const json& f = found["element"]["frame"];
    double x = f["x"].get<double>() + f["width"].get<double>() / 2, y = f["y"].get<double>() + f["height"].get<double>() / 2;
    for (int i = 0; i < 3; ++i) {
        json tapped = must({{"cmd", "tap"}, {"x", x}, {"y", y}});
        EXPECT_TRUE(tapped["received"].is_string()) << tapped.dump();
    }
    c.check(*this);
}

const RebuildCase kRebuilds[] = {
    {"the power buttons of the calculated size grid", "Calculated Size Item Grid", "+",
     [](Catalogue& t) {
         bool titled = false;
         walk(t.tree(), [&](const json& n, double, double) {
             titled = titled || (n.contains("viewController") && n["viewController"]["title"] == "16.0 - 5.55");
         });
         EXPECT_TRUE(titled) << "three taps raised the power by 0.15 (bias - power)";
     }},
    {"a tab of the tab bar controller", "Tab Bar Controller", "Chat",
     [](Catalogue& t) { EXPECT_EQ(tabsOf(t.tree()).selected, "Chat"); }},
};

INSTANTIATE_TEST_SUITE_P(Table, CatalogueRebuilds, ::testing::ValuesIn(kRebuilds), test_support::NameFromWhat());

// The custom window's close button: a finger reaches it (it has its size) and it closes the window.
TEST_F(Catalogue, TheCustomWindowClosesByItsCloseButton) {
    launch({{"USE_CUSTOM_WINDOW", "YES"}});
    json button = must({{"cmd", "query"}, {"identifier", "closeWindow"}});
    EXPECT_GT(button["element"]["frame"]["width"].get<double>(), 0);
    EXPECT_GT(button["element"]["frame"]["height"].get<double>(), 0);
    EXPECT_EQ(button["element"]["frame"]["x"], 100);
    json tapped = must({{"cmd", "tap"}, {"identifier", "closeWindow"}});
    EXPECT_EQ(tapped["received"], "UIButton") << "a finger's tap on the button, which the window let go of";
    EXPECT_EQ(tapped["activated"], false);
    json gone = ask({{"cmd", "query"}, {"identifier", "closeWindow"}});
    EXPECT_FALSE(gone.value("ok", true)) << gone.dump();
    const json windows = tree()["windows"];
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]["alpha"], 0);
    EXPECT_TRUE(windows[1]["subviews"].empty());
    // The catalogue below takes taps again.
    open("Plain Table");
}

// A rightward swipe on the large-title screen's tab bar brings the catalogue back; one on its table
// does nothing.
TEST_F(Catalogue, ASwipeOnTheLargeTitleTabBarGoesBack) {
    launch();
    open("Large Title Examples");
    EXPECT_EQ(rootClass(), "LargeTitleExamplesTabBarController");
    must({{"cmd", "swipe"}, {"x", 195}, {"y", 400}, {"direction", "right"}});
    EXPECT_EQ(rootClass(), "LargeTitleExamplesTabBarController") << "the table takes no swipe";
    json swiped = must({{"cmd", "swipe"}, {"label", "Automatic"}, {"direction", "right"}});
    EXPECT_EQ(swiped["received"], "UITabBarButton");
    EXPECT_EQ(rootClass(), "UISplitViewController");
    open("Plain Table");
}

// The navigation bar items screen on its side: the trash item shows its landscape image, the bar and
// the window are landscape, and upright again afterwards.
TEST_F(Catalogue, NavigationBarItemsTurnToLandscape) {
    launch();
    open("Navigation Bar Items");
    json before = tree();
    EXPECT_TRUE(showsSymbol(before, "trash.fill"));
    EXPECT_FALSE(showsSymbol(before, "trash.slash.fill"));
    json turned = must({{"cmd", "orientation"}, {"orientation", "landscapeLeft"}});
    EXPECT_EQ(turned["device"], "landscapeLeft");
    EXPECT_EQ(turned["interface"], "landscapeRight");
    EXPECT_EQ(turned["size"]["width"], 844);
    EXPECT_EQ(turned["size"]["height"], 390);
    json landscape = tree();
    EXPECT_EQ(landscape["screen"]["size"][0], 844);
    EXPECT_TRUE(showsSymbol(landscape, "trash.slash.fill")) << "the landscape image";
    EXPECT_FALSE(showsSymbol(landscape, "trash.fill"));
    for (const char* label : {"Back", "Globe", "Sun"}) {
        json item = must({{"cmd", "query"}, {"label", label}});
        EXPECT_LT(item["element"]["frame"]["y"].get<double>(), 40) << label << " in the compact bar";
    }
    // The package's screenshot is of the screen on its side (in points).
    std::string package = capture("Landscape");
    Ref<CGImage> shot = pngImage(zipMember(package, "screenshot.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(CGImageGetWidth(shot.get()), 844u);
    EXPECT_EQ(CGImageGetHeight(shot.get()), 390u);
    must({{"cmd", "orientation"}, {"orientation", "portrait"}});
    json upright = tree();
    EXPECT_TRUE(showsSymbol(upright, "trash.fill"));
    EXPECT_FALSE(showsSymbol(upright, "trash.slash.fill"));
}

// The drawing view that adds layers for each new window size: a pair at the first size, a second pair
// once the window scene is 844 wide and 390 high; the first pair stays.
TEST_F(Catalogue, AResizedWindowSceneAddsTheSecondPairOfLayers) {
    launch();
    open("Create layer in drawRect");
    auto layerFrames = [&] {
        std::vector<std::vector<double>> frames;
        for (const json& view : nodesOf(tree(), "CreateLayerInDrawRectView"))
            for (const json& layer : view["layer"]["sublayers"])
                if (layer["class"] == "CATextLayer") frames.push_back(layer["frame"].get<std::vector<double>>());
        return frames;
    };
    using F = std::vector<std::vector<double>>;
    EXPECT_EQ(layerFrames(), (F{{123, 39, 20, 20}, {227, 39, 20, 20}}));
    json resized = must({{"cmd", "size"}, {"width", 844}, {"height", 390}});
    EXPECT_EQ(resized["size"]["width"], 844);
    EXPECT_EQ(layerFrames(), (F{{123, 39, 20, 20}, {227, 39, 20, 20}, {123, 84, 20, 20}, {182, 84, 20, 20}}));
    must({{"cmd", "size"}, {"width", 844}, {"height", 390}});
    EXPECT_EQ(layerFrames().size(), 4u) << "the same size again adds nothing";
}

// The controllers whose views show on screen, by class, each with its view's left edge and width.
std::map<std::string, std::pair<double, double>> shownControllers(const json& tree) {
    std::map<std::string, std::pair<double, double>> shown;
    walk(tree, [&](const json& n, double x, double) {
        if (n.contains("viewController") && !n["hidden"].get<bool>())
            shown[n["viewController"]["class"].get<std::string>()] = {x, n["frame"][2].get<double>()};
    });
    return shown;
}

// On a tablet the catalogue's split view shows the menu beside the screen opened from it. A window
// scene narrowed below the regular width collapses it with the menu on top; widened again, the menu
// and the screen stand side by side once more.
TEST_F(Catalogue, ATabletWindowNarrowedCollapsesTheSplitViewWithTheMenuOnTop) {
    launch({{"SIMULATOR_MODEL_IDENTIFIER", "iPad14,3"}});  // 834 x 1194
    open("Plain Table");
    auto wide = shownControllers(tree());
    ASSERT_TRUE(wide.count("MainMenuViewController") && wide.count("PlainTableViewController")) << tree().dump();
    EXPECT_EQ(wide["MainMenuViewController"], (std::pair<double, double>{0, 320}));
    EXPECT_EQ(wide["PlainTableViewController"].first, 320) << "the screen is the detail beside the menu";

    json narrowed = must({{"cmd", "size"}, {"width", 400}, {"height", 1194}});
    EXPECT_EQ(narrowed["size"]["width"], 400);
    auto narrow = shownControllers(tree());
    EXPECT_EQ(narrow["MainMenuViewController"], (std::pair<double, double>{0, 400})) << "the menu fills the window";
    EXPECT_FALSE(narrow.count("PlainTableViewController")) << "the menu is on top";
    // In compact width a row's screen is pushed onto the menu.
    open("Grouped Table");
    auto pushed = shownControllers(tree());
    EXPECT_FALSE(pushed.count("MainMenuViewController"));
    must({{"cmd", "tap"}, {"label", "KZT Test App"}});

    json widenedSize = must({{"cmd", "size"}, {"width", 834}, {"height", 1194}});  // the screen's size again
    EXPECT_EQ(widenedSize["size"]["width"], 834);
    auto widened = shownControllers(tree());
    EXPECT_EQ(widened["MainMenuViewController"], (std::pair<double, double>{0, 320}));
    EXPECT_EQ(widened["PlainTableViewController"].first, 320) << "the detail is back beside the menu";
}

// "Plain Table" captured for three devices of other sizes and insets than the app's: in each
// screenshot the first row (its blue "Padding Button") starts right under the navigation bar, as on
// the device, neither a gap above it nor under the bar.
TEST_F(Catalogue, PerDeviceScreenshotsOfAPlainTableStartRightUnderTheBar) {
    launch();  // an iPhone 14: 390 x 844, 47 points of status bar
    open("Plain Table");
    struct Device {
        const char* entry;
        double barBottom;  // the status bar (or the safe area's top) and the 44-point bar
    };
    const Device devices[] = {
        {R"J({"model": "iPhone14,6", "portrait": {"env": {"displaySize": {"width": 375, "height": 667},
            "deviceInfo": "iPhone SE (3rd generation)"}, "statusBarHeight": 20,
            "safeAreaInsets": {"top": 20, "left": 0, "bottom": 0, "right": 0}}})J", 20 + 44},
        {R"J({"model": "iPhone15,2", "portrait": {"env": {"displaySize": {"width": 393, "height": 852},
            "deviceInfo": "iPhone 14 Pro"}, "statusBarHeight": 54,
            "safeAreaInsets": {"top": 59, "left": 0, "bottom": 34, "right": 0}}})J", 59 + 44},
        {R"J({"model": "iPhone14,8", "portrait": {"env": {"displaySize": {"width": 428, "height": 926},
            "deviceInfo": "iPhone 14 Plus"}, "statusBarHeight": 47,
            "safeAreaInsets": {"top": 47, "left": 0, "bottom": 34, "right": 0}}})J", 47 + 44},
    };
    std::string list;
    for (const Device& d : devices) list += (list.empty() ? "" : ", ") + std::string(d.entry);
    json reply = sendCommand(services, session, "TAKE_SCREENSHOT", "{\"deviceList\": [" + list + "]}");
    ASSERT_TRUE(reply.is_array() && reply.size() == 3) << reply.dump() << readFile(app->log);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(reply[i]["deviceInfo"].dump());
        ASSERT_TRUE(reply[i]["result"]["screenshotUrl"].is_string()) << reply[i].dump();
        Ref<CGImage> shot = pngImage(readFile(pathOfFileURL(reply[i]["result"]["screenshotUrl"].get<std::string>())));
        ASSERT_TRUE(shot);
        // The first row of the screen's left half below the bar that holds the button's blue.
        size_t bar = size_t(devices[i].barBottom), firstBlue = 0;
        for (size_t y = bar + 1; y < CGImageGetHeight(shot.get()) && !firstBlue; ++y)
            for (size_t x = 0; x < CGImageGetWidth(shot.get()) / 2 && !firstBlue; ++x) {
                CGPixelRGBA p = CGImageGetPixelRGBA(shot.get(), x, y);
                if (p.b > 200 && p.r < 80 && p.g < 160) firstBlue = y;
            }
        EXPECT_GE(firstBlue, bar + 3) << "the first row is not under the bar";
        EXPECT_LE(firstBlue, bar + 25) << "no gap between the bar and the first row";
    }
}

// What the bars show is what a query finds them by, and the items answer a tap.
struct BarLabelCase {
    const char* what;
    const char* menuItem;
    const char* label;
    double top, bottom;  // where the item stands on screen (points)
};

const BarLabelCase kBarLabels[] = {
    {"Globe in the navigation bar", "Navigation Bar Items", "Globe", 47, 91},
    {"Sun in the navigation bar", "Navigation Bar Items", "Sun", 47, 91},
    {"Back in the navigation bar", "Navigation Bar Items", "Back", 47, 91},
    {"Globe in the toolbar", "Toolbar", "Globe", 300, 560},
    {"Sun in the toolbar", "Toolbar", "Sun", 300, 560},
    {"the back button by its title", "Toolbar", "KZT Test App", 47, 91},
};

class CatalogueBarLabels : public Catalogue, public ::testing::WithParamInterface<BarLabelCase> {};

TEST_P(CatalogueBarLabels, FindTheItemsButton) {
    const BarLabelCase& c = GetParam();
    launch();
    open(c.menuItem);
    json found = must({{"cmd", "query"}, {"label", c.label}});
    const json& e = found["element"];
    EXPECT_EQ(e["label"], c.label);
    EXPECT_TRUE(e["visible"].get<bool>());
    double y = e["frame"]["y"].get<double>();
    EXPECT_GE(y, c.top) << e.dump();
    EXPECT_LE(y + e["frame"]["height"].get<double>(), c.bottom) << e.dump();
    json tapped = must({{"cmd", "tap"}, {"label", c.label}});
    EXPECT_TRUE(tapped["received"].is_string());
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueBarLabels, ::testing::ValuesIn(kBarLabels), test_support::NameFromWhat());

// The items screen's "Back" pops it: the tap answers, the catalogue is back, the app runs on.
TEST_F(Catalogue, ATapThatPopsItsScreenAnswers) {
    launch();
    open("Navigation Bar Items");
    json tapped = must({{"cmd", "tap"}, {"label", "Back"}});
    EXPECT_EQ(tapped["received"], "UIButton");
    json menu = must({{"cmd", "query"}, {"label", "Navigation Bar Items"}});
    EXPECT_TRUE(menu["element"]["visible"].get<bool>());
    open("Toolbar");
}

// Requests the app refuses, each with an error answer; the app answers on and ends cleanly.
TEST_F(Catalogue, BadRequestsAreRefusedAndTheAppRunsOn) {
    launch();
    const json refused[] = {
        {{"cmd", "tap"}, {"x", -10}, {"y", 100}},
        {{"cmd", "tap"}, {"x", 100}, {"y", 5000}},
        {{"cmd", "swipe"}, {"x", 2000}, {"y", 100}, {"direction", "left"}},
        {{"cmd", "swipe"}, {"x", 100}, {"y", 100}, {"direction", "around"}},
        {{"cmd", "orientation"}, {"orientation", "faceUp"}},
        {{"cmd", "size"}, {"width", 0}, {"height", 0}},
        {{"cmd", "size"}, {"width", 100000}, {"height", 100000}},
    };
    for (const json& r : refused) {
        json a = ask(r);
        EXPECT_FALSE(a.value("ok", true)) << r.dump() << ": " << a.dump();
        EXPECT_TRUE(a["error"].is_string()) << a.dump();
    }
    json size = must({{"cmd", "size"}});
    EXPECT_EQ(size["size"]["width"], 390);
    open("Plain Table");
}

// A scrolled capture of a list answers while a user keeps the app busy: the list's screen popped
// and pushed again and taps through the control socket while it runs. The reply comes within the reply's time-out, a result or
// an error reply saying the screen went away, and the app answers on.
TEST_F(Catalogue, AScrolledCaptureAnswersWhileScreensArePushedAndPopped) {
    launch();
    struct Round {
        const char* what;
        const char* payload;
    } rounds[] = {
        {"scroll mode", R"({"name": "Busy", "stitchMode": "SCROLL", "waitBeforeCapture": 300})"},
        {"the default mode", R"({"name": "Busy", "waitBeforeCapture": 300})"},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        open("Plain Table");
        std::atomic<bool> done{false};
        json reply;
        std::thread command([&] {
            reply = sendCommand(services, session, "TAKE_SNAPSHOT", round.payload);
            done = true;
        });
        auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
        for (int i = 0; !done && std::chrono::steady_clock::now() < deadline; ++i) {
            ask({{"cmd", "tap"}, {"label", i % 2 ? "Plain Table" : "Back"}});  // the screen goes and comes back
            ask({{"cmd", "tap"}, {"x", 195}, {"y", 400}});
        }
        command.join();
        ASSERT_TRUE(reply.is_object()) << reply.dump();
        if (!reply.contains("result")) {
            EXPECT_NE(errorOf(reply).find("left the window"), std::string::npos) << reply.dump();
        }
        must({{"cmd", "ping"}});
        // Back to the menu for the next round.
        for (int i = 0; i < 3 && !ask({{"cmd", "query"}, {"label", "Plain Table"}}).value("ok", false); ++i)
            ask({{"cmd", "tap"}, {"label", "Back"}});
    }
}

// A turn or a new size asked for while a capture runs is refused, and the capture is made upright at
// the screen's size.
TEST_F(Catalogue, NoTurnWhileACaptureRuns) {
    launch();
    json reply;
    std::thread command([&] {
        reply = sendCommand(services, session, "TAKE_SNAPSHOT", R"({"name": "Upright", "stitchMode": "RESIZE", "waitBeforeCapture": 3000})");
    });
    // Upright while upright changes nothing: asked until the capture has begun and it is refused.
    json waiting;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        waiting = ask({{"cmd", "orientation"}, {"orientation", "portrait"}});
        if (!waiting.value("ok", true)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    json turn = ask({{"cmd", "orientation"}, {"orientation", "landscapeLeft"}});
    json size = ask({{"cmd", "size"}, {"width", 844}, {"height", 390}});
    command.join();
    for (const json& refused : {waiting, turn, size}) {
        EXPECT_FALSE(refused.value("ok", true)) << refused.dump();
        EXPECT_NE(errorOf(refused).find("a capture is running"), std::string::npos) << refused.dump();
    }
    ASSERT_TRUE(reply.contains("result")) << reply.dump();
    std::string package = pathOfFileURL(reply["result"]["fileUrl"].get<std::string>());
    Ref<CGImage> shot = pngImage(zipMember(package, "screenshot.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(CGImageGetWidth(shot.get()), 390u) << "upright";
    EXPECT_EQ(CGImageGetHeight(shot.get()), 844u);
    json after = must({{"cmd", "orientation"}});
    EXPECT_EQ(after["interface"], "portrait");
    EXPECT_EQ(after["size"]["width"], 390);
}

// The runner's steps, in the order given: a swipe back from the large-title screen, then a menu item;
// a turn; a new window size; text typed; bad steps refused before anything starts.
struct RunnerStepsCase {
    const char* what;
    const char* steps;
    const char* synopsisHolds;  // a controller the package shows
    size_t width, height;       // the screenshot's size (the package's screenshots are in points)
};

const RunnerStepsCase kRunnerSteps[] = {
    {"a swipe back, then a menu item", "--open-label 'Large Title Examples' --swipe right@label:Automatic --open-label 'Plain Table'",
     "PlainTableViewController", 390, 844},
    {"a turn to landscape", "--open-label 'Navigation Bar Items' --orientation landscapeLeft", "NavigationBarItemsViewController",
     844, 390},
    // The screen stays upright; the screenshot holds it and the wider window.
    {"a window scene resized", "--open-label 'Create layer in drawRect' --size 844x390", "CreateLayerInDrawRectViewController",
     844, 844},
    // The search field tapped, then typed into: the results list is what the package shows.
    {"a search typed", "--open-label 'Search Controller' --tap 300,117 --type 2007", "ResultsTableController", 390, 844},
};

class CatalogueRunnerSteps : public ::testing::TestWithParam<RunnerStepsCase> {};

TEST_P(CatalogueRunnerSteps, ComeBeforeTheCapture) {
    const RunnerStepsCase& c = GetParam();
    Scratch scratch;
    std::string run = scratch / "run";
    CommandResult r = runOnCatalogue(c.steps, "Steps", run);
    ASSERT_EQ(r.status, 0) << r.out << readFile(run + "/app.log");
    std::string package = packagePrintedBy(r.out);
    ASSERT_FALSE(package.empty()) << r.out;
    EXPECT_NE(zipMember(package, "synopsis.txt").find(std::string("[") + c.synopsisHolds + ":"), std::string::npos);
    Ref<CGImage> shot = pngImage(zipMember(package, "screenshot.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(CGImageGetWidth(shot.get()), c.width);
    EXPECT_EQ(CGImageGetHeight(shot.get()), c.height);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueRunnerSteps, ::testing::ValuesIn(kRunnerSteps), test_support::NameFromWhat());

// ----- A stop signal during a held swipe ----------------------------------------------------------

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start) { return std::chrono::duration<double>(SteadyClock::now() - start).count(); }

// The app's answer to a request that touches nothing, through the client at `socket`: while a swipe
// holds its finger down it is refused, saying so.
bool holdsASwipe(const std::string& socket) {
    CommandResult r = runCommand(shellQuote(UITEST_CLIENT_PATH) + " --socket " + shellQuote(socket) + " --wait 20 raw " +
                                     shellQuote(R"({"cmd": "orientation"})"),
                                 false);
    return r.out.find("a swipe holds its finger down") != std::string::npos;
}

// Waits (bounded) until a swipe holds its finger down in the app at `socket`; whether one does.
bool waitForAHeldSwipe(const std::string& socket, const std::function<bool()>& going) {
    auto until = SteadyClock::now() + std::chrono::seconds(60);
    while (SteadyClock::now() < until && going()) {
        if (holdsASwipe(socket)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A test's name for a signal ("TERM").
std::string signalName(const ::testing::TestParamInfo<int>& info) { return sigabbrev_np(info.param); }

// How the app is asked to end: a signal, or the control socket's "terminate" (`signal` 0).
struct EndRequest {
    const char* what;
    int signal;
};

const EndRequest kEndRequests[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"terminate", 0}};

class CatalogueAskedToEnd : public Catalogue, public ::testing::WithParamInterface<EndRequest> {};

// The app ends at once when it is asked to while a swipe holds its finger down for 10 s (the finger
// lifts), and cleanly: status 0 (DemoApp fails the test otherwise). "terminate" is answered, from
// a connection of its own, as it is when no finger is down. The swipe's own answer says its hold was
// cut (or none comes): never a swipe done.
TEST_P(CatalogueAskedToEnd, EndsAtOnceDuringAHeldSwipe) {
    launch();
    if (HasFatalFailure()) return;
    open("Plain Table");
    json swiped;
    std::thread swipe([&] { swiped = ask({{"cmd", "swipe"}, {"x", 195}, {"y", 400}, {"direction", "up"}, {"hold", 10}}); });
    bool held = waitForAHeldSwipe(app->socket, [&] { return app->running(); });
    auto asked = SteadyClock::now();
    json answer;
    if (held) {
        if (GetParam().signal) ::kill(app->pid, GetParam().signal);
        else answer = ask({{"cmd", "terminate"}});
    }
    test_support::ProcessEnding ending = app->process->wait(std::chrono::seconds(30));
    double took = secondsSince(asked);
    swipe.join();
    ASSERT_TRUE(held) << readFile(app->log);
    if (!GetParam().signal) {
        EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    }
    if (swiped.is_object()) {
        EXPECT_EQ(swiped.value("ok", true), false) << swiped.dump();
        EXPECT_TRUE(swiped.value("error", "").starts_with("the app is ending: the hold was cut after ")) << swiped.dump();
    }
    EXPECT_EQ(ending.describe(), "exited with status 0") << readFile(app->log);
    EXPECT_LT(took, 2.5);
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueAskedToEnd, ::testing::ValuesIn(kEndRequests), test_support::NameFromWhat());

class CatalogueRunnerStop : public ::testing::TestWithParam<int> {};

// The runner stopped while the app holds a swipe (Ctrl-C, SIGTERM or SIGHUP) ends within a second,
// status 130, and the app with it.
TEST_P(CatalogueRunnerStop, EndsTheRunAtOnceDuringAHeldSwipe) {
    Scratch scratch;
    std::string run = scratch / "run";
    test_support::ChildProcess runner({RUNNER_PATH, "--app", KZT_APP_BUNDLE_PATH, "--library", VANTORA_LIBRARY_PATH, "--work", run,
                                       "--open-label", "Plain Table", "--swipe", "up,hold=10", "--timeout", "90"},
                                      test_support::environmentWith({}), scratch / "runner.log");
    bool held = waitForAHeldSwipe(run + "/ui.sock", [&] { return runner.running(); });
    auto signalled = SteadyClock::now();
    if (held) ::kill(runner.pid(), GetParam());
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(30));
    double took = secondsSince(signalled);
    std::string log = readFile(runner.logPath());
    ASSERT_TRUE(held) << log;
    EXPECT_EQ(ending.describe(), "exited with status 130") << log;
    EXPECT_LT(took, 2.5);
    size_t at = log.find("(pid ");
    ASSERT_NE(at, std::string::npos) << log;
    pid_t app = std::atoi(log.c_str() + at + 5);
    ASSERT_GT(app, 0);
    EXPECT_TRUE(::kill(-app, 0) != 0 && errno == ESRCH) << "the app's process group " << app << " is still there";
}


// ----- The app asked to end during a capture ------------------------------------------------------

// Where a capture stands when the app is asked to end (SIGTERM), and how the test brings it there.
enum class CapturePoint {
    // The command queued, the signal a delay (ms) after: the capture, its upload and its reply run
    // meanwhile, as far as they get.
    AfterTheCommand,
    // The upload waits for the render information, which the rendering service holds.
    UploadWaitingForTheService,
    // The render information held until the app's own end work is done (its control socket closed),
    // then answered a delay (µs) later: the upload's worker reads and hashes the package while the
    // process ends.
    UploadGoingOnAsTheAppEnds,
    // The reply in: what the upload leaves behind runs on.
    AfterTheReply,
};

struct CaptureEndCase {
    const char* what;
    const char* command;
    const char* payload;
    CapturePoint point;
    std::vector<int> delays;  // one launch each
    bool twice = false;       // a second signal (SIGINT) right after the first
};

const char* const kResize = R"({"stitchMode": "RESIZE"})";
const char* const kScroll = R"({"stitchMode": "SCROLL"})";
const char* const kOneDevice = R"J({"deviceList": [{"model": "iPhone14,6", "portrait": {"env": {"displaySize":
    {"width": 375, "height": 667}, "deviceInfo": "iPhone SE (3rd generation)"}, "statusBarHeight": 20,
    "safeAreaInsets": {"top": 20, "left": 0, "bottom": 0, "right": 0}}}]})J";

const CaptureEndCase kCaptureEnds[] = {
    {"a capture, its upload going on as the app ends", "TAKE_SNAPSHOT", kResize, CapturePoint::UploadGoingOnAsTheAppEnds,
     {0, 0, 0, 250, 500, 1000, 2000, 5000}},
    {"a capture, its upload waiting for the service", "TAKE_SNAPSHOT", kResize, CapturePoint::UploadWaitingForTheService, {0}},
    {"a capture, in its first 200 ms", "TAKE_SNAPSHOT", kResize, CapturePoint::AfterTheCommand, {0, 25, 50, 75, 100, 125, 150, 175, 200}},
    {"a capture, 225 to 400 ms in", "TAKE_SNAPSHOT", kResize, CapturePoint::AfterTheCommand, {225, 250, 275, 300, 325, 350, 375, 400}},
    {"a capture, after its reply", "TAKE_SNAPSHOT", kResize, CapturePoint::AfterTheReply, {0}},
    {"a capture, by two signals in a row", "TAKE_SNAPSHOT", kResize, CapturePoint::AfterTheCommand, {0, 50, 100, 200}, true},
    {"a scrolled capture", "TAKE_SNAPSHOT", kScroll, CapturePoint::AfterTheCommand, {0, 50, 100, 200, 300, 400}},
    {"a scrolled capture, its upload going on as the app ends", "TAKE_SNAPSHOT", kScroll, CapturePoint::UploadGoingOnAsTheAppEnds,
     {0, 500, 1000}},
    {"a per-device screenshot", "TAKE_SCREENSHOT", kOneDevice, CapturePoint::AfterTheCommand, {0, 50, 100, 200, 300, 400}},
    {"a per-device screenshot, its upload going on as the app ends", "TAKE_SCREENSHOT", kOneDevice,
     CapturePoint::UploadGoingOnAsTheAppEnds, {0, 500, 1000}},
};

// A connection to the app's control socket, held open: it closes when the app's end work is done.
class HeldControlConnection {
public:
    explicit HeldControlConnection(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~HeldControlConnection() { ::close(fd_); }
    bool connected() const { return connected_; }
    // Waits (at most `limit`) until the app closes the connection; whether it did.
    bool waitForItsEnd(std::chrono::milliseconds limit) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
    }

private:
    int fd_;
    bool connected_ = false;
};

class CatalogueAskedToEndDuringACapture : public ::testing::TestWithParam<CaptureEndCase> {};

// The catalogue app with the library, asked to end (SIGTERM) at the case's points of a capture,
// each in a launch of its own, ends by its status 0 every time: no thread still at work (the
// upload's hashing and transfer, the capture's workers) meets what the process's end frees.
TEST_P(CatalogueAskedToEndDuringACapture, EndsByItsStatus) {
    const CaptureEndCase& c = GetParam();
    for (int delay : c.delays) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        Services services;
        bool holding = c.point == CapturePoint::UploadWaitingForTheService || c.point == CapturePoint::UploadGoingOnAsTheAppEnds;
        services.rendering->holdRenderInfo(holding);
        DemoApp app(services, {}, kCatalogue);
        std::optional<std::string> session = services.messages->waitForSession(kSessionTimeout);
        ASSERT_TRUE(session.has_value()) << readFile(app.log);
        json opened = app.request({{"cmd", "tap"}, {"label", "Plain Table"}});
        ASSERT_TRUE(opened.value("ok", false)) << opened.dump() << readFile(app.log);
        svc::CommandOutcome queued = services.messages->enqueueCommand(*session, c.command, c.payload);
        ASSERT_FALSE(queued.commandID.empty()) << queued.message;
        std::unique_ptr<HeldControlConnection> held;
        switch (c.point) {
            case CapturePoint::AfterTheCommand:
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                break;
            case CapturePoint::UploadWaitingForTheService:
            case CapturePoint::UploadGoingOnAsTheAppEnds: {
                auto until = SteadyClock::now() + kReplyTimeout;
                while (services.rendering->renderInfoHeld() == 0 && app.running() && SteadyClock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ASSERT_GT(services.rendering->renderInfoHeld(), 0u) << readFile(app.log);
                held = std::make_unique<HeldControlConnection>(app.socket);
                ASSERT_TRUE(held->connected()) << readFile(app.log);
                break;
            }
            case CapturePoint::AfterTheReply: {
                svc::CommandOutcome replied =
                    services.messages->waitForReply(queued.commandID, std::chrono::duration_cast<std::chrono::milliseconds>(kReplyTimeout));
                ASSERT_EQ(replied.status, svc::CommandOutcome::Status::Replied) << replied.message << readFile(app.log);
                break;
            }
        }
        ASSERT_EQ(::kill(app.pid, SIGTERM), 0);
        if (c.twice) ::kill(app.pid, SIGINT);
        if (c.point == CapturePoint::UploadGoingOnAsTheAppEnds) {
            EXPECT_TRUE(held->waitForItsEnd(std::chrono::seconds(30))) << readFile(app.log);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
        }
        services.rendering->holdRenderInfo(false);
        test_support::ProcessEnding ending = app.process->wait(std::chrono::seconds(30));
        EXPECT_EQ(ending.describe(), "exited with status 0") << readFile(app.log);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueAskedToEndDuringACapture, ::testing::ValuesIn(kCaptureEnds), test_support::NameFromWhat());

// The runner stopped while it waits for the reply of a capture, a scrolled capture or a per-device
// screenshot (the capture, its upload or the reply under way), a run at each of a few moments: the
// run ends, stopped (status 130) or done first (status 0), and the app, asked to end, neither
// crashed nor failed (on a busy machine it may still be at its capture when the stop's bound is
// over, and be killed, which the run says).
TEST_P(CatalogueRunnerStop, LeavesTheAppToEndCleanlyDuringACapture) {
    const std::vector<std::string> commands[] = {
        {"--stitch", "RESIZE"},
        {"--stitch", "SCROLL"},
        {"--command", std::string(R"({"name": "TAKE_SCREENSHOT", "payload": )") + kOneDevice + "}"},
    };
    for (const std::vector<std::string>& command : commands)
        for (int delay : {0, 100, 250}) {
            SCOPED_TRACE(command.back() + ", " + std::to_string(delay) + " ms");
            Scratch scratch;
            std::string run = scratch / "run";
            std::vector<std::string> argv{RUNNER_PATH, "--app",  KZT_APP_BUNDLE_PATH, "--library",   VANTORA_LIBRARY_PATH,
                                          "--work",    run,      "--open-label",      "Plain Table", "--timeout", "90"};
            argv.insert(argv.end(), command.begin(), command.end());
            test_support::ChildProcess runner(argv, test_support::environmentWith({}), scratch / "runner.log");
            auto until = SteadyClock::now() + std::chrono::seconds(60);
            while (runner.running() && SteadyClock::now() < until &&
                   readFile(runner.logPath()).find("waiting for the reply to TAKE_") == std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            ::kill(runner.pid(), GetParam());
            test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(30));
            std::string log = readFile(runner.logPath());
            EXPECT_TRUE(ending.describe() == "exited with status 130" || ending.describe() == "exited with status 0")
                << ending.describe() << "\n" << log;
            for (const char* bad : {"vantora-runner: the app was ended by", "vantora-runner: the app ended with status",
                                    "vantora-runner: the app had"})
                EXPECT_EQ(log.find(bad), std::string::npos) << log << readFile(run + "/app.log");
        }
}

// The runner stopped as soon as it started the app, while the app's images still load: the app,
// whose first code holds the stop signals, takes the runner's SIGTERM once its handlers are in and
// ends cleanly. The run ends stopped (status 130). The runner waits for the app's first code at most
// half a second of the stop's bound before it sends SIGTERM; on a machine so busy that the loader is
// still at work by then, the signal ends the app before any of its code ran. That is the one end by
// the signal the case takes: only after the runner waited that long, and with nothing in the app's
// log (an app that printed had run its first code, and held the signal). Any other end by a signal
// or with a status, as of an app that did not hold the signals, is refused.
TEST_P(CatalogueRunnerStop, LeavesTheAppToEndCleanlyJustAfterItsStart) {
    Scratch scratch;
    test_support::ChildProcess runner({RUNNER_PATH, "--app", KZT_APP_BUNDLE_PATH, "--library", VANTORA_LIBRARY_PATH, "--work",
                                       scratch / "run", "--open-label", "Plain Table", "--timeout", "90"},
                                      test_support::environmentWith({}), scratch / "runner.log");
    auto until = SteadyClock::now() + std::chrono::seconds(60);
    while (runner.running() && SteadyClock::now() < until && readFile(runner.logPath()).find("(pid ") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto stopped = SteadyClock::now();
    ::kill(runner.pid(), GetParam());
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(30));
    auto took = SteadyClock::now() - stopped;
    std::string log = readFile(runner.logPath());
    std::string appLog = readFile(scratch / "run/app.log");
    EXPECT_EQ(ending.describe(), "exited with status 130") << log;
    const std::string endedInTheLoader =
        "vantora-runner: the app was ended by signal 15 (Terminated) when it was asked to end after the stop signal";
    bool loaderOutlastedTheWait = took >= std::chrono::milliseconds(450) && appLog.empty() && log.find(endedInTheLoader) != std::string::npos;
    if (!loaderOutlastedTheWait) {
        for (const char* bad : {"vantora-runner: the app was ended by", "vantora-runner: the app ended with status",
                                "vantora-runner: the app had"})
            EXPECT_EQ(log.find(bad), std::string::npos) << log << appLog << "\n(the runner ended "
                                                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                                        << " ms after the stop)";
    }
    size_t at = log.find("(pid ");
    ASSERT_NE(at, std::string::npos) << log;
    pid_t app = std::atoi(log.c_str() + at + 5);
    ASSERT_GT(app, 0);
    EXPECT_TRUE(::kill(-app, 0) != 0 && errno == ESRCH) << "the app's process group " << app << " is still there";
}

INSTANTIATE_TEST_SUITE_P(Signals, CatalogueRunnerStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP), signalName);

// The runner stopped (Ctrl-C) while a step of the capture is slow: a library inserted beside the
// capture library makes each document of the screen at another device size take 200 ms longer
// (eight or so of them) and, as the first of them begins, sends the runner SIGINT. The capture gives
// way to the app's end between two of its steps, so the app ends by its end work within the stop's
// bound (its capture ended as failed), rather than be killed at the bound while the rest of the
// documents are made.
TEST(CatalogueRunnerStopInASlowCaptureStep, EndsTheAppWithinTheStopsBound) {
    Scratch scratch;
    std::string run = scratch / "run";
    std::vector<std::string> argv{RUNNER_PATH, "--app", KZT_APP_BUNDLE_PATH, "--library", VANTORA_LIBRARY_PATH, "--work", run,
                                  "--open-label", "Plain Table", "--stitch", "RESIZE", "--timeout", "90", "--env",
                                  std::string("DYLD_INSERT_LIBRARIES=") + VANTORA_LIBRARY_PATH + ":" + SLOW_CAPTURE_STEP_LIBRARY_PATH,
                                  "--env", "VANTORA_TEST_SLOW_CAPTURE_STEP_MS=200", "--env", "VANTORA_TEST_SLOW_CAPTURE_STEP_SIGNAL=INT"};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's leak check, which the app runs as it ends, takes the stop's bound by
    // itself: this test is about the capture, whose end comes before it.
    const char* given = std::getenv("ASAN_OPTIONS");
    argv.insert(argv.end(), {"--env", std::string("ASAN_OPTIONS=") + (given ? given : "") + ":detect_leaks=0"});
#endif
    test_support::ChildProcess runner(argv, test_support::environmentWith({}), scratch / "runner.log");
    test_support::ProcessEnding ending = runner.wait(std::chrono::seconds(120));
    std::string log = readFile(runner.logPath()), appLog = readFile(run + "/app.log");
    ASSERT_NE(appLog.find("slow capture step\n"), std::string::npos) << log << appLog;
    EXPECT_EQ(ending.describe(), "exited with status 130") << log;
    for (const char* bad : {"vantora-runner: the app did not end", "vantora-runner: the app was ended by",
                            "vantora-runner: the app ended with status", "vantora-runner: the app had"})
        EXPECT_EQ(log.find(bad), std::string::npos) << log << appLog;
    EXPECT_NE(appLog.find("Vantora_iOS capture stopped: the app is ending"), std::string::npos) << appLog;
}

TEST(CatalogueRunnerBadSteps, AreRefusedBeforeTheAppStarts) {
    for (const char* step : {"--swipe diagonal", "--swipe right@somewhere", "--orientation sideways", "--size 0x390", "--size wide",
                             "--tap 10", "--type ''"}) {
        CommandResult r = runCommand(shellQuote(RUNNER_PATH) + " --app " + shellQuote(KZT_APP_BUNDLE_PATH) + " " + step + " --quiet");
        EXPECT_EQ(r.status, 2) << step << ": " << r.out;
        EXPECT_EQ(r.out.find("started"), std::string::npos) << step;
    }
}

}  // namespace

#endif  // KZT_APP_BUNDLE
