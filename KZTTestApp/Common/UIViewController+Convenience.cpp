/*
 * Builds coloured, bordered view controllers in two layers: initialisers added to UIViewController
 * at run time, and C++ functions that allocate a given class and send it one of them. The three
 * tab bar initialisers first send the colour-and-title one and stop with null if it does.
 * Otherwise they make a tab bar item, attach it and then set its badge or enabled state.
 */
#include "Common/UIViewController+Convenience.h"

#include "QuartzCore/CALayer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UITabBarItem.h"

namespace {

using V = UIViewController;
using S = UIViewController_KZTConvenience::sel;
constexpr CGFloat kBorderWidth = 4;

void setTabItem(V* self, const Ref<UITabBarItem>& item) {
    objc::send(self, UIViewController_UITabBarControllerItem::sel::setTabBarItem, item.get());
}

// A bundle image drawn in its own colours (nil when the bundle lacks it).
Ref<UIImage> originalImageNamed(NSString* name) {
    Ref<UIImage> image = UIImage::imageNamed(name);
    // Always-original stops a tab bar from drawing the image as a tinted template. The test keeps
    // the rendering call away from a missing image.
    return image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr;
}

}  // namespace

struct UIViewController_KZTConvenience::Impl {
    // Sends init to the object itself, so the initialiser of its actual class runs. Asking for the
    // view loads it here, so a subclass's viewDidLoad has already run when the title and border
    // are set.
    static Ref<V> initWithColor_title(V* self, UIColor* color, NSString* title) {
        Ref<V> me = ref_cast<V>(objc::send(self, NSObject::sel::init));
        if (!me) return nullptr;
        UIView* view = me->view();
        view->setBackgroundColor(color);
        me->setTitle(title);
        CALayer* layer = view->layer();
        layer->setBorderWidth(kBorderWidth);
        // Held in a local so that the colour outlives the temporary UIColor it came from.
        Ref<CGColor> black = UIColor::blackColor()->CGColor();
        layer->setBorderColor(black);
        return me;
    }
    static Ref<V> initWithColor_title_imageName_badgeValue(V* self, UIColor* color, NSString* title, NSString* imageName,
                                                           NSString* badge) {
        // An initialiser may return another object than self, so everything after this works on
        // the returned one.
        Ref<V> me = objc::send(self, S::initWithColor_title, color, title);
        if (!me) return nullptr;
        Ref<UIImage> image = UIImage::systemImageNamed(imageName);
        // The typed null stands for the selected image: this item has none of its own.
        Ref<UITabBarItem> item = UITabBarItem::itemWithTitle(title, image, static_cast<UIImage*>(nullptr));
        setTabItem(me, item);
        item->setBadgeValue(badge);
        return me;
    }
    // The title goes to the controller only; the system item is made from its kind and tag alone.
    static Ref<V> initWithColor_title_systemItem_enabled(V* self, UIColor* color, NSString* title, long systemItem, bool enabled) {
        Ref<V> me = objc::send(self, S::initWithColor_title, color, title);
        if (!me) return nullptr;
        Ref<UITabBarItem> item = UITabBarItem::itemWithSystemItem(systemItem, 0);
        setTabItem(me, item);
        item->setEnabled(enabled);
        return me;
    }
    static Ref<V> initWithColor_title_imageName_selectedImageName_badgeValue(V* self, UIColor* color, NSString* title,
                                                                             NSString* imageName, NSString* selectedName,
                                                                             NSString* badge) {
        Ref<V> me = objc::send(self, S::initWithColor_title, color, title);
        if (!me) return nullptr;
        // The two images are looked up independently, so one missing from the bundle does not
        // affect the other.
        Ref<UIImage> image = originalImageNamed(imageName), selected = originalImageNamed(selectedName);
        Ref<UITabBarItem> item = UITabBarItem::itemWithTitle(title, image, selected);
        setTabItem(me, item);
        item->setBadgeValue(badge);
        return me;
    }
};

OBJC_CATEGORY(UIViewController, KZTConvenience) {
    using Impl = UIViewController_KZTConvenience::Impl;
    using sel = UIViewController_KZTConvenience::sel;
    // Registered on UIViewController itself, so its subclasses inherit them. Each entry ties an
    // Impl function to the selector constant of the same name, so the two must be renamed
    // together.
    objc::methods(cls, {
        OBJC_METHOD(initWithColor_title),
        OBJC_METHOD(initWithColor_title_imageName_badgeValue),
        OBJC_METHOD(initWithColor_title_systemItem_enabled),
        OBJC_METHOD(initWithColor_title_imageName_selectedImageName_badgeValue),
    });
}

namespace kzt {

namespace {
// The object is allocated but not yet initialised, so it must go straight into one of the
// initialisers. The cast relies on cls being a view controller class.
Ref<V> alloced(Class cls) { return ref_cast<V>(objc::allocInstance(cls)); }
}  // namespace

// The result can be null, as the initialiser passes on a null from init.
Ref<V> coloredController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title) {
    return objc::init(alloced(cls), S::initWithColor_title, color, title);
}
Ref<V> symbolTabController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title, const Ref<NSString>& imageName,
                           const Ref<NSString>& badge) {
    return objc::init(alloced(cls), S::initWithColor_title_imageName_badgeValue, color, title, imageName, badge);
}
Ref<V> systemTabController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title, long systemItem, bool enabled) {
    return objc::init(alloced(cls), S::initWithColor_title_systemItem_enabled, color, title, systemItem, enabled);
}
Ref<V> assetTabController(Class cls, const Ref<UIColor>& color, const Ref<NSString>& title, const Ref<NSString>& imageName,
                          const Ref<NSString>& selectedImageName, const Ref<NSString>& badge) {
    return objc::init(alloced(cls), S::initWithColor_title_imageName_selectedImageName_badgeValue, color, title, imageName,
                      selectedImageName, badge);
}

}  // namespace kzt
