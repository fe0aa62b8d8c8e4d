// UIResponder: the base of everything that takes part in event handling. This is the small core
// that the rest of the toolkit builds on: the responder chain link, the input accessory view and
// first-responder status. Every operation is a runtime message, so subclasses (views, view
// controllers, the application's own classes) override it and the capture library can replace it.
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIKeyCommand.h"
#include "objc/NSObject.h"

class OBJC_EXPORT UIResponder : public NSObject {
    OBJC_CLASS(UIResponder, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIResponder>()> nextResponder{"nextResponder"};
        // The view shown above the keyboard while the receiver is first responder (a UIView;
        // typed as its responder base here so that this header stays below the view classes).
        static inline const objc::Sel<Ref<UIResponder>()> inputAccessoryView{"inputAccessoryView"};
        static inline const objc::Sel<bool()> canBecomeFirstResponder{"canBecomeFirstResponder"};
        static inline const objc::Sel<bool()> becomeFirstResponder{"becomeFirstResponder"};
        static inline const objc::Sel<bool()> canResignFirstResponder{"canResignFirstResponder"};
        static inline const objc::Sel<bool()> resignFirstResponder{"resignFirstResponder"};
        static inline const objc::Sel<bool()> isFirstResponder{"isFirstResponder"};
        // Key commands: the commands this responder offers (the window's key handling walks the
        // chain from the first responder and performs the first match).
        static inline const objc::Sel<Ref<NSArray>()> keyCommands{"keyCommands"};
        static inline const objc::Sel<void(id)> addKeyCommand{"addKeyCommand:"};
        static inline const objc::Sel<void(id)> removeKeyCommand{"removeKeyCommand:"};
        // Touches: the base implementations pass them on to the next responder.
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesBegan_withEvent{"touchesBegan:withEvent:"};
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesMoved_withEvent{"touchesMoved:withEvent:"};
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesEnded_withEvent{"touchesEnded:withEvent:"};
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesCancelled_withEvent{"touchesCancelled:withEvent:"};
        // Actions: whether the receiver performs an action, and the responder of the chain that does.
        static inline const objc::Sel<bool(SEL, id)> canPerformAction_withSender{"canPerformAction:withSender:"};
        static inline const objc::Sel<Ref<NSObject>(SEL, id)> targetForAction_withSender{"targetForAction:withSender:"};
    };

    // C++ faces; each is one send through the runtime.
    Ref<UIResponder> nextResponder() { return objc::send(this, sel::nextResponder); }
    Ref<UIResponder> inputAccessoryView() { return objc::send(this, sel::inputAccessoryView); }
    bool canBecomeFirstResponder() { return objc::send(this, sel::canBecomeFirstResponder); }
    bool becomeFirstResponder() { return objc::send(this, sel::becomeFirstResponder); }
    bool canResignFirstResponder() { return objc::send(this, sel::canResignFirstResponder); }
    bool resignFirstResponder() { return objc::send(this, sel::resignFirstResponder); }
    bool isFirstResponder() { return objc::send(this, sel::isFirstResponder); }
    Ref<NSArray> keyCommands() { return objc::send(this, sel::keyCommands); }
    void addKeyCommand(UIKeyCommand* command) { objc::send(this, sel::addKeyCommand, command); }
    void removeKeyCommand(UIKeyCommand* command) {
        objc::send(this, sel::removeKeyCommand, command);
    }
    bool canPerformAction(SEL action, id sender) { return objc::send(this, sel::canPerformAction_withSender, action, sender); }
    Ref<NSObject> targetForAction(SEL action, id sender) {
        return objc::send(this, sel::targetForAction_withSender, action, sender);
    }

    // The value that the base implementation of inputAccessoryView answers (nil unless set). The
    // platform's property is read-only and subclasses override the getter; tests and the toolkit's
    // own text classes set it here.
    void setInputAccessoryViewValue(UIResponder* view);

    // The current first responder of the process, or nil. The toolkit keeps one (its key window's);
    // only the main thread changes it.
    static Ref<UIResponder> currentFirstResponder();

private:
    Ref<UIResponder> inputAccessoryView_;
    Ref<NSMutableArray> keyCommands_;
};
