// UIToolbarAppearance(KZT): the identifiers of the toolbar appearance's button and done button
// appearances (nil for a default one), before the six entries of UIBarAppearance(KZT) (8 in all);
// kzt_isDefault: equal (isEqual:) to the catalogue's pristine toolbar appearance.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIBarAppearance.h"

struct UIToolbarAppearance_KZT {
    struct sel {
        static inline const objc::Sel<bool()> kzt_isDefault{"kzt_isDefault"};
    };
    struct Impl;
};
