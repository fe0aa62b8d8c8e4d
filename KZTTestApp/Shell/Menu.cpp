/*
 * Implements the menu model's lookups and the making of screens, either titled through an item's
 * own maker or instantiated from a storyboard scene.
 */
#include "Shell/Menu.h"

#include "Common/ScreenSupport.h"
#include "UIKit/UINavigationItem.h"

namespace kzt {

std::string Item::className() const { return objc::class_getName(screenClass()); }

Ref<UIViewController> Item::titledScreen() const {
    // Every call runs the maker again, so callers must keep the result rather than ask twice.
    Ref<UIViewController> screen = make();
    Ref<NSString> navigationTitle = NSStr(title);
    screen->navigationItem()->setTitle(navigationTitle);
    return screen;
}

const Item& Menu::item(NSIndexPath* indexPath) const {
    // An index outside the menu throws std::out_of_range; a negative one becomes a huge size_t and
    // is rejected too.
    return sections.at(static_cast<size_t>(indexPath->section())).items.at(static_cast<size_t>(indexPath->row()));
}

namespace menu {

Ref<UIViewController> sceneOf(UIStoryboard* storyboard, const std::string& identifier) {
    // Checked before the storyboard is used, so the failure names the scene that was wanted.
    if (!storyboard) fatalError(("the storyboard of the scene \"" + identifier + "\" is missing from the app bundle").c_str());
    Ref<NSString> name = NSStr(identifier);
    Ref<NSObject> made = storyboard->instantiateViewControllerWithIdentifier(name);
    return objc::ref_cast<UIViewController>(made);
}

}  // namespace menu
}  // namespace kzt
