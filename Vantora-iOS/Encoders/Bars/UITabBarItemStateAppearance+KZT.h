// UITabBarItemStateAppearance(KZT): whether a tab bar item state appearance, or one of its seven
// attributes, equals the default of the catalogue (KZTDefaultAppearanceCatalog) for a style and a
// control state, with the rules of KZTDefaultAppearanceCatalog.h. kzt_isDefaultForStyle:state: asks
// the seven predicates in order (title text attributes, title position, icon colour, badge position,
// badge background colour, badge text attributes, badge title position) and answers NO at the first NO.
#pragma once

#include "UIKit/UIBarItemAppearance.h"

struct UITabBarItemStateAppearance_KZT {
    struct sel {
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultForStyle_state{"kzt_isDefaultForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultTitleTextAttributesForStyle_state{
            "kzt_isDefaultTitleTextAttributesForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultTitlePositionAdjustmentForStyle_state{
            "kzt_isDefaultTitlePositionAdjustmentForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultIconColorForStyle_state{
            "kzt_isDefaultIconColorForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultBadgePositionAdjustmentForStyle_state{
            "kzt_isDefaultBadgePositionAdjustmentForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultBadgeBackgroundColorForStyle_state{
            "kzt_isDefaultBadgeBackgroundColorForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultBadgeTextAttributesForStyle_state{
            "kzt_isDefaultBadgeTextAttributesForStyle:state:"};
        static inline const objc::Sel<bool(long, unsigned long)> kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state{
            "kzt_isDefaultBadgeTitlePositionAdjustmentForStyle:state:"};
    };
    struct Impl;
};
