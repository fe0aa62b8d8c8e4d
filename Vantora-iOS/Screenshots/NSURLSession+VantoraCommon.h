// NSURLSession(VantoraCommon): the application's URL sessions that a scroll step waits for, and the
// waits.
//
// Registry (class operations, any thread; one lock guards it):
//   vantora_trackSession:    adds a session, held weakly; one whose sessionDescription begins with
//                            "Vantora" (the library's own) is never added
//   vantora_untrackSession:  removes it
//   vantora_allSessions      the registered sessions still alive; nil before the first registration
//
// Waits (coroutines on the main queue, every wait on the process clock):
//   waitForQuiescence(session, interval, deadline)   pass after pass: asks the session for its tasks;
//       returns when none is running; otherwise waits for each running task to complete (at most
//       KZTTaskCompletionTimeoutSeconds each) and sleeps max(interval, 1000) ms. A task whose
//       cancellation was asked counts as finished. The wait also returns at the deadline (clock
//       time), so that a request that never ends (a stream, a long poll) cannot hold a capture.
//   waitForCompletion(task, timeout)                 until the task's state is completed or the
//       timeout (seconds) has passed; never fails
//   waitForAllSessions(interval)                     every registered session at once, bounded by
//       KZTNetworkWaitLimitSeconds from now; fails only when the waiting task is cancelled
#pragma once

#include <cstdint>

#include "Foundation/NSURLSession.h"
#include "Foundation/Task.h"

// The bounds of the waits for the application's traffic.
inline constexpr double KZTTaskCompletionTimeoutSeconds = 10;
inline constexpr double KZTNetworkWaitLimitSeconds = 30;

struct NSURLSession_VantoraCommon {
    struct sel {
        static inline const objc::Sel<void(NSURLSession*)> vantora_trackSession{"vantora_trackSession:"};
        static inline const objc::Sel<void(NSURLSession*)> vantora_untrackSession{"vantora_untrackSession:"};
        static inline const objc::Sel<Ref<NSArray>()> vantora_allSessions{"vantora_allSessions"};
    };

    static objc::Task<void> waitForQuiescence(Ref<NSURLSession> session, uint64_t intervalMilliseconds,
                                              int64_t deadlineNanoseconds);
    static objc::Task<void> waitForCompletion(Ref<NSURLSessionTask> task,
                                              double timeoutSeconds = KZTTaskCompletionTimeoutSeconds);
    static objc::Task<void> waitForAllSessions(uint64_t intervalMilliseconds);

    struct Impl;  // the bodies (in the .cpp)
};

inline void vantora_trackSession(NSURLSession* session) {
    objc::send(NSURLSession::class_(), NSURLSession_VantoraCommon::sel::vantora_trackSession, session);
}
inline void vantora_untrackSession(NSURLSession* session) {
    objc::send(NSURLSession::class_(), NSURLSession_VantoraCommon::sel::vantora_untrackSession, session);
}
inline Ref<NSArray> vantora_allSessions() {
    return objc::send(NSURLSession::class_(), NSURLSession_VantoraCommon::sel::vantora_allSessions);
}
