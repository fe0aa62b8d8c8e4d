// The catalogue menu's model: sections of items, each item a title and the way its screen is made.
//
// An item names its screen's class by its run-time name (and a storyboard scene by storyboard and
// identifier); the screen is looked up when the item is opened. A class that the app does not have
// (its family of screens is not built yet), a storyboard or scene it lacks, or a scene whose class it
// lacks opens the "not built yet" screen instead (NotBuiltViewController), never a failure.
//
// The whole list is Menu::catalogue() (MenuContents.cpp): 26 sections, 96 items. A family of screens
// adds its classes (and scenes) and never edits the list.
#pragma once

#include <string>
#include <vector>

#include "Foundation/NSIndexPath.h"
#include "UIKit/UIPageViewController.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIViewController.h"

namespace catalogue {

// How an item's screen is made.
enum class InitKind {
    plain,       // the class's plain initialiser
    table,       // the class's initWithStyle: with tableStyle
    storyboard,  // the scene `identifier` of the storyboard
    page,        // initWithTransitionStyle:navigationOrientation:options: (no options)
};

// The shared storyboard an item's scene is in (a registry accessor; nil when the app lacks it).
using StoryboardAccessor = UIStoryboard* (*)();

struct InitType {
    InitKind kind = InitKind::plain;
    std::string className;  // the screen's class (for scenes, the class the scene binds)
    long tableStyle = UITableViewStyleGrouped;
    StoryboardAccessor storyboard = nullptr;
    std::string identifier;
    long transitionStyle = UIPageViewControllerTransitionStyleScroll;
    long navigationOrientation = UIPageViewControllerNavigationOrientationHorizontal;
};

struct Item {
    std::string title;
    InitType initType;

    static Item viewController(std::string title, std::string className);
    // A scene of the storyboard whose identifier is the class's bare name (without a module prefix).
    static Item viewController(std::string title, std::string className, StoryboardAccessor storyboard);
    static Item tableViewController(std::string title, std::string className, long style = UITableViewStyleGrouped);
    // A scene by identifier; `className` is the class the scene binds.
    static Item viewControllerIdentifier(std::string title, std::string identifier, StoryboardAccessor storyboard,
                                         std::string className);
    static Item pageViewController(std::string title, std::string className,
                                   long transitionStyle = UIPageViewControllerTransitionStyleScroll,
                                   long orientation = UIPageViewControllerNavigationOrientationHorizontal);

    // Makes the screen and sets its navigation title to the item's title; the "not built yet" screen
    // (titled with the item and those words) when the class or scene is missing.
    Ref<UIViewController> instantiateViewController() const;
    // Whether the app has what the item's screen needs (its class, storyboard and scene).
    bool isBuilt() const;
};

struct Section {
    std::string title;
    std::vector<Item> items;
};

struct Menu {
    std::vector<Section> sections;
    const Item& item(NSIndexPath* indexPath) const;  // the row of the section
    size_t itemCount() const;

    // The catalogue's contents, in the menu's order.
    static Menu catalogue();
};

}  // namespace catalogue
