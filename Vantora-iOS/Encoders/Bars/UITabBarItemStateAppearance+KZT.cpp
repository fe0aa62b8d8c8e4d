/*
 * Compares a tab bar item state appearance with the catalogue's default for a style and a control
 * state. Each attribute predicate reads the same getter from the receiver and from the default,
 * then hands both values to a comparison for attributes, offsets or colours. The combined check
 * first makes sure that a default exists, then sends the seven predicates as messages and stops at
 * the first false. Nothing is cached here: a combined check that succeeds looks the default up
 * eight times, once for itself and once in each predicate.
 */
#include "Encoders/Bars/UITabBarItemStateAppearance+KZT.h"

#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"

namespace {
UITabBarItemStateAppearance* defaultOf(long style, unsigned long state) { return KZTDefaultAppearanceCatalog::defaultTabBarItemStateAppearance(style, state); }
// An absent default reads as absent values and zero offsets.
template <class R>
R read(UITabBarItemStateAppearance* s, R (UITabBarItemStateAppearance::*getter)()) {
    // A null object never has its getter called. R{} is then a null reference for colours and
    // attributes, and {0, 0} for offsets. The same guard covers the receiver, so both sides of a
    // comparison follow one rule.
    return s ? (s->*getter)() : R{};
}
}  // namespace

struct UITabBarItemStateAppearance_KZT::Impl {
    // With no default for the style and state, the receiver's attributes are compared with a null
    // reference, so this answer alone does not show that a default exists.
    static bool kzt_isDefaultTitleTextAttributesForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        return KZTSameAttributes(read(self, &UITabBarItemStateAppearance::titleTextAttributes), read(defaultOf(style, state), &UITabBarItemStateAppearance::titleTextAttributes));
    }
    static bool kzt_isDefaultTitlePositionAdjustmentForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        return KZTSameOffset(read(self, &UITabBarItemStateAppearance::titlePositionAdjustment), read(defaultOf(style, state), &UITabBarItemStateAppearance::titlePositionAdjustment));
    }
    static bool kzt_isDefaultIconColorForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        // Both colours are held in local references until the comparison is done, and either may
        // be null.
        Ref<UIColor> mine = read(self, &UITabBarItemStateAppearance::iconColor), theirs = read(defaultOf(style, state), &UITabBarItemStateAppearance::iconColor);
        return KZTSameColor(mine, theirs);
    }
    static bool kzt_isDefaultBadgePositionAdjustmentForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        return KZTSameOffset(read(self, &UITabBarItemStateAppearance::badgePositionAdjustment), read(defaultOf(style, state), &UITabBarItemStateAppearance::badgePositionAdjustment));
    }
    static bool kzt_isDefaultBadgeBackgroundColorForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        Ref<UIColor> mine = read(self, &UITabBarItemStateAppearance::badgeBackgroundColor), theirs = read(defaultOf(style, state), &UITabBarItemStateAppearance::badgeBackgroundColor);
        return KZTSameColor(mine, theirs);
    }
    static bool kzt_isDefaultBadgeTextAttributesForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        return KZTSameAttributes(read(self, &UITabBarItemStateAppearance::badgeTextAttributes), read(defaultOf(style, state), &UITabBarItemStateAppearance::badgeTextAttributes));
    }
    static bool kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        return KZTSameOffset(read(self, &UITabBarItemStateAppearance::badgeTitlePositionAdjustment),
                             read(defaultOf(style, state), &UITabBarItemStateAppearance::badgeTitlePositionAdjustment));
    }
    static bool kzt_isDefaultForStyle_state(UITabBarItemStateAppearance* self, long style, unsigned long state) {
        // This test cannot be left to the predicates. Without a default they compare with null
        // references and zero offsets, so an untouched appearance with no colours or attributes
        // and {0, 0} offsets could pass as default although there is nothing to equal.
        if (!defaultOf(style, state)) return false;
        // The list holds pointers to the static selectors, and each is sent through the runtime,
        // so an overriding method is honoured. If only the icon colour differs, the first two
        // answer true, the third false, and the last four are not sent. A new attribute needs an
        // entry here as well as its own predicate, or the combined answer ignores it.
        for (const auto* predicate : {&UITabBarItemStateAppearance_KZT::sel::kzt_isDefaultTitleTextAttributesForStyle_state, &UITabBarItemStateAppearance_KZT::sel::kzt_isDefaultTitlePositionAdjustmentForStyle_state,
                                      &UITabBarItemStateAppearance_KZT::sel::kzt_isDefaultIconColorForStyle_state, &UITabBarItemStateAppearance_KZT::sel::kzt_isDefaultBadgePositionAdjustmentForStyle_state,
                                      &UITabBarItemStateAppearance_KZT::sel::kzt_isDefaultBadgeBackgroundColorForStyle_state, &UITabBarItemStateAppearance_KZT::sel::kzt_isDefaultBadgeTextAttributesForStyle_state,
                                      &UITabBarItemStateAppearance_KZT::sel::kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state})
            if (!objc::send(self, *predicate, style, state)) return false;
        return true;
    }
};

OBJC_CATEGORY(UITabBarItemStateAppearance, KZT) {
    using Impl = UITabBarItemStateAppearance_KZT::Impl;
    using sel = UITabBarItemStateAppearance_KZT::sel;
    // The combined check reaches the predicates by message, so all seven must be registered here
    // along with it.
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
