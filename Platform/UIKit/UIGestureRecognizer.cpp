// Gesture recognisers: targets, states, delivery of touches by the window, tap and swipe.
#include "UIKit/UIGestureRecognizer_internal.h"

#include <cmath>
#include <unordered_map>

#include "Foundation/Clock.h"
#include "Foundation/NSObject+Foundation.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {

using GS = UIGestureRecognizer::sel;
using GR = UIGestureRecognizer;

constexpr CGFloat kTapMovementAllowance = 10;   // a tap's touch may move this far
constexpr double kMultipleTapInterval = 0.35;    // between the taps of a multiple tap
constexpr CGFloat kSwipeMinimumDistance = 50;    // along the swipe's direction
constexpr CGFloat kSwipeMaximumSlope = 0.5;      // sideways movement per point along it

bool responds(id o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

void performAction(id target, SEL action, id sender) {
    int n = objc::argumentCount(target, action);
    if (n < 0) objc::unrecognizedSelector(target, action);
    if (n == 0) objc::performSelector(target, action, {});
    else objc::performSelector(target, action, {sender});
}

bool isActive(long state) {
    return state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged ||
           state == UIGestureRecognizerStateEnded;
}

bool isTracking(long state) {
    return state == UIGestureRecognizerStatePossible || state == UIGestureRecognizerStateBegan ||
           state == UIGestureRecognizerStateChanged;
}

CGPoint windowLocation(UITouch* touch) { return touch ? touch->locationInView(nullptr) : CGPointZero; }

double nowSeconds() { return objc::clock::uptimeSeconds(); }

// The touch sequences in flight: the recognisers each touch was given to, and whether its view was
// already sent touchesCancelled.
struct Sequence {
    Ref<UITouch> touch;
    std::vector<Ref<GR>> recognizers;
    bool viewCancelled = false;
};
std::unordered_map<UITouch*, Sequence>& sequences() {
    static auto* m = new std::unordered_map<UITouch*, Sequence>;
    return *m;
}

}  // namespace

void UIGestureRecognizer::setTrackedTouch(UITouch* touch, UIView* touchedView, const uikit::Key&) {
    touch_ = touch;
    touchedView_ = touchedView;
}

struct UIGestureRecognizer::Impl {
    static Ref<GR> initWithTarget_action(GR* self, id target, SEL action) {
        Ref<NSObject> me = objc::sendSuper(self, GR::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        if (target && action) objc::send(self, GS::addTarget_action, target, action);
        return Ref<GR>(self);
    }
    static void addTarget_action(GR* self, id target, SEL action) {
        if (!target || !action) return;
        for (auto& t : self->targets_)
            if (t.action == action && t.target.lock() == target) return;
        self->targets_.push_back({Weak<NSObject>(static_cast<NSObject*>(target)), action});
    }
    static void removeTarget_action(GR* self, id target, SEL action) {
        std::erase_if(self->targets_, [&](const GR::Target& t) {
            return (!target || t.target.lock() == target) && (!action || t.action == action);
        });
    }
    static long state(GR* self) { return self->state_; }
    // Whether every party lets the recogniser leave the possible state.
    static bool mayBegin(GR* self) {
        Ref<NSObject> delegate = self->delegate_.lock();
        if (responds(delegate.get(), GS::gestureRecognizerShouldBegin.sel()) &&
            !objc::send(delegate.get(), GS::gestureRecognizerShouldBegin, self))
            return NO;
        Ref<UIView> view = self->view_.lock();
        if (view && !objc::send(view.get(), GS::gestureRecognizerShouldBegin, self)) return NO;
        Ref<UIView> touched = self->touchedView_.lock();
        if (touched && touched != view && !objc::send(touched.get(), GS::gestureRecognizerShouldBegin, self)) return NO;
        return YES;
    }
    static void setState(GR* self, long s) {
        Ref<GR> keep(self);
        bool leavingPossible = self->state_ == UIGestureRecognizerStatePossible && s != UIGestureRecognizerStatePossible &&
                               s != UIGestureRecognizerStateFailed;
        if (leavingPossible && !mayBegin(self)) s = UIGestureRecognizerStateFailed;
        self->state_ = s;
        if (s == UIGestureRecognizerStatePossible || s == UIGestureRecognizerStateFailed) return;
        std::vector<GR::Target> targets = self->targets_;
        for (auto& t : targets)
            if (Ref<NSObject> target = t.target.lock()) performAction(target.get(), t.action, self);
    }
    static bool isEnabled(GR* self) { return self->enabled_; }
    static void setEnabled(GR* self, bool e) {
        self->enabled_ = e;
        if (!e && isTracking(self->state_) && self->state_ != UIGestureRecognizerStatePossible)
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateCancelled));
    }
    static UIView* view(GR* self) {
        Ref<UIView> view = self->view_.lock();
        return view.get();  // borrowed, as the platform's weak view is
    }
    static void _setView(GR* self, UIView* v) { self->view_ = v; }
    static Ref<NSObject> delegate(GR* self) { return self->delegate_.lock(); }
    static void setDelegate(GR* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static bool cancelsTouchesInView(GR* self) { return self->cancelsTouchesInView_; }
    static void setCancelsTouchesInView(GR* self, bool b) { self->cancelsTouchesInView_ = b; }
    static CGPoint locationInView(GR* self, UIView* v) { return self->touch_ ? self->touch_->locationInView(v) : CGPointZero; }
    static unsigned long numberOfTouches(GR* self) { return self->touch_ ? 1 : 0; }
    static void reset(GR* self) { self->touch_ = nullptr; }
    static bool _waitsForNextTouchSequence(GR*) { return NO; }
    static void touchesIgnored(GR*, NSSet*, UIEvent*) {}
};

OBJC_IMPLEMENTATION(UIGestureRecognizer) {
    objc::methods(cls, {
        OBJC_METHOD(initWithTarget_action),
        OBJC_METHOD(addTarget_action),
        OBJC_METHOD(removeTarget_action),
        OBJC_METHOD(state),
        OBJC_METHOD(setState),
        OBJC_METHOD(isEnabled),
        OBJC_METHOD(setEnabled),
        OBJC_METHOD(view),
        OBJC_METHOD(_setView),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(cancelsTouchesInView),
        OBJC_METHOD(setCancelsTouchesInView),
        OBJC_METHOD(locationInView),
        OBJC_METHOD(numberOfTouches),
        OBJC_METHOD(reset),
        OBJC_METHOD(_waitsForNextTouchSequence),
        objc::method<&Impl::touchesIgnored>(GS::touchesBegan_withEvent),
        objc::method<&Impl::touchesIgnored>(GS::touchesMoved_withEvent),
        objc::method<&Impl::touchesIgnored>(GS::touchesEnded_withEvent),
        objc::method<&Impl::touchesIgnored>(GS::touchesCancelled_withEvent),
    });
}

// Views answer YES to a recogniser about to begin; subclasses (controls) override.
struct UIView_GestureRecognizers {
    struct Impl {
        static bool gestureRecognizerShouldBegin(UIView*, UIGestureRecognizer*) { return YES; }
    };
};

OBJC_CATEGORY(UIView, GestureRecognizers) {
    objc::methods(cls, {
        objc::method<&UIView_GestureRecognizers::Impl::gestureRecognizerShouldBegin>(GS::gestureRecognizerShouldBegin),
    });
}

// Tap ----------------------------------------------------------------------------------------------

struct UITapGestureRecognizer::Impl {
    using T = UITapGestureRecognizer;
    static unsigned long numberOfTapsRequired(T* self) { return self->taps_; }
    static void setNumberOfTapsRequired(T* self, unsigned long n) { self->taps_ = n ? n : 1; }
    static unsigned long numberOfTouchesRequired(T* self) { return self->touches_; }
    static void setNumberOfTouchesRequired(T* self, unsigned long n) { self->touches_ = n ? n : 1; }
    static void touchesBegan_withEvent(T* self, NSSet* touches, UIEvent*) {
        if (self->tapsSoFar_ > 0 && nowSeconds() - self->lastTapEnd_ > kMultipleTapInterval) self->tapsSoFar_ = 0;
        if (touches && touches->count() > self->touches_) {
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
            return;
        }
        if (self->tapsSoFar_ == 0) self->start_ = windowLocation(self->trackedTouch());
    }
    static void touchesMoved_withEvent(T* self, NSSet*, UIEvent*) {
        CGPoint p = windowLocation(self->trackedTouch());
        if (std::hypot(p.x - self->start_.x, p.y - self->start_.y) > kTapMovementAllowance)
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
    }
    static void touchesEnded_withEvent(T* self, NSSet* touches, UIEvent* event) {
        touchesMoved_withEvent(self, touches, event);
        if (self->state() != UIGestureRecognizerStatePossible) return;
        ++self->tapsSoFar_;
        self->lastTapEnd_ = nowSeconds();
        if (self->tapsSoFar_ >= self->taps_) objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateEnded));
    }
    static void touchesCancelled_withEvent(T* self, NSSet*, UIEvent*) {
        objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
    }
    static bool _waitsForNextTouchSequence(T* self) {
        return self->state() == UIGestureRecognizerStatePossible && self->tapsSoFar_ > 0 && self->tapsSoFar_ < self->taps_;
    }
    static void reset(T* self) {
        objc::sendSuper(self, T::class_(), GS::reset);
        self->tapsSoFar_ = 0;
    }
};

OBJC_IMPLEMENTATION(UITapGestureRecognizer) {
    objc::methods(cls, {
        OBJC_METHOD(numberOfTapsRequired),
        OBJC_METHOD(setNumberOfTapsRequired),
        OBJC_METHOD(numberOfTouchesRequired),
        OBJC_METHOD(setNumberOfTouchesRequired),
        objc::method<&Impl::touchesBegan_withEvent>(GS::touchesBegan_withEvent),
        objc::method<&Impl::touchesMoved_withEvent>(GS::touchesMoved_withEvent),
        objc::method<&Impl::touchesEnded_withEvent>(GS::touchesEnded_withEvent),
        objc::method<&Impl::touchesCancelled_withEvent>(GS::touchesCancelled_withEvent),
        objc::method<&Impl::_waitsForNextTouchSequence>(GS::_waitsForNextTouchSequence),
        objc::method<&Impl::reset>(GS::reset),
    });
}

// Swipe --------------------------------------------------------------------------------------------

struct UISwipeGestureRecognizer::Impl {
    using W = UISwipeGestureRecognizer;
    static unsigned long direction(W* self) { return self->direction_; }
    static void setDirection(W* self, unsigned long d) { self->direction_ = d ? d : UISwipeGestureRecognizerDirectionRight; }
    static unsigned long numberOfTouchesRequired(W* self) { return self->touches_; }
    static void setNumberOfTouchesRequired(W* self, unsigned long n) { self->touches_ = n ? n : 1; }
    static void touchesBegan_withEvent(W* self, NSSet* touches, UIEvent*) {
        if (touches && touches->count() > self->touches_) {
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
            return;
        }
        self->start_ = windowLocation(self->trackedTouch());
    }
    // Whether the movement so far is a swipe in one of the allowed directions.
    static bool swiped(W* self) {
        CGPoint p = windowLocation(self->trackedTouch());
        CGFloat dx = p.x - self->start_.x, dy = p.y - self->start_.y;
        auto along = [](CGFloat primary, CGFloat side) {
            return primary >= kSwipeMinimumDistance && std::fabs(side) <= primary * kSwipeMaximumSlope;
        };
        unsigned long d = self->direction_;
        return ((d & UISwipeGestureRecognizerDirectionRight) && along(dx, dy)) ||
               ((d & UISwipeGestureRecognizerDirectionLeft) && along(-dx, dy)) ||
               ((d & UISwipeGestureRecognizerDirectionDown) && along(dy, dx)) ||
               ((d & UISwipeGestureRecognizerDirectionUp) && along(-dy, dx));
    }
    static void touchesMoved_withEvent(W* self, NSSet*, UIEvent*) {
        if (self->state() == UIGestureRecognizerStatePossible && swiped(self))
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateEnded));
    }
    static void touchesEnded_withEvent(W* self, NSSet* touches, UIEvent* event) { touchesMoved_withEvent(self, touches, event); }
    static void touchesCancelled_withEvent(W* self, NSSet*, UIEvent*) {
        objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
    }
};

OBJC_IMPLEMENTATION(UISwipeGestureRecognizer) {
    objc::methods(cls, {
        OBJC_METHOD(direction),
        OBJC_METHOD(setDirection),
        OBJC_METHOD(numberOfTouchesRequired),
        OBJC_METHOD(setNumberOfTouchesRequired),
        objc::method<&Impl::touchesBegan_withEvent>(GS::touchesBegan_withEvent),
        objc::method<&Impl::touchesMoved_withEvent>(GS::touchesMoved_withEvent),
        objc::method<&Impl::touchesEnded_withEvent>(GS::touchesEnded_withEvent),
        objc::method<&Impl::touchesCancelled_withEvent>(GS::touchesCancelled_withEvent),
    });
}

// Delivery -----------------------------------------------------------------------------------------

namespace uikit {

TouchDelivery deliverTouchToGestureRecognizers(UITouch* touch, UIEvent* event) {
    auto& all = sequences();
    long phase = touch->phaseValue();
    Ref<NSObject> touched = touch->viewValue();
    auto* touchedView = objc::dyn<UIView>(touched.get());
    if (phase == UITouchPhaseBegan) {
        Sequence seq;
        seq.touch = touch;
        // The chain is held while the recognisers' delegates are asked (application code).
        for (Ref<UIView> v(touchedView); v; v = Ref<UIView>(v->superviewValue())) {
            Ref<NSArray> list = objc::send(v.get(), UIView::sel::gestureRecognizers);
            if (!list) continue;
            for (auto* g : list->of<UIGestureRecognizer>()) {
                if (!g || !objc::send(g, GS::isEnabled)) continue;
                Ref<NSObject> delegate = objc::send(g, GS::delegate);
                if (responds(delegate.get(), GS::gestureRecognizer_shouldReceiveTouch.sel()) &&
                    !objc::send(delegate.get(), GS::gestureRecognizer_shouldReceiveTouch, g, touch))
                    continue;
                g->setTrackedTouch(touch, touchedView, uikit::key);
                seq.recognizers.emplace_back(g);
            }
        }
        all[touch] = std::move(seq);
    }
    auto it = all.find(touch);
    if (it == all.end()) return TouchDelivery::Deliver;
    // The recognisers' actions run application code, which may deliver touches of its own: the
    // sequence is looked up again after them rather than held by reference.
    Ref<NSSet> set = NSSet::setWithObjects({touch});
    std::vector<Ref<GR>> recognizers = it->second.recognizers;
    for (auto& g : recognizers) {
        if (!isTracking(g->state())) continue;
        switch (phase) {
            case UITouchPhaseBegan: objc::send(g.get(), GS::touchesBegan_withEvent, set.get(), event); break;
            case UITouchPhaseMoved: objc::send(g.get(), GS::touchesMoved_withEvent, set.get(), event); break;
            case UITouchPhaseEnded: objc::send(g.get(), GS::touchesEnded_withEvent, set.get(), event); break;
            case UITouchPhaseCancelled: objc::send(g.get(), GS::touchesCancelled_withEvent, set.get(), event); break;
            default: break;
        }
    }
    TouchDelivery result = TouchDelivery::Deliver;
    it = all.find(touch);
    if (it != all.end() && it->second.viewCancelled) {
        result = TouchDelivery::Skip;
    } else {
        for (auto& g : recognizers)
            if (isActive(g->state()) && objc::send(g.get(), GS::cancelsTouchesInView)) {
                result = TouchDelivery::Cancel;
                break;
            }
        if (result == TouchDelivery::Cancel)
            if (auto again = all.find(touch); again != all.end()) again->second.viewCancelled = true;
    }
    if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) {
        for (auto& g : recognizers) {
            if (objc::send(g.get(), GS::_waitsForNextTouchSequence)) continue;
            if (g->state() == UIGestureRecognizerStatePossible)
                objc::send(g.get(), GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
            objc::send(g.get(), GS::setState, static_cast<long>(UIGestureRecognizerStatePossible));
            objc::send(g.get(), GS::reset);
        }
        all.erase(touch);
    }
    return result;
}

}  // namespace uikit
