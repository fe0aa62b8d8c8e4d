// The second-window screen.
#include "Presentation/UIWindowViewController.h"

#include "Foundation/NSLog.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScene.h"

namespace {
using W = UIWindowViewController;

// The scene the screen shows on: its own window's (the catalogue's), else the first window scene
// among the connected ones.
UIWindowScene* sceneFor(W* self) {
    // viewIfLoaded is used so that looking for a scene never loads a view. When this runs from
    // viewDidLoad the screen's view is usually not in a window yet, so the navigation controller's
    // view below is the more likely source.
    if (Ref<UIView> root = self->viewIfLoaded(); root && root->window())
        if (UIWindowScene* scene = root->window()->windowScene()) return scene;
    if (UINavigationController* nav = self->navigationController())
        if (Ref<UIView> navView = nav->viewIfLoaded())
            if (UIWindow* w = navView->window(); w && w->windowScene()) return w->windowScene();
    // Last resort: the scenes come as an unordered set, so with several window scenes connected,
    // which one is found is not fixed.
    Ref<NSSet> scenes = UIApplication::sharedApplication()->connectedScenes();
    if (!scenes) return nullptr;
    Ref<NSArray> all = scenes->allObjects();
    for (auto* scene : all->of<NSObject>())
        if (auto* windowScene = objc::dyn<UIWindowScene>(scene)) return windowScene;
    return nullptr;
}
}  // namespace

struct UIWindowViewController::Impl {
    static void viewDidLoad(W* self) {
        objc::sendSuper(self, W::class_(), UIViewController::sel::viewDidLoad);
        UIWindowScene* scene = sceneFor(self);
        if (!scene) {
            NSLog("Window Scene has to be there");
            return;
        }
        // The key window must be saved before makeKeyAndVisible below, which makes the second
        // window key.
        self->mainWindow_ = scene->keyWindow();
        self->window_ = UIWindow::alloc()->initWithWindowScene(scene);

        Ref<UIViewController> root = UIViewController::new_();
        Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(root.get());
        Ref<UINavigationItem> item = root->navigationItem();
        item->setTitle("Window Subviews Order"_ns);
        // The item sits on the second window's plain root controller but targets this screen,
        // which holds both windows and can undo the setup.
        Ref<UIBarButtonItem> close = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemClose, self, W::sel::backAction);
        objc::send(item.get(), UINavigationItem::sel::setLeftBarButtonItem, close.get());
        Ref<UIBarButtonItem> back = objc::send(item.get(), UINavigationItem::sel::leftBarButtonItem);
        objc::send(back.get(), UIBarItem::sel::setAccessibilityIdentifier, "Back"_ns);
        root->view()->setBackgroundColor(UIColor::systemMintColor());

        self->window_->setRootViewController(nav.get());
        Ref<UIView> bar = UIView::alloc()->initWithFrame(CGRectMake(0, 0, self->view()->bounds().size.width, 44));
        bar->setBackgroundColor(UIColor::systemGrayColor());
        self->window_->addSubview(bar.get());
        self->window_->makeKeyAndVisible();
    }
    static void backAction(W* self, UIBarButtonItem*) {
        // The local reference keeps the window alive until the block ends, even though the member
        // is cleared inside it. If viewDidLoad found no scene, both window members are nil and
        // only the pop remains.
        if (Ref<UIWindow> second = self->window_) {
            second->setHidden(true);
            self->window_ = nullptr;
        }
        // The main window becomes key before the pop, so the screen is popped in a window that is
        // active again. mainWindow_ is nil if the scene had no key window.
        if (self->mainWindow_) self->mainWindow_->makeKeyAndVisible();
        if (UINavigationController* nav = self->navigationController()) nav->popViewControllerAnimated(true);
    }
};

OBJC_IMPLEMENTATION(UIWindowViewController) {
    objc::methods(cls, {
        OBJC_METHOD(viewDidLoad),
        OBJC_METHOD(backAction),
    });
}
