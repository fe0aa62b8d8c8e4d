/*
 * Holds an engine's run state, content and attached controller, and the window of an application
 * delegate. The short run forms pass through the one that takes an entry point and a route, which
 * starts the engine once at most and then asks the attached view to redraw. Changing the
 * controller asks the loaded views of both the old and the new one to redraw.
 */
#include "Flutter/FlutterEngine.h"

#include "Flutter/FlutterViewController.h"
#include "Foundation/NSLog.h"

namespace {
// The compiled application content of the default entry point.
const FlutterAppContent kMainContent{"Vantora Engine", 30, 48};
}  // namespace

// Null stands for the default entry point, which is how run starts it; a given name has to equal
// "main" exactly.
bool FlutterEngine::isEntrypoint(NSString* name) { return !name || name->isEqualToString("main"); }

struct FlutterEngine::Impl {
    static Ref<FlutterEngine> initWithName(FlutterEngine* self, NSString* name) {
        Ref<FlutterEngine> me(self);
        // The fallback gives the log lines and labelPrefix a name when none was passed.
        me->name_ = name ? Ref<NSString>(name) : Ref<NSString>("io.flutter"_ns);
        return me;
    }
    static Ref<NSString> labelPrefix(FlutterEngine* self) { return self->name_; }
    // This is sent as a message, so a subclass that overrides the longer form changes the short
    // forms too.
    static bool run(FlutterEngine* self) { return objc::send(self, sel::runWithEntrypoint_initialRoute, nullptr, nullptr); }
    static bool runWithEntrypoint(FlutterEngine* self, NSString* entrypoint) {
        return objc::send(self, sel::runWithEntrypoint_initialRoute, entrypoint, nullptr);
    }
    static bool runWithEntrypoint_initialRoute(FlutterEngine* self, NSString* entrypoint, NSString* route) {
        // This test comes first, so a running engine reports that it is running even when the name
        // is unknown.
        if (self->running_) {
            NSLog("FlutterEngine %@: already running", self->name_.get());
            return false;
        }
        // Nothing has changed at this point, so a refused engine can be run again with another
        // name.
        if (!isEntrypoint(entrypoint)) {
            NSLog("FlutterEngine %@: no entry point %@", self->name_.get(), entrypoint);
            return false;
        }
        self->running_ = true;
        self->content_ = kMainContent;
        // The content is in place before the redraw is requested. With no controller attached
        // nothing is redrawn here; setViewController asks for it later.
        if (Ref<FlutterViewController> vc = self->attached_.lock()) vc->view()->setNeedsDisplay();
        return true;
    }
    static bool isRunning(FlutterEngine* self) { return self->running_; }
    static FlutterViewController* viewController(FlutterEngine* self) {
        // Borrowed, as the platform's weak viewController is.
        Ref<FlutterViewController> vc = self->attached_.lock();
        // The strong reference ends on return, so a caller that keeps the controller needs a
        // reference of its own.
        return vc.get();
    }
    static void setViewController(FlutterEngine* self, FlutterViewController* vc) {
        Ref<FlutterViewController> previous = self->attached_.lock();
        if (previous.get() == vc) return;
        self->attached_ = Weak<FlutterViewController>(vc);
        // The controller shown before draws nothing now; the new one draws the content.
        if (previous && previous->isViewLoaded()) previous->view()->setNeedsDisplay();
        // The test keeps this call from loading a view before it is needed.
        if (vc && vc->isViewLoaded()) vc->view()->setNeedsDisplay();
    }
};

OBJC_IMPLEMENTATION(FlutterEngine) {
    objc::methods(cls, {
        OBJC_METHOD(initWithName),
        OBJC_METHOD(labelPrefix),
        OBJC_METHOD(run),
        OBJC_METHOD(runWithEntrypoint),
        OBJC_METHOD(runWithEntrypoint_initialRoute),
        OBJC_METHOD(isRunning),
        OBJC_METHOD(viewController),
        OBJC_METHOD(setViewController),
    });
}

struct FlutterAppDelegate::Impl {
    static Ref<UIWindow> window(FlutterAppDelegate* self) { return self->window_; }
    static void setWindow(FlutterAppDelegate* self, UIWindow* w) { self->window_ = w; }
};

OBJC_IMPLEMENTATION(FlutterAppDelegate) {
    objc::methods(cls, {OBJC_METHOD(window), OBJC_METHOD(setWindow)});
}
