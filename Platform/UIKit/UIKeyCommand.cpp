#include "UIKit/UIKeyCommand.h"

NSString* const UIKeyInputUpArrow = "UIKeyInputUpArrow"_ns;
NSString* const UIKeyInputDownArrow = "UIKeyInputDownArrow"_ns;
NSString* const UIKeyInputLeftArrow = "UIKeyInputLeftArrow"_ns;
NSString* const UIKeyInputRightArrow = "UIKeyInputRightArrow"_ns;
NSString* const UIKeyInputEscape = "UIKeyInputEscape"_ns;

Ref<UIKeyCommand> UIKeyCommand::keyCommandWithInput(NSString* input, long modifierFlags, SEL action) {
    return objc::send(class_(), sel::keyCommandWithInput_modifierFlags_action, input, modifierFlags, action);
}

OBJC_IMPLEMENTATION(UIKeyCommand) {
    objc::addClassMethod(cls, sel::keyCommandWithInput_modifierFlags_action,
                         [](Class self, NSString* input, long flags, SEL action) -> Ref<UIKeyCommand> {
                             Ref<UIKeyCommand> c = ref_cast<UIKeyCommand>(objc::allocInstance(self));
                             c = ref_cast<UIKeyCommand>(objc::send(c.get(), NSObject::sel::init));
                             c->input_ = input ? NSStr(input->utf8()) : Ref<NSString>();
                             c->flags_ = flags;
                             c->action_ = action;
                             return c;
                         });
    objc::addMethod(cls, sel::input, [](UIKeyCommand* self) { return self->input_; });
    objc::addMethod(cls, sel::modifierFlags, [](UIKeyCommand* self) { return self->flags_; });
    objc::addMethod(cls, sel::action, [](UIKeyCommand* self) { return self->action_; });
    objc::addMethod(cls, sel::title, [](UIKeyCommand* self) { return self->title_; });
    objc::addMethod(cls, sel::setTitle, [](UIKeyCommand* self, NSString* t) { self->title_ = t; });
    objc::addMethod(cls, sel::discoverabilityTitle, [](UIKeyCommand* self) { return self->discoverabilityTitle_; });
    objc::addMethod(cls, sel::setDiscoverabilityTitle, [](UIKeyCommand* self, NSString* t) { self->discoverabilityTitle_ = t; });
    objc::addMethod(cls, sel::wantsPriorityOverSystemBehavior, [](UIKeyCommand*) { return NO; });
    objc::addMethod(cls, NSObject::sel::description, [](UIKeyCommand* self) {
        return NSString::stringWithFormat("<UIKeyCommand: %p> input = %@, modifierFlags = %ld, action = %s",
                                          static_cast<const void*>(self), self->input_.get(), self->flags_,
                                          objc::sel_getName(self->action_));
    });
}
