/*
 * Decodes a video file with FFmpeg and gives the frame shown at any requested time as BGRA pixels.
 * Opening finds the video stream, sets up its codec and decodes the first frame, so a decoder that
 * is returned has a picture to show. Later requests move a two-frame window, the current frame and
 * its successor, forward by decoding or elsewhere by seeking. Queries change this window and the
 * conversion buffer without locking, so calls on one decoder must not overlap.
 */
#include "AVFoundation/AVVideoDecoder_internal.h"

#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace avf {

namespace {

std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

}  // namespace

struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    double duration = 0, frameRate = 0, frameSpan = 0;
    bool inputDone = false, drained = false;

    FramePtr current, next;  // the frame shown and the one after it (next is null at the end)
    // Seconds from the start of the stream. nextTime becomes infinity when there is no next frame.
    double currentTime = -1, nextTime = 0;
    VideoFrame converted;    // `current` as BGRA, when convertedTime == currentTime
    // NaN equals nothing, itself included, so the first request converts its frame.
    double convertedTime = std::numeric_limits<double>::quiet_NaN();

    // Each of these calls accepts a null pointer, so open can return early at any step and leave
    // the cleanup to this destructor.
    ~State() {
        sws_freeContext(scale);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    double timeOf(const AVFrame* f) const {
        // FFmpeg's estimate is preferred, as it can fill in for missing timestamps. A frame with
        // neither value counts as time 0.
        int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE) return 0;
        double t = double(pts) * av_q2d(timeBase);
        // Makes times start at zero for streams that don't: with a 1/90000 time base and a start
        // of 3000, a timestamp of 93000 is 1.0 s.
        if (format->streams[stream]->start_time != AV_NOPTS_VALUE)
            t -= double(format->streams[stream]->start_time) * av_q2d(timeBase);
        return t;
    }

    // The next decoded frame in presentation order, or null at the end of the stream.
    FramePtr decodeOne() {
        FramePtr f(av_frame_alloc());
        while (true) {
            // Asks for output first and feeds input only on EAGAIN, since one packet may yield no
            // frame or several.
            int r = avcodec_receive_frame(codec, f.get());
            if (r == 0) return f;
            if (r == AVERROR_EOF) {
                drained = true;
                return nullptr;
            }
            // Any other decoding error is reported like the end of the stream, as null.
            if (r != AVERROR(EAGAIN)) return nullptr;
            if (inputDone) {
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            int rr = av_read_frame(format, packet);
            if (rr < 0) {
                inputDone = true;
                // A null packet starts draining: the decoder then hands out the frames it was
                // holding back for reordering, and finally AVERROR_EOF.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of other streams, such as audio, are skipped, but still have to be
            // unreferenced because the same packet object is reused for each read.
            if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    void advance() {
        current = std::move(next);
        currentTime = nextTime;
        next = decodeOne();
        // Infinity means no later time can pass the end, so the last frame stays current.
        nextTime = next ? timeOf(next.get()) : std::numeric_limits<double>::infinity();
    }

    // Repositions at the keyframe at or before `seconds` and decodes the first frame there.
    void seekTo(double seconds) {
        // The reverse of timeOf: 1.0 s at a 1/90000 time base is 90000, plus a start of 3000 gives
        // 93000. Negative times count as 0.
        int64_t target = int64_t(std::floor(std::max(0.0, seconds) / av_q2d(timeBase)));
        if (format->streams[stream]->start_time != AV_NOPTS_VALUE) target += format->streams[stream]->start_time;
        if (av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        // Drops frames buffered from the old position and ends draining; without it a decoder that
        // had reached the end would accept no more packets.
        avcodec_flush_buffers(codec);
        inputDone = drained = false;
        current.reset();
        // The first frame goes into `next` so that advance can shift it into `current` and decode
        // its successor. If nothing decodes, `current` stays null.
        next = decodeOne();
        nextTime = next ? timeOf(next.get()) : std::numeric_limits<double>::infinity();
        if (!next) return;
        advance();
    }

    // Makes `current` the frame shown at `seconds`.
    void position(double seconds) {
        // Decoding only runs forward, so an earlier time needs a seek, as does one more than 2 s
        // ahead. With the current frame at 1.0 s, 2.5 s is reached by stepping, 3.5 s and 0.5 s by
        // seeking. The 1e-9 absorbs rounding in the seconds.
        if (!current || seconds < currentTime - 1e-9 || seconds > currentTime + 2.0) {
            seekTo(seconds);
            if (!current) return;
            // A seek can land after the target when the first frames have no keyframe before them.
            if (seconds < currentTime - 1e-9 && currentTime > 0) {
                seekTo(0);
                if (!current) return;
            }
        }
        while (next && nextTime <= seconds + 1e-9) advance();
    }
};

VideoDecoder::VideoDecoder() : s_(std::make_unique<State>()) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::string& path, std::string& error) {
    std::unique_ptr<VideoDecoder> d(new VideoDecoder());
    State& s = *d->s_;
    if (int r = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr); r < 0) {
        error = avError(r);
        return nullptr;
    }
    if (int r = avformat_find_stream_info(s.format, nullptr); r < 0) {
        error = avError(r);
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s.stream < 0 || !codec) {
        error = "no video stream";
        return nullptr;
    }
    AVStream* st = s.format->streams[s.stream];
    s.codec = avcodec_alloc_context3(codec);
    if (!s.codec || avcodec_parameters_to_context(s.codec, st->codecpar) < 0) {
        error = "unsupported codec parameters";
        return nullptr;
    }
    s.codec->thread_count = 1;
    if (int r = avcodec_open2(s.codec, codec, nullptr); r < 0) {
        error = avError(r);
        return nullptr;
    }
    s.packet = av_packet_alloc();
    s.timeBase = st->time_base;
    // The average rate is preferred; the stream's base rate stands in when no average is known.
    AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    s.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    s.frameSpan = s.frameRate > 0 ? 1.0 / s.frameRate : 0;
    // The stream's duration counts in its own time base, the container's in microseconds: 2500000
    // gives 2.5 s. With neither known it stays 0.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) s.duration = double(st->duration) * av_q2d(st->time_base);
    else if (s.format->duration > 0) s.duration = double(s.format->duration) / AV_TIME_BASE;
    // Decoding a frame now makes a file without usable pictures fail to open, and lets the codec
    // learn its frame size before that is checked below.
    s.seekTo(0);
    if (!s.current) {
        error = "no decodable frame";
        return nullptr;
    }
    if (s.codec->width <= 0 || s.codec->height <= 0) {
        error = "no frame size";
        return nullptr;
    }
    return d;
}

double VideoDecoder::duration() const { return s_->duration; }
int VideoDecoder::width() const { return s_->codec->width; }
int VideoDecoder::height() const { return s_->codec->height; }
double VideoDecoder::frameRate() const { return s_->frameRate; }

double VideoDecoder::frameTimeAt(double seconds) {
    s_->position(seconds);
    return s_->current ? s_->currentTime : 0;
}

const VideoFrame* VideoDecoder::frameAt(double seconds) {
    State& s = *s_;
    s.position(seconds);
    if (!s.current) return nullptr;
    // The same frame asked for again is returned without another conversion.
    if (s.convertedTime == s.currentTime) return &s.converted;
    AVFrame* f = s.current.get();
    // Reuses the scaler while size and pixel format stay the same and replaces it when they
    // change.
    s.scale = sws_getCachedContext(s.scale, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scale) return nullptr;
    VideoFrame& out = s.converted;
    out.width = f->width;
    out.height = f->height;
    // Four bytes a pixel without row padding: 640x360 has a stride of 2560 and takes 921600 bytes.
    out.stride = f->width * 4;
    out.bgra.resize(size_t(out.stride) * size_t(out.height));
    uint8_t* dst[4] = {out.bgra.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {out.stride, 0, 0, 0};
    sws_scale(s.scale, f->data, f->linesize, 0, f->height, dst, dstStride);
    out.time = s.currentTime;
    s.convertedTime = s.currentTime;
    // Points into the decoder's own buffer, so it holds only until a later call converts another
    // frame or the decoder is destroyed.
    return &out;
}

}  // namespace avf
