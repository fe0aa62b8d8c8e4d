/*
 * Starts the embedded engine at launch and supplies the configuration for each connecting scene.
 * The launch callback reads the engine through its accessor, which creates and stores it on first
 * use, so later readers get the same engine.
 */
#include "Shell/AppDelegate.h"

#include "Host/UIApplicationMain.h"
#include "UIKit/UIScene.h"

namespace {
constexpr const char* kEngineName = "KZTTestApp engine";
using AD = UIApplicationDelegateSels;
}  // namespace

struct AppDelegate::Impl {
    static Ref<EmbeddedEngine> embeddedEngine(AppDelegate* self) {
        // The stored reference keeps the engine alive as long as the delegate, and makes every
        // later read skip creation.
        if (!self->engine_) self->engine_ = EmbeddedEngine::engineWithName(NSStr(kEngineName));
        return self->engine_;
    }
    // The engine starts before any scene connects; its answer does not change the launch's.
    static bool application_didFinishLaunchingWithOptions(AppDelegate* self, id, NSDictionary*) {
        Ref<EmbeddedEngine> engine = objc::send(self, sel::embeddedEngine);
        engine->run();
        return true;
    }
    static Ref<NSObject> application_configurationForConnectingSceneSession_options(AppDelegate*, id, id session, id) {
        // Without a session the role stays null and is passed on as null.
        Ref<NSString> role = session ? objc::send(session, UISceneSession::sel::role) : nullptr;
        return UISceneConfiguration::configuration("Default Configuration"_ns, role.get());
    }
};

OBJC_IMPLEMENTATION(AppDelegate) {
    objc::methods(cls, {
        OBJC_METHOD(embeddedEngine),
        objc::method<&Impl::application_didFinishLaunchingWithOptions>(AD::application_didFinishLaunchingWithOptions),
        objc::method<&Impl::application_configurationForConnectingSceneSession_options>(
            AD::application_configurationForConnectingSceneSession_options),
    });
}
