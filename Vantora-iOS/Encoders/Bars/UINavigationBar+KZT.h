// UINavigationBar(KZT): what the view-debugging service does not report of a navigation bar: its
// stack of navigation items and the top item's bar button items (as identifiers), the top and back
// items (as object references), the identifiers of its four appearances (nil for a default one), its
// legacy title and large title text attributes, the rendering modes of its back indicator images and
// its private "locked" flag. Fifteen entries after the view root's list.
//
// The top item's identifier is nil when the bar has no top item (rather than the text of a null
// address, which names no captured object). The compact scroll-edge appearance is asked from iOS 15
// on, when the bar answers "compactScrollEdgeAppearance".
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UINavigationBar.h"

extern OBJC_EXPORT NSString* const KZTLeftBarButtonItemsIDsPropertyName;               // "kztLeftBarButtonItemsIDs"
extern OBJC_EXPORT NSString* const KZTRightBarButtonItemsIDsPropertyName;              // "kztRightBarButtonItemsIDs"
extern OBJC_EXPORT NSString* const KZTTopNavigationItemIDPropertyName;                 // "kztTopNavigationItemID"
extern OBJC_EXPORT NSString* const KZTTopNavigationItemPropertyName;                   // "kztTopNavigationItem"
extern OBJC_EXPORT NSString* const KZTStandardAppearanceItemIDPropertyName;            // "kztStandardAppearanceItemID"
extern OBJC_EXPORT NSString* const KZTCompactAppearanceItemIDPropertyName;             // "kztCompactAppearanceItemID"
extern OBJC_EXPORT NSString* const KZTScrollEdgeAppearanceItemIDPropertyName;          // "kztScrollEdgeAppearanceItemID"
extern OBJC_EXPORT NSString* const KZTCompactScrollEdgeAppearanceItemIDPropertyName;   // "kztCompactScrollEdgeAppearanceItemID"
extern OBJC_EXPORT NSString* const KZTBackIndicatorImageRenderingModePropertyName;     // "kztBackIndicatorImageRenderingMode"
extern OBJC_EXPORT NSString* const KZTBackIndicatorTransitionMaskImageRenderingModePropertyName;
extern OBJC_EXPORT NSString* const KZTBackNavigationItemPropertyName;                  // "kztBackNavigationItem"
extern OBJC_EXPORT NSString* const KZTLockedPropertyName;                              // "kztLocked"
extern OBJC_EXPORT NSString* const KZTNavigationItemsIDsPropertyName;                  // "kztNavigationItemsIDs"

struct UINavigationBar_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>(NSArray*)> kzt_barButtonIDsFromBarButtonItems{"kzt_barButtonIDsFromBarButtonItems:"};
        static inline const objc::Sel<Ref<NSArray>(NSArray*)> kzt_navigationItemIDsFromNavigationItems{
            "kzt_navigationItemIDsFromNavigationItems:"};
    };
    struct Impl;
};
