// UIBarItem(KZT): every bar item is a captured object of its own. A root of the
// property-description protocol: nine entries of its own, nil for any other name.
//
// Hooks (installed at load): init and initWithCoder: of UIBarItem register the item for the dump
// before the platform's initialiser runs.
//
// Title text attributes per state: for each state of kzt_controlStatesForTextAttributes (0, 1, 2, 4,
// 8) the item's (or proxy's) titleTextAttributesForState:, kept when not empty. The encoded value is
// the item's own map; when empty, the tab bar item appearance proxy's (tab bar items only), then the
// bar item appearance proxy's, whole; nil when none has any.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSDictionary.h"
#include "UIKit/UIBarItem.h"

extern OBJC_EXPORT NSString* const KZTBarItemEnabledPropertyName;                          // "kztBarItemEnabled"
extern OBJC_EXPORT NSString* const KZTBarItemTitlePropertyName;                            // "kztBarItemTitle"
extern OBJC_EXPORT NSString* const KZTBarItemImagePropertyName;                            // "kztBarItemImage"
extern OBJC_EXPORT NSString* const KZTBarItemLandscapeImagePhonePropertyName;              // "kztBarItemLandscapeImagePhone"
extern OBJC_EXPORT NSString* const KZTBarItemLargeContentSizeImagePropertyName;            // "kztBarItemLargeContentSizeImage"
extern OBJC_EXPORT NSString* const KZTBarItemImageInsetsPropertyName;                      // "kztBarItemImageInsets"
extern OBJC_EXPORT NSString* const KZTBarItemLandscapeImagePhoneInsetsPropertyName;        // "kztBarItemLandscapeImagePhoneInsets"
extern OBJC_EXPORT NSString* const KZTBarItemLargeContentSizeImageInsetsPropertyName;      // "kztBarItemLargeContentSizeImageInsets"
extern OBJC_EXPORT NSString* const KZTBarItemTitleTextAttributesEncodedStringPropertyName;  // "kztBarItemTitleTextAttributesEncodedString"

struct UIBarItem_KZT {
    struct sel {
        // Class operations; each takes a bar item or an appearance proxy of bar items.
        static inline const objc::Sel<Ref<NSString>(id)> kzt_encodedTitleTextAttributesForBarItem{
            "kzt_encodedTitleTextAttributesForBarItem:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> kzt_titleTextAttributesPerStateForBarItem{
            "kzt_titleTextAttributesPerStateForBarItem:"};
    };
    struct Impl;
};

inline Ref<NSString> kzt_encodedTitleTextAttributesForBarItem(id item) {
    return objc::send(UIBarItem::class_(), UIBarItem_KZT::sel::kzt_encodedTitleTextAttributesForBarItem, item);
}
// The per-state map of an object that answers one state at a time (shared by the badge map).
OBJC_EXPORT Ref<NSDictionary> KZTAttributesPerState(id object, const objc::Sel<Ref<NSDictionary>(unsigned long)>& getter);
