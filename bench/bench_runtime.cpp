// The cost of a message send through the runtime, against a C++ virtual call doing the same work,
// and of a send that reaches a replacement installed with KZTReplaceMethodWithBlock (the
// replacement calls the previous implementation, as every library hook does).
#include <benchmark/benchmark.h>

#include "KZT_Swizzle.h"
#include "objc/NSObject.h"

namespace {

struct BenchSel {
    static inline const objc::Sel<long(long)> plain{"bench_addTo:"};
    static inline const objc::Sel<long(long)> replaced{"bench_replacedAddTo:"};
};

}  // namespace

class KZTBenchCounter : public NSObject {
    OBJC_CLASS(KZTBenchCounter, NSObject)
public:
    long step = 3;
};
OBJC_IMPLEMENTATION(KZTBenchCounter) {
    objc::addMethod(cls, BenchSel::plain, [](KZTBenchCounter* self, long x) { return x + self->step; });
    objc::addMethod(cls, BenchSel::replaced, [](KZTBenchCounter* self, long x) { return x + self->step; });
}

namespace {

struct VirtualCounter {
    virtual ~VirtualCounter() = default;
    virtual long addTo(long x) const = 0;
};
struct VirtualCounterImpl : VirtualCounter {
    long step = 3;
    long addTo(long x) const override { return x + step; }
};
// A second implementation, so that the compiler cannot guess the target and turn the call into a
// direct one.
struct VirtualCounterOther : VirtualCounter {
    long addTo(long x) const override { return x - 1; }
};

// Chosen out of sight of the optimiser, so that the call stays virtual.
__attribute__((noinline)) VirtualCounter* makeVirtualCounter() {
    static VirtualCounterImpl counter;
    static VirtualCounterOther other;
    bool useOther = false;
    benchmark::DoNotOptimize(useOther);
    VirtualCounter* p = useOther ? static_cast<VirtualCounter*>(&other) : &counter;
    benchmark::DoNotOptimize(p);
    return p;
}

void installReplacementOnce() {
    static objc::Imp<long(long)> previous;
    static const bool installed = [] {
        previous = KZTReplaceMethodWithBlock(KZTBenchCounter::class_(), BenchSel::replaced,
                                             [](KZTBenchCounter* self, long x) {
                                                 return previous(self, BenchSel::replaced, x) + 1;
                                             });
        return true;
    }();
    (void)installed;
}

void BM_RuntimeSend(benchmark::State& state) {
    auto counter = KZTBenchCounter::new_();
    id receiver = counter.get();
    long x = 0;
    for (auto _ : state) {
        x = objc::send(receiver, BenchSel::plain, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_RuntimeSend);

void BM_VirtualCall(benchmark::State& state) {
    VirtualCounter* counter = makeVirtualCounter();
    long x = 0;
    for (auto _ : state) {
        x = counter->addTo(x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_VirtualCall);

void BM_RuntimeSendAfterReplacement(benchmark::State& state) {
    installReplacementOnce();
    auto counter = KZTBenchCounter::new_();
    id receiver = counter.get();
    long x = 0;
    for (auto _ : state) {
        x = objc::send(receiver, BenchSel::replaced, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_RuntimeSendAfterReplacement);

}  // namespace
