// KZTHelperLogsStorage: the lines the helper overlay's calculations log, shown by its logs label and
// emptied after each press. One shared instance, made once, safe from any thread; every line reads
// "[RiriraZARivuze] <message>".
#pragma once

#include <mutex>

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"

class OBJC_EXPORT KZTHelperLogsStorage : public NSObject {
    OBJC_CLASS(KZTHelperLogsStorage, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<KZTHelperLogsStorage>()> sharedStorage{"sharedStorage"};
        static inline const objc::Sel<void(NSString*)> addLog{"addLog:"};
        // Every line followed by a carriage return; "" without lines.
        static inline const objc::Sel<Ref<NSString>()> allLogsString{"allLogsString"};
        static inline const objc::Sel<void()> resetData{"resetData"};
        static inline const objc::Sel<Ref<NSArray>()> logs{"logs"};
    };
    static Ref<KZTHelperLogsStorage> sharedStorage() { return objc::send(class_(), sel::sharedStorage); }
    void addLog(NSString* message) { objc::send(this, sel::addLog, message); }
    // addLogWithFormat: formats like the platform's string formatting, then adds the line.
    template <class... A>
    void addLogWithFormat(const char* format, A&&... args) {
        Ref<NSString> line = NSString::stringWithFormat(format, std::forward<A>(args)...);
        addLog(line);
    }
    Ref<NSString> allLogsString() { return objc::send(this, sel::allLogsString); }
    void resetData() { objc::send(this, sel::resetData); }
    Ref<NSArray> logs() { return objc::send(this, sel::logs); }

private:
    std::mutex m_;
    Ref<NSMutableArray> logs_ = NSMutableArray::array();
};
