// UINavigationBarAppearance(KZT): the navigation bar appearance's own eight properties, before the six
// of UIBarAppearance(KZT) (14 entries), each written only when it differs from the catalogue's
// pristine navigation bar appearance: the title and large title text attributes (one dictionary
// each, encoded), the title position, the two back indicator images, and the identifiers of the
// button, done button and back button appearances (nil for a default one).
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Values/NSAttributedString+KZT.h"  // KZTTitleTextAttributesEncodedStringPropertyName
#include "UIKit/UIBarAppearance.h"

extern OBJC_EXPORT NSString* const KZTTitlePositionAdjustmentPropertyName;                // "kztTitlePositionAdjustment"
extern OBJC_EXPORT NSString* const KZTLargeTitleTextAttributesEncodedStringPropertyName;  // "kztLargeTitleTextAttributesEncodedString"
extern OBJC_EXPORT NSString* const KZTBackIndicatorImagePropertyName;                     // "kztBackIndicatorImage"
extern OBJC_EXPORT NSString* const KZTBackIndicatorTransitionMaskImagePropertyName;       // "kztBackIndicatorTransitionMaskImage"
extern OBJC_EXPORT NSString* const KZTButtonAppearanceIdPropertyName;                     // "kztButtonAppearanceId"
extern OBJC_EXPORT NSString* const KZTDoneButtonAppearanceIdPropertyName;                 // "kztDoneButtonAppearanceId"
extern OBJC_EXPORT NSString* const KZTBackButtonAppearanceIdPropertyName;                 // "kztBackButtonAppearanceId"

struct UINavigationBarAppearance_KZT {
    struct sel {
        static inline const objc::Sel<bool()> kzt_isDefault{"kzt_isDefault"};
        static inline const objc::Sel<bool()> isTitleTextAttributesDefault{"isTitleTextAttributesDefault"};
        static inline const objc::Sel<bool()> isTitlePositionAdjustmentDefault{"isTitlePositionAdjustmentDefault"};
        static inline const objc::Sel<bool()> isLargeTitleTextAttributesDefault{"isLargeTitleTextAttributesDefault"};
        static inline const objc::Sel<bool()> isBackIndicatorImageDefault{"isBackIndicatorImageDefault"};
        static inline const objc::Sel<bool()> isBackIndicatorTransitionMaskImageDefault{"isBackIndicatorTransitionMaskImageDefault"};
    };
    struct Impl;
};
