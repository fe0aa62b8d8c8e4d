// Dispatch queues, groups, semaphores, once-guards and delayed blocks, in the platform's C style
// with C++ callables as blocks.
//
// Queues, groups and semaphores are objects of the object runtime (OS_dispatch_queue, ...), so they
// can be kept in collections and associated objects; dispatch_queue_t and friends are strong
// references to them. Functions take borrowed pointers, so a dispatch_queue_t passes directly.
//
//   main queue     serial; drained only by the main thread's run loop (objc::runloop::*)
//   global queues  concurrent, on a small pool of worker threads (one per priority level)
//   created queues serial (one block at a time, in order, on the pool) or concurrent
//
// Times are dispatch_time_t values of the process clock (Foundation/Clock.h), so delays follow the
// virtual clock in tests. A block that raises on a pool thread is reported to the log and dropped;
// a block that raises on the main queue propagates out of the run-loop call that ran it.
#pragma once

#include <cstdint>
#include <functional>

#include "objc/NSObject.h"

class OS_dispatch_queue;
class OS_dispatch_group;
class OS_dispatch_semaphore;

using dispatch_block_t = std::function<void()>;
using dispatch_queue_t = Ref<OS_dispatch_queue>;
using dispatch_group_t = Ref<OS_dispatch_group>;
using dispatch_semaphore_t = Ref<OS_dispatch_semaphore>;
using dispatch_time_t = uint64_t;
using dispatch_once_t = long;

constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;
constexpr uint64_t NSEC_PER_SEC = 1000000000ull;
constexpr uint64_t NSEC_PER_MSEC = 1000000ull;
constexpr uint64_t NSEC_PER_USEC = 1000ull;
constexpr uint64_t USEC_PER_SEC = 1000000ull;

enum dispatch_queue_priority_t : long {
    DISPATCH_QUEUE_PRIORITY_HIGH = 2,
    DISPATCH_QUEUE_PRIORITY_DEFAULT = 0,
    DISPATCH_QUEUE_PRIORITY_LOW = -2,
    DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768,
};

enum dispatch_queue_attr_t { DISPATCH_QUEUE_SERIAL = 0, DISPATCH_QUEUE_CONCURRENT = 1 };

class OBJC_EXPORT OS_dispatch_object : public NSObject {
    OBJC_CLASS(OS_dispatch_object, NSObject)
};

class OBJC_EXPORT OS_dispatch_queue : public OS_dispatch_object {
    OBJC_CLASS(OS_dispatch_queue, OS_dispatch_object)
public:
    ~OS_dispatch_queue() override;
    const char* label() const;
    bool isSerial() const;
    bool isMain() const;
    struct State;  // the scheduler's record

private:
    State* state_ = nullptr;
};

class OBJC_EXPORT OS_dispatch_group : public OS_dispatch_object {
    OBJC_CLASS(OS_dispatch_group, OS_dispatch_object)
public:
    ~OS_dispatch_group() override;
    struct State;

private:
    State* state_ = nullptr;
};

class OBJC_EXPORT OS_dispatch_semaphore : public OS_dispatch_object {
    OBJC_CLASS(OS_dispatch_semaphore, OS_dispatch_object)
public:
    ~OS_dispatch_semaphore() override;
    struct State;

private:
    State* state_ = nullptr;
};

// Queues.
OBJC_EXPORT OS_dispatch_queue* dispatch_get_main_queue();
OBJC_EXPORT OS_dispatch_queue* dispatch_get_global_queue(long priority, unsigned long flags);
OBJC_EXPORT dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr);
OBJC_EXPORT const char* dispatch_queue_get_label(OS_dispatch_queue* queue);  // "" for nil
OBJC_EXPORT void dispatch_async(OS_dispatch_queue* queue, dispatch_block_t block);
// Runs the block on the queue and waits for it. Raises NSInternalInconsistencyException (through
// the assertion handler) when the wait could never end: a sync onto a serial queue that the calling
// thread is running, or onto the main queue from the main thread. An exception raised by the block
// propagates to the caller.
OBJC_EXPORT void dispatch_sync(OS_dispatch_queue* queue, dispatch_block_t block);
OBJC_EXPORT void dispatch_after(dispatch_time_t when, OS_dispatch_queue* queue, dispatch_block_t block);

// Times: `when` is DISPATCH_TIME_NOW or an earlier result; the result is clamped at FOREVER.
OBJC_EXPORT dispatch_time_t dispatch_time(dispatch_time_t when, int64_t deltaNanoseconds);

// Groups.
OBJC_EXPORT dispatch_group_t dispatch_group_create();
OBJC_EXPORT void dispatch_group_enter(OS_dispatch_group* group);
// Raises when the group is left more often than it was entered.
OBJC_EXPORT void dispatch_group_leave(OS_dispatch_group* group);
OBJC_EXPORT void dispatch_group_async(OS_dispatch_group* group, OS_dispatch_queue* queue, dispatch_block_t block);
OBJC_EXPORT void dispatch_group_notify(OS_dispatch_group* group, OS_dispatch_queue* queue, dispatch_block_t block);
// 0 when the group emptied, non-zero on time-out.
OBJC_EXPORT long dispatch_group_wait(OS_dispatch_group* group, dispatch_time_t timeout);

// Semaphores.
OBJC_EXPORT dispatch_semaphore_t dispatch_semaphore_create(long value);  // nil for a negative value
// 0 when acquired, non-zero on time-out.
OBJC_EXPORT long dispatch_semaphore_wait(OS_dispatch_semaphore* sema, dispatch_time_t timeout);
// Non-zero when it woke a waiter.
OBJC_EXPORT long dispatch_semaphore_signal(OS_dispatch_semaphore* sema);

// Runs the block once per predicate for the life of the process; concurrent callers wait for it.
OBJC_EXPORT void dispatch_once(dispatch_once_t* predicate, const dispatch_block_t& block);

namespace objc::dispatch {
// Whether the calling thread is running a block of the queue (the main queue: whether this is the
// main thread). Covers blocks run through dispatch_sync from another queue too.
OBJC_EXPORT bool isCurrent(OS_dispatch_queue* queue);
// The innermost queue whose block the thread runs, else the main queue on the main thread, else nil.
OBJC_EXPORT OS_dispatch_queue* currentQueue();
// Worker threads of the pool so far (threads are started on demand).
OBJC_EXPORT int workerThreadCount();
}  // namespace objc::dispatch

namespace objc::dispatch {
// Marks work that runs outside dispatch (a thread of one's own) as outstanding while it lives, so
// that the virtual clock does not jump ahead while the main thread waits for that work's result.
class OBJC_EXPORT OutstandingWork {
public:
    OutstandingWork();
    ~OutstandingWork();
    OutstandingWork(const OutstandingWork&) = delete;
    OutstandingWork& operator=(const OutstandingWork&) = delete;
};
}  // namespace objc::dispatch
