#include "UIKit/UIResponder.h"

#include <mutex>

#include "UIKit/UIKeyCommand.h"

namespace {

// The first responder. Changes happen on the main thread; the lock only keeps readers on other
// threads (captures reading a responder's state) free of data races.
std::mutex& firstResponderLock() {
    static auto* m = new std::mutex;
    return *m;
}
Weak<UIResponder>& firstResponderSlot() {
    static auto* w = new Weak<UIResponder>;
    return *w;
}

void setFirstResponder(UIResponder* r) {
    std::lock_guard<std::mutex> g(firstResponderLock());
    firstResponderSlot() = r;
}

}  // namespace

Ref<UIResponder> UIResponder::currentFirstResponder() {
    std::lock_guard<std::mutex> g(firstResponderLock());
    return firstResponderSlot().lock();
}

void UIResponder::setInputAccessoryViewValue(UIResponder* view) { inputAccessoryView_ = view; }

OBJC_IMPLEMENTATION(UIResponder) {
    objc::addMethod(cls, sel::nextResponder, [](UIResponder*) -> Ref<UIResponder> { return nil; });
    objc::addMethod(cls, sel::inputAccessoryView,
                    [](UIResponder* self) -> Ref<UIResponder> { return self->inputAccessoryView_; });
    objc::addMethod(cls, sel::canBecomeFirstResponder, [](UIResponder*) { return NO; });
    objc::addMethod(cls, sel::canResignFirstResponder, [](UIResponder*) { return YES; });
    objc::addMethod(cls, sel::isFirstResponder,
                    [](UIResponder* self) { return UIResponder::currentFirstResponder() == self; });

    // Becoming first responder asks the receiver whether it can, then asks the current first
    // responder to resign; either refusal leaves everything as it was.
    objc::addMethod(cls, sel::becomeFirstResponder, [](UIResponder* self) -> bool {
        Ref<UIResponder> current = UIResponder::currentFirstResponder();
        if (current.get() == self) return YES;
        if (!objc::send(self, sel::canBecomeFirstResponder)) return NO;
        if (current && !objc::send(current.get(), sel::resignFirstResponder)) return NO;
        setFirstResponder(self);
        return YES;
    });

    // Key commands added with addKeyCommand: (nil when none).
    objc::addMethod(cls, sel::keyCommands, [](UIResponder* self) -> Ref<NSArray> {
        if (!self->keyCommands_ || self->keyCommands_->count() == 0) return nil;
        return NSArray::arrayWithArray(self->keyCommands_);
    });
    objc::addMethod(cls, sel::addKeyCommand, [](UIResponder* self, id command) {
        if (!command) return;
        if (!self->keyCommands_) self->keyCommands_ = NSMutableArray::array();
        if (self->keyCommands_->indexOfObjectIdenticalTo(command) == NSNotFound) self->keyCommands_->addObject(command);
    });
    objc::addMethod(cls, sel::removeKeyCommand, [](UIResponder* self, id command) {
        if (self->keyCommands_ && command) self->keyCommands_->removeObjectIdenticalTo(command);
    });

    // Touches go up the chain until a responder handles them.
    objc::addMethod(cls, sel::touchesBegan_withEvent, [](UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesBegan_withEvent, touches, event);
    });
    objc::addMethod(cls, sel::touchesMoved_withEvent, [](UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesMoved_withEvent, touches, event);
    });
    objc::addMethod(cls, sel::touchesEnded_withEvent, [](UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesEnded_withEvent, touches, event);
    });
    objc::addMethod(cls, sel::touchesCancelled_withEvent, [](UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesCancelled_withEvent, touches, event);
    });

    objc::addMethod(cls, sel::canPerformAction_withSender, [](UIResponder* self, SEL action, id) {
        return action && objc::send(self, NSObject::sel::respondsToSelector, action);
    });
    objc::addMethod(cls, sel::targetForAction_withSender, [](UIResponder* self, SEL action, id sender) -> Ref<NSObject> {
        Ref<UIResponder> r(self);
        for (int guard = 0; r && guard < 10000; ++guard) {
            if (objc::send(r.get(), sel::canPerformAction_withSender, action, sender)) return Ref<NSObject>(r.get());
            r = objc::send(r.get(), sel::nextResponder);
        }
        return nil;
    });

    // Resigning asks canResignFirstResponder; a responder that is not first resigns trivially.
    objc::addMethod(cls, sel::resignFirstResponder, [](UIResponder* self) -> bool {
        if (UIResponder::currentFirstResponder() != self) return YES;
        if (!objc::send(self, sel::canResignFirstResponder)) return NO;
        std::lock_guard<std::mutex> g(firstResponderLock());
        if (firstResponderSlot().lock() == self) firstResponderSlot() = nullptr;
        return YES;
    });
}
