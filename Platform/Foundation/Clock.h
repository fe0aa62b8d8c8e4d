// The process clock. Every timed wait of the platform (dispatch_after, timers, time-outs of
// semaphores, groups and the run loop, task sleeps) reads this one clock, so that tests can replace
// real time with virtual time: under the virtual clock time only moves when a test advances it, or
// when the main run loop (or a wait on the main thread) finds nothing else to do and jumps to the
// next deadline. A wait of 10000 s then costs no real time.
#pragma once

#include <chrono>
#include <cstdint>

#include "objc/objc.h"

namespace objc::clock {

using Duration = std::chrono::nanoseconds;

// Nanoseconds since the clock's epoch (the steady clock's). Never goes backwards, also across
// switches between real and virtual time.
OBJC_EXPORT Duration now();
// Nanoseconds since the process started, by the same clock (monotonic).
OBJC_EXPORT uint64_t uptimeNanoseconds();
inline double uptimeSeconds() { return static_cast<double>(uptimeNanoseconds()) / 1e9; }

// Switches virtual time on or off. Virtual time starts at the current time.
OBJC_EXPORT void useVirtual(bool on);
OBJC_EXPORT bool isVirtual();
// Moves virtual time forward (no effect under real time) and hands every timer that became due to
// its queue: blocks for the main queue run when the main run loop is next pumped.
OBJC_EXPORT void advance(Duration d);
inline void advanceSeconds(double s) { advance(Duration(static_cast<int64_t>(s * 1e9))); }

// Switches to virtual time for the life of a scope (a test fixture member or a local).
class VirtualScope {
public:
    VirtualScope() : was_(isVirtual()) { useVirtual(true); }
    ~VirtualScope() { useVirtual(was_); }
    VirtualScope(const VirtualScope&) = delete;
    VirtualScope& operator=(const VirtualScope&) = delete;

private:
    bool was_;
};

}  // namespace objc::clock
