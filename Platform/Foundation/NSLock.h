// Locks: NSLock, NSRecursiveLock, NSCondition, NSConditionLock, and objc::synchronized (the
// per-object recursive lock of the platform's @synchronized). Waits with a time-out use real time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

#include "Foundation/NSString.h"

class OBJC_EXPORT NSLock : public NSObject {
    OBJC_CLASS(NSLock, NSObject)
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool tryLock() { return m_.try_lock(); }
    bool lockWithTimeout(double seconds);  // the platform's lockBeforeDate:, relative
    NSString* name() const { return name_; }
    void setName(NSString* n) { name_ = n; }

private:
    std::timed_mutex m_;
    Ref<NSString> name_;
};

class OBJC_EXPORT NSRecursiveLock : public NSObject {
    OBJC_CLASS(NSRecursiveLock, NSObject)
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool tryLock() { return m_.try_lock(); }
    NSString* name() const { return name_; }
    void setName(NSString* n) { name_ = n; }

private:
    std::recursive_mutex m_;
    Ref<NSString> name_;
};

// A lock with a condition: wait() releases the lock while it sleeps; the caller re-checks its
// predicate after waking, as on the platform.
class OBJC_EXPORT NSCondition : public NSObject {
    OBJC_CLASS(NSCondition, NSObject)
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    void wait();
    bool waitWithTimeout(double seconds);  // false on time-out (the platform's waitUntilDate:)
    void signal() { cv_.notify_one(); }
    void broadcast() { cv_.notify_all(); }

private:
    std::mutex m_;
    std::condition_variable_any cv_;
};

class OBJC_EXPORT NSConditionLock : public NSObject {
    OBJC_CLASS(NSConditionLock, NSObject)
public:
    NSConditionLock* initWithCondition(long condition);
    long condition();
    void lock();
    void unlock();
    bool tryLock();
    void lockWhenCondition(long condition);
    bool tryLockWhenCondition(long condition);
    bool lockWhenConditionWithTimeout(long condition, double seconds);
    void unlockWithCondition(long condition);

private:
    std::mutex m_;  // guards the fields below
    std::condition_variable cv_;
    bool locked_ = false;
    long condition_ = 0;
};

namespace objc {

namespace detail {
OBJC_EXPORT void syncEnter(id obj);
OBJC_EXPORT void syncExit(id obj);
}  // namespace detail

// Runs fn holding obj's recursive lock (nil: no lock), released also when fn raises.
template <class F>
decltype(auto) synchronized(id obj, F&& fn) {
    struct Guard {
        id o;
        explicit Guard(id x) : o(x) { detail::syncEnter(o); }
        ~Guard() { detail::syncExit(o); }
    } guard(obj);
    return std::forward<F>(fn)();
}

}  // namespace objc
