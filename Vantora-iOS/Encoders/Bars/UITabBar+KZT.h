// UITabBar(KZT): after the view root's list, the tab bar's unselected item tint colour, the identifiers
// of its items (nil without items), and the identifiers of its standard and (from iOS 15 on, when the
// bar answers it) scroll-edge appearances (nil for none or a default one).
//
// UISearchBar(KZT) and UISplitViewController(KZT) are declared here too: the search bar's field
// background images for the normal and disabled states (a list of image records with "state" as a
// number; nil without any), and the split view controller's style after the view-controller list.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UITabBar.h"

extern OBJC_EXPORT NSString* const KZTUnselectedItemTintColorPropertyName;            // "kztUnselectedItemTintColor"
extern OBJC_EXPORT NSString* const KZTTabBarItemsIDsPropertyName;                     // "kztTabBarItemsIDs"
extern OBJC_EXPORT NSString* const KZTSearchFieldBackgroundImagesForStatePropertyName;  // "kztSearchFieldBackgroundImagesForState"
extern OBJC_EXPORT NSString* const KZTSplitViewControllerStylePropertyName;           // "kztSplitViewControllerStyle"

struct UITabBar_KZT {
    struct Impl;
};

struct UISearchBar_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>(UISearchBar*)> kzt_searchFieldBackgroundImageForStateForSearchBar{
            "kzt_searchFieldBackgroundImageForStateForSearchBar:"};
    };
    struct Impl;
};

struct UISplitViewController_KZT {
    struct Impl;
};
