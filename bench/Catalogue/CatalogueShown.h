// The catalogue app's window as the app shows it at launch, on a phone: its storyboard's split view
// controller with the menu's navigation controller as its first column.
#pragma once

#include "Foundation/NSBundle.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenHarness.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UIStoryboard.h"

struct CatalogueShown {
    host::ScreenHarness harness{*host::knownDeviceProfile("iPhone 14 Pro")};
    Ref<UISplitViewController> split;
    Ref<UINavigationController> navigation;
    CatalogueShown() {
        Ref<UIStoryboard> main = UIStoryboard::storyboardWithName("Main"_ns, NSBundle::mainBundle());
        Ref<NSObject> root = main->instantiateInitialViewController();
        split = Ref<UISplitViewController>(objc::dyn<UISplitViewController>(root.get()));
        harness.showViewController(split.get());
        navigation = Ref<UINavigationController>(objc::dyn<UINavigationController>(split->viewControllerForColumn(0)));
    }
};
