// The dispatch scheduler: one lock guards every queue, the worker pool, the main queue, the timers,
// groups and semaphores. Dispatch is not on any hot path of the platform, and one lock keeps the
// bookkeeping that virtual time needs ("is anything still runnable?") simple and consistent.
#include "Foundation/dispatch.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/FreePages.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/dispatch_internal.h"

using namespace std::chrono_literals;

namespace {
// A thread sleeping in a blocking wait (see the blocking waits below).
struct Waiter {
    std::condition_variable* cv = nullptr;
    bool counted = false;  // included in S().blocked
    bool worker = false;
};
}  // namespace

struct OS_dispatch_queue::State {
    std::string label;
    bool serial = false;
    bool main = false;
    int priority = 1;  // index into the pool's run lists, 0 = high
    std::deque<dispatch_block_t> items;  // serial queues: blocks waiting their turn
    bool scheduled = false;              // serial queues: a drain step is in the run lists
};

struct OS_dispatch_group::State {
    long count = 0;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notify;
    std::condition_variable cv;
    std::vector<Waiter*> waiters;
};

struct OS_dispatch_semaphore::State {
    long value = 0;
    std::condition_variable cv;
    std::vector<Waiter*> waiters;
};

// The scheduler's door to each object's state (the functions below are the objects' methods).
struct OS_dispatch_queue::Impl {
    static State*& state(OS_dispatch_queue* q) { return q->state_; }
};
struct OS_dispatch_group::Impl {
    static State*& state(OS_dispatch_group* g) { return g->state_; }
};
struct OS_dispatch_semaphore::Impl {
    static State*& state(OS_dispatch_semaphore* s) { return s->state_; }
};

namespace {
OS_dispatch_queue::State*& stateOf(OS_dispatch_queue* q) { return OS_dispatch_queue::Impl::state(q); }
OS_dispatch_group::State*& stateOf(OS_dispatch_group* g) { return OS_dispatch_group::Impl::state(g); }
OS_dispatch_semaphore::State*& stateOf(OS_dispatch_semaphore* s) { return OS_dispatch_semaphore::Impl::state(s); }
}  // namespace

OBJC_IMPLEMENTATION(OS_dispatch_object) {}
OBJC_IMPLEMENTATION(OS_dispatch_queue) {}
OBJC_IMPLEMENTATION(OS_dispatch_group) {}
OBJC_IMPLEMENTATION(OS_dispatch_semaphore) {}

OS_dispatch_queue::~OS_dispatch_queue() { delete state_; }
OS_dispatch_group::~OS_dispatch_group() { delete state_; }
OS_dispatch_semaphore::~OS_dispatch_semaphore() { delete state_; }

const char* OS_dispatch_queue::label() const { return state_ ? state_->label.c_str() : ""; }
bool OS_dispatch_queue::isSerial() const { return state_ && state_->serial; }
bool OS_dispatch_queue::isMain() const { return state_ && state_->main; }

namespace {

using objc::dispatch::detail::PumpMode;
using objc::dispatch::detail::PumpResult;

constexpr int kPriorities = 4;
constexpr int kHardThreadLimit = 64;

struct Runnable {
    dispatch_queue_t queue;
    dispatch_block_t block;  // empty: one step of a serial queue
};

struct TimerEntry {
    dispatch_queue_t queue;
    dispatch_block_t block;
    Waiter* wake = nullptr;  // a timed wait's deadline instead of a block
};

enum class MainState { Running, Pumping, Blocked };

struct Scheduler {
    std::mutex m;
    std::condition_variable poolCv, mainCv, timerCv, onceCv;

    std::deque<Runnable> runlists[kPriorities];
    int threads = 0, idleThreads = 0, blockedWorkers = 0;
    int softLimit = 4;
    // The workers' threads, and those the idle pass let go (to be joined: a thread's cache of freed
    // blocks goes back to the allocator only once it has ended).
    std::unordered_map<std::thread::id, std::thread> workers;
    std::vector<std::thread> retired;
    int retiring = 0;  // idle workers asked to end
    std::condition_variable retiredCv;

    // Blocks queued or running off the main queue (plus counted threads), and how many of the
    // threads running them sit in a blocking wait. Equal counts: nothing can make progress alone.
    long inflight = 0;
    long blocked = 0;

    std::deque<dispatch_block_t> mainItems;
    MainState mainState = MainState::Running;
    std::condition_variable* mainWaitCv = nullptr;  // what the main thread waits on now
    bool stopRequested = false;
    int mainLoopDepth = 0;

    std::map<std::pair<int64_t, uint64_t>, TimerEntry> timers;
    std::unordered_map<uint64_t, int64_t> timerDue;
    uint64_t nextTimerId = 1;
    bool timerThreadStarted = false;
};

Scheduler& S() {
    static auto* s = [] {
        // Every thread allocates from the main thread's arena of the allocator (unless the
        // environment says otherwise). An arena of its own for each thread that ever allocated at the
        // same time as another kept what the app's screens freed resident in as many places, 0.1 to
        // 0.3 MB more a captured screen's visit; and the free space at the top of any arena but the
        // main one goes back only when a free leaves more than the trim threshold there, never in
        // the idle pass (malloc_trim shrinks the main arena's top alone), so a second arena for the
        // workers still kept what a capture's background work last freed, up to megabytes. One
        // arena made the capture's drawing, packaging and decoding no slower.
        if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 1);
        auto* s = new Scheduler;
        unsigned hw = std::thread::hardware_concurrency();
        s->softLimit = static_cast<int>(std::clamp(hw ? hw : 4u, 2u, 8u));
        return s;
    }();
    return *s;
}

thread_local std::vector<OS_dispatch_queue*> tlsQueues;
thread_local bool tlsCounted = false;  // this thread's work counts in `inflight`
thread_local bool tlsWorker = false;

void reportBlockFailure(OS_dispatch_queue* q, const char* what) {
    objc::log::write(objc::log::Level::Error, "dispatch",
                     std::string("a block on queue \"") + (q ? q->label() : "") + "\" raised: " + what +
                         " (the block was dropped)");
}

// Runs a block with the queue recorded as current; exceptions are reported, not propagated.
void runPoolBlock(OS_dispatch_queue* q, dispatch_block_t& block) {
    tlsQueues.push_back(q);
    tlsCounted = true;
    try {
        block();
    } catch (const objc::Exception& e) {
        reportBlockFailure(q, (e.name + ": " + e.reason).c_str());
    } catch (const std::exception& e) {
        reportBlockFailure(q, e.what());
    } catch (...) {
        reportBlockFailure(q, "unknown exception");
    }
    tlsCounted = false;
    tlsQueues.pop_back();
}

bool poolIdleLocked() { return S().inflight <= S().blocked; }

void notifyIfIdleLocked() {
    auto& s = S();
    if (objc::clock::isVirtual() && poolIdleLocked() && s.mainWaitCv) s.mainWaitCv->notify_all();
}

size_t queuedRunnablesLocked() {
    size_t n = 0;
    for (auto& l : S().runlists) n += l.size();
    return n;
}

void workerMain();

void wakeWorkerLocked() {
    auto& s = S();
    if (s.idleThreads > 0) s.poolCv.notify_one();
    if (s.retiring > 0) s.retiredCv.notify_all();  // the idle pass stops waiting for workers to end
    if (queuedRunnablesLocked() > static_cast<size_t>(s.idleThreads) &&
        s.threads - s.blockedWorkers < s.softLimit && s.threads < kHardThreadLimit) {
        ++s.threads;
        std::thread worker(workerMain);
        s.workers.emplace(worker.get_id(), std::move(worker));  // before the worker can take the lock
    }
}

void enqueueLocked(OS_dispatch_queue* q, dispatch_block_t block) {
    auto& s = S();
    auto* st = stateOf(q);
    if (st->main) {
        s.mainItems.push_back(std::move(block));
        s.mainCv.notify_all();
        if (s.mainWaitCv && s.mainWaitCv != &s.mainCv) s.mainWaitCv->notify_all();
        return;
    }
    ++s.inflight;
    if (st->serial) {
        st->items.push_back(std::move(block));
        if (!st->scheduled) {
            st->scheduled = true;
            s.runlists[st->priority].push_back(Runnable{q, {}});
            wakeWorkerLocked();
        }
    } else {
        s.runlists[st->priority].push_back(Runnable{q, std::move(block)});
        wakeWorkerLocked();
    }
}

bool popRunnableLocked(Runnable& out) {
    for (auto& l : S().runlists) {
        if (!l.empty()) {
            out = std::move(l.front());
            l.pop_front();
            return true;
        }
    }
    return false;
}

void workerMain() {
    tlsWorker = true;
    auto& s = S();
    for (;;) {
        Runnable r;
        dispatch_block_t block;
        {
            std::unique_lock<std::mutex> lk(s.m);
            while (!popRunnableLocked(r)) {
                if (s.retiring > 0) {
                    --s.retiring;
                    --s.threads;
                    auto self = s.workers.find(std::this_thread::get_id());
                    s.retired.push_back(std::move(self->second));
                    s.workers.erase(self);
                    s.retiredCv.notify_all();
                    return;
                }
                ++s.idleThreads;
                s.poolCv.wait(lk);
                --s.idleThreads;
            }
            if (r.block) {
                block = std::move(r.block);
            } else {
                auto* st = stateOf(r.queue);
                block = std::move(st->items.front());
                st->items.pop_front();
            }
        }
        runPoolBlock(r.queue, block);
        block = nullptr;  // captures die outside the lock
        {
            std::lock_guard<std::mutex> lk(s.m);
            --s.inflight;
            auto* st = stateOf(r.queue);
            if (st->serial) {
                if (!st->items.empty()) {
                    s.runlists[st->priority].push_back(Runnable{r.queue, {}});
                    wakeWorkerLocked();
                } else {
                    st->scheduled = false;
                }
            }
            notifyIfIdleLocked();
        }
    }
}

// Timers ---------------------------------------------------------------------------------------

std::chrono::steady_clock::time_point steadyFor(int64_t due) {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due - objc::clock::detail::realOffset()));
}

void unblockLocked(Waiter& w);

// Hands every due timer to its queue. Returns whether any fired.
bool fireDueLocked() {
    auto& s = S();
    bool any = false;
    int64_t now = objc::clock::now().count();
    while (!s.timers.empty() && s.timers.begin()->first.first <= now) {
        auto node = s.timers.extract(s.timers.begin());
        s.timerDue.erase(node.key().second);
        any = true;
        if (Waiter* w = node.mapped().wake) {
            unblockLocked(*w);
            w->cv->notify_all();
        }
        else enqueueLocked(node.mapped().queue, std::move(node.mapped().block));
    }
    return any;
}

void timerThreadMain() {
    auto& s = S();
    std::unique_lock<std::mutex> lk(s.m);
    for (;;) {
        fireDueLocked();
        if (objc::clock::isVirtual() || s.timers.empty()) s.timerCv.wait(lk);
        else s.timerCv.wait_until(lk, steadyFor(s.timers.begin()->first.first));
    }
}

uint64_t addTimerLocked(int64_t due, OS_dispatch_queue* q, dispatch_block_t block, Waiter* wake) {
    auto& s = S();
    uint64_t id = s.nextTimerId++;
    bool earliest = s.timers.empty() || due < s.timers.begin()->first.first;
    s.timers.emplace(std::make_pair(due, id), TimerEntry{q, std::move(block), wake});
    s.timerDue.emplace(id, due);
    if (!s.timerThreadStarted) {
        s.timerThreadStarted = true;
        std::thread(timerThreadMain).detach();
    } else if (earliest) {
        s.timerCv.notify_all();
    }
    // Waiting for the main queue: a timer that becomes the next deadline may let it jump.
    if (s.mainWaitCv) s.mainWaitCv->notify_all();
    return id;
}

bool cancelTimerLocked(uint64_t id) {
    auto& s = S();
    auto it = s.timerDue.find(id);
    if (it == s.timerDue.end()) return false;
    s.timers.erase(std::make_pair(it->second, id));
    s.timerDue.erase(it);
    return true;
}

// Virtual time: when nothing can run, move time to the next deadline (a timer, or `limit`) and fire
// what became due. Returns whether time moved.
bool jumpIfIdleLocked(dispatch_time_t limit) {
    auto& s = S();
    if (!objc::clock::isVirtual() || !poolIdleLocked()) return false;
    int64_t target = limit == DISPATCH_TIME_FOREVER ? INT64_MAX : static_cast<int64_t>(limit);
    if (!s.timers.empty()) target = std::min(target, s.timers.begin()->first.first);
    if (target == INT64_MAX) return false;
    if (target > objc::clock::now().count()) objc::clock::detail::raiseVirtualNow(target);
    fireDueLocked();
    return true;
}

// Blocking waits ---------------------------------------------------------------------------------
//
// A thread whose work counts as outstanding (a pool worker running a block, a detached thread) is
// subtracted again while it sleeps in a wait. Whoever makes its wait end (a signal, the end of a
// group, a finished sync block, the wait's deadline) takes it off the blocked count at once, under
// the lock, so that the main thread never sees "all blocked" while a woken thread is on its way.

using WaiterList = std::vector<Waiter*>;

void blockLocked(Waiter& w) {
    auto& s = S();
    if (w.counted || !tlsCounted || objc::thread::isMain()) return;
    w.counted = true;
    ++s.blocked;
    if (w.worker) {
        ++s.blockedWorkers;
        // A blocked worker frees a slot: start another if work is waiting.
        if (queuedRunnablesLocked() > 0) wakeWorkerLocked();
    }
    notifyIfIdleLocked();
}

void unblockLocked(Waiter& w) {
    auto& s = S();
    if (!w.counted) return;
    w.counted = false;
    --s.blocked;
    if (w.worker) --s.blockedWorkers;
}

void wakeAllLocked(WaiterList& list, std::condition_variable& cv) {
    for (Waiter* w : list) unblockLocked(*w);
    cv.notify_all();
}

void wakeOneLocked(WaiterList& list, std::condition_variable& cv) {
    if (list.empty()) return;
    unblockLocked(*list.front());
    cv.notify_all();  // the others find nothing and sleep again, still counted as blocked
}

// Waits on cv (with the scheduler lock held) until pred() or the deadline. True when pred() held.
template <class Pred>
bool waitLocked(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, WaiterList& list,
                dispatch_time_t deadline, Pred pred) {
    if (pred()) return true;
    if (deadline == DISPATCH_TIME_NOW) return false;
    auto& s = S();
    const bool main = objc::thread::isMain();
    Waiter w;
    w.cv = &cv;
    w.worker = tlsWorker;
    list.push_back(&w);
    MainState prevState = s.mainState;
    std::condition_variable* prevCv = s.mainWaitCv;
    if (main) {
        s.mainState = MainState::Blocked;
        s.mainWaitCv = &cv;
    }
    uint64_t wakeId = 0;
    bool result = false;
    for (;;) {
        if (pred()) { result = true; break; }
        int64_t now = objc::clock::now().count();
        if (deadline != DISPATCH_TIME_FOREVER && now >= static_cast<int64_t>(deadline)) break;
        blockLocked(w);
        if (objc::clock::isVirtual()) {
            if (main) {
                if (jumpIfIdleLocked(deadline)) continue;
            } else if (deadline != DISPATCH_TIME_FOREVER && !wakeId) {
                wakeId = addTimerLocked(static_cast<int64_t>(deadline), nullptr, {}, &w);
            }
            cv.wait_for(lk, 50ms);  // re-checks also cover a switch back to real time
        } else if (deadline == DISPATCH_TIME_FOREVER) {
            cv.wait(lk);
        } else {
            cv.wait_until(lk, steadyFor(static_cast<int64_t>(deadline)));
        }
    }
    unblockLocked(w);
    if (wakeId) cancelTimerLocked(wakeId);
    std::erase(list, &w);
    if (main) {
        s.mainState = prevState;
        s.mainWaitCv = prevCv;
    }
    return result;
}

// Queues -----------------------------------------------------------------------------------------

dispatch_queue_t makeQueue(std::string label, bool serial, bool main, int priority) {
    auto q = OS_dispatch_queue::alloc();
    stateOf(q) = new OS_dispatch_queue::State;
    stateOf(q)->label = std::move(label);
    stateOf(q)->serial = serial;
    stateOf(q)->main = main;
    stateOf(q)->priority = priority;
    return q;
}

OS_dispatch_queue* immortal(dispatch_queue_t q) {
    q->makeImmortal();
    return q.release();
}

[[noreturn]] void deadlock(OS_dispatch_queue* q) {
    NSAssertionHandler::currentHandler()->handleFailureInFunction(
        "dispatch_sync", __FILE__, __LINE__,
        NSString::stringWithFormat("dispatch_sync onto queue \"%s\", which the calling thread is running, would "
                                   "never return (deadlock)",
                                   q->label()));
}

}  // namespace

OS_dispatch_queue* dispatch_get_main_queue() {
    static OS_dispatch_queue* const q = immortal(makeQueue("com.apple.main-thread", true, true, 0));
    return q;
}

OS_dispatch_queue* dispatch_get_global_queue(long priority, unsigned long) {
    static OS_dispatch_queue* const queues[kPriorities] = {
        immortal(makeQueue("com.apple.root.user-initiated-qos", false, false, 0)),
        immortal(makeQueue("com.apple.root.default-qos", false, false, 1)),
        immortal(makeQueue("com.apple.root.utility-qos", false, false, 2)),
        immortal(makeQueue("com.apple.root.background-qos", false, false, 3)),
    };
    int index;
    // Priorities, and the quality-of-service classes that can stand in for them.
    switch (priority) {
        case DISPATCH_QUEUE_PRIORITY_HIGH: case 0x21: case 0x19: index = 0; break;
        case DISPATCH_QUEUE_PRIORITY_DEFAULT: case 0x15: index = 1; break;
        case DISPATCH_QUEUE_PRIORITY_LOW: case 0x11: index = 2; break;
        case DISPATCH_QUEUE_PRIORITY_BACKGROUND: case 0x09: index = 3; break;
        default: index = priority > 0 ? 0 : priority < -2 ? 3 : 2; break;
    }
    return queues[index];
}

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr) {
    return makeQueue(label ? label : "", attr != DISPATCH_QUEUE_CONCURRENT, false, 1);
}

const char* dispatch_queue_get_label(OS_dispatch_queue* queue) { return queue ? queue->label() : ""; }

void dispatch_async(OS_dispatch_queue* queue, dispatch_block_t block) {
    if (!queue || !block) return;
    std::lock_guard<std::mutex> lk(S().m);
    enqueueLocked(queue, std::move(block));
}

void dispatch_sync(OS_dispatch_queue* queue, dispatch_block_t block) {
    if (!queue || !block) return;
    auto* st = stateOf(queue);
    if (!st->serial) {
        // A concurrent queue runs the block right here, as one of its own.
        tlsQueues.push_back(queue);
        struct Pop { ~Pop() { tlsQueues.pop_back(); } } pop;
        block();
        return;
    }
    if (st->main ? objc::thread::isMain() : objc::dispatch::isCurrent(queue)) deadlock(queue);

    struct Call {
        bool done = false;
        std::exception_ptr error;
        std::condition_variable cv;
        WaiterList waiters;
    };
    auto call = std::make_shared<Call>();
    // The block runs with the caller's queues as current too, so that a chain of syncs that comes
    // back to a queue it started from is seen as the deadlock it is.
    std::vector<OS_dispatch_queue*> callerQueues = tlsQueues;
    dispatch_block_t wrapper = [call, callerQueues, &block] {
        auto saved = std::move(tlsQueues);
        tlsQueues = callerQueues;
        tlsQueues.insert(tlsQueues.end(), saved.begin(), saved.end());
        try {
            block();
        } catch (...) {
            call->error = std::current_exception();
        }
        tlsQueues = std::move(saved);
        std::lock_guard<std::mutex> lk(S().m);
        call->done = true;
        wakeAllLocked(call->waiters, call->cv);
    };
    Ref<OS_dispatch_queue> keep(queue);
    std::unique_lock<std::mutex> lk(S().m);
    enqueueLocked(queue, std::move(wrapper));
    waitLocked(lk, call->cv, call->waiters, DISPATCH_TIME_FOREVER, [&] { return call->done; });
    lk.unlock();
    if (call->error) std::rethrow_exception(call->error);
}

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) {
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    int64_t base = when == DISPATCH_TIME_NOW ? objc::clock::now().count() : static_cast<int64_t>(when);
    if (delta > 0 && base > INT64_MAX - delta) return DISPATCH_TIME_FOREVER;
    int64_t t = base + delta;
    return t <= 0 ? 1 : static_cast<dispatch_time_t>(t);
}

void dispatch_after(dispatch_time_t when, OS_dispatch_queue* queue, dispatch_block_t block) {
    if (!queue || !block || when == DISPATCH_TIME_FOREVER) return;
    objc::dispatch::detail::addTimer(when, queue, std::move(block));
}

// Groups -----------------------------------------------------------------------------------------

dispatch_group_t dispatch_group_create() {
    auto g = OS_dispatch_group::alloc();
    stateOf(g) = new OS_dispatch_group::State;
    return g;
}

void dispatch_group_enter(OS_dispatch_group* group) {
    if (!group) return;
    std::lock_guard<std::mutex> lk(S().m);
    ++stateOf(group)->count;
}

void dispatch_group_leave(OS_dispatch_group* group) {
    if (!group) return;
    {
        std::lock_guard<std::mutex> lk(S().m);
        auto* st = stateOf(group);
        if (st->count > 0) {
            if (--st->count == 0) {
                for (auto& [q, b] : st->notify) enqueueLocked(q, std::move(b));
                st->notify.clear();
                wakeAllLocked(st->waiters, st->cv);
            }
            return;
        }
    }
    objc::raise("NSInternalInconsistencyException", "dispatch_group_leave: unbalanced call (the group was not entered)");
}

void dispatch_group_async(OS_dispatch_group* group, OS_dispatch_queue* queue, dispatch_block_t block) {
    if (!group || !queue || !block) return;
    dispatch_group_enter(group);
    Ref<OS_dispatch_group> g(group);
    dispatch_async(queue, [g, block = std::move(block)] {
        struct Leave {
            OS_dispatch_group* g;
            ~Leave() { dispatch_group_leave(g); }
        } leave{g.get()};
        block();
    });
}

void dispatch_group_notify(OS_dispatch_group* group, OS_dispatch_queue* queue, dispatch_block_t block) {
    if (!group || !queue || !block) return;
    std::lock_guard<std::mutex> lk(S().m);
    auto* st = stateOf(group);
    if (st->count == 0) enqueueLocked(queue, std::move(block));
    else st->notify.emplace_back(queue, std::move(block));
}

long dispatch_group_wait(OS_dispatch_group* group, dispatch_time_t timeout) {
    if (!group) return 0;
    Ref<OS_dispatch_group> keep(group);
    std::unique_lock<std::mutex> lk(S().m);
    auto* st = stateOf(group);
    return waitLocked(lk, st->cv, st->waiters, timeout, [st] { return st->count == 0; }) ? 0 : 1;
}

// Semaphores -------------------------------------------------------------------------------------

dispatch_semaphore_t dispatch_semaphore_create(long value) {
    if (value < 0) return nullptr;
    auto s = OS_dispatch_semaphore::alloc();
    stateOf(s) = new OS_dispatch_semaphore::State;
    stateOf(s)->value = value;
    return s;
}

long dispatch_semaphore_wait(OS_dispatch_semaphore* sema, dispatch_time_t timeout) {
    if (!sema) return 0;
    Ref<OS_dispatch_semaphore> keep(sema);
    std::unique_lock<std::mutex> lk(S().m);
    auto* st = stateOf(sema);
    bool ok = waitLocked(lk, st->cv, st->waiters, timeout, [st] { return st->value > 0; });
    if (!ok) return 1;
    --st->value;
    return 0;
}

long dispatch_semaphore_signal(OS_dispatch_semaphore* sema) {
    if (!sema) return 0;
    std::lock_guard<std::mutex> lk(S().m);
    auto* st = stateOf(sema);
    ++st->value;
    if (st->waiters.empty()) return 0;
    wakeOneLocked(st->waiters, st->cv);
    return 1;
}

// Once -------------------------------------------------------------------------------------------

void dispatch_once(dispatch_once_t* predicate, const dispatch_block_t& block) {
    constexpr long kDone = ~0l, kRunning = 1;
    std::atomic_ref<long> state(*predicate);
    if (state.load(std::memory_order_acquire) == kDone) return;
    auto& s = S();
    for (;;) {
        long expected = 0;
        if (state.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) {
            try {
                if (block) block();
            } catch (...) {
                std::lock_guard<std::mutex> lk(s.m);
                state.store(0, std::memory_order_release);
                s.onceCv.notify_all();
                throw;
            }
            std::lock_guard<std::mutex> lk(s.m);
            state.store(kDone, std::memory_order_release);
            s.onceCv.notify_all();
            return;
        }
        if (expected == kDone) return;
        std::unique_lock<std::mutex> lk(s.m);
        s.onceCv.wait(lk, [&] { return state.load(std::memory_order_acquire) != kRunning; });
        if (state.load(std::memory_order_acquire) == kDone) return;
    }
}

// Introspection ----------------------------------------------------------------------------------

namespace objc::dispatch {

bool isCurrent(OS_dispatch_queue* queue) {
    if (!queue) return false;
    if (queue->isMain()) return objc::thread::isMain();
    return std::find(tlsQueues.begin(), tlsQueues.end(), queue) != tlsQueues.end();
}

OS_dispatch_queue* currentQueue() {
    if (!tlsQueues.empty()) return tlsQueues.back();
    return objc::thread::isMain() ? dispatch_get_main_queue() : nullptr;
}

int workerThreadCount() {
    std::lock_guard<std::mutex> lk(S().m);
    return S().threads;
}

namespace detail {

uint64_t addTimer(dispatch_time_t due, OS_dispatch_queue* queue, dispatch_block_t block) {
    std::lock_guard<std::mutex> lk(S().m);
    if (static_cast<int64_t>(due) <= objc::clock::now().count()) {
        enqueueLocked(queue, std::move(block));
        return 0;
    }
    return addTimerLocked(static_cast<int64_t>(due), queue, std::move(block), nullptr);
}

bool cancelTimer(uint64_t id) {
    if (!id) return false;
    TimerEntry dropped;  // released outside the lock
    std::lock_guard<std::mutex> lk(S().m);
    auto& s = S();
    auto it = s.timerDue.find(id);
    if (it == s.timerDue.end()) return false;
    auto node = s.timers.extract(std::make_pair(it->second, id));
    s.timerDue.erase(it);
    // Moved out so that the block's captures are released after the lock (by `dropped`'s destructor
    // running after lk's, as it was declared first).
    dropped = std::move(node.mapped());
    return true;
}

void clockChanged() {
    auto& s = S();
    std::lock_guard<std::mutex> lk(s.m);
    fireDueLocked();
    s.timerCv.notify_all();
    s.mainCv.notify_all();
    if (s.mainWaitCv) s.mainWaitCv->notify_all();
}

std::atomic<bool> gPagesBackWanted{false};
// A pass goes over every arena of the allocator: at most one a second, however often screens go.
constexpr int64_t kPagesBackSpacing = 1'000'000'000;
int64_t gPagesBackLast = INT64_MIN / 2;  // main thread only

PumpResult pumpMain(PumpMode mode, const std::function<bool()>* predicate, dispatch_time_t deadline) {
    if (!objc::thread::isMain())
        objc::raise("NSInternalInconsistencyException", "the main run loop can only be run on the main thread");
    auto& s = S();
    OS_dispatch_queue* mainQ = dispatch_get_main_queue();
    struct Depth {
        Depth() { std::lock_guard<std::mutex> lk(S().m); ++S().mainLoopDepth; }
        ~Depth() { std::lock_guard<std::mutex> lk(S().m); --S().mainLoopDepth; }
    } depth;
    for (;;) {
        if (predicate && (*predicate)()) return PumpResult::Predicate;
        objc::memory::adviseHeapGrowth();
        dispatch_block_t block;
        {
            std::unique_lock<std::mutex> lk(s.m);
            fireDueLocked();
            if (mode == PumpMode::Forever && s.stopRequested) {
                s.stopRequested = false;
                return PumpResult::Stopped;
            }
            if (mode == PumpMode::UntilStopped && s.stopRequested) return PumpResult::Stopped;
            if (!s.mainItems.empty()) {
                block = std::move(s.mainItems.front());
                s.mainItems.pop_front();
            } else {
                if (mode == PumpMode::Drain) return PumpResult::Drained;
                // Nothing to run here nor on the workers: the free pages asked for go back before
                // the loop waits (after what the workers were freeing).
                if (gPagesBackWanted && poolIdleLocked() && objc::clock::now().count() - gPagesBackLast >= kPagesBackSpacing) {
                    gPagesBackWanted = false;
                    // Each thread keeps small blocks it freed for its next allocations, a few
                    // hundred KB at most, scattered over pages the pass cannot give back; a
                    // worker's go back when it ends. The idle workers end (new ones start with the
                    // next work), and are joined before the pass. A worker that finished its block
                    // but has not come back to wait yet (the pool is idle, so it will find nothing to
                    // run) is asked too: only workers blocked inside a block stay.
                    const int free = std::max(s.threads - s.blockedWorkers, s.idleThreads);
                    const size_t asked = static_cast<size_t>(free);
                    s.retiring = free;
                    s.poolCv.notify_all();
                    s.retiredCv.wait_for(lk, 100ms, [&] { return s.retired.size() >= asked || queuedRunnablesLocked() > 0; });
                    s.retiring = 0;
                    std::vector<std::thread> ended = std::move(s.retired);
                    s.retired.clear();
                    lk.unlock();
                    for (std::thread& t : ended) t.join();
                    malloc_trim(0);
                    objc::memory::adviseHeapGrowth();  // the end it shrank to, so that growing back is seen
                    gPagesBackLast = objc::clock::now().count();
                    continue;
                }
                int64_t now = objc::clock::now().count();
                if (deadline != DISPATCH_TIME_FOREVER && now >= static_cast<int64_t>(deadline))
                    return PumpResult::TimedOut;
                if (jumpIfIdleLocked(deadline)) continue;
                auto prevState = s.mainState;
                auto prevCv = s.mainWaitCv;
                s.mainState = MainState::Pumping;
                s.mainWaitCv = &s.mainCv;
                // A predicate may turn true from another thread without telling us: look again soon.
                auto slice = predicate ? 2ms : objc::clock::isVirtual() ? 50ms : 1000ms;
                if (deadline == DISPATCH_TIME_FOREVER || objc::clock::isVirtual())
                    s.mainCv.wait_for(lk, slice);
                else
                    s.mainCv.wait_until(lk, std::min(steadyFor(static_cast<int64_t>(deadline)),
                                                     std::chrono::steady_clock::now() + slice));
                s.mainState = prevState;
                s.mainWaitCv = prevCv;
                continue;
            }
        }
        tlsQueues.push_back(mainQ);
        struct Pop { ~Pop() { tlsQueues.pop_back(); } } pop;
        block();
    }
}

void stopMain() {
    std::lock_guard<std::mutex> lk(S().m);
    S().stopRequested = true;
    S().mainCv.notify_all();
}

bool mainStopPending() {
    std::lock_guard<std::mutex> lk(S().m);
    return S().stopRequested;
}

bool mainLoopRunning() {
    std::lock_guard<std::mutex> lk(S().m);
    return S().mainLoopDepth > 0;
}

void countedWorkBegin() {
    std::lock_guard<std::mutex> lk(S().m);
    ++S().inflight;
}

void countedThreadAdopt() { tlsCounted = true; }

void countedWorkEnd() {
    std::lock_guard<std::mutex> lk(S().m);
    --S().inflight;
    tlsCounted = false;
    notifyIfIdleLocked();
}

}  // namespace detail

}  // namespace objc::dispatch

void objc::memory::givePagesBackWhenIdle() {
    if (objc::dispatch::detail::gPagesBackWanted.exchange(true)) return;
    // A main run loop waiting for work looks again now.
    auto& s = S();
    std::lock_guard<std::mutex> lk(s.m);
    s.mainCv.notify_all();
}

bool objc::memory::pagesBackPending() { return objc::dispatch::detail::gPagesBackWanted.load(); }

objc::dispatch::OutstandingWork::OutstandingWork() { objc::dispatch::detail::countedWorkBegin(); }

objc::dispatch::OutstandingWork::~OutstandingWork() {
    std::lock_guard<std::mutex> lk(S().m);
    --S().inflight;
    notifyIfIdleLocked();
}
