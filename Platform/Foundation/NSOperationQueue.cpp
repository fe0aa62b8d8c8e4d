/*
 * Runs blocks as operations on a dispatch queue that is created on first use, or on one the caller
 * supplied. An added block enters a dispatch group and raises a pending count; its wrapper
 * publishes the running queue in a thread-local for currentQueue and lowers the count at the end.
 * Waiting uses the group, or the count when the main thread waits for the main queue. One mutex,
 * shared by all queues, guards creating and replacing the dispatch objects.
 */
#include "Foundation/NSOperationQueue.h"

#include <mutex>

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"

namespace {
thread_local NSOperationQueue* tlsCurrentOperationQueue = nullptr;
std::mutex& queueLock() {
    static auto* m = new std::mutex;
    return *m;
}
}  // namespace

struct NSOperationQueue::Impl {
    static void addOperationWithBlock(NSOperationQueue* self, std::function<void()> block) {
        self->addBlock(std::move(block));
    }
};

OBJC_IMPLEMENTATION(NSOperationQueue) {
    objc::methods(cls, {
        OBJC_METHOD(addOperationWithBlock),
    });
}

NSOperationQueue* NSOperationQueue::mainQueue() {
    static NSOperationQueue* const q = [] {
        auto r = NSOperationQueue::alloc();
        r->isMain_ = true;
        r->maxConcurrent_ = 1;
        r->queue_ = dispatch_get_main_queue();
        r->userQueue_ = true;
        r->name_ = NSStr("NSOperationQueue Main Queue");
        r->makeImmortal();
        return r.release();
    }();
    return q;
}

NSOperationQueue* NSOperationQueue::currentQueue() {
    if (tlsCurrentOperationQueue) return tlsCurrentOperationQueue;
    return NSThread::isMainThread() ? mainQueue() : nullptr;
}

void NSOperationQueue::setMaxConcurrentOperationCount(long count) {
    std::lock_guard<std::mutex> g(queueLock());
    if (isMain_ || count == maxConcurrent_) return;
    maxConcurrent_ = count;
    if (!userQueue_) queue_ = nullptr;  // the next operation gets a queue of the new kind
}

OS_dispatch_queue* NSOperationQueue::underlyingQueue() {
    std::lock_guard<std::mutex> g(queueLock());
    if (!queue_) {
        std::string label = "NSOperationQueue " + objc::pointerText(this);
        queue_ = dispatch_queue_create(label.c_str(),
                                       maxConcurrent_ == 1 ? DISPATCH_QUEUE_SERIAL : DISPATCH_QUEUE_CONCURRENT);
    }
    return queue_;
}

void NSOperationQueue::setUnderlyingQueue(OS_dispatch_queue* queue) {
    std::lock_guard<std::mutex> g(queueLock());
    if (isMain_) return;
    queue_ = queue;
    userQueue_ = queue != nullptr;
}

void NSOperationQueue::addBlock(std::function<void()> block) {
    if (!block) return;
    // underlyingQueue takes queueLock itself and the mutex is not recursive, so this call must
    // stay outside the locked block below.
    dispatch_queue_t q = underlyingQueue();
    {
        std::lock_guard<std::mutex> g(queueLock());
        if (!group_) group_ = dispatch_group_create();
    }
    ++pending_;
    // The captured reference keeps the queue object alive until the block has run.
    Ref<NSOperationQueue> self(this);
    dispatch_group_async(group_, q, [self, block = std::move(block)] {
        NSOperationQueue* previous = tlsCurrentOperationQueue;
        tlsCurrentOperationQueue = self;
        struct Done {
            NSOperationQueue* self;
            NSOperationQueue* previous;
            // A destructor does this so that it also happens when the block throws; restoring the
            // previous value keeps nested operations right.
            ~Done() {
                tlsCurrentOperationQueue = previous;
                --self->pending_;
            }
        } done{self, previous};
        block();
    });
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
    if (isMain_ && NSThread::isMainThread()) {
        // Main queue operations need this very thread, so blocking here would deadlock.
        objc::runloop::runUntil([this] { return pending_.load() == 0; }, 1e10);
        return;
    }
    dispatch_group_t g;
    {
        std::lock_guard<std::mutex> lk(queueLock());
        // Copied so the wait happens unlocked; running operations may need the lock to add more.
        g = group_;
    }
    if (g) dispatch_group_wait(g, DISPATCH_TIME_FOREVER);
}
