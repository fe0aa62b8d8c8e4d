// The catalogue's screens in per-device screenshots ("TAKE_SCREENSHOT" with a device list), with the
// capture library loaded and the catalogue shown on an iPhone 14 as the app runs: each device's
// picture is the screen as it stood, laid out under that device's own geometry (a list at rest has
// its first row right under the device's bar, a large title stays expanded and black under it),
// whatever devices come before it in the list; after the command the screen is as it was. Upright
// and on its side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Capture/UIWindow+VantoraScreenshot.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSJSONSerialization.h"
#include "Host/ControlServer.h"
#include "Host/ScreenRotation.h"
#include "Requests/KZTCaptureScreenshotResult.h"
#include "Screenshots/UIWindow+Vantora.h"
#include "UIKit/UITableView.h"
#include "support/CatalogueScreens.h"
#include "support/TestNames.h"

namespace {

using Capture = UIWindow_VantoraScreenshot;

// A device entry as the runner sends it: upright, and on either side.
struct Device {
    const char* name;
    const char* model;
    double width, height;          // upright, points
    double statusBar, top, bottom;  // upright
    double sideStatusBar, sideTop, sideLeftRight, sideBottom;  // on its side
};

const Device kPro{"iPhone 14 Pro", "iPhone15,2", 393, 852, 54, 59, 34, 0, 0, 59, 21};
const Device kSE{"iPhone SE (3rd generation)", "iPhone14,6", 375, 667, 20, 20, 0, 0, 0, 0, 0};
const Device kMini{"iPhone 13 mini", "iPhone14,4", 375, 812, 50, 50, 34, 0, 0, 50, 21};
const Device kPad{"iPad (9th generation)", "iPad12,1", 810, 1080, 20, 20, 0, 20, 20, 0, 0};
const Device kPadMini{"iPad mini (6th generation)", "iPad14,1", 744, 1133, 24, 24, 20, 24, 24, 0, 20};

// The running device: an iPhone 14 (390 x 844, 47 points of status bar; none on its side, 47 points
// each side).
constexpr const char* kRunning = "iPhone 14";

std::string num(double v) { return std::to_string(static_cast<long>(v)); }

std::string entry(const Device& d) {
    auto data = [](double w, double h, double bar, double top, double side, double bottom) {
        return R"J({"env": {"displaySize": {"width": )J" + num(w) + R"J(, "height": )J" + num(h) + R"J(}}, "statusBarHeight": )J" +
               num(bar) + R"J(, "safeAreaInsets": {"top": )J" + num(top) + R"J(, "left": )J" + num(side) + R"J(, "bottom": )J" +
               num(bottom) + R"J(, "right": )J" + num(side) + "}}";
    };
    std::string side = data(d.height, d.width, d.sideStatusBar, d.sideTop, d.sideLeftRight, d.sideBottom);
    return std::string(R"J({"model": ")J") + d.model + R"J(", "deviceInfo": ")J" + d.name + R"J(", "portrait": )J" +
           data(d.width, d.height, d.statusBar, d.top, 0, d.bottom) + R"J(, "landscapeLeft": )J" + side + R"J(, "landscapeRight": )J" +
           side + "}";
}

// One picture as straight RGBA bytes.
struct Picture {
    size_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    CGPixelRGBA at(size_t x, size_t y) const {
        const uint8_t* p = &rgba[4 * (y * width + x)];
        return {p[0], p[1], p[2], p[3]};
    }
    int grey(size_t x, size_t y) const {
        CGPixelRGBA p = at(x, y);
        return (p.r + p.g + p.b) / 3;
    }
    friend bool operator==(const Picture&, const Picture&) = default;
};

Picture pictureOf(UIImage* image) {
    Picture out;
    if (!image) return out;
    Ref<CGImage> cg = image->CGImage();
    out.width = CGImageGetWidth(cg.get());
    out.height = CGImageGetHeight(cg.get());
    out.rgba = CGImageCopyRGBA8(cg.get());
    return out;
}

// Where two pictures of one size differ: "same", or the rows that differ.
std::string difference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height)
        return "sizes " + num(a.width) + "x" + num(a.height) + " and " + num(b.width) + "x" + num(b.height);
    long first = -1, last = -1, count = 0;
    for (size_t y = 0; y < a.height; ++y)
        for (size_t x = 0; x < a.width; ++x)
            if (!(a.at(x, y) == b.at(x, y))) {
                if (first < 0) first = long(y);
                last = long(y);
                ++count;
            }
    if (!count) return "same";
    return num(double(count)) + " pixels differ, rows " + num(double(first)) + " to " + num(double(last));
}

// The catalogue on the running device, a menu item's screen opened as a tap on its row opens it.
class DeviceScreens : public test_support::CatalogueTest {
protected:
    std::unique_ptr<test_support::ShownCatalogue> shown;
    bool turned = false;

    void open(const char* title, const char* orientation = nullptr) {
        shown = std::make_unique<test_support::ShownCatalogue>(kRunning);
        if (orientation) {
            std::optional<long> turn = host::deviceOrientationNamed(orientation);
            ASSERT_TRUE(turn);
            ASSERT_EQ(host::rotateDevice(*turn), "");
            turned = true;
            shown->harness.layout();
        }
        shown->open(title);
        shown->harness.runFor(1);
    }
    // The catalogue closed, the device upright again.
    void close() {
        if (turned) host::rotateDevice(*host::deviceOrientationNamed("portrait"));
        turned = false;
        shown.reset();
    }
    void TearDown() override {
        close();
        test_support::CatalogueTest::TearDown();
    }
    UIWindow* window() const { return shown->harness.window(); }

    // The pictures of one command naming these devices, in their order.
    std::vector<Picture> capture(const std::vector<const Device*>& devices) {
        std::string list;
        for (const Device* d : devices) list += (list.empty() ? "" : ", ") + entry(*d);
        Ref<objc_object> payload =
            NSJSONSerialization::JSONObjectWithData(NSData::dataWithString(R"J({"deviceList": [)J" + list + "]}"), 0, nullptr);
        Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(payload.get());
        Ref<NSArray> results;
        objc::send(window(), Capture::sel::captureScreenshotWith, info.get(), static_cast<NSDictionary*>(nullptr),
                   KZTScreenshotResultsHandler([&](NSArray* list) { results = Ref<NSArray>(list); }));
        EXPECT_TRUE(shown->harness.runUntil([&] { return results != nullptr; }, 600));
        std::vector<Picture> pictures;
        if (!results) return pictures;
        EXPECT_EQ(results->count(), devices.size());
        for (unsigned long i = 0; i < results->count() && i < devices.size(); ++i) {
            auto* result = objc::dyn<KZTCaptureScreenshotResult>(results->objectAtIndex(i));
            EXPECT_TRUE(result && !result->error()) << devices[i]->name;
            Ref<UIImage> image = result ? result->screenshot() : nil;
            pictures.push_back(pictureOf(image.get()));
        }
        EXPECT_EQ(UIWindow_Vantora::currentDeviceInfo(), nullptr);
        return pictures;
    }
    // The window as it shows now (every window drawn, as a screenshot without devices is).
    Picture screen() {
        objc::Task<Ref<UIImage>> task = Capture::windowScreenshot(Ref<UIWindow>(window()));
        EXPECT_TRUE(shown->harness.runUntil([&] { return task.isDone(); }, 10));
        if (!task.isDone()) return {};
        Ref<UIImage> image = task.result();
        return pictureOf(image.get());
    }
};

// The first row at or below `from` whose pixels between x0 and x1 all satisfy the test; -1: none.
template <class Test>
long firstRow(const Picture& p, long from, size_t x0, size_t x1, Test test) {
    for (size_t y = size_t(std::max(0L, from)); y < p.height; ++y) {
        bool all = true;
        for (size_t x = x0; x < x1 && all; ++x) all = test(p.at(x, y));
        if (all) return long(y);
    }
    return -1;
}

// The first row at or below `from` holding a pixel darker than `level` between x0 and x1; -1: none.
long firstDarkRow(const Picture& p, long from, size_t x0, size_t x1, int level) {
    for (size_t y = size_t(std::max(0L, from)); y < p.height; ++y)
        for (size_t x = x0; x < x1; ++x)
            if (p.grey(x, y) < level) return long(y);
    return -1;
}

// The darkest grey between rows y0 and y1 (not included) and columns x0 and x1.
int darkest(const Picture& p, long y0, long y1, size_t x0, size_t x1) {
    int low = 255;
    for (long y = std::max(0L, y0); y < y1 && size_t(y) < p.height; ++y)
        for (size_t x = x0; x < x1; ++x) low = std::min(low, p.grey(x, size_t(y)));
    return low;
}

// What a screen shows first under its bar, from a picture and where its bar ends there: how far
// below the bar's bottom it stands, and how dark it is.
struct UnderTheBar {
    long below;
    int dark;
};

// A plain table: its first separator (a light grey line across the row's left part).
UnderTheBar firstSeparator(const Picture& p, long barBottom, size_t left) {
    long y = firstRow(p, barBottom, left + 20, left + 60, [](CGPixelRGBA c) {
        return c.r < 240 && c.r > 150 && std::abs(c.r - c.g) <= 4 && std::abs(c.b - c.r) <= 6;
    });
    return {y < 0 ? -1 : y - barBottom, 0};
}

// A grid: its first cell's top (cyan; the cells start at the grid's left edge, whatever the safe area).
UnderTheBar firstCell(const Picture& p, long barBottom, size_t) {
    long y = firstRow(p, barBottom, 4, 30, [](CGPixelRGBA c) { return c.r < 40 && c.g > 200 && c.b > 200; });
    return {y < 0 ? -1 : y - barBottom, 0};
}

// A large title: its text's top and the darkest of its glyphs (the title's row under the bar).
UnderTheBar largeTitle(const Picture& p, long barBottom, size_t left) {
    long y = firstDarkRow(p, barBottom, left + 16, left + 160, 200);
    return {y < 0 ? -1 : y - barBottom, y < 0 ? 255 : darkest(p, y, y + 40, left + 16, left + 160)};
}

struct ScreenCase {
    const char* what;
    const char* title;
    double barHeight;  // the small bar's height upright
    UnderTheBar (*firstUnderTheBar)(const Picture&, long barBottom, size_t left);
    bool darkness;
};

const ScreenCase kScreens[] = {
    {"Plain Table", "Plain Table", 44, firstSeparator, false},
    {"Plain Grid", "Plain Grid", 44, firstCell, false},
    {"Large Title Examples", "Large Title Examples", 44, largeTitle, true},
};

class DeviceScreensEach : public DeviceScreens, public ::testing::WithParamInterface<ScreenCase> {};

// iPhone 14 Pro, then iPhone SE, then iPhone 13 mini: each picture is that device's picture alone,
// shows under the device's bar what the screen shows under the running device's, and the screen is
// as it was after each command.
TEST_P(DeviceScreensEach, EachDevicesPictureIsItsPictureAloneWithTheScreensContentUnderItsOwnBar) {
    const ScreenCase& c = GetParam();
    open(c.title);
    Picture before = screen();
    ASSERT_GT(before.width, 0u);
    UnderTheBar running = c.firstUnderTheBar(before, long(47 + c.barHeight), 0);
    ASSERT_GE(running.below, 0) << "nothing found under the running device's bar";

    const std::vector<const Device*> devices = {&kPro, &kSE, &kMini};
    std::vector<Picture> alone;
    for (const Device* d : devices) {
        std::vector<Picture> one = capture({d});
        ASSERT_EQ(one.size(), 1u);
        alone.push_back(one[0]);
        EXPECT_EQ(difference(screen(), before), "same") << "after " << d->name << " alone";
    }
    std::vector<Picture> together = capture(devices);
    ASSERT_EQ(together.size(), devices.size());
    EXPECT_EQ(difference(screen(), before), "same") << "after the list";

    for (size_t i = 0; i < devices.size(); ++i) {
        const Device& d = *devices[i];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(together[i].width, size_t(d.width));
        EXPECT_EQ(together[i].height, size_t(d.height));
        EXPECT_EQ(difference(together[i], alone[i]), "same") << "in the list and alone";
        UnderTheBar under = c.firstUnderTheBar(together[i], long(d.top + c.barHeight), 0);
        EXPECT_EQ(under.below, running.below) << "what shows first under the bar stands elsewhere";
        if (c.darkness) {
            EXPECT_EQ(under.dark, running.dark) << "the large title is not drawn in its own colour";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DeviceScreensEach, ::testing::ValuesIn(kScreens), test_support::NameFromWhat());

// Any order and any length, a device named twice included: each device's picture is the same.
TEST_F(DeviceScreens, TheOrderOfTheListChangesNoPicture) {
    open("Large Title Examples");
    Picture before = screen();
    std::vector<Picture> first = capture({&kSE, &kPro, &kMini, &kSE, &kPad});
    std::vector<Picture> second = capture({&kPad, &kMini, &kSE, &kPro});
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(difference(first[0], first[3]), "same") << "the SE named twice";
    EXPECT_EQ(difference(first[0], second[2]), "same") << "the SE";
    EXPECT_EQ(difference(first[1], second[3]), "same") << "the 14 Pro";
    EXPECT_EQ(difference(first[2], second[1]), "same") << "the 13 mini";
    EXPECT_EQ(difference(first[4], second[0]), "same") << "the iPad";
    EXPECT_EQ(difference(screen(), before), "same");
}

// The rows y0 to y0 + height of a picture's columns 0 to width, top-aligned, for comparing what two
// pictures show under their bars.
Picture strip(const Picture& p, long y0, size_t width, size_t height) {
    Picture out;
    out.width = width;
    out.height = height;
    out.rgba.assign(4 * width * height, 0);
    for (size_t y = 0; y < height && size_t(y0) + y < p.height; ++y)
        for (size_t x = 0; x < width && x < p.width; ++x)
            for (size_t k = 0; k < 4; ++k) out.rgba[4 * (y * width + x) + k] = p.rgba[4 * ((size_t(y0) + y) * p.width + x) + k];
    return out;
}

// The largest table of the window (the shown screen's list).
UITableView* shownTable(UIView* view) {
    UITableView* best = objc::dyn<UITableView>(view);
    Ref<NSArray> subviews = view->subviews();
    for (auto* sub : subviews->of<UIView>()) {
        UITableView* inner = sub ? shownTable(sub) : nullptr;
        if (inner && (!best || inner->bounds().size.height > best->bounds().size.height)) best = inner;
    }
    return best;
}

struct ScrolledCase {
    const char* what;
    const char* title;
    const char* tab;  // a tab of the screen tapped first (nullptr: none)
    double scrolled;  // points up from the list's rest
    double fromStatusBar;  // where the compared band starts below the status bar
};

// The large-title screen's "Automatic" tab: its list is long enough to rest scrolled 20 points (the
// first tab's list is empty: scrolled by code, it comes back to its top in another device's geometry).
const ScrolledCase kScrolled[] = {
    {"a plain table scrolled down by 300 points", "Plain Table", nullptr, 300, 44},
    {"a large title half closed by 20 points", "Large Title Examples", "Automatic", 20, 0},
};

class ScrolledScreens : public DeviceScreens, public ::testing::WithParamInterface<ScrolledCase> {};

// A list not at rest: each device shows under its status bar what the running device shows under
// its own (the same rows under the bar, a large title closed as far).
TEST_P(ScrolledScreens, EachDeviceShowsWhatTheRunningDeviceShowsUnderItsStatusBar) {
    const ScrolledCase& c = GetParam();
    open(c.title);
    if (c.tab) {
        std::string answer = host::handleControlRequest(std::string(R"({"cmd": "tap", "label": ")") + c.tab + "\"}");
        ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
        shown->harness.runFor(0.5);
    }
    UITableView* table = shownTable(window());
    ASSERT_TRUE(table);
    table->setContentOffset(CGPointMake(0, -table->adjustedContentInset().top + c.scrolled));
    shown->harness.layout();
    Picture before = screen();
    // The rows' leading 150 points: the element rows' trailing "Loading..." detail changes as it
    // loads, on its own time.
    constexpr size_t kWidth = 150, kHeight = 300;
    Picture running = strip(before, long(47 + c.fromStatusBar), kWidth, kHeight);
    const std::vector<const Device*> devices = {&kPro, &kSE, &kMini};
    std::vector<Picture> pictures = capture(devices);
    ASSERT_EQ(pictures.size(), devices.size());
    for (size_t i = 0; i < devices.size(); ++i)
        EXPECT_EQ(difference(strip(pictures[i], long(devices[i]->top + c.fromStatusBar), kWidth, kHeight), running), "same")
            << devices[i]->name;
    EXPECT_EQ(difference(screen(), before), "same");
}

INSTANTIATE_TEST_SUITE_P(Lists, ScrolledScreens, ::testing::ValuesIn(kScrolled), test_support::NameFromWhat());

// On its side (the device turned to the left: the interface's landscape right), with tablets whose
// status bars stay (the second one lower, and less tall than the first): each picture is the device's alone, shows under the device's bar (the small bar
// of a phone on its side, 32 points) what the screen shows under the running device's, and the
// screen is as it was.
struct SideCase {
    const char* title;
    UnderTheBar (*firstUnderTheBar)(const Picture&, long barBottom, size_t left);
};

TEST_F(DeviceScreens, OnItsSideEachDevicesPictureIsItsPictureAlone) {
    constexpr double kSideBar = 32;
    for (const SideCase& c : {SideCase{"Plain Table", firstSeparator}, SideCase{"Plain Grid", firstCell}}) {
        SCOPED_TRACE(c.title);
        open(c.title, "landscapeLeft");
        Picture before = screen();
        ASSERT_EQ(before.width, 844u);
        UnderTheBar running = c.firstUnderTheBar(before, long(kSideBar), 47);
        ASSERT_GE(running.below, 0) << "nothing found under the running device's bar";
        const std::vector<const Device*> devices = {&kPad, &kPadMini, &kSE, &kPro};
        std::vector<Picture> alone;
        for (const Device* d : devices) {
            std::vector<Picture> one = capture({d});
            ASSERT_EQ(one.size(), 1u);
            alone.push_back(one[0]);
        }
        std::vector<Picture> together = capture(devices);
        ASSERT_EQ(together.size(), devices.size());
        for (size_t i = 0; i < devices.size(); ++i) {
            const Device& d = *devices[i];
            SCOPED_TRACE(d.name);
            EXPECT_EQ(together[i].width, size_t(d.height));
            EXPECT_EQ(difference(together[i], alone[i]), "same") << "in the list and alone";
            UnderTheBar under = c.firstUnderTheBar(together[i], long(d.sideTop + kSideBar), size_t(d.sideLeftRight));
            EXPECT_EQ(under.below, running.below) << "what shows first under the bar stands elsewhere";
        }
        EXPECT_EQ(difference(screen(), before), "same");
        close();
    }
}

}  // namespace
