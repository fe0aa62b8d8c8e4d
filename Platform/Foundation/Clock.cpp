/*
 * Gives the time in nanoseconds, either the steady clock plus gOffset or, while gVirtual is set,
 * the stored gVirtualNow. Mode switches are serialized by modeLock, while readers take no lock and
 * rely on the atomics. useVirtual and advance then tell the dispatch code through clockChanged;
 * raiseVirtualNow leaves that to its caller.
 */
#include "Foundation/Clock.h"

#include <mutex>

#include "Foundation/dispatch_internal.h"

namespace objc::clock {

namespace {

int64_t steadyNs() {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::atomic<bool> gVirtual{false};
std::atomic<int64_t> gVirtualNow{0};
std::atomic<int64_t> gOffset{0};
const int64_t gStart = steadyNs();

std::mutex& modeLock() {
    // Never deleted, so it stays usable during static destruction.
    static auto* m = new std::mutex;
    return *m;
}

}  // namespace

Duration now() {
    if (gVirtual.load(std::memory_order_acquire)) return Duration(gVirtualNow.load(std::memory_order_acquire));
    return Duration(steadyNs() + gOffset.load(std::memory_order_relaxed));
}

uint64_t uptimeNanoseconds() {
    int64_t d = now().count() - gStart;
    return d > 0 ? static_cast<uint64_t>(d) : 0;
}

bool isVirtual() { return gVirtual.load(std::memory_order_acquire); }

void useVirtual(bool on) {
    {
        std::lock_guard<std::mutex> g(modeLock());
        if (on == gVirtual.load()) return;
        if (on) {
            // Stored before the flag, so a reader that sees gVirtual set also sees this starting
            // time.
            gVirtualNow.store(steadyNs() + gOffset.load());
            gVirtual.store(true, std::memory_order_release);
        } else {
            // Real time resumes where virtual time stood if virtual time ran ahead.
            int64_t v = gVirtualNow.load(), r = steadyNs() + gOffset.load();
            // With v = 500 and r = 300 the offset grows by 200, and now() resumes at 500.
            if (v > r) gOffset.fetch_add(v - r);
            gVirtual.store(false, std::memory_order_release);
        }
    }
    dispatch::detail::clockChanged();
}

void advance(Duration d) {
    if (!isVirtual() || d.count() <= 0) return;
    gVirtualNow.fetch_add(d.count(), std::memory_order_acq_rel);
    dispatch::detail::clockChanged();
}

namespace detail {

int64_t realOffset() { return gOffset.load(std::memory_order_relaxed); }

void raiseVirtualNow(int64_t t) {
    int64_t cur = gVirtualNow.load();
    // A failed exchange reloads cur, so a concurrent later time is never lowered to t.
    while (cur < t && !gVirtualNow.compare_exchange_weak(cur, t)) {
    }
}

}  // namespace detail

}  // namespace objc::clock
