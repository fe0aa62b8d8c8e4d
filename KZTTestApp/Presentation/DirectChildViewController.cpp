/*
 * Fills one screen with four child controllers when its view loads. Each child is embedded through
 * the shared helper and sized against the root view inside the loop, then pinned by its outer
 * edges after it. The order matters because a constraint can only be activated between views that
 * already share an ancestor. One child comes from a storyboard; the others are created in code.
 */
#include "Presentation/DirectChildViewController.h"

#include "Bars/TabBarController.h"
#include "Common/ScreenSupport.h"
#include "Presentation/ColorViewController.h"
#include "Presentation/UIViewController+Embedding.h"
#include "Tables/HeadersFootersTableViewController.h"
#include "UIKit/UIStoryboard.h"

namespace {

using V = UIViewController;
using kzt::activate;

// The Demo screen: the scene "Demo" of the storyboard "Main".
Ref<V> demoScene() {
    Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, nullptr);
    // Stops with a named cause here, before a null storyboard is asked for a scene.
    if (!main) kzt::fatalError("the storyboard \"Main\" is missing from the app bundle");
    Ref<NSObject> scene = main->instantiateViewControllerWithIdentifier("Demo"_ns);
    return objc::ref_cast<V>(scene);
}

}  // namespace

struct DirectChildViewController::Impl {
    static void viewDidLoad(DirectChildViewController* self) {
        objc::sendSuper(self, DirectChildViewController::class_(), V::sel::viewDidLoad);
        Ref<V> tabs = objc::init(TabBarController::alloc(), NSObject::sel::init);
        Ref<V> table = objc::init(HeadersFootersTableViewController::alloc(), NSObject::sel::init);
        Ref<V> demo = demoScene();
        Ref<V> orange = ColorViewController::make(UIColor::orangeColor(), "Orange"_ns);
        UIView* root = self->view();
        for (const Ref<V>& child : {tabs, table, demo, orange}) {
            kzt::embedChild(self, child.get(), nullptr);
            UIView* view = child->view();
            // The mask's own constraints would fight the size and edge constraints that follow.
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            // Sizes are fractions of the root view, so they follow rotation and resizing: a root
            // of 400 by 800 gives each child 200 by 400.
            activate({view->heightAnchor()->constraintEqualToAnchor(root->heightAnchor(), 0.5, 0),
                      view->widthAnchor()->constraintEqualToAnchor(root->widthAnchor(), 0.5, 0)});
        }
        // Two edges for each child complete its layout, since width and height are already set.
        // Leading and trailing swap sides in right-to-left layouts, which mirrors the quadrants.
        activate({tabs->view()->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
                  table->view()->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
                  demo->view()->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
                  orange->view()->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor()),
                  tabs->view()->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
                  table->view()->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor()),
                  demo->view()->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor()),
                  orange->view()->trailingAnchor()->constraintEqualToAnchor(root->trailingAnchor())});
    }
};

OBJC_IMPLEMENTATION(DirectChildViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}
