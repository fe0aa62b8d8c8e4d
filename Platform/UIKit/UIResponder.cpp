#include "UIKit/UIResponder.h"

#include <mutex>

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
                    [](UIResponder* self) { return UIResponder::currentFirstResponder().get() == self; });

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

    // Resigning asks canResignFirstResponder; a responder that is not first resigns trivially.
    objc::addMethod(cls, sel::resignFirstResponder, [](UIResponder* self) -> bool {
        if (UIResponder::currentFirstResponder().get() != self) return YES;
        if (!objc::send(self, sel::canResignFirstResponder)) return NO;
        std::lock_guard<std::mutex> g(firstResponderLock());
        if (firstResponderSlot().lock().get() == self) firstResponderSlot() = nullptr;
        return YES;
    });
}
