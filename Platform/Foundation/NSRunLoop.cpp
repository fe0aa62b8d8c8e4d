/*
 * Lets a thread wait for a time or a condition, and runs timers on the main queue. On the main
 * thread a wait becomes a pumpMain call whose mode says what ends it; elsewhere waitOffMain sleeps
 * in short slices and services nothing. A timer holds a single dispatch timer at a time and adds
 * the next one as it fires, so its valid flag, timer id and due time must change in the order used
 * here.
 */
#include "Foundation/NSRunLoop.h"

#include "Foundation/Clock.h"
#include "Foundation/NSThread.h"
#include "Foundation/dispatch.h"
#include "Foundation/dispatch_internal.h"

using objc::dispatch::detail::PumpMode;
using objc::dispatch::detail::PumpResult;

namespace {

// The cap also keeps the product in range: 1e9 seconds are 1e18 nanoseconds, which int64_t still
// holds.
dispatch_time_t deadlineAfter(double seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds > 1e9) return DISPATCH_TIME_FOREVER;
    return dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * 1e9));
}

// Off the main thread nothing is serviced: waiting is all a run loop can do.
bool waitOffMain(const std::function<bool()>* predicate, dispatch_time_t deadline) {
    // No one signals this semaphore; waiting on it is a sleep of at most 1 ms, after which the
    // predicate is asked again.
    auto sema = dispatch_semaphore_create(0);
    for (;;) {
        // Asked before the clock, so a zero timeout still tests the predicate once.
        if (predicate && (*predicate)()) return true;
        if (objc::clock::now().count() >= static_cast<int64_t>(deadline)) return false;
        dispatch_semaphore_wait(sema, std::min(deadline, dispatch_time(DISPATCH_TIME_NOW, 1000000)));
    }
}

}  // namespace

namespace objc::runloop {

bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    dispatch_time_t deadline = deadlineAfter(timeoutSeconds);
    if (!objc::thread::isMain()) return waitOffMain(&predicate, deadline);
    return dispatch::detail::pumpMain(PumpMode::Until, &predicate, deadline) == PumpResult::Predicate;
}

void runFor(double seconds) {
    dispatch_time_t deadline = deadlineAfter(seconds);
    if (!objc::thread::isMain()) {
        waitOffMain(nullptr, deadline);
        return;
    }
    dispatch::detail::pumpMain(PumpMode::Until, nullptr, deadline);
}

// Off the main thread a stop is not looked at, so the result there is true.
bool runForUnlessStopped(double seconds) {
    dispatch_time_t deadline = deadlineAfter(seconds);
    if (!objc::thread::isMain()) {
        waitOffMain(nullptr, deadline);
        return true;
    }
    return dispatch::detail::pumpMain(PumpMode::UntilStopped, nullptr, deadline) != PumpResult::Stopped;
}

void drain() { dispatch::detail::pumpMain(PumpMode::Drain, nullptr, DISPATCH_TIME_NOW); }

void runMainLoopForever() { dispatch::detail::pumpMain(PumpMode::Forever, nullptr, DISPATCH_TIME_FOREVER); }

void stop() { dispatch::detail::stopMain(); }

bool isRunning() { return dispatch::detail::mainLoopRunning(); }

bool stopPending() { return dispatch::detail::mainStopPending(); }

}  // namespace objc::runloop

// NSRunLoop ---------------------------------------------------------------------------------------

struct NSRunLoop::Impl {
    static Ref<NSRunLoop> make(bool isMain) {
        auto r = NSRunLoop::alloc();
        r->isMain_ = isMain;
        return r;
    }
};

OBJC_IMPLEMENTATION(NSRunLoop) {}

NSRunLoop* NSRunLoop::mainRunLoop() {
    static NSRunLoop* const r = [] {
        auto l = NSRunLoop::Impl::make(true);
        l->makeImmortal();
        return l.release();
    }();
    return r;
}

NSRunLoop* NSRunLoop::currentRunLoop() {
    if (objc::thread::isMain()) return mainRunLoop();
    // Owned by the thread, so the plain pointer returned must not be used after the thread ends.
    thread_local Ref<NSRunLoop> loop = NSRunLoop::Impl::make(false);
    return loop;
}

void NSRunLoop::run() {
    if (isMain_) objc::runloop::runMainLoopForever();
    else waitOffMain(nullptr, DISPATCH_TIME_FOREVER);
}

void NSRunLoop::runForTimeInterval(double seconds) {
    if (isMain_) objc::runloop::runFor(seconds);
    else waitOffMain(nullptr, deadlineAfter(seconds));
}

void NSRunLoop::stop() {
    if (isMain_) objc::runloop::stop();
}

// NSTimer -----------------------------------------------------------------------------------------

OBJC_IMPLEMENTATION(NSTimer) {}

struct NSTimer::Impl {
    // Reschedules or invalidates before running the block, so that the block sees the timer's new
    // state and can cancel the next firing with invalidate().
    static void fired(NSTimer* t) {
        if (!t->valid_.load()) return;
        t->timerId_ = 0;
        // The block may drop the last outside reference, yet the timer is read again after it.
        Ref<NSTimer> keep(t);
        if (t->repeats_) {
            // The next firing keeps the original schedule; firings missed meanwhile are skipped.
            int64_t step = std::max<int64_t>(1, static_cast<int64_t>(t->interval_ * 1e9));
            int64_t next = t->due_ + step, now = objc::clock::now().count();
            // With step 10, due 100 and now 135, next is 110 and gains (25 / 10 + 1) * 10 = 30,
            // giving 140, the first slot after now. The step is at least 1, so the division holds.
            if (next <= now) next += ((now - next) / step + 1) * step;
            t->schedule(next);
        } else {
            t->valid_ = false;
        }
        if (t->block_) t->block_(t);
        if (!t->valid_.load()) t->block_ = nullptr;
    }
};

Ref<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats,
                                                     std::function<void(NSTimer*)> block) {
    auto t = NSTimer::alloc();
    t->interval_ = interval > 0 ? interval : 0.0001;  // the platform's floor for a zero interval
    t->repeats_ = repeats;
    t->block_ = std::move(block);
    t->schedule(objc::clock::now().count() + static_cast<int64_t>(t->interval_ * 1e9));
    return t;
}

void NSTimer::schedule(int64_t due) {
    due_ = due;
    Ref<NSTimer> self(this);  // the run loop keeps a scheduled timer alive
    timerId_ = objc::dispatch::detail::addTimer(static_cast<dispatch_time_t>(due), dispatch_get_main_queue(),
                                                [self] { Impl::fired(self); });
}

void NSTimer::invalidate() {
    // The exchange lets one caller through; repeated or simultaneous calls return here.
    if (!valid_.exchange(false)) return;
    objc::dispatch::detail::cancelTimer(timerId_.exchange(0));
    if (objc::thread::isMain()) block_ = nullptr;
}

// Unlike a scheduled firing, a one-shot timer is still valid while its block runs here; it is
// invalidated afterwards, which also cancels the pending firing.
void NSTimer::fire() {
    if (!valid_.load()) return;
    Ref<NSTimer> keep(this);
    if (block_) block_(this);
    if (!repeats_) invalidate();
}
