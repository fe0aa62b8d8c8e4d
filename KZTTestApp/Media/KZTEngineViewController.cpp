/*
 * Attaches a screen to the application's shared engine at creation and restores the navigation bar
 * when it goes away. Plain init is bound to the superclass's engine initialiser, so a caller that
 * uses new_() needs no knowledge of the engine. The two appearance overrides call super first.
 */
#include "Media/KZTEngineViewController.h"

#include "Common/EngineHost.h"
#include "UIKit/UINavigationController.h"

struct KZTEngineViewController::Impl {
    // The one usable initialiser: on the application delegate's engine, no nib, no bundle.
    static Ref<NSObject> init(KZTEngineViewController* self) {
        Ref<EmbeddedEngine> engine = kzt::applicationEngine();
        // Sent to self, not super, so a subclass that overrides the engine initialiser still has
        // its version run.
        return objc::send(self, EmbeddedEngineViewController::sel::initWithEngine_nibName_bundle, engine.get(),
                          static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
    }
    static void viewWillAppear(KZTEngineViewController* self, bool animated) {
        objc::sendSuper(self, KZTEngineViewController::class_(), UIViewController::sel::viewWillAppear, animated);
    }
    // Leaving the screen always leaves the enclosing navigation bar visible.
    static void viewDidDisappear(KZTEngineViewController* self, bool animated) {
        objc::sendSuper(self, KZTEngineViewController::class_(), UIViewController::sel::viewDidDisappear, animated);
        // Without an enclosing navigation controller the lookup gives null and the step is
        // skipped.
        if (UINavigationController* nav = self->navigationController()) nav->navigationBar()->setHidden(false);
    }
};

OBJC_IMPLEMENTATION(KZTEngineViewController) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(viewWillAppear),
        OBJC_METHOD(viewDidDisappear),
    });
}
