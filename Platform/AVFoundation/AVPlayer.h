// AVPlayer: plays one item on the process clock (virtual time applies).
//
// Time. While playing, the current time runs from where it was last set at `rate` seconds per
// second; it stops at the item's end, where the player pauses (rate 0). Seeking sets the time at
// once and calls the completion on a global queue once the item is ready and the seek latency has
// passed (AVFoundation/AVSimulation.h), with finished YES; a seek that a later one overtakes
// completes with NO. The target is clamped to the item.
//
// Time-control status: paused when the rate is 0; waiting to play at the specified rate while the
// rate is not 0 and the item is still loading (or there is none); playing once it is ready. A failed
// item sets the rate to 0. Observable keys: "timeControlStatus", "rate", "currentItem".
#pragma once

#include <functional>
#include <memory>

#include "AVFoundation/AVPlayerItem.h"

class CALayer;

using AVPlayerTimeControlStatus = long;
constexpr AVPlayerTimeControlStatus AVPlayerTimeControlStatusPaused = 0;
constexpr AVPlayerTimeControlStatus AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate = 1;
constexpr AVPlayerTimeControlStatus AVPlayerTimeControlStatusPlaying = 2;

namespace avf {
struct PlayerState;
}

class OBJC_EXPORT AVPlayer : public NSObject {
    OBJC_CLASS(AVPlayer, NSObject)
public:
    using SeekCompletion = std::function<void(bool finished)>;
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<AVPlayer>(NSURL*)> initWithURL{"initWithURL:"};
        static inline const objc::Sel<Ref<AVPlayer>(AVPlayerItem*)> initWithPlayerItem{"initWithPlayerItem:"};
        static inline const objc::Sel<Ref<AVPlayer>(NSURL*)> playerWithURL{"playerWithURL:"};
        static inline const objc::Sel<Ref<AVPlayerItem>()> currentItem{"currentItem"};
        static inline const objc::Sel<void(AVPlayerItem*)> replaceCurrentItemWithPlayerItem{"replaceCurrentItemWithPlayerItem:"};
        static inline const objc::Sel<void()> play{"play"};
        static inline const objc::Sel<void()> pause{"pause"};
        static inline const objc::Sel<float()> rate{"rate"};
        static inline const objc::Sel<void(float)> setRate{"setRate:"};
        static inline const objc::Sel<long()> timeControlStatus{"timeControlStatus"};
        static inline const objc::Sel<CMTime()> currentTime{"currentTime"};
        static inline const objc::Sel<void(CMTime)> seekToTime{"seekToTime:"};
        static inline const objc::Sel<void(CMTime, SeekCompletion)> seekToTime_completionHandler{"seekToTime:completionHandler:"};
        static inline const objc::Sel<void(CMTime, CMTime, CMTime, SeekCompletion)> seekToTime_toleranceBefore_toleranceAfter_completionHandler{
            "seekToTime:toleranceBefore:toleranceAfter:completionHandler:"};
    };
    static Ref<AVPlayer> playerWithURL(const Ref<NSURL>& url);
    Ref<AVPlayer> initWithURL(NSURL* url) { return objc::send(this, sel::initWithURL, url); }
    Ref<AVPlayer> initWithPlayerItem(AVPlayerItem* item) { return objc::send(this, sel::initWithPlayerItem, item); }
    Ref<AVPlayerItem> currentItem() { return objc::send(this, sel::currentItem); }
    void replaceCurrentItemWithPlayerItem(AVPlayerItem* item) { objc::send(this, sel::replaceCurrentItemWithPlayerItem, item); }
    void play() { objc::send(this, sel::play); }
    void pause() { objc::send(this, sel::pause); }
    float rate() { return objc::send(this, sel::rate); }
    void setRate(float r) { objc::send(this, sel::setRate, r); }
    AVPlayerTimeControlStatus timeControlStatus() { return objc::send(this, sel::timeControlStatus); }
    CMTime currentTime() { return objc::send(this, sel::currentTime); }
    void seekToTime(CMTime t) { objc::send(this, sel::seekToTime, t); }
    void seekToTime(CMTime t, SeekCompletion completion) {
        objc::send(this, sel::seekToTime_completionHandler, t, std::move(completion));
    }

    Ref<AVKeyValueObservation> observe(NSString* key, NSKeyValueObservingOptions options, AVObservationHandler handler);

    AVPlayer();
    ~AVPlayer() override;

private:
    std::shared_ptr<avf::PlayerState> state_;
    std::shared_ptr<avf::ObserverList> observers_;
};
