// UITabBarItemAppearance(KZT): every tab bar item appearance is a captured object. A root of the
// property-description protocol: its style and, for the normal, selected, disabled and focused states,
// seven attributes each (title text attributes, title position, icon colour, badge position, badge
// background colour, badge text attributes, badge title position): 29 entries; nil for any other name.
//
// Hooks (installed at load): initWithStyle: and initWithCoder: register the appearance before the
// platform's initialiser runs.
//
// A per-state value is nil when the whole state appearance equals the catalogue's default for the
// appearance's style (the private key path "_data._style") and the state, or when the attribute does.
// The state lookup answers normal (0), disabled (2), selected (4) and focused (8); any other state
// logs "Error. Method %@. Unknown state for UITabBarItemStateAppearance" and answers nil.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIBarItemAppearance.h"

extern OBJC_EXPORT NSString* const KZTTabBarItemAppearanceStylePropertyName;  // "kztTabBarItemAppearanceStyle"

struct UITabBarItemAppearance_KZT {
    struct sel {
        static inline const objc::Sel<long()> kzt_style{"kzt_style"};
        static inline const objc::Sel<bool()> kzt_isDefault{"kzt_isDefault"};
        // Class operations.
        static inline const objc::Sel<UITabBarItemStateAppearance*(UITabBarItemAppearance*, unsigned long)>
            kzt_stateAppearanceForTabBarItemAppearance_state{"kzt_stateAppearanceForTabBarItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>
            kzt_titleTextAttributesEncodingStringForTabBarItemAppearance_state{
                "kzt_titleTextAttributesEncodingStringForTabBarItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>
            kzt_titlePositionAdjustmentForTabBarItemAppearance_state{"kzt_titlePositionAdjustmentForTabBarItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>
            kzt_iconColorForTabBarItemAppearance_state{"kzt_iconColorForTabBarItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>
            kzt_badgePositionAdjustmentForTabBarItemAppearance_state{"kzt_badgePositionAdjustmentForTabBarItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>
            kzt_badgeBackgroundColorForTabBarItemAppearance_state{"kzt_badgeBackgroundColorForTabBarItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>
            kzt_badgeTextAttributesEncodingStringForTabBarItemAppearance_state{
                "kzt_badgeTextAttributesEncodingStringForTabBarItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>
            kzt_badgeTitlePositionAdjustmentForTabBarItemAppearance_state{
                "kzt_badgeTitlePositionAdjustmentForTabBarItemAppearance:state:"};
    };
    struct Traits;  // what tells the encoder from the other item appearance's (in the .cpp)
    struct Impl;    // the bodies: KZTItemAppearanceEncoder.h over Traits
};
