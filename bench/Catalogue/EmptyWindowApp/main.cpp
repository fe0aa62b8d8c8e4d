// The launch benchmark's floor: an app whose scene shows one empty window (a plain controller's
// white view), started and laid out by the host like any app.
#include "Host/UIApplicationMain.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

class EmptyWindowSceneDelegate : public UIResponder {
    OBJC_CLASS(EmptyWindowSceneDelegate, UIResponder)

private:
    Ref<UIWindow> window_;
};

struct EmptyWindowSceneDelegate::Impl {
    static void scene_willConnectToSession_options(EmptyWindowSceneDelegate* self, id scene, id, id) {
        self->window_ = UIWindow::alloc()->initWithWindowScene(static_cast<UIWindowScene*>(scene));
        Ref<UIViewController> root = UIViewController::new_();
        root->view()->setBackgroundColor(UIColor::whiteColor());
        self->window_->setRootViewController(root);
        self->window_->makeKeyAndVisible();
    }
};

OBJC_IMPLEMENTATION(EmptyWindowSceneDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::scene_willConnectToSession_options>(UISceneDelegateSels::scene_willConnectToSession_options),
    });
}

class EmptyWindowAppDelegate : public UIResponder {
    OBJC_CLASS(EmptyWindowAppDelegate, UIResponder)
};

OBJC_IMPLEMENTATION(EmptyWindowAppDelegate) {}

int main(int argc, char** argv) { return UIApplicationMain(argc, argv, nullptr, "EmptyWindowAppDelegate"_ns); }
