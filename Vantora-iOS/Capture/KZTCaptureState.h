// Whether a capture runs in the process. One capture at a time: the snapshot capture of UIWindow(KZT)
// takes the turn from its start (before the full-page screenshot) to its end (its entry hands the
// turn to the driver proper, which takes it itself when called otherwise), the per-device screenshots
// of UIWindow(VantoraScreenshot) from theirs to theirs, and a capture asked for meanwhile is refused;
// every road that gives the turn back took it. The command view waits for the turn before it runs a
// command's capture. This flag is the only record of it (main thread only).
//
// The window's own kzt_capturing (UIWindow(KZT)) is another thing: it marks the window that a capture
// is changing, for the hooks that behave differently meanwhile.
#pragma once

#include "objc/objc.h"

struct OBJC_EXPORT KZTCaptureState {
    static bool running();
    // Starting (true) answers false, and changes nothing, while a capture runs; ending (false) always
    // answers true.
    static bool setRunning(bool running);
};
