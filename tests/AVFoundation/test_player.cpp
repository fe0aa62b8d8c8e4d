// Players of real clips on the virtual clock: the frame a layer shows at a time, playing and its
// end, seeking and its completion, the time-control states and their observation, and clips that
// cannot be played.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "AVFoundation/AVFoundation.h"
#include "AVFoundation/AVSimulation.h"
#include "Foundation/Clock.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "support/TestNames.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double kWait = 10;  // seconds on the clock for anything asynchronous

Ref<NSURL> clipURL(const char* name) { return NSURL::fileURLWithPath(std::string(VANTORA_CLIPS_DIR) + "/" + name); }

// The frame index a picture of a generated clip shows (see tools/make_clip.cpp), -1 for no picture.
int frameIndexOf(uint32_t argb) {
    if ((argb >> 24) < 250) return -1;
    int r = int((argb >> 16) & 0xff), g = int((argb >> 8) & 0xff);
    int ones = int(std::lround((r - 20) / 23.0)), tens = int(std::lround((g - 20) / 23.0));
    return tens * 10 + ones;
}

// Base of the player fixtures. The virtual clock lasts as long as the test object, and the
// simulated latencies are reset after a test because they are set through free functions, outside
// the fixture, and would carry over into the next one.
class PlayerTest : public ::testing::Test {
protected:
    objc::clock::VirtualScope clock_;
    void TearDown() override {
        avf::simulation::setLoadLatency(0ns);
        avf::simulation::setSeekLatency(0ns);
    }
    Ref<AVPlayer> readyPlayer(const char* clip = "big_buck_bunny_240p_1mb.mp4") {
        Ref<AVPlayer> p = AVPlayer::playerWithURL(clipURL(clip));
        // Waits for the status to leave Unknown, not for ReadyToPlay, so a clip that fails to load
        // ends the wait at once and is reported by the next check. EXPECT is used because ASSERT
        // cannot return from a function with a result.
        EXPECT_TRUE(objc::runloop::runUntil([&] { return p->currentItem()->status() != AVPlayerItemStatusUnknown; }, kWait));
        EXPECT_EQ(p->currentItem()->status(), AVPlayerItemStatusReadyToPlay);
        return p;
    }
    // The frame a 64 x 64 player layer shows now.
    static int shownFrame(AVPlayer* player, CGSize size = {64, 48}) {
        // A new layer is made per call, so the result depends on the player alone and not on a
        // picture drawn earlier. The centre pixel is sampled, (32, 24) at the default size, which
        // stays inside the picture even when a square clip is fitted between side bands. -2 means
        // no image was rendered, as opposed to -1 for a transparent pixel.
        Ref<AVPlayerLayer> layer = AVPlayerLayer::playerLayerWithPlayer(player);
        layer->setFrame(CGRectMake(0, 0, size.width, size.height));
        layer->displayIfNeeded();
        Ref<CGImage> image = CALayerRenderToImage(layer, size, 1);
        return image ? frameIndexOf(image->pixel(size_t(size.width / 2), size_t(size.height / 2))) : -2;
    }
    static bool seekAndWait(AVPlayer* p, double seconds) {
        // -1 means pending, 0 interrupted and 1 finished. It is atomic because the completion may
        // run off the main thread. A seek that times out returns false, just like an interrupted
        // one.
        std::atomic<int> done{-1};
        p->seekToTime(CMTimeMakeWithSeconds(seconds, 600), [&](bool finished) { done = finished ? 1 : 0; });
        objc::runloop::runUntil([&] { return done >= 0; }, kWait);
        return done == 1;
    }
};

struct FrameCase {
    const char* what;
    const char* clip;
    double seconds;
    int frame;
};

// The clips run at ten frames a second, so the expected frame is the time times ten, rounded down:
// 1.25 s gives 12. Four seconds hold frames 0 to 39, which is why 60 s is expected to show 39.
const FrameCase kFrameCases[] = {
    {"mp4 at the start", "big_buck_bunny_240p_1mb.mp4", 0, 0},
    {"mp4 inside the first frame", "big_buck_bunny_240p_1mb.mp4", 0.05, 0},
    {"mp4 on a frame boundary", "big_buck_bunny_240p_1mb.mp4", 0.1, 1},
    {"mp4 after a keyframe", "big_buck_bunny_240p_1mb.mp4", 1.25, 12},
    {"mp4 last frame", "big_buck_bunny_240p_1mb.mp4", 3.95, 39},
    {"mp4 past the end clamps to the last frame", "big_buck_bunny_240p_1mb.mp4", 60, 39},
    {"mov in the middle", "file_example_MOV_480_700kB.mov", 2.37, 23},
    {"square mp4 in the middle", "feature_01_01_210507_pc_576x576.mp4", 3.1, 31},
};

class PlayerFrames : public PlayerTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(PlayerFrames, LayerShowsTheFrameAtThePlayersTime) {
    const FrameCase& c = GetParam();
    Ref<AVPlayer> p = readyPlayer(c.clip);
    EXPECT_TRUE(seekAndWait(p, c.seconds));
    EXPECT_EQ(shownFrame(p), c.frame);
}

INSTANTIATE_TEST_SUITE_P(Table, PlayerFrames, ::testing::ValuesIn(kFrameCases), test_support::NameFromWhat());

// One layer is kept through all the seeks, so a stale picture or a decoder that only moves forward
// would show up. The step from 2.05 to 2.0 stays within frame 20, while 3.0 to 0.4 goes far back.
TEST_F(PlayerTest, SeekingBackAndForthShowsEachFrameAgain) {
    Ref<AVPlayer> p = readyPlayer();
    Ref<AVPlayerLayer> layer = AVPlayerLayer::playerLayerWithPlayer(p);
    layer->setFrame(CGRectMake(0, 0, 32, 24));
    for (double t : {3.0, 0.4, 2.05, 2.0, 0.0, 3.99}) {
        ASSERT_TRUE(seekAndWait(p, t));
        layer->displayIfNeeded();
        Ref<CGImage> image = CALayerRenderToImage(layer, CGSizeMake(32, 24), 1);
        // The small addend keeps a product that lands just under a whole number from being
        // truncated to the frame before.
        EXPECT_EQ(frameIndexOf(image->pixel(16, 12)), int(t * 10 + 1e-9)) << "at " << t;
    }
}

TEST_F(PlayerTest, PlaysOnTheClockAndPausesAtTheEnd) {
    Ref<AVPlayer> p = readyPlayer();
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPaused);
    p->play();
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPlaying);
    EXPECT_FLOAT_EQ(p->rate(), 1);
    // At rate 1 the player's time follows the virtual clock exactly, so 1.25 s of clock gives 1.25
    // s of clip and frame 12, with no tolerance needed.
    objc::clock::advance(1250ms);
    EXPECT_EQ(CMTimeCompare(p->currentTime(), CMTimeMake(1250, 1000)), 0);
    EXPECT_EQ(shownFrame(p), 12);

    p->pause();
    objc::clock::advance(1s);
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPaused);
    EXPECT_EQ(CMTimeCompare(p->currentTime(), CMTimeMake(1250, 1000)), 0);

    // Setting a rate on the paused player starts it. From 1.25 s the remaining 2.75 s take 1.375 s
    // at double speed, well within the wait. At the end the time equals the duration, yet the last
    // frame, 39, remains on show.
    p->setRate(2);
    EXPECT_TRUE(objc::runloop::runUntil([&] { return p->timeControlStatus() == AVPlayerTimeControlStatusPaused; }, kWait));
    EXPECT_EQ(CMTimeCompare(p->currentTime(), p->currentItem()->duration()), 0);
    EXPECT_FLOAT_EQ(p->rate(), 0);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(p->currentItem()->duration()), 4.0);
    EXPECT_EQ(shownFrame(p), 39);
}

// A drawing after screen updates asks a layer to settle its contents: a player layer whose item is
// still loading waits (bounded) for it and shows its first frame at once, its player going on from
// there; a simulated load latency is not cut short.
struct SettleCase {
    const char* what;
    std::chrono::nanoseconds latency;
    bool play;
    int frame;  // shown after settling (-1: nothing)
};
const SettleCase kSettleCases[] = {
    {"paused player", 0ns, false, 0},
    {"player told to play", 0ns, true, 0},
    {"simulated latency", 2s, false, -1},
};
class SettlingLayer : public PlayerTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(SettlingLayer, ShowsTheFirstFrameOfALoadingItem) {
    const SettleCase& c = GetParam();
    // Set before the player is made, so that it applies to this item's loading.
    avf::simulation::setLoadLatency(c.latency);
    Ref<AVPlayer> p = AVPlayer::playerWithURL(clipURL("big_buck_bunny_240p_1mb.mp4"));
    if (c.play) p->play();
    Ref<AVPlayerLayer> layer = AVPlayerLayer::playerLayerWithPlayer(p);
    layer->setFrame(CGRectMake(0, 0, 64, 48));
    ASSERT_EQ(p->currentItem()->status(), AVPlayerItemStatusUnknown) << "the item loads on a queue";
    const objc::Sel<void(int64_t)> settle{"_settleContentsBefore:"};
    // The deadline is a steady-clock reading in nanoseconds, ten real seconds ahead; the fixture's
    // virtual clock plays no part in it.
    int64_t deadline = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           (std::chrono::steady_clock::now() + std::chrono::seconds(10)).time_since_epoch()).count();
    objc::send(layer.get(), settle, deadline);
    layer->displayIfNeeded();
    Ref<CGImage> image = CALayerRenderToImage(layer, CGSizeMake(64, 48), 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(frameIndexOf(image->pixel(32, 24)), c.frame);
    // With simulated latency the item is still loading here, so the checks for a ready item do not
    // apply.
    if (c.frame < 0) return;
    EXPECT_EQ(p->currentItem()->status(), AVPlayerItemStatusReadyToPlay);
    EXPECT_EQ(p->timeControlStatus(), c.play ? AVPlayerTimeControlStatusPlaying : AVPlayerTimeControlStatusPaused);
    // The delivery queued on the main queue finds the item loaded and changes nothing.
    std::vector<long> statuses;
    // Without the Initial option the observer hears only later changes, so an empty list shows
    // that running the main queue did not report the status a second time.
    Ref<AVKeyValueObservation> o = p->currentItem()->observe(
        "status"_ns, NSKeyValueObservingOptionNew, [&](id, NSObject* v) { statuses.push_back(objc::dyn<NSNumber>(v)->integerValue()); });
    objc::runloop::runFor(0.2);
    o->invalidate();
    EXPECT_TRUE(statuses.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SettlingLayer, ::testing::ValuesIn(kSettleCases), test_support::NameFromWhat());

TEST_F(PlayerTest, WaitsWhileTheItemLoadsAndReportsEachState) {
    avf::simulation::setLoadLatency(2s);
    Ref<AVPlayer> p = AVPlayer::playerWithURL(clipURL("big_buck_bunny_240p_1mb.mp4"));
    std::vector<long> seen;
    Ref<AVKeyValueObservation> o = p->observe("timeControlStatus"_ns, NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew,
                                              [&](id, NSObject* v) { seen.push_back(objc::dyn<NSNumber>(v)->integerValue()); });
    p->play();
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate);
    EXPECT_EQ(CMTimeCompare(p->currentTime(), kCMTimeZero), 0);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return p->timeControlStatus() == AVPlayerTimeControlStatusPlaying; }, kWait));
    p->pause();
    o->invalidate();
    p->play();
    // The values are paused (0, from the Initial option), waiting (1), playing (2) and paused
    // again (0). The play() after invalidate() would add a fifth entry if the observation were
    // still alive.
    EXPECT_EQ(seen, (std::vector<long>{0, 1, 2, 0}));
}

TEST_F(PlayerTest, SeekCompletionsComeOnceAndLateSeeksAreOvertaken) {
    Ref<AVPlayer> p = readyPlayer();
    avf::simulation::setSeekLatency(3s);
    std::atomic<int> first{-1}, second{-1};
    // Starts as true so that the check below fails unless the callback really ran elsewhere. The
    // callback stores it before `first`, so once the wait sees `first` set, this value is final.
    std::atomic<bool> firstOnMain{true};
    p->seekToTime(CMTimeMake(1, 1), [&](bool f) {
        firstOnMain = objc::dispatch::isCurrent(dispatch_get_main_queue());
        first = f;
    });
    p->seekToTime(CMTimeMake(2, 1), [&](bool f) { second = f; });
    EXPECT_EQ(CMTimeCompare(p->currentTime(), CMTimeMake(2, 1)), 0) << "the time is set at once";
    ASSERT_TRUE(objc::runloop::runUntil([&] { return first >= 0; }, 1));
    EXPECT_EQ(first, 0) << "overtaken";
    EXPECT_FALSE(firstOnMain);
    // At most two seconds have passed on the clock by the end of this run, one in the wait above
    // and one here, which is short of the three-second latency.
    objc::runloop::runFor(1);
    EXPECT_EQ(second, -1) << "the latency is not over";
    ASSERT_TRUE(objc::runloop::runUntil([&] { return second >= 0; }, kWait));
    EXPECT_EQ(second, 1);
}

TEST_F(PlayerTest, ALayerObservesItsPlayer) {
    Ref<AVPlayerLayer> layer = AVPlayerLayer::layer();
    std::vector<bool> seen;
    Ref<AVKeyValueObservation> o = layer->observe("player"_ns, NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew,
                                                  [&](id, NSObject* v) { seen.push_back(v != nullptr); });
    Ref<AVPlayer> p = AVPlayer::new_();
    layer->setPlayer(p);
    layer->setPlayer(nullptr);
    // No player at registration, then one set, then none. The run loop is not turned in between,
    // so the changes must be delivered synchronously.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(layer->videoGravity(), AVLayerVideoGravityResizeAspect);
}

TEST_F(PlayerTest, AspectFitLeavesBandsAroundAWideClip) {
    Ref<AVPlayer> p = readyPlayer("file_example_MOV_480_700kB.mov");
    Ref<AVPlayerLayer> layer = AVPlayerLayer::playerLayerWithPlayer(p);
    layer->setFrame(CGRectMake(0, 0, 160, 160));
    // The clip is 16:9, so a width of 160 gives a height of 90, and the remaining 70 points split
    // into bands of 35. The samples at y = 10 and y = 150 fall in the bands, and y = 80 in the
    // picture.
    EXPECT_EQ(layer->videoRect(), CGRectMake(0, 35, 160, 90));
    layer->displayIfNeeded();
    Ref<CGImage> image = CALayerRenderToImage(layer, CGSizeMake(160, 160), 1);
    EXPECT_EQ(image->pixel(80, 10) >> 24, 0u) << "band above";
    EXPECT_EQ(frameIndexOf(image->pixel(80, 80)), 0);
    EXPECT_EQ(image->pixel(80, 150) >> 24, 0u) << "band below";
}

struct BadClipCase {
    const char* what;
    std::string contents;  // empty: no file at all
};

const BadClipCase kBadClips[] = {
    {"missing file", ""},
    {"not a video", "this is no video at all, only some text that libavformat cannot read"},
};

// The directory name carries the process id, so test processes running side by side do not share
// files. TearDown calls the base version explicitly, because overriding it would otherwise drop
// the latency reset.
class BadClips : public PlayerTest, public ::testing::WithParamInterface<BadClipCase> {
protected:
    fs::path dir_ = fs::temp_directory_path() / ("avf-bad-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override {
        fs::remove_all(dir_);
        PlayerTest::TearDown();
    }
};

TEST_P(BadClips, FailWithOneLogLineAndAnEmptyLayer) {
    fs::path file = dir_ / "clip.mp4";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // player opens the file. For the missing-file case nothing is created.
    if (!GetParam().contents.empty()) std::ofstream(file) << GetParam().contents;
    // Emptied first, so the count below covers only what this clip logs.
    objc::log::clear();
    Ref<AVPlayer> p = AVPlayer::playerWithURL(NSURL::fileURLWithPath(file.string()));
    p->play();
    ASSERT_TRUE(objc::runloop::runUntil([&] { return p->currentItem()->status() == AVPlayerItemStatusFailed; }, kWait));
    EXPECT_TRUE(p->currentItem()->error());
    EXPECT_EQ(p->timeControlStatus(), AVPlayerTimeControlStatusPaused);
    EXPECT_FLOAT_EQ(p->rate(), 0);
    int lines = 0;
    for (auto& l : objc::log::lines()) lines += l.find("AVPlayerItem: cannot play") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // -1 and not -2: the layer still renders an image, but its centre is transparent.
    EXPECT_EQ(shownFrame(p), -1);
    EXPECT_TRUE(seekAndWait(p, 1)) << "a seek still completes";
}

INSTANTIATE_TEST_SUITE_P(Table, BadClips, ::testing::ValuesIn(kBadClips), test_support::NameFromWhat());

// Values are compared as fractions, so 1/2 equals 300/600 and 1/3 + 1/6 equals 1/2. An invalid
// time sorts below even negative infinity, and infinity minus infinity is invalid. Converting 1/3
// to a timescale of 10 gives 3.33, stored as 3.
TEST(CMTime, ComparesAndAddsAcrossTimescales) {
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 2), CMTimeMake(300, 600)), 0);
    EXPECT_LT(CMTimeCompare(kCMTimeInvalid, kCMTimeNegativeInfinity), 0);
    EXPECT_LT(CMTimeCompare(CMTimeMake(INT64_MAX / 2, 1), kCMTimePositiveInfinity), 0);
    EXPECT_EQ(CMTimeCompare(CMTimeAdd(CMTimeMake(1, 3), CMTimeMake(1, 6)), CMTimeMake(1, 2)), 0);
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeSubtract(kCMTimePositiveInfinity, kCMTimePositiveInfinity)));
    EXPECT_EQ(CMTimeMakeWithSeconds(12.5, 600).value, 7500);
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMakeWithSeconds(NAN, 600)));
    EXPECT_EQ(CMTimeConvertScale(CMTimeMake(1, 3), 10).value, 3);
    EXPECT_EQ(CMTimeCopyDescription(CMTimeMake(3, 2))->utf8(), "{3/2 = 1.500}");
}

}  // namespace
