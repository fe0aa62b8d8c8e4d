// Media: a clip's frames decoded and shown by a player layer in time order, per frame, against
// libavcodec decoding the same frames alone; the freeze and resume of the videos of 20 playing
// players around one capture; and an animation file's fingerprint, per file, against parsing it.
#include <benchmark/benchmark.h>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "AVFoundation/AVFoundation.h"
#include "Foundation/Clock.h"
#include "Foundation/NSData.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "Screenshots/KZTVectorAnimation.h"
#include "Screenshots/VideoFreezer.h"
#include "UIKit/UIView.h"

namespace {

const std::string kClip = std::string(VANTORA_CLIPS_DIR) + "/big_buck_bunny_240p_1mb.mp4";
constexpr int kFrames = 40;  // 4 seconds at 10 frames a second

Ref<AVPlayer> readyPlayer() {
    // The item loads asynchronously, so the run loop is turned until its status is no longer
    // unknown, with 30 as the limit on the wait.
    Ref<AVPlayer> p = AVPlayer::playerWithURL(NSURL::fileURLWithPath(kClip));
    objc::runloop::runUntil([&] { return p->currentItem()->status() != AVPlayerItemStatusUnknown; }, 30);
    return p;
}

void BM_PlayerLayerShowsFrames(benchmark::State& state) {
    // Declared before the player so that playback follows the virtual clock: advance() moves it
    // 100 ms at a time without the benchmark having to sleep.
    objc::clock::VirtualScope clock;
    Ref<AVPlayer> player = readyPlayer();
    Ref<AVPlayerLayer> layer = AVPlayerLayer::playerLayerWithPlayer(player);
    layer->setFrame(CGRectMake(0, 0, 320, 240));
    for (auto _ : state) {
        // Rewinding makes every iteration show the same stretch of the clip.
        player->seekToTime(kCMTimeZero);
        player->play();
        for (int i = 0; i < kFrames; ++i) {
            // Display comes before the advance, so step i shows time i * 100 ms: the first is 0
            // and the last 3.9 seconds.
            layer->displayIfNeeded();
            objc::clock::advance(std::chrono::milliseconds(100));
        }
        player->pause();
    }
    // Counting each shown frame as an item makes the reported rate one per frame instead of one
    // per pass.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlayerLayerShowsFrames)->Unit(benchmark::kMicrosecond);

// The floor: the same frames decoded by libavcodec alone, nothing converted or drawn.
void BM_LibavcodecDecodesFrames(benchmark::State& state) {
    AVFormatContext* format = nullptr;
    avformat_open_input(&format, kClip.c_str(), nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, format->streams[stream]->codecpar);
    // Has to be set before avcodec_open2, which sets up the decoder's threading. One thread keeps
    // the figure a single-core cost.
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        // The previous iteration ended by draining the decoder, and a drained decoder takes no
        // more packets until it is flushed. Flushing also drops any state from before the seek.
        avcodec_flush_buffers(ctx);
        int decoded = 0;
        while (av_read_frame(format, packet) >= 0) {
            // Packets of other streams, such as audio, are skipped. A packet need not yield
            // exactly one frame, so frames are received until the decoder has none ready.
            if (packet->stream_index == stream && avcodec_send_packet(ctx, packet) == 0)
                while (avcodec_receive_frame(ctx, frame) == 0) ++decoded;
            // av_read_frame hands over a new reference each time; it is released for skipped
            // packets too, or their buffers would pile up.
            av_packet_unref(packet);
        }
        // A null packet marks the end of input and makes the decoder give out the frames it was
        // still holding back, for example for reordering.
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) == 0) ++decoded;
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&format);
}
BENCHMARK(BM_LibavcodecDecodesFrames)->Unit(benchmark::kMicrosecond);

// Twenty playing players in a view tree, frozen and resumed once per iteration.
void BM_FreezeAndResume20Players(benchmark::State& state) {
    objc::clock::VirtualScope clock;
    Ref<UIView> root = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 400, 800));
    std::vector<Ref<AVPlayer>> players;
    for (int i = 0; i < 20; ++i) {
        Ref<AVPlayer> p = readyPlayer();
        // Twenty strips of 40 points fill the 800-point root exactly; the last one starts at y
        // 760.
        Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectMake(0, 40 * i, 400, 40));
        Ref<AVPlayerLayer> layer = AVPlayerLayer::playerLayerWithPlayer(p);
        layer->setFrame(v->bounds());
        v->layer()->addSublayer(layer);
        root->addSubview(v);
        // One second into the clip, so the players are frozen part-way through and not on the
        // first frame.
        p->seekToTime(CMTimeMake(1, 1));
        p->play();
        players.push_back(p);
    }
    for (auto _ : state) {
        // The freezer is declared before both tasks, so it outlives them when the iteration ends.
        // Resuming starts only after the wait for the freeze, because it works on what this same
        // freezer froze.
        VideoFreezer freezer;
        objc::Task<void> freeze = freezer.freezeVideos(root);
        objc::runloop::runUntil([&] { return freeze.isDone(); }, 60);
        objc::Task<void> resume = freezer.resumeVideos();
        objc::runloop::runUntil([&] { return resume.isDone(); }, 60);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_FreezeAndResume20Players)->Unit(benchmark::kMillisecond);

std::vector<Ref<NSData>> animationFiles() {
    std::vector<Ref<NSData>> out;
    // Each file is read whole into memory here. Both animation benchmarks call this before their
    // loops, so disk access is not part of either time.
    for (const char* name : {"Watermelon", "Boat_Loader", "IconTransitions", "9squares-Quintaro"})
        out.push_back(NSData::dataWithContentsOfFile(NSStr(std::string(VANTORA_APP_ANIMATIONS_DIR) + "/" + name + ".json")));
    return out;
}

void BM_AnimationFingerprint(benchmark::State& state) {
    auto files = animationFiles();
    for (auto _ : state)
        for (auto& f : files) benchmark::DoNotOptimize(KZTVectorAnimationGetter::fingerprint(f));
    // Four files per iteration, so the rate is per file and can be set directly against
    // BM_AnimationFileParse, which counts the same way over the same files.
    state.SetItemsProcessed(state.iterations() * int64_t(files.size()));
}
BENCHMARK(BM_AnimationFingerprint)->Unit(benchmark::kMicrosecond);

// The floor of a fingerprint: parsing the file's JSON.
void BM_AnimationFileParse(benchmark::State& state) {
    auto files = animationFiles();
    // The parsed object is dropped after each call, so releasing it is part of the measured time.
    for (auto _ : state)
        for (auto& f : files) benchmark::DoNotOptimize(NSJSONSerialization::JSONObjectWithData(f, 0, nullptr));
    state.SetItemsProcessed(state.iterations() * int64_t(files.size()));
}
BENCHMARK(BM_AnimationFileParse)->Unit(benchmark::kMicrosecond);

}  // namespace
