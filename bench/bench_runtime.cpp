// The cost of a message send through the runtime, against a C++ virtual call doing the same work,
// and of a send that reaches a replacement installed the library's way (KZTReplaceMethod with a
// named body, which calls the previous implementation, as every library hook does): to an instance
// of the class itself and to an instance of a subclass (as a hook on UIView is reached by labels),
// with the previous implementation's handle checked once at install time (what KZTReplaceMethod
// returns) or, for comparison, checked on every call.
#include <benchmark/benchmark.h>

#include "Support/KZT_Swizzle.h"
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

class KZTBenchSubCounter : public KZTBenchCounter {
    OBJC_CLASS(KZTBenchSubCounter, KZTBenchCounter)
};
OBJC_IMPLEMENTATION(KZTBenchSubCounter) {}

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

// state.range(0): 0 an instance of the class, 1 of a subclass; state.range(1): 0 the handle as
// installed (checked once), 1 a handle of the same implementation checked on every call.
void BM_RuntimeSendAfterReplacement(benchmark::State& state) {
    using Bench = KZTBenchCounter_Bench::Impl;
    installReplacementOnce();
    objc::Imp<long(long)> installed = Bench::previousReplacedAddTo;
    if (state.range(1) == 1) Bench::previousReplacedAddTo = objc::Imp<long(long)>(installed.raw());
    Ref<KZTBenchCounter> counter = state.range(0) == 1 ? KZTBenchSubCounter::new_() : KZTBenchCounter::new_();
    id receiver = counter.get();
    long x = 0;
    for (auto _ : state) {
        x = objc::send(receiver, BenchSel::replacedAddTo, x);
        benchmark::DoNotOptimize(x);
    }
    Bench::previousReplacedAddTo = installed;
}
BENCHMARK(BM_RuntimeSendAfterReplacement)
    ->ArgNames({"subclass", "checkedPerCall"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});

}  // namespace
