/*
 * Tracks which thread counts as main and gives each thread that asks an object standing for it.
 * The main thread's id is taken while static initialisers run and can be replaced later; isMain()
 * compares the caller's id with it. currentThread() uses that answer to choose between the one
 * immortal main object and a thread-local object made on first use. Detached threads get their
 * object before the block runs, and are counted as dispatch work from before they start until
 * their block is released.
 */
#include "Foundation/NSThread.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include "Foundation/CallStack.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSLog.h"
#include "Foundation/dispatch.h"
#include "Foundation/dispatch_internal.h"

namespace {

// A function-local static, so an initialiser that asks before mainRecorded is set still finds a
// valid id.
std::atomic<std::thread::id>& mainId() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}
// Recorded while Foundation's static initialisers run, on the thread that loads it.
const bool mainRecorded = (mainId(), true);

thread_local Ref<NSThread> tlsCurrent;

}  // namespace

struct NSThread::Impl {
    static Ref<NSThread> make(bool isMain) {
        auto t = NSThread::alloc();
        t->isMain_ = isMain;
        return t;
    }

    // Whether the calling thread is the main thread (+isMainThread).
    static bool classIsMainThread(Class) { return objc::thread::isMain(); }
    // Whether the receiver is the main thread's object.
    static bool isMainThread(NSThread* self) { return self->isMain_; }
    // An unnamed thread answers "main" or the empty text, not nil; setting the name to nil brings
    // that default back.
    static Ref<NSString> name(NSThread* self) {
        return self->name_ ? self->name_ : (self->isMain_ ? Ref<NSString>(NSStr("main")) : NSStr(""));
    }
    static void setName(NSThread* self, NSString* name) { self->name_ = name; }
};

OBJC_IMPLEMENTATION(NSThread) {
    // isMainThread is registered twice: the class side tests the calling thread, the instance side
    // the object it is sent to.
    objc::methods(cls, {
        objc::classMethod<&Impl::classIsMainThread>(sel::isMainThread),
        OBJC_METHOD(isMainThread),
        OBJC_METHOD(name),
        OBJC_METHOD(setName),
    });
}

namespace objc::thread {
bool isMain() { return std::this_thread::get_id() == mainId().load(std::memory_order_relaxed); }
void setMainThreadToCurrent() { mainId().store(std::this_thread::get_id()); }
}  // namespace objc::thread

bool NSThread::isMainThread() { return objc::thread::isMain(); }

NSThread* NSThread::mainThread() {
    static NSThread* const t = [] {
        auto r = NSThread::Impl::make(true);
        r->makeImmortal();
        return r.release();
    }();
    return t;
}

NSThread* NSThread::currentThread() {
    if (objc::thread::isMain()) return mainThread();
    if (!tlsCurrent) tlsCurrent = NSThread::Impl::make(false);
    return tlsCurrent;
}

NSMutableDictionary* NSThread::threadDictionary() {
    // Only the owning thread touches its dictionary, as on the platform.
    if (!dictionary_) dictionary_ = NSMutableDictionary::dictionary();
    return dictionary_;
}

void NSThread::sleepForTimeInterval(double seconds) {
    if (seconds <= 0) return;
    auto sema = dispatch_semaphore_create(0);
    // Nobody else holds this semaphore, so the wait ends by its timeout: 0.25 seconds gives
    // 250000000 nanoseconds.
    dispatch_semaphore_wait(sema, dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * 1e9)));
}

void NSThread::detachNewThreadWithBlock(std::function<void()> block) {
    if (!block) return;
    Ref<NSThread> thread = NSThread::Impl::make(false);
    objc::dispatch::detail::countedWorkBegin();  // counted from now, so virtual time waits for it
    std::thread([thread, block = std::move(block)]() mutable {
        tlsCurrent = thread;
        objc::dispatch::detail::countedThreadAdopt();
        try {
            block();
        } catch (const objc::Exception& e) {
            objc::log::write(objc::log::Level::Error, "thread", "a detached thread raised " + e.name + ": " + e.reason);
        } catch (const std::exception& e) {
            objc::log::write(objc::log::Level::Error, "thread", std::string("a detached thread raised: ") + e.what());
        }
        // The block's captures are released while the thread still counts as work, since their
        // destructors may run code too.
        block = nullptr;
        objc::dispatch::detail::countedWorkEnd();
        tlsCurrent = nullptr;
    }).detach();
}

__attribute__((noinline)) Ref<NSArray> NSThread::callStackSymbols() {
    // Skipping one frame leaves out this function's own, so the first line is its caller.
    Ref<NSArray> r = objc::callStackSymbols(1);
    asm volatile("" ::: "memory");  // keeps this frame (no tail call)
    return r;
}
