// UIBarAppearance(KZT): every bar appearance (navigation bar, toolbar, tab bar) is a captured object,
// with the record of how its background was configured. A root of the property-description protocol:
// six entries of its own, nil for any other name.
//
// Hooks (installed at load, on UIBarAppearance, so they serve every kind): initWithIdiom:,
// initWithBarAppearance: and initWithCoder: register the appearance and record configure type 0
// before the platform's initialiser runs; a copy made with initWithBarAppearance: then takes the
// source's configure type once the initialiser returns (it has the source's background).
// configureWithDefaultBackground, configureWithOpaqueBackground and configureWithTransparentBackground
// record 1, 2 and 3 before calling on.
//
// UIBarAppearance(AssociatedObject): kzt_configureWithType, an associated number under the getter's
// selector; 0 when nothing is stored.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIBarAppearance.h"

extern OBJC_EXPORT NSString* const KZTBackgroundColorPropertyName;                  // "kztBackgroundColor"
extern OBJC_EXPORT NSString* const KZTBackgroundImagePropertyName;                  // "kztBackgroundImage"
extern OBJC_EXPORT NSString* const KZTBackgroundImageContentModePropertyName;       // "kztBackgroundImageContentMode"
extern OBJC_EXPORT NSString* const KZTShadowColorPropertyName;                      // "kztShadowColor"
extern OBJC_EXPORT NSString* const KZTShadowImagePropertyName;                      // "kztShadowImage"
extern OBJC_EXPORT NSString* const KZTBarAppearanceConfigureWithTypePropertyName;   // "kztBarAppearanceConfigureWithType"

struct UIBarAppearance_KZT {
    struct sel {
        static inline const objc::Sel<long()> kzt_configureWithType{"kzt_configureWithType"};
        static inline const objc::Sel<void(long)> setKzt_configureWithType{"setKzt_configureWithType:"};
    };
    struct Impl;
};

// An appearance's identifier by the default rule: nil without one, nil when its kzt_isDefault answers
// YES, else its "%p".
OBJC_EXPORT Ref<NSString> KZTNonDefaultAppearanceIdentifier(const Ref<objc_object>& appearance);
