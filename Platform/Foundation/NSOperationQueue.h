// NSOperationQueue (the block-operation subset): the main queue, and queues of one's own backed by
// dispatch queues. maxConcurrentOperationCount 1 makes a serial queue; any other count runs
// operations concurrently on the worker pool (the pool's width is the limit).
#pragma once

#include <atomic>
#include <functional>

#include "Foundation/NSString.h"
#include "Foundation/dispatch.h"

constexpr long NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

class OBJC_EXPORT NSOperationQueue : public NSObject {
    OBJC_CLASS(NSOperationQueue, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<void(std::function<void()>)> addOperationWithBlock{"addOperationWithBlock:"};
    };

    static NSOperationQueue* mainQueue();  // runs its operations on the main dispatch queue
    // The queue whose operation the calling thread runs, the main queue on the main thread, else nil.
    static NSOperationQueue* currentQueue();

    void addOperationWithBlock(std::function<void()> block) {
        objc::send(this, sel::addOperationWithBlock, std::move(block));
    }
    // Blocks until every operation added so far has finished. On the main thread, waiting for the
    // main queue pumps the main run loop instead of blocking it.
    void waitUntilAllOperationsAreFinished();
    long operationCount() const { return pending_.load(); }

    long maxConcurrentOperationCount() const { return maxConcurrent_; }
    void setMaxConcurrentOperationCount(long count);
    // The dispatch queue that runs the operations (made on first use unless set).
    OS_dispatch_queue* underlyingQueue();
    void setUnderlyingQueue(OS_dispatch_queue* queue);
    NSString* name() const { return name_; }
    void setName(NSString* name) { name_ = name; }

private:
    void addBlock(std::function<void()> block);
    long maxConcurrent_ = NSOperationQueueDefaultMaxConcurrentOperationCount;
    bool isMain_ = false;
    bool userQueue_ = false;
    std::atomic<long> pending_{0};
    dispatch_queue_t queue_;
    dispatch_group_t group_;
    Ref<NSString> name_;
};
