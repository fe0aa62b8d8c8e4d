// The video freezer on trees of real players: playing ones paused at their start for the length of
// a capture and put back at their time and rate after it, paused ones left alone, waiting ones
// rewound and started again, every wait and seek bounded, and the resume made also when the capture
// between fails. Also the per-device window screenshot, which freezes the window's videos.
#include <gtest/gtest.h>

#include "AVFoundation/AVFoundation.h"
#include "AVFoundation/AVSimulation.h"
#include "Capture/UIWindow+VantoraScreenshot.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/dispatch.h"
#include "Screenshots/VideoFreezer.h"
#include "StripeScreen.h"
#include "WindowTestSupport.h"

using namespace std::chrono_literals;
using objc::Task;

// A view backed by a player layer, as a video cell's view is.
class KZTFreezerVideoView : public UIView {
    OBJC_CLASS(KZTFreezerVideoView, UIView)
};
OBJC_IMPLEMENTATION(KZTFreezerVideoView) {
    objc::addClassMethod(cls, sel::layerClass, [](id) { return AVPlayerLayer::class_(); });
}

namespace {

constexpr double kFreezerWait = 30;

Ref<NSURL> clip() { return NSURL::fileURLWithPath(std::string(VANTORA_CLIPS_DIR) + "/big_buck_bunny_240p_1mb.mp4"); }

double seconds(AVPlayer* p) { return CMTimeGetSeconds(p->currentTime()); }

template <class T>
T await(Task<T> task) {
    EXPECT_TRUE(objc::runloop::runUntil([&] { return task.isDone(); }, kFreezerWait));
    return task.result();
}

class VideoFreezerTest : public ::testing::Test {
protected:
    objc::clock::VirtualScope clock_;
    window_test::Screen screen_;
    void TearDown() override {
        avf::simulation::setLoadLatency(0ns);
        avf::simulation::setSeekLatency(0ns);
    }
    // A video view in the screen's root view, at the frame, showing the player.
    Ref<UIView> addVideo(AVPlayer* player, CGRect frame, UIView* parent = nullptr) {
        Ref<UIView> v = KZTFreezerVideoView::alloc()->initWithFrame(frame);
        objc::dyn<AVPlayerLayer>(v->layer())->setPlayer(player);
        (parent ? parent : screen_.root())->addSubview(v);
        return v;
    }
    static Ref<AVPlayer> loaded() {
        Ref<AVPlayer> p = AVPlayer::playerWithURL(clip());
        EXPECT_TRUE(objc::runloop::runUntil([&] { return p->currentItem()->status() == AVPlayerItemStatusReadyToPlay; }, kFreezerWait));
        return p;
    }
    // A player playing from `at` seconds at the rate.
    static Ref<AVPlayer> playing(double at, float rate = 1) {
        Ref<AVPlayer> p = loaded();
        p->seekToTime(CMTimeMakeWithSeconds(at, 600));
        p->setRate(rate);
        return p;
    }
    static void freeze(VideoFreezer& f, UIView* root, double timeout = VideoFreezer::kDefaultTimeout) {
        await(f.freezeVideos(Ref<UIView>(root), timeout));
    }
    static void resume(VideoFreezer& f) { await(f.resumeVideos()); }
};

TEST_F(VideoFreezerTest, PlayingAndWaitingPlayersAreHeldAtTheStartAndPutBack) {
    Ref<AVPlayer> runner = playing(2.5, 0.1f);  // at 3.0 after the waiting player's 5 seconds
    Ref<AVPlayer> stopped = loaded();
    stopped->seekToTime(CMTimeMake(1, 1));
    avf::simulation::setLoadLatency(100s);
    Ref<AVPlayer> waiting = AVPlayer::playerWithURL(clip());
    waiting->play();
    Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 300, 300));
    screen_.root()->addSubview(box);
    addVideo(runner, CGRectMake(0, 0, 100, 100), box);
    addVideo(stopped, CGRectMake(0, 100, 100, 100));
    addVideo(waiting, CGRectMake(0, 200, 100, 100));

    VideoFreezer f;
    double before = objc::clock::uptimeSeconds();
    freeze(f, screen_.window());
    EXPECT_NEAR(objc::clock::uptimeSeconds() - before, 5, 0.5) << "the waiting player takes the whole budget";
    ASSERT_EQ(f.preservedVideos.size(), 2u);
    EXPECT_EQ(f.preservedVideos[0].first, runner);
    EXPECT_NEAR(CMTimeGetSeconds(f.preservedVideos[0].second.time), 3.0, 0.01);
    EXPECT_EQ(f.preservedVideos[1].first, waiting);
    EXPECT_EQ(runner->timeControlStatus(), AVPlayerTimeControlStatusPaused);
    EXPECT_EQ(seconds(runner), 0);
    EXPECT_EQ(waiting->timeControlStatus(), AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate) << "not paused";
    objc::runloop::runFor(3);
    EXPECT_EQ(seconds(runner), 0) << "still during the capture";

    resume(f);
    EXPECT_TRUE(f.preservedVideos.empty());
    EXPECT_EQ(runner->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
    EXPECT_NEAR(seconds(runner), 3.0, 0.01);
    EXPECT_FLOAT_EQ(runner->rate(), 0.1f);
    EXPECT_FLOAT_EQ(waiting->rate(), 1);
    EXPECT_EQ(stopped->timeControlStatus(), AVPlayerTimeControlStatusPaused);
    EXPECT_EQ(seconds(stopped), 1) << "a paused player is not touched";
}

TEST_F(VideoFreezerTest, AnEmptyTreeOrAZeroTimeOutWaitsForNothing) {
    VideoFreezer f;
    freeze(f, screen_.window());
    EXPECT_TRUE(f.preservedVideos.empty());
    resume(f);

    addVideo(nullptr, CGRectMake(0, 0, 50, 50));  // a player layer without a player
    Ref<AVPlayer> p = playing(1);
    addVideo(p, CGRectMake(0, 50, 50, 50));
    double before = objc::clock::uptimeSeconds();
    freeze(f, screen_.window(), 0);
    EXPECT_LT(objc::clock::uptimeSeconds() - before, 0.1);
    ASSERT_EQ(f.preservedVideos.size(), 1u);
    resume(f);
    EXPECT_NEAR(seconds(p), 1, 0.01);
}

// The walk reads a view's subviews and a layer's sublayers after the waits before them: a video added
// half a second into a one-second freeze (while the walk waits at a player layer without a player)
// is frozen with the rest, and one removed meanwhile is no longer in the tree and plays on.
TEST_F(VideoFreezerTest, AVideoAddedDuringAWaitIsFrozenAndOneRemovedIsLeftAlone) {
    addVideo(nullptr, CGRectMake(0, 0, 50, 50));  // takes the whole budget
    Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectMake(0, 100, 100, 100));
    screen_.root()->addSubview(box);
    Ref<AVPlayer> gone = playing(2);
    Ref<UIView> goneView = addVideo(gone, CGRectMake(0, 50, 50, 50), box.get());
    Ref<AVPlayer> late = playing(1);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 500'000'000), dispatch_get_main_queue(), [&] {
        addVideo(late, CGRectMake(0, 0, 50, 50), box.get());
        goneView->removeFromSuperview();
    });
    VideoFreezer f;
    double before = objc::clock::uptimeSeconds();
    freeze(f, screen_.window(), 1);
    EXPECT_NEAR(objc::clock::uptimeSeconds() - before, 1, 0.1);
    ASSERT_EQ(f.preservedVideos.size(), 1u);
    EXPECT_EQ(f.preservedVideos[0].first, late);
    EXPECT_NEAR(CMTimeGetSeconds(f.preservedVideos[0].second.time), 2, 0.05) << "where it stood when the walk got there";
    EXPECT_EQ(late->timeControlStatus(), AVPlayerTimeControlStatusPaused);
    EXPECT_EQ(seconds(late), 0);
    EXPECT_EQ(gone->timeControlStatus(), AVPlayerTimeControlStatusPlaying) << "no longer in the tree when the walk got there";
    resume(f);
    EXPECT_EQ(late->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
    EXPECT_NEAR(seconds(late), 2, 0.05);
}

TEST_F(VideoFreezerTest, APlayerSeenTwiceOrFrozenTwiceIsPutBackWhereItFirstStood) {
    Ref<AVPlayer> twice = playing(3);
    addVideo(twice, CGRectMake(0, 0, 50, 50));
    addVideo(twice, CGRectMake(0, 50, 50, 50));
    VideoFreezer f;
    freeze(f, screen_.window());
    ASSERT_EQ(f.preservedVideos.size(), 1u);

    Ref<AVPlayer> later = playing(2, 2);  // a second freeze on the same freezer meets another player
    addVideo(later, CGRectMake(0, 100, 50, 50));
    freeze(f, screen_.window());
    ASSERT_EQ(f.preservedVideos.size(), 2u);
    resume(f);
    EXPECT_NEAR(seconds(twice), 3, 0.01);
    EXPECT_EQ(twice->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
    EXPECT_NEAR(seconds(later), 2, 0.01);
    EXPECT_FLOAT_EQ(later->rate(), 2) << "the rate it played at";
}

TEST_F(VideoFreezerTest, SeeksThatNeverFinishAreBoundedAndThePlayerStillResumes) {
    Ref<AVPlayer> p = playing(2);
    addVideo(p, CGRectMake(0, 0, 50, 50));
    avf::simulation::setSeekLatency(1000s);
    VideoFreezer f;
    double before = objc::clock::uptimeSeconds();
    freeze(f, screen_.window());
    EXPECT_NEAR(objc::clock::uptimeSeconds() - before, 1, 0.1);
    EXPECT_FALSE(await(KZTRewind(p, CMTimeMake(1, 1), 0.5)));
    resume(f);
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
    EXPECT_NEAR(seconds(p), 2, 0.01);
}

TEST_F(VideoFreezerTest, AWaitReturnsAtOnceForASettledPlayerAndWhenItSettles) {
    Ref<AVPlayer> p = playing(0);
    Ref<UIView> v = addVideo(p, CGRectMake(0, 0, 50, 50));
    auto* layer = objc::dyn<AVPlayerLayer>(v->layer());
    EXPECT_EQ(await(KZTWaitForPlayer(Ref<AVPlayerLayer>(layer), 5'000'000'000)), 0u);

    avf::simulation::setLoadLatency(2s);
    Ref<AVPlayer> slow = AVPlayer::playerWithURL(clip());
    slow->play();
    layer->setPlayer(slow);
    uint64_t spent = await(KZTWaitForPlayer(Ref<AVPlayerLayer>(layer), 5'000'000'000));
    EXPECT_NEAR(double(spent) / 1e9, 2, 0.2);
    EXPECT_EQ(slow->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
}

// The wait for loading players before a screenshot: only the shown layers whose item is still loading
// count; it ends when the last of them is ready or has failed, or at its bound with NO.
struct LoadingWaitCase {
    const char* what;
    std::chrono::seconds latency;
    bool missingFile;
    double bound;
    bool loaded;
    double seconds;  // the virtual time the wait takes
};
const LoadingWaitCase kLoadingWaitCases[] = {
    {"loads within the bound", 2s, false, 5, true, 2},
    {"loads after the bound", 100s, false, 5, false, 5},
    {"fails within the bound", 1s, true, 5, true, 1},
    {"no time to wait", 2s, false, 0, false, 0},
};

TEST_F(VideoFreezerTest, TheWaitForLoadingPlayersEndsWhenTheyLoadOrAtItsBound) {
    for (const auto& c : kLoadingWaitCases) {
        SCOPED_TRACE(c.what);
        Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 300, 300));
        screen_.root()->addSubview(box);
        addVideo(nullptr, CGRectMake(0, 0, 50, 50), box);  // no player
        avf::simulation::setLoadLatency(0ns);
        Ref<AVPlayer> before = loaded();
        addVideo(before, CGRectMake(0, 50, 50, 50), box);
        avf::simulation::setLoadLatency(c.latency);
        Ref<NSURL> url = c.missingFile ? NSURL::fileURLWithPath("/nonexistent/clip.mp4"_ns) : clip();
        Ref<AVPlayer> shown = AVPlayer::playerWithURL(url);
        addVideo(shown, CGRectMake(0, 100, 50, 50), box);
        Ref<AVPlayer> unseen = AVPlayer::playerWithURL(clip());  // loading as long, but not drawn
        Ref<UIView> hidden = addVideo(unseen, CGRectMake(0, 150, 50, 50), box);
        hidden->setHidden(true);

        std::vector<Ref<AVPlayerLayer>> loading = KZTPlayerLayersLoading(box.get());
        ASSERT_EQ(loading.size(), 1u);
        Ref<AVPlayer> waitedFor = loading[0]->player();
        EXPECT_EQ(waitedFor.get(), shown.get());
        double start = objc::clock::uptimeSeconds();
        EXPECT_EQ(await(KZTWaitForPlayersToLoad(box, c.bound)), c.loaded);
        EXPECT_NEAR(objc::clock::uptimeSeconds() - start, c.seconds, 0.2);
        EXPECT_EQ(KZTPlayerLayersLoading(box.get()).empty(), c.loaded);
        box->removeFromSuperview();
    }
}

TEST_F(VideoFreezerTest, AFailedCaptureStillResumesEveryVideo) {
    Ref<AVPlayer> p = playing(1.5);
    addVideo(p, CGRectMake(0, 0, 50, 50));
    double during = -1;
    Task<bool> t = KZTWithVideosFrozen<bool>(Ref<UIView>(screen_.window()), [&]() -> Task<bool> {
        during = seconds(p);
        throw std::runtime_error("the drawing failed");
        co_return true;
    });
    ASSERT_TRUE(objc::runloop::runUntil([&] { return t.isDone(); }, kFreezerWait));
    EXPECT_THROW(t.result(), std::runtime_error);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
    EXPECT_NEAR(seconds(p), 1.5, 0.01);
}

TEST_F(VideoFreezerTest, TheWindowScreenshotShowsEveryVideoAtItsStart) {
    Ref<AVPlayer> p = playing(2.5);
    addVideo(p, CGRectMake(0, 0, 80, 60));
    Ref<UIImage> image = await(UIWindow_VantoraScreenshot::windowScreenshot(Ref<UIWindow>(screen_.window())));
    ASSERT_TRUE(image);
    uint32_t px = stripe_test::pixelOf(image.get(), 40, 30);
    EXPECT_NEAR(double((px >> 16) & 0xff), 20, 6) << "frame 0 is red 20, green 20";
    EXPECT_NEAR(double((px >> 8) & 0xff), 20, 6);
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
    EXPECT_NEAR(seconds(p), 2.5, 0.01);
}

}  // namespace
