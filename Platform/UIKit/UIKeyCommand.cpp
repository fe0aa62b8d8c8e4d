/*
 * Implements an object that ties a key input and modifier flags to an action selector. The C++
 * factory sends the class message, whose body allocates, initialises and fills the instance.
 * Input, flags and action are fixed from then on, while the two titles can be set later.
 */
#include "UIKit/UIKeyCommand.h"

// A constant's text is its own name, so it cannot equal a one-character input.
NSString* const UIKeyInputUpArrow = "UIKeyInputUpArrow"_ns;
NSString* const UIKeyInputDownArrow = "UIKeyInputDownArrow"_ns;
NSString* const UIKeyInputLeftArrow = "UIKeyInputLeftArrow"_ns;
NSString* const UIKeyInputRightArrow = "UIKeyInputRightArrow"_ns;
NSString* const UIKeyInputEscape = "UIKeyInputEscape"_ns;

Ref<UIKeyCommand> UIKeyCommand::keyCommandWithInput(NSString* input, long modifierFlags, SEL action) {
    return objc::send(class_(), sel::keyCommandWithInput_modifierFlags_action, input, modifierFlags, action);
}

struct UIKeyCommand::Impl {
    static Ref<UIKeyCommand> keyCommandWithInput_modifierFlags_action(Class self, NSString* input, long flags,
                                                                      SEL action) {
        // Allocates the class that received the message, so a subclass gets an instance of itself.
        Ref<UIKeyCommand> c = ref_cast<UIKeyCommand>(objc::allocInstance(self));
        c = ref_cast<UIKeyCommand>(objc::send(c.get(), NSObject::sel::init));
        // Builds a new string, so changing a mutable string after the call leaves the command as
        // it was. Null input stays null.
        c->input_ = input ? NSStr(input->utf8()) : Ref<NSString>();
        c->flags_ = flags;
        c->action_ = action;
        return c;
    }
    static Ref<NSString> input(UIKeyCommand* self) { return self->input_; }
    static long modifierFlags(UIKeyCommand* self) { return self->flags_; }
    static SEL action(UIKeyCommand* self) { return self->action_; }
    static Ref<NSString> title(UIKeyCommand* self) { return self->title_; }
    // Unlike input, a title is stored as passed, without making a new string.
    static void setTitle(UIKeyCommand* self, NSString* t) { self->title_ = t; }
    static Ref<NSString> discoverabilityTitle(UIKeyCommand* self) { return self->discoverabilityTitle_; }
    static void setDiscoverabilityTitle(UIKeyCommand* self, NSString* t) { self->discoverabilityTitle_ = t; }
    // A fixed answer: no field or setter stands behind it.
    static bool wantsPriorityOverSystemBehavior(UIKeyCommand*) { return NO; }
    static Ref<NSString> description(UIKeyCommand* self) {
        return NSString::stringWithFormat("<UIKeyCommand: %p> input = %@, modifierFlags = %ld, action = %s",
                                          static_cast<const void*>(self), self->input_.get(), self->flags_,
                                          objc::sel_getName(self->action_));
    }
};

OBJC_IMPLEMENTATION(UIKeyCommand) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(keyCommandWithInput_modifierFlags_action),
        OBJC_METHOD(input),
        OBJC_METHOD(modifierFlags),
        OBJC_METHOD(action),
        OBJC_METHOD(title),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(discoverabilityTitle),
        OBJC_METHOD(setDiscoverabilityTitle),
        OBJC_METHOD(wantsPriorityOverSystemBehavior),
        objc::method<&Impl::description>(NSObject::sel::description),
    });
}
