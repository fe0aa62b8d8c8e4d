// VantoraStartWatch: says in one line of the app's log when the library will not start, so that
// whoever runs the app (the runner reads its log) learns it at once and why, instead of waiting for a
// session that will not come. The line is
//     Vantora_iOS will not start: <reason>
// on one line (line breaks in the reason become spaces), written at most once in a process:
//   - the app's launch ended (UIApplicationDidFinishLaunchingNotification) and no window of the app
//     became key within kLaunchBoundSeconds: the command view, which opens the session, has no
//     window to go into. When the app's Info.plist is refused (so it names no scene manifest and no
//     storyboard, and the app makes no window) the line says so, with the reason;
//   - the messenger has no API key, or the message service refused its session for good (a status
//     other than 5xx, 408 and 429, which are asked again, or an answer that is not a session):
//     VantoraMessenger calls willNotStart with the reason.
// A window that becomes key later still gets the command view, and the library starts after all.
#pragma once

#include "Foundation/NSString.h"

struct OBJC_EXPORT VantoraStartWatch {
    static constexpr double kLaunchBoundSeconds = 5;
    static constexpr const char* kLinePrefix = "Vantora_iOS will not start: ";

    // Watches the app's launch (once in a process; the command view's class does it as it registers).
    static void watchLaunch();
    // Logs the line with the reason; only the first call in a process writes.
    static void willNotStart(NSString* reason);
    // The reason the launch check gives now: why no window took the command view, or nil when one did.
    static Ref<NSString> launchProblem();
};
