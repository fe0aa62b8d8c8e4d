// NSThread: the main thread, the current thread's object, names, per-thread dictionaries, sleeping
// and detached threads. The main thread is the thread that loaded Foundation, unless the host names
// another with objc::thread::setMainThreadToCurrent().
#pragma once

#include <functional>

#include "Foundation/NSDictionary.h"

class OBJC_EXPORT NSThread : public NSObject {
    OBJC_CLASS(NSThread, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> isMainThread{"isMainThread"};  // class and instance side
        static inline const objc::Sel<Ref<NSString>()> name{"name"};
        static inline const objc::Sel<void(NSString*)> setName{"setName:"};
    };

    static bool isMainThread();  // whether the calling thread is the main thread
    static NSThread* currentThread();
    static NSThread* mainThread();
    // Sleeps on the process clock (virtual time: a sleep on the main thread jumps when idle).
    static void sleepForTimeInterval(double seconds);
    // Starts a thread running the block; an exception it raises is reported to standard error.
    static void detachNewThreadWithBlock(std::function<void()> block);
    // The calling stack, innermost first, starting with the caller of this function.
    static Ref<NSArray> callStackSymbols();

    bool isMain() const { return isMain_; }  // the instance's isMainThread
    Ref<NSString> name() { return objc::send(this, sel::name); }
    void setName(NSString* name) { objc::send(this, sel::setName, name); }
    NSMutableDictionary* threadDictionary();

private:
    bool isMain_ = false;
    Ref<NSString> name_;
    Ref<NSMutableDictionary> dictionary_;
};

namespace objc::thread {
OBJC_EXPORT bool isMain();
// Makes the calling thread the main thread (the host calls it before it starts the main run loop).
OBJC_EXPORT void setMainThreadToCurrent();
}  // namespace objc::thread
