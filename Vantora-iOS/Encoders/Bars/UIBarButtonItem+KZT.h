// UIBarButtonItem(KZT): the bar button item's own twelve properties (before those of UIBarItem(KZT))
// and the record of the convenience initialiser that made the item.
//
// Hooks (installed at load, in this order): init and initWithCoder: register the item for the dump;
// initWithImage:style:target:action:, initWithImage:landscapeImagePhone:style:target:action:,
// initWithTitle:style:target:action:, initWithBarButtonSystemItem:target:action:, initWithCustomView:,
// initWithBarButtonSystemItem:primaryAction:, initWithPrimaryAction:, initWithBarButtonSystemItem:menu:,
// initWithTitle:menu: and initWithImage:menu: record their own name (kzt_convenienceInitSelectorString,
// an associated copy) before calling on, so that when one reaches another the innermost name stays.
// Each replacement does its step, then calls the previous implementation.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIBarItem.h"

extern OBJC_EXPORT NSString* const KZTConvenienceInitSelectorStringPropertyName;            // "kztConvenienceInitSelectorString"
extern OBJC_EXPORT NSString* const KZTCustomViewIDPropertyName;                              // "kztCustomViewID"
extern OBJC_EXPORT NSString* const KZTStylePropertyName;                                     // "kztStyle"
extern OBJC_EXPORT NSString* const KZTSystemItemPropertyName;                                // "kztSystemItem"
extern OBJC_EXPORT NSString* const KZTTintColorPropertyName;                                 // "kztTintColor"
extern OBJC_EXPORT NSString* const KZTWidthPropertyName;                                     // "kztWidth"
extern OBJC_EXPORT NSString* const KZTTitlePositionAdjustmentsPropertyName;                  // "kztTitlePositionAdjustments"
extern OBJC_EXPORT NSString* const KZTBackgroundVerticalPositionAdjustmentsPropertyName;     // ...
extern OBJC_EXPORT NSString* const KZTBackgroundImagesForStateStyleBarMetricsPropertyName;
extern OBJC_EXPORT NSString* const KZTBackButtonBackgroundImagesForStateBarMetricsPropertyName;
extern OBJC_EXPORT NSString* const KZTBackButtonTitlePositionAdjustmentsPropertyName;
extern OBJC_EXPORT NSString* const KZTBackButtonBackgroundVerticalPositionAdjustmentsPropertyName;

struct UIBarButtonItem_KZT {
    struct sel {
        static inline const objc::Sel<Ref<NSString>()> kzt_convenienceInitSelectorString{"kzt_convenienceInitSelectorString"};
        static inline const objc::Sel<void(NSString*)> setKzt_convenienceInitSelectorString{
            "setKzt_convenienceInitSelectorString:"};
    };
    struct Impl;
};
