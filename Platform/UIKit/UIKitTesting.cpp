/*
 * Sets up and takes down a test's surroundings in state the whole process shares: the main screen,
 * the windows and the application's scenes. Call reset between tests, or the next one starts with
 * what the last left.
 */
#include "UIKit/UIKitTesting.h"

#include "UIKit/UIApplication.h"

namespace UIKitTesting {

TestWindow makeWindow(const DeviceProfile& profile) {
    UIScreen::configureMainScreen(profile);
    TestWindow t;
    t.scene = UIWindowScene::makeConnectedScene();
    t.window = ref_cast<UIWindow>(objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene,
                                             static_cast<NSObject*>(t.scene.get())));
    t.window->makeKeyAndVisible();
    return t;
}

void reset() {
    if (Ref<UIResponder> first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
    for (auto& w : UIWindow::allWindows()) {
        if (!w->isHidden()) w->setHidden(true);
    }
    UIApplication* app = UIApplication::sharedApplication();
    // Copied first, so the loop stays valid when disconnecting changes the application's list.
    std::vector<Ref<UIWindowScene>> scenes = app->connectedScenesValue();
    for (auto& s : scenes) app->disconnectScene(s);
    UIScreen::configureMainScreen(DeviceProfile{});
}

}  // namespace UIKitTesting
