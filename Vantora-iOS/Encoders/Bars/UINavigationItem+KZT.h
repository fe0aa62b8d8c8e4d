// UINavigationItem(KZT): every navigation item is a captured object. A root of the
// property-description protocol: fourteen entries of its own (search bar hiding, large title mode,
// the identifiers of its four appearances (nil for none or a default one), title, title view
// identifier, prompt, back bar button item (the private "_backBarButtonItem"), back button title,
// back button hiding and display mode, search controller); nil for any other name.
//
// Hooks (installed at load): init, initWithCoder: and initWithTitle: register the item for the dump
// before the platform's initialiser runs. The compact scroll-edge appearance is asked from iOS 15 on,
// through the item's own implementation of "compactScrollEdgeAppearance" when it answers it.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UINavigationItem.h"

extern OBJC_EXPORT NSString* const KZTHidesSearchBarWhenScrollingPropertyName;  // "kztHidesSearchBarWhenScrolling"
extern OBJC_EXPORT NSString* const KZTLargeTitleDisplayModePropertyName;         // "kztLargeTitleDisplayMode"
extern OBJC_EXPORT NSString* const KZTTitlePropertyName;                         // "kztTitle"
extern OBJC_EXPORT NSString* const KZTTitleViewItemIDPropertyName;               // "kztTitleViewItemID"
extern OBJC_EXPORT NSString* const KZTPromptPropertyName;                        // "kztPrompt"
extern OBJC_EXPORT NSString* const KZTBackBarButtonItemPropertyName;             // "kztBackBarButtonItem"
extern OBJC_EXPORT NSString* const KZTBackButtonTitlePropertyName;               // "kztBackButtonTitle"
extern OBJC_EXPORT NSString* const KZTHidesBackButtonPropertyName;               // "kztHidesBackButton"
extern OBJC_EXPORT NSString* const KZTBackButtonDisplayModePropertyName;         // "kztBackButtonDisplayMode"
extern OBJC_EXPORT NSString* const KZTSearchControllerPropertyName;              // "kztSearchController"

struct UINavigationItem_KZT {
    struct Impl;
};
