/*
 * Keeps a weak registry of URL sessions and lets a caller wait until their running tasks have
 * ended. The wait takes a snapshot of the registry, gives all sessions one common deadline and,
 * for each, repeats rounds of listing tasks, waiting for the running ones and pausing. A session
 * is done when a round finds nothing running or the deadline has passed.
 */
#include "Screenshots/NSURLSession+VantoraCommon.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSRunLoop.h"
#include "Support/KZTTaskSupport.h"

namespace {

// The registry: made at the first registration, guarded by one lock since sessions register on the
// application's threads and leave on whichever thread releases them.
std::mutex& registryLock() {
    static std::mutex* const m = new std::mutex;
    return *m;
}
NSHashTable* gAllWeakSessions = nullptr;  // lives as long as the process once made

// Sessions whose description starts with "Vantora" stay out of the registry, so the wait doesn't
// depend on their traffic.
bool isLibrarySession(NSURLSession* session) {
    Ref<NSString> description = session->sessionDescription();
    return description && description->hasPrefix("Vantora");
}

int64_t nowNanoseconds() { return objc::clock::now().count(); }

// The tasks of a session, as its delegate queue hands them over.
objc::Task<Ref<NSArray>> allTasksOf(Ref<NSURLSession> session) {
    Ref<NSArray> tasks = co_await objc::withContinuation<Ref<NSArray>>([&](objc::Continuation<Ref<NSArray>> k) {
        // The continuation is captured by value because the handler may run after this lambda has
        // returned.
        session->getAllTasksWithCompletionHandler([k](NSArray* all) { k.resume(Ref<NSArray>(all)); });
    });
    co_return tasks;
}

}  // namespace

struct NSURLSession_VantoraCommon::Impl {
    static void vantora_trackSession(Class, NSURLSession* session) {
        if (!session || isLibrarySession(session)) return;
        std::lock_guard lock(registryLock());
        // The table is handed over to a plain pointer that is never released. It holds sessions
        // weakly, so being registered doesn't keep a session alive.
        if (!gAllWeakSessions) gAllWeakSessions = NSHashTable::weakObjectsHashTable().release();
        if (!gAllWeakSessions->containsObject(session)) gAllWeakSessions->addObject(session);
    }
    static void vantora_untrackSession(Class, NSURLSession* session) {
        std::lock_guard lock(registryLock());
        if (gAllWeakSessions && session) gAllWeakSessions->removeObject(session);
    }
    static Ref<NSArray> vantora_allSessions(Class) {
        std::lock_guard lock(registryLock());
        // The array holds its sessions strongly, so those in the snapshot stay alive while the
        // caller works through it. Nil means nothing was ever registered.
        return gAllWeakSessions ? gAllWeakSessions->allObjects() : nil;
    }
};

objc::Task<void> NSURLSession_VantoraCommon::waitForCompletion(Ref<NSURLSessionTask> task, double timeoutSeconds) {
    // Shared by the observer, the timer and the coroutine, since a callback can still hold it
    // after the wait is over.
    struct Watch {
        std::atomic<bool> ended{false};
        long token = 0;
        Ref<NSTimer> timer;
    };
    auto watch = std::make_shared<Watch>();
    // The body runs within the suspension: it borrows the frame's values.
    co_await objc::withContinuation<void>([&](objc::Continuation<void> k) {
        auto end = [watch, k] {
            // Completion and timeout may both arrive; the exchange lets only the first resume, as
            // a continuation may be resumed just once.
            if (!watch->ended.exchange(true)) k.resume();
        };
        watch->token = task->addStateObserver([end](NSURLSessionTask*, NSURLSessionTaskState state) {
            if (state == NSURLSessionTaskStateCompleted) end();
        });
        // Checked after the observer is added: a task that completed just before that would send
        // no further change, and the wait would last until the timeout.
        if (task->state() == NSURLSessionTaskStateCompleted) return end();
        watch->timer = NSTimer::scheduledTimerWithTimeInterval(std::max(0.0, timeoutSeconds), false, [end](NSTimer*) { end(); });
    });
    // Reached after completion and after timeout alike, so neither the observer nor a timer is
    // left behind.
    task->removeStateObserver(watch->token);
    if (watch->timer) watch->timer->invalidate();
}

objc::Task<void> NSURLSession_VantoraCommon::waitForQuiescence(Ref<NSURLSession> session, uint64_t intervalMilliseconds,
                                                               int64_t deadlineNanoseconds) {
    for (;;) {
        if (nowNanoseconds() >= deadlineNanoseconds) co_return;
        Ref<NSArray> tasks = co_await KZTAwait(allTasksOf(session));
        std::vector<objc::Task<void>> waits;
        if (tasks) {
            // Seconds until the deadline, measured after the listing, which takes time itself.
            // With 2.5 left, no task is waited for longer than 2.5; a negative rest becomes 0 in
            // waitForCompletion.
            double left = static_cast<double>(deadlineNanoseconds - nowNanoseconds()) / 1e9;
            for (auto* task : tasks->of<NSURLSessionTask>()) {
                if (!task || task->state() != NSURLSessionTaskStateRunning || task->isCancelled()) continue;
                waits.push_back(waitForCompletion(Ref<NSURLSessionTask>(task), std::min(KZTTaskCompletionTimeoutSeconds, left)));
            }
        }
        if (waits.empty()) co_return;
        co_await KZTAwaitAll(std::move(waits));
        // The pause gives follow-up requests time to start before the next listing. It lasts at
        // least a second: 200 becomes 1000, while 1500 stays. The deadline is checked only at the
        // top of the loop, so a pause can run past it.
        co_await KZTSleepMilliseconds(std::max<uint64_t>(intervalMilliseconds, 1000));

    }
}

objc::Task<void> NSURLSession_VantoraCommon::waitForAllSessions(uint64_t intervalMilliseconds) {
    Ref<NSArray> sessions = vantora_allSessions();
    if (!sessions || sessions->count() == 0) co_return;
    // Computed once before any wait, so the limit covers all sessions together and doesn't grow
    // with their number.
    int64_t deadline = nowNanoseconds() + static_cast<int64_t>(KZTNetworkWaitLimitSeconds * 1e9);
    std::vector<objc::Task<void>> waits;
    for (auto* session : sessions->of<NSURLSession>())
        if (session) waits.push_back(waitForQuiescence(Ref<NSURLSession>(session), intervalMilliseconds, deadline));
    co_await KZTAwaitAll(std::move(waits));
}

OBJC_CATEGORY(NSURLSession, VantoraCommon) {
    using Impl = NSURLSession_VantoraCommon::Impl;
    using sel = NSURLSession_VantoraCommon::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(vantora_trackSession),
        OBJC_CLASS_METHOD(vantora_untrackSession),
        OBJC_CLASS_METHOD(vantora_allSessions),
    });
}
