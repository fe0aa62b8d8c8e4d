// Encodes a short synthetic clip with libavcodec's MPEG-4 encoder into a container chosen by the
// file's extension (".mov" QuickTime, ".mp4" MPEG-4, anything else as libavformat guesses).
//
//   vantora-make-clip OUT WIDTH HEIGHT SECONDS FPS
//
// Every frame is one solid colour that names the frame: frame i is
//   red = 20 + 23 * (i % 10), green = 20 + 23 * (i / 10 % 10), blue = 128,
// so a picture of the clip tells which frame it shows (tests/AVFoundation reads it back).
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// A nonzero code is a libav error whose text is appended after a colon; with 0 the buffer stays
// empty and only the message prints. It returns 1 so that main can pass the result on as its exit
// status.
int fail(const std::string& what, int code = 0) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    if (code) av_strerror(code, buf, sizeof buf);
    std::fprintf(stderr, "vantora-make-clip: %s%s%s\n", what.c_str(), code ? ": " : "", buf);
    return 1;
}

// Sends one frame, then drains every packet the encoder has ready, which may be none. A null frame
// starts the final flush, so that call must come last.
int writePackets(AVCodecContext* enc, AVFormatContext* out, AVStream* st, AVFrame* frame) {
    int r = avcodec_send_frame(enc, frame);
    if (r < 0) return r;
    AVPacket* pkt = av_packet_alloc();
    while ((r = avcodec_receive_packet(enc, pkt)) == 0) {
        pkt->duration = 1;  // one frame, so that the container's length counts the last frame too
        // The encoder counts in frames, the stream in the muxer's own units: at 25 fps with a
        // stream base of 1/12800, timestamp 3 becomes 1536. The duration is rescaled too, so it
        // must be set before this.
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        // The muxer takes over the packet's data and leaves it blank, so the same packet serves
        // the next round.
        if ((r = av_interleaved_write_frame(out, pkt)) < 0) break;
    }
    av_packet_free(&pkt);
    // Wanting more input and having been fully flushed are the two normal ways out of the loop.
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: vantora-make-clip OUT WIDTH HEIGHT SECONDS FPS\n");
        return 2;
    }
    std::string path = argv[1];
    int width = std::atoi(argv[2]), height = std::atoi(argv[3]), fps = std::atoi(argv[5]);
    double seconds = std::atof(argv[4]);
    // 4:2:0 chroma is halved both ways, hence the even sizes. Text that is not a number parses as
    // 0 and is refused here too.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0 || seconds <= 0)
        return fail("the size must be even and positive, the length and rate positive");
    // Rounds to the nearest frame: 1.5 seconds at 25 fps is 37.5, which gives 38.
    int frames = int(seconds * fps + 0.5);

    AVFormatContext* out = nullptr;
    std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
    const char* format = ext == ".mov" ? "mov" : (ext == ".mp4" ? "mp4" : nullptr);
    if (int r = avformat_alloc_output_context2(&out, nullptr, format, path.c_str()); r < 0) return fail("no container", r);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return fail("no MPEG-4 encoder");
    AVStream* st = avformat_new_stream(out, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = width;
    enc->height = height;
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->gop_size = fps;  // a keyframe every second
    enc->max_b_frames = 0;
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * 4;
    // Must be set before the encoder opens, since opening it is what produces the global header
    // copied to the stream below.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int r = avcodec_open2(enc, codec, nullptr); r < 0) return fail("cannot open the encoder", r);
    avcodec_parameters_from_context(st->codecpar, enc);
    // Only a request: writing the header may replace it, which is why packets are rescaled.
    st->time_base = enc->time_base;
    if (!(out->oformat->flags & AVFMT_NOFILE))
        if (int r = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE); r < 0) return fail("cannot write " + path, r);
    if (int r = avformat_write_header(out, nullptr); r < 0) return fail("cannot write the header", r);

    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    std::string rgb(size_t(width) * size_t(height) * 3, '\0');
    for (int i = 0; i < frames; ++i) {
        // Frame 37 gets red 181 and green 89. The highest value is 227, so a byte holds it;
        // colours repeat after 100 frames.
        unsigned char r = static_cast<unsigned char>(20 + 23 * (i % 10));
        unsigned char g = static_cast<unsigned char>(20 + 23 * (i / 10 % 10));
        for (size_t p = 0; p < rgb.size(); p += 3) {
            rgb[p] = char(r);
            rgb[p + 1] = char(g);
            rgb[p + 2] = char(128);
        }
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a fresh one if so.
        av_frame_make_writable(frame);
        const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(rgb.data())};
        int srcStride[1] = {width * 3};
        sws_scale(sws, src, srcStride, 0, height, frame->data, frame->linesize);
        frame->pts = i;
        if (int e = writePackets(enc, out, st, frame); e < 0) return fail("cannot encode", e);
    }
    // Flushes the packets still held back, before the trailer closes the container.
    if (int e = writePackets(enc, out, st, nullptr); e < 0) return fail("cannot finish", e);
    av_write_trailer(out);
    sws_freeContext(sws);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (!(out->oformat->flags & AVFMT_NOFILE)) avio_closep(&out->pb);
    avformat_free_context(out);
    return 0;
}
