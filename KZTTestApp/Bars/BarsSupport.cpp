/*
 * Holds the builders that the bar screens share, so that each screen only picks and arranges
 * parts. Tab builders make view controllers and pass them through inNavigationControllers; item
 * builders return new bar button items that the caller may change freely. The screens using
 * itemsOf name their item properties as selectors, and it turns these into an array by messaging
 * the screen. Toolbars are made by standaloneToolbar and then attached with placeToolbar. The only
 * shared state is constant: the table of asset tabs and two sizes.
 */
#include "Bars/BarsSupport.h"

#include "Common/UIViewController+Convenience.h"

#include "Foundation/NSAttributedString.h"
#include "Foundation/NSLog.h"
#include "UIKit/UIBarItemAppearance.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarItem.h"

namespace kzt {

namespace {

// The colour is kept as a function, so no UIColor object is made until assetTabs reads the entry.
// A null badge means the tab has none.
struct AssetTab {
    const char* title;
    Ref<UIColor> (*color)();
    const char* image;
    const char* selectedImage;
    const char* badge;
};

// Order matters: assetTabs takes entries from the front, so the badge on "Cart" shows only for a
// count of 3 or more.
const AssetTab kAssetTabs[] = {
    {"Offers", &UIColor::redColor, "TabBarOffersUnselected", "TabBarOffersSelected", nullptr},
    {"Shop", &UIColor::blueColor, "TabBarShopUnselected", "TabBarShopSelected", nullptr},
    {"Cart", &UIColor::yellowColor, "TabBarCartUnselected", "TabBarCartSelected", "3"},
    {"Search", &UIColor::greenColor, "TabBarSearchUnselected", "TabBarSearchSelected", nullptr},
    {"Profile", &UIColor::whiteColor, "TabBarProfileUnselected", "TabBarProfileSelected", nullptr},
};

constexpr CGFloat kFixedSpaceWidth = 100;
constexpr CGFloat kToolbarHeight = 44;

// A plain-style item appearance whose normal titles are of one colour.
Ref<UIBarButtonItemAppearance> itemAppearance(const Ref<UIColor>& color) {
    Ref<UIBarButtonItemAppearance> a = UIBarButtonItemAppearance::appearanceWithStyle(UIBarButtonItemStylePlain);
    a->normal()->setTitleTextAttributes(foregroundColor(color));
    return a;
}

}  // namespace

// The tabs are returned bare, so a caller that wants navigation bars passes them on to
// inNavigationControllers. A null last argument means no badge, and the final false is what
// disables "Recent".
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
    // The array keeps the navigation controllers alive and each of them keeps its root, so the
    // input vector may go away afterwards. An empty vector gives an empty array.
    for (const auto& vc : controllers) wrapped.emplace_back(UINavigationController::alloc()->initWithRootViewController(vc.get()));
    return NSArray::arrayWithVector(std::move(wrapped));
}

Ref<NSDictionary> foregroundColor(const Ref<UIColor>& color) {
    return NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, color}});
}

Ref<UIBarButtonItem> warningTriangleItem() {
    Ref<UIImage> triangle = UIImage::systemImageNamed("exclamationmark.triangle"_ns);
    // With a null target and action a tap sends nothing. Callers may still adjust the result, as
    // the alert screen does when it disables it.
    Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithImage(triangle, UIBarButtonItemStylePlain, nullptr, nullptr);
    item->setTintColor(UIColor::systemPurpleColor());
    return item;
}

Ref<UIBarButtonItem> trashItem() {
    Ref<UIImage> trash = UIImage::systemImageNamed("trash.fill"_ns), crossed = UIImage::systemImageNamed("trash.slash.fill"_ns);
    // The second image is the one for the shorter bars of a phone in landscape. The casts give the
    // null arguments the types id and SEL, which a bare nullptr does not carry.
    return objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithImage_landscapeImagePhone_style_target_action, trash.get(), crossed.get(),
                      long(UIBarButtonItemStylePlain), static_cast<id>(nullptr), static_cast<SEL>(nullptr));
}

// Each null argument stays null down to the initialiser, and no symbol is looked up without a
// name. For example, ("Hey Hey", nullptr) gives an item with a title alone.
Ref<UIBarButtonItem> menuItem(const char* title, const char* symbol) {
    Ref<NSString> text = title ? NSStr(title) : nullptr;
    Ref<NSString> name = symbol ? NSStr(symbol) : nullptr;
    Ref<UIImage> image = name ? UIImage::systemImageNamed(name) : nullptr;
    return objc::init(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithTitle_image_primaryAction_menu, text.get(), image.get(), static_cast<id>(nullptr),
                      static_cast<id>(nullptr));
}

// The base class UIBarAppearance does not declare these setters, so they are sent as messages. The
// object must be a navigation bar or toolbar appearance; one without them would raise an
// unrecognized selector exception. Each setter gets its own item appearance, so a change to one
// style does not reach the other.
void setButtonAppearances(UIBarAppearance* appearance, const Ref<UIColor>& plain, const Ref<UIColor>& done) {
    // The navigation bar's and the toolbar's appearances answer the same two messages.
    objc::send(appearance, UINavigationBarAppearance::sel::setButtonAppearance, itemAppearance(plain));
    objc::send(appearance, UINavigationBarAppearance::sel::setDoneButtonAppearance, itemAppearance(done));
}

Ref<NSDictionary> textAttributes(const Ref<UIFont>& font, const Ref<UIColor>& color, const Ref<NSShadow>& shadow) {
    // A dictionary can't hold nil, hence the checks. A key left out makes the text system use its
    // default for that attribute, and with three null arguments the result is empty.
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    if (color) d->setObject(color, NSForegroundColorAttributeName);
    if (font) d->setObject(font, NSFontAttributeName);
    if (shadow) d->setObject(shadow, NSShadowAttributeName);
    return d;
}

Ref<NSShadow> shadowOf(const Ref<UIColor>& color, CGSize offset) {
    Ref<NSShadow> shadow = NSShadow::shadow();
    shadow->setShadowColor(color);
    shadow->setShadowOffset(offset);
    return shadow;
}

Ref<UIFont> babyCoffee(CGFloat size, CGFloat fallbackSize, const char* user) {
    // The lookup by name gives null when the font isn't available to the app. The two sizes are
    // independent, so the fallback can be tuned to take up similar room.
    if (Ref<UIFont> font = UIFont::fontWithName("Baby Coffee"_ns, size)) return font;
    NSLog("KZTTestApp: the font \"Baby Coffee\" is missing; %s uses the system font", user);
    return UIFont::systemFontOfSize(fallbackSize);
}

// `count` must not exceed the five entries of kAssetTabs, which the loop indexes directly. For
// example, (3, true) gives Offers, Shop and Cart, all with white views, and Cart keeps its badge
// "3".
Ref<NSArray> assetTabs(size_t count, bool white) {
    std::vector<Ref<UIViewController>> tabs;
    for (size_t i = 0; i < count; ++i) {
        const AssetTab& t = kAssetTabs[i];
        Ref<UIColor> color = white ? UIColor::whiteColor() : t.color();
        Ref<NSString> title = NSStr(t.title), image = NSStr(t.image), selected = NSStr(t.selectedImage);
        Ref<NSString> badge = t.badge ? NSStr(t.badge) : nullptr;
        tabs.push_back(assetTabController(UIViewController::class_(), color, title, image, selected, badge));
    }
    return inNavigationControllers(tabs);
}

Ref<UIBarButtonItem> systemItem(long item) { return UIBarButtonItem::itemWithSystemItem(item, nullptr, nullptr); }

Ref<UIBarButtonItem> fixedSpaceItem() {
    Ref<UIBarButtonItem> space = systemItem(UIBarButtonSystemItemFixedSpace);
    space->setWidth(kFixedSpaceWidth);
    return space;
}

Ref<UIBarButtonItem> paperPlaneItem() {
    Ref<UIImage> plane = UIImage::systemImageNamed("paperplane"_ns);
    // Creating the image view from an image also gives it the image's size, so the custom view has
    // a size without a frame being set.
    Ref<UIImageView> view = UIImageView::alloc()->initWithImage(plane.get());
    return UIBarButtonItem::itemWithCustomView(view.get());
}

// The list holds pointers because an initializer_list can't hold references. A selector named
// twice is sent twice and gives two separate items, which is how one flexible space property can
// fill several places. Order is kept.
Ref<NSArray> itemsOf(UIViewController* screen, std::initializer_list<const objc::Sel<Ref<UIBarButtonItem>()>*> properties) {
    NSArray::Items items;
    for (const auto* property : properties) items.emplace_back(objc::send(screen, *property));
    return NSArray::arrayWithVector(std::move(items));
}

Ref<UIToolbar> standaloneToolbar() {
    Ref<UIToolbar> toolbar = UIToolbar::new_();
    CGRect b = toolbar->bounds();
    // Gives the toolbar a real size before it is in any view. The constraints made in placeToolbar
    // later decide its final width.
    toolbar->setBounds(CGRectMake(b.origin.x, b.origin.y, 320, kToolbarHeight));
    return toolbar;
}

void placeToolbar(UIToolbar* toolbar, UIView* view) {
    // The toolbar must be in the view first: activating constraints between views with no common
    // ancestor raises an exception.
    view->addSubview(toolbar);
    // Left on, this would turn the toolbar's current frame into constraints of its own, which
    // would conflict with the four below.
    toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({
        toolbar->centerXAnchor()->constraintEqualToAnchor(view->centerXAnchor()),
        toolbar->centerYAnchor()->constraintEqualToAnchor(view->centerYAnchor()),
        toolbar->widthAnchor()->constraintEqualToAnchor(view->widthAnchor()),
        toolbar->heightAnchor()->constraintEqualToConstant(kToolbarHeight),
    });
}

}  // namespace kzt
