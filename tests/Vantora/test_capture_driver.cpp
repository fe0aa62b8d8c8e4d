// The capture driver with the packaging watched: the stitch modes and the roads they take, the names
// of the packages, the wait before capture (virtual time), the resolutions by orientation and device,
// the screenshot-only road, one capture at a time, and the window put back on every road, failures
// included.
#include <functional>
#include <vector>

#include "Encoders/Lists/UIScrollView+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "Messaging/VantoraView.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UITabBarItem.h"
#include "WindowTestSupport.h"
#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

using namespace window_test;

namespace {

using PackageSig = void(Vantora_iOS_main::PackageRequest, Vantora_iOS_main::PackageCompletion);

// The packaging, watched: what each package was made from and how the window was then.
struct FakePackaging {
    enum class Outcome { Made, Failed, Raised, Held } outcome = Outcome::Made;
    // What the app does while the package at this index is made (the list grows, the screen goes).
    std::function<void(size_t index)> meanwhile;
    // Runs first when a package is asked for, before anything of it is read.
    std::function<void()> onArrival;
    struct Call {
        std::string name;
        CGSize screenshot{}, fullPage{};
        bool synopsis = false, frames = false;
        std::string synopsisText;
        CGRect windowFrame{};
        std::string stitchMode;
        std::string resolutions;  // the keys of the resolution documents, in order
        bool commandViewOut = false;
        int preCaptures = 0;
        std::string reportedOffset;  // the watched scroll view's "kztContentOffset" in this package
    };
    std::vector<Call> calls;
    std::vector<Vantora_iOS_main::PackageCompletion> held;  // the completions of held packages, not yet called
    NotificationCount preCaptures{KZTPreCaptureNotification};
    UIWindow* window = nullptr;
    UIScrollView* watched = nullptr;
    test_support::Replacement<PackageSig> replaced{
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpPackage,
        [this](Vantora_iOS_main*, Vantora_iOS_main::PackageRequest request, Vantora_iOS_main::PackageCompletion completion) {
            if (onArrival) onArrival();
            NSString* name = request.name.get();
            UIImage* screenshot = request.screenshot.get();
            UIImage* fullPage = request.fullPageScreenshot.get();
            NSString* synopsis = request.synopsis.get();
            id frames = request.originFramesAndBounds.get();
            VantoraSnapshotInfo* info = request.snapshotInfo.get();
            const Vantora_iOS_main::ResizeResolutions& resolutions = request.resizeResolutions;
            Call call;
            call.name = name ? name->utf8() : "<nil>";
            call.screenshot = screenshot ? screenshot->size() : CGSize{};
            call.fullPage = fullPage ? fullPage->size() : CGSize{};
            call.synopsis = synopsis && synopsis->length() > 0;
            call.synopsisText = synopsis ? synopsis->utf8() : "";
            call.frames = frames != nullptr;
            call.windowFrame = window ? window->frame() : CGRectZero;
            Ref<NSString> mode = info ? info->stitchMode() : nil;
            call.stitchMode = mode ? mode->utf8() : "";
            call.commandViewOut = window && !isSubviewOf(VantoraView::existingSharedView(), window);
            call.preCaptures = preCaptures.count;
            if (watched)
                if (auto offset = objc::dyn<NSValue>(KZTValueForProperty(watched, KZTContentOffsetPropertyName)))
                    call.reportedOffset = NSStringFromCGPoint(offset->value<CGPoint>())->utf8();
            if (Ref<NSDictionary> documents = resolutions ? resolutions() : nil) {
                Ref<NSArray> keys = documents->allKeys();
                Ref<NSArray> sorted = keys->sortedArrayUsingComparator(
                    [](id a, id b) { return static_cast<NSString*>(a)->compare(static_cast<NSString*>(b)); });
                for (auto* key : sorted->of<NSString>()) call.resolutions += key->utf8() + " ";
            }
            calls.push_back(call);
            if (meanwhile) meanwhile(calls.size() - 1);
            if (outcome == Outcome::Held) {  // completes only when the test lets it
                held.push_back(std::move(completion));
                return;
            }
            if (outcome == Outcome::Raised) objc::raise("NSInternalInconsistencyException", "the hierarchy could not be read");
            if (outcome == Outcome::Failed) {
                Ref<NSDictionary> details = NSDictionary::dictionaryWithPairs({{"error"_ns, "zip error"_ns}});
                completion(nullptr, "zip error"_ns, details);
                return;
            }
            Ref<NSURL> url = NSURL::fileURLWithPath(NSStr("/tmp/fake/" + call.name + ".vhs"));
            Ref<NSDictionary> metadata = NSDictionary::dictionaryWithPairs({{"FileName"_ns, name}});
            completion(url, name, metadata);
        }};
};

// Counts the full-page screenshots asked for (answering a small image at once).
struct FullPageMaker {
    int asked = 0;
    Ref<UIImage> image = UIImage::new_();
    test_support::Replacement<void(UIWindow*, UIScrollView*, long, long, long, unsigned long, KZTMetaDataProvider::ScreenshotCompletion)>
        replaced{objc::object_getClass(VantoraFullpageScreenshotMaker::class_()), VantoraFullpageScreenshotMakerSel::screenshotWith,
                 [this](id, UIWindow*, UIScrollView*, long, long, long, unsigned long, KZTMetaDataProvider::ScreenshotCompletion done) {
                     ++asked;
                     done(image);
                 }};
};

struct Captured {
    int calls = 0;
    bool withinTheCall = false;
    bool startReturned = false;  // set once the capture's start has returned
    std::vector<std::string> urls, names;
    Ref<NSDictionary> metadata;
    Ref<NSError> error;
};

// Starts a capture; the outcome is filled in when its completion runs.
std::shared_ptr<Captured> startCapture(UIWindow* window, const Ref<VantoraSnapshotInfo>& info) {
    auto out = std::make_shared<Captured>();
    // The completion may run long after this function has returned: it keeps only `out`.
    objc::send(window, UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, info.get(),
               KZTCaptureCompletion([out](NSArray* urls, NSArray* names, NSDictionary* metadata, NSError* error) {
                   ++out->calls;
                   out->withinTheCall = !out->startReturned;
                   for (auto* url : urls->of<NSURL>()) out->urls.push_back(url->absoluteString()->utf8());
                   for (auto* name : names->of<NSString>()) out->names.push_back(name->utf8());
                   out->metadata = metadata;
                   out->error = error;
               }));
    out->startReturned = true;
    return out;
}

Captured capture(UIWindow* window, const Ref<VantoraSnapshotInfo>& info) {
    auto out = startCapture(window, info);
    objc::runloop::runUntil([&] { return out->calls > 0; }, 60);
    return *out;
}

Ref<VantoraSnapshotInfo> request(const char* json) {
    Ref<NSData> data = NSData::dataWithString(json);
    Ref<objc_object> payload = NSJSONSerialization::JSONObjectWithData(data, 0);
    return VantoraSnapshotInfo::infoWithPayload(payload.get());
}

class CaptureDriver : public ::testing::Test {
protected:
    objc::clock::VirtualScope virtualTime;
    ScopedEnv stitch{"STITCH_MODE", nullptr};
    ScopedEnv marquee{"MARQUEE_DIR", nullptr};
    ScopedEnv only{"KZT_SCREENSHOT_ONLY", nullptr};
    Screen screen;
    FakePackaging packaging;
    FullPageMaker maker;
    NotificationCount backToOriginal{KZTWindowDidResizeToOriginalFrameNotification};
    void SetUp() override {
        packaging.window = screen.window();
        Ref<VantoraView> commandView = VantoraView::sharedView();  // the command view exists, in the key window
        screen.window()->addSubview(commandView);
    }
    void expectWindowPutBack() {
        EXPECT_TRUE(CGRectEqualToRect(screen.window()->frame(), CGRectMake(0, 0, 390, 844)));
        EXPECT_TRUE(isSubviewOf(VantoraView::existingSharedView(), screen.window()));
        EXPECT_FALSE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_capturing));
        EXPECT_FALSE(objc::send(screen.window(), UIWindow_KZT::sel::kzt_isSnapshot));
        EXPECT_FALSE(objc::send(UIWindow::class_(), UIWindow_KZT::sel::kzt_isCaptureRunning));
    }
    Ref<UIScrollView> tallList(double contentHeight) {
        // A list filling its screen, growing with the window as a full-screen list does.
        Ref<UIScrollView> list = scrollView(CGRectMake(0, 0, 390, 844), CGSizeMake(390, contentHeight));
        list->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        screen.root()->addSubview(list);
        return list;
    }
};

}  // namespace

TEST_F(CaptureDriver, ResizeMakesOnePackageOfTheWholeContentAndPutsTheWindowBack) {
    tallList(2000);
    int constraintRestores = 0;
    test_support::Replacement<void()> restores(UIView::class_(), UIView_KZT::sel::kzt_restoreSubviewsConstraintsIfNeeded,
                                               [&](UIView*) { ++constraintRestores; });
    Captured out = capture(screen.window(), request(R"({"name": "Home", "stitchMode": "RESIZE"})"));
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.error, nullptr);
    EXPECT_EQ(maker.asked, 0);
    ASSERT_EQ(packaging.calls.size(), 1u);
    const auto& call = packaging.calls[0];
    EXPECT_EQ(call.name, "Home");
    EXPECT_EQ(call.windowFrame.size.height, 2000);
    EXPECT_EQ(call.screenshot.height, 844);  // the viewport, taken before the window changed
    EXPECT_EQ(call.fullPage.height, 2000);   // the window as it is resized
    EXPECT_TRUE(call.synopsis);
    EXPECT_TRUE(call.frames);
    EXPECT_TRUE(call.commandViewOut);
    EXPECT_EQ(call.preCaptures, 1);
    EXPECT_EQ(out.urls, (std::vector<std::string>{"file:///tmp/fake/Home.vhs"}));
    EXPECT_EQ(out.names, (std::vector<std::string>{"Home"}));
    ASSERT_NE(out.metadata, nullptr);
    EXPECT_EQ(objc::describe(out.metadata->objectForKey("FileName"_ns)), "Home");
    EXPECT_EQ(backToOriginal.count, 1);
    EXPECT_EQ(constraintRestores, 1);
    expectWindowPutBack();
}

// The lists the user scrolled are where they were after a capture that resized the window to the
// whole content (where they could not rest scrolled): the tall list down its rows, a row of cards
// across it.
TEST_F(CaptureDriver, ResizePutsEveryScrolledListBackWhereItWas) {
    Ref<UIScrollView> list = tallList(2000);
    Ref<UIScrollView> row = scrollView(CGRectMake(0, 200, 390, 100), CGSizeMake(1500, 100));
    list->addSubview(row);
    screen.window()->layoutIfNeeded();
    list->setContentOffset(CGPointMake(0, 600));
    row->setContentOffset(CGPointMake(700, 0));
    screen.window()->layoutIfNeeded();
    Captured out = capture(screen.window(), request(R"({"name": "Home", "stitchMode": "RESIZE"})"));
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.error, nullptr);
    ASSERT_EQ(packaging.calls.size(), 1u);
    EXPECT_EQ(packaging.calls[0].windowFrame.size.height, 2000);
    expectWindowPutBack();
    EXPECT_EQ(list->contentOffset(), CGPointMake(0, 600));
    EXPECT_EQ(row->contentOffset(), CGPointMake(700, 0));
    objc::runloop::runFor(0.2);
    screen.window()->layoutIfNeeded();
    EXPECT_EQ(list->contentOffset(), CGPointMake(0, 600)) << "and stays there";
    EXPECT_EQ(row->contentOffset(), CGPointMake(700, 0));
}

TEST_F(CaptureDriver, TheEnvironmentsStitchModeWinsOverTheRequests) {
    tallList(2000);
    ScopedEnv resize("STITCH_MODE", "RESIZE");
    Captured out = capture(screen.window(), request(R"({"name": "Home", "stitchMode": "SCROLL"})"));
    ASSERT_EQ(packaging.calls.size(), 1u);
    EXPECT_EQ(packaging.calls[0].stitchMode, "RESIZE");
    EXPECT_EQ(maker.asked, 0);
    EXPECT_EQ(out.urls.size(), 1u);
}

TEST_F(CaptureDriver, ScrollWithoutAScrollRootPackagesTheWindowAsItIs) {
    Captured out = capture(screen.window(), request(R"({"name": "Plain", "stitchMode": "SCROLL"})"));
    EXPECT_EQ(maker.asked, 1);
    ASSERT_EQ(packaging.calls.size(), 1u);
    EXPECT_EQ(packaging.calls[0].windowFrame.size.height, 844);
    EXPECT_EQ(out.names, (std::vector<std::string>{"Plain"}));
    // The per-resolution documents resized the window while packaging; it is put back all the same.
    expectWindowPutBack();
}

TEST_F(CaptureDriver, TheDefaultRoadScrollsTheRootStepByStepEachStepAFreshCapture) {
    Ref<UIScrollView> list = tallList(5000);  // taller than the cap (8192 px at scale 3)
    packaging.watched = list.get();
    int constraintRestores = 0;
    test_support::Replacement<void()> restores(UIView::class_(), UIView_KZT::sel::kzt_restoreSubviewsConstraintsIfNeeded,
                                               [&](UIView*) { ++constraintRestores; });
    int collections = 0;
    test_support::Replacement<void(NSString*, NSArray*, UIImage*, long, UITraitCollection*)> collect(
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpVHSCollectionWithName,
        [&](Vantora_iOS_main*, NSString*, NSArray*, UIImage*, long, UITraitCollection*) { ++collections; });
    Captured out = capture(screen.window(), request(R"({"name": "Cart"})"));
    EXPECT_EQ(maker.asked, 1);
    ASSERT_EQ(packaging.calls.size(), 2u);
    EXPECT_EQ(packaging.calls[0].name, "Cart_00_{0, 0}");
    EXPECT_EQ(packaging.calls[1].name.rfind("Cart_01_{0, 22", 0), 0u) << packaging.calls[1].name;
    // Every step reports the offset the list had when the capture began; afterwards, the live one.
    EXPECT_EQ(packaging.calls[0].reportedOffset, "{0, 0}");
    EXPECT_EQ(packaging.calls[1].reportedOffset, "{0, 0}");
    EXPECT_FALSE(objc::send(list.get(), UIScrollView_KZT::sel::kztContentOffset));
    EXPECT_NEAR(packaging.calls[0].windowFrame.size.height, 8192.0 / 3, 0.001);
    // Each step is announced as a capture of its own.
    EXPECT_EQ(packaging.calls[0].preCaptures, 1);
    EXPECT_EQ(packaging.calls[1].preCaptures, 2);
    EXPECT_EQ(out.names.size(), 2u);
    EXPECT_EQ(out.error, nullptr);
    EXPECT_EQ(list->contentOffset().y, 0);
    EXPECT_EQ(constraintRestores, 1);
    EXPECT_EQ(collections, 0);  // no MARQUEE_DIR: no collection
    expectWindowPutBack();
}

// A tab bar controller's own pre-capture step leaves it only its selected tab, which rebuilds its
// bar's buttons: the synopsis and every package's documents read them laid out along the bar, as
// the screenshot shows them, on both roads.
struct TabsCase {
    const char* what;
    const char* request;
    size_t packages;  // at least
};
const TabsCase kTabsCases[] = {
    {"resized", R"({"name": "Tabs", "stitchMode": "RESIZE"})", 1},
    {"step by step", R"({"name": "Tabs", "stitchMode": "SCROLL"})", 2},
};

class CaptureOfTabs : public CaptureDriver, public ::testing::WithParamInterface<TabsCase> {};

TEST_P(CaptureOfTabs, ReadsTheRebuiltTabButtonsLaidOut) {
    std::vector<Ref<UIViewController>> tabs;
    for (const char* title : {"Feed", "Search", "Profile"}) {
        tabs.push_back(UIViewController::new_());
        Ref<NSString> name = NSStr(title);
        Ref<UITabBarItem> item = UITabBarItem::itemWithTitle(name.get(), nullptr, 0l);
        objc::send(tabs.back().get(), UIViewController_UITabBarControllerItem::sel::setTabBarItem, item.get());
    }
    Ref<UITabBarController> controller = UITabBarController::new_();
    controller->setViewControllers(NSArray::of(tabs[0], tabs[1], tabs[2]));
    screen.window()->setRootViewController(controller.get());
    screen.window()->layoutIfNeeded();
    UIView* first = tabs[0]->view();
    Ref<UIScrollView> list = scrollView(first->bounds(), CGSizeMake(390, 5000));
    list->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    first->addSubview(list);
    screen.window()->layoutIfNeeded();

    UITabBar* bar = controller->tabBar();
    auto buttonFrames = [bar] {
        std::string frames;
        Ref<NSArray> buttons = objc::send(bar, UITabBar::sel::_buttons);
        for (auto* button : buttons->of<UIView>()) frames += NSStringFromCGRect(button->frame())->utf8() + " ";
        return frames;
    };
    const std::string laidOut = buttonFrames();
    ASSERT_EQ(laidOut.find("{{0, 0}, {0, 0}}"), std::string::npos) << laidOut;
    std::vector<std::string> seen;  // per package: the buttons' frames in the bar
    packaging.onArrival = [&] { seen.push_back(buttonFrames()); };
    Captured out = capture(screen.window(), request(GetParam().request));
    EXPECT_EQ(out.error, nullptr);
    ASSERT_GE(packaging.calls.size(), GetParam().packages);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], laidOut) << "package " << i;
    const std::string& synopsis = packaging.calls[0].synopsisText;
    size_t buttons = 0;
    for (size_t at = synopsis.find("<UITabBarButton"); at != std::string::npos; at = synopsis.find("<UITabBarButton", at + 1)) {
        ++buttons;
        EXPECT_EQ(synopsis.substr(at, synopsis.find('>', at) - at).find("frame = (0 0; 0 0)"), std::string::npos)
            << synopsis.substr(at, 120);
    }
    EXPECT_EQ(buttons, 3u);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureOfTabs, ::testing::ValuesIn(kTabsCases), test_support::NameFromWhat());

TEST_F(CaptureDriver, AScrolledCaptureWithMarqueeDirGathersItsPackages) {
    tallList(5000);
    ScopedEnv marqueeSet("MARQUEE_DIR", "/tmp/vantora-unused-marquee");
    std::vector<size_t> gathered;
    test_support::Replacement<void(NSString*, NSArray*, UIImage*, long, UITraitCollection*)> collect(
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpVHSCollectionWithName,
        [&](Vantora_iOS_main*, NSString*, NSArray* urls, UIImage* fullScroll, long, UITraitCollection*) {
            gathered.push_back(urls->count());
            EXPECT_EQ(fullScroll, maker.image.get());
        });
    capture(screen.window(), request(R"({"name": "Cart"})"));
    EXPECT_EQ(gathered, (std::vector<size_t>{2}));
}

// A capture answers within its bounds whatever the app does meanwhile: a list that grows at every step
// is walked only as far as the page's maximum height (15000 points: 18 steps of an 844-point window,
// 6 of a window resized to its 8192-pixel cap); a screen popped in the middle ends the capture at the
// next step with an error; a package that never completes ends it after the time without progress.
// The window is put back every time, and the next capture runs.
struct BusyAppCase {
    const char* what;
    const char* request;
    FakePackaging::Outcome outcome;
    int popAtPackage;  // -1: the list stays
    size_t packages;
    long error;  // 0: none
};

const BusyAppCase kBusyAppCases[] = {
    {"an endless list, scrolled", R"({"name": "Feed", "stitchMode": "SCROLL"})", FakePackaging::Outcome::Made, -1, 18, 0},
    {"an endless list, resized and scrolled", R"({"name": "Feed"})", FakePackaging::Outcome::Made, -1, 6, 0},
    {"the screen popped at the third step", R"({"name": "Feed", "stitchMode": "SCROLL"})", FakePackaging::Outcome::Made, 2, 3,
     KZTCaptureErrorScreenGone},
    {"a package that never completes", R"({"name": "Feed", "stitchMode": "SCROLL"})", FakePackaging::Outcome::Held, -1, 1,
     KZTCaptureErrorTimedOut},
};

class CaptureOfABusyApp : public CaptureDriver, public ::testing::WithParamInterface<BusyAppCase> {};

TEST_P(CaptureOfABusyApp, AnswersWithinItsBounds) {
    const BusyAppCase& c = GetParam();
    Ref<UIScrollView> list = tallList(3000);
    packaging.outcome = c.outcome;
    packaging.meanwhile = [&](size_t index) {
        list->setContentSize(CGSizeMake(390, list->contentSize().height + 844));  // more rows load at every step
        if (static_cast<int>(index) == c.popAtPackage) list->removeFromSuperview();
    };
    auto out = startCapture(screen.window(), request(c.request));
    ASSERT_TRUE(objc::runloop::runUntil([&] { return out->calls > 0; }, 600));
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(packaging.calls.size(), c.packages);
    if (c.error) {
        ASSERT_NE(out->error, nullptr);
        EXPECT_EQ(out->error->domain()->utf8(), "KZTCapture");
        EXPECT_EQ(out->error->code(), c.error);
        EXPECT_TRUE(out->urls.empty());
    } else {
        EXPECT_EQ(out->error, nullptr);
        EXPECT_EQ(out->urls.size(), c.packages);
    }
    expectWindowPutBack();
    // Nothing of it runs on: no more packages, and the next capture is served.
    objc::runloop::runFor(5);
    EXPECT_EQ(packaging.calls.size(), c.packages);
    // A held package that completes long after its capture ended changes nothing.
    for (auto& done : packaging.held) done(nullptr, "late"_ns, nullptr);
    packaging.held.clear();
    objc::runloop::runFor(0.5);
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(packaging.calls.size(), c.packages);
    packaging.meanwhile = nullptr;
    packaging.outcome = FakePackaging::Outcome::Made;
    Captured next = capture(screen.window(), request(R"({"name": "Next", "stitchMode": "RESIZE"})"));
    EXPECT_EQ(next.error, nullptr);
    EXPECT_EQ(next.names, (std::vector<std::string>{"Next"}));
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureOfABusyApp, ::testing::ValuesIn(kBusyAppCases), test_support::NameFromWhat());

// A capture that ends without its package (the packaging never answers) lets go of what it held: its
// request and, on the scrolled road, the suspended walk with its list; the packaging is left holding
// only a completion that finds nothing.
struct HeldPackageCase {
    const char* what;
    const char* request;
};

const HeldPackageCase kHeldPackageCases[] = {
    {"scrolled", R"({"name": "Feed", "stitchMode": "SCROLL"})"},
    {"resized", R"({"name": "Feed", "stitchMode": "RESIZE"})"},
};

class CaptureWithAHeldPackage : public CaptureDriver, public ::testing::WithParamInterface<HeldPackageCase> {};

TEST_P(CaptureWithAHeldPackage, LetsGoOfWhatItHeldOnceItEnds) {
    packaging.outcome = FakePackaging::Outcome::Held;
    Weak<UIScrollView> list;
    Weak<VantoraSnapshotInfo> info;
    {
        Ref<UIScrollView> shown = tallList(3000);
        Ref<VantoraSnapshotInfo> asked = request(GetParam().request);
        list = Weak<UIScrollView>(shown.get());
        info = Weak<VantoraSnapshotInfo>(asked.get());
        auto out = startCapture(screen.window(), asked);
        ASSERT_TRUE(objc::runloop::runUntil([&] { return out->calls > 0; }, 600));
        ASSERT_NE(out->error, nullptr);
        EXPECT_EQ(out->error->code(), KZTCaptureErrorTimedOut);
        shown->removeFromSuperview();
    }
    objc::runloop::runFor(1);
    EXPECT_EQ(packaging.held.size(), 1u);
    EXPECT_TRUE(list.expired());
    EXPECT_TRUE(info.expired());
    expectWindowPutBack();
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureWithAHeldPackage, ::testing::ValuesIn(kHeldPackageCases), test_support::NameFromWhat());

// A package that completes after its capture ended is nobody's: it is removed, not left behind.
TEST_F(CaptureDriver, APackageThatCompletesAfterItsCaptureEndedGoes) {
    packaging.outcome = FakePackaging::Outcome::Held;
    tallList(3000);
    auto out = startCapture(screen.window(), request(R"({"name": "Late", "stitchMode": "RESIZE"})"));
    ASSERT_TRUE(objc::runloop::runUntil([&] { return out->calls > 0; }, 600));
    ASSERT_NE(out->error, nullptr);
    EXPECT_EQ(out->error->code(), KZTCaptureErrorTimedOut);
    ASSERT_EQ(packaging.held.size(), 1u);
    dump_test::ScratchFolder folder;
    std::string late = folder / "Late.vhs";
    NSFileManager::defaultManager()->createFileAtPath(NSStr(late), NSData::dataWithString("PK"));
    Ref<NSURL> url = NSURL::fileURLWithPath(NSStr(late));
    Ref<NSDictionary> metadata = NSDictionary::dictionaryWithPairs({{"FileName"_ns, "Late"_ns}});
    packaging.held[0](url, "Late"_ns, metadata);
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(NSStr(late)));
}

// A scene a point tall cannot be scrolled in steps: its tall list is captured in one package, as it
// stands.
TEST_F(CaptureDriver, ASceneAPointTallIsCapturedInOnePackage) {
    Ref<UIScrollView> list = tallList(3000);
    screen.window()->setFrame(CGRectMake(0, 0, 390, 1));
    screen.window()->layoutIfNeeded();
    ASSERT_EQ(list->bounds().size.height, 1);
    Captured out = capture(screen.window(), request(R"({"name": "Point", "stitchMode": "SCROLL"})"));
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.error, nullptr);
    ASSERT_EQ(packaging.calls.size(), 1u);
    EXPECT_EQ(packaging.calls[0].name, "Point_00_{0, 0}");
    EXPECT_EQ(list->contentOffset().y, 0);
}

TEST_F(CaptureDriver, TheWaitBeforeCaptureHoldsThePackageBack) {
    auto now = startCapture(screen.window(), request(R"({"name": "Now", "stitchMode": "RESIZE"})"));
    EXPECT_EQ(now->calls, 1);  // within the call
    EXPECT_TRUE(now->withinTheCall);
    auto later = startCapture(screen.window(), request(R"({"name": "Later", "stitchMode": "RESIZE", "waitBeforeCapture": 500})"));
    EXPECT_EQ(later->calls, 0);
    objc::runloop::runFor(0.4);
    EXPECT_EQ(packaging.calls.size(), 1u);
    objc::runloop::runUntil([&] { return later->calls > 0; }, 1);
    EXPECT_EQ(packaging.calls.size(), 2u);
    EXPECT_EQ(later->calls, 1);
}

TEST_F(CaptureDriver, OneCaptureAtATime) {
    auto first = startCapture(screen.window(), request(R"({"name": "First", "stitchMode": "RESIZE", "waitBeforeCapture": 1000})"));
    Captured second = capture(screen.window(), request(R"({"name": "Second", "stitchMode": "RESIZE"})"));
    ASSERT_EQ(second.calls, 1);
    ASSERT_NE(second.error, nullptr);
    EXPECT_EQ(second.error->code(), KZTCaptureErrorAlreadyRunning);
    EXPECT_TRUE(second.urls.empty());
    EXPECT_TRUE(packaging.calls.empty());
    objc::runloop::runUntil([&] { return first->calls > 0; }, 5);
    EXPECT_EQ(first->error, nullptr);
    EXPECT_EQ(first->names, (std::vector<std::string>{"First"}));
    expectWindowPutBack();
}

// The driver proper, called on its own rather than through the entry, takes the turn as the entry
// does: refused while another capture runs, and holding the turn until its own end.
TEST_F(CaptureDriver, TheDriverCalledOnItsOwnTakesTheTurn) {
    auto drive = [this](const char* json) {
        auto out = std::make_shared<Captured>();
        Ref<VantoraSnapshotInfo> info = request(json);
        Ref<NSString> name = info->name();
        objc::send(screen.window(), UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_snapshotName_fullScrollScreenshot_completionHandler,
                   info.get(), name.get(), static_cast<UIImage*>(nullptr),
                   KZTCaptureCompletion([out](NSArray* urls, NSArray* names, NSDictionary*, NSError* error) {
                       ++out->calls;
                       for (auto* name : names->of<NSString>()) out->names.push_back(name->utf8());
                       out->error = error;
                   }));
        return out;
    };
    // While the entry's capture runs.
    auto first = startCapture(screen.window(), request(R"({"name": "First", "stitchMode": "RESIZE", "waitBeforeCapture": 1000})"));
    auto refused = drive(R"({"name": "Beside", "stitchMode": "RESIZE"})");
    ASSERT_EQ(refused->calls, 1);
    ASSERT_NE(refused->error, nullptr);
    EXPECT_EQ(refused->error->code(), KZTCaptureErrorAlreadyRunning);
    EXPECT_TRUE(objc::send(UIWindow::class_(), UIWindow_KZT::sel::kzt_isCaptureRunning));  // the refusal gave nothing back
    objc::runloop::runUntil([&] { return first->calls > 0; }, 5);
    EXPECT_EQ(first->names, (std::vector<std::string>{"First"}));
    // On its own: the entry is refused until the driver's capture ends.
    auto own = drive(R"({"name": "Own", "stitchMode": "RESIZE", "waitBeforeCapture": 1000})");
    EXPECT_TRUE(objc::send(UIWindow::class_(), UIWindow_KZT::sel::kzt_isCaptureRunning));
    Captured meanwhile = capture(screen.window(), request(R"({"name": "Meanwhile", "stitchMode": "RESIZE"})"));
    ASSERT_NE(meanwhile.error, nullptr);
    EXPECT_EQ(meanwhile.error->code(), KZTCaptureErrorAlreadyRunning);
    objc::runloop::runUntil([&] { return own->calls > 0; }, 5);
    EXPECT_EQ(own->error, nullptr);
    EXPECT_EQ(own->names, (std::vector<std::string>{"Own"}));
    EXPECT_EQ(packaging.calls.size(), 2u);
    expectWindowPutBack();
}

struct FailureCase {
    const char* what;
    FakePackaging::Outcome outcome;
    const char* message;
};

const FailureCase kFailureCases[] = {
    {"a package that fails", FakePackaging::Outcome::Failed, "zip error"},
    {"a packaging that raises", FakePackaging::Outcome::Raised, "the hierarchy could not be read"},
};

class CaptureFailures : public CaptureDriver, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CaptureFailures, AreReportedAndLeaveTheWindowAsItWas) {
    tallList(2000);
    packaging.outcome = GetParam().outcome;
    Captured out = capture(screen.window(), request(R"({"name": "Broken", "stitchMode": "RESIZE"})"));
    ASSERT_EQ(out.calls, 1);
    ASSERT_NE(out.error, nullptr);
    EXPECT_NE(out.error->localizedDescription()->utf8().find(GetParam().message), std::string::npos)
        << out.error->localizedDescription()->utf8();
    EXPECT_TRUE(out.urls.empty());
    EXPECT_EQ(out.metadata, nullptr);
    expectWindowPutBack();
    // The next capture runs.
    packaging.outcome = FakePackaging::Outcome::Made;
    Captured next = capture(screen.window(), request(R"({"name": "Next", "stitchMode": "RESIZE"})"));
    EXPECT_EQ(next.error, nullptr);
    EXPECT_EQ(next.names, (std::vector<std::string>{"Next"}));
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureFailures, ::testing::ValuesIn(kFailureCases), test_support::NameFromWhat());

TEST_F(CaptureDriver, ScreenshotOnlyWritesTheViewportAndChangesNothing) {
    ScopedEnv marqueeSet("MARQUEE_DIR", "/tmp/vantora-unused-marquee");
    ScopedEnv onlySet("KZT_SCREENSHOT_ONLY", "YES");
    std::vector<std::string> written;
    test_support::Replacement<Ref<NSURL>(UIImage*, NSString*, long, UITraitCollection*)> dump(
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpScreenshot_named_orientation_traits,
        [&](Vantora_iOS_main*, UIImage*, NSString* name, long, UITraitCollection*) {
            written.push_back(name->utf8());
            return NSURL::fileURLWithPath(NSStr("/tmp/fake/" + name->utf8() + ".png"));
        });
    Captured out = capture(screen.window(), request(R"({"name": "Shot", "stitchMode": "RESIZE"})"));
    EXPECT_EQ(written, (std::vector<std::string>{"Shot"}));
    EXPECT_TRUE(packaging.calls.empty());
    EXPECT_EQ(packaging.preCaptures.count, 0);
    EXPECT_EQ(out.urls, (std::vector<std::string>{"file:///tmp/fake/Shot.png"}));
    EXPECT_EQ(out.names, (std::vector<std::string>{"Shot.png"}));
    EXPECT_EQ(out.metadata, nullptr);
    expectWindowPutBack();
}

struct ResolutionCase {
    const char* what;
    long idiom;
    long orientation;
    const char* keys;
};

const ResolutionCase kResolutionCases[] = {
    {"a phone in portrait", UIUserInterfaceIdiomPhone, 1,
     "320x568 320x693 375x667 375x812 390x844 393x852 414x736 414x896 428x926 430x932 "},
    {"a pad in portrait", UIUserInterfaceIdiomPad, 1, "1024x1366 744x1133 768x1024 810x1080 834x1112 834x1194 "},
    {"a phone in landscape", UIUserInterfaceIdiomPhone, 3, ""},
};

class CaptureResolutions : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(CaptureResolutions, FollowTheDeviceAndTheOrientation) {
    const ResolutionCase& c = GetParam();
    objc::clock::VirtualScope virtualTime;
    DeviceProfile profile = flatProfile();
    profile.idiom = c.idiom;
    Screen screen(profile);
    screen.tw.scene->setInterfaceOrientationValue(c.orientation);
    FakePackaging packaging;
    packaging.window = screen.window();
    capture(screen.window(), request(R"({"name": "R", "stitchMode": "RESIZE"})"));
    ASSERT_EQ(packaging.calls.size(), 1u);
    EXPECT_EQ(packaging.calls[0].resolutions, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureResolutions, ::testing::ValuesIn(kResolutionCases), test_support::NameFromWhat());

// The default name ------------------------------------------------------------------------------------

class ModuleCartViewController : public UIViewController {
    OBJC_CLASS(ModuleCartViewController, UIViewController)
};
OBJC_IMPLEMENTATION_NAMED(ModuleCartViewController, "ModuleName.CartViewController") {}

struct NameCase {
    const char* what;
    std::function<Ref<UIViewController>()> make;
    const char* name;
};

const NameCase kNameCases[] = {
    {"no visible controller", [] { return Ref<UIViewController>(); }, ""},
    {"the navigation item's title",
     [] {
         Ref<UIViewController> vc = UIViewController::new_();
         vc->setTitle("Own"_ns);  // the toolkit copies a controller's title into its item: set the item's after
         vc->navigationItem()->setTitle("Basket"_ns);
         return vc;
     },
     "Basket"},
    {"the controller's own title",
     [] {
         Ref<UIViewController> vc = UIViewController::new_();
         vc->setTitle("Own"_ns);
         return vc;
     },
     "Own"},
    {"a module-qualified class name", [] { return objc::ref_cast<UIViewController>(ModuleCartViewController::new_()); },
     "CartViewController"},
};

class DefaultSnapshotName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DefaultSnapshotName, ComesFromTheLastVisibleController) {
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 10, 10)));
    Ref<UIViewController> vc = GetParam().make();
    if (vc) {
        Ref<NSPointerArray> list = objc::send(window.get(), UIWindow_KZTVisibleControllers::sel::kzt_visibleViewControllersPointers);
        list->addPointer(vc.get());
    }
    Ref<NSString> name = objc::send(window.get(), UIWindow_KZT::sel::kzt_visibleViewControllerName);
    EXPECT_EQ(name->utf8(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultSnapshotName, ::testing::ValuesIn(kNameCases), test_support::NameFromWhat());
