// Between the dispatch scheduler, the clock, the run loop, timers and threads (not a public header).
#pragma once

#include <cstdint>
#include <functional>

#include "Foundation/dispatch.h"

namespace objc::clock::detail {
int64_t realOffset();              // real time = steady clock + offset
void raiseVirtualNow(int64_t t);   // moves virtual time forward to t (never back)
}  // namespace objc::clock::detail

namespace objc::dispatch::detail {

// Timers: hands the block to the queue when the clock reaches `due`. Returns an id for cancelTimer
// (0 when it was due already and went to the queue at once).
uint64_t addTimer(dispatch_time_t due, OS_dispatch_queue* queue, dispatch_block_t block);
// True when the timer was still pending (its block is dropped).
bool cancelTimer(uint64_t id);
// The clock moved or changed mode: hand due timers to their queues and wake sleepers.
void clockChanged();

// The main run loop (main thread only).
// UntilStopped: as Until, and ends at once when a stop is asked for (which it leaves to the loop
// running Forever to take).
enum class PumpMode { Drain, Until, UntilStopped, Forever };
enum class PumpResult { Predicate, TimedOut, Stopped, Drained };
PumpResult pumpMain(PumpMode mode, const std::function<bool()>* predicate, dispatch_time_t deadline);
void stopMain();  // any thread; ends pumpMain(Forever), and cuts pumpMain(UntilStopped) short
bool mainStopPending();  // any thread; a stopMain() that pumpMain(Forever) has not taken yet
bool mainLoopRunning();

// Threads that are neither pool workers nor main count as busy while they run (virtual time does
// not jump past them).
void countedWorkBegin();     // any thread: one more unit of outstanding work
void countedThreadAdopt();    // the thread running that work
void countedWorkEnd();        // on that thread, when the work is over

}  // namespace objc::dispatch::detail

namespace objc::thread {
OBJC_EXPORT bool isMain();
}
