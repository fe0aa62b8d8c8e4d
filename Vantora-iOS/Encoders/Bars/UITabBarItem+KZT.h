// UITabBarItem(KZT): the tab bar item's own properties (nine entries before those of UIBarItem(KZT),
// eighteen in all) and the record of the convenience initialiser that made the item.
//
// Hooks (installed at load): init and initWithCoder: register the item for the dump before the
// platform's initialiser runs; initWithTitle:image:tag:, initWithTitle:image:selectedImage: and
// initWithTabBarSystemItem:tag: record their own selector's name (kzt_convenienceInitSelectorString,
// an associated copy) before calling on: when one of them reaches another, the innermost name stays.
//
// Values that fall back to the tab bar item appearance proxy: the title position (the proxy's when the
// item's is zero), the badge colour (the proxy's when the item has none), the badge text attributes
// per state (the proxy's map when the item's is empty; no bar-item-level fallback).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UITabBarItem.h"

extern OBJC_EXPORT NSString* const KZTTabBarItemConvenienceInitSelectorStringPropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarItemSelectedImagePropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarItemImageRenderingModePropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarItemSelectedImageRenderingModePropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarItemSystemItemPropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarItemBadgeValuePropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarItemTitlePositionAdjustmentPropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarItemBadgeColorPropertyName;
extern OBJC_EXPORT NSString* const KZTTabBarBadgeTextAttributesEncodedStringPropertyName;

struct UITabBarItem_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSString>()> kzt_convenienceInitSelectorString{"kzt_convenienceInitSelectorString"};
        static inline const objc::Sel<void(NSString*)> setKzt_convenienceInitSelectorString{
            "setKzt_convenienceInitSelectorString:"};
        // Class operations.
        static inline const objc::Sel<UIOffset(id)> kzt_titlePositionAdjustmentForTabBarItem{
            "kzt_titlePositionAdjustmentForTabBarItem:"};
        static inline const objc::Sel<Ref<UIColor>(id)> kzt_badgeColorForTabBarItem{"kzt_badgeColorForTabBarItem:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_badgeTextAttributesPerStateForBarItem{
            "kzt_badgeTextAttributesPerStateForBarItem:"};
        static inline const objc::Sel<Ref<NSString>(id)> kzt_encodedBadgeTextAttributesForTabBarItem{
            "kzt_encodedBadgeTextAttributesForTabBarItem:"};
    };
    struct Impl;
};
