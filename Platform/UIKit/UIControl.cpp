// UIControl: state, target-action and touch tracking.
#include "UIKit/UIControl.h"

#include <algorithm>
#include <atomic>

#include "Foundation/NSError.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIMenu.h"
#include "UIKit/UIMenuPresentation_internal.h"

namespace {


// Performs an action on a receiver with the sender (and the event when the method takes two).
void performAction(id target, SEL action, id sender, UIEvent* event) {
    // The method's own argument count picks the call shape. A negative count means the target does
    // not answer the action, and it goes to unrecognizedSelector before any call is tried.
    int n = objc::argumentCount(target, action);
    if (n < 0) objc::unrecognizedSelector(target, action);
    // A method with no arguments is called bare, one argument gets the sender, and two or more get
    // the sender and the event, which may be null for actions sent from code.
    if (n == 0) objc::performSelector(target, action, {});
    else if (n == 1) objc::performSelector(target, action, {sender});
    else objc::performSelector(target, action, {sender, static_cast<id>(event)});
}

// The first responder, from `start` along the chain, that answers the action.
Ref<NSObject> chainTarget(UIResponder* start, SEL action, id sender) {
    // The walk starts at `start` itself, so a control that answers the action wins over its
    // superviews. Each step holds a strong reference, since the messages sent may run overrides
    // that release responders.
    for (Ref<UIResponder> r(start); r; r = objc::send(r.get(), UIResponder::sel::nextResponder))
        if (objc::send(r.get(), UIResponder::sel::canPerformAction_withSender, action, sender)) return Ref<NSObject>(r.get());
    // The end of the chain is not an error: the caller drops the action without performing or
    // counting it.
    return nullptr;
}

// Raised just before an action runs, either in fire for a UIAction or in sendAction_to_forEvent
// once a receiver is known. Skipped registrations and unanswered chain searches leave it
// unchanged.
std::atomic<unsigned long long> gPerformedActions{0};

// Picks one touch of the set, in no particular order. A null set, an empty one or an object of
// another class gives null, which the touch methods below accept.
UITouch* firstTouch(NSSet* touches) { return touches ? dynamic_cast<UITouch*>(touches->anyObject()) : nullptr; }

// Tests the touch in the control's own coordinates. The test is a runtime message, so a subclass
// that overrides pointInside:withEvent: changes both the highlight while dragging and the outcome
// of the touch.
bool touchInside(UIControl* self, UITouch* touch, UIEvent* event) {
    // With no touch to locate, the control counts as hit, so an end without a touch acts as a
    // completed tap.
    if (!touch) return true;
    CGPoint p = touch->locationInView(self);
    return objc::send(self, UIView::sel::pointInside_withEvent, p, event);
}

}  // namespace

unsigned long long UIControl::performedActionsValue() { return gPerformedActions.load(); }

// Runtime method bodies of the control, each taking the control as `self`. Touch methods update
// the tracking fields and then call fire, which walks the registrations and hands target-action
// pairs to sendAction_to_forEvent. Steps that a subclass may replace are sent through objc::send
// and not called directly, so an override takes part even when the message starts here.
struct UIControl::Impl {
    // Sends the actions of the registrations whose events intersect `events`, in registration order:
    // UIActions are performed with the control as the sender, target-action pairs go through
    // sendAction:to:forEvent:. Registrations whose target is gone are skipped.
    static void fire(UIControl* self, unsigned long events, UIEvent* event) {
        // An action may drop the last outside reference to the control, which is still used as the
        // sender for later registrations.
        Ref<UIControl> keep(self);
        // Iterating over a copy lets an action add or remove registrations without invalidating
        // the loop. Such changes count from the next send: an entry removed halfway through is
        // still performed in this pass.
        std::vector<UIControl::Registration> regs = self->registrations_;
        for (auto& r : regs) {
            // One shared bit is enough. An entry for touchDown and touchUpInside (1 | 64 = 65)
            // fires once for a mask of 64 and is skipped for 128.
            if (!(r.events & events)) continue;
            if (r.menuAction) {
                ++gPerformedActions;
                objc::send(r.menuAction.get(), UIAction::sel::performWithSender_target, static_cast<id>(self),
                           static_cast<id>(nullptr));
                continue;
            }
            // The strong reference keeps the target alive while its action runs. For a nil-target
            // entry it stays null, and sendAction:to:forEvent: then searches the responder chain.
            Ref<NSObject> t = r.target.lock();
            if (!t && !r.nilTarget) continue;  // the target is gone
            objc::send(self, UIControl::sel::sendAction_to_forEvent, r.action, static_cast<id>(t.get()), event);
        }
    }
    static bool isEnabled(UIControl* self) { return self->enabled_; }
    static void setEnabled(UIControl* self, bool e) {
        self->enabled_ = e;
        // A disabled control must not stay drawn as pressed. The field is written directly, so
        // setHighlighted: overrides are not called, and the one redraw request below covers both
        // changes.
        if (!e) self->highlighted_ = false;
        self->setNeedsDisplay();
    }
    static bool isSelected(UIControl* self) { return self->selected_; }
    static void setSelected(UIControl* self, bool s) {
        self->selected_ = s;
        self->setNeedsDisplay();
    }
    static bool isHighlighted(UIControl* self) { return self->highlighted_; }
    static void setHighlighted(UIControl* self, bool h) {
        self->highlighted_ = h;
        self->setNeedsDisplay();
    }
    // Builds the mask from the getters through the runtime, so overridden getters are reflected.
    // Bits combine: selected and highlighted gives 4 | 1 = 5, disabled and selected gives 2 | 4 =
    // 6, and an enabled control with neither gives 0.
    static unsigned long state(UIControl* self) {
        unsigned long s = UIControlStateNormal;
        if (objc::send(self, UIControl::sel::isHighlighted)) s |= UIControlStateHighlighted;
        if (!objc::send(self, UIControl::sel::isEnabled)) s |= UIControlStateDisabled;
        if (objc::send(self, UIControl::sel::isSelected)) s |= UIControlStateSelected;
        return s;
    }
    static bool isTracking(UIControl* self) { return self->tracking_; }
    static bool isTouchInside(UIControl* self) { return self->touchInside_; }
    static long contentHorizontalAlignment(UIControl* self) { return self->contentHorizontalAlignment_; }
    static void setContentHorizontalAlignment(UIControl* self, long a) {
        self->contentHorizontalAlignment_ = a;
        self->setNeedsLayout();
    }
    // Resolves the two relative values to fixed sides: leading (4) becomes left (1) and trailing
    // (5) becomes right (2). Center, left, right and fill pass through unchanged, and the stored
    // value is not touched.
    static long effectiveContentHorizontalAlignment(UIControl* self) {
        long a = self->contentHorizontalAlignment_;
        if (a == UIControlContentHorizontalAlignmentLeading) return UIControlContentHorizontalAlignmentLeft;
        if (a == UIControlContentHorizontalAlignmentTrailing) return UIControlContentHorizontalAlignmentRight;
        return a;
    }
    static long contentVerticalAlignment(UIControl* self) { return self->contentVerticalAlignment_; }
    static void setContentVerticalAlignment(UIControl* self, long a) {
        self->contentVerticalAlignment_ = a;
        self->setNeedsLayout();
    }
    static void addTarget_action_forControlEvents(UIControl* self, id target, SEL action, unsigned long events) {
        // An entry without events could never fire, and one without an action would have nothing
        // to send, so neither is stored.
        if (!action || !events) return;
        for (auto& r : self->registrations_) {
            // The same target and action share one entry. Adding touchDown (1) and later
            // touchUpInside (64) leaves a single entry with 65, which keeps its place in the order
            // and fires once per send. A nil target matches only entries registered with nil, not
            // ones whose target has died.
            bool same = r.action == action && (target ? r.target.lock() == target : r.nilTarget);
            if (same) {
                r.events |= events;
                return;
            }
        }
        UIControl::Registration r;
        r.target = static_cast<NSObject*>(target);
        // Recorded separately because a weak reference reads as null both for a nil target and for
        // one that has been released. fire needs to tell them apart.
        r.nilTarget = target == nullptr;
        r.action = action;
        r.events = events;
        self->registrations_.push_back(std::move(r));
    }
    // Null arguments are wildcards: a nil target matches every entry and a null action matches
    // every selector. Only the given event bits are cleared, so removing 64 from an entry holding
    // 65 leaves 1 and the entry stays.
    static void removeTarget_action_forControlEvents(UIControl* self, id target, SEL action, unsigned long events) {
        auto& regs = self->registrations_;
        for (auto& r : regs) {
            if (target && r.target.lock() != target) continue;
            if (action && r.action != action) continue;
            r.events &= ~events;
        }
        // Entries left with no events are erased after the loop, since erasing inside it would
        // invalidate the iteration. The order of the remaining entries is kept.
        regs.erase(std::remove_if(regs.begin(), regs.end(), [](const UIControl::Registration& r) { return r.events == 0; }), regs.end());
    }
    static Ref<NSSet> allTargets(UIControl* self) {
        Ref<NSMutableSet> set = NSMutableSet::set();
        // A set cannot hold nil, so NSNull stands for nil-target registrations. A target
        // registered for several actions appears once, and released targets are left out.
        for (auto& r : self->registrations_)
            if (Ref<NSObject> t = r.target.lock()) set->addObject(t.get());
            else if (r.nilTarget) set->addObject(NSNull::null());
        return set;
    }
    static unsigned long allControlEvents(UIControl* self) {
        unsigned long e = 0;
        for (auto& r : self->registrations_)
            if (r.nilTarget || r.target.lock()) e |= r.events;
        return e;
    }
    // Lists selector names in registration order for entries sharing a bit with `event`. The
    // result is null, not an empty array, when nothing matches.
    static Ref<NSArray> actionsForTarget_forControlEvent(UIControl* self, id target, unsigned long event) {
        NSArray::Items out;
        for (auto& r : self->registrations_) {
            bool match = target ? r.target.lock() == target : r.nilTarget;
            if (match && (r.events & event)) out.emplace_back(NSStr(objc::sel_getName(r.action)));
        }
        return out.empty() ? nullptr : NSArray::arrayWithVector(std::move(out));
    }
    static void sendAction_to_forEvent(UIControl* self, SEL action, id target, UIEvent* event) {
        // The strong reference holds the receiver until its action returns.
        Ref<NSObject> receiver(static_cast<NSObject*>(target));
        // The search runs only for a nil target and begins at the control, which is also the
        // sender passed to canPerformAction:withSender:.
        if (!receiver) receiver = chainTarget(self, action, self);
        if (!receiver) return;
        ++gPerformedActions;
        performAction(receiver.get(), action, self, event);
    }
    static void sendActionsForControlEvents(UIControl* self, unsigned long events) { fire(self, events, nullptr); }
    static Ref<UIControl> initWithFrame_primaryAction(UIControl* self, CGRect frame, id action) {
        Ref<UIView> me = objc::send(static_cast<UIView*>(self), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        // Registered only after the view has initialised, and through the runtime so that an
        // override of addAction:forControlEvents: sees it.
        if (action) objc::send(self, UIControl::sel::addAction_forControlEvents, action, static_cast<unsigned long>(UIControlEventPrimaryActionTriggered));
        return Ref<UIControl>(self);
    }
    static void addAction_forControlEvents(UIControl* self, id action, unsigned long events) {
        if (!action || !events) return;
        for (auto& r : self->registrations_)
            if (r.menuAction.get() == action) {
                r.events |= events;
                return;
            }
        UIControl::Registration r;
        r.menuAction = static_cast<NSObject*>(action);
        r.events = events;
        self->registrations_.push_back(std::move(r));
    }
    // Shared by both ways of removing a UIAction. Target-action entries have no menuAction and are
    // never passed to `match`; actions that match lose only the given events and are dropped once
    // none remain.
    static void removeMatching(UIControl* self, unsigned long events, const std::function<bool(NSObject*)>& match) {
        auto& regs = self->registrations_;
        for (auto& r : regs)
            if (r.menuAction && match(r.menuAction.get())) r.events &= ~events;
        regs.erase(std::remove_if(regs.begin(), regs.end(), [](const UIControl::Registration& r) { return r.events == 0; }), regs.end());
    }
    static void removeAction_forControlEvents(UIControl* self, id action, unsigned long events) {
        removeMatching(self, events, [action](NSObject* a) { return a == action; });
    }
    static void removeActionForIdentifier_forControlEvents(UIControl* self, NSString* identifier, unsigned long events) {
        removeMatching(self, events, [identifier](NSObject* a) {
            auto* action = objc::dyn<UIAction>(a);
            Ref<NSString> i = action ? action->identifier() : nullptr;
            // A nil identifier on either side matches nothing, so calling this with nil removes no
            // action.
            return i && identifier && i->isEqualToString(identifier);
        });
    }
    static bool showsMenuAsPrimaryAction(UIControl* self) { return self->showsMenuAsPrimaryAction_; }
    static void setShowsMenuAsPrimaryAction(UIControl* self, bool b) { self->showsMenuAsPrimaryAction_ = b; }
    static bool isContextMenuInteractionEnabled(UIControl* self) { return self->contextMenuInteractionEnabled_; }
    static void setContextMenuInteractionEnabled(UIControl* self, bool b) { self->contextMenuInteractionEnabled_ = b; }
    // By default there is no menu, so _presentMenuAtLocation does nothing and a tap sends its
    // normal events. Overriding this method supplies a menu.
    static Ref<NSObject> _menuForPresentation(UIControl*) { return nullptr; }
    static void _presentMenuAtLocation(UIControl* self, CGPoint) {
        // One menu at a time: a second request while one is showing is ignored.
        if (self->menuShowing_) return;
        Ref<NSObject> menuObject = objc::send(self, UIControl::sel::_menuForPresentation);
        auto* menu = objc::dyn<UIMenu>(menuObject.get());
        if (!menu) return;
        Weak<UIControl> weak(self);
        // The closure resets the showing state when the presentation calls it back. It captures a
        // weak reference, so it does not keep the control alive, and it does nothing once the
        // control is gone.
        Ref<UIView> container = uikit::presentMenu(menu, self, [weak] {
            if (Ref<UIControl> me = weak.lock()) {
                me->menuShowing_ = false;
                me->menuContainer_ = nullptr;
            }
        });
        // Without a container nothing was shown, so the flag stays false and a later request can
        // try again.
        if (!container) return;
        self->menuContainer_ = container;
        self->menuShowing_ = true;
    }
    static void _dismissMenu(UIControl* self) {
        // The local reference keeps the container alive even if the callback clears menuContainer_
        // during the close. The showing flag is not reset here; that is left to the callback.
        if (Ref<UIView> c = self->menuContainer_) uikit::closeMenu(c);
    }
    // A single-tap recogniser of another view leaves the tap to the control.
    static bool gestureRecognizerShouldBegin(UIControl* self, id recognizer) {
        auto* tap = objc::dyn<UITapGestureRecognizer>(static_cast<NSObject*>(recognizer));
        // All three conditions must hold to refuse. Double-tap recognisers, other kinds of
        // recogniser and taps attached to the control itself may begin.
        if (tap && tap->numberOfTapsRequired() == 1 && tap->view() != self) return NO;
        return YES;
    }
    // The begin and continue hooks accept by default. Their result is stored in tracking_, so an
    // override returning false makes later moves ignored.
    static bool beginTrackingWithTouch_withEvent(UIControl*, UITouch*, UIEvent*) { return true; }
    static bool continueTrackingWithTouch_withEvent(UIControl*, UITouch*, UIEvent*) { return true; }
    static void endTrackingWithTouch_withEvent(UIControl*, UITouch*, UIEvent*) {}
    static void cancelTrackingWithEvent(UIControl*, UIEvent*) {}
    static bool _hasActiveMenuPresentation(UIControl* self) { return self->menuShowing_; }
    static void touchesBegan_withEvent(UIControl* self, NSSet* touches, UIEvent* event) {
        if (!objc::send(self, UIControl::sel::isEnabled)) return;
        UITouch* touch = firstTouch(touches);
        self->touchInside_ = true;
        // touchInside_ is set first, so an override of the begin hook already reads the touch as
        // inside.
        self->tracking_ = objc::send(self, UIControl::sel::beginTrackingWithTouch_withEvent, touch, event);
        // The highlight comes before touchDown is sent, so actions see the pressed state. It is
        // set even when the begin hook declined tracking.
        objc::send(self, UIControl::sel::setHighlighted, true);
        fire(self, UIControlEventTouchDown, event);
    }
    static void touchesMoved_withEvent(UIControl* self, NSSet* touches, UIEvent* event) {
        if (!self->tracking_) return;
        UITouch* touch = firstTouch(touches);
        // Updated before the continue hook, which can then read isTouchInside for the current
        // position. The highlight follows it: dragging out clears it and dragging back restores
        // it.
        self->touchInside_ = touchInside(self, touch, event);
        self->tracking_ = objc::send(self, UIControl::sel::continueTrackingWithTouch_withEvent, touch, event);
        objc::send(self, UIControl::sel::setHighlighted, self->touchInside_);
    }
    static void touchesEnded_withEvent(UIControl* self, NSSet* touches, UIEvent* event) {
        if (!objc::send(self, UIControl::sel::isEnabled)) return;
        // The hooks and actions below may release the control, which is still used afterwards.
        Ref<UIControl> keep(self);
        UITouch* touch = firstTouch(touches);
        bool inside = touchInside(self, touch, event);
        self->touchInside_ = inside;
        objc::send(self, UIControl::sel::endTrackingWithTouch_withEvent, touch, event);
        // Tracking and highlight are cleared after the end hook but before any action is sent, so
        // actions see the control at rest.
        self->tracking_ = false;
        objc::send(self, UIControl::sel::setHighlighted, false);
        // The menu replaces the tap only if one is really available. With the flag set but no
        // menu, control falls through to the normal tap events.
        if (inside && objc::send(self, UIControl::sel::showsMenuAsPrimaryAction) && Ref<NSObject>(objc::send(self, UIControl::sel::_menuForPresentation))) {
            objc::send(self, UIControl::sel::_presentMenuAtLocation, touch ? touch->locationInView(self) : CGPointZero);
            fire(self, UIControlEventMenuActionTriggered, event);
            return;
        }
        // tapEvents is virtual, so a subclass can widen what a tap sends. The base value is
        // touchUpInside alone.
        fire(self, inside ? self->tapEvents() : UIControlEventTouchUpOutside, event);
    }
    // Works whether or not the control is enabled, so a control disabled during a touch still
    // loses its tracking and highlight. The cancel actions are sent last, by message and without
    // the event.
    static void touchesCancelled_withEvent(UIControl* self, NSSet*, UIEvent* event) {
        objc::send(self, UIControl::sel::cancelTrackingWithEvent, event);
        self->tracking_ = false;
        objc::send(self, UIControl::sel::setHighlighted, false);
        self->sendActionsForControlEvents(UIControlEventTouchCancel);
    }
};

// Binds the Impl functions to their selectors. The last five implement selectors declared by
// UIGestureRecognizer and UIResponder, so they name the selector explicitly.
OBJC_IMPLEMENTATION(UIControl) {
    objc::methods(cls, {
        OBJC_METHOD(isEnabled),
        OBJC_METHOD(setEnabled),
        OBJC_METHOD(isSelected),
        OBJC_METHOD(setSelected),
        OBJC_METHOD(isHighlighted),
        OBJC_METHOD(setHighlighted),
        OBJC_METHOD(state),
        OBJC_METHOD(isTracking),
        OBJC_METHOD(isTouchInside),
        OBJC_METHOD(contentHorizontalAlignment),
        OBJC_METHOD(setContentHorizontalAlignment),
        OBJC_METHOD(effectiveContentHorizontalAlignment),
        OBJC_METHOD(contentVerticalAlignment),
        OBJC_METHOD(setContentVerticalAlignment),
        // Target-action.
        OBJC_METHOD(addTarget_action_forControlEvents),
        OBJC_METHOD(removeTarget_action_forControlEvents),
        OBJC_METHOD(allTargets),
        OBJC_METHOD(allControlEvents),
        OBJC_METHOD(actionsForTarget_forControlEvent),
        OBJC_METHOD(sendAction_to_forEvent),
        OBJC_METHOD(sendActionsForControlEvents),
        // Tracking.
        OBJC_METHOD(beginTrackingWithTouch_withEvent),
        OBJC_METHOD(continueTrackingWithTouch_withEvent),
        OBJC_METHOD(endTrackingWithTouch_withEvent),
        OBJC_METHOD(cancelTrackingWithEvent),
        OBJC_METHOD(_hasActiveMenuPresentation),
        // Actions and menus.
        OBJC_METHOD(initWithFrame_primaryAction),
        OBJC_METHOD(addAction_forControlEvents),
        OBJC_METHOD(removeAction_forControlEvents),
        OBJC_METHOD(removeActionForIdentifier_forControlEvents),
        OBJC_METHOD(showsMenuAsPrimaryAction),
        OBJC_METHOD(setShowsMenuAsPrimaryAction),
        OBJC_METHOD(isContextMenuInteractionEnabled),
        OBJC_METHOD(setContextMenuInteractionEnabled),
        OBJC_METHOD(_menuForPresentation),
        OBJC_METHOD(_presentMenuAtLocation),
        OBJC_METHOD(_dismissMenu),
        objc::method<&Impl::gestureRecognizerShouldBegin>(UIGestureRecognizer::sel::gestureRecognizerShouldBegin),
        objc::method<&Impl::touchesBegan_withEvent>(UIResponder::sel::touchesBegan_withEvent),
        objc::method<&Impl::touchesMoved_withEvent>(UIResponder::sel::touchesMoved_withEvent),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        objc::method<&Impl::touchesCancelled_withEvent>(UIResponder::sel::touchesCancelled_withEvent),
    });
}
