// What the bar screens share: wrapping controllers in navigation controllers, bar button items that
// several screens make alike, and the toolbars of the toolbar screens.
#pragma once

#include <initializer_list>
#include <vector>

#include "Common/ScreenSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/NSShadow.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIViewController.h"

namespace kzt {

// The tab bar screens' five plain coloured tabs: "News", "Email", "Chat" (badge "3") with symbols,
// then the system items Favorites and History, the last one disabled.
std::vector<Ref<UIViewController>> newsTabs();
// Wraps each controller, in order, in a new navigation controller as its root.
Ref<NSArray> inNavigationControllers(const std::vector<Ref<UIViewController>>& controllers);

// The bar button items that several bar screens make the same way, each with its own initialiser.
Ref<UIBarButtonItem> warningTriangleItem();  // initWithImage:style:target:action:, plain, tinted purple
Ref<UIBarButtonItem> trashItem();            // initWithImage:landscapeImagePhone:style:target:action:
// initWithTitle:image:primaryAction:menu: with the title and the symbol (either may be nil).
Ref<UIBarButtonItem> menuItem(const char* title, const char* symbol);
// A navigation bar or toolbar appearance's plain and done item appearances: new ones whose normal
// titles are of those colours.
void setButtonAppearances(UIBarAppearance* appearance, const Ref<UIColor>& plain, const Ref<UIColor>& done);
// Text attributes of one foreground colour.
Ref<NSDictionary> foregroundColor(const Ref<UIColor>& color);
// Text attributes of a foreground colour, a font and a shadow, each left out when nil.
Ref<NSDictionary> textAttributes(const Ref<UIFont>& font, const Ref<UIColor>& color, const Ref<NSShadow>& shadow = nullptr);
// A shadow of the colour and offset.
Ref<NSShadow> shadowOf(const Ref<UIColor>& color, CGSize offset);
// The app's "Baby Coffee" at that size; the system font of `fallbackSize` (with a log line naming
// `user`) when the app lacks it.
Ref<UIFont> babyCoffee(CGFloat size, CGFloat fallbackSize, const char* user);

// The first `count` of the tab appearance screens' five asset-image tabs (Offers, Shop, Cart with the
// badge "3", Search, Profile; red, blue, yellow, green, white), each in a navigation controller;
// `white` gives them all a white view.
Ref<NSArray> assetTabs(size_t count, bool white);

// The outset of the toolbar screens' item images: 5 points at the top and left.
inline constexpr UIEdgeInsets kImageOutset{-5, -5, 0, 0};
// A system item with no target or action.
Ref<UIBarButtonItem> systemItem(long item);
// A fixed space 100 points wide.
Ref<UIBarButtonItem> fixedSpaceItem();
// A custom-view item: an image view of the symbol "paperplane".
Ref<UIBarButtonItem> paperPlaneItem();
// The items, each made by sending its property's message to the screen (a new item every time).
Ref<NSArray> itemsOf(UIViewController* screen, std::initializer_list<const objc::Sel<Ref<UIBarButtonItem>()>*> properties);
// A toolbar of width 320 and height 44 at its origin, for a screen's view.
Ref<UIToolbar> standaloneToolbar();
// Adds the toolbar to the view: centred, as wide as the view, 44 points high.
void placeToolbar(UIToolbar* toolbar, UIView* view);

}  // namespace kzt
