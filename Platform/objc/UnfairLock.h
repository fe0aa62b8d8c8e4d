// A lock for short critical sections that are taken far more often than they are contended: the
// runtime's side records (weak references and associated objects) and a notification centre's
// registrations, each taken a few times for every object an app makes.
//
// It is one 32-bit word. Taking a free lock is one compare-and-swap and giving it back one exchange,
// with none of a general mutex's checks of kind, owner and robustness; several locks fit one cache
// line. A thread that finds it taken spins briefly, then sleeps in the kernel (std::atomic's wait, a
// futex on Linux) until the holder gives it back. It is not recursive and has no owner: the thread
// that took it gives it back. Not fair: a thread that arrives as it is given back may take it first.
#pragma once

#include <atomic>
#include <cstdint>

namespace objc {

class UnfairLock {
public:
    UnfairLock() = default;
    UnfairLock(const UnfairLock&) = delete;
    UnfairLock& operator=(const UnfairLock&) = delete;

    void lock() noexcept {
        uint32_t expected = kFree;
        if (state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed)) [[likely]]
            return;
        lockContended();
    }

    bool try_lock() noexcept {
        uint32_t expected = kFree;
        return state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void unlock() noexcept {
        if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) [[unlikely]]
            state_.notify_one();
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kTaken = 1;      // taken, nobody asleep on it
    static constexpr uint32_t kWaitedFor = 2;  // taken, and a thread may be asleep on it

    [[gnu::noinline, gnu::cold]] void lockContended() noexcept {
        // The holder is most likely a few instructions from giving it back.
        for (int i = 0; i < kSpins; ++i) {
            relax();
            uint32_t expected = kFree;
            if (state_.load(std::memory_order_relaxed) == kFree &&
                state_.compare_exchange_weak(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        // Marked as waited for, so that the holder's unlock wakes a sleeper. Whoever takes it this way
        // keeps the mark (a spare wake-up at worst): a sleeper that another woke may still be waiting.
        while (state_.exchange(kWaitedFor, std::memory_order_acquire) != kFree) state_.wait(kWaitedFor, std::memory_order_relaxed);
    }

    static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    static constexpr int kSpins = 64;
    std::atomic<uint32_t> state_{kFree};
};

}  // namespace objc
