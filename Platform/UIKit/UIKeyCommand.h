// UIKeyCommand: a key combination bound to an action. The window's key handling
// (UIWindow handleKeyInput:modifierFlags:) matches input and modifier flags exactly.
#pragma once

#include "Foundation/NSString.h"

// Declares the modifier bits, the named inputs and the messages a key command answers. The flags
// are separate bits to be joined with |: Shift with Command is 131072 + 1048576 = 1179648. Such
// sums have no enumerator of their own, so the methods pass flags as plain long. The inline C++
// methods forward to the selectors, so C++ calls and runtime messages reach the same
// implementation.
enum UIKeyModifierFlags : long {
    UIKeyModifierAlphaShift = 1 << 16,
    UIKeyModifierShift = 1 << 17,
    UIKeyModifierControl = 1 << 18,
    UIKeyModifierAlternate = 1 << 19,
    UIKeyModifierCommand = 1 << 20,
    UIKeyModifierNumericPad = 1 << 21,
};

OBJC_EXPORT extern NSString* const UIKeyInputUpArrow;
OBJC_EXPORT extern NSString* const UIKeyInputDownArrow;
OBJC_EXPORT extern NSString* const UIKeyInputLeftArrow;
OBJC_EXPORT extern NSString* const UIKeyInputRightArrow;
OBJC_EXPORT extern NSString* const UIKeyInputEscape;

class OBJC_EXPORT UIKeyCommand : public NSObject {
    OBJC_CLASS(UIKeyCommand, NSObject)
public:
    // Extends NSObject's selectors, so inherited messages can be named through this struct as
    // well. An entry ties a runtime name to its C++ signature; the two must agree on the number of
    // arguments.
    struct sel : NSObject::sel {
        // Class method.
        static inline const objc::Sel<Ref<UIKeyCommand>(NSString*, long, SEL)> keyCommandWithInput_modifierFlags_action{
            "keyCommandWithInput:modifierFlags:action:"};
        static inline const objc::Sel<Ref<NSString>()> input{"input"};
        static inline const objc::Sel<long()> modifierFlags{"modifierFlags"};
        static inline const objc::Sel<SEL()> action{"action"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<Ref<NSString>()> discoverabilityTitle{"discoverabilityTitle"};
        static inline const objc::Sel<void(NSString*)> setDiscoverabilityTitle{"setDiscoverabilityTitle:"};
        static inline const objc::Sel<bool()> wantsPriorityOverSystemBehavior{"wantsPriorityOverSystemBehavior"};
    };

    static Ref<UIKeyCommand> keyCommandWithInput(NSString* input, long modifierFlags, SEL action);
    Ref<NSString> input() { return objc::send(this, sel::input); }
    long modifierFlags() { return objc::send(this, sel::modifierFlags); }
    SEL action() { return objc::send(this, sel::action); }
    Ref<NSString> title() { return objc::send(this, sel::title); }
    void setTitle(NSString* t) { objc::send(this, sel::setTitle, t); }

private:
    // Null until set; input_ also stays null when the factory is given no input.
    Ref<NSString> input_, title_, discoverabilityTitle_;
    // Zero means no modifiers.
    long flags_ = 0;
    SEL action_ = nullptr;
};
