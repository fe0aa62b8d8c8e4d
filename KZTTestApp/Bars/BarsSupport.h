// What the bar screens share: activating a list of constraints, wrapping controllers in navigation
// controllers, and bar button items that several screens make alike.
#pragma once

#include <initializer_list>
#include <vector>

#include "Common/ScreenSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIViewController.h"

namespace bars_screens {

using kzt::activate;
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

}  // namespace bars_screens
