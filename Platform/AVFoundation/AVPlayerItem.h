// AVPlayerItem: one clip, read from a file URL. Making the item starts loading it on a global queue
// (the container is opened and probed, the first frame decoded); the result arrives on the main
// queue, where `status` becomes ready to play, with `duration` and `presentationSize`, or failed,
// with `error` and one line in the system log naming the file and the reason. Observable keys:
// "status".
#pragma once

#include <memory>

#include "AVFoundation/AVKeyValueObservation.h"
#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "CoreMedia/CMTime.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

using AVPlayerItemStatus = long;
constexpr AVPlayerItemStatus AVPlayerItemStatusUnknown = 0;
constexpr AVPlayerItemStatus AVPlayerItemStatusReadyToPlay = 1;
constexpr AVPlayerItemStatus AVPlayerItemStatusFailed = 2;

OBJC_EXPORT extern NSString* const AVFoundationErrorDomain;  // "AVFoundationErrorDomain"

namespace avf {
struct ItemState;
struct ObserverList;
}

class OBJC_EXPORT AVPlayerItem : public NSObject {
    OBJC_CLASS(AVPlayerItem, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<AVPlayerItem>(NSURL*)> initWithURL{"initWithURL:"};
        static inline const objc::Sel<Ref<AVPlayerItem>(NSURL*)> playerItemWithURL{"playerItemWithURL:"};
        static inline const objc::Sel<Ref<NSURL>()> URL{"URL"};
        static inline const objc::Sel<long()> status{"status"};
        static inline const objc::Sel<Ref<NSError>()> error{"error"};
        static inline const objc::Sel<CMTime()> duration{"duration"};
        static inline const objc::Sel<CGSize()> presentationSize{"presentationSize"};
        // The frame shown at a time of the clip, as an image of its pixel size (nil until ready).
        static inline const objc::Sel<Ref<CGImage>(CMTime)> copyFrameImageAtTime{"copyFrameImageAtTime:"};
    };
    static Ref<AVPlayerItem> playerItemWithURL(const Ref<NSURL>& url);
    Ref<AVPlayerItem> initWithURL(NSURL* url) { return objc::send(this, sel::initWithURL, url); }
    Ref<NSURL> URL() { return objc::send(this, sel::URL); }
    AVPlayerItemStatus status() { return objc::send(this, sel::status); }
    Ref<NSError> error() { return objc::send(this, sel::error); }
    CMTime duration() { return objc::send(this, sel::duration); }
    CGSize presentationSize() { return objc::send(this, sel::presentationSize); }
    Ref<CGImage> copyFrameImageAtTime(CMTime t) { return objc::send(this, sel::copyFrameImageAtTime, t); }
    // The presentation time of the frame shown at `t` (kCMTimeInvalid until ready).
    CMTime frameTimeAtTime(CMTime t);

    Ref<AVKeyValueObservation> observe(NSString* key, NSKeyValueObservingOptions options, AVObservationHandler handler);

    AVPlayerItem();
    ~AVPlayerItem() override;
    struct Key;
    // For the player: called on the main thread once the item has loaded or failed (at once when it has).
    void whenLoaded(std::function<void()> callback, const Key&);
    // For a layer drawing after screen updates, on the main thread: waits, until `deadline` (the steady
    // clock's nanoseconds) at most, for the loading to end, and takes its result at once rather than
    // on the main queue later. Answers whether the item has loaded (or failed). A simulated load
    // latency is left to run its course.
    bool waitUntilLoaded(int64_t deadline, const Key&);

private:
    std::shared_ptr<avf::ItemState> state_;
    std::shared_ptr<avf::ObserverList> observers_;
};
