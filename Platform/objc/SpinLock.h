// A lock for sections of a few dozen instructions that nothing inside can block (an object's side
// record). Taking it is one atomic exchange and letting it go a plain store (a std::mutex pays an
// atomic exchange for each). A waiter spins a while, then yields its
// processor, so a holder that was preempted is not starved; it never sleeps on the lock.
// Not recursive. Works with std::lock_guard and std::unique_lock.
#pragma once

#include <atomic>
#include <thread>

namespace objc {

class SpinLock {
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock() noexcept {
        while (held_.exchange(true, std::memory_order_acquire)) {
            unsigned spins = 0;
            // Reads until the lock looks free, so that waiters do not keep taking the line away.
            while (held_.load(std::memory_order_relaxed)) {
                if (++spins < kSpinsBeforeYield) {
                    relax();
                } else {
                    std::this_thread::yield();
                    spins = 0;
                }
            }
        }
    }
    bool try_lock() noexcept {
        return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    static constexpr unsigned kSpinsBeforeYield = 128;
    static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield" ::: "memory");
#endif
    }
    std::atomic<bool> held_{false};
};

}  // namespace objc
