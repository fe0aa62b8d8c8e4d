#include "Encoders/Bars/UIBarButtonItemAppearance+KZT.h"

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Bars/UIBarButtonItemStateAppearance+KZT.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Support/KZTKeyValueReading.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIControl.h"

NSString* const KZTBarButtonItemStylePropertyName = "kztBarButtonItemStyle"_ns;

namespace {
using A = UIBarButtonItemAppearance;
using State = UIBarButtonItemStateAppearance;
using S = UIBarButtonItemAppearance_KZT::sel;
using SS = UIBarButtonItemStateAppearance_KZT::sel;
using PS = KZTObjectProtocol::sel;
namespace bars = kzt::bars;

enum Attribute { TitleAttributes, TitlePosition, BackgroundImage, BackgroundPosition, AttributeCount };
struct StateName {
    unsigned long state;
    const char* word;
};
constexpr StateName kStates[] = {{UIControlStateNormal, "Normal"},
                                 {UIControlStateHighlighted, "Highlighted"},
                                 {UIControlStateDisabled, "Disabled"},
                                 {UIControlStateFocused, "Focused"}};
constexpr const char* kAttributeWords[] = {"TitleTextAttributesEncodedString", "TitlePositionAdjustment", "BackgroundImage",
                                           "BackgroundImagePositionAdjustment"};

// The sixteen per-state names, made once: the list and the lookup use the same objects.
const std::vector<Ref<NSString>>& stateNames() {
    static const std::vector<Ref<NSString>> names = [] {
        std::vector<Ref<NSString>> out;
        for (const auto& s : kStates)
            for (const char* word : kAttributeWords) out.push_back(NSStr(std::string("kzt") + s.word + "State" + word));
        return out;
    }();
    return names;
}

// The state appearance when a value is to be written: nil when the whole state, or the attribute's own
// test, is default.
State* nonDefaultState(A* appearance, unsigned long state, const objc::Sel<bool(long, unsigned long)>& ownTest) {
    State* s = objc::send(A::class_(), S::kzt_stateAppearanceForBarButtonItemAppearance_state, appearance, state);
    if (!s) return nullptr;
    long style = objc::send(appearance, S::kzt_style);
    if (objc::send(s, SS::kzt_isDefaultForStyle_state, style, state)) return nullptr;
    if (objc::send(s, ownTest, style, state)) return nullptr;
    return s;
}
}  // namespace

struct UIBarButtonItemAppearance_KZT::Impl {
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
            State* state = objc::send(A::class_(), sel::kzt_stateAppearanceForBarButtonItemAppearance_state, self, s.state);
            if (!state || !objc::send(state, SS::kzt_isDefaultForStyle_state, style, s.state)) return false;
        }
        return true;
    }

    static State* kzt_stateAppearanceForBarButtonItemAppearance_state(Class, A* appearance, unsigned long state) {
        if (!appearance) return nullptr;
        switch (state) {
            case UIControlStateNormal: return appearance->normal();
            case UIControlStateHighlighted: return appearance->highlighted();
            case UIControlStateDisabled: return appearance->disabled();
            case UIControlStateFocused: return appearance->focused();
            default:
                NSLog("Error. Method %@. Unknown state for UIBarButtonItemStateAppearance",
                      NSStr(sel::kzt_stateAppearanceForBarButtonItemAppearance_state.name()));
                return nullptr;
        }
    }
    static Ref<NSString> kzt_titleTextAttributesEncodingStringForBarButtonItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultTitleTextAttributesForStyle_state);
        if (!s) return nullptr;
        Ref<NSDictionary> attributes = s->titleTextAttributes();
        return kzt_encodedStringFromTextAttributes(attributes);
    }
    static Ref<NSValue> kzt_titlePositionAdjustmentForBarButtonItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultTitlePositionAdjustmentForStyle_state);
        return s ? bars::boxOffset(s->titlePositionAdjustment()) : nullptr;
    }
    static Ref<UIImage> kzt_backgroundImageForBarButtonItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultBackgroundImageForStyle_state);
        return s ? s->backgroundImage() : nullptr;
    }
    static Ref<NSValue> kzt_backgroundImagePositionAdjustmentForBarButtonItemAppearance_state(Class, A* a, unsigned long state) {
        State* s = nonDefaultState(a, state, SS::kzt_isDefaultBackgroundImagePositionAdjustmentForStyle_state);
        return s ? bars::boxOffset(s->backgroundImagePositionAdjustment()) : nullptr;
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        NSArray::Items list{bars::describe(KZTBarButtonItemStylePropertyName, "UIBarButtonItemStyle"_ns, KZTLogicalPropertyTypeNumber,
                                           KZTPropertyFormatInteger)};
        const auto& names = stateNames();
        for (size_t i = 0; i < names.size(); ++i) {
            switch (Attribute(i % AttributeCount)) {
                case TitleAttributes: list.emplace_back(bars::describeString(names[i])); break;
                case BackgroundImage: list.emplace_back(bars::describeImage(names[i])); break;
                default: list.emplace_back(bars::describeOffset(names[i])); break;
            }
        }
        return NSArray::arrayWithVector(std::move(list));
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* a = objc::dyn<A>(static_cast<NSObject*>(object));
        if (!a) return nil;
        if (name == KZTBarButtonItemStylePropertyName) return NSInt(objc::send(a, sel::kzt_style));
        const auto& names = stateNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (name != names[i].get()) continue;
            unsigned long state = kStates[i / AttributeCount].state;
            switch (Attribute(i % AttributeCount)) {
                case TitleAttributes: return objc::send(self, sel::kzt_titleTextAttributesEncodingStringForBarButtonItemAppearance_state, a, state);
                case TitlePosition: return objc::send(self, sel::kzt_titlePositionAdjustmentForBarButtonItemAppearance_state, a, state);
                case BackgroundImage: return objc::send(self, sel::kzt_backgroundImageForBarButtonItemAppearance_state, a, state);
                default: return objc::send(self, sel::kzt_backgroundImagePositionAdjustmentForBarButtonItemAppearance_state, a, state);
            }
        }
        return nil;
    }
};

OBJC_CATEGORY_LOAD(UIBarButtonItemAppearance, KZT) {
    using Impl = UIBarButtonItemAppearance_KZT::Impl;
    Impl::previousInitWithStyle = KZTReplaceMethod<&Impl::initWithStyle>(cls, A::sel::initWithStyle);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, A::sel::initWithCoder);
}

OBJC_CATEGORY(UIBarButtonItemAppearance, KZT) {
    using Impl = UIBarButtonItemAppearance_KZT::Impl;
    using sel = UIBarButtonItemAppearance_KZT::sel;
    objc::methods(cls, {
        OBJC_METHOD(kzt_style),
        OBJC_METHOD(kzt_isDefault),
        OBJC_CLASS_METHOD(kzt_stateAppearanceForBarButtonItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_titleTextAttributesEncodingStringForBarButtonItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_titlePositionAdjustmentForBarButtonItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_backgroundImageForBarButtonItemAppearance_state),
        OBJC_CLASS_METHOD(kzt_backgroundImagePositionAdjustmentForBarButtonItemAppearance_state),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
    });
}
