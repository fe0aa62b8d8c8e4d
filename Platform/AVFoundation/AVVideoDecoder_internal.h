// The video decoder behind a player item: libavformat reads the container, libavcodec decodes the
// first video stream, libswscale turns the frame that is shown into 32-bit BGRA (opaque, the
// platform's premultiplied-first host-order layout).
//
// frameAt(t) answers the frame shown at t seconds: the last frame whose presentation time is at or
// before t (the first frame before it starts, the last frame after it ends). Going forward decodes
// on from the current frame; going back, or far ahead, seeks to the keyframe before t first.
// A decoder is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace avf {

struct VideoFrame {
    double time = 0;          // presentation time in seconds
    int width = 0, height = 0;
    int stride = 0;           // bytes per row
    std::vector<uint8_t> bgra;
};

class VideoDecoder {
public:
    // nullptr with a reason when the file cannot be opened or holds no decodable video.
    static std::unique_ptr<VideoDecoder> open(const std::string& path, std::string& error);
    ~VideoDecoder();

    double duration() const;   // seconds; the end of the last frame when the container says nothing
    int width() const;
    int height() const;
    double frameRate() const;  // frames per second (the stream's average, else its base rate)

    // The frame shown at `seconds`, converted to BGRA; nullptr only when nothing could be decoded.
    const VideoFrame* frameAt(double seconds);
    // The presentation time of the frame shown at `seconds`, without converting it.
    double frameTimeAt(double seconds);

    struct State;

private:
    VideoDecoder();
    std::unique_ptr<State> s_;
};

}  // namespace avf
