#include "Bars/BarsSupport.h"

#include "Common/UIViewController+Convenience.h"

#include "Foundation/NSAttributedString.h"
#include "UIKit/UIBarItemAppearance.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarItem.h"

namespace bars_screens {

namespace {

// A plain-style item appearance whose normal titles are of one colour.
Ref<UIBarButtonItemAppearance> itemAppearance(const Ref<UIColor>& color) {
    Ref<UIBarButtonItemAppearance> a = UIBarButtonItemAppearance::appearanceWithStyle(UIBarButtonItemStylePlain);
    a->normal()->setTitleTextAttributes(foregroundColor(color));
    return a;
}

}  // namespace

std::vector<Ref<UIViewController>> newsTabs() {
    Class plain = UIViewController::class_();
    return {
        symbolTabController(plain, UIColor::redColor(), "News"_ns, "newspaper"_ns, nullptr),
        symbolTabController(plain, UIColor::blueColor(), "Email"_ns, "envelope"_ns, nullptr),
        symbolTabController(plain, UIColor::yellowColor(), "Chat"_ns, "bubble.left"_ns, "3"_ns),
        systemTabController(plain, UIColor::greenColor(), "Favorites"_ns, UITabBarSystemItemFavorites),
        systemTabController(plain, UIColor::whiteColor(), "Recent"_ns, UITabBarSystemItemHistory, false),
    };
}

Ref<NSArray> inNavigationControllers(const std::vector<Ref<UIViewController>>& controllers) {
    NSArray::Items wrapped;
    for (const auto& vc : controllers) wrapped.emplace_back(UINavigationController::alloc()->initWithRootViewController(vc.get()));
    return NSArray::arrayWithVector(std::move(wrapped));
}

Ref<NSDictionary> foregroundColor(const Ref<UIColor>& color) {
    return NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, color}});
}

Ref<UIBarButtonItem> warningTriangleItem() {
    Ref<UIImage> triangle = UIImage::systemImageNamed("exclamationmark.triangle"_ns);
    Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithImage(triangle, UIBarButtonItemStylePlain, nullptr, nullptr);
    item->setTintColor(UIColor::systemPurpleColor());
    return item;
}

Ref<UIBarButtonItem> trashItem() {
    Ref<UIImage> trash = UIImage::systemImageNamed("trash.fill"_ns), crossed = UIImage::systemImageNamed("trash.slash.fill"_ns);
    return objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithImage_landscapeImagePhone_style_target_action, trash.get(), crossed.get(),
                      long(UIBarButtonItemStylePlain), static_cast<id>(nullptr), static_cast<SEL>(nullptr));
}

Ref<UIBarButtonItem> menuItem(const char* title, const char* symbol) {
    Ref<NSString> text = title ? NSStr(title) : nullptr;
    Ref<NSString> name = symbol ? NSStr(symbol) : nullptr;
    Ref<UIImage> image = name ? UIImage::systemImageNamed(name) : nullptr;
    return objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithTitle_image_primaryAction_menu, text.get(), image.get(), static_cast<id>(nullptr),
                      static_cast<id>(nullptr));
}

void setButtonAppearances(UIBarAppearance* appearance, const Ref<UIColor>& plain, const Ref<UIColor>& done) {
    // The navigation bar's and the toolbar's appearances answer the same two messages.
    objc::send(appearance, UINavigationBarAppearance::sel::setButtonAppearance, itemAppearance(plain));
    objc::send(appearance, UINavigationBarAppearance::sel::setDoneButtonAppearance, itemAppearance(done));
}

}  // namespace bars_screens
