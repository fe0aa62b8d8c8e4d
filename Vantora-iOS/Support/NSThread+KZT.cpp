#include "Support/NSThread+KZT.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "Foundation/CallStack.h"
#include "Foundation/NSBundle.h"
#include "Support/KZTLoadedImages.h"


namespace {

// The application name once found. Set once and never released (one string for the process);
// the atomic keeps concurrent first uses free of data races without a lock. While there is none (an
// app without a bundle name, or a plain executable), the bundle that had none is remembered, so the
// contents hook asks the bundle again only when the main bundle changes.
std::atomic<NSString*> gAppName{nullptr};
std::atomic<NSBundle*> gBundleWithoutName{nullptr};

Ref<NSString> appName() {
    if (NSString* cached = gAppName.load(std::memory_order_acquire)) return cached;
    NSBundle* bundle = NSBundle::mainBundle();
    if (!bundle || bundle == gBundleWithoutName.load(std::memory_order_acquire)) return nil;
    Ref<NSDictionary> info = bundle->infoDictionary();
    Ref<NSString> name = info ? objc::dyn<NSString>(info->objectForKey(kCFBundleNameKey)) : nil;
    if (!name) {
        gBundleWithoutName.store(bundle, std::memory_order_release);
        return nil;
    }
    NSString* expected = nullptr;
    NSString* kept = name.get();
    objc_retain(kept);  // owned by the cache from here on
    if (!gAppName.compare_exchange_strong(expected, kept, std::memory_order_acq_rel)) {
        objc_release(kept);  // another thread cached it first
        return expected;
    }
    return name;
}

// How many call-stack lines the test reads at most: the caller's frame is among them.
constexpr unsigned long kLinesRead = 4;

bool lineIsSilent(const std::vector<std::string_view>& pieces) {
    for (std::string_view p : pieces)
        if (p == "main" || p == "???" || p == "Vantora_iOS") return true;
    return false;
}

// The answer for the stack whose first two lines are the frames `first` and `second`, unwinding the
// stack only when both say nothing. The unwound lines start `after` frames past the frame that
// returns to `anchor` (a return address of the calling function): found by that address, not by
// position, since a sanitizer's interceptor may stand between this code and backtrace.
__attribute__((always_inline)) inline bool userCall(const void* first, const void* second, const void* anchor, int after) {
    // The application name: once found it is kept for the process, and read here without the
    // message (and without a reference); until then kzt_appName looks it up.
    Ref<NSString> lookedUp;
    NSString* app = gAppName.load(std::memory_order_acquire);
    if (!app) app = (lookedUp = kzt_appName()).get();
    const void* const firstLines[] = {first, second};
    int answer = kzt::readFrames(firstLines, 2, app);
    if (answer >= 0) return answer == 1;
    constexpr int kRoom = static_cast<int>(kLinesRead) + 8;  // the frames read, with room for what stands before
    void* frames[kRoom];
    int count = backtrace(frames, kRoom);
    int at = 0;
    while (at < count && frames[at] != anchor) ++at;
    if (at == count) return NO;
    int start = at + after;
    int lines = std::min<int>(count - start, static_cast<int>(kLinesRead) - 2);
    if (lines <= 0) return NO;
    return kzt::readFrames(frames + start, lines, app) == 1;
}

}  // namespace

__attribute__((noinline)) bool KZTIsUserCall() {
    // Lines: this function, its caller (where this call returns), then the caller's callers.
    const void* returnAddress = __builtin_return_address(0);
    bool answer = userCall(reinterpret_cast<const void*>(&KZTIsUserCall), returnAddress, returnAddress, 1);
    asm volatile("" ::: "memory");  // keeps this frame (no tail call)
    return answer;
}

__attribute__((noinline)) bool KZTIsUserCallFromReturnAddress(const void* returnAddress) {
    // Lines: the calling function (where this call returns), its caller, then their callers.
    const void* own = __builtin_return_address(0);
    bool answer = userCall(own, returnAddress, own, 2);
    asm volatile("" ::: "memory");
    return answer;
}

struct NSThread_KZT::Impl {
    static Ref<NSString> kzt_appName(Class) { return appName(); }

    static bool kzt_isUserCall(Class self, NSArray* lines) {
        unsigned long n = lines ? std::min<unsigned long>(lines->count(), kLinesRead) : 0;
        for (unsigned long i = 0; i < n; ++i) {
            auto* line = objc::dyn<NSString>(lines->objectAtIndex(i));
            auto pieces = kzt::componentsSeparatedByWhitespaces(line ? std::string_view(line->utf8()) : "");
            if (lineIsSilent(pieces)) continue;
            // The first telling line decides. A line without an image name (fewer than two pieces)
            // cannot be the application's.
            if (pieces.size() < 2) return NO;
            Ref<NSString> app = objc::send(self, NSThread_KZT::sel::kzt_appName);
            return app && pieces[1] == app->utf8();
        }
        return NO;
    }
};

OBJC_CATEGORY(NSThread, KZT) {
    using Impl = NSThread_KZT::Impl;
    using sel = NSThread_KZT::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(kzt_appName),
        OBJC_CLASS_METHOD(kzt_isUserCall),
    });
}
