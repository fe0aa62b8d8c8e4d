#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "objc/UnfairLock.h"

namespace {

using namespace std::chrono_literals;

// Threads that take the lock in turn, many times each, never find another inside, and every
// increment of the plain counter it guards is kept.
TEST(UnfairLock, OneThreadInsideAtATimeUnderContention) {
    objc::UnfairLock lock;
    long counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    constexpr int kThreads = 8, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<objc::UnfairLock> hold(lock);
                if (inside.fetch_add(1, std::memory_order_relaxed) != 0) overlapped = true;
                ++counter;
                // Now and then a holder stays long enough for the others to go to sleep on it.
                if (i % 4096 == 0) std::this_thread::sleep_for(100us);
                inside.fetch_sub(1, std::memory_order_relaxed);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, long(kThreads) * kRounds);
}

// Threads that find the lock held past their spin sleep on it; each is woken in turn as the lock
// is given back, the first by the holder and every later one by the thread before it, so that none
// is left asleep on a free lock.
TEST(UnfairLock, SleepersAreWokenOneAfterAnother) {
    objc::UnfairLock lock;
    lock.lock();
    constexpr int kWaiters = 4;
    std::atomic<int> through{0};
    std::vector<std::future<void>> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.push_back(std::async(std::launch::async, [&] {
            std::lock_guard<objc::UnfairLock> hold(lock);
            through.fetch_add(1);
        }));
    std::this_thread::sleep_for(50ms);  // far past the spin: the waiters are asleep
    EXPECT_EQ(through.load(), 0);
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
    for (auto& w : waiters) ASSERT_EQ(w.wait_for(10s), std::future_status::ready) << "a waiter was never woken";
    EXPECT_EQ(through.load(), kWaiters);
    // Free again, and taken at once.
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
}

}  // namespace
