// Posting one notification to 10,000 block observers, each holding its object weakly and sending it
// a cheap message, against calling 10,000 std::function objects directly.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "Foundation/NSNotification.h"

namespace {

// Times one post fanned out to kObservers block observers and sets it beside a plain loop over the
// same number of std::function objects. In the first benchmark every weak lock succeeds and ends
// in a message send that bumps a counter; in the second the listeners are gone and the lock fails.
// Observers are set up before the timed loop, and items are counted per observer, so the three
// rates compare directly.
class BenchListener : public NSObject {
    OBJC_CLASS(BenchListener, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void(NSNotification*)> noteReceived{"benchNoteReceived:"};
    };
    long hits() const { return hits_; }

private:
    long hits_ = 0;
};

constexpr int kObservers = 10000;

}  // namespace

struct BenchListener::Impl {
    static void noteReceived(BenchListener* self, NSNotification*) { ++self->hits_; }
};

OBJC_IMPLEMENTATION(BenchListener) {
    objc::methods(cls, {
        OBJC_METHOD(noteReceived),
    });
}

static void BM_PostToTenThousandWeakBlockObservers(benchmark::State& state) {
    auto center = NSNotificationCenter::new_();
    std::vector<Ref<BenchListener>> listeners;
    std::vector<Ref<NSObject>> tokens;
    listeners.reserve(kObservers);
    for (int i = 0; i < kObservers; ++i) {
        auto l = BenchListener::new_();
        Weak<BenchListener> weak(l);
        tokens.push_back(center->addObserverForName("BenchNote"_ns, nullptr, nullptr, [weak](NSNotification* n) {
            // The lock yields a strong reference that keeps the listener alive until the send
            // returns; a null result skips the send.
            if (auto strong = weak.lock()) objc::send(strong.get(), BenchListener::sel::noteReceived, n);
        }));
        // The block captures only the weak reference, so this vector is what keeps the listeners
        // alive. Without it this would measure the freed case.
        listeners.push_back(std::move(l));
    }
    for (auto _ : state) center->postNotificationName("BenchNote"_ns, nullptr);
    benchmark::DoNotOptimize(listeners.front()->hits());
    state.SetItemsProcessed(state.iterations() * kObservers);
}
BENCHMARK(BM_PostToTenThousandWeakBlockObservers);

static void BM_PostToTenThousandFreedObservers(benchmark::State& state) {
    auto center = NSNotificationCenter::new_();
    for (int i = 0; i < kObservers; ++i) {
        auto l = BenchListener::new_();
        Weak<BenchListener> weak(l);
        center->addObserverForName("BenchNote"_ns, nullptr, nullptr, [weak](NSNotification* n) {
            if (auto strong = weak.lock()) objc::send(strong.get(), BenchListener::sel::noteReceived, n);
        });
    }  // every listener is freed: the observers stay and find nothing
    for (auto _ : state) center->postNotificationName("BenchNote"_ns, nullptr);
    state.SetItemsProcessed(state.iterations() * kObservers);
}
BENCHMARK(BM_PostToTenThousandFreedObservers);

static void BM_CallTenThousandFunctionsDirectly(benchmark::State& state) {
    // Declared before fns because the closures hold a reference to it, and sized up front so that
    // index i is valid.
    std::vector<long> hits(kObservers);
    std::vector<std::function<void(NSNotification*)>> fns;
    fns.reserve(kObservers);
    for (int i = 0; i < kObservers; ++i) fns.emplace_back([&hits, i](NSNotification*) { ++hits[i]; });
    // Made once outside the timed loop, so the direct calls do not pay for creating a
    // notification.
    auto note = NSNotification::notificationWithName("BenchNote"_ns, nullptr);
    for (auto _ : state)
        for (auto& f : fns) f(note);
    benchmark::DoNotOptimize(hits.data());
    state.SetItemsProcessed(state.iterations() * kObservers);
}
BENCHMARK(BM_CallTenThousandFunctionsDirectly);
