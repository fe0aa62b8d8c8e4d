#include "Encoders/Bars/UITabBarItemAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UITabBarItemStateAppearance+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Support/KZTKeyValueReading.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIControl.h"

NSString* const KZTTabBarItemAppearanceStylePropertyName = "kztTabBarItemAppearanceStyle"_ns;

namespace {
using A = UITabBarItemAppearance;
using State = UITabBarItemStateAppearance;
using S = UITabBarItemAppearance_KZT::sel;
using SS = UITabBarItemStateAppearance_KZT::sel;
using PS = KZTObjectProtocol::sel;
namespace bars = kzt::bars;

using ValueSel = objc::Sel<Ref<NSObject>(UITabBarItemAppearance*, unsigned long)>;
using TestSel = objc::Sel<bool(long, unsigned long)>;

// The seven attributes in list order: the name's word, the value operation, the attribute's own test
// and its description's kind.
enum Kind { Text, Offset, Color };
struct Attribute {
    const char* word;
    const ValueSel* value;
    const TestSel* test;
    Kind kind;
};
const Attribute kAttributes[] = {
    {"TitleTextAttributesEncodedString", &S::kzt_titleTextAttributesEncodingStringForTabBarItemAppearance_state,
     &SS::kzt_isDefaultTitleTextAttributesForStyle_state, Text},
    {"TitlePositionAdjustment", &S::kzt_titlePositionAdjustmentForTabBarItemAppearance_state,
     &SS::kzt_isDefaultTitlePositionAdjustmentForStyle_state, Offset},
    {"IconColor", &S::kzt_iconColorForTabBarItemAppearance_state, &SS::kzt_isDefaultIconColorForStyle_state, Color},
    {"BadgePositionAdjustment", &S::kzt_badgePositionAdjustmentForTabBarItemAppearance_state,
     &SS::kzt_isDefaultBadgePositionAdjustmentForStyle_state, Offset},
    {"BadgeBackgroundColor", &S::kzt_badgeBackgroundColorForTabBarItemAppearance_state,
     &SS::kzt_isDefaultBadgeBackgroundColorForStyle_state, Color},
    {"BadgeTextAttributesEncodedString", &S::kzt_badgeTextAttributesEncodingStringForTabBarItemAppearance_state,
     &SS::kzt_isDefaultBadgeTextAttributesForStyle_state, Text},
    {"BadgeTitlePositionAdjustment", &S::kzt_badgeTitlePositionAdjustmentForTabBarItemAppearance_state,
     &SS::kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state, Offset},
};
constexpr size_t kAttributeCount = std::size(kAttributes);
struct StateName {
    unsigned long state;
    const char* word;
};
constexpr StateName kStates[] = {{UIControlStateNormal, "Normal"},
                                 {UIControlStateSelected, "Selected"},
                                 {UIControlStateDisabled, "Disabled"},
                                 {UIControlStateFocused, "Focused"}};

// The 28 per-state names, made once: the list and the lookup use the same objects.
const std::vector<Ref<NSString>>& stateNames() {
    static const std::vector<Ref<NSString>> names = [] {
        std::vector<Ref<NSString>> out;
        for (const auto& s : kStates)
            for (const auto& a : kAttributes) out.push_back(NSStr(std::string("kzt") + s.word + "State" + a.word));
        return out;
    }();
    return names;
}

// The state appearance when the attribute is to be written: nil when the whole state, or the
// attribute's own test, is default.
State* nonDefaultState(A* appearance, unsigned long state, const TestSel& ownTest) {
    State* s = objc::send(A::class_(), S::kzt_stateAppearanceForTabBarItemAppearance_state, appearance, state);
    if (!s) return nullptr;
    long style = objc::send(appearance, S::kzt_style);
    if (objc::send(s, SS::kzt_isDefaultForStyle_state, style, state)) return nullptr;
    if (objc::send(s, ownTest, style, state)) return nullptr;
    return s;
}
}  // namespace

struct UITabBarItemAppearance_KZT::Impl {
    static inline objc::Imp<Ref<A>(long)> previousInitWithStyle;
    static inline objc::Imp<Ref<A>(NSCoder*)> previousInitWithCoder;
    static Ref<A> initWithStyle(A* self, long style) {
        ::kzt_setUpObservation(self);
        return previousInitWithStyle(self, A::sel::initWithStyle, style);
    }
    static Ref<A> initWithCoder(A* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, A::sel::initWithCoder, coder);
    }
    static long kzt_style(A* self) {
        auto number = objc::dyn<NSNumber>(KZTValueForKeyPath(self, "_data._style"_ns));
        return number ? number->integerValue() : 0;
    }
    static bool kzt_isDefault(A* self) {
        long style = objc::send(self, sel::kzt_style);
        for (const auto& s : kStates) {
            State* state = objc::send(A::class_(), sel::kzt_stateAppearanceForTabBarItemAppearance_state, self, s.state);
            if (!state || !objc::send(state, SS::kzt_isDefaultForStyle_state, style, s.state)) return false;
        }
        return true;
    }
    static State* kzt_stateAppearanceForTabBarItemAppearance_state(Class, A* appearance, unsigned long state) {
        if (!appearance) return nullptr;
        switch (state) {
            case UIControlStateNormal: return appearance->normal();
            case UIControlStateDisabled: return appearance->disabled();
            case UIControlStateSelected: return appearance->selected();
            case UIControlStateFocused: return appearance->focused();
            default:
                NSLog("Error. Method %@. Unknown state for UITabBarItemStateAppearance",
                      NSStr(sel::kzt_stateAppearanceForTabBarItemAppearance_state.name()));
                return nullptr;
        }
    }
    static Ref<NSObject> kzt_titleTextAttributesEncodingStringForTabBarItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultTitleTextAttributesForStyle_state);
        if (!s) return nullptr;
        Ref<NSDictionary> attributes = s->titleTextAttributes();
        return kzt_encodedStringFromTextAttributes(attributes);
    }
    static Ref<NSObject> kzt_titlePositionAdjustmentForTabBarItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultTitlePositionAdjustmentForStyle_state);
        return s ? bars::boxOffset(s->titlePositionAdjustment()) : nullptr;
    }
    static Ref<NSObject> kzt_iconColorForTabBarItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultIconColorForStyle_state);
        return s ? s->iconColor() : nullptr;
    }
    static Ref<NSObject> kzt_badgePositionAdjustmentForTabBarItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultBadgePositionAdjustmentForStyle_state);
        return s ? bars::boxOffset(s->badgePositionAdjustment()) : nullptr;
    }
    static Ref<NSObject> kzt_badgeBackgroundColorForTabBarItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultBadgeBackgroundColorForStyle_state);
        return s ? s->badgeBackgroundColor() : nullptr;
    }
    static Ref<NSObject> kzt_badgeTextAttributesEncodingStringForTabBarItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultBadgeTextAttributesForStyle_state);
        if (!s) return nullptr;
        Ref<NSDictionary> attributes = s->badgeTextAttributes();
        return kzt_encodedStringFromTextAttributes(attributes);
    }
    static Ref<NSObject> kzt_badgeTitlePositionAdjustmentForTabBarItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultBadgeTitlePositionAdjustmentForStyle_state);
        return s ? bars::boxOffset(s->badgeTitlePositionAdjustment()) : nullptr;
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        NSArray::Items list{bars::describe(KZTTabBarItemAppearanceStylePropertyName, "UITabBarItemAppearanceStyle"_ns,
                                           KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger)};
        const auto& names = stateNames();
        for (size_t i = 0; i < names.size(); ++i) {
            switch (kAttributes[i % kAttributeCount].kind) {
                case Text: list.emplace_back(bars::describeString(names[i])); break;
                case Offset: list.emplace_back(bars::describeOffset(names[i])); break;
                case Color: list.emplace_back(bars::describeColor(names[i])); break;
            }
        }
        return NSArray::arrayWithVector(std::move(list));
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* a = objc::dyn<A>(static_cast<NSObject*>(object));
        if (!a) return nil;
        if (name == KZTTabBarItemAppearanceStylePropertyName) return KZTValueForKeyPath(a, "_data._style"_ns);
        const auto& names = stateNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i].get())
                return objc::send(self, *kAttributes[i % kAttributeCount].value, a, kStates[i / kAttributeCount].state);
        return nil;
    }
};

OBJC_CATEGORY_LOAD(UITabBarItemAppearance, KZT) {
    using Impl = UITabBarItemAppearance_KZT::Impl;
    Impl::previousInitWithStyle = KZTReplaceMethod<&Impl::initWithStyle>(cls, A::sel::initWithStyle);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, A::sel::initWithCoder);
}

OBJC_CATEGORY(UITabBarItemAppearance, KZT) {
    using Impl = UITabBarItemAppearance_KZT::Impl;
    using sel = UITabBarItemAppearance_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_style),
        OBJC_METHOD(kzt_isDefault),
        OBJC_CLASS_METHOD(kzt_stateAppearanceForTabBarItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_titleTextAttributesEncodingStringForTabBarItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_titlePositionAdjustmentForTabBarItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_iconColorForTabBarItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_badgePositionAdjustmentForTabBarItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_badgeBackgroundColorForTabBarItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_badgeTextAttributesEncodingStringForTabBarItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_badgeTitlePositionAdjustmentForTabBarItemAppearance_state),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
