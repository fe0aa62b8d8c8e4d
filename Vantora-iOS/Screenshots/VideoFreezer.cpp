#include "Screenshots/VideoFreezer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

#include "Foundation/Clock.h"
#include "Foundation/NSLock.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIImage.h"

using objc::Task;

namespace {

// One step of the player walk: a view (its layer tree comes first, then its subviews), a view's
// subviews (read when the step is taken, after the waits of the view's own layers), or a layer (its
// sublayers read after its own wait). Steps are taken from the back.
struct WalkStep {
    enum Kind { View, Subviews, Layer } kind;
    Ref<NSObject> object;
};

// The budget of a freeze in nanoseconds: a negative or not-a-number time-out gives none, one too
// large for the count gives the largest.
uint64_t budgetOf(double timeoutSeconds) {
    if (!(timeoutSeconds > 0)) return 0;
    double ns = std::trunc(timeoutSeconds * 1e9);
    if (ns >= double(std::numeric_limits<int64_t>::max())) return uint64_t(std::numeric_limits<int64_t>::max());
    return uint64_t(ns);
}

bool isZero(CMTime t) { return CMTimeCompare(t, kCMTimeZero) == 0; }

}  // namespace

Task<uint64_t> KZTWaitForPlayer(Ref<AVPlayerLayer> layer, uint64_t timeoutNanoseconds) {
    uint64_t start = objc::clock::uptimeNanoseconds();
    // The subscriptions of this wait; they end when it returns.
    struct Subscriptions {
        std::vector<Ref<AVKeyValueObservation>> list;
        std::atomic<bool> ended{false};
    };
    auto subs = std::make_shared<Subscriptions>();
    int64_t timeout = int64_t(std::min<uint64_t>(timeoutNanoseconds, uint64_t(std::numeric_limits<int64_t>::max())));
    co_await objc::withContinuation<void>([&](objc::Continuation<void> k) {
        auto finish = [subs, k] {
            if (!subs->ended.exchange(true)) k.resume();
        };
        std::weak_ptr<Subscriptions> weak = subs;
        subs->list.push_back(layer->observe(
            "player"_ns, NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew, [weak, finish](id, NSObject* value) {
                auto* player = objc::dyn<AVPlayer>(value);
                auto s = weak.lock();
                if (!player || !s || s->ended) return;
                s->list.push_back(player->observe("timeControlStatus"_ns,
                                                  NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew,
                                                  [finish](id, NSObject* status) {
                                                      auto* n = objc::dyn<NSNumber>(status);
                                                      if (n && n->integerValue() != AVPlayerTimeControlStatusWaitingToPlayAtSpecifiedRate)
                                                          finish();
                                                  }));
            }));
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, timeout), dispatch_get_main_queue(), finish);
    });
    for (auto& o : subs->list) o->invalidate();
    subs->list.clear();
    co_return objc::clock::uptimeNanoseconds() - start;
}

namespace {

bool isLoading(AVPlayerLayer* layer) {
    Ref<AVPlayer> player = layer->player();
    Ref<AVPlayerItem> item = player ? player->currentItem() : nullptr;
    return item && item->status() == AVPlayerItemStatusUnknown;
}

// The layer and its sublayers, depth first; a hidden layer is drawn with none of its sublayers.
void collectLoading(CALayer* layer, std::vector<Ref<AVPlayerLayer>>& out) {
    if (!layer || layer->isHidden()) return;
    if (auto* playerLayer = objc::dyn<AVPlayerLayer>(layer))
        if (isLoading(playerLayer)) out.emplace_back(playerLayer);
    Ref<NSArray> sublayers = layer->sublayers();
    if (!sublayers) return;
    for (auto* sub : sublayers->of<CALayer>()) collectLoading(sub, out);
}

}  // namespace

std::vector<Ref<AVPlayerLayer>> KZTPlayerLayersLoading(UIView* in) {
    std::vector<Ref<AVPlayerLayer>> out;
    if (in) collectLoading(in->layer(), out);
    return out;
}

void KZTAfterPlayersLoaded(Ref<UIView> in, std::function<void()> then) {
    if (KZTPlayerLayersLoading(in.get()).empty()) return then();
    objc::detach([](Ref<UIView> in, std::function<void()> then) -> Task<void> {
        co_await KZTWaitForPlayersToLoad(in, VideoFreezer::kDefaultTimeout);
        then();
    }(std::move(in), std::move(then)));
}

Task<bool> KZTWaitForPlayersToLoad(Ref<UIView> in, double timeoutSeconds) {
    std::vector<Ref<AVPlayerItem>> items;
    for (auto& layer : KZTPlayerLayersLoading(in.get())) {
        Ref<AVPlayer> player = layer->player();
        Ref<AVPlayerItem> item = player ? player->currentItem() : nullptr;
        if (item && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
    if (items.empty()) co_return true;
    struct Wait {
        std::vector<Ref<AVKeyValueObservation>> subscriptions;
        size_t pending = 0;
        bool ended = false;
    };
    auto wait = std::make_shared<Wait>();
    wait->pending = items.size();
    uint64_t budget = budgetOf(timeoutSeconds);
    bool all = co_await objc::withContinuation<bool>([&](objc::Continuation<bool> k) {
        std::weak_ptr<Wait> weak = wait;
        for (auto& item : items) {
            auto counted = std::make_shared<bool>(false);
            // Observers run on the main queue, as the continuation's end does.
            wait->subscriptions.push_back(item->observe(
                "status"_ns, NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew, [weak, counted, k](id, NSObject* value) {
                    auto* status = objc::dyn<NSNumber>(value);
                    auto w = weak.lock();
                    if (!status || !w || w->ended || *counted || status->integerValue() == AVPlayerItemStatusUnknown) return;
                    *counted = true;
                    if (--w->pending == 0) {
                        w->ended = true;
                        k.resume(true);
                    }
                }));
            if (wait->ended) break;
        }
        if (wait->ended) return;
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(budget)), dispatch_get_main_queue(), [weak, k] {
            auto w = weak.lock();
            if (!w || w->ended) return;
            w->ended = true;
            k.resume(false);
        });
    });
    for (auto& s : wait->subscriptions) s->invalidate();
    wait->subscriptions.clear();
    co_return all;
}

Task<bool> KZTRewind(Ref<AVPlayer> player, CMTime to, double timeoutSeconds) {
    double seconds = std::isfinite(timeoutSeconds) ? std::clamp(timeoutSeconds, 0.0, 9e9) : 0;
    bool finished = co_await objc::withContinuation<bool>([&](objc::Continuation<bool> k) {
        // The gate is taken once, by the completion or by the time-out, and never given back.
        Ref<NSConditionLock> gate(NSConditionLock::alloc()->initWithCondition(0));
        player->seekToTime(to, [gate, k](bool done) {
            if (gate->tryLockWhenCondition(0)) k.resume(done);
        });
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(seconds * 1e9)), dispatch_get_main_queue(), [gate, k] {
            if (gate->tryLockWhenCondition(0)) k.resume(false);
        });
    });
    co_return finished;
}

Task<void> VideoFreezer::freezeVideos(Ref<UIView> in, double timeout) {
    uint64_t budget = budgetOf(timeout);
    // The walk in pre-order: a view's own layer tree, then its subviews back to front; a sublayer that
    // backs another view is reached through that view. Children are read only when the walk gets to
    // them, so a player added (or a view removed) while an earlier player layer is waited for is seen
    // as it is then.
    std::vector<Ref<AVPlayer>> players;
    std::vector<WalkStep> steps;
    if (in) steps.push_back({WalkStep::View, in});
    while (!steps.empty()) {
        WalkStep step = std::move(steps.back());
        steps.pop_back();
        if (step.kind == WalkStep::View) {
            auto* view = static_cast<UIView*>(step.object.get());
            steps.push_back({WalkStep::Subviews, step.object});
            if (Ref<CALayer> layer = view->layer()) steps.push_back({WalkStep::Layer, layer});
        } else if (step.kind == WalkStep::Subviews) {
            Ref<NSArray> subviews = static_cast<UIView*>(step.object.get())->subviews();
            if (!subviews) continue;
            for (unsigned long i = subviews->count(); i-- > 0;)
                if (auto* sub = objc::dyn<UIView>(subviews->objectAtIndex(i))) steps.push_back({WalkStep::View, Ref<NSObject>(sub)});
        } else {
            Ref<CALayer> layer(static_cast<CALayer*>(step.object.get()));
            if (auto* playerLayer = objc::dyn<AVPlayerLayer>(layer.get())) {
                if (budget > 0) {
                    uint64_t spent = co_await KZTWaitForPlayer(Ref<AVPlayerLayer>(playerLayer), budget);
                    budget = spent >= budget ? 0 : budget - spent;
                }
                if (Ref<AVPlayer> p = playerLayer->player()) players.push_back(p);
            }
            Ref<NSObject> delegate = layer->delegate();
            auto* own = objc::dyn<UIView>(delegate.get());
            Ref<NSArray> sublayers = layer->sublayers();
            if (!sublayers) continue;
            for (unsigned long i = sublayers->count(); i-- > 0;) {
                auto* sub = objc::dyn<CALayer>(sublayers->objectAtIndex(i));
                if (!sub) continue;
                Ref<NSObject> subDelegate = sub->delegate();
                auto* view = objc::dyn<UIView>(subDelegate.get());
                if (view && view != own) continue;  // another view's layer: its view's walk takes it
                steps.push_back({WalkStep::Layer, Ref<NSObject>(sub)});
            }
        }
    }
    std::vector<Ref<AVPlayer>> kept;
    for (auto& p : players)
        if (p->timeControlStatus() != AVPlayerTimeControlStatusPaused) kept.push_back(p);
    for (auto& p : kept) {
        Preserved where{p->currentTime(), p->rate()};
        if (p->timeControlStatus() == AVPlayerTimeControlStatusPlaying) p->pause();
        if (!isZero(p->currentTime())) co_await KZTRewind(p, kCMTimeZero);
        // A player met before (through another layer, or by an earlier freeze) keeps its first time.
        bool known = std::any_of(preservedVideos.begin(), preservedVideos.end(), [&](auto& e) { return e.first == p; });
        if (!known) preservedVideos.emplace_back(p, where);
    }
}

Task<void> VideoFreezer::resumeVideos() {
    auto videos = preservedVideos;
    for (auto& [player, where] : videos) {
        if (!isZero(where.time)) co_await KZTRewind(player, where.time);
        // Back on the main queue: start at the rate it played at (a waiting player wanted its rate).
        player->setRate(where.rate != 0 ? where.rate : 1.0f);
    }
    preservedVideos.clear();
}

template <class T>
Task<T> KZTWithVideosFrozen(Ref<UIView> root, std::function<Task<T>()> body) {
    VideoFreezer freezer;
    co_await freezer.freezeVideos(root);
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        result.emplace(co_await body());
    } catch (...) {
        failure = std::current_exception();
    }
    co_await freezer.resumeVideos();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

template OBJC_EXPORT Task<bool> KZTWithVideosFrozen<bool>(Ref<UIView>, std::function<Task<bool>()>);
template OBJC_EXPORT Task<Ref<UIImage>> KZTWithVideosFrozen<Ref<UIImage>>(Ref<UIView>, std::function<Task<Ref<UIImage>>()>);
