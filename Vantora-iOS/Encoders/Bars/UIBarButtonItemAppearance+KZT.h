// UIBarButtonItemAppearance(KZT): every bar button item appearance is a captured object. A root of the
// property-description protocol: its style and, for the normal, highlighted, disabled and focused
// states, the title text attributes, title position, background image and background image position
// (17 entries); nil for any other name.
//
// Hooks (installed at load): initWithStyle: and initWithCoder: register the appearance before the
// platform's initialiser runs.
//
// A per-state value is nil when the whole state appearance equals the catalogue's default for the
// appearance's style and the state, or when the attribute does; else the attribute (text attributes
// encoded with kzt_encodedStringFromTextAttributes:, offsets boxed as "{UIOffset=dd}"). The style is
// the private key path "_data._style" (0 plain, 2 done). The state lookup answers normal (0),
// highlighted (1), disabled (2) and focused (8); any other state logs "Error. Method %@. Unknown state
// for UIBarButtonItemStateAppearance" with the lookup's selector name and answers nil.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIBarItemAppearance.h"

extern OBJC_EXPORT NSString* const KZTBarButtonItemStylePropertyName;  // "kztBarButtonItemStyle"

struct UIBarButtonItemAppearance_KZT {
    struct sel {
        static inline const objc::Sel<long()> kzt_style{"kzt_style"};
        static inline const objc::Sel<bool()> kzt_isDefault{"kzt_isDefault"};
        // Class operations.
        static inline const objc::Sel<UIBarButtonItemStateAppearance*(UIBarButtonItemAppearance*, unsigned long)>
            kzt_stateAppearanceForBarButtonItemAppearance_state{"kzt_stateAppearanceForBarButtonItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UIBarButtonItemAppearance*, unsigned long)>
            kzt_titleTextAttributesEncodingStringForBarButtonItemAppearance_state{
                "kzt_titleTextAttributesEncodingStringForBarButtonItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UIBarButtonItemAppearance*, unsigned long)>
            kzt_titlePositionAdjustmentForBarButtonItemAppearance_state{
                "kzt_titlePositionAdjustmentForBarButtonItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UIBarButtonItemAppearance*, unsigned long)>
            kzt_backgroundImageForBarButtonItemAppearance_state{"kzt_backgroundImageForBarButtonItemAppearance:state:"};
        static inline const objc::Sel<Ref<NSObject>(UIBarButtonItemAppearance*, unsigned long)>
            kzt_backgroundImagePositionAdjustmentForBarButtonItemAppearance_state{
                "kzt_backgroundImagePositionAdjustmentForBarButtonItemAppearance:state:"};
    };
    struct Traits;  // what tells the encoder from the other item appearance's (in the .cpp)
    struct Impl;    // the bodies: KZTItemAppearanceEncoder.h over Traits
};
