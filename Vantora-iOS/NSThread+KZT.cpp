#include "NSThread+KZT.h"

#include <algorithm>
#include <atomic>

#include "Foundation/CallStack.h"
#include "Foundation/NSBundle.h"

using S = NSThread_KZT::sel;

namespace {

// The application name once found. Set once and never released (one string for the process);
// the atomic keeps concurrent first uses free of data races without a lock.
std::atomic<NSString*> gAppName{nullptr};

Ref<NSString> appName() {
    if (NSString* cached = gAppName.load(std::memory_order_acquire)) return cached;
    NSBundle* bundle = NSBundle::mainBundle();
    if (!bundle) return nil;
    Ref<NSDictionary> info = bundle->infoDictionary();
    Ref<NSString> name = info ? objc::dyn<NSString>(info->objectForKey(kCFBundleNameKey)) : nil;
    if (!name) return nil;
    NSString* expected = nullptr;
    NSString* kept = name.get();
    objc_retain(kept);  // owned by the cache from here on
    if (!gAppName.compare_exchange_strong(expected, kept, std::memory_order_acq_rel)) {
        objc_release(kept);  // another thread cached it first
        return expected;
    }
    return name;
}

bool lineIsSilent(const std::vector<std::string_view>& pieces) {
    for (std::string_view p : pieces)
        if (p == "main" || p == "???" || p == "Vantora_iOS") return true;
    return false;
}

}  // namespace

namespace kzt {

std::vector<std::string_view> componentsSeparatedByWhitespaces(std::string_view line) {
    std::vector<std::string_view> pieces;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) pieces.push_back(line.substr(start, i - start));
    }
    return pieces;
}

}  // namespace kzt

__attribute__((noinline)) bool KZTIsUserCall() {
    bool answer = kzt_isUserCall(objc::callStackSymbols());
    asm volatile("" ::: "memory");  // keeps this frame (no tail call into the message)
    return answer;
}

OBJC_CATEGORY(NSThread, KZT) {
    objc::addClassMethod(cls, S::kzt_appName, [](Class) { return appName(); });

    objc::addClassMethod(cls, S::kzt_isUserCall, [](Class self, NSArray* lines) -> bool {
        unsigned long n = lines ? std::min<unsigned long>(lines->count(), 4) : 0;
        for (unsigned long i = 0; i < n; ++i) {
            auto* line = objc::dyn<NSString>(lines->objectAtIndex(i));
            auto pieces = kzt::componentsSeparatedByWhitespaces(line ? std::string_view(line->utf8()) : "");
            if (lineIsSilent(pieces)) continue;
            // The first telling line decides. A line without an image name (fewer than two pieces)
            // cannot be the application's.
            if (pieces.size() < 2) return NO;
            Ref<NSString> app = objc::send(self, S::kzt_appName);
            return app && pieces[1] == app->utf8();
        }
        return NO;
    });
}
