// Asynchronous tasks bound to the main thread, as C++20 coroutines.
//
//   objc::Task<int> load() { co_await objc::sleepFor(100ms); co_return 42; }
//   objc::Task<void> t = run();           // scheduled on the main queue: starts when it is pumped
//
// Every task body runs on the main thread, started and resumed by blocks of the main queue:
//   co_await objc::sleepFor(d)            resumes after d on the clock (virtual time works); throws
//                                         objc::CancellationError when the task is (or gets) cancelled
//   co_await otherTask                    the other task's result (or its exception)
//   co_await objc::withContinuation<T>(f) calls f with a one-shot objc::Continuation<T>; resuming it
//                                         (from any thread) continues the task on the main queue
//   co_await objc::checkCancellation()    throws objc::CancellationError when cancelled
//   co_await objc::yield()                lets the main queue run other blocks first
//
// A task keeps running when every Task handle to it is gone (an unstructured task); objc::detach
// says so explicitly. A coroutine lambda's captures die with the lambda object, so start lambdas
// through objc::detach(lambda) (which keeps the lambda alive until the task ends) or use functions.
#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "objc/objc.h"

namespace objc {

struct OBJC_EXPORT CancellationError : std::exception {
    const char* what() const noexcept override;
};

namespace task_detail {

struct OBJC_EXPORT StateBase {
    virtual ~StateBase();
    std::mutex m;
    std::atomic<bool> cancelled{false};
    bool done = false;
    std::exception_ptr error;
    std::vector<std::function<void()>> onDone;
    std::function<void()> cancelHook;  // set while the task waits in a cancellable suspension

    void cancel();
    void finish();                                  // marks done, then runs (and drops) onDone
    void whenDone(std::function<void()> callback);  // at once when already done
    bool isDone();
    void setCancelHook(std::function<void()> hook);
};

template <class T>
struct State : StateBase {
    std::optional<T> value;
};
template <>
struct State<void> : StateBase {};

OBJC_EXPORT void resumeOnMain(std::coroutine_handle<> h);
[[noreturn]] OBJC_EXPORT void misuse(const char* function, const char* what);
OBJC_EXPORT void startSleep(std::coroutine_handle<> h, const std::shared_ptr<StateBase>& task, int64_t nanoseconds);

struct InitialAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { resumeOnMain(h); }
    void await_resume() const noexcept {}
};

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const noexcept {
        std::shared_ptr<StateBase> st = h.promise().state;
        h.destroy();
        st->finish();
    }
    void await_resume() const noexcept {}
};

template <class P>
std::shared_ptr<StateBase> taskOf(std::coroutine_handle<P> h) {
    if constexpr (requires { h.promise().state; }) return h.promise().state;
    else return nullptr;
}

}  // namespace task_detail

template <class T = void>
class Task;

namespace task_detail {

template <class T>
struct PromiseBase {
    std::shared_ptr<State<T>> state = std::make_shared<State<T>>();
    Task<T> get_return_object();
    InitialAwaiter initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->error = std::current_exception(); }
};

template <class T>
struct Promise : PromiseBase<T> {
    template <class U>
    void return_value(U&& v) { this->state->value.emplace(std::forward<U>(v)); }
};
template <>
struct Promise<void> : PromiseBase<void> {
    void return_void() {}
};

}  // namespace task_detail

template <class T>
class Task {
public:
    using promise_type = task_detail::Promise<T>;

    Task() = default;
    explicit Task(std::shared_ptr<task_detail::State<T>> s) : s_(std::move(s)) {}

    bool valid() const { return s_ != nullptr; }
    bool isDone() const { return s_ && s_->isDone(); }
    // Done with an exception.
    bool failed() const { return isDone() && s_->error != nullptr; }
    bool isCancelled() const { return s_ && s_->cancelled.load(); }
    // Marks the task cancelled; a sleep it waits in ends at once with CancellationError.
    void cancel() const { if (s_) s_->cancel(); }
    // The result of a finished task (rethrows its exception). Raises when it has not finished.
    T result() const {
        if (!isDone()) task_detail::misuse("Task::result", "the task has not finished");
        if (s_->error) std::rethrow_exception(s_->error);
        if constexpr (!std::is_void_v<T>) return *s_->value;
    }
    const std::shared_ptr<task_detail::State<T>>& state() const { return s_; }

    struct Awaiter {
        std::shared_ptr<task_detail::State<T>> s;
        bool await_ready() const { return s->isDone(); }
        void await_suspend(std::coroutine_handle<> h) const {
            s->whenDone([h] { task_detail::resumeOnMain(h); });
        }
        T await_resume() const {
            if (s->error) std::rethrow_exception(s->error);
            if constexpr (!std::is_void_v<T>) return *s->value;
        }
    };
    Awaiter operator co_await() const {
        if (!s_) task_detail::misuse("co_await Task", "the task is empty");
        return Awaiter{s_};
    }

private:
    std::shared_ptr<task_detail::State<T>> s_;
};

template <class T>
Task<T> task_detail::PromiseBase<T>::get_return_object() {
    return Task<T>(state);
}

// Sleeping on the process clock ------------------------------------------------------------------

struct SleepAwaiter {
    int64_t nanoseconds;
    std::shared_ptr<task_detail::StateBase> task;
    bool await_ready() const { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        task = task_detail::taskOf(h);
        if (task && task->cancelled.load()) return false;
        task_detail::startSleep(h, task, nanoseconds);
        return true;
    }
    void await_resume() {
        if (task) {
            task->setCancelHook(nullptr);
            if (task->cancelled.load()) throw CancellationError();
        }
    }
};

template <class Rep, class Period>
SleepAwaiter sleepFor(std::chrono::duration<Rep, Period> d) {
    return SleepAwaiter{std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(), nullptr};
}

struct CheckCancellationAwaiter {
    bool cancelled = false;
    bool await_ready() const { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        auto t = task_detail::taskOf(h);
        cancelled = t && t->cancelled.load();
        return false;
    }
    void await_resume() const {
        if (cancelled) throw CancellationError();
    }
};
inline CheckCancellationAwaiter checkCancellation() { return {}; }

struct YieldAwaiter {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) const { task_detail::resumeOnMain(h); }
    void await_resume() const {}
};
inline YieldAwaiter yield() { return {}; }

// One-shot continuations -------------------------------------------------------------------------

namespace task_detail {
struct OBJC_EXPORT ContinuationStateBase {
    virtual ~ContinuationStateBase();
    std::atomic<bool> resumed{false};
    std::coroutine_handle<> handle;
    std::exception_ptr error;
    // Claims the one resumption; a second one is reported through the assertion handler.
    void claim();
};
template <class T>
struct ContinuationState : ContinuationStateBase {
    std::optional<T> value;
};
template <>
struct ContinuationState<void> : ContinuationStateBase {};
}  // namespace task_detail

template <class T = void>
class Continuation {
public:
    explicit Continuation(std::shared_ptr<task_detail::ContinuationState<T>> s) : s_(std::move(s)) {}

    template <class U = T>
        requires(!std::is_void_v<U>)
    void resume(U value) const {
        s_->claim();
        s_->value.emplace(std::move(value));
        task_detail::resumeOnMain(s_->handle);
    }
    void resume() const
        requires std::is_void_v<T>
    {
        s_->claim();
        task_detail::resumeOnMain(s_->handle);
    }
    void resumeThrowing(std::exception_ptr error) const {
        s_->claim();
        s_->error = std::move(error);
        task_detail::resumeOnMain(s_->handle);
    }
    bool wasResumed() const { return s_->resumed.load(); }

private:
    std::shared_ptr<task_detail::ContinuationState<T>> s_;
};

template <class T, class F>
struct ContinuationAwaiter {
    F body;
    std::shared_ptr<task_detail::ContinuationState<T>> s = std::make_shared<task_detail::ContinuationState<T>>();
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        s->handle = h;
        body(Continuation<T>(s));
    }
    T await_resume() {
        if (s->error) std::rethrow_exception(s->error);
        if constexpr (!std::is_void_v<T>) return std::move(*s->value);
    }
};

template <class T = void, class F>
ContinuationAwaiter<T, std::decay_t<F>> withContinuation(F&& body) {
    return {std::forward<F>(body)};
}

// Groups -----------------------------------------------------------------------------------------

// Children are tasks; waitAll() ends when all have finished, or at the first failure, which it
// rethrows after cancelling the children still running.
class OBJC_EXPORT TaskGroup {
public:
    void add(Task<void> child) { children_.push_back(std::move(child)); }
    template <class F>
    void addTask(F&& body);  // keeps the callable alive while its task runs
    void cancelAll() const;
    size_t count() const { return children_.size(); }

    struct OBJC_EXPORT WaitAll {
        std::vector<Task<void>> children;
        struct Shared;
        std::shared_ptr<Shared> shared;
        bool await_ready() const { return false; }
        bool await_suspend(std::coroutine_handle<> h);
        void await_resume() const;
    };
    WaitAll waitAll() const { return WaitAll{children_, nullptr}; }

private:
    std::vector<Task<void>> children_;
};

// Unstructured start: the task runs on without a handle.
template <class T>
void detach(Task<T>) {}

// Starts the coroutine callable and keeps it (and so its captures) alive until the task ends.
template <class F>
    requires std::is_invocable_v<F&>
auto detach(F body) {
    auto holder = std::make_shared<F>(std::move(body));
    auto task = (*holder)();
    task.state()->whenDone([holder] {});
    return task;
}

template <class F>
void TaskGroup::addTask(F&& body) {
    add(detach(std::forward<F>(body)));
}

}  // namespace objc
