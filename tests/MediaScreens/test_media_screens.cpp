// The catalogue's media screens opened from the menu: the video cells screen (rows, heights, players,
// reuse, a per-device screenshot that holds the videos still), the two vector-animation screens
// (their views, modes, insets and captured file names) and the two engine screens (one engine, new
// controllers on it, the tabs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "AVFoundation/AVPlayerLayer.h"
#include "Foundation/Clock.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSValue.h"
#include "Foundation/NSRunLoop.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Screenshots/KZTVectorAnimation.h"
#include "Media/KZTEngineViewController.h"
#include "Media/TabBarWithEngineController.h"
#include "UIKit/UITabBarController.h"
#include "Media/VectorAnimationViewController.h"
#include "Media/VideoTableViewController.h"
#include "Shell/AppDelegate.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarItem.h"
#include "Capture/UIWindow+KZT.h"
#include "Capture/UIWindow+VantoraScreenshot.h"
#include "Foundation/NSJSONSerialization.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Requests/KZTCaptureScreenshotResult.h"
#include "Requests/VantoraSnapshotInfo.h"
#include "support/ScopedReplacement.h"
#include "Screenshots/VantoraFullpageScreenshotMaker.h"
#include "VectorAnimation/VectorAnimationView.h"
#include "support/TestNames.h"
#include "support/CatalogueScreens.h"

namespace {

// The app's bundle is the main bundle, as when the app runs; the library's load step copies its
// animation files into a temporary folder of this process's own, removed at the end.
std::string gScratchTmp;
const bool kBundle = [] {
    setenv("NSBUNDLE_MAIN_PATH", KZT_APP_BUNDLE, 1);
    char templ[] = "/tmp/vantora-media-XXXXXX";
    if (const char* made = mkdtemp(templ)) {
        gScratchTmp = made;
        setenv("TMPDIR", made, 1);
        std::atexit([] { std::filesystem::remove_all(gScratchTmp); });
    }
    return true;
}();

// The players of the player layers that views under `view` are backed by.
void collectPlayers(UIView* view, std::vector<Ref<AVPlayer>>& out) {
    if (auto* layer = objc::dyn<AVPlayerLayer>(view->layer()))
        if (Ref<AVPlayer> p = layer->player()) out.push_back(p);
    Ref<NSArray> subviews = view->subviews();
    if (subviews)
        for (auto* sub : subviews->of<UIView>()) collectPlayers(sub, out);
}

class MediaScreens : public ::testing::Test {
protected:
    objc::clock::VirtualScope clock_;
    UIKitTesting::TestWindow tw_ = UIKitTesting::makeWindow();
    Ref<UINavigationController> nav_;
    void TearDown() override {
        nav_ = nullptr;
        UIKitTesting::reset();
    }
    // Every player in the window, once all of them play (within 10 s).
    bool waitForPlayingPlayers(std::vector<Ref<AVPlayer>>& players) {
        return objc::runloop::runUntil([&] {
            players.clear();
            collectPlayers(tw_.window.get(), players);
            return !players.empty() && std::all_of(players.begin(), players.end(), [](auto& p) {
                return p->timeControlStatus() == AVPlayerTimeControlStatusPlaying;
            });
        }, 10);
    }
    // Opens the item's screen in a navigation controller, as the menu pushes it.
    Ref<UIViewController> open(const std::string& title) {
        test_support::MenuScreen opened(title, tw_.window.get());
        nav_ = opened.navigation;
        return opened.screen;
    }
    // "Video Cells" opened, once every player on it plays: its table, where the table stands in the
    // window and the offset it was shown at.
    struct ShownVideoCells {
        Ref<UIViewController> screen;
        Ref<UITableView> table;
        std::vector<Ref<AVPlayer>> players;
        CGRect tableInWindow{};
        CGPoint start{};
    };
    bool showVideoCells(ShownVideoCells& shown) {
        shown.screen = open("Video Cells");
        auto* videos = objc::dyn<VideoTableViewController>(shown.screen.get());
        if (!videos || !waitForPlayingPlayers(shown.players)) return false;
        shown.table = videos->tableView();
        shown.tableInWindow = shown.table->convertRectToView(shown.table->bounds(), nullptr);
        shown.start = shown.table->contentOffset();
        return true;
    }
};

// Video cells -----------------------------------------------------------------------------------------

TEST_F(MediaScreens, VideoCellsPlayTheirRowsClipAtTheClipsAspectRatio) {
    Ref<UIViewController> screen = open("Video Cells");
    auto* videos = objc::dyn<VideoTableViewController>(screen.get());
    ASSERT_TRUE(videos);
    Ref<UITableView> table = videos->tableView();
    EXPECT_EQ(table->style(), UITableViewStyleGrouped);
    EXPECT_EQ(screen->navigationItem()->title()->utf8(), "Video Cells");
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    double width = table->frame().size.width;
    const long rows[] = {0, 1, 2, 3};
    const double heights[] = {270.0 / 480, 1.0, 240.0 / 320, 270.0 / 480};
    for (int i = 0; i < 4; ++i) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(rows[i], 0);
        EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(path).size.height, heights[i] * width);
    }
    Ref<NSIndexPath> second = NSIndexPath::indexPathForRow(1, 0);
    auto* cell = objc::dyn<VideoTableViewCell>(table->cellForRowAtIndexPath(second.get()));
    ASSERT_TRUE(cell);
    Ref<AVPlayer> player = cell->videoView()->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->currentItem()->URL()->lastPathComponent()->utf8(), "feature_01_01_210507_pc_576x576.mp4");
    EXPECT_FLOAT_EQ(player->rate(), 1);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return player->timeControlStatus() == AVPlayerTimeControlStatusPlaying; }, 10));

    objc::send(static_cast<UITableViewCell*>(cell), UITableViewCell::sel::prepareForReuse);
    EXPECT_FALSE(cell->videoView()->player()) << "a reused cell keeps no player of its former row";
}

TEST_F(MediaScreens, AScreenshotOfTheVideoCellsHoldsTheVideosAtTheirStart) {
    open("Video Cells");
    std::vector<Ref<AVPlayer>> players;
    ASSERT_TRUE(waitForPlayingPlayers(players));
    objc::clock::advance(std::chrono::milliseconds(1500));
    objc::Task<Ref<UIImage>> shot = UIWindow_VantoraScreenshot::windowScreenshot(tw_.window);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return shot.isDone(); }, 30));
    ASSERT_TRUE(shot.result());
    for (auto& p : players) {
        EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
        EXPECT_NEAR(CMTimeGetSeconds(p->currentTime()), 1.5, 0.01) << "back where it stood";
    }
}

// The rows of the table that lie on a full page (the table stood at `tableInWindow`, scrolled to
// `start`, when the page began), each checked to show its clip's frame rather than the grey of a video
// view with nothing to show; answers how many rows the page holds.
size_t rowsShowingTheirClips(UIImage* page, UITableView* table, CGRect tableInWindow, CGPoint start) {
    Ref<CGImage> cg = page->CGImage();
    CGFloat k = CGImageGetWidth(cg) / page->size().width;
    size_t rows = 0;
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
        CGRect r = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        // The row's middle on the page: where the row stood in the window before any scrolling.
        double y = tableInWindow.origin.y + CGRectGetMidY(r) - start.y;
        if ((y + 10) * k >= CGImageGetHeight(cg)) break;
        ++rows;
        int grey = 0;
        for (double dx : {-60.0, 0.0, 60.0})
            for (double dy : {-10.0, 0.0, 10.0}) {
                CGPixelRGBA p = CGImageGetPixelRGBA(cg, size_t((CGRectGetMidX(r) + dx) * k), size_t((y + dy) * k));
                grey += std::abs(p.r - 128) <= 2 && std::abs(p.g - 128) <= 2 && std::abs(p.b - 128) <= 2;
            }
        EXPECT_LT(grey, 9) << "row " << row << " shows only its video view's grey";
    }
    return rows;
}

// The full page of the video cells: every row, those scrolled to as well, shows its clip's frame
// rather than the grey of a video view with nothing to show.
TEST_F(MediaScreens, TheFullPageOfTheVideoCellsShowsEveryRowsClip) {
    ShownVideoCells cells;
    ASSERT_TRUE(showVideoCells(cells));
    objc::Task<Ref<UIImage>> task =
        VantoraFullpageScreenshotMaker::screenshot(tw_.window, cells.table, 0, 0, KZTMaxFullPageHeight, 0);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, 120));
    Ref<UIImage> image = task.result();
    ASSERT_TRUE(image);
    EXPECT_EQ(rowsShowingTheirClips(image.get(), cells.table.get(), cells.tableInWindow, cells.start), 20)
        << "the page holds every row";
}

// The whole content of a window grown to it ("RESIZE"), through the package capture and through the
// screenshot capture: each waits for the players of the rows the growth showed, so that every row on
// the page shows its clip's frame. The package is watched, not made.
Ref<VantoraSnapshotInfo> fullPageRequest(const char* stitchMode) {
    Ref<NSData> json = NSData::dataWithString(
        R"({"name": "Video Cells", "stitchMode": ")" + std::string(stitchMode) + R"(", "fully": true})");
    Ref<objc_object> payload = NSJSONSerialization::JSONObjectWithData(json, 0);
    return VantoraSnapshotInfo::infoWithPayload(payload.get());
}
Ref<VantoraSnapshotInfo> resizedFullPageRequest() { return fullPageRequest("RESIZE"); }

// What a whole capture in the stitch mode handed to its packages (watched, not made): the first
// package's screenshot and full page, and how many packages there were.
struct WatchedPackages {
    Ref<UIImage> firstScreenshot, firstFullPage;
    int count = 0;
};
WatchedPackages capturedPackages(UIWindow* window, const char* stitchMode) {
    WatchedPackages watched;
    test_support::Replacement<void(Vantora_iOS_main::PackageRequest, Vantora_iOS_main::PackageCompletion)> packaging(
        Vantora_iOS_main::class_(), Vantora_iOS_main::sel::dumpPackage,
        [&](Vantora_iOS_main*, Vantora_iOS_main::PackageRequest request, Vantora_iOS_main::PackageCompletion done) {
            if (watched.count++ == 0) {
                watched.firstScreenshot = request.screenshot;
                watched.firstFullPage = request.fullPageScreenshot;
            }
            Ref<NSURL> url = NSURL::fileURLWithPath("/tmp/fake/Video Cells.vhs"_ns);
            done(url.get(), "Video Cells"_ns, nullptr);
        });
    bool ended = false;
    Ref<NSError> error;
    Ref<VantoraSnapshotInfo> info = fullPageRequest(stitchMode);
    objc::send(window, UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, info.get(),
               KZTCaptureCompletion([&](NSArray*, NSArray*, NSDictionary*, NSError* e) {
                   ended = true;
                   error = e;
               }));
    EXPECT_TRUE(objc::runloop::runUntil([&] { return ended; }, 120));
    EXPECT_EQ(error, nullptr);
    return watched;
}

Ref<UIImage> packagesFullPage(UIWindow* window) {
    WatchedPackages watched = capturedPackages(window, "RESIZE");
    EXPECT_EQ(watched.count, 1);
    return watched.firstFullPage;
}

Ref<UIImage> screenshotCapturesPage(UIWindow* window) {
    Ref<UIImage> image;
    bool ended = false;
    Ref<VantoraSnapshotInfo> info = resizedFullPageRequest();
    objc::send(window, UIWindow_KZT::sel::kzt_captureScreenshotWithSnapshotInfo_renderInfo_completion, info.get(),
               static_cast<NSDictionary*>(nullptr), std::function<void(id)>([&](id answer) {
                   ended = true;
                   if (auto* result = objc::dyn<KZTCaptureScreenshotResult>(answer)) image = result->screenshot();
               }));
    EXPECT_TRUE(objc::runloop::runUntil([&] { return ended; }, 60));
    return image;
}

struct ResizedPageCase {
    const char* what;
    Ref<UIImage> (*take)(UIWindow*);
};
const ResizedPageCase kResizedPageCases[] = {
    {"package", &packagesFullPage},
    {"screenshot", &screenshotCapturesPage},
};

class ResizedVideoCells : public MediaScreens, public ::testing::WithParamInterface<ResizedPageCase> {};

TEST_P(ResizedVideoCells, EveryRowOnThePageShowsItsClip) {
    ShownVideoCells cells;
    ASSERT_TRUE(showVideoCells(cells));
    Ref<UIImage> fullPage = GetParam().take(tw_.window.get());
    ASSERT_TRUE(fullPage);
    EXPECT_GT(rowsShowingTheirClips(fullPage.get(), cells.table.get(), cells.tableInWindow, cells.start),
              cells.players.size())
        << "the page holds rows below the first screen";
}

INSTANTIATE_TEST_SUITE_P(Table, ResizedVideoCells, ::testing::ValuesIn(kResizedPageCases), test_support::NameFromWhat());

// A scrolled capture ("SCROLL") walks the table for its full page first and scrolls it back: the rows
// of the first screen come back in reused cells with new players, still loading. The viewport
// screenshot of its first package must show their first frames, not the grey of empty video views.
TEST_F(MediaScreens, TheViewportOfAScrolledCaptureShowsEveryRowsClip) {
    ShownVideoCells cells;
    ASSERT_TRUE(showVideoCells(cells));
    Ref<UIImage> viewport = capturedPackages(tw_.window.get(), "SCROLL").firstScreenshot;
    ASSERT_TRUE(viewport);
    EXPECT_GT(rowsShowingTheirClips(viewport.get(), cells.table.get(), cells.tableInWindow, cells.start), 1u);
}

// Vector animations ---------------------------------------------------------------------------------

struct AnimationScreenCase {
    const char* what;
    const char* item;
    const char* upper;
    const char* lower;
    long mode;
    double side, gap;
};

const AnimationScreenCase kAnimationScreens[] = {
    {"bridged", "Vector Animation Bridged", "Watermelon", "Boat_Loader", UIViewContentModeScaleAspectFill, 5, 5},
    {"plain", "Vector Animation", "IconTransitions", "9squares-Quintaro", UIViewContentModeScaleAspectFit, 10, 2},
};

class AnimationScreens : public MediaScreens, public ::testing::WithParamInterface<AnimationScreenCase> {};

TEST_P(AnimationScreens, ShowTwoStillAnimationsNamedInTheCapture) {
    const AnimationScreenCase& c = GetParam();
    Ref<UIViewController> screen = open(c.item);
    UIView* root = screen->view();
    Ref<NSArray> subviews = root->subviews();
    ASSERT_EQ(subviews->count(), 2u);
    auto* upper = objc::dyn<UIView>(subviews->objectAtIndex(0));
    auto* lower = objc::dyn<UIView>(subviews->objectAtIndex(1));
    EXPECT_EQ(upper->contentMode(), c.mode);
    // Upright and on its side: the upper view at the player's intrinsic height, the lower one taking
    // the rest of the safe area, both inset as the screen says.
    for (long orientation : {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight, UIInterfaceOrientationPortrait}) {
        SCOPED_TRACE(orientation);
        tw_.scene->setInterfaceOrientationValue(orientation);
        tw_.window->layoutIfNeeded();
        CGRect safe = root->safeAreaLayoutGuide()->layoutFrame();
        CGSize intrinsic = upper->intrinsicContentSize();
        EXPECT_GT(intrinsic.height, 0);
        EXPECT_DOUBLE_EQ(upper->frame().size.height, intrinsic.height);
        EXPECT_DOUBLE_EQ(upper->frame().origin.x, safe.origin.x + c.side);
        EXPECT_DOUBLE_EQ(upper->frame().origin.y, safe.origin.y + 5);
        EXPECT_DOUBLE_EQ(lower->frame().origin.y, CGRectGetMaxY(upper->frame()) + c.gap);
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(lower->frame()), CGRectGetMaxY(safe) - 5);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(lower->frame()), CGRectGetMaxX(safe) - c.side);
    }
    // The captured entries: the animation views (the bridging views' own inner views) name their files.
    const char* names[] = {c.upper, c.lower};
    UIView* views[] = {upper, lower};
    for (int i = 0; i < 2; ++i) {
        Ref<UIView> animation(views[i]);
        if (auto* bridge = objc::dyn<VectorAnimationBridgeView>(views[i])) animation = bridge->animationView();
        Ref<NSObject> file = KZTValueForProperty(animation, KZTAnimationFileNamePropertyName);
        EXPECT_EQ(objc::dyn<NSString>(file.get())->utf8(), names[i]);
        Ref<NSObject> progress = KZTValueForProperty(animation, KZTAnimationProgressPropertyName);
        EXPECT_FLOAT_EQ(objc::dyn<NSNumber>(progress.get())->floatValue(), 1.0f);
    }
    if (auto* plain = objc::dyn<VectorAnimationView>(upper)) {
        EXPECT_EQ(plain->backgroundBehavior(), VectorAnimationBackgroundBehaviorPauseAndRestore);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AnimationScreens, ::testing::ValuesIn(kAnimationScreens), test_support::NameFromWhat());

// The engine ------------------------------------------------------------------------------------------

class EngineScreens : public MediaScreens {
protected:
    Ref<AppDelegate> delegate_ = AppDelegate::new_();
    void SetUp() override {
        UIApplication::sharedApplication()->setDelegate(delegate_.get());
        delegate_->embeddedEngine()->run();
    }
    void TearDown() override {
        UIApplication::sharedApplication()->setDelegate(nullptr);
        MediaScreens::TearDown();
    }
};

TEST_F(EngineScreens, EachOpeningMakesANewControllerOnTheOneRunningEngine) {
    Ref<EmbeddedEngine> engine = delegate_->embeddedEngine();
    Ref<UIViewController> first = open("Engine View Controller");
    auto* a = objc::dyn<KZTEngineViewController>(first.get());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->engine(), engine);
    EXPECT_TRUE(a->isAttached());
    Ref<UIViewController> second = open("Engine View Controller");
    auto* b = objc::dyn<KZTEngineViewController>(second.get());
    EXPECT_NE(a, b);
    EXPECT_EQ(b->engine(), engine);
    EXPECT_TRUE(b->isAttached());
    EXPECT_FALSE(engine->run()) << "not restarted";
    EXPECT_EQ(delegate_->embeddedEngine(), engine);

    // Leaving the screen shows the navigation bar again, even when something hid it.
    nav_->navigationBar()->setHidden(true);
    objc::send(second.get(), UIViewController::sel::viewDidDisappear, false);
    EXPECT_FALSE(nav_->navigationBar()->isHidden());
}

TEST_F(EngineScreens, TheTabBarScreenHasTheEngineSecondAmongFourOpaqueTabs) {
    Ref<UIViewController> screen = open("Engine in Tab Bar View Controller");
    auto* tabs = objc::dyn<TabBarWithEngineController>(screen.get());
    ASSERT_TRUE(tabs);
    EXPECT_FALSE(objc::send(tabs->tabBar(), UITabBar::sel::isTranslucent));
    Ref<NSArray> controllers = tabs->viewControllers();
    ASSERT_EQ(controllers->count(), 4u);
    auto itemOf = [&](size_t i) -> Ref<UITabBarItem> {
        return objc::send(static_cast<id>(controllers->objectAtIndex(i)), UIViewController_UITabBarControllerItem::sel::tabBarItem);
    };
    EXPECT_TRUE(objc::dyn<KZTEngineViewController>(static_cast<id>(controllers->objectAtIndex(1))));
    EXPECT_EQ(long(objc::send(itemOf(1), UIBarItem::sel::tag)), 2);
    EXPECT_EQ(itemOf(0)->title()->utf8(), "Offers");
    EXPECT_EQ(itemOf(3)->badgeValue()->utf8(), "3");
    EXPECT_EQ(tabs->selectedIndex(), 0u);
}

// The opaque tab bar ends each tab's content at its top, whichever tab shows.
TEST_F(EngineScreens, TheTabContentEndsAtTheTopOfTheOpaqueBar) {
    Ref<UIViewController> screen = open("Engine in Tab Bar View Controller");
    auto* tabs = objc::dyn<TabBarWithEngineController>(screen.get());
    ASSERT_TRUE(tabs);
    for (unsigned long tab : {0ul, 1ul, 2ul, 3ul}) {
        SCOPED_TRACE(tab);
        tabs->setSelectedIndex(tab);
        tw_.window->layoutIfNeeded();
        UIView* content = tabs->selectedViewController()->view();
        UITabBar* bar = tabs->tabBar();
        CGRect frame = content->convertRectToView(content->bounds(), nullptr);
        CGRect barFrame = bar->convertRectToView(bar->bounds(), nullptr);
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(frame), barFrame.origin.y);
        EXPECT_DOUBLE_EQ(content->safeAreaInsets().bottom, 0) << "nothing of the bar lies over the content";
    }
}

}  // namespace
