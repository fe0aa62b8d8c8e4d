/*
 * Runs the shared bookkeeping behind coroutine tasks: completion callbacks, cancellation,
 * sleeping, continuations and waiting for a group. A task's state changes under its mutex, while
 * hooks and callbacks run after the lock is released, so they can use the state again. Suspended
 * coroutines are resumed through the main queue instead of on the thread that finished the work.
 * Where two events may race to resume one coroutine, a flag lets the first through.
 */
#include "Foundation/Task.h"

#include <cstdio>

#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/dispatch.h"
#include "Foundation/dispatch_internal.h"

namespace objc {

const char* CancellationError::what() const noexcept { return "the task was cancelled"; }

namespace task_detail {

StateBase::~StateBase() = default;

void StateBase::cancel() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(m);
        // The first cancellation takes the hook; later calls, or one after completion, do nothing
        // more. The flag is set even when the task is already done.
        if (cancelled.exchange(true) || done) return;
        hook = std::move(cancelHook);
        cancelHook = nullptr;
    }
    if (hook) hook();
}

void StateBase::finish() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
        cancelHook = nullptr;
        // Setting done and taking the list under one lock means a callback is either in this batch
        // or run directly by whenDone, so none is lost or run twice.
        callbacks.swap(onDone);
    }
    for (auto& c : callbacks) c();
}

void StateBase::whenDone(std::function<void()> callback) {
    {
        std::lock_guard<std::mutex> g(m);
        if (!done) {
            onDone.push_back(std::move(callback));
            return;
        }
    }
    // Already done: the callback runs at once, on the caller's thread.
    callback();
}

bool StateBase::isDone() {
    std::lock_guard<std::mutex> g(m);
    return done;
}

void StateBase::setCancelHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> g(m);
    cancelHook = std::move(hook);
}

void resumeOnMain(std::coroutine_handle<> h) {
    dispatch_async(dispatch_get_main_queue(), [h] { h.resume(); });
}

void misuse(const char* function, const char* what) {
    NSAssertionHandler::currentHandler()->handleFailureInFunction(function, __FILE__, __LINE__,
                                                                  NSString::stringWithFormat("%s", what));
}

void startSleep(std::coroutine_handle<> h, const std::shared_ptr<StateBase>& task, int64_t nanoseconds) {
    // Whichever comes first, the timer or a cancellation, resumes the task; the other does nothing.
    auto fired = std::make_shared<std::atomic<bool>>(false);
    // Copies of this closure share one flag, so the handle is resumed once even if the timer and a
    // cancellation both queue it. Resuming a coroutine twice would be undefined.
    auto resume = [h, fired] {
        if (!fired->exchange(true)) h.resume();
    };
    uint64_t timer = dispatch::detail::addTimer(dispatch_time(DISPATCH_TIME_NOW, nanoseconds),
                                                dispatch_get_main_queue(), resume);
    if (task) {
        task->setCancelHook([timer, resume] {
            dispatch::detail::cancelTimer(timer);
            dispatch_async(dispatch_get_main_queue(), resume);
        });
        // Cancelled between the check before suspending and the hook's installation.
        if (task->cancelled.load()) {
            // The hook may have run already on another thread; a second queued resume is harmless
            // because of the shared flag.
            task->setCancelHook(nullptr);
            dispatch::detail::cancelTimer(timer);
            dispatch_async(dispatch_get_main_queue(), resume);
        }
    }
}

ContinuationStateBase::~ContinuationStateBase() {
    if (!resumed.load() && handle)
        objc::log::write(objc::log::Level::Fault, "task",
                         "a continuation was dropped without being resumed; its task never ends");
}

void ContinuationStateBase::claim() {
    // The exchange is atomic, so of two racing resumes exactly one sees false and the other is
    // reported.
    if (resumed.exchange(true)) misuse("Continuation::resume", "a continuation was resumed more than once");
}

}  // namespace task_detail

// Groups -----------------------------------------------------------------------------------------

struct TaskGroup::WaitAll::Shared {
    size_t remaining = 0;
    // Set by the first failure or by the last child to finish; callbacks that come later return
    // early.
    bool resumed = false;
    std::exception_ptr failure;
    std::coroutine_handle<> handle;
    std::vector<Task<void>> children;
};

void TaskGroup::cancelAll() const {
    for (auto& c : children_) c.cancel();
}

// Returning false continues the awaiting coroutine without suspending; true leaves it to a child's
// callback to resume it.
bool TaskGroup::WaitAll::await_suspend(std::coroutine_handle<> h) {
    shared = std::make_shared<Shared>();
    shared->handle = h;
    shared->children = children;
    for (auto& c : children) {
        if (!c.isDone()) ++shared->remaining;
        else if (c.state()->error && !shared->failure) shared->failure = c.state()->error;
    }
    // A child has failed already, so the rest are cancelled and await_resume rethrows at once.
    if (shared->failure) {
        for (auto& c : children) c.cancel();
        return false;
    }
    if (shared->remaining == 0) return false;
    for (auto& c : children) {
        if (c.isDone()) continue;
        // Shared holds the children, and their states hold these callbacks; a strong reference
        // here would close a cycle.
        std::weak_ptr<Shared> weak = shared;
        auto st = c.state();
        st->whenDone([weak, st] {
            auto sh = weak.lock();
            if (!sh || sh->resumed) return;
            if (st->error) {
                sh->failure = st->error;
                // Set before the cancellations, so a child that finishes because of them does not
                // resume the handle again. The wait ends without waiting for the cancelled
                // children.
                sh->resumed = true;
                for (auto& other : sh->children) other.cancel();
                task_detail::resumeOnMain(sh->handle);
                return;
            }
            // With three children of which one was done at the start, remaining begins at 2 and
            // the second success resumes the waiter.
            if (--sh->remaining == 0) {
                sh->resumed = true;
                task_detail::resumeOnMain(sh->handle);
            }
        });
    }
    return true;
}

void TaskGroup::WaitAll::await_resume() const {
    // Shared is null when await_suspend did not run, and then there is no failure to report.
    if (shared && shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace objc
