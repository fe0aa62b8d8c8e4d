/*
 * Collects prefixed text lines in one shared array and hands them out as a single string or as an
 * array. Each access to the array holds the instance's mutex, so adding, reading and clearing may
 * come from different threads.
 */
#include "HelperOverlay/KZTHelperLogsStorage.h"

#include "Foundation/dispatch.h"

struct KZTHelperLogsStorage::Impl {
    static Ref<KZTHelperLogsStorage> sharedStorage(Class) {
        static dispatch_once_t once;
        static KZTHelperLogsStorage* shared = nullptr;
        // dispatch_once lets simultaneous first callers create just one instance; release hands
        // its ownership to the static pointer, which keeps it for the life of the process.
        dispatch_once(&once, [] { shared = KZTHelperLogsStorage::new_().release(); });
        return Ref<KZTHelperLogsStorage>(shared);
    }
    static void addLog(KZTHelperLogsStorage* self, NSString* message) {
        // The line is formatted before the lock is taken, so the mutex covers only the append.
        Ref<NSString> line = NSString::stringWithFormat("%@ %@", "[RiriraZARivuze]"_ns, message);
        std::lock_guard lock(self->m_);
        self->logs_->addObject(line);
    }
    static Ref<NSString> allLogsString(KZTHelperLogsStorage* self) {
        std::string all;
        std::lock_guard lock(self->m_);
        for (auto* line : self->logs_->of<NSString>()) {
            if (line) all += line->utf8();
            all += '\r';
        }
        return NSStr(all);
    }
    static void resetData(KZTHelperLogsStorage* self) {
        std::lock_guard lock(self->m_);
        self->logs_->removeAllObjects();
    }
    static Ref<NSArray> logs(KZTHelperLogsStorage* self) {
        std::lock_guard lock(self->m_);
        // A new array is returned, so later additions or a reset do not change what the caller
        // holds.
        return NSArray::arrayWithArray(self->logs_);
    }
};

OBJC_IMPLEMENTATION(KZTHelperLogsStorage) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedStorage),
        OBJC_METHOD(addLog),
        OBJC_METHOD(allLogsString),
        OBJC_METHOD(resetData),
        OBJC_METHOD(logs),
    });
}
