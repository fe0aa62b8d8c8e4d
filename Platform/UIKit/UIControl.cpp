// UIControl: state, target-action and touch tracking.
#include "UIKit/UIControl.h"

#include <algorithm>

#include "Foundation/NSError.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIEvent.h"

namespace {

using S = UIControl::sel;
using C = UIControl;

// Performs an action on a receiver with the sender (and the event when the method takes two).
void performAction(id target, SEL action, id sender, UIEvent* event) {
    int n = objc::argumentCount(target, action);
    if (n < 0) objc::unrecognizedSelector(target, action);
    if (n == 0) objc::performSelector(target, action, {});
    else if (n == 1) objc::performSelector(target, action, {sender});
    else objc::performSelector(target, action, {sender, static_cast<id>(event)});
}

// The first responder, from `start` along the chain, that answers the action.
Ref<NSObject> chainTarget(UIResponder* start, SEL action, id sender) {
    for (Ref<UIResponder> r(start); r; r = objc::send(r.get(), UIResponder::sel::nextResponder))
        if (objc::send(r.get(), UIResponder::sel::canPerformAction_withSender, action, sender)) return Ref<NSObject>(r.get());
    return nullptr;
}

UITouch* firstTouch(NSSet* touches) { return touches ? dynamic_cast<UITouch*>(touches->anyObject()) : nullptr; }

bool touchInside(C* self, UITouch* touch, UIEvent* event) {
    if (!touch) return true;
    CGPoint p = touch->locationInView(self);
    return objc::send(self, UIView::sel::pointInside_withEvent, p, event);
}

}  // namespace

struct UIControl::Impl {
    static bool isEnabled(C* self) { return self->enabled_; }
    static void setEnabled(C* self, bool e) {
        self->enabled_ = e;
        if (!e) self->highlighted_ = false;
        self->setNeedsDisplay();
    }
    static bool isSelected(C* self) { return self->selected_; }
    static void setSelected(C* self, bool s) {
        self->selected_ = s;
        self->setNeedsDisplay();
    }
    static bool isHighlighted(C* self) { return self->highlighted_; }
    static void setHighlighted(C* self, bool h) {
        self->highlighted_ = h;
        self->setNeedsDisplay();
    }
    static unsigned long state(C* self) {
        unsigned long s = UIControlStateNormal;
        if (objc::send(self, S::isHighlighted)) s |= UIControlStateHighlighted;
        if (!objc::send(self, S::isEnabled)) s |= UIControlStateDisabled;
        if (objc::send(self, S::isSelected)) s |= UIControlStateSelected;
        return s;
    }
    static bool isTracking(C* self) { return self->tracking_; }
    static bool isTouchInside(C* self) { return self->touchInside_; }
    static long contentHorizontalAlignment(C* self) { return self->contentHorizontalAlignment_; }
    static void setContentHorizontalAlignment(C* self, long a) {
        self->contentHorizontalAlignment_ = a;
        self->setNeedsLayout();
    }
    static long effectiveContentHorizontalAlignment(C* self) {
        long a = self->contentHorizontalAlignment_;
        if (a == UIControlContentHorizontalAlignmentLeading) return UIControlContentHorizontalAlignmentLeft;
        if (a == UIControlContentHorizontalAlignmentTrailing) return UIControlContentHorizontalAlignmentRight;
        return a;
    }
    static long contentVerticalAlignment(C* self) { return self->contentVerticalAlignment_; }
    static void setContentVerticalAlignment(C* self, long a) {
        self->contentVerticalAlignment_ = a;
        self->setNeedsLayout();
    }
    static void addTarget_action_forControlEvents(C* self, id target, SEL action, unsigned long events) {
        if (!action || !events) return;
        for (auto& r : self->registrations_) {
            bool same = r.action == action && (target ? r.target.lock() == target : r.nilTarget);
            if (same) {
                r.events |= events;
                return;
            }
        }
        C::Registration r;
        r.target = static_cast<NSObject*>(target);
        r.nilTarget = target == nullptr;
        r.action = action;
        r.events = events;
        self->registrations_.push_back(std::move(r));
    }
    static void removeTarget_action_forControlEvents(C* self, id target, SEL action, unsigned long events) {
        auto& regs = self->registrations_;
        for (auto& r : regs) {
            if (target && r.target.lock() != target) continue;
            if (action && r.action != action) continue;
            r.events &= ~events;
        }
        regs.erase(std::remove_if(regs.begin(), regs.end(), [](const C::Registration& r) { return r.events == 0; }), regs.end());
    }
    static Ref<NSSet> allTargets(C* self) {
        Ref<NSMutableSet> set = NSMutableSet::set();
        for (auto& r : self->registrations_)
            if (Ref<NSObject> t = r.target.lock()) set->addObject(t.get());
            else if (r.nilTarget) set->addObject(NSNull::null());
        return set;
    }
    static unsigned long allControlEvents(C* self) {
        unsigned long e = 0;
        for (auto& r : self->registrations_)
            if (r.nilTarget || r.target.lock()) e |= r.events;
        return e;
    }
    static Ref<NSArray> actionsForTarget_forControlEvent(C* self, id target, unsigned long event) {
        NSArray::Items out;
        for (auto& r : self->registrations_) {
            bool match = target ? r.target.lock() == target : r.nilTarget;
            if (match && (r.events & event)) out.emplace_back(NSStr(objc::sel_getName(r.action)));
        }
        return out.empty() ? nullptr : NSArray::arrayWithVector(std::move(out));
    }
    static void sendAction_to_forEvent(C* self, SEL action, id target, UIEvent* event) {
        Ref<NSObject> receiver(static_cast<NSObject*>(target));
        if (!receiver) receiver = chainTarget(self, action, self);
        if (!receiver) return;
        performAction(receiver.get(), action, self, event);
    }
    static void sendActionsForControlEvents(C* self, unsigned long events) {
        Ref<C> keep(self);
        std::vector<C::Registration> regs = self->registrations_;
        for (auto& r : regs) {
            if (!(r.events & events)) continue;
            Ref<NSObject> t = r.target.lock();
            if (!t && !r.nilTarget) continue;  // the target is gone
            objc::send(self, S::sendAction_to_forEvent, r.action, static_cast<id>(t.get()), static_cast<UIEvent*>(nullptr));
        }
    }
    static bool beginTrackingWithTouch_withEvent(C*, UITouch*, UIEvent*) { return true; }
    static bool continueTrackingWithTouch_withEvent(C*, UITouch*, UIEvent*) { return true; }
    static void endTrackingWithTouch_withEvent(C*, UITouch*, UIEvent*) {}
    static void cancelTrackingWithEvent(C*, UIEvent*) {}
    static bool _hasActiveMenuPresentation(C* self) { return self->menuShowing_; }
    static void touchesBegan_withEvent(C* self, NSSet* touches, UIEvent* event) {
        if (!objc::send(self, S::isEnabled)) return;
        UITouch* touch = firstTouch(touches);
        self->touchInside_ = true;
        self->tracking_ = objc::send(self, S::beginTrackingWithTouch_withEvent, touch, event);
        objc::send(self, S::setHighlighted, true);
        Ref<C> keep(self);
        std::vector<C::Registration> regs = self->registrations_;
        for (auto& r : regs)
            if (r.events & UIControlEventTouchDown)
                if (Ref<NSObject> t = r.target.lock(); t || r.nilTarget)
                    objc::send(self, S::sendAction_to_forEvent, r.action, static_cast<id>(t.get()), event);
    }
    static void touchesMoved_withEvent(C* self, NSSet* touches, UIEvent* event) {
        if (!self->tracking_) return;
        UITouch* touch = firstTouch(touches);
        self->touchInside_ = touchInside(self, touch, event);
        self->tracking_ = objc::send(self, S::continueTrackingWithTouch_withEvent, touch, event);
        objc::send(self, S::setHighlighted, self->touchInside_);
    }
    static void touchesEnded_withEvent(C* self, NSSet* touches, UIEvent* event) {
        if (!objc::send(self, S::isEnabled)) return;
        Ref<C> keep(self);
        UITouch* touch = firstTouch(touches);
        bool inside = touchInside(self, touch, event);
        self->touchInside_ = inside;
        objc::send(self, S::endTrackingWithTouch_withEvent, touch, event);
        self->tracking_ = false;
        objc::send(self, S::setHighlighted, false);
        unsigned long events = inside ? self->tapEvents() : UIControlEventTouchUpOutside;
        std::vector<C::Registration> regs = self->registrations_;
        for (auto& r : regs)
            if (r.events & events)
                if (Ref<NSObject> t = r.target.lock(); t || r.nilTarget)
                    objc::send(self, S::sendAction_to_forEvent, r.action, static_cast<id>(t.get()), event);
    }
    static void touchesCancelled_withEvent(C* self, NSSet*, UIEvent* event) {
        objc::send(self, S::cancelTrackingWithEvent, event);
        self->tracking_ = false;
        objc::send(self, S::setHighlighted, false);
        self->sendActionsForControlEvents(UIControlEventTouchCancel);
    }
};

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
        objc::method<&Impl::touchesBegan_withEvent>(UIResponder::sel::touchesBegan_withEvent),
        objc::method<&Impl::touchesMoved_withEvent>(UIResponder::sel::touchesMoved_withEvent),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        objc::method<&Impl::touchesCancelled_withEvent>(UIResponder::sel::touchesCancelled_withEvent),
    });
}
