// The catalogue menu's model: sections of items, each item a title, its screen's class and the way
// the screen is made and shown.
//
// A row names its screen's class by type (menu::screen<PlainTableViewController>("Plain Table")), so
// a screen the app lacks, or a class of the wrong kind for the way it is made, does not compile; what
// tests and documents read of it is the class's run-time name. A storyboard row names the class its
// scene binds: making the screen raises when the scene is missing or (in every build but Release)
// binds another class.
//
// The whole list is Menu::catalogue() (MenuContents.cpp): adding a screen adds its header's include
// and one row there.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/ScreenSupport.h"
#include "Foundation/NSIndexPath.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPageViewController.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UITableViewController.h"

namespace kzt {

// How the menu shows an item's screen in compact width. In regular width it shows every screen but a
// navigation controller of its own in the split view's detail column, as the root of a new navigation
// controller, and leaves the row selected.
enum class Shown {
    pushed,               // pushed onto the menu's navigation controller
    presented,            // presented over the menu, its presentation style left as the screen sets it
    presentedNavigation,  // a navigation controller of its own: presented over the menu in every width
    windowRoot,           // made the root of the menu's window in place of the split view
};

// One of the shared storyboards (UIStoryboard_Catalogue): a storyboard row's scene is in it.
using StoryboardAccessor = UIStoryboard* (*)();

struct Item {
    std::string title;
    Class (*screenClass)() = nullptr;  // the screen's class
    Shown shown = Shown::pushed;
    std::function<Ref<UIViewController>()> make;  // a new screen, made the row's way

    // The run-time name of the screen's class.
    std::string className() const;
    // A new screen titled with the item's title (its navigation item's): what the menu pushes,
    // presents or shows in the detail column. A navigation controller of its own and a window's root
    // are shown as made, untitled.
    Ref<UIViewController> titledScreen() const;
};

struct Section {
    std::string title;
    std::vector<Item> items;
};

struct Menu {
    std::vector<Section> sections;
    const Item& item(NSIndexPath* indexPath) const;  // the row of the section

    // The catalogue's contents, in the menu's order.
    static Menu catalogue();
};

// The rows, one maker for each way of making a screen. Each takes the screen's class as its first
// template argument.
namespace menu {

// The scene `identifier` of the storyboard, as a view controller (the storyboard raises for a scene
// it lacks).
Ref<UIViewController> sceneOf(UIStoryboard* storyboard, const std::string& identifier);

// Made with the class's plain initialiser.
template <class Screen>
Item screen(std::string title, Shown shown = Shown::pushed) {
    static_assert(std::is_base_of_v<UIViewController, Screen>, "a menu screen is a view controller");
    return {std::move(title), &Screen::class_, shown, [] {
                Ref<Screen> made = objc::init(Screen::alloc(), NSObject::sel::init);
                return Ref<UIViewController>(made);
            }};
}

// Made with initWithStyle: (grouped unless another style is given).
template <class Screen>
Item tableScreen(std::string title, long style = UITableViewStyleGrouped) {
    static_assert(std::is_base_of_v<UITableViewController, Screen>, "initWithStyle: makes table view controllers");
    return {std::move(title), &Screen::class_, Shown::pushed, [style] {
                Ref<Screen> made = objc::init(Screen::alloc(), UITableViewController::sel::initWithStyle, style);
                return Ref<UIViewController>(made);
            }};
}

// Made with initWithTransitionStyle:navigationOrientation:options: and no options.
template <class Screen>
Item pageScreen(std::string title, long transitionStyle = UIPageViewControllerTransitionStyleScroll,
                long orientation = UIPageViewControllerNavigationOrientationHorizontal) {
    static_assert(std::is_base_of_v<UIPageViewController, Screen>, "a page screen is a page view controller");
    return {std::move(title), &Screen::class_, Shown::pushed, [transitionStyle, orientation] {
                Ref<Screen> made = objc::init(Screen::alloc(), UIPageViewController::sel::initWithTransitionStyle_navigationOrientation_options,
                                              transitionStyle, orientation, static_cast<NSDictionary*>(nullptr));
                return Ref<UIViewController>(made);
            }};
}

// The scene of a shared storyboard whose identifier is the class's bare name, or `identifier`.
template <class Screen>
Item scene(std::string title, StoryboardAccessor storyboard, std::string identifier = {}, Shown shown = Shown::pushed) {
    static_assert(std::is_base_of_v<UIViewController, Screen>, "a menu screen is a view controller");
    return {std::move(title), &Screen::class_, shown, [storyboard, identifier] {
                Ref<UIViewController> made = sceneOf(storyboard(), identifier.empty() ? bareClassName(Screen::class_())->utf8() : identifier);
                return Ref<UIViewController>(objc::ref_cast<Screen>(made));
            }};
}

// A navigation controller of its own, made with initWithRootViewController: around a new `Root`
// (initWithNibName:bundle: with neither), presented in every width.
template <class Navigation, class Root>
Item navigationScreen(std::string title) {
    static_assert(std::is_base_of_v<UINavigationController, Navigation>, "the screen is a navigation controller");
    static_assert(std::is_base_of_v<UIViewController, Root>, "its root is a view controller");
    return {std::move(title), &Navigation::class_, Shown::presentedNavigation, [] {
                Ref<Root> root = objc::init(Root::alloc(), UIViewController::sel::initWithNibName_bundle,
                                            static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
                Ref<Navigation> made = objc::init(Navigation::alloc(), UINavigationController::sel::initWithRootViewController,
                                                  static_cast<UIViewController*>(root.get()));
                return Ref<UIViewController>(made);
            }};
}

}  // namespace menu
}  // namespace kzt
