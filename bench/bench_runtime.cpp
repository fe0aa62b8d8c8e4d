// The cost of a message send through the runtime, against a C++ virtual call doing the same work,
// and of a send that reaches a replacement installed the library's way (KZTReplaceMethod with a
// named body, which calls the previous implementation, as every library hook does).
#include <benchmark/benchmark.h>

#include "KZT_Swizzle.h"
#include "objc/NSObject.h"

class KZTBenchCounter : public NSObject {
    OBJC_CLASS(KZTBenchCounter, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<long(long)> addTo{"bench_addTo:"};
        static inline const objc::Sel<long(long)> replacedAddTo{"bench_replacedAddTo:"};
    };

private:
    long step_ = 3;
};

struct KZTBenchCounter::Impl {
    static long addTo(KZTBenchCounter* self, long x) { return x + self->step_; }
    static long replacedAddTo(KZTBenchCounter* self, long x) { return x + self->step_; }
};

OBJC_IMPLEMENTATION(KZTBenchCounter) {
    objc::methods(cls, {
        OBJC_METHOD(addTo),
        OBJC_METHOD(replacedAddTo),
    });
}

// A library category's replacement: it adds one to what the previous implementation answers.
struct KZTBenchCounter_Bench {
    struct Impl {
        static inline objc::Imp<long(long)> previousReplacedAddTo;
        static long replacedAddTo(KZTBenchCounter* self, SEL cmd, long x) {
            return previousReplacedAddTo(self, cmd, x) + 1;
        }
    };
};

namespace {

using BenchSel = KZTBenchCounter::sel;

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
    using Bench = KZTBenchCounter_Bench::Impl;
    static const bool installed = [] {
        Bench::previousReplacedAddTo =
            KZTReplaceMethod<&Bench::replacedAddTo>(KZTBenchCounter::class_(), BenchSel::replacedAddTo);
        return true;
    }();
    (void)installed;
}

void BM_RuntimeSend(benchmark::State& state) {
    auto counter = KZTBenchCounter::new_();
    id receiver = counter.get();
    long x = 0;
    for (auto _ : state) {
        x = objc::send(receiver, BenchSel::addTo, x);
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
        x = objc::send(receiver, BenchSel::replacedAddTo, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_RuntimeSendAfterReplacement);

}  // namespace
