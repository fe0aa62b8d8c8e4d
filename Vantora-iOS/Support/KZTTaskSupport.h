// Helpers of the library's asynchronous code (coroutine tasks on the main queue).
//
//   co_await KZTAwait(child)            the child's result; cancelling the awaiting task meanwhile
//                                       cancels the child (a plain co_await of a task does not)
//   co_await KZTAwaitAll(children)      every child finished; the first failure is rethrown after the
//                                       others were cancelled and have ended
//   KZTSleepMilliseconds(ms)            a cancellable sleep on the process clock, at most
//                                       KZTMaxWaitMilliseconds long
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Foundation/Task.h"

// The longest single wait the library makes for a request's wait values (milliseconds): a wait
// from outside is never trusted to fit a nanosecond count.
inline constexpr uint64_t KZTMaxWaitMilliseconds = 60'000;

inline int64_t KZTClampedWaitNanoseconds(uint64_t milliseconds) {
    return static_cast<int64_t>(std::min(milliseconds, KZTMaxWaitMilliseconds)) * 1'000'000;
}

inline objc::SleepAwaiter KZTSleepMilliseconds(uint64_t milliseconds) {
    return objc::sleepFor(std::chrono::nanoseconds(KZTClampedWaitNanoseconds(milliseconds)));
}

template <class T>
struct KZTChildAwaiter {
    objc::Task<T> child;
    std::shared_ptr<objc::task_detail::StateBase> parent;

    bool await_ready() const { return child.isDone(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        parent = objc::task_detail::taskOf(h);
        if (parent) {
            objc::Task<T> kept = child;
            parent->setCancelHook([kept] { kept.cancel(); });
            if (parent->cancelled.load()) child.cancel();
        }
        child.state()->whenDone([h] { objc::task_detail::resumeOnMain(h); });
    }
    T await_resume() {
        if (parent) parent->setCancelHook(nullptr);
        return child.result();
    }
};

template <class T>
KZTChildAwaiter<T> KZTAwait(objc::Task<T> child) {
    return KZTChildAwaiter<T>{std::move(child), nullptr};
}

inline objc::Task<void> KZTAwaitAll(std::vector<objc::Task<void>> children) {
    std::exception_ptr failure;
    for (auto& child : children) {
        try {
            if (failure) child.cancel();
            co_await KZTAwait(child);
        } catch (...) {
            if (!failure) failure = std::current_exception();
            for (auto& other : children) other.cancel();
        }
    }
    if (failure) std::rethrow_exception(failure);
}
