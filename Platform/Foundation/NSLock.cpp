/*
 * Implements the timed and condition waits of the lock classes and the per-object locks behind
 * objc::synchronized. In NSConditionLock the flag locked_ is the lock itself; m_ is held only
 * briefly to guard the fields, and waiters sleep on cv_ until an unlock wakes them. Each syncEnter
 * needs a matching syncExit on the same thread, and the two share a table whose entries live only
 * while in use.
 */
#include "Foundation/NSLock.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace {
std::chrono::nanoseconds seconds(double s) {
    // Clamping keeps the conversion in range: 1e9 seconds is 1e18 nanoseconds, below the int64_t
    // limit of about 9.2e18. Negative values and NaN become zero.
    return std::chrono::nanoseconds(static_cast<int64_t>(std::max(0.0, std::min(s, 1e9)) * 1e9));
}
}  // namespace

OBJC_IMPLEMENTATION(NSLock) {}
OBJC_IMPLEMENTATION(NSRecursiveLock) {}
OBJC_IMPLEMENTATION(NSCondition) {}
OBJC_IMPLEMENTATION(NSConditionLock) {}

bool NSLock::lockWithTimeout(double s) { return m_.try_lock_for(seconds(s)); }

void NSCondition::wait() { cv_.wait(m_); }

// The caller must hold the lock and holds it again on return, also after a time-out. True may also
// mean a spurious wake-up.
bool NSCondition::waitWithTimeout(double s) { return cv_.wait_for(m_, seconds(s)) == std::cv_status::no_timeout; }

NSConditionLock* NSConditionLock::initWithCondition(long condition) {
    std::lock_guard<std::mutex> g(m_);
    condition_ = condition;
    return this;
}

long NSConditionLock::condition() {
    std::lock_guard<std::mutex> g(m_);
    return condition_;
}

void NSConditionLock::lock() {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return !locked_; });
    locked_ = true;
}

void NSConditionLock::unlock() {
    {
        std::lock_guard<std::mutex> g(m_);
        locked_ = false;
    }
    // Wakes every waiter, since they may want different conditions: a single wake-up could go to
    // one that cannot proceed while the right one sleeps on.
    cv_.notify_all();
}

bool NSConditionLock::tryLock() {
    std::lock_guard<std::mutex> g(m_);
    if (locked_) return false;
    locked_ = true;
    return true;
}

void NSConditionLock::lockWhenCondition(long condition) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return !locked_ && condition_ == condition; });
    locked_ = true;
}

bool NSConditionLock::tryLockWhenCondition(long condition) {
    std::lock_guard<std::mutex> g(m_);
    if (locked_ || condition_ != condition) return false;
    locked_ = true;
    return true;
}

bool NSConditionLock::lockWhenConditionWithTimeout(long condition, double s) {
    std::unique_lock<std::mutex> g(m_);
    // The predicate is tested once more at the deadline, so a lock that has just become available
    // is still taken.
    if (!cv_.wait_for(g, seconds(s), [&] { return !locked_ && condition_ == condition; })) return false;
    locked_ = true;
    return true;
}

void NSConditionLock::unlockWithCondition(long condition) {
    {
        std::lock_guard<std::mutex> g(m_);
        // Both fields change under one hold of m_, so no waiter sees the lock free with the old
        // condition.
        condition_ = condition;
        locked_ = false;
    }
    cv_.notify_all();
}

// @synchronized: one recursive lock per object while anybody holds or waits for it.
namespace {
struct SyncEntry {
    std::recursive_mutex m;
    long users = 0;
};
struct SyncTable {
    std::mutex m;
    std::unordered_map<id, SyncEntry*> entries;
};
SyncTable& syncTable() {
    static auto* t = new SyncTable;
    return *t;
}
}  // namespace

namespace objc::detail {

void syncEnter(id obj) {
    if (!obj) return;
    auto& t = syncTable();
    SyncEntry* e;
    {
        std::lock_guard<std::mutex> g(t.m);
        auto& slot = t.entries[obj];
        if (!slot) slot = new SyncEntry;
        e = slot;
        // Counted before t.m is released, so a syncExit on another thread cannot delete the entry
        // while this one waits for it.
        ++e->users;
    }
    // Locked outside t.m: the current holder needs t.m in syncExit, so waiting here with it held
    // would deadlock.
    e->m.lock();
}

void syncExit(id obj) {
    if (!obj) return;
    auto& t = syncTable();
    std::lock_guard<std::mutex> g(t.m);
    auto it = t.entries.find(obj);
    if (it == t.entries.end()) return;
    SyncEntry* e = it->second;
    e->m.unlock();
    if (--e->users == 0) {
        t.entries.erase(it);
        delete e;
    }
}

}  // namespace objc::detail
