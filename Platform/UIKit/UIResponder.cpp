#include "UIKit/UIResponder.h"

#include <mutex>

#include "UIKit/UIKeyCommand.h"
#include "UIKit/UIKeyboard_internal.h"
#include "UIKit/UIKit_internal.h"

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

// Set while a responder that is becoming first asks the current one to resign: the keyboard then
// hears of the new first responder only.
thread_local bool gMovingFirstResponder = false;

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

struct UIResponder::Impl {
    static Ref<UIResponder> nextResponder(UIResponder*) { return nil; }
    static Ref<UIResponder> inputAccessoryView(UIResponder* self) { return self->inputAccessoryView_; }
    static bool canBecomeFirstResponder(UIResponder*) { return NO; }
    static bool canResignFirstResponder(UIResponder*) { return YES; }
    static bool isFirstResponder(UIResponder* self) { return UIResponder::currentFirstResponder() == self; }
    static bool becomeFirstResponder(UIResponder* self) {
        // The responder resigning and those told of the change run application code, which may let
        // go of this responder.
        Ref<UIResponder> keep(self);
        Ref<UIResponder> current = UIResponder::currentFirstResponder();
        if (current.get() == self) return YES;
        if (!objc::send(self, sel::canBecomeFirstResponder)) return NO;
        if (current) {
            gMovingFirstResponder = true;
            bool resigned = objc::send(current.get(), sel::resignFirstResponder);
            gMovingFirstResponder = false;
            if (!resigned) return NO;
        }
        setFirstResponder(self);
        uikit::firstResponderDidChange(self);
        return YES;
    }
    static Ref<NSArray> keyCommands(UIResponder* self) {
        if (!self->keyCommands_ || self->keyCommands_->count() == 0) return nil;
        return NSArray::arrayWithArray(self->keyCommands_);
    }
    static void addKeyCommand(UIResponder* self, id command) {
        if (!command) return;
        if (!self->keyCommands_) self->keyCommands_ = NSMutableArray::array();
        if (self->keyCommands_->indexOfObjectIdenticalTo(command) == NSNotFound) self->keyCommands_->addObject(command);
    }
    static void removeKeyCommand(UIResponder* self, id command) {
        if (self->keyCommands_ && command) self->keyCommands_->removeObjectIdenticalTo(command);
    }
    static void touchesBegan_withEvent(UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesBegan_withEvent, touches, event);
    }
    static void touchesMoved_withEvent(UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesMoved_withEvent, touches, event);
    }
    static void touchesEnded_withEvent(UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesEnded_withEvent, touches, event);
    }
    static void touchesCancelled_withEvent(UIResponder* self, NSSet* touches, UIEvent* event) {
        if (Ref<UIResponder> next = objc::send(self, sel::nextResponder))
            objc::send(next.get(), sel::touchesCancelled_withEvent, touches, event);
    }
    static bool canPerformAction_withSender(UIResponder* self, SEL action, id) {
        return action && objc::send(self, NSObject::sel::respondsToSelector, action);
    }
    static Ref<NSObject> targetForAction_withSender(UIResponder* self, SEL action, id sender) {
        Ref<UIResponder> r(self);
        for (int guard = 0; r && guard < uikit::kResponderChainLimit; ++guard) {
            if (objc::send(r.get(), sel::canPerformAction_withSender, action, sender)) return Ref<NSObject>(r.get());
            r = objc::send(r.get(), sel::nextResponder);
        }
        return nil;
    }
    static bool resignFirstResponder(UIResponder* self) {
        Ref<UIResponder> keep(self);
        if (UIResponder::currentFirstResponder() != self) return YES;
        if (!objc::send(self, sel::canResignFirstResponder)) return NO;
        {
            std::lock_guard<std::mutex> g(firstResponderLock());
            if (firstResponderSlot().lock() != self) return YES;
            firstResponderSlot() = nullptr;
        }
        // A responder becoming first tells the keyboard itself; otherwise nothing is first now.
        if (!gMovingFirstResponder) uikit::firstResponderDidChange(nullptr);
        return YES;
    }
};

OBJC_IMPLEMENTATION(UIResponder) {
    objc::methods(cls, {
        OBJC_METHOD(nextResponder),
        OBJC_METHOD(inputAccessoryView),
        OBJC_METHOD(canBecomeFirstResponder),
        OBJC_METHOD(canResignFirstResponder),
        OBJC_METHOD(isFirstResponder),
        // Becoming first responder asks the receiver whether it can, then asks the current first
        // responder to resign; either refusal leaves everything as it was.
        OBJC_METHOD(becomeFirstResponder),
        // Key commands added with addKeyCommand: (nil when none).
        OBJC_METHOD(keyCommands),
        OBJC_METHOD(addKeyCommand),
        OBJC_METHOD(removeKeyCommand),
        // Touches go up the chain until a responder handles them.
        OBJC_METHOD(touchesBegan_withEvent),
        OBJC_METHOD(touchesMoved_withEvent),
        OBJC_METHOD(touchesEnded_withEvent),
        OBJC_METHOD(touchesCancelled_withEvent),
        OBJC_METHOD(canPerformAction_withSender),
        OBJC_METHOD(targetForAction_withSender),
        // Resigning asks canResignFirstResponder; a responder that is not first resigns trivially.
        OBJC_METHOD(resignFirstResponder),
    });
}
