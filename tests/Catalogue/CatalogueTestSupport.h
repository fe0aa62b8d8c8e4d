// Shared pieces of the catalogue's tests: the app's bundle as the main bundle, the storyboard "Main"
// shown on a device, and the controllers of its split view.
#pragma once

#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "Shell/MainMenuViewController.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UIStoryboard.h"

namespace catalogue_test {

template <class T, class U>
Ref<T> as(const Ref<U>& object) {
    return Ref<T>(objc::dyn<T>(object.get()));
}

// The built KZTTestApp.app is the main bundle while a test runs.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { NSBundle::setMainBundlePath(NSStr(KZT_APP_BUNDLE)); }
    void TearDown() override { NSBundle::setMainBundlePath(nullptr); }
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
        catalogue::Menu catalogue = catalogue::Menu::catalogue();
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

}  // namespace catalogue_test
