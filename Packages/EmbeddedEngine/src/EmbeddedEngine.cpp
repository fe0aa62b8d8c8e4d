#include "EmbeddedEngine/EmbeddedEngine.h"

#include "Foundation/NSLog.h"

namespace {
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
        if (self->running_) return false;
        self->running_ = true;
        self->entrypoint_ = entrypoint ? Ref<NSString>(entrypoint) : Ref<NSString>("main"_ns);
        self->initialRoute_ = route;
        NSLog("EmbeddedEngine %@: running %@", self->name_, self->entrypoint_);
        return true;
    }
    static bool isRunning(EmbeddedEngine* self) { return self->running_; }
    static Ref<NSString> entrypoint(EmbeddedEngine* self) { return self->entrypoint_; }
};

OBJC_IMPLEMENTATION(EmbeddedEngine) {
    objc::methods(cls, {
        OBJC_METHOD(initWithName),
        OBJC_METHOD(name),
        OBJC_METHOD(run),
        OBJC_METHOD(runWithEntrypoint_initialRoute),
        OBJC_METHOD(isRunning),
        OBJC_METHOD(entrypoint),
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
