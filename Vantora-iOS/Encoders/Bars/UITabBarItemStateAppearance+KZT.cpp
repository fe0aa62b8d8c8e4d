#include "Encoders/Bars/UITabBarItemStateAppearance+KZT.h"

#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"

namespace {
using State = UITabBarItemStateAppearance;
using PS = UITabBarItemStateAppearance_KZT::sel;
State* defaultOf(long style, unsigned long state) { return KZTDefaultAppearanceCatalog::defaultTabBarItemStateAppearance(style, state); }
// An absent default reads as absent values and zero offsets.
template <class R>
R read(State* s, R (State::*getter)()) {
    return s ? (s->*getter)() : R{};
}
}  // namespace

struct UITabBarItemStateAppearance_KZT::Impl {
    static bool kzt_isDefaultTitleTextAttributesForStyle_state(State* self, long style, unsigned long state) {
        return KZTSameAttributes(read(self, &State::titleTextAttributes), read(defaultOf(style, state), &State::titleTextAttributes));
    }
    static bool kzt_isDefaultTitlePositionAdjustmentForStyle_state(State* self, long style, unsigned long state) {
        return KZTSameOffset(read(self, &State::titlePositionAdjustment), read(defaultOf(style, state), &State::titlePositionAdjustment));
    }
    static bool kzt_isDefaultIconColorForStyle_state(State* self, long style, unsigned long state) {
        Ref<UIColor> mine = read(self, &State::iconColor), theirs = read(defaultOf(style, state), &State::iconColor);
        return KZTSameColor(mine, theirs);
    }
    static bool kzt_isDefaultBadgePositionAdjustmentForStyle_state(State* self, long style, unsigned long state) {
        return KZTSameOffset(read(self, &State::badgePositionAdjustment), read(defaultOf(style, state), &State::badgePositionAdjustment));
    }
    static bool kzt_isDefaultBadgeBackgroundColorForStyle_state(State* self, long style, unsigned long state) {
        Ref<UIColor> mine = read(self, &State::badgeBackgroundColor), theirs = read(defaultOf(style, state), &State::badgeBackgroundColor);
        return KZTSameColor(mine, theirs);
    }
    static bool kzt_isDefaultBadgeTextAttributesForStyle_state(State* self, long style, unsigned long state) {
        return KZTSameAttributes(read(self, &State::badgeTextAttributes), read(defaultOf(style, state), &State::badgeTextAttributes));
    }
    static bool kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state(State* self, long style, unsigned long state) {
        return KZTSameOffset(read(self, &State::badgeTitlePositionAdjustment),
                             read(defaultOf(style, state), &State::badgeTitlePositionAdjustment));
    }
    static bool kzt_isDefaultForStyle_state(State* self, long style, unsigned long state) {
        if (!defaultOf(style, state)) return false;
        for (const auto* predicate : {&PS::kzt_isDefaultTitleTextAttributesForStyle_state, &PS::kzt_isDefaultTitlePositionAdjustmentForStyle_state,
                                      &PS::kzt_isDefaultIconColorForStyle_state, &PS::kzt_isDefaultBadgePositionAdjustmentForStyle_state,
                                      &PS::kzt_isDefaultBadgeBackgroundColorForStyle_state, &PS::kzt_isDefaultBadgeTextAttributesForStyle_state,
                                      &PS::kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state})
            if (!objc::send(self, *predicate, style, state)) return false;
        return true;
    }
};

OBJC_CATEGORY(UITabBarItemStateAppearance, KZT) {
    using Impl = UITabBarItemStateAppearance_KZT::Impl;
    using sel = UITabBarItemStateAppearance_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_isDefaultForStyle_state),
        OBJC_METHOD(kzt_isDefaultTitleTextAttributesForStyle_state),
        OBJC_METHOD(kzt_isDefaultTitlePositionAdjustmentForStyle_state),
        OBJC_METHOD(kzt_isDefaultIconColorForStyle_state),
        OBJC_METHOD(kzt_isDefaultBadgePositionAdjustmentForStyle_state),
        OBJC_METHOD(kzt_isDefaultBadgeBackgroundColorForStyle_state),
        OBJC_METHOD(kzt_isDefaultBadgeTextAttributesForStyle_state),
        OBJC_METHOD(kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state),
    });
}
