/*
 * Starts an engine's built-in content once and keeps track of the one view controller that shows
 * it. A run checks the entry point, marks the engine running, copies the content and asks the
 * attached controller's view for layout. Attaching a controller replaces the one before and asks
 * both loaded views for layout. The controller is held weakly, so the engine does not keep it
 * alive.
 */
#include "EmbeddedEngine/EmbeddedEngine.h"

#include "Foundation/NSLog.h"

namespace {
// The compiled application content of the default entry point.
const EmbeddedEngineContent kMainContent{"Vantora Engine", 30, 48};
const objc::Sel<bool(id, NSDictionary*)> kDidFinishLaunching{"application:didFinishLaunchingWithOptions:"};
}  // namespace

struct EmbeddedEngine::Impl {
    static Ref<EmbeddedEngine> initWithName(EmbeddedEngine* self, NSString* name) {
        Ref<NSObject> me = objc::sendSuper(self, EmbeddedEngine::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->name_ = name;
        return objc::ref_cast<EmbeddedEngine>(me);
    }
    static Ref<NSString> name(EmbeddedEngine* self) { return self->name_; }
    static bool run(EmbeddedEngine* self) { return objc::send(self, sel::runWithEntrypoint_initialRoute, "main"_ns, nullptr); }
    static bool runWithEntrypoint_initialRoute(EmbeddedEngine* self, NSString* entrypoint, NSString* route) {
        // A second run ends here, so the entry point and route of the first run stay as they were.
        if (self->running_) return false;
        // A null entry point means "main". An unknown name is refused before any state changes, so
        // the engine can still be run afterwards.
        if (entrypoint && !entrypoint->isEqualToString("main")) {
            NSLog("EmbeddedEngine %@: no entry point %@", self->name_, entrypoint);
            return false;
        }
        self->running_ = true;
        self->content_ = kMainContent;
        // Layout is asked for rather than a plain redraw because the list's scrollable height
        // comes from the content: 30 rows of 48 make 1440.
        if (Ref<UIViewController> vc = self->attached_.lock(); vc && vc->isViewLoaded()) vc->view()->setNeedsLayout();
        self->entrypoint_ = entrypoint ? Ref<NSString>(entrypoint) : Ref<NSString>("main"_ns);
        self->initialRoute_ = route;
        NSLog("EmbeddedEngine %@: running %@", self->name_, self->entrypoint_);
        return true;
    }
    static bool isRunning(EmbeddedEngine* self) { return self->running_; }
    static Ref<NSString> entrypoint(EmbeddedEngine* self) { return self->entrypoint_; }
    static UIViewController* viewController(EmbeddedEngine* self) {
        // Borrowed, as the platform's weak viewController is.
        Ref<UIViewController> vc = self->attached_.lock();
        return vc.get();
    }
    static void setViewController(EmbeddedEngine* self, UIViewController* vc) {
        Ref<UIViewController> previous = self->attached_.lock();
        // A controller that is gone locks to null, so setting null then also ends here.
        if (previous.get() == vc) return;
        // The switch comes before the layout requests because each surface compares its controller
        // with this one to decide whether it draws.
        self->attached_ = Weak<UIViewController>(vc);
        // The controller shown before draws nothing now; the new one draws the content.
        if (previous && previous->isViewLoaded()) previous->view()->setNeedsLayout();
        if (vc && vc->isViewLoaded()) vc->view()->setNeedsLayout();
    }
};

OBJC_IMPLEMENTATION(EmbeddedEngine) {
    objc::methods(cls, {
        OBJC_METHOD(initWithName),
        OBJC_METHOD(name),
        OBJC_METHOD(run),
        OBJC_METHOD(runWithEntrypoint_initialRoute),
        OBJC_METHOD(isRunning),
        OBJC_METHOD(entrypoint),
        OBJC_METHOD(viewController),
        OBJC_METHOD(setViewController),
    });
}

struct EmbeddedAppDelegate::Impl {
    static bool didFinishLaunching(EmbeddedAppDelegate*, id, NSDictionary*) { return true; }
};

OBJC_IMPLEMENTATION(EmbeddedAppDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::didFinishLaunching>(kDidFinishLaunching),
    });
}
