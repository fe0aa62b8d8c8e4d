// The test screen of HostTestSupport.h.
#include "HostTestSupport.h"

namespace {
// These two selectors are declared by hand with their signatures. The same constants serve for
// registering the methods and for the key command, so that the name sent and the name implemented
// can't drift apart.
const objc::Sel<void(NSString*)> kInsertText{"insertText:"};
const objc::Sel<void(id)> kKeyPressed{"keyPressed:"};
}  // namespace

struct HostTapTarget::Impl {
    // Counts messages, not touches: a set with two fingers adds one. The superclass isn't called,
    // so the event isn't passed up the responder chain from here.
    static void touchesEnded_withEvent(HostTapTarget* self, NSSet*, UIEvent*) { ++self->taps_; }
};

OBJC_IMPLEMENTATION(HostTapTarget) {
    objc::methods(cls, {
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
    });
}

struct HostTextTarget::Impl {
    // A view refuses first responder status by default, and it needs that status to receive typed
    // text and key commands.
    static bool canBecomeFirstResponder(HostTextTarget*) { return true; }
    // Typed text gathers in the accessibility value, where a test can read it from outside.
    // Inserting "ab" and then "c" gives "abc"; with no value yet, the text itself becomes the
    // value.
    static void insertText(HostTextTarget* self, NSString* text) {
        Ref<NSString> old = objc::send(self, UIView::sel::accessibilityValue);
        objc::send(self, UIView::sel::setAccessibilityValue, (old ? old->stringByAppendingString(text->utf8()) : Ref<NSString>(text)));
    }
    static Ref<NSArray> keyCommands(HostTextTarget*) {
        // Command-K sends the selector that the registration below binds to keyPressed, so one
        // press adds one to keys_.
        return NSArray::of(UIKeyCommand::keyCommandWithInput("k"_ns, UIKeyModifierCommand, kKeyPressed.sel()));
    }
    static void keyPressed(HostTextTarget* self, id) { ++self->keys_; }
};

OBJC_IMPLEMENTATION(HostTextTarget) {
    objc::methods(cls, {
        objc::method<&Impl::canBecomeFirstResponder>(UIResponder::sel::canBecomeFirstResponder),
        objc::method<&Impl::insertText>(kInsertText),
        objc::method<&Impl::keyCommands>(UIResponder::sel::keyCommands),
        objc::method<&Impl::keyPressed>(kKeyPressed),
    });
}

struct HostScreenController::Impl {
    static void viewDidLoad(HostScreenController* self) {
        // The class is passed explicitly so that the lookup starts above HostScreenController even
        // if self belongs to a subclass.
        objc::sendSuper(self, HostScreenController::class_(), UIViewController::sel::viewDidLoad);
        Ref<UIView> root = objc::send(self, UIViewController::sel::view);
        root->setBackgroundColor(UIColor::whiteColor());

        Ref<UIView> greeting = UIView::alloc()->initWithFrame(CGRectMake(20, 40, 100, 50));
        greeting->setBackgroundColor(UIColor::redColor());
        greeting->setAccessibilityIdentifier("greeting"_ns);
        greeting->setAccessibilityLabel("Hello"_ns);
        root->addSubview(greeting);

        // The two targets are kept in fields as well as in the view tree, so that tests can reach
        // their counters. The three visible views end at y 90, 164 and 240 and don't overlap, so a
        // tap hits one of them.
        self->tapTarget_ = ref_cast<HostTapTarget>(HostTapTarget::alloc()->initWithFrame(CGRectMake(20, 120, 100, 44)));
        self->tapTarget_->setAccessibilityIdentifier("tap_target"_ns);
        root->addSubview(self->tapTarget_);

        self->textTarget_ = ref_cast<HostTextTarget>(HostTextTarget::alloc()->initWithFrame(CGRectMake(20, 200, 200, 40)));
        self->textTarget_->setAccessibilityIdentifier("text_target"_ns);
        root->addSubview(self->textTarget_);

        // Spans x -4 to -2 and y -2 to 0, wholly outside the root, and is hidden too. It carries a
        // value for lookups by identifier without changing the picture.
        Ref<UIView> probe = UIView::alloc()->initWithFrame(CGRectMake(-4, -2, 2, 2));
        probe->setAccessibilityIdentifier("probe"_ns);
        probe->setIsAccessibilityElement(true);
        objc::send(probe.get(), UIView::sel::setAccessibilityValue, "session-info"_ns);
        probe->setHidden(true);
        root->addSubview(probe);
    }
};

OBJC_IMPLEMENTATION(HostScreenController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
    });
}
