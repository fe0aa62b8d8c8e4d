// The catalogue app in a test process, for the tests and benchmarks that link its classes: its built
// bundle (KZT_APP_BUNDLE) as the main bundle, its menu's items by title, and a screen opened as the
// menu opens it, either through the catalogue itself (the storyboard's split view on a device, a row
// of its menu selected) or alone (the item's screen in a navigation controller, as the menu pushes
// it).
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Foundation/NSBundle.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Shell/MainMenuViewController.h"
#include "Shell/Menu.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UIWindow.h"

namespace test_support {

template <class T, class U>
Ref<T> as(const Ref<U>& object) {
    return Ref<T>(objc::dyn<T>(object.get()));
}

// The menu's item of that title (the menu made once for the process).
inline const kzt::Item& menuItem(const std::string& title) {
    static const kzt::Menu* const menu = new kzt::Menu(kzt::Menu::catalogue());
    for (const auto& section : menu->sections)
        for (const auto& item : section.items)
            if (item.title == title) return item;
    throw std::runtime_error("no menu item " + title);
}

// The built KZTTestApp.app is the main bundle while a test runs.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { NSBundle::setMainBundlePath(NSStr(KZT_APP_BUNDLE)); }
    void TearDown() override { NSBundle::setMainBundlePath(nullptr); }
};

// The screen of the menu item `title` as the menu shows it pushed: made and titled by the item, as the
// root of a new navigation controller. The test shows `navigation` on its window, or gives the window
// here: the navigation controller becomes its root and the window is laid out.
struct MenuScreen {
    Ref<UIViewController> screen;
    Ref<UINavigationController> navigation;
    explicit MenuScreen(const std::string& title, UIWindow* window = nullptr) : screen(menuItem(title).titledScreen()) {
        navigation = UINavigationController::alloc()->initWithRootViewController(screen.get());
        if (!window) return;
        window->setRootViewController(navigation.get());
        window->layoutIfNeeded();
    }
};

// The catalogue's root ("Split" of "Main") shown on a device.
struct ShownCatalogue {
    host::ScreenHarness harness;
    Ref<UISplitViewController> split;
    explicit ShownCatalogue(const char* device) : harness(*host::knownDeviceProfile(device)) {
        UIFontRegisterApplicationFonts();  // as the app's launch does ("Baby Coffee")
        Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, NSBundle::mainBundle());
        split = as<UISplitViewController>(main->instantiateInitialViewController());
        harness.showViewController(split.get());
    }
    UINavigationController* menuNavigation() const {
        return objc::dyn<UINavigationController>(split->viewControllerForColumn(UISplitViewControllerColumnPrimary));
    }
    Ref<MainMenuViewController> menu() const {
        Ref<NSArray> stack = menuNavigation()->viewControllers();
        return as<MainMenuViewController>(stack->items()[0]);
    }
    Ref<UIViewController> topOfMenuNavigation() const {
        Ref<NSArray> stack = menuNavigation()->viewControllers();
        return as<UIViewController>(stack->items().back());
    }
    // Opens the menu's item of that title as a selection of its row does; then lays out.
    void open(const std::string& title) {
        const kzt::Menu& catalogue = menu()->menu();
        Ref<NSIndexPath> path;
        for (size_t s = 0; s < catalogue.sections.size() && !path; ++s)
            for (size_t r = 0; r < catalogue.sections[s].items.size(); ++r)
                if (catalogue.sections[s].items[r].title == title) path = NSIndexPath::indexPathForRow(long(r), long(s));
        ASSERT_TRUE(path) << title;
        Ref<MainMenuViewController> shownMenu = menu();
        Ref<UITableView> table = shownMenu->tableView();
        table->selectRow(path, false, 0);
        objc::send(shownMenu.get(), UITableView::sel::tableView_didSelectRowAtIndexPath, table.get(), path.get());
        harness.layout();
    }
};

}  // namespace test_support
