// UIBarButtonItemStateAppearance(KZT): whether a bar button item state appearance, or one of its
// attributes, equals the default of the catalogue (KZTDefaultAppearanceCatalog) for a style and a
// control state. kzt_isEqualToAppearance: compares title text attributes, title position, background
// image and background image position with the rules of KZTDefaultAppearanceCatalog.h, in that order;
// kzt_isDefaultForStyle:state: is that comparison with the default (NO when the state has no default).
#pragma once

#include "UIKit/UIBarItemAppearance.h"

struct UIBarButtonItemStateAppearance_KZT {
    struct sel {
        static inline const objc::Sel<bool(UIBarButtonItemStateAppearance*)> kzt_isEqualToAppearance{"kzt_isEqualToAppearance:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultForStyle_state{"kzt_isDefaultForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultTitleTextAttributesForStyle_state{
            "kzt_isDefaultTitleTextAttributesForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultTitlePositionAdjustmentForStyle_state{
            "kzt_isDefaultTitlePositionAdjustmentForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultBackgroundImageForStyle_state{
            "kzt_isDefaultBackgroundImageForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultBackgroundImagePositionAdjustmentForStyle_state{
            "kzt_isDefaultBackgroundImagePositionAdjustmentForStyle:state:"};
    };
    struct Impl;
};
