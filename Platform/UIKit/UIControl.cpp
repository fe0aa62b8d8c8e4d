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

OBJC_IMPLEMENTATION(UIControl) {
    objc::addMethod(cls, S::isEnabled, [](C* self) { return self->enabled_; });
    objc::addMethod(cls, S::setEnabled, [](C* self, bool e) {
        self->enabled_ = e;
        if (!e) self->highlighted_ = false;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::isSelected, [](C* self) { return self->selected_; });
    objc::addMethod(cls, S::setSelected, [](C* self, bool s) {
        self->selected_ = s;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::isHighlighted, [](C* self) { return self->highlighted_; });
    objc::addMethod(cls, S::setHighlighted, [](C* self, bool h) {
        self->highlighted_ = h;
        self->setNeedsDisplay();
    });
    objc::addMethod(cls, S::state, [](C* self) -> unsigned long {
        unsigned long s = UIControlStateNormal;
        if (objc::send(self, S::isHighlighted)) s |= UIControlStateHighlighted;
        if (!objc::send(self, S::isEnabled)) s |= UIControlStateDisabled;
        if (objc::send(self, S::isSelected)) s |= UIControlStateSelected;
        return s;
    });
    objc::addMethod(cls, S::isTracking, [](C* self) { return self->tracking_; });
    objc::addMethod(cls, S::isTouchInside, [](C* self) { return self->touchInside_; });
    objc::addMethod(cls, S::contentHorizontalAlignment, [](C* self) { return self->contentHorizontalAlignment_; });
    objc::addMethod(cls, S::setContentHorizontalAlignment, [](C* self, long a) {
        self->contentHorizontalAlignment_ = a;
        self->setNeedsLayout();
    });
    objc::addMethod(cls, S::effectiveContentHorizontalAlignment, [](C* self) -> long {
        long a = self->contentHorizontalAlignment_;
        if (a == UIControlContentHorizontalAlignmentLeading) return UIControlContentHorizontalAlignmentLeft;
        if (a == UIControlContentHorizontalAlignmentTrailing) return UIControlContentHorizontalAlignmentRight;
        return a;
    });
    objc::addMethod(cls, S::contentVerticalAlignment, [](C* self) { return self->contentVerticalAlignment_; });
    objc::addMethod(cls, S::setContentVerticalAlignment, [](C* self, long a) {
        self->contentVerticalAlignment_ = a;
        self->setNeedsLayout();
    });

    // Target-action.
    objc::addMethod(cls, S::addTarget_action_forControlEvents, [](C* self, id target, SEL action, unsigned long events) {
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
    });
    objc::addMethod(cls, S::removeTarget_action_forControlEvents, [](C* self, id target, SEL action, unsigned long events) {
        auto& regs = self->registrations_;
        for (auto& r : regs) {
            if (target && r.target.lock() != target) continue;
            if (action && r.action != action) continue;
            r.events &= ~events;
        }
        regs.erase(std::remove_if(regs.begin(), regs.end(), [](const C::Registration& r) { return r.events == 0; }), regs.end());
    });
    objc::addMethod(cls, S::allTargets, [](C* self) -> Ref<NSSet> {
        Ref<NSMutableSet> set = NSMutableSet::set();
        for (auto& r : self->registrations_)
            if (Ref<NSObject> t = r.target.lock()) set->addObject(t.get());
            else if (r.nilTarget) set->addObject(NSNull::null());
        return set;
    });
    objc::addMethod(cls, S::allControlEvents, [](C* self) {
        unsigned long e = 0;
        for (auto& r : self->registrations_)
            if (r.nilTarget || r.target.lock()) e |= r.events;
        return e;
    });
    objc::addMethod(cls, S::actionsForTarget_forControlEvent, [](C* self, id target, unsigned long event) -> Ref<NSArray> {
        NSArray::Items out;
        for (auto& r : self->registrations_) {
            bool match = target ? r.target.lock() == target : r.nilTarget;
            if (match && (r.events & event)) out.emplace_back(NSStr(objc::sel_getName(r.action)));
        }
        return out.empty() ? nullptr : NSArray::arrayWithVector(std::move(out));
    });
    objc::addMethod(cls, S::sendAction_to_forEvent, [](C* self, SEL action, id target, UIEvent* event) {
        Ref<NSObject> receiver(static_cast<NSObject*>(target));
        if (!receiver) receiver = chainTarget(self, action, self);
        if (!receiver) return;
        performAction(receiver.get(), action, self, event);
    });
    objc::addMethod(cls, S::sendActionsForControlEvents, [](C* self, unsigned long events) {
        Ref<C> keep(self);
        std::vector<C::Registration> regs = self->registrations_;
        for (auto& r : regs) {
            if (!(r.events & events)) continue;
            Ref<NSObject> t = r.target.lock();
            if (!t && !r.nilTarget) continue;  // the target is gone
            objc::send(self, S::sendAction_to_forEvent, r.action, static_cast<id>(t.get()), static_cast<UIEvent*>(nullptr));
        }
    });

    // Tracking.
    objc::addMethod(cls, S::beginTrackingWithTouch_withEvent, [](C*, UITouch*, UIEvent*) { return true; });
    objc::addMethod(cls, S::continueTrackingWithTouch_withEvent, [](C*, UITouch*, UIEvent*) { return true; });
    objc::addMethod(cls, S::endTrackingWithTouch_withEvent, [](C*, UITouch*, UIEvent*) {});
    objc::addMethod(cls, S::cancelTrackingWithEvent, [](C*, UIEvent*) {});
    objc::addMethod(cls, S::_hasActiveMenuPresentation, [](C* self) { return self->menuShowing_; });

    objc::addMethod(cls, UIResponder::sel::touchesBegan_withEvent, [](C* self, NSSet* touches, UIEvent* event) {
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
    });
    objc::addMethod(cls, UIResponder::sel::touchesMoved_withEvent, [](C* self, NSSet* touches, UIEvent* event) {
        if (!self->tracking_) return;
        UITouch* touch = firstTouch(touches);
        self->touchInside_ = touchInside(self, touch, event);
        self->tracking_ = objc::send(self, S::continueTrackingWithTouch_withEvent, touch, event);
        objc::send(self, S::setHighlighted, self->touchInside_);
    });
    objc::addMethod(cls, UIResponder::sel::touchesEnded_withEvent, [](C* self, NSSet* touches, UIEvent* event) {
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
    });
    objc::addMethod(cls, UIResponder::sel::touchesCancelled_withEvent, [](C* self, NSSet*, UIEvent* event) {
        objc::send(self, S::cancelTrackingWithEvent, event);
        self->tracking_ = false;
        objc::send(self, S::setHighlighted, false);
        self->sendActionsForControlEvents(UIControlEventTouchCancel);
    });
}
