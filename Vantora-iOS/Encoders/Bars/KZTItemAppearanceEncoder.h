// What the encoders of the two item appearances share, UIBarButtonItemAppearance(KZT) and
// UITabBarItemAppearance(KZT), written once over what tells them apart: each category's Impl derives
// from ItemAppearanceEncoder<Traits>, where Traits names its appearance and state classes, its
// selectors, its style entry, its four states and its attributes.
//
//   hooks              initWithStyle: and initWithCoder: register the appearance for the dump before the
//                      platform's initialiser runs
//   kzt_style          the private key path "_data._style" (0 without one)
//   kzt_isDefault      every state appearance equals the catalogue's default for the style and its state
//   the state lookup   the state appearance of one of the four control states; any other state logs
//                      "Error. Method %@. Unknown state for <state appearance class>" (the lookup's
//                      selector name) and answers nil
//   the values         one class operation per attribute: nil when the whole state appearance, or the
//                      attribute by its own test, equals the default for the style and the state; else
//                      the attribute as the encoder reads it
//   the protocol       the style entry, then "kzt<State>State<Attribute>" for every state and attribute
//                      in order; a name's value by identity (nil for any other name)
//
// What Traits names: Appearance, State, StateSel (the state appearance's KZT selectors), sel (the
// category's), stateLookup (the state lookup's selector), stateClassName, styleName(), styleType(),
// styleValue(Appearance*), states[4] {control state, word, getter} and attributes[] {word, value
// selector, own test, kind, read(State*)}.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Encoders/Bars/KZTBarEncoders.h"
#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Support/KZTKeyValueReading.h"
#include "Support/KZT_Swizzle.h"

namespace kzt::bars {

// How an attribute is described.
enum class ItemAttributeKind { Text, Offset, Color, Image };

template <class Appearance, class State>
struct ItemAppearanceState {
    unsigned long state;
    const char* word;
    State* (Appearance::*get)();
};

template <class Appearance, class State>
struct ItemAppearanceAttribute {
    const char* word;
    const objc::Sel<Ref<NSObject>(Appearance*, unsigned long)>* value;
    const objc::Sel<bool(long, unsigned long)>* test;
    ItemAttributeKind kind;
    Ref<NSObject> (*read)(State*);
};

template <class T>
struct ItemAppearanceEncoder {
    using A = typename T::Appearance;
    using State = typename T::State;
    using TestSel = objc::Sel<bool(long, unsigned long)>;
    static constexpr size_t kAttributeCount = std::size(T::attributes);

    // The per-state names, made once: the list and the lookup use the same objects.
    static const std::vector<Ref<NSString>>& stateNames() {
        static const std::vector<Ref<NSString>> names = [] {
            std::vector<Ref<NSString>> out;
            for (const auto& s : T::states)
                for (const auto& a : T::attributes) out.push_back(NSStr(std::string("kzt") + s.word + "State" + a.word));
            return out;
        }();
        return names;
    }

    // The state appearance when the attribute is to be written: nil when the whole state, or the
    // attribute's own test, is default.
    static State* nonDefaultState(A* appearance, unsigned long state, const TestSel& ownTest) {
        State* s = objc::send(A::class_(), T::stateLookup, appearance, state);
        if (!s) return nullptr;
        long style = objc::send(appearance, T::sel::kzt_style);
        if (objc::send(s, T::StateSel::kzt_isDefaultForStyle_state, style, state)) return nullptr;
        if (objc::send(s, ownTest, style, state)) return nullptr;
        return s;
    }

    // Hooks.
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
        long style = objc::send(self, T::sel::kzt_style);
        for (const auto& s : T::states) {
            State* state = objc::send(A::class_(), T::stateLookup, self, s.state);
            if (!state || !objc::send(state, T::StateSel::kzt_isDefaultForStyle_state, style, s.state)) return false;
        }
        return true;
    }
    static State* stateAppearance(Class, A* appearance, unsigned long state) {
        if (!appearance) return nullptr;
        for (const auto& s : T::states)
            if (s.state == state) return (appearance->*s.get)();
        NSLog("Error. Method %@. Unknown state for %s", NSStr(T::stateLookup.name()), T::stateClassName);
        return nullptr;
    }
    template <size_t I>
    static Ref<NSObject> value(Class, A* appearance, unsigned long state) {
        const auto& attribute = T::attributes[I];
        State* s = nonDefaultState(appearance, state, *attribute.test);
        return s ? attribute.read(s) : nullptr;
    }

    static Ref<NSArray> kzt_propertyDescriptions(Class) {
        NSArray::Items list{describe(T::styleName(), T::styleType(), KZTLogicalPropertyTypeNumber, KZTPropertyFormatInteger)};
        const auto& names = stateNames();
        for (size_t i = 0; i < names.size(); ++i) {
            switch (T::attributes[i % kAttributeCount].kind) {
                case ItemAttributeKind::Text: list.emplace_back(describeString(names[i])); break;
                case ItemAttributeKind::Offset: list.emplace_back(describeOffset(names[i])); break;
                case ItemAttributeKind::Color: list.emplace_back(describeColor(names[i])); break;
                case ItemAttributeKind::Image: list.emplace_back(describeImage(names[i])); break;
            }
        }
        return NSArray::arrayWithVector(std::move(list));
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* appearance = objc::dyn<A>(static_cast<NSObject*>(object));
        if (!appearance) return nil;
        if (name == T::styleName()) return T::styleValue(appearance);
        const auto& names = stateNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i].get())
                return objc::send(self, *T::attributes[i % kAttributeCount].value, appearance, T::states[i / kAttributeCount].state);
        return nil;
    }

    // At load: the hooks.
    static void installHooks(Class cls) {
        previousInitWithStyle = KZTReplaceMethod<&initWithStyle>(cls, A::sel::initWithStyle);
        previousInitWithCoder = KZTReplaceMethod<&initWithCoder>(cls, A::sel::initWithCoder);
    }
    // The category's table: the style, the default test, the state lookup, one value operation per
    // attribute, the protocol.
    static void registerMethods(Class cls) { registerMethods(cls, std::make_index_sequence<kAttributeCount>{}); }
    template <size_t... I>
    static void registerMethods(Class cls, std::index_sequence<I...>) {
        using PS = KZTObjectProtocol::sel;
        objc::methods(cls, {
            objc::method<&kzt_style>(T::sel::kzt_style),
            objc::method<&kzt_isDefault>(T::sel::kzt_isDefault),
            objc::classMethod<&stateAppearance>(T::stateLookup),
            objc::classMethod<&value<I>>(*T::attributes[I].value)...,
            objc::classMethod<&kzt_propertyDescriptions>(PS::kzt_propertyDescriptions),
            objc::classMethod<&kzt_valueForPropertyWithName_onObject>(PS::kzt_valueForPropertyWithName_onObject),
        });
    }
};

}  // namespace kzt::bars
