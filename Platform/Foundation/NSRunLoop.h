// The main run loop and timers.
//
// The main thread's run loop services the main queue and the timers (dispatch_after onto the main
// queue, NSTimer, task sleeps). Blocks posted from other threads wake it. Under the virtual clock,
// when nothing can run (main queue empty, no worker busy), it moves time to the next deadline.
// Pumping functions must be called on the main thread (they raise otherwise).
#pragma once

#include <functional>

#include "Foundation/NSString.h"

namespace objc::runloop {
// Pumps until the predicate holds (true) or `timeoutSeconds` pass on the clock (false). The
// predicate is checked before each block and at least every few milliseconds.
OBJC_EXPORT bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);
// Pumps for the given time on the clock.
OBJC_EXPORT void runFor(double seconds);
// The same, cut short when stop() is asked for meanwhile (or was before): a wait that must not hold
// the application's end. The stop still ends runMainLoopForever. False when it was cut short.
OBJC_EXPORT bool runForUnlessStopped(double seconds);
// Runs everything runnable now (including timers due now) without waiting; blocks that these post
// to the main queue run too.
OBJC_EXPORT void drain();
// Pumps until stop() (the application's main loop).
OBJC_EXPORT void runMainLoopForever();
// Ends runMainLoopForever (callable from any thread; a stop before the loop starts ends its first run).
OBJC_EXPORT void stop();
OBJC_EXPORT bool isRunning();  // whether a pumping function is active on the main thread
// Whether a stop() is pending: asked for (from any thread) and not yet taken by runMainLoopForever,
// which takes it once the block it runs returns. Long work on the main thread looks between its
// steps and gives way (returns) when one is, so that the application's end is not held up by it.
OBJC_EXPORT bool stopPending();
}  // namespace objc::runloop

class OBJC_EXPORT NSRunLoop : public NSObject {
    OBJC_CLASS(NSRunLoop, NSObject)
public:
    static NSRunLoop* mainRunLoop();
    static NSRunLoop* currentRunLoop();  // each thread has its own; only the main one has sources
    bool isMain() const { return isMain_; }
    // Pumping the main run loop (see objc::runloop); on another thread's run loop these only wait.
    void run();
    void runForTimeInterval(double seconds);
    void stop();

private:
    bool isMain_ = false;
};

class OBJC_EXPORT NSTimer : public NSObject {
    OBJC_CLASS(NSTimer, NSObject)
public:
    // A timer on the main run loop; its block runs on the main thread. A repeating timer runs every
    // `interval` seconds (missed firings are skipped) until invalidated.
    static Ref<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats,
                                                       std::function<void(NSTimer*)> block);
    void invalidate();
    bool isValid() const { return valid_.load(); }
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // Runs the block now (a repeating timer keeps its schedule; a one-shot timer is invalidated).
    void fire();

private:
    void schedule(int64_t due);
    std::atomic<bool> valid_{true};
    double interval_ = 0;
    bool repeats_ = false;
    std::function<void(NSTimer*)> block_;
    std::atomic<uint64_t> timerId_{0};
    int64_t due_ = 0;
};
