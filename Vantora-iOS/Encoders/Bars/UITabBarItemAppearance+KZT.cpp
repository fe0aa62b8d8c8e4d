/*
 * Describes the tab bar item appearance to a shared encoder as data: a table of states, a table of
 * attributes and the access to the style. Impl adds nothing to the encoder template it inherits;
 * the two category blocks hand it the class, once for the hooks and once for the methods. The
 * tables combine, each attribute for each state, so 4 states and 7 attributes make 28 values, and
 * the style is one more.
 */
#include "Encoders/Bars/UITabBarItemAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/KZTItemAppearanceEncoder.h"
#include "Encoders/Bars/UITabBarItemStateAppearance+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Support/KZTKeyValueReading.h"
#include "UIKit/UIControl.h"

NSString* const KZTTabBarItemAppearanceStylePropertyName = "kztTabBarItemAppearanceStyle"_ns;

using kzt::bars::ItemAttributeKind;

// What tells this encoder from the bar button item appearance's.
struct UITabBarItemAppearance_KZT::Traits {
    using Appearance = UITabBarItemAppearance;
    using State = UITabBarItemStateAppearance;
    using sel = UITabBarItemAppearance_KZT::sel;
    using StateSel = UITabBarItemStateAppearance_KZT::sel;
    // Binds to the selector object itself, so no copy is made and its address serves as a
    // constant.
    static constexpr const auto& stateLookup = sel::kzt_stateAppearanceForTabBarItemAppearance_state;
    static constexpr const char* stateClassName = "UITabBarItemStateAppearance";
    static NSString* styleName() { return KZTTabBarItemAppearanceStylePropertyName; }
    static NSString* styleType() { return "UITabBarItemAppearanceStyle"_ns; }
    // Goes through a private key path, so it depends on the internal layout of UIKit's object.
    static Ref<NSObject> styleValue(Appearance* a) { return KZTValueForKeyPath(a, "_data._style"_ns); }

    // Rows are not in numeric order: the state values run 0, 4, 2, 8, so a row's index does not
    // stand for its state.
    static constexpr kzt::bars::ItemAppearanceState<Appearance, State> states[] = {
        {UIControlStateNormal, "Normal", &Appearance::normal},
        {UIControlStateSelected, "Selected", &Appearance::selected},
        {UIControlStateDisabled, "Disabled", &Appearance::disabled},
        {UIControlStateFocused, "Focused", &Appearance::focused},
    };
    // Returns the string as an NSObject, so the text readers get the same return type as the
    // others without naming it.
    static Ref<NSObject> encoded(const Ref<NSDictionary>& attributes) { return kzt_encodedStringFromTextAttributes(attributes); }
    // The parts of a row must concern one attribute: name, value selector, default check, kind,
    // and a reader that takes a single state appearance and so serves all four states. The kind
    // has to fit what the reader returns, for example a boxed offset for Offset.
    static inline const kzt::bars::ItemAppearanceAttribute<Appearance, State> attributes[] = {
        {"TitleTextAttributesEncodedString", &sel::kzt_titleTextAttributesEncodingStringForTabBarItemAppearance_state,
         &StateSel::kzt_isDefaultTitleTextAttributesForStyle_state, ItemAttributeKind::Text,
         [](State* s) { return encoded(s->titleTextAttributes()); }},
        {"TitlePositionAdjustment", &sel::kzt_titlePositionAdjustmentForTabBarItemAppearance_state,
         &StateSel::kzt_isDefaultTitlePositionAdjustmentForStyle_state, ItemAttributeKind::Offset,
         [](State* s) -> Ref<NSObject> { return kzt::bars::boxOffset(s->titlePositionAdjustment()); }},
        {"IconColor", &sel::kzt_iconColorForTabBarItemAppearance_state, &StateSel::kzt_isDefaultIconColorForStyle_state,
         ItemAttributeKind::Color, [](State* s) -> Ref<NSObject> { return s->iconColor(); }},
        {"BadgePositionAdjustment", &sel::kzt_badgePositionAdjustmentForTabBarItemAppearance_state,
         &StateSel::kzt_isDefaultBadgePositionAdjustmentForStyle_state, ItemAttributeKind::Offset,
         [](State* s) -> Ref<NSObject> { return kzt::bars::boxOffset(s->badgePositionAdjustment()); }},
        {"BadgeBackgroundColor", &sel::kzt_badgeBackgroundColorForTabBarItemAppearance_state,
         &StateSel::kzt_isDefaultBadgeBackgroundColorForStyle_state, ItemAttributeKind::Color,
         [](State* s) -> Ref<NSObject> { return s->badgeBackgroundColor(); }},
        {"BadgeTextAttributesEncodedString", &sel::kzt_badgeTextAttributesEncodingStringForTabBarItemAppearance_state,
         &StateSel::kzt_isDefaultBadgeTextAttributesForStyle_state, ItemAttributeKind::Text,
         [](State* s) { return encoded(s->badgeTextAttributes()); }},
        {"BadgeTitlePositionAdjustment", &sel::kzt_badgeTitlePositionAdjustmentForTabBarItemAppearance_state,
         &StateSel::kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state, ItemAttributeKind::Offset,
         [](State* s) -> Ref<NSObject> { return kzt::bars::boxOffset(s->badgeTitlePositionAdjustment()); }},
    };
};

struct UITabBarItemAppearance_KZT::Impl : kzt::bars::ItemAppearanceEncoder<Traits> {};

OBJC_CATEGORY_LOAD(UITabBarItemAppearance, KZT) { UITabBarItemAppearance_KZT::Impl::installHooks(cls); }

OBJC_CATEGORY(UITabBarItemAppearance, KZT) { UITabBarItemAppearance_KZT::Impl::registerMethods(cls); }
