#include "Media/KZTEngineViewController.h"

#include "Shell/AppDelegate.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarItem.h"

struct KZTEngineViewController::Impl {
    // The one usable initialiser: on the application delegate's engine, no nib, no bundle.
    static Ref<NSObject> init(KZTEngineViewController* self) {
        Ref<NSObject> delegate = UIApplication::sharedApplication()->delegate();
        Ref<EmbeddedEngine> engine = objc::send(delegate.get(), AppDelegate::sel::embeddedEngine);
        return objc::send(self, EmbeddedEngineViewController::sel::initWithEngine_nibName_bundle, engine.get(),
                          static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
    }
    static void viewWillAppear(KZTEngineViewController* self, bool animated) {
        objc::sendSuper(self, KZTEngineViewController::class_(), UIViewController::sel::viewWillAppear, animated);
    }
    // Leaving the screen always leaves the enclosing navigation bar visible.
    static void viewDidDisappear(KZTEngineViewController* self, bool animated) {
        objc::sendSuper(self, KZTEngineViewController::class_(), UIViewController::sel::viewDidDisappear, animated);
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

namespace {

// A plain coloured tab: what the bars family's convenience initialiser of view controllers makes
// (colour, title, a black border 4 points wide, a tab bar item with original-mode images, a badge).
Ref<UIViewController> colouredTab(const Ref<UIColor>& color, const char* title, const char* image, const char* selected,
                                  NSString* badge) {
    Ref<UIViewController> vc = UIViewController::new_();
    vc->view()->setBackgroundColor(color);
    Ref<NSString> titleText = NSStr(title);
    vc->setTitle(titleText);
    vc->view()->layer()->setBorderWidth(4);
    Ref<UIColor> black = UIColor::blackColor();
    Ref<CGColor> border = black->CGColor();
    vc->view()->layer()->setBorderColor(border.get());
    auto original = [](const char* name) -> Ref<UIImage> {
        Ref<NSString> imageName = NSStr(name);
        Ref<UIImage> i = UIImage::imageNamed(imageName.get());
        return i ? i->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr;
    };
    Ref<UIImage> normal = original(image), highlighted = original(selected);
    Ref<UITabBarItem> item = UITabBarItem::itemWithTitle(titleText.get(), normal.get(), highlighted.get());
    item->setBadgeValue(Ref<NSString>(badge));
    objc::send(vc.get(), UIViewController_UITabBarControllerItem::sel::setTabBarItem, item.get());
    return vc;
}

}  // namespace

struct TabBarWithEngineController::Impl {
    static void viewDidLoad(TabBarWithEngineController* self) {
        objc::sendSuper(self, TabBarWithEngineController::class_(), UIViewController::sel::viewDidLoad);
        objc::send(self->tabBar(), UITabBar::sel::setTranslucent, false);
        objc::send(self, sel::configureViewControllers);
    }
    static void configureViewControllers(TabBarWithEngineController* self) {
        Ref<KZTEngineViewController> engine = objc::ref_cast<KZTEngineViewController>(KZTEngineViewController::new_());
        Ref<UITabBarItem> bookmarks = UITabBarItem::itemWithSystemItem(UITabBarSystemItemBookmarks, 2);
        objc::send(engine.get(), UIViewController_UITabBarControllerItem::sel::setTabBarItem, bookmarks.get());
        self->setViewControllers(NSArray::of(colouredTab(UIColor::redColor(), "Offers", "TabBarOffersUnselected", "TabBarOffersSelected", nullptr),
                                             engine,
                                             colouredTab(UIColor::blueColor(), "Shop", "TabBarShopUnselected", "TabBarShopSelected", nullptr),
                                             colouredTab(UIColor::yellowColor(), "Cart", "TabBarCartUnselected", "TabBarCartSelected", "3"_ns)));
    }
};

OBJC_IMPLEMENTATION(TabBarWithEngineController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad), OBJC_METHOD(configureViewControllers)});
}
