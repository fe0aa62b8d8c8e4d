// Dispatch queues, the main run loop, the clock, timers, threads, locks and operation queues.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/FreePages.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLock.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSOperationQueue.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/dispatch.h"

using namespace std::chrono_literals;

namespace {

// A generous guard against hangs; never reached by a passing test.
constexpr double kGuard = 30;

// Each test starts and ends with an empty main queue. That queue belongs to the whole process, so
// a block left over from one test would otherwise run in a later one, often with references to
// locals that are gone.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override { objc::runloop::drain(); }
    void TearDown() override {
        objc::runloop::drain();
        // Puts the real clock back even when a test turned the virtual one on by hand, as
        // ClockNeverGoesBackAcrossModeSwitches does, and stopped early. The next test then starts
        // on the real clock.
        objc::clock::useVirtual(false);
    }
};

// Turns seconds into a deadline counted from the moment of the call: after(0.01) is now plus
// 10,000,000 ns. On the real clock two calls with the same argument give different deadlines, so a
// test that needs equal ones must keep a single value.
dispatch_time_t after(double seconds) { return dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * 1e9)); }

// Reads whichever clock is in force. Under the virtual clock the result is exact, because time
// there moves only when a wait, a pump or an advance moves it; that is why callers can compare
// with EXPECT_DOUBLE_EQ.
double virtualSecondsSince(objc::clock::Duration start) {
    return std::chrono::duration<double>(objc::clock::now() - start).count();
}

// Two blocks that can only finish if they run at the same time.
bool runsTwoAtOnce(OS_dispatch_queue* q) {
    // Each block signals its own semaphore and then waits for the other's. On a queue that runs
    // one block at a time, the first would wait out the whole guard for b, and the second would
    // then find a already signalled, so met would end at 1 and not 2.
    auto a = dispatch_semaphore_create(0), b = dispatch_semaphore_create(0);
    auto group = dispatch_group_create();
    std::atomic<int> met{0};
    dispatch_group_async(group, q, [&] {
        dispatch_semaphore_signal(a);
        if (dispatch_semaphore_wait(b, after(kGuard)) == 0) ++met;
    });
    dispatch_group_async(group, q, [&] {
        dispatch_semaphore_signal(b);
        if (dispatch_semaphore_wait(a, after(kGuard)) == 0) ++met;
    });
    // An endless wait is right here: the blocks hold references to this frame, so it must not be
    // left before both have finished, and each of them gives up after kGuard at the latest.
    dispatch_group_wait(group, DISPATCH_TIME_FOREVER);
    return met == 2;
}

}  // namespace

// Main queue and run loop ---------------------------------------------------------------------

TEST_F(DispatchTest, MainQueueRunsOnlyWhenPumpedInOrderOnTheMainThread) {
    std::vector<int> order;
    bool onMain = true;
    for (int i = 0; i < 5; ++i)
        dispatch_async(dispatch_get_main_queue(), [&, i] {
            order.push_back(i);
            onMain = onMain && NSThread::isMainThread();
        });
    // dispatch_async only queues, even when called on the main thread, so nothing may have run
    // before the drain.
    EXPECT_TRUE(order.empty());
    objc::runloop::drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onMain);
}

// The inner block is queued while the drain is already under way. One drain must go on until the
// queue is empty, counting blocks added meanwhile, so depth reaches 2 without a second call.
TEST_F(DispatchTest, DrainRunsBlocksThatBlocksPost) {
    int depth = 0;
    dispatch_async(dispatch_get_main_queue(), [&] {
        ++depth;
        dispatch_async(dispatch_get_main_queue(), [&] { ++depth; });
    });
    objc::runloop::drain();
    EXPECT_EQ(depth, 2);
}

TEST_F(DispatchTest, BlockPostedFromWorkerWakesTheRunLoop) {
    std::atomic<bool> ran{false};
    bool onMain = false;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        dispatch_async(dispatch_get_main_queue(), [&] {
            onMain = NSThread::isMainThread();
            ran = true;
        });
    });
    // The main thread may already be asleep in runUntil when the worker posts, so the post has to
    // wake it. A false result would mean that the guard time ran out before the predicate held.
    EXPECT_TRUE(objc::runloop::runUntil([&] { return ran.load(); }, kGuard));
    EXPECT_TRUE(onMain);
}

TEST_F(DispatchTest, ExceptionInMainBlockReachesThePumpAndLaterBlocksStillRun) {
    int later = 0;
    dispatch_async(dispatch_get_main_queue(), [] { objc::raise("NSGenericException", "boom"); });
    dispatch_async(dispatch_get_main_queue(), [&] { ++later; });
    // The exception leaves drain at the block that raised, and that block is used up: the second
    // drain does not raise again and gets to the block queued behind it.
    EXPECT_THROW(objc::runloop::drain(), objc::Exception);
    objc::runloop::drain();
    EXPECT_EQ(later, 1);
}

TEST_F(DispatchTest, RunMainLoopForeverEndsOnStopFromAnotherThread) {
    bool ranInside = false;
    // The stop is sent from a block that the loop itself runs, so it cannot arrive before the loop
    // has started. It goes through a worker to show that another thread can end the loop.
    dispatch_async(dispatch_get_main_queue(), [&] {
        ranInside = objc::runloop::isRunning();
        dispatch_async(dispatch_get_global_queue(0, 0), [] { objc::runloop::stop(); });
    });
    objc::runloop::runMainLoopForever();
    EXPECT_TRUE(ranInside);
    EXPECT_FALSE(objc::runloop::isRunning());
}

TEST_F(DispatchTest, PumpingOffTheMainThreadRaises) {
    std::atomic<bool> raised{false};
    // The exception has to be caught inside the thread's function, since one that escapes a
    // std::thread ends the process. The join makes sure the result is in before it is checked.
    std::thread([&] {
        try {
            objc::runloop::drain();
        } catch (const objc::Exception&) {
            raised = true;
        }
    }).join();
    EXPECT_TRUE(raised);
}

// Global, serial and concurrent queues ----------------------------------------------------------

TEST_F(DispatchTest, EveryGlobalQueueRunsOffTheMainThreadAndConcurrently) {
    for (long priority : {DISPATCH_QUEUE_PRIORITY_HIGH, DISPATCH_QUEUE_PRIORITY_DEFAULT, DISPATCH_QUEUE_PRIORITY_LOW,
                          DISPATCH_QUEUE_PRIORITY_BACKGROUND}) {
        SCOPED_TRACE(priority);
        OS_dispatch_queue* q = dispatch_get_global_queue(priority, 0);
        ASSERT_NE(q, nullptr);
        EXPECT_FALSE(q->isSerial());
        std::atomic<bool> offMain{false};
        auto group = dispatch_group_create();
        dispatch_group_async(group, q, [&] { offMain = !NSThread::isMainThread(); });
        EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
        EXPECT_TRUE(offMain);
        EXPECT_TRUE(runsTwoAtOnce(q));
    }
    // Asking twice for the same priority gives the same queue object, so callers may compare
    // global queues by pointer.
    EXPECT_EQ(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
              dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0));
}

TEST_F(DispatchTest, CreatedConcurrentQueueRunsBlocksAtTheSameTime) {
    auto q = dispatch_queue_create("test.concurrent", DISPATCH_QUEUE_CONCURRENT);
    EXPECT_FALSE(q->isSerial());
    EXPECT_TRUE(runsTwoAtOnce(q));
}

TEST_F(DispatchTest, SerialQueueRunsOneBlockAtATimeInOrder) {
    auto q = dispatch_queue_create("test.serial", DISPATCH_QUEUE_SERIAL);
    EXPECT_STREQ(dispatch_queue_get_label(q), "test.serial");
    // A plain vector without a lock is enough, because the queue runs its blocks one after
    // another; the maxRunning check below confirms that no two overlapped.
    std::vector<int> order;
    std::atomic<int> running{0}, maxRunning{0};
    std::atomic<bool> currentInside{true};
    for (int i = 0; i < 300; ++i)
        dispatch_async(q, [&, i] {
            int r = ++running;
            int m = maxRunning.load();
            // Raises maxRunning to r unless it is already as high. A failed exchange reloads m
            // with the current value, so the loop ends either when r is stored or when another
            // thread has stored at least r.
            while (r > m && !maxRunning.compare_exchange_weak(m, r)) {
            }
            // Gives up the processor in the middle of every fiftieth block, while running is still
            // raised, so that a second block wrongly started on another thread would have a chance
            // to show up in maxRunning.
            if (i % 50 == 0) std::this_thread::yield();
            order.push_back(i);
            currentInside = currentInside && objc::dispatch::isCurrent(q);
            --running;
        });
    // Works as a barrier: on a serial queue the empty block runs only after the 300 queued before
    // it. From here on the locals they refer to can be read without a race.
    dispatch_sync(q, [] {});
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(maxRunning.load(), 1);
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(objc::dispatch::isCurrent(q));
    EXPECT_TRUE(objc::dispatch::isCurrent(dispatch_get_main_queue()));  // we are the main thread
}

TEST_F(DispatchTest, SerialQueueOutlivesItsLastReferenceUntilItsBlocksRan) {
    std::atomic<int> ran{0};
    auto done = dispatch_semaphore_create(0);
    {
        // The only reference held here goes away at the closing brace, when blocks may still be
        // waiting. The queue must stay alive by itself until they have run. The last block signals
        // done, so by serial order all ten increments have happened once the wait returns.
        auto q = dispatch_queue_create("test.dropped", DISPATCH_QUEUE_SERIAL);
        for (int i = 0; i < 10; ++i) dispatch_async(q, [&] { ++ran; });
        dispatch_async(q, [&] { dispatch_semaphore_signal(done); });
    }
    EXPECT_EQ(dispatch_semaphore_wait(done, after(kGuard)), 0);
    EXPECT_EQ(ran.load(), 10);
}

TEST_F(DispatchTest, ExceptionInPoolBlockIsReportedAndTheQueueGoesOn) {
    auto q = dispatch_queue_create("test.raise", DISPATCH_QUEUE_SERIAL);
    // This local hides the after() helper for the rest of the test.
    int after = 0;
    dispatch_async(q, [] { throw std::runtime_error("boom"); });
    // Returns only once the block that threw has been dealt with, so the value shows that the
    // queue carried on, and the log line checked below has been written by then.
    dispatch_sync(q, [&] { after = 1; });
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(objc::log::contains("a block on queue \"test.raise\" raised: boom"));
}

// dispatch_sync ----------------------------------------------------------------------------------

TEST_F(DispatchTest, SyncRunsTheBlockBeforeReturningAndPassesItsException) {
    auto q = dispatch_queue_create("test.sync", DISPATCH_QUEUE_SERIAL);
    int value = 0;
    dispatch_sync(q, [&] { value = 7; });
    EXPECT_EQ(value, 7);
    // Unlike an exception in an asynchronous block, which is logged, one thrown under
    // dispatch_sync comes out at the call with its own type.
    EXPECT_THROW(dispatch_sync(q, [] { throw std::runtime_error("inside"); }), std::runtime_error);
    bool current = false;
    dispatch_sync(dispatch_get_global_queue(0, 0), [&] { current = objc::dispatch::isCurrent(dispatch_get_global_queue(0, 0)); });
    EXPECT_TRUE(current);
}

TEST_F(DispatchTest, SyncThatWouldDeadlockRaisesInstead) {
    // Onto the main queue from the main thread.
    EXPECT_THROW(dispatch_sync(dispatch_get_main_queue(), [] {}), objc::Exception);

    // Onto the serial queue the block runs on, directly and through another queue.
    auto a = dispatch_queue_create("test.a", DISPATCH_QUEUE_SERIAL);
    // In the chained case the main thread waits for a, whose block waits for b, whose block asks
    // for a again. Nothing in that ring could ever finish. Looking only at the queue of the
    // innermost block would find b and miss it, so the check has to follow the whole chain of
    // waiting callers.
    auto b = dispatch_queue_create("test.b", DISPATCH_QUEUE_SERIAL);
    std::string direct, chained;
    // Both exceptions are caught inside the blocks that cause them; otherwise dispatch_sync would
    // pass them out to this call and end the test before the names were compared.
    dispatch_sync(a, [&] {
        try {
            dispatch_sync(a, [] {});
        } catch (const objc::Exception& e) {
            direct = e.name;
        }
        dispatch_sync(b, [&] {
            try {
                dispatch_sync(a, [] {});
            } catch (const objc::Exception& e) {
                chained = e.name;
            }
        });
    });
    EXPECT_EQ(direct, "NSInternalInconsistencyException");
    EXPECT_EQ(chained, "NSInternalInconsistencyException");
}

TEST_F(DispatchTest, SyncToMainFromWorkerRunsWhileMainPumps) {
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { ranOnMain = NSThread::isMainThread(); });
        done = true;
    });
    // The worker stays blocked in dispatch_sync until this thread runs its block, so the main
    // thread has to pump here; a plain wait would leave each waiting for the other. done is set
    // after dispatch_sync returns, so ranOnMain has its value by then.
    EXPECT_TRUE(objc::runloop::runUntil([&] { return done.load(); }, kGuard));
    EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatchTest, BlockedWorkersDoNotStarveThePool) {
    // More blocks than the pool's usual width all wait for one released at the end.
    constexpr int kBlocked = 12;
    auto release = dispatch_semaphore_create(0);
    auto group = dispatch_group_create();
    for (int i = 0; i < kBlocked; ++i)
        dispatch_group_async(group, dispatch_get_global_queue(0, 0),
                             [&] { dispatch_semaphore_wait(release, after(kGuard)); });
    std::atomic<bool> lastRan{false};
    // This block can run only if the pool finds a thread for it while the twelve others are
    // blocked. It signals once for each of them, because one signal lets a single waiter through.
    dispatch_group_async(group, dispatch_get_global_queue(0, 0), [&] {
        lastRan = true;
        for (int i = 0; i < kBlocked; ++i) dispatch_semaphore_signal(release);
    });
    EXPECT_EQ(dispatch_group_wait(group, after(kGuard)), 0);
    EXPECT_TRUE(lastRan);
}

// Clock and timers -------------------------------------------------------------------------------

TEST_F(DispatchTest, VirtualClockMakesLongWaitsFreeAndLandsOnTheTimer) {
    objc::clock::VirtualScope virt;
    auto start = objc::clock::now();
    uint64_t upStart = objc::clock::uptimeNanoseconds();
    bool fired = false;
    dispatch_after(after(10000), dispatch_get_main_queue(), [&] { fired = true; });
    // The limit of 20000 s is twice the timer's delay. An elapsed time of exactly 10000 s
    // therefore shows that the clock jumped to the timer's due time and stopped there, and did not
    // run on to the limit.
    EXPECT_TRUE(objc::runloop::runUntil([&] { return fired; }, 20000));
    EXPECT_DOUBLE_EQ(virtualSecondsSince(start), 10000.0);
    // The uptime counter follows the same virtual time, so it grows by 10000 times NSEC_PER_SEC
    // with no tolerance needed.
    EXPECT_EQ(objc::clock::uptimeNanoseconds() - upStart, 10000 * NSEC_PER_SEC);
}

TEST_F(DispatchTest, TimersFireInDueOrderAndFifoForEqualTimes) {
    objc::clock::VirtualScope virt;
    std::vector<std::string> order;
    auto main = dispatch_get_main_queue();
    // One stored deadline for both 2 s blocks makes their times equal by construction, which
    // leaves the order of the calls as the only thing to tell them apart.
    dispatch_time_t t2 = after(2);
    dispatch_after(after(3), main, [&] { order.push_back("3s"); });
    dispatch_after(after(1), main, [&] { order.push_back("1s"); });
    dispatch_after(t2, main, [&] { order.push_back("2s-a"); });
    dispatch_after(t2, main, [&] { order.push_back("2s-b"); });
    dispatch_after(after(9), main, [&] { order.push_back("9s"); });
    auto start = objc::clock::now();
    // Runs what falls due within 5 s and leaves the clock at exactly 5 s, with the 9 s timer still
    // pending. The second run reaches 10 s and so passes it.
    objc::runloop::runFor(5);
    EXPECT_EQ(order, (std::vector<std::string>{"1s", "2s-a", "2s-b", "3s"}));
    EXPECT_DOUBLE_EQ(virtualSecondsSince(start), 5.0);
    objc::runloop::runFor(5);
    EXPECT_EQ(order.back(), "9s");
}

TEST_F(DispatchTest, AdvancedTimeFiresOnlyWhenPumped) {
    objc::clock::VirtualScope virt;
    int fired = 0;
    dispatch_after(after(1), dispatch_get_main_queue(), [&] { ++fired; });
    // Moves the clock without running anything. Two steps of 0.5 s reach the 1 s deadline exactly,
    // and a timer counts as due at its deadline, not only after it.
    objc::clock::advanceSeconds(0.5);
    objc::runloop::drain();
    EXPECT_EQ(fired, 0);
    objc::clock::advanceSeconds(0.5);
    EXPECT_EQ(fired, 0);  // due, but the main queue has not been pumped
    objc::runloop::drain();
    EXPECT_EQ(fired, 1);
}

TEST_F(DispatchTest, DrainDoesNotMoveVirtualTime) {
    objc::clock::VirtualScope virt;
    bool fired = false;
    dispatch_after(after(1), dispatch_get_main_queue(), [&] { fired = true; });
    auto start = objc::clock::now();
    objc::runloop::drain();
    EXPECT_FALSE(fired);
    EXPECT_EQ(objc::clock::now(), start);
    // drain runs only what is due now, while runFor moves virtual time. The timer is due at the
    // very end of this 1 s run and must still fire within it.
    objc::runloop::runFor(1);
    EXPECT_TRUE(fired);
}

TEST_F(DispatchTest, RunUntilTimesOutOnTheVirtualClock) {
    objc::clock::VirtualScope virt;
    auto start = objc::clock::now();
    // With nothing queued and a predicate that stays false, the virtual clock goes straight to the
    // limit, so an hour's timeout costs almost no real time.
    EXPECT_FALSE(objc::runloop::runUntil([] { return false; }, 3600));
    EXPECT_DOUBLE_EQ(virtualSecondsSince(start), 3600.0);
}

TEST_F(DispatchTest, VirtualTimeWaitsForBusyWorkers) {
    objc::clock::VirtualScope virt;
    // A worker posts its result only after the main thread lets it go; the 100 s timer must not
    // fire first just because the main queue happens to be empty.
    std::vector<std::string> order;
    dispatch_after(after(100), dispatch_get_main_queue(), [&] { order.push_back("timer"); });
    dispatch_async(dispatch_get_global_queue(0, 0), [&] {
        std::this_thread::sleep_for(20ms);  // busy, not waiting on the clock
        dispatch_async(dispatch_get_main_queue(), [&] { order.push_back("worker"); });
    });
    // While the worker sleeps, the 100 s timer is the next thing on the main thread. If the clock
    // jumped to it at once, the order would be timer, then worker; a busy worker has to hold
    // virtual time still.
    EXPECT_TRUE(objc::runloop::runUntil([&] { return order.size() == 2; }, 1000));
    EXPECT_EQ(order, (std::vector<std::string>{"worker", "timer"}));
}

// Free pages asked back go back when the main run loop has nothing to run and no worker is busy (after
// what the workers free), one pass for all the asks until then, and at most one pass a second.
TEST_F(DispatchTest, FreePagesGoBackWhenAllIsIdleAtMostOnceASecond) {
    objc::clock::VirtualScope virt;
    objc::memory::givePagesBackWhenIdle();
    objc::runloop::runFor(2);  // a pass for what was asked before
    ASSERT_FALSE(objc::memory::pagesBackPending());
    // Puts more than a second between the last pass and the asks below, so that the limit of one
    // pass a second cannot be what holds them back; only the busy worker can.
    objc::runloop::runFor(2);
    std::atomic<bool> release{false}, done{false};
    dispatch_async(dispatch_get_global_queue(0, 0), [&] {
        while (!release) std::this_thread::sleep_for(1ms);  // busy, not waiting on the clock
        done = true;
    });
    objc::memory::givePagesBackWhenIdle();
    objc::memory::givePagesBackWhenIdle();
    int polls = 0;
    // The predicate turns true at its 21st call, which gives the run loop a number of idle rounds
    // in which it could wrongly start a pass.
    objc::runloop::runUntil([&] { return ++polls > 20; }, kGuard);  // the main run loop idle, the worker busy
    EXPECT_TRUE(objc::memory::pagesBackPending());
    release = true;
    ASSERT_TRUE(objc::runloop::runUntil([&] { return done.load(); }, kGuard));
    objc::runloop::runFor(0.1);
    EXPECT_FALSE(objc::memory::pagesBackPending());
    objc::memory::givePagesBackWhenIdle();
    // The last pass ran within the previous 0.1 s of virtual time, so after another 0.5 s the new
    // ask is still inside the one-second limit. The further 1 s takes it past.
    objc::runloop::runFor(0.5);
    EXPECT_TRUE(objc::memory::pagesBackPending());  // a pass ran less than a second ago
    objc::runloop::runFor(1);
    EXPECT_FALSE(objc::memory::pagesBackPending());
}

// Each thread keeps blocks it freed for itself, which the pass cannot give back: the workers idle at
// the pass end first (their thread's state destroyed), and work given afterwards still runs.
namespace {
std::atomic<int> gWorkerStatesMade{0}, gWorkerStatesEnded{0};
struct WorkerState {
    // Counts a thread once however many blocks it runs, and counts only threads that called this.
    // The destructor runs when its thread ends, so made and ended are equal once every counted
    // worker has gone.
    void touch() {
        if (!touched) ++gWorkerStatesMade;
        touched = true;
    }
    bool touched = false;
    ~WorkerState() {
        if (touched) ++gWorkerStatesEnded;
    }
};
thread_local WorkerState tlsWorkerState;
}  // namespace

TEST_F(DispatchTest, IdleWorkersEndAtTheFreePagesPass) {
    objc::clock::VirtualScope virt;
    objc::memory::givePagesBackWhenIdle();
    objc::runloop::runFor(2);  // a pass for what was asked before
    // Reset after the first pass and before new work, so that the counts cover only workers that
    // run the blocks below.
    gWorkerStatesMade = 0;
    gWorkerStatesEnded = 0;
    auto group = dispatch_group_create();
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i)
        dispatch_group_async(group, dispatch_get_global_queue(0, 0), [&] {
            tlsWorkerState.touch();
            std::this_thread::sleep_for(5ms);
            ++ran;
        });
    ASSERT_EQ(dispatch_group_wait(group, after(kGuard)), 0);
    ASSERT_EQ(ran, 4);
    // The number of workers is not fixed: four blocks may be shared by fewer than four threads, so
    // the test needs at least one and later compares ended with made, not with 4.
    ASSERT_GE(gWorkerStatesMade, 1);
    EXPECT_EQ(gWorkerStatesEnded, 0);  // idle workers stay until a pass is asked for
    // A pass waits at most 0.1 s for the idle workers to end; one the system did not run within
    // that time (a loaded machine) ends at a later pass.
    for (int pass = 0; pass < 5 && gWorkerStatesEnded != gWorkerStatesMade; ++pass) {
        // Every round needs a new ask, since a finished pass clears the pending state. The wait
        // runs on the virtual clock, so the limit of one pass a second costs little real time.
        objc::memory::givePagesBackWhenIdle();
        ASSERT_TRUE(objc::runloop::runUntil([] { return !objc::memory::pagesBackPending(); }, kGuard));
    }
    EXPECT_EQ(gWorkerStatesEnded, gWorkerStatesMade);
    // The pool starts workers again for new work.
    auto again = dispatch_group_create();
    for (int i = 0; i < 4; ++i) dispatch_group_async(again, dispatch_get_global_queue(0, 0), [&] { ++ran; });
    ASSERT_EQ(dispatch_group_wait(again, after(kGuard)), 0);
    EXPECT_EQ(ran, 8);
}

// The pool's workers allocate from the main thread's arena: however many allocate at once, the process
// has one.
TEST_F(DispatchTest, WorkersAllocatingAtOnceShareTheMainArena) {
    // This variable sets glibc's limit on arenas, so with it in place the count below would say
    // nothing about the pool.
    if (std::getenv("MALLOC_ARENA_MAX")) GTEST_SKIP() << "the environment sets the arenas";
    auto group = dispatch_group_create();
    std::atomic<int> started{0};
    for (int i = 0; i < 8; ++i)
        dispatch_group_async(group, dispatch_get_global_queue(0, 0), [&] {
            ++started;
            for (int round = 0; round < 2000; ++round) {
                std::vector<std::unique_ptr<char[]>> blocks;
                // Sixteen blocks of 64 to 544 bytes (64 + 15 * 32), freed together at the end of
                // each round. The eight tasks thus allocate and free over and over at the same
                // time, which is when glibc would give threads arenas of their own.
                for (int j = 0; j < 16; ++j) blocks.emplace_back(new char[64 + j * 32]);
            }
        });
    ASSERT_EQ(dispatch_group_wait(group, after(kGuard)), 0);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    malloc_info(0, out);
    // The stream must be closed before text and size are read, because open_memstream brings them
    // up to date only on a flush or close. The buffer then belongs to the caller, who frees it
    // once it has been copied.
    std::fclose(out);
    std::string info(text, size);
    std::free(text);
    size_t heaps = 0;
    // malloc_info writes one heap element with a number for each arena, so counting the opening
    // tags counts the arenas. Searching on from at + 1 keeps the same tag from being found twice.
    for (size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) ++heaps;
    EXPECT_EQ(heaps, 1u) << info.substr(0, 400);
}

TEST_F(DispatchTest, DelayedBlockOnAGlobalQueueWakesAMainThreadWait) {
    objc::clock::VirtualScope virt;
    auto sema = dispatch_semaphore_create(0);
    dispatch_after(after(500), dispatch_get_global_queue(0, 0), [&] { dispatch_semaphore_signal(sema); });
    auto start = objc::clock::now();
    // The main thread is blocked here and not pumping, so the wait itself has to let virtual time
    // move on to the 500 s timer, whose block then signals from a worker.
    EXPECT_EQ(dispatch_semaphore_wait(sema, DISPATCH_TIME_FOREVER), 0);
    EXPECT_DOUBLE_EQ(virtualSecondsSince(start), 500.0);
}

TEST_F(DispatchTest, RealClockDelayedBlockFires) {
    bool fired = false;
    dispatch_after(after(0.01), dispatch_get_main_queue(), [&] { fired = true; });
    EXPECT_TRUE(objc::runloop::runUntil([&] { return fired; }, kGuard));
}

TEST_F(DispatchTest, ClockNeverGoesBackAcrossModeSwitches) {
    objc::clock::useVirtual(true);
    // Takes the virtual clock 1000 s ahead of where it started. Going back to real time must not
    // undo that, or deadlines and intervals measured across the switch would come out negative.
    objc::clock::advanceSeconds(1000);
    auto v = objc::clock::now();
    objc::clock::useVirtual(false);
    EXPECT_GE(objc::clock::now(), v);
}

TEST_F(DispatchTest, DispatchTimeArithmetic) {
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, 5), DISPATCH_TIME_FOREVER);
    dispatch_time_t t = dispatch_time(DISPATCH_TIME_NOW, 0);
    EXPECT_EQ(dispatch_time(t, 3 * NSEC_PER_MSEC), t + 3 * NSEC_PER_MSEC);
    // A delta too large to add gives DISPATCH_TIME_FOREVER and not a wrapped value, which could
    // lie in the past and end a wait at once.
    EXPECT_EQ(dispatch_time(t, INT64_MAX), DISPATCH_TIME_FOREVER);
}

TEST_F(DispatchTest, RepeatingTimerFiresUntilInvalidated) {
    objc::clock::VirtualScope virt;
    int ticks = 0;
    Ref<NSTimer> timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer* t) {
        // The timer is stopped from inside its own callback. Left alone it would go on ticking
        // every second of the 10 s run, so a count of 3 shows that no tick follows the
        // invalidation.
        if (++ticks == 3) t->invalidate();
    });
    objc::runloop::runFor(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer->isValid());

    int once = 0;
    Ref<NSTimer> single = NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](NSTimer*) { ++once; });
    // Due at 1 s, earlier than the other timer, but invalidated before any pumping. The count of 1
    // therefore comes from the 2 s timer alone, which turns invalid by itself after firing.
    Ref<NSTimer> cancelled = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer*) { ++once; });
    cancelled->invalidate();
    objc::runloop::runFor(10);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(single->isValid());
}

// Groups, semaphores, once ------------------------------------------------------------------------

TEST_F(DispatchTest, GroupWaitsForAllAndNotifiesOnTheGivenQueue) {
    auto group = dispatch_group_create();
    std::atomic<int> done{0};
    for (int i = 0; i < 40; ++i)
        dispatch_group_async(group, dispatch_get_global_queue(0, 0), [&] { ++done; });
    bool notified = false;
    int seenByNotify = -1;
    // The notification is only queued on the main queue when the group empties. Waiting for the
    // group does not pump that queue, so notified stays false until the drain, and by then all 40
    // increments can be seen.
    dispatch_group_notify(group, dispatch_get_main_queue(), [&] {
        notified = true;
        seenByNotify = done.load();
    });
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
    EXPECT_EQ(done.load(), 40);
    EXPECT_FALSE(notified);  // the main queue has not run yet
    objc::runloop::drain();
    EXPECT_TRUE(notified);
    EXPECT_EQ(seenByNotify, 40);
}

TEST_F(DispatchTest, GroupEnterLeaveAndTimeout) {
    objc::clock::VirtualScope virt;
    auto group = dispatch_group_create();
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0);  // empty group
    dispatch_group_enter(group);
    EXPECT_NE(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0);
    // A non-zero result means that the time ran out. The minute passes on the virtual clock, and
    // the group still has its one entry afterwards.
    EXPECT_NE(dispatch_group_wait(group, after(60)), 0);
    bool notified = false;
    dispatch_group_notify(group, dispatch_get_main_queue(), [&] { notified = true; });
    dispatch_group_leave(group);
    EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_NOW), 0);
    objc::runloop::drain();
    EXPECT_TRUE(notified);
    // The single enter has already been matched, so one more leave would take the count below
    // zero; it raises instead.
    EXPECT_THROW(dispatch_group_leave(group), objc::Exception);
}

TEST_F(DispatchTest, SemaphoreCountsAndTimesOut) {
    objc::clock::VirtualScope virt;
    EXPECT_EQ(dispatch_semaphore_create(-1), nullptr);
    auto s = dispatch_semaphore_create(2);
    EXPECT_EQ(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
    EXPECT_EQ(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
    EXPECT_NE(dispatch_semaphore_wait(s, DISPATCH_TIME_NOW), 0);
    auto start = objc::clock::now();
    // The two waits above used up the starting count of 2, so this one lasts its full 30 virtual
    // seconds and fails. A wait that timed out takes nothing: the signal below brings the count to
    // 1, and the last wait gets it at once.
    EXPECT_NE(dispatch_semaphore_wait(s, after(30)), 0);
    EXPECT_DOUBLE_EQ(virtualSecondsSince(start), 30.0);
    EXPECT_EQ(dispatch_semaphore_signal(s), 0);  // nobody waiting
    EXPECT_EQ(dispatch_semaphore_wait(s, after(30)), 0);
}

TEST_F(DispatchTest, SemaphoreTimeoutOnWorkerUnderVirtualClockEndsWhenMainPumps) {
    objc::clock::VirtualScope virt;
    std::atomic<long> result{-1};
    auto s = dispatch_semaphore_create(0);
    // The initial -1 marks a wait that has not returned. The worker cannot move the virtual clock
    // itself; its 45 s deadline passes only because the main thread pumps, well inside the 1000 s
    // limit.
    dispatch_async(dispatch_get_global_queue(0, 0), [&] { result = dispatch_semaphore_wait(s, after(45)); });
    EXPECT_TRUE(objc::runloop::runUntil([&] { return result.load() != -1; }, 1000));
    EXPECT_NE(result.load(), 0);
}

TEST_F(DispatchTest, OnceRunsOnceAcrossThreadsAndOthersSeeItsEffect) {
    dispatch_once_t once = 0;
    int value = 0;
    std::atomic<int> runs{0}, sawValue{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            // Threads that arrive while the first is still in the block must wait for it to
            // finish, not just skip it. value is a plain int read straight after the call, so
            // dispatch_once also has to make the write visible to all 16 threads; the sleep widens
            // the window for both mistakes.
            dispatch_once(&once, [&] {
                ++runs;
                std::this_thread::sleep_for(5ms);
                value = 42;
            });
            if (value == 42) ++sawValue;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(sawValue.load(), 16);
    dispatch_once(&once, [&] { ++runs; });
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(DispatchTest, OnceThatRaisesMayRunAgain) {
    dispatch_once_t once = 0;
    EXPECT_THROW(dispatch_once(&once, [] { throw std::runtime_error("x"); }), std::runtime_error);
    int runs = 0;
    // The block that raised does not count as done, so the same token lets the next one run.
    dispatch_once(&once, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

// Threads --------------------------------------------------------------------------------------

TEST_F(DispatchTest, ThreadsKnowTheMainThread) {
    EXPECT_TRUE(NSThread::isMainThread());
    EXPECT_EQ(NSThread::currentThread(), NSThread::mainThread());
    EXPECT_TRUE(NSThread::mainThread()->isMain());
    EXPECT_TRUE(objc::send(static_cast<id>(NSThread::class_()), NSThread::sel::isMainThread));
    EXPECT_EQ(NSThread::mainThread()->name()->utf8(), "main");

    // Each flag starts at the opposite of what is expected, so a block that did not run could not
    // pass the checks.
    std::atomic<bool> isMain{true}, instanceMain{true}, distinct{false};
    auto done = dispatch_semaphore_create(0);
    NSThread::detachNewThreadWithBlock([&] {
        isMain = NSThread::isMainThread();
        NSThread* t = NSThread::currentThread();
        instanceMain = objc::send(t, NSThread::sel::isMainThread);
        distinct = t != NSThread::mainThread() && t == NSThread::currentThread();
        t->threadDictionary()->setObject(NSStr("v"), NSStr("k"));
        dispatch_semaphore_signal(done);
    });
    EXPECT_EQ(dispatch_semaphore_wait(done, after(kGuard)), 0);
    EXPECT_FALSE(isMain);
    EXPECT_FALSE(instanceMain);
    EXPECT_TRUE(distinct);
    // The detached thread stored a value under this key in its own dictionary; finding nothing
    // here shows that the dictionaries are kept per thread.
    EXPECT_EQ(NSThread::mainThread()->threadDictionary()->objectForKey(NSStr("k")), nullptr);
}

TEST_F(DispatchTest, SleepFollowsTheVirtualClock) {
    objc::clock::VirtualScope virt;
    auto start = objc::clock::now();
    NSThread::sleepForTimeInterval(120);
    EXPECT_DOUBLE_EQ(virtualSecondsSince(start), 120.0);
}

TEST_F(DispatchTest, CallStackSymbolsStartAtTheCaller) {
    Ref<NSArray> lines = NSThread::callStackSymbols();
    ASSERT_GT(lines->count(), 1u);
    auto* first = lines->at<NSString>(0);
    ASSERT_NE(first, nullptr);
    // The first line must not be the callStackSymbols frame itself. The search respects case, so
    // this test's own name, which has a capital C there, does not match.
    EXPECT_EQ(first->utf8().find("callStackSymbols"), std::string::npos) << first->utf8();
}

// Locks ------------------------------------------------------------------------------------------

TEST_F(DispatchTest, ConditionLockHandsOverByCondition) {
    Ref<NSConditionLock> lock = NSConditionLock::alloc()->initWithCondition(0);
    EXPECT_EQ(lock->condition(), 0);
    EXPECT_FALSE(lock->tryLockWhenCondition(1));
    ASSERT_TRUE(lock->tryLockWhenCondition(0));
    EXPECT_FALSE(lock->tryLock());  // held
    std::vector<int> order;
    // The worker can get the lock only when it is free and its condition is 1, which the main
    // thread sets by unlockWithCondition. The main thread then needs 2, which only the worker
    // sets. This fixes the order at 1, 2, 3 whichever thread starts first, and the lock also
    // guards the vector.
    std::thread worker([&] {
        lock->lockWhenCondition(1);
        order.push_back(2);
        lock->unlockWithCondition(2);
    });
    order.push_back(1);
    lock->unlockWithCondition(1);
    lock->lockWhenCondition(2);
    order.push_back(3);
    // A plain unlock leaves the condition as it was, so it still reads 2 at the end.
    lock->unlock();
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lock->condition(), 2);
}

TEST_F(DispatchTest, SynchronizedExcludesPerObjectIsRecursiveAndReleasesOnException) {
    auto a = NSObject::new_(), b = NSObject::new_();
    long counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // The inner call takes the same object again on the same thread, which would hang if
            // the lock were not recursive. counter is not atomic, so threads that got in together
            // could lose increments and miss 8 * 2000 = 16000.
            for (int k = 0; k < 2000; ++k) objc::synchronized(a, [&] { objc::synchronized(a, [&] { ++counter; }); });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 16000);

    EXPECT_THROW(objc::synchronized(b, [] { throw std::runtime_error("x"); }), std::runtime_error);
    std::atomic<bool> got{false};
    // Has to be tried from another thread: the lock is recursive, so this thread could enter again
    // even if the exception had left it held.
    std::thread([&] { objc::synchronized(b, [&] { got = true; }); }).join();  // released by the throw
    EXPECT_TRUE(got);
    // With a null object the body still runs and its result is passed on.
    EXPECT_EQ(objc::synchronized(nullptr, [] { return 5; }), 5);
}

TEST_F(DispatchTest, LocksAndConditionsWork) {
    auto lock = NSLock::new_();
    EXPECT_TRUE(lock->tryLock());
    // The lock is already held by this same thread and is not recursive, so the attempt fails
    // after a millisecond. The recursive lock below accepts the second take, and needs one unlock
    // for each.
    EXPECT_FALSE(lock->lockWithTimeout(0.001));
    lock->unlock();
    auto rlock = NSRecursiveLock::new_();
    rlock->lock();
    EXPECT_TRUE(rlock->tryLock());
    rlock->unlock();
    rlock->unlock();

    auto cond = NSCondition::new_();
    bool ready = false;
    std::thread t([&] {
        cond->lock();
        ready = true;
        cond->signal();
        cond->unlock();
    });
    // ready is read and written only under the lock while the thread runs, and it is tested before
    // waiting. If the other thread signals first, the loop is skipped and the missed signal does
    // no harm; the loop also covers wake-ups without a signal.
    cond->lock();
    while (!ready) cond->wait();
    cond->unlock();
    t.join();
    EXPECT_TRUE(ready);
}

// Operation queues ---------------------------------------------------------------------------------

TEST_F(DispatchTest, SerialOperationQueueKeepsOrderOffMain) {
    auto q = NSOperationQueue::new_();
    // A limit of 1 makes the queue serial, which is what lets the blocks append to a plain vector
    // and what the underlying queue reports at the end.
    q->setMaxConcurrentOperationCount(1);
    std::vector<int> order;
    std::atomic<bool> offMain{true}, current{true};
    for (int i = 0; i < 100; ++i)
        q->addOperationWithBlock([&, i, raw = q.get()] {
            order.push_back(i);
            offMain = offMain && !NSThread::isMainThread();
            current = current && NSOperationQueue::currentQueue() == raw;
        });
    q->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(q->operationCount(), 0);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(current);
    ASSERT_NE(q->underlyingQueue(), nullptr);
    EXPECT_TRUE(q->underlyingQueue()->isSerial());
}

TEST_F(DispatchTest, DefaultOperationQueueIsConcurrent) {
    auto q = NSOperationQueue::new_();
    // Uses the underlying dispatch queue directly, so it shows that a new operation queue, with no
    // limit set, is backed by a concurrent one.
    EXPECT_TRUE(runsTwoAtOnce(q->underlyingQueue()));
}

TEST_F(DispatchTest, MainOperationQueueRunsWhenTheRunLoopIsPumped) {
    NSOperationQueue* main = NSOperationQueue::mainQueue();
    EXPECT_EQ(main->underlyingQueue(), dispatch_get_main_queue());
    // On the main thread the current queue is the main one even outside any operation.
    EXPECT_EQ(NSOperationQueue::currentQueue(), main);
    bool ran = false;
    main->addOperationWithBlock([&] { ran = NSThread::isMainThread(); });
    EXPECT_FALSE(ran);
    main->waitUntilAllOperationsAreFinished();  // pumps on the main thread
    EXPECT_TRUE(ran);
}
