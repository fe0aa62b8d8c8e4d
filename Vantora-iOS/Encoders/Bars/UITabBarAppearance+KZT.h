// UITabBarAppearance(KZT): the tab bar appearance's own eight properties, before the six of
// UIBarAppearance(KZT): the identifiers of its stacked, inline and compact inline layout appearances
// (nil for a default one), the selection indicator's tint colour and image, and the stacked items'
// positioning, width and spacing, each written only when it differs from the catalogue's pristine tab
// bar appearance. kzt_isDefault: equal (isEqual:) to the pristine one.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIBarAppearance.h"

extern OBJC_EXPORT NSString* const KZTStackedLayoutAppearanceIdPropertyName;        // "kztStackedLayoutAppearanceId"
extern OBJC_EXPORT NSString* const KZTInlineLayoutAppearanceIdPropertyName;         // "kztInlineLayoutAppearanceId"
extern OBJC_EXPORT NSString* const KZTCompactInlineLayoutAppearanceIdPropertyName;  // "kztCompactInlineLayoutAppearanceId"
extern OBJC_EXPORT NSString* const KZTSelectionIndicatorTintColorPropertyName;      // "kztSelectionIndicatorTintColor"
extern OBJC_EXPORT NSString* const KZTSelectionIndicatorImagePropertyName;          // "kztSelectionIndicatorImage"
extern OBJC_EXPORT NSString* const KZTStackedItemPositioningPropertyName;           // "kztStackedItemPositioning"
extern OBJC_EXPORT NSString* const KZTStackedItemWidthPropertyName;                 // "kztStackedItemWidth"
extern OBJC_EXPORT NSString* const KZTStackedItemSpacingPropertyName;               // "kztStackedItemSpacing"

struct UITabBarAppearance_KZT {
    struct sel {
        static inline const objc::Sel<bool()> kzt_isDefault{"kzt_isDefault"};
        static inline const objc::Sel<bool()> isSelectionIndicatorTintColorDefault{"isSelectionIndicatorTintColorDefault"};
        static inline const objc::Sel<bool()> isSelectionIndicatorImageDefault{"isSelectionIndicatorImageDefault"};
        static inline const objc::Sel<bool()> isStackedItemPositioningDefault{"isStackedItemPositioningDefault"};
        static inline const objc::Sel<bool()> isStackedItemWidthDefault{"isStackedItemWidthDefault"};
        static inline const objc::Sel<bool()> isStackedItemSpacingDefault{"isStackedItemSpacingDefault"};
    };
    struct Impl;
};
