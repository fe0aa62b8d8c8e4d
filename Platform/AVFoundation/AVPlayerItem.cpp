/*
 * Loads a clip on a global queue and publishes the outcome on the main thread, where the other
 * methods read it. The worker opens the decoder, parks it with any failure reason under a lock,
 * wakes a possible waiter and schedules a delivery on the main queue. Whichever main-thread path
 * comes first, that delivery or a bounded wait, takes the parked result and turns it into status,
 * duration, size or error, then tells observers and waiting callbacks. Once loading has succeeded,
 * frame requests go straight to the decoder.
 */
#include "AVFoundation/AVPlayerItem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AVFoundation/AVFoundation_internal.h"
#include "AVFoundation/AVKeyValueObservation_internal.h"
#include "AVFoundation/AVSimulation.h"
#include "AVFoundation/AVVideoDecoder_internal.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"

NSString* const AVFoundationErrorDomain = NSString::literal("AVFoundationErrorDomain");

namespace avf {

namespace {
// Nanosecond counts, atomic because the load latency is read on a global queue while another
// thread may be setting it.
std::atomic<int64_t> gLoadLatency{0}, gSeekLatency{0};
}

namespace simulation {
void setLoadLatency(std::chrono::nanoseconds latency) { gLoadLatency = latency.count(); }
void setSeekLatency(std::chrono::nanoseconds latency) { gSeekLatency = latency.count(); }
std::chrono::nanoseconds loadLatency() { return std::chrono::nanoseconds(gLoadLatency.load()); }
std::chrono::nanoseconds seekLatency() { return std::chrono::nanoseconds(gSeekLatency.load()); }
}  // namespace simulation

// What loading gives; read and written on the main thread once `loaded` is set.
struct ItemState {
    Ref<NSURL> url;
    AVPlayerItemStatus status = AVPlayerItemStatusUnknown;
    Ref<NSError> error;
    // Null until loading succeeds and after a failure, so the frame methods test this pointer
    // rather than the status.
    std::unique_ptr<VideoDecoder> decoder;
    CMTime duration = kCMTimeIndefinite;
    CGSize size{0, 0};
    bool loaded = false;
    // Callbacks registered before the result is in; finishLoading empties the list.
    std::vector<std::function<void()>> whenLoaded;
    // The loading's result, from the global queue, until the main thread takes it.
    std::mutex pendingLock;
    std::condition_variable pendingReady;
    // True from the moment the worker parks a result until the main thread takes it. It is guarded
    // by pendingLock and is also the condition the waiter tests.
    bool pending = false;
    std::unique_ptr<VideoDecoder> pendingDecoder;
    std::string pendingReason;
};

}  // namespace avf



AVPlayerItem::AVPlayerItem()
    : state_(std::make_shared<avf::ItemState>()), observers_(std::make_shared<avf::ObserverList>()) {}
AVPlayerItem::~AVPlayerItem() = default;

struct AVPlayerItem::Impl {
    // On the main queue: the result of loading.
    static void finishLoading(AVPlayerItem* self, std::unique_ptr<avf::VideoDecoder> decoder, const std::string& reason) {
        avf::ItemState& s = *self->state_;
        // Only the first result counts: if a second load was started on the same item, its decoder
        // is dropped here.
        if (s.loaded) return;
        if (decoder) {
            s.size = CGSizeMake(decoder->width(), decoder->height());
            // The duration is held in 600ths of a second, so a 2.5 s clip becomes 1500/600.
            s.duration = CMTimeMakeWithSeconds(decoder->duration(), 600);
            s.decoder = std::move(decoder);
            s.status = AVPlayerItemStatusReadyToPlay;
        } else {
            Ref<NSString> path = s.url ? s.url->path() : nullptr;
            NSLog("AVPlayerItem: cannot play %@: %s", path.get(), reason.c_str());
            s.error = NSError::errorWithDescription(AVFoundationErrorDomain, -11828, "Cannot Open: " + reason);
            s.status = AVPlayerItemStatusFailed;
        }
        // Set after the other fields and before anyone is notified, so observers and callbacks see
        // a complete result, and a callback that calls whenLoaded again runs at once instead of
        // joining the list.
        s.loaded = true;
        self->observers_->changed(self, "status", NSInt(s.status));
        // Moved to a local list, so the callbacks and whatever they capture are released when this
        // function returns, not when the item dies.
        auto callbacks = std::move(s.whenLoaded);
        for (auto& c : callbacks) c();
    }

    // The main thread takes the loading's result once (the queued delivery or a wait, whichever
    // comes first).
    static void takePending(AVPlayerItem* self) {
        avf::ItemState& s = *self->state_;
        std::unique_ptr<avf::VideoDecoder> decoder;
        std::string reason;
        {
            // Held only while the result is moved out. finishLoading runs observers and callbacks,
            // which must not execute under the lock.
            std::lock_guard<std::mutex> lock(s.pendingLock);
            // The later of the two takers finds nothing pending and leaves, which makes the queued
            // delivery harmless after a successful wait.
            if (!s.pending) return;
            s.pending = false;
            decoder = std::move(s.pendingDecoder);
            reason = std::move(s.pendingReason);
        }
        finishLoading(self, std::move(decoder), reason);
    }

    static void startLoading(AVPlayerItem* self) {
        // The load does not keep the item alive, but it does hold the state, so the worker still
        // has somewhere to park its result if the item goes away meanwhile.
        Weak<AVPlayerItem> weak(self);
        std::shared_ptr<avf::ItemState> state = self->state_;
        Ref<NSURL> url = state->url;
        // Empty both without a URL and for a URL that is not a file; hasURL tells the two apart
        // when the reason is chosen.
        std::string path = url && url->isFileURL() ? url->path()->utf8() : std::string();
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [weak, state, path, hasURL = bool(url)] {
            std::string reason;
            std::unique_ptr<avf::VideoDecoder> decoder;
            if (!hasURL) reason = "no URL";
            else if (path.empty()) reason = "not a file URL";
            else decoder = avf::VideoDecoder::open(path, reason);
            {
                // The decoder, the reason and the flag change together under the lock, so a waiter
                // that sees the flag also sees the result.
                std::lock_guard<std::mutex> lock(state->pendingLock);
                state->pendingDecoder = std::move(decoder);
                state->pendingReason = reason;
                state->pending = true;
            }
            state->pendingReady.notify_all();
            // Read after the file has been opened, so the simulated latency is added to the real
            // loading time.
            int64_t latency = avf::simulation::loadLatency().count();
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, latency), dispatch_get_main_queue(), [weak] {
                if (Ref<AVPlayerItem> item = weak.lock()) takePending(item.get());
            });
        });
    }

    static Ref<AVPlayerItem> initWithURL(AVPlayerItem* self, NSURL* url) {
        Ref<AVPlayerItem> me(self);
        // Must precede startLoading, which reads the URL from the state.
        me->state_->url = url;
        startLoading(me.get());
        return me;
    }
    static Ref<AVPlayerItem> playerItemWithURL(Class self, NSURL* url) {
        Ref<AVPlayerItem> item = objc::ref_cast<AVPlayerItem>(objc::send(self, NSObject::sel::alloc));
        return item->initWithURL(url);
    }
    static Ref<NSURL> URL(AVPlayerItem* self) { return self->state_->url; }
    static long status(AVPlayerItem* self) { return self->state_->status; }
    static Ref<NSError> error(AVPlayerItem* self) { return self->state_->error; }
    static CMTime duration(AVPlayerItem* self) { return self->state_->duration; }
    static CGSize presentationSize(AVPlayerItem* self) { return self->state_->size; }
    static Ref<CGImage> copyFrameImageAtTime(AVPlayerItem* self, CMTime t) {
        auto& d = self->state_->decoder;
        if (!d || !CMTIME_IS_VALID(t)) return nullptr;
        // Negative infinity means the start of the clip; positive infinity and indefinite times
        // mean its end. An invalid time has already returned no image.
        double seconds = CMTIME_IS_NUMERIC(t) ? CMTimeGetSeconds(t) : (CMTIME_IS_NEGATIVE_INFINITY(t) ? 0 : d->duration());
        const avf::VideoFrame* f = d->frameAt(seconds);
        if (!f) return nullptr;
        // Bytes in the order B, G, R, A read as a little-endian 32-bit word give 0xAARRGGBB, and
        // the alpha byte is ignored.
        return CGImageCreateWithARGB32(size_t(f->width), size_t(f->height), reinterpret_cast<const uint32_t*>(f->bgra.data()),
                                       size_t(f->stride), kCGImageAlphaNoneSkipFirst);
    }
};

OBJC_IMPLEMENTATION(AVPlayerItem) {
    objc::methods(cls, {
        OBJC_METHOD(initWithURL),
        OBJC_CLASS_METHOD(playerItemWithURL),
        OBJC_METHOD(URL),
        OBJC_METHOD(status),
        OBJC_METHOD(error),
        OBJC_METHOD(duration),
        OBJC_METHOD(presentationSize),
        OBJC_METHOD(copyFrameImageAtTime),
    });
}

Ref<AVPlayerItem> AVPlayerItem::playerItemWithURL(const Ref<NSURL>& url) { return objc::send(class_(), sel::playerItemWithURL, url.get()); }

CMTime AVPlayerItem::frameTimeAtTime(CMTime t) {
    auto& d = state_->decoder;
    // Infinite and indefinite times are refused here, although copyFrameImageAtTime maps them to
    // an end of the clip.
    if (!d || !CMTIME_IS_NUMERIC(t)) return kCMTimeInvalid;
    // Frame times use 90000ths of a second: a frame at 1/30 s is 3000/90000, one at 1001/30000 s
    // is 3003/90000.
    return CMTimeMakeWithSeconds(d->frameTimeAt(CMTimeGetSeconds(t)), 90000);
}

Ref<AVKeyValueObservation> AVPlayerItem::observe(NSString* key, NSKeyValueObservingOptions options, AVObservationHandler handler) {
    return AVKeyValueObservation::start(observers_, this, key, options, std::move(handler));
}

bool AVPlayerItem::waitUntilLoaded(int64_t deadline, const Key&) {
    avf::ItemState& s = *state_;
    if (s.loaded) return true;
    // With a simulated latency the answer is no even if the file has been read, and the result is
    // left to the delayed delivery.
    if (avf::simulation::loadLatency().count() > 0) return false;
    {
        std::unique_lock<std::mutex> lock(s.pendingLock);
        auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline));
        // The predicate covers a result parked before the wait began, whose notification would
        // otherwise be missed. The lock's scope ends before takePending, which locks the same
        // non-recursive mutex.
        if (!s.pendingReady.wait_until(lock, until, [&] { return s.pending; })) return false;
    }
    Impl::takePending(this);
    return s.loaded;
}

void AVPlayerItem::whenLoaded(std::function<void()> callback, const Key&) {
    // When the item has already loaded or failed, the callback runs inside this call, so the
    // caller must be ready for that.
    if (state_->loaded) callback();
    else state_->whenLoaded.push_back(std::move(callback));
}
