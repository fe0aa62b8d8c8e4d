/*
 * Plays an item by arithmetic on a clock: the current time is an anchor plus the time since then
 * multiplied by the rate, so nothing ticks during playback. Changes of rate, item or position, and
 * the loading of the item, all lead to update, which works out the status, tells the observers and
 * schedules the stop at the item's end. Since the time is computed from the status and the rate,
 * freeze must move the anchor to now before either changes. Seeks move the anchor at once and
 * report completion later from a global queue.
 */
#include "AVFoundation/AVPlayer.h"

#include <atomic>

#include "AVFoundation/AVFoundation_internal.h"
#include "AVFoundation/AVKeyValueObservation_internal.h"
#include "AVFoundation/AVSimulation.h"
#include "Foundation/Clock.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "QuartzCore/CALayer.h"

namespace avf {

// One seek's completion: called once, by whichever of completion and overtaking comes first.
struct SeekOperation {
    std::atomic<bool> done{false};
    AVPlayer::SeekCompletion completion;
    void finish(bool finished) {
        // exchange returns the old value, so of two threads finishing the same seek just one sees
        // false and calls the completion.
        if (done.exchange(true)) return;
        if (completion) completion(finished);
    }
};

// Read and written on the main thread.
struct PlayerState {
    Ref<AVPlayerItem> item;
    float rate = 0;
    AVPlayerTimeControlStatus status = AVPlayerTimeControlStatusPaused;
    CMTime anchor = kCMTimeZero;   // the time when the clock read anchorClock
    uint64_t anchorClock = 0;
    uint64_t endGeneration = 0;    // ends a scheduled stop at the item's end
    // Stays set after the seek has completed. Finishing it again from a later seek or the
    // destructor does nothing, because done is already true.
    std::shared_ptr<SeekOperation> pendingSeek;
    std::vector<Weak<CALayer>> targets;
};

}  // namespace avf

AVPlayer::AVPlayer() : state_(std::make_shared<avf::PlayerState>()), observers_(std::make_shared<avf::ObserverList>()) {}
AVPlayer::~AVPlayer() {
    if (state_->pendingSeek) {
        auto op = state_->pendingSeek;
        // The block holds the operation itself and not the state, which is gone by the time it
        // runs. The completion is thus called outside the destructor.
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [op] { op->finish(false); });
    }
}

struct AVPlayer::Impl {
    static avf::PlayerState& S(AVPlayer* self) { return *self->state_; }

    static bool itemReady(AVPlayer* self) {
        return S(self).item && S(self).item->status() == AVPlayerItemStatusReadyToPlay;
    }
    // Indefinite until the item is ready, which leaves clampToItem without an upper limit: a seek
    // made during loading keeps its time as given.
    static CMTime itemDuration(AVPlayer* self) { return itemReady(self) ? S(self).item->duration() : kCMTimeIndefinite; }

    static CMTime clampToItem(AVPlayer* self, CMTime t) {
        // In a ready item of 10 seconds, 12 becomes 10 and -1 becomes 0. Invalid and indefinite
        // times also become 0, while positive infinity means the end.
        if (!CMTIME_IS_NUMERIC(t) || CMTimeCompare(t, kCMTimeZero) < 0) {
            if (CMTIME_IS_POSITIVE_INFINITY(t) && itemReady(self)) return itemDuration(self);
            return kCMTimeZero;
        }
        CMTime d = itemDuration(self);
        if (CMTIME_IS_NUMERIC(d) && CMTimeCompare(t, d) > 0) return d;
        return t;
    }

    static CMTime timeNow(AVPlayer* self) {
        avf::PlayerState& s = S(self);
        // Time moves only while playing. A player waiting for its item stands at the anchor
        // although its rate is not 0.
        if (s.status != AVPlayerTimeControlStatusPlaying) return s.anchor;
        uint64_t elapsed = objc::clock::uptimeNanoseconds() - s.anchorClock;
        // With the anchor at 4 s, 2 s of clock time at rate 1.5 make a run of 3,000,000,000 ns, so
        // the time is 7 s. A negative rate counts down, and the clamp holds it at 0.
        CMTime run = CMTimeMake(static_cast<CMTimeValue>(double(elapsed) * double(s.rate)), 1000000000);
        return clampToItem(self, CMTimeAdd(s.anchor, run));
    }

    // Makes the current time the anchor, from now on.
    static void freeze(AVPlayer* self) {
        // Computed from the old anchor, status and rate, so it has to be read before any of them
        // is overwritten.
        CMTime t = timeNow(self);
        S(self).anchor = t;
        S(self).anchorClock = objc::clock::uptimeNanoseconds();
    }

    static void redisplay(AVPlayer* self) {
        auto& targets = S(self).targets;
        std::erase_if(targets, [](const Weak<CALayer>& w) { return w.expired(); });
        for (auto& w : targets)
            if (Ref<CALayer> l = w.lock()) l->setNeedsDisplay();
    }

    static bool atEnd(AVPlayer* self) {
        CMTime d = itemDuration(self);
        // Compares the anchor and not the running time, so the anchor has to be up to date, as it
        // is after a freeze or a seek.
        return CMTIME_IS_NUMERIC(d) && CMTimeCompare(S(self).anchor, d) >= 0;
    }

    static void scheduleEnd(AVPlayer* self) {
        avf::PlayerState& s = S(self);
        // Raised before the early return, so that a pause also cancels the stop scheduled earlier;
        // its block finds another number and does nothing.
        uint64_t generation = ++s.endGeneration;
        if (s.status != AVPlayerTimeControlStatusPlaying || s.rate <= 0) return;
        CMTime remaining = CMTimeSubtract(itemDuration(self), s.anchor);
        // From 4 s in an item of 10 s, 6 s remain; at rate 2 the stop comes after 3 s.
        double seconds = CMTimeGetSeconds(remaining) / double(s.rate);
        // Written as a negation so that NaN counts as 0 too; converting it to an integer for the
        // timer would be undefined.
        if (!(seconds >= 0)) seconds = 0;
        Weak<AVPlayer> weak(self);
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(seconds * 1e9)), dispatch_get_main_queue(), [weak, generation] {
            Ref<AVPlayer> p = weak.lock();
            if (!p || S(p.get()).endGeneration != generation) return;
            reachEnd(p.get());
        });
    }

    // The item's end while playing forwards: the player pauses there.
    static void reachEnd(AVPlayer* self) {
        // The timer may fire slightly early or late, so the anchor is put exactly on the duration.
        // The freeze in changeRate then cannot move it further, because timeNow clamps to the
        // item.
        S(self).anchor = itemDuration(self);
        S(self).anchorClock = objc::clock::uptimeNanoseconds();
        changeRate(self, 0);
    }

    static void changeRate(AVPlayer* self, float rate) {
        freeze(self);
        bool changed = S(self).rate != rate;
        S(self).rate = rate;
        // Sent before update runs, so a handler that reads timeControlStatus here can still see
        // the old status.
        if (changed) self->observers_->changed(self, "rate", NSNumber::numberWithFloat(rate));
        update(self);
    }

    // Works out the time-control status from the rate and the item.
    static void update(AVPlayer* self) {
        avf::PlayerState& s = S(self);
        // A failed item cannot play, so the rate falls back to 0 and the status becomes paused
        // instead of waiting forever.
        if (s.rate != 0 && s.item && s.item->status() == AVPlayerItemStatusFailed) {
            s.rate = 0;
            self->observers_->changed(self, "rate", NSNumber::numberWithFloat(0));
        }
        AVPlayerTimeControlStatus next = AVPlayerTimeControlStatusPaused;
        // A rate without a ready item, or without any item, means waiting. When the item has
        // loaded, itemLoaded calls update again and playback begins.
        if (s.rate != 0) next = itemReady(self) ? AVPlayerTimeControlStatusPlaying : AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate;
        // Calling play at the end thus reports rate 1 and then 0. A negative rate is left alone,
        // since it can run back from the end.
        if (next == AVPlayerTimeControlStatusPlaying && s.rate > 0 && atEnd(self)) {
            // Nothing left to play: the player stops at the end at once.
            s.rate = 0;
            self->observers_->changed(self, "rate", NSNumber::numberWithFloat(0));
            next = AVPlayerTimeControlStatusPaused;
        }
        if (next != s.status) {
            // Has to come before the new status is stored. Going from waiting to playing, it
            // restarts the clock so that the wait does not count as played time; going from
            // playing to paused, it keeps the time reached.
            freeze(self);
            s.status = next;
            self->observers_->changed(self, "timeControlStatus", NSInt(next));
        }
        // Done even when the status stays the same, since a new rate or a seek also moves the
        // moment of the end.
        scheduleEnd(self);
    }

    static void itemLoaded(AVPlayer* self, AVPlayerItem* item) {
        // The item may have been replaced while it loaded; its late callback must not affect the
        // new one.
        if (S(self).item.get() != item) return;
        update(self);
        redisplay(self);
    }

    static void setItem(AVPlayer* self, AVPlayerItem* item) {
        // Sets the anchor's clock to now, so the zero stored below counts from this moment if the
        // player goes on playing with the new item.
        freeze(self);
        S(self).item = item;
        S(self).anchor = kCMTimeZero;
        if (item) {
            // The player owns the item, so a callback that held the player strongly could keep
            // both alive in a cycle.
            Weak<AVPlayer> weak(self);
            Weak<AVPlayerItem> weakItem(item);
            item->whenLoaded([weak, weakItem] {
                Ref<AVPlayer> p = weak.lock();
                Ref<AVPlayerItem> i = weakItem.lock();
                if (p && i) itemLoaded(p.get(), i.get());
            }, AVPlayerItem::Key{});
        }
        self->observers_->changed(self, "currentItem", item);
        update(self);
        redisplay(self);
    }

    static Ref<AVPlayer> initWithPlayerItem(AVPlayer* self, AVPlayerItem* item) {
        Ref<AVPlayer> me(self);
        if (item) setItem(self, item);
        return me;
    }
    static Ref<AVPlayer> initWithURL(AVPlayer* self, NSURL* url) {
        Ref<AVPlayerItem> item = AVPlayerItem::playerItemWithURL(url);
        return objc::send(self, sel::initWithPlayerItem, item.get());
    }
    static Ref<AVPlayer> playerWithURL(Class self, NSURL* url) {
        Ref<AVPlayer> p = objc::ref_cast<AVPlayer>(objc::send(self, NSObject::sel::alloc));
        return p->initWithURL(url);
    }
    static Ref<AVPlayerItem> currentItem(AVPlayer* self) { return S(self).item; }
    static void replaceCurrentItemWithPlayerItem(AVPlayer* self, AVPlayerItem* item) {
        // Setting the same item again leaves the playback position alone, where setItem would take
        // it back to 0.
        if (S(self).item.get() != item) setItem(self, item);
    }
    // Goes through the setRate message, so a subclass that overrides setRate also sees play and
    // pause.
    static void play(AVPlayer* self) { objc::send(self, sel::setRate, 1.0f); }
    static void pause(AVPlayer* self) { objc::send(self, sel::setRate, 0.0f); }
    static float rate(AVPlayer* self) { return S(self).rate; }
    static void setRate(AVPlayer* self, float r) { changeRate(self, r); }
    static long timeControlStatus(AVPlayer* self) { return S(self).status; }
    static CMTime currentTime(AVPlayer* self) { return timeNow(self); }

    static void seekToTime(AVPlayer* self, CMTime t) { objc::send(self, sel::seekToTime_completionHandler, t, SeekCompletion()); }
    static void seekToTime_completionHandler(AVPlayer* self, CMTime t, SeekCompletion completion) {
        objc::send(self, sel::seekToTime_toleranceBefore_toleranceAfter_completionHandler, t, kCMTimePositiveInfinity,
                   kCMTimePositiveInfinity, std::move(completion));
    }
    // Seeks are exact whatever the tolerances: the decoder shows the frame at the time itself.
    static void seekToTime_toleranceBefore_toleranceAfter_completionHandler(AVPlayer* self, CMTime t, CMTime, CMTime,
                                                                            SeekCompletion completion) {
        avf::PlayerState& s = S(self);
        auto global = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
        // The overtaken seek is told false on a global queue and not inside this call. If it has
        // already completed, finish ignores this.
        if (auto previous = s.pendingSeek) dispatch_async(global, [previous] { previous->finish(false); });
        auto op = std::make_shared<avf::SeekOperation>();
        op->completion = std::move(completion);
        s.pendingSeek = op;
        // The position changes at once, and currentTime gives the new time straight away; only the
        // completion is delayed.
        s.anchor = clampToItem(self, t);
        s.anchorClock = objc::clock::uptimeNanoseconds();
        // Moves the scheduled stop to fit the new position, and stops a forward playback that was
        // sent to the end.
        update(self);
        redisplay(self);
        // Captures the operation alone, so a seek waiting for its item does not keep the player
        // alive.
        auto complete = [op] {
            int64_t latency = avf::simulation::seekLatency().count();
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, latency), dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                           [op] { op->finish(true); });
        };
        // With an item the latency starts counting when whenLoaded calls back; without one it
        // starts now.
        if (s.item) s.item->whenLoaded(complete, AVPlayerItem::Key{});
        else complete();
    }

    // A layer added twice has two entries, and removeTarget takes out both, along with those of
    // layers that are gone.
    static void addTarget(AVPlayer* self, CALayer* layer) { S(self).targets.emplace_back(layer); }
    static void removeTarget(AVPlayer* self, CALayer* layer) {
        std::erase_if(S(self).targets, [&](const Weak<CALayer>& w) {
            Ref<CALayer> l = w.lock();
            return !l || l.get() == layer;
        });
    }
};

OBJC_IMPLEMENTATION(AVPlayer) {
    objc::methods(cls, {
        OBJC_METHOD(initWithURL),
        OBJC_METHOD(initWithPlayerItem),
        OBJC_CLASS_METHOD(playerWithURL),
        OBJC_METHOD(currentItem),
        OBJC_METHOD(replaceCurrentItemWithPlayerItem),
        OBJC_METHOD(play),
        OBJC_METHOD(pause),
        OBJC_METHOD(rate),
        OBJC_METHOD(setRate),
        OBJC_METHOD(timeControlStatus),
        OBJC_METHOD(currentTime),
        OBJC_METHOD(seekToTime),
        OBJC_METHOD(seekToTime_completionHandler),
        OBJC_METHOD(seekToTime_toleranceBefore_toleranceAfter_completionHandler),
    });
}

Ref<AVPlayer> AVPlayer::playerWithURL(const Ref<NSURL>& url) { return objc::send(class_(), sel::playerWithURL, url.get()); }

Ref<AVKeyValueObservation> AVPlayer::observe(NSString* key, NSKeyValueObservingOptions options, AVObservationHandler handler) {
    // The observation gets the list and holds it weakly, so it does not keep the player alive.
    return AVKeyValueObservation::start(observers_, this, key, options, std::move(handler));
}

namespace avf {
void addDisplayTarget(AVPlayer* player, CALayer* layer) { AVPlayer::Impl::addTarget(player, layer); }
void removeDisplayTarget(AVPlayer* player, CALayer* layer) { AVPlayer::Impl::removeTarget(player, layer); }
}  // namespace avf
