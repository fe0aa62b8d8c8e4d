// Coroutine tasks on the main queue: start, sleep, continuations, cancellation, groups.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/Task.h"
#include "Foundation/dispatch.h"

using namespace std::chrono_literals;

namespace {

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override { objc::runloop::drain(); }
    void TearDown() override { objc::runloop::drain(); }
    objc::clock::VirtualScope virtualTime_;

    template <class T>
    static bool finish(const objc::Task<T>& t, double seconds = 100000) {
        return objc::runloop::runUntil([&] { return t.isDone(); }, seconds);
    }
};

double secondsSince(objc::clock::Duration start) {
    return std::chrono::duration<double>(objc::clock::now() - start).count();
}

objc::Task<int> answer(std::vector<std::string>* log) {
    log->push_back(NSThread::isMainThread() ? "start on main" : "start elsewhere");
    co_return 42;
}

objc::Task<int> doubled(std::vector<std::string>* log) {
    int v = co_await answer(log);
    log->push_back("awaited");
    co_return v * 2;
}

objc::Task<void> sleeper(std::chrono::seconds d, std::vector<std::string>* log) {
    try {
        co_await objc::sleepFor(d);
        log->push_back("woke");
    } catch (const objc::CancellationError&) {
        log->push_back("cancelled");
        throw;
    }
}

objc::Task<void> fails(std::chrono::seconds after, std::string message) {
    co_await objc::sleepFor(after);
    throw std::runtime_error(message);
}

}  // namespace

TEST_F(TaskTest, StartsWhenTheMainQueueRunsAndAwaitsOtherTasks) {
    std::vector<std::string> log;
    objc::Task<int> t = doubled(&log);
    EXPECT_TRUE(log.empty());  // scheduled, not started
    EXPECT_FALSE(t.isDone());
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(t.result(), 84);
    EXPECT_EQ(log, (std::vector<std::string>{"start on main", "awaited"}));
}

TEST_F(TaskTest, ResultBeforeTheEndRaises) {
    std::vector<std::string> log;
    auto t = sleeper(5s, &log);
    EXPECT_THROW(t.result(), objc::Exception);
    ASSERT_TRUE(finish(t));
    EXPECT_NO_THROW(t.result());
}

TEST_F(TaskTest, SleepUsesTheClockAndLongSleepsCostNoRealTime) {
    std::vector<std::string> log;
    auto start = objc::clock::now();
    auto t = sleeper(10000s, &log);
    ASSERT_TRUE(finish(t, 20000));
    EXPECT_EQ(log, (std::vector<std::string>{"woke"}));
    EXPECT_DOUBLE_EQ(secondsSince(start), 10000.0);
}

TEST_F(TaskTest, CancelWakesASleepingTaskWithCancellationError) {
    std::vector<std::string> log;
    auto start = objc::clock::now();
    auto t = sleeper(10000s, &log);
    objc::runloop::drain();  // started, now sleeping
    t.cancel();
    EXPECT_TRUE(t.isCancelled());
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled"}));
    EXPECT_LT(secondsSince(start), 1.0);  // virtual time did not go on to the sleep's end
    EXPECT_THROW(t.result(), objc::CancellationError);
}

TEST_F(TaskTest, CancelledBeforeStartFailsAtTheFirstSleepAndCheck) {
    std::vector<std::string> log;
    auto t = sleeper(1s, &log);
    t.cancel();
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled"}));

    bool reached = false;
    auto checker = objc::detach([&]() -> objc::Task<void> {
        co_await objc::checkCancellation();
        reached = true;
    });
    checker.cancel();
    ASSERT_TRUE(finish(checker));
    EXPECT_FALSE(reached);
    EXPECT_TRUE(checker.failed());
}

TEST_F(TaskTest, ContinuationResumedFromAnotherThreadContinuesOnMain) {
    // Resumed from a detached thread, a pool worker, and a thread of one's own marked outstanding.
    using Starter = void (*)(std::function<void()>);
    struct Case {
        const char* what;
        Starter start;
    } cases[] = {
        {"detached thread", [](std::function<void()> f) { NSThread::detachNewThreadWithBlock(std::move(f)); }},
        {"global queue", [](std::function<void()> f) { dispatch_async(dispatch_get_global_queue(0, 0), std::move(f)); }},
        {"own thread",
         [](std::function<void()> f) {
             auto work = std::make_shared<objc::dispatch::OutstandingWork>();
             std::thread([f = std::move(f), work]() mutable {
                 std::this_thread::sleep_for(5ms);
                 f();
             }).detach();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool onMainAfter = false;
        auto t = objc::detach([&]() -> objc::Task<std::string> {
            std::string v = co_await objc::withContinuation<std::string>([&](objc::Continuation<std::string> k) {
                c.start([k] { k.resume("from worker"); });
            });
            onMainAfter = NSThread::isMainThread();
            co_return v;
        });
        auto start = objc::clock::now();
        ASSERT_TRUE(finish(t));
        EXPECT_EQ(t.result(), "from worker");
        EXPECT_TRUE(onMainAfter);
        EXPECT_EQ(objc::clock::now(), start);  // virtual time waited for the worker
    }
}

TEST_F(TaskTest, ContinuationResumesOnceAndCarriesErrors) {
    std::atomic<int> secondResume{0};
    auto t = objc::detach([&]() -> objc::Task<void> {
        co_await objc::withContinuation<void>([&](objc::Continuation<void> c) {
            c.resume();
            try {
                c.resume();
            } catch (const objc::Exception& e) {
                if (e.name == "NSInternalInconsistencyException") ++secondResume;
            }
            EXPECT_TRUE(c.wasResumed());
        });
    });
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(secondResume.load(), 1);

    auto failing = objc::detach([]() -> objc::Task<int> {
        co_return co_await objc::withContinuation<int>([](objc::Continuation<int> c) {
            c.resumeThrowing(std::make_exception_ptr(std::runtime_error("lost")));
        });
    });
    ASSERT_TRUE(finish(failing));
    EXPECT_THROW(failing.result(), std::runtime_error);
}

TEST_F(TaskTest, ExceptionsReachTheAwaiter) {
    std::string caught;
    auto t = objc::detach([&]() -> objc::Task<void> {
        try {
            co_await fails(1s, "bad");
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(caught, "bad");
    EXPECT_FALSE(t.failed());
}

TEST_F(TaskTest, DroppedHandleDoesNotStopTheTask) {
    std::vector<std::string> log;
    objc::detach(sleeper(3s, &log));
    EXPECT_TRUE(objc::runloop::runUntil([&] { return !log.empty(); }, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"woke"}));
}

TEST_F(TaskTest, DetachedLambdaKeepsItsCapturesUntilTheEnd) {
    auto shared = std::make_shared<int>(5);
    std::weak_ptr<int> watch = shared;
    int seen = 0;
    auto t = objc::detach([shared = std::move(shared), &seen]() -> objc::Task<void> {
        co_await objc::sleepFor(2s);
        seen = *shared;
    });
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(seen, 5);
    EXPECT_TRUE(watch.expired());
}

TEST_F(TaskTest, YieldLetsOtherMainBlocksRunFirst) {
    std::vector<std::string> log;
    auto t = objc::detach([&]() -> objc::Task<void> {
        log.push_back("task 1");
        dispatch_async(dispatch_get_main_queue(), [&] { log.push_back("block"); });
        co_await objc::yield();
        log.push_back("task 2");
    });
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(log, (std::vector<std::string>{"task 1", "block", "task 2"}));
}

TEST_F(TaskTest, GroupWaitsForAllChildren) {
    std::vector<std::string> log;
    auto start = objc::clock::now();
    auto t = objc::detach([&]() -> objc::Task<void> {
        objc::TaskGroup group;
        group.add(sleeper(3s, &log));
        group.add(sleeper(1s, &log));
        group.addTask([&]() -> objc::Task<void> {
            co_await objc::sleepFor(2s);
            log.push_back("lambda");
        });
        co_await group.waitAll();
        log.push_back("all");
    });
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(log, (std::vector<std::string>{"woke", "lambda", "woke", "all"}));
    EXPECT_DOUBLE_EQ(secondsSince(start), 3.0);
}

TEST_F(TaskTest, GroupFailsAtTheFirstFailureAndCancelsTheRest) {
    std::vector<std::string> log;
    std::string error;
    auto start = objc::clock::now();
    auto t = objc::detach([&]() -> objc::Task<void> {
        objc::TaskGroup group;
        group.add(sleeper(1000s, &log));
        group.add(fails(2s, "second child"));
        group.add(fails(5s, "later child"));
        try {
            co_await group.waitAll();
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    });
    ASSERT_TRUE(finish(t));
    EXPECT_EQ(error, "second child");
    EXPECT_DOUBLE_EQ(secondsSince(start), 2.0);
    objc::runloop::drain();
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled"}));
}

TEST_F(TaskTest, EmptyGroupAndAlreadyFinishedChildren) {
    bool done = false;
    auto t = objc::detach([&]() -> objc::Task<void> {
        objc::TaskGroup empty;
        co_await empty.waitAll();
        objc::TaskGroup finished;
        std::vector<std::string> log;
        auto child = sleeper(1s, &log);
        co_await child;
        finished.add(child);
        co_await finished.waitAll();
        done = true;
    });
    ASSERT_TRUE(finish(t));
    EXPECT_TRUE(done);
}
