/*
 * Supplies the tables and types with which a shared template encodes bar button item appearances.
 * Traits names the classes, selectors, style and states, and lists for each attribute how to read
 * it and which selector tests it for the default. Impl joins the template to Traits, and the two
 * categories at the end only call its installHooks and registerMethods.
 */
#include "Encoders/Bars/UIBarButtonItemAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/KZTItemAppearanceEncoder.h"
#include "Encoders/Bars/UIBarButtonItemStateAppearance+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "UIKit/UIControl.h"

NSString* const KZTBarButtonItemStylePropertyName = "kztBarButtonItemStyle"_ns;

using kzt::bars::ItemAttributeKind;

// What tells this encoder from the tab bar item appearance's.
struct UIBarButtonItemAppearance_KZT::Traits {
    using Appearance = UIBarButtonItemAppearance;
    using State = UIBarButtonItemStateAppearance;
    using sel = UIBarButtonItemAppearance_KZT::sel;
    using StateSel = UIBarButtonItemStateAppearance_KZT::sel;
    // A reference can be constexpr here because the selector has static storage; the selector
    // object itself need not be a compile-time constant.
    static constexpr const auto& stateLookup = sel::kzt_stateAppearanceForBarButtonItemAppearance_state;
    static constexpr const char* stateClassName = "UIBarButtonItemStateAppearance";
    static NSString* styleName() { return KZTBarButtonItemStylePropertyName; }
    static NSString* styleType() { return "UIBarButtonItemStyle"_ns; }
    static Ref<NSObject> styleValue(Appearance* a) { return NSInt(objc::send(a, sel::kzt_style)); }

    // Four states by four attributes, plus the style, make the 17 described entries (4 x 4 + 1),
    // so a row more in either table changes that total.
    static constexpr kzt::bars::ItemAppearanceState<Appearance, State> states[] = {
        {UIControlStateNormal, "Normal", &Appearance::normal},
        {UIControlStateHighlighted, "Highlighted", &Appearance::highlighted},
        {UIControlStateDisabled, "Disabled", &Appearance::disabled},
        {UIControlStateFocused, "Focused", &Appearance::focused},
    };
    // The kind in a row has to fit what its reader returns: encoded text for Text, a boxed offset
    // for Offset, the image object for Image.
    static inline const kzt::bars::ItemAppearanceAttribute<Appearance, State> attributes[] = {
        {"TitleTextAttributesEncodedString", &sel::kzt_titleTextAttributesEncodingStringForBarButtonItemAppearance_state,
         &StateSel::kzt_isDefaultTitleTextAttributesForStyle_state, ItemAttributeKind::Text,
         [](State* s) -> Ref<NSObject> {
             // The local Ref holds the dictionary while it is being encoded.
             Ref<NSDictionary> attributes = s->titleTextAttributes();
             return kzt_encodedStringFromTextAttributes(attributes);
         }},
        {"TitlePositionAdjustment", &sel::kzt_titlePositionAdjustmentForBarButtonItemAppearance_state,
         &StateSel::kzt_isDefaultTitlePositionAdjustmentForStyle_state, ItemAttributeKind::Offset,
         [](State* s) -> Ref<NSObject> { return kzt::bars::boxOffset(s->titlePositionAdjustment()); }},
        {"BackgroundImage", &sel::kzt_backgroundImageForBarButtonItemAppearance_state,
         &StateSel::kzt_isDefaultBackgroundImageForStyle_state, ItemAttributeKind::Image,
         [](State* s) -> Ref<NSObject> { return s->backgroundImage(); }},
        {"BackgroundImagePositionAdjustment", &sel::kzt_backgroundImagePositionAdjustmentForBarButtonItemAppearance_state,
         &StateSel::kzt_isDefaultBackgroundImagePositionAdjustmentForStyle_state, ItemAttributeKind::Offset,
         [](State* s) -> Ref<NSObject> { return kzt::bars::boxOffset(s->backgroundImagePositionAdjustment()); }},
    };
};

// Has no body of its own: a change in behaviour belongs in the template, where it also affects
// other encoders built on it.
struct UIBarButtonItemAppearance_KZT::Impl : kzt::bars::ItemAppearanceEncoder<Traits> {};

OBJC_CATEGORY_LOAD(UIBarButtonItemAppearance, KZT) { UIBarButtonItemAppearance_KZT::Impl::installHooks(cls); }

OBJC_CATEGORY(UIBarButtonItemAppearance, KZT) { UIBarButtonItemAppearance_KZT::Impl::registerMethods(cls); }
