// UIApplicationMain: runs an app as a device runs it, headless.
//
// Launch, in this order:
//  0. The handlers of SIGTERM, SIGINT and SIGHUP are installed (a hang-up ignored from the start, as
//     nohup starts a program, stays ignored), then those signals are unblocked: one held since the
//     app's first code (AppStart.cpp, which every app executable links, blocks them before any
//     image's initialiser runs; only the dynamic loader's work comes before it), or since a launcher
//     started the app with them blocked, is taken now. From here a signal ends the app: the steps
//     below that have not begun are left out, and the app ends as in 9 and 10.
//  1. The calling thread becomes the main thread; NSProcessInfo takes the arguments.
//  2. The device profile is read from the eleven SIMULATOR_* variables (DeviceProfileEnvironment.h)
//     and configures the main screen, UIDevice and the OS version.
//  3. Every library listed in DYLD_INSERT_LIBRARIES (colon-separated paths) is opened with dlopen;
//     one that cannot be opened is logged ("Host: could not load inserted library ...") and skipped.
//     Then objc::loadImages() runs the load functions of every image loaded so far, the inserted
//     libraries' among them, before any application code.
//  4. The fonts listed in the app's Info.plist (UIAppFonts) are registered.
//  5. The control socket starts when VANTORA_UITEST_SOCKET names a path (ControlServer.h).
//  6. The application object is made from the principal class (UIApplication when none is named)
//     and becomes the shared application; the delegate is made from its class ("Module.Class" names
//     are tried whole, then by the part after the last "."), kept alive by the host, and gets
//     application:willFinishLaunchingWithOptions: and application:didFinishLaunchingWithOptions:.
//  7. The scene: a UIWindowScene with a session of the application role is connected. Its
//     configuration is the manifest's entry (Info.plist UIApplicationSceneManifest >
//     UISceneConfigurations > UIWindowSceneSessionRoleApplication) named by the UISceneConfiguration
//     that the delegate's application:configurationForConnectingSceneSession:options: answers (a
//     delegate class or storyboard set on it wins over the entry's), else the first entry; it names
//     UISceneDelegateClassName and UISceneStoryboardFile. With a storyboard (or, without a manifest,
//     Info.plist's UIMainStoryboardFile), the storyboard's initial controller becomes the root of a
//     new window of the scene, given to the scene delegate's "window" property when it has one; then
//     the delegate gets scene:willConnectToSession:options:, and the window becomes key and visible
//     unless the scene has a key window by then. An app without a manifest gets the scene before its
//     delegate's didFinishLaunching, so that windows it makes there find it.
//  8. Foreground: sceneWillEnterForeground:, sceneDidBecomeActive: (applicationDidBecomeActive: for
//     an app without a scene delegate); the scene and the application become active with their
//     notifications. Layout and display run, then every 50 ms on the main run loop.
//  9. The main run loop runs until SIGTERM, SIGINT or SIGHUP (through a self-pipe), the control
//     socket's "terminate", or host::terminateApplication(); a request that came during the launch
//     ends it as soon as it runs. Then applicationWillTerminate: and
//     UIApplicationWillTerminateNotification, and the control socket closes (its file removed).
// 10. The process ends with status 0, and UIApplicationMain does not return (as on a device). Threads
//     may still be at work then (an upload, a transfer, a dispatch worker), so it ends without the
//     exit handlers and the images' destructors, which would free what those threads use: the
//     standard streams are flushed, the handlers registered with at_quick_exit run, then quick_exit.
//     The sanitizer build runs its leak check first.
// An exception that escapes the launch or the run loop is logged as the platform logs an uncaught
// exception, and the process ends the same way with status 1.
#pragma once

#include <string>
#include <vector>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSString.h"

class UIApplication;
class UIWindowScene;

// The application delegate's messages that the host sends (each only when the delegate answers it).
struct UIApplicationDelegateSels {
    static inline const objc::Sel<bool(id, NSDictionary*)> application_willFinishLaunchingWithOptions{
        "application:willFinishLaunchingWithOptions:"};
    static inline const objc::Sel<bool(id, NSDictionary*)> application_didFinishLaunchingWithOptions{
        "application:didFinishLaunchingWithOptions:"};
    static inline const objc::Sel<Ref<NSObject>(id, id, id)> application_configurationForConnectingSceneSession_options{
        "application:configurationForConnectingSceneSession:options:"};
    static inline const objc::Sel<void(id)> applicationDidBecomeActive{"applicationDidBecomeActive:"};
    static inline const objc::Sel<void(id)> applicationWillResignActive{"applicationWillResignActive:"};
    static inline const objc::Sel<void(id)> applicationDidEnterBackground{"applicationDidEnterBackground:"};
    static inline const objc::Sel<void(id)> applicationWillEnterForeground{"applicationWillEnterForeground:"};
    static inline const objc::Sel<void(id)> applicationWillTerminate{"applicationWillTerminate:"};
};

// The scene delegate's messages that the host sends (each only when the delegate answers it).
struct UISceneDelegateSels {
    static inline const objc::Sel<void(id, id, id)> scene_willConnectToSession_options{"scene:willConnectToSession:options:"};
    static inline const objc::Sel<void(id)> sceneDidDisconnect{"sceneDidDisconnect:"};
    static inline const objc::Sel<void(id)> sceneWillEnterForeground{"sceneWillEnterForeground:"};
    static inline const objc::Sel<void(id)> sceneDidBecomeActive{"sceneDidBecomeActive:"};
    static inline const objc::Sel<void(id)> sceneWillResignActive{"sceneWillResignActive:"};
    static inline const objc::Sel<void(id)> sceneDidEnterBackground{"sceneDidEnterBackground:"};
};

OBJC_EXPORT int UIApplicationMain(int argc, char** argv, NSString* principalClassName, NSString* delegateClassName);

namespace host {

// Step 3 alone: opens the listed libraries (a colon-separated list; the environment's
// DYLD_INSERT_LIBRARIES when `list` is null) and answers the paths that could not be opened.
OBJC_EXPORT std::vector<std::string> insertLibraries(const char* list = nullptr);

// The lifecycle moves the control socket and tests use: resign active and enter the background,
// or come back to the foreground and become active, with the delegates' messages and the
// platform's notifications. Each does nothing when the app is already there.
OBJC_EXPORT void enterBackground();
OBJC_EXPORT void enterForeground();

// Ends the main run loop of UIApplicationMain (any thread); asked for during the start-up, it leaves
// out the start-up's steps still to come.
OBJC_EXPORT void terminateApplication();

}  // namespace host
