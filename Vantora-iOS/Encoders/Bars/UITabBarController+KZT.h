// UITabBarController(KZT): records every list of view controllers the controller is given, and around
// each capture leaves in it only the selected tab's controller: the others are swapped for placeholder
// controllers (plain UIViewControllers) that carry the very same tab bar items, and put back after.
//
// Hooks (installed at load): setViewControllers:animated: records the list (kzt_arrangedViewControllers)
// before the platform's setter runs (the plain setter goes through it); initWithCoder: records the
// decoded controller's list after the platform's initialiser. kzt_setUpObservation also registers the
// controller for the pre- and post-capture notifications.
//
// Swap (pre-capture): the recorded list is saved (kzt_originalViewControllers), the controllers added
// as children otherwise (the direct children) noted, and the controller given, with setViewControllers:,
// the recorded list with each element that is not the selected controller replaced by a placeholder;
// the direct children are attached again (child, view on top, didMoveToParentViewController:). A
// controller whose list was never recorded (made before the hooks, or by a path they do not see) has
// its current list recorded first, so that its tabs come back. A swap while a swap is in force (a
// capture that failed before its post-capture notification) keeps the list saved first. A swap that
// raises puts the saved list back before the exception goes on.
// Restore (post-capture): when a list is saved, the controller gets it back, the saved list is cleared
// and the direct children (counted against the swapped list) are attached again; otherwise nothing.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UITabBarController.h"

extern OBJC_EXPORT NSString* const KZTArrangedViewControllersIdsPropertyName;  // "kztArrangedViewControllersIds"

struct UITabBarController_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>()> kzt_arrangedViewControllers{"kzt_arrangedViewControllers"};
        static inline const objc::Sel<void(NSArray*)> setKzt_arrangedViewControllers{"setKzt_arrangedViewControllers:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_originalViewControllers{"kzt_originalViewControllers"};
        static inline const objc::Sel<void(NSArray*)> setKzt_originalViewControllers{"setKzt_originalViewControllers:"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_arrangedViewControllersIds{"kzt_arrangedViewControllersIds"};
        static inline const objc::Sel<Ref<NSArray>()> kzt_directChildViewControllers{"kzt_directChildViewControllers"};
        static inline const objc::Sel<void(NSArray*)> setKzt_directChildViewControllers{"setKzt_directChildViewControllers:"};
    };
    struct Impl;
};
