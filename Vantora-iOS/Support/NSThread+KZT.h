// NSThread(KZT): the application's name and the test whether a call came from the application's
// own code, read from a call stack in the platform's line format (a line's words split as
// kzt::componentsSeparatedByWhitespaces splits them, KZTLoadedImages.h).
#pragma once

#include "Foundation/NSThread.h"
#include "Support/KZTLoadedImages.h"

struct NSThread_KZT {
    struct sel {
        // Class operation: the main bundle's CFBundleName; kept once found, looked up again while
        // it is missing.
        static inline const objc::Sel<Ref<NSString>()> kzt_appName{"kzt_appName"};
        // Class operation: whether the call-stack lines (innermost first) show a call from the
        // application's image. At most four lines are read; a line naming "main", "???" or the
        // library's image says nothing; the first other line decides by its image name.
        static inline const objc::Sel<bool(NSArray*)> kzt_isUserCall{"kzt_isUserCall:"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

inline Ref<NSString> kzt_appName() { return objc::send(NSThread::class_(), NSThread_KZT::sel::kzt_appName); }
inline bool kzt_isUserCall(const Ref<NSArray>& lines) {
    return objc::send(NSThread::class_(), NSThread_KZT::sel::kzt_isUserCall, lines);
}

// kzt_isUserCall: with the current thread's call stack, whose first line is this function (in the
// library) and whose next lines are the caller's frames. The answer is the one the message gives
// for the platform's call-stack lines, read from frame addresses and the table of loaded images
// (KZTLoadedImages.h): no lines are made, and the stack is unwound only when the first two frames
// say nothing.
OBJC_EXPORT bool KZTIsUserCall();
// The same test for the call stack of the function that calls it (a replacement of a platform
// method), given that function's __builtin_return_address(0): the function's own frame is the first
// line, its caller's the second.
OBJC_EXPORT bool KZTIsUserCallFromReturnAddress(const void* returnAddress);
