// Gesture recognisers: targets, states, delivery of touches by the window, tap, swipe and pans.
#include "UIKit/UIGestureRecognizer_internal.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Foundation/Clock.h"
#include "Foundation/dispatch.h"
#include "Foundation/NSObject+Foundation.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {

using GS = UIGestureRecognizer::sel;
using GR = UIGestureRecognizer;

// Measured in a straight line from the start and compared with >, so a move of 6 across and 8 down
// is exactly 10 and still a tap.
constexpr CGFloat kTapMovementAllowance = 10;   // a tap's touch may move this far
// Seconds from the end of one tap to the beginning of the next. How long a finger stays down is
// not counted.
constexpr double kMultipleTapInterval = 0.35;    // between the taps of a multiple tap
constexpr CGFloat kSwipeMinimumDistance = 50;    // along the swipe's direction
constexpr CGFloat kSwipeMaximumSlope = 0.5;      // sideways movement per point along it

// The nil test comes first, so callers can pass a delegate that is unset or already gone and get
// false.
bool responds(id o, SEL s) { return o && objc::send(o, NSObject::sel::respondsToSelector, s); }

// The action's own argument count decides the call, so targets may declare it with or without the
// sender. A negative count goes to the unrecognised selector path before anything is performed.
void performAction(id target, SEL action, id sender) {
    int n = objc::argumentCount(target, action);
    if (n < 0) objc::unrecognizedSelector(target, action);
    if (n == 0) objc::performSelector(target, action, {});
    else objc::performSelector(target, action, {sender});
}

// Ended counts here because a tap or a swipe goes straight from Possible to Ended. Without it,
// such a gesture would neither exclude its rivals nor cancel the view's touch.
bool isActive(long state) {
    return state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged ||
           state == UIGestureRecognizerStateEnded;
}

// Ended, Cancelled and Failed are left out: a recogniser that reaches one of them gets no further
// phases until deliverTouch puts it back to Possible at the end of the touch.
bool isTracking(long state) {
    return state == UIGestureRecognizerStatePossible || state == UIGestureRecognizerStateBegan ||
           state == UIGestureRecognizerStateChanged;
}

CGPoint windowLocation(UITouch* touch) { return touch ? touch->locationInView(nullptr) : CGPointZero; }

double nowSeconds() { return objc::clock::uptimeSeconds(); }

// The touch sequences in flight: the recognisers each touch was given to, and what its view had of
// it: its beginning, held back while a recogniser that delays it may still recognise, or cancelled.
struct Sequence {
    // Keeps the touch alive while the entry exists, so the raw pointer used as the map's key
    // cannot come to name a different touch.
    Ref<UITouch> touch;
    // Filled once, when the touch begins, from the touched view outwards through its superviews.
    // Phases are delivered in this order, so recognisers on inner views act first.
    std::vector<Ref<GR>> recognizers;
    bool viewBegan = false;      // the view had touchesBegan
    bool viewCancelled = false;  // the view gets nothing more of this touch
    bool held = false;           // the beginning is held back from the view
    Ref<UIEvent> event;          // the event the touch came in, to hand a held beginning over later
    CGPoint start{};             // where the touch began (window points)
    double startTime = 0;
};
// Allocated once and never freed, so the map stays usable while other statics are destroyed at
// exit. Entries are made and erased by deliverTouch.
std::unordered_map<UITouch*, Sequence>& sequences() {
    static auto* m = new std::unordered_map<UITouch*, Sequence>;
    return *m;
}

// Whether a touch other than `touch` that is still in flight holds the recogniser.
bool heldByAnotherTouch(GR* g, UITouch* touch) {
    // A recogniser may still point at a touch whose sequence is over, as a double tap does between
    // its taps. That touch is no longer in the map, so the recogniser counts as free and can take
    // the next one.
    UITouch* tracked = g->trackedTouch();
    if (!tracked || tracked == touch) return false;
    auto it = sequences().find(tracked);
    return it != sequences().end() && std::find(it->second.recognizers.begin(), it->second.recognizers.end(), Ref<GR>(g)) !=
                                          it->second.recognizers.end();
}

}  // namespace

void UIGestureRecognizer::setTrackedTouch(UITouch* touch, UIView* touchedView, const uikit::Key&) {
    touch_ = touch;
    touchedView_ = touchedView;
}

UIView* UIGestureRecognizer::touchedViewValue() const {
    // Null once the view is gone. The pointer is borrowed, since the local reference ends with the
    // call; a caller that runs other code while using it needs a reference of its own.
    Ref<UIView> v = touchedView_.lock();
    return v.get();
}

struct UIGestureRecognizer::Impl {
    static Ref<GR> initWithTarget_action(GR* self, id target, SEL action) {
        Ref<NSObject> me = objc::sendSuper(self, GR::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        // Either argument may be null, which gives a recogniser without targets. Sending a message
        // rather than calling the function lets a subclass override addTarget.
        if (target && action) objc::send(self, GS::addTarget_action, target, action);
        return Ref<GR>(self);
    }
    static void addTarget_action(GR* self, id target, SEL action) {
        if (!target || !action) return;
        // A pair that is already present is ignored, so one state change never performs the same
        // action twice on a target. The same target with another action is a separate entry.
        for (auto& t : self->targets_)
            if (t.action == action && t.target.lock() == target) return;
        // The reference is weak: the recogniser does not keep its targets alive, and setState
        // skips those that have gone.
        self->targets_.push_back({Weak<NSObject>(static_cast<NSObject*>(target)), action});
    }
    static void removeTarget_action(GR* self, id target, SEL action) {
        // A null argument is a wildcard: a null target removes the action from every target, a
        // null action removes every action of the target, and two nulls clear the list.
        std::erase_if(self->targets_, [&](const GR::Target& t) {
            return (!target || t.target.lock() == target) && (!action || t.action == action);
        });
    }
    static long state(GR* self) { return self->state_; }
    // Whether every party lets the recogniser leave the possible state.
    static bool mayBegin(GR* self) {
        // The order is delegate, own view, then the touched view if it is a different one, and the
        // first refusal ends the questioning. The delegate's method is optional and so is tested
        // for; views are asked outright, since the category on UIView gives them all an answer.
        // Strong references hold each party while its code runs.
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
        // An action may drop the last outside reference to the recogniser, which must outlive the
        // loop below.
        Ref<GR> keep(self);
        // Permission is asked once, on the way out of Possible; a later step such as Began to
        // Changed does not ask again. Going to Failed needs no permission.
        bool leavingPossible = self->state_ == UIGestureRecognizerStatePossible && s != UIGestureRecognizerStatePossible &&
                               s != UIGestureRecognizerStateFailed;
        // A refusal turns the requested state into Failed. A tap that asks for Ended while its
        // delegate says no therefore ends as Failed and sends no action.
        if (leavingPossible && !mayBegin(self)) s = UIGestureRecognizerStateFailed;
        // Stored before the actions run, so that a target reading the recogniser's state sees the
        // new one.
        self->state_ = s;
        // These two states are silent. All others send the actions, Cancelled included, and so
        // does setting the same state again, which is how a pan reports each move.
        if (s == UIGestureRecognizerStatePossible || s == UIGestureRecognizerStateFailed) return;
        // Iterates over a copy, because an action may add or remove targets and so invalidate
        // iterators into the member vector.
        std::vector<GR::Target> targets = self->targets_;
        for (auto& t : targets)
            if (Ref<NSObject> target = t.target.lock()) performAction(target.get(), t.action, self);
    }
    static bool isEnabled(GR* self) { return self->enabled_; }
    static void setEnabled(GR* self, bool e) {
        self->enabled_ = e;
        // A gesture under way is cancelled, and its targets hear of it. Possible is excluded,
        // because going from there to Cancelled would ask for permission and send actions for a
        // gesture that never began.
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
    static bool delaysTouchesBegan(GR* self) { return self->delaysTouchesBegan_; }
    static void setDelaysTouchesBegan(GR* self, bool b) { self->delaysTouchesBegan_ = b; }
    // In seconds. Zero or less means no limit: limitHold then sets no timer, and the beginning
    // stays back for as long as this recogniser is possible and delays it.
    static double _touchDelayLimit(GR*) { return 0; }
    static bool _takesDownwardDragsAtTop(GR*) { return NO; }
    static CGPoint locationInView(GR* self, UIView* v) { return self->touch_ ? self->touch_->locationInView(v) : CGPointZero; }
    // One touch is tracked at a time, so the answer is 0 or 1.
    static unsigned long numberOfTouches(GR* self) { return self->touch_ ? 1 : 0; }
    // Overrides must call this one, since it is what lets go of the touch. deliverTouch sends it
    // after the state is back to Possible.
    static void reset(GR* self) { self->touch_ = nullptr; }
    // With NO, deliverTouch resets the recogniser at the end of each touch. A gesture made of
    // several touches answers YES between them to keep its progress.
    static bool _waitsForNextTouchSequence(GR*) { return NO; }
    // One empty handler serves all four phases, so a subclass overrides just those it needs and
    // deliverTouch can send any phase without testing for it.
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
        OBJC_METHOD(delaysTouchesBegan),
        OBJC_METHOD(setDelaysTouchesBegan),
        OBJC_METHOD(_touchDelayLimit),
        OBJC_METHOD(_takesDownwardDragsAtTop),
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

// mayBegin sends this to views without asking whether they respond, so the default has to be
// present on UIView itself.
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
        // Too long a pause makes this touch the first of a new series. If a tap ends at 10.00, a
        // touch at 10.30 continues the series, while one at 10.40 starts again from zero.
        if (self->tapsSoFar_ > 0 && nowSeconds() - self->lastTapEnd_ > kMultipleTapInterval) self->tapsSoFar_ = 0;
        if (touches && touches->count() > self->touches_) {
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
            return;
        }
        // Recorded for the first tap alone, so later taps are measured from there as well: the
        // second tap of a double tap fails if it moves or lifts more than the allowance away from
        // where the first began.
        if (self->tapsSoFar_ == 0) self->start_ = windowLocation(self->trackedTouch());
    }
    static void touchesMoved_withEvent(T* self, NSSet*, UIEvent*) {
        CGPoint p = windowLocation(self->trackedTouch());
        if (std::hypot(p.x - self->start_.x, p.y - self->start_.y) > kTapMovementAllowance)
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
    }
    static void touchesEnded_withEvent(T* self, NSSet* touches, UIEvent* event) {
        // The final position may differ from the last move, so the distance is checked once more.
        // That check can fail the recogniser, hence the state test before the tap is counted.
        touchesMoved_withEvent(self, touches, event);
        if (self->state() != UIGestureRecognizerStatePossible) return;
        ++self->tapsSoFar_;
        self->lastTapEnd_ = nowSeconds();
        // With two taps required, the first raises the count to 1 and leaves the state at
        // Possible; the second raises it to 2 and recognises.
        if (self->tapsSoFar_ >= self->taps_) objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateEnded));
    }
    static void touchesCancelled_withEvent(T* self, NSSet*, UIEvent*) {
        objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
    }
    static bool _waitsForNextTouchSequence(T* self) {
        // True between the taps of a series. deliverTouch then skips the reset, so the count, the
        // start and the time of the last tap survive until the next touch. Once the gesture has
        // ended or failed this is false, and the reset follows.
        return self->state() == UIGestureRecognizerStatePossible && self->tapsSoFar_ > 0 && self->tapsSoFar_ < self->taps_;
    }
    static void reset(T* self) {
        // The superclass releases the touch; the count is cleared here so that a finished or
        // failed series does not add to the next.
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
    // An empty mask would match no movement at all, so it falls back to the right.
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
        // Takes the distance along the wanted direction, positive when it goes the right way, and
        // the drift across it. Moving 60 right and 25 up passes, since 60 is at least 50 and 25 is
        // within 30; 35 up would fail.
        auto along = [](CGFloat primary, CGFloat side) {
            return primary >= kSwipeMinimumDistance && std::fabs(side) <= primary * kSwipeMaximumSlope;
        };
        unsigned long d = self->direction_;
        // The direction is a bit mask and one matching bit is enough. Left and up negate their
        // axis so that the same test serves all four.
        return ((d & UISwipeGestureRecognizerDirectionRight) && along(dx, dy)) ||
               ((d & UISwipeGestureRecognizerDirectionLeft) && along(-dx, dy)) ||
               ((d & UISwipeGestureRecognizerDirectionDown) && along(dy, dx)) ||
               ((d & UISwipeGestureRecognizerDirectionUp) && along(-dy, dx));
    }
    static void touchesMoved_withEvent(W* self, NSSet*, UIEvent*) {
        // The distance is always taken from the start, and a move that does not qualify leaves the
        // recogniser possible, so a touch that wavers at first can still become a swipe later.
        if (self->state() == UIGestureRecognizerStatePossible && swiped(self))
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateEnded));
    }
    // Lifting is checked like a move, so a swipe can be completed by the final position. If it is
    // not, the state stays Possible and deliverTouch fails it.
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

// Pan ----------------------------------------------------------------------------------------------

namespace {

// A vector of the window's space in a view's (nil: the window's own).
CGPoint vectorInView(CGPoint v, UIView* view) {
    if (!view) return v;
    // Converting the origin as well and subtracting removes the view's offset, leaving just scale
    // and rotation. For a view at (100, 200) shown at twice its size, the vector (20, 0) becomes
    // (10, 0).
    CGPoint a = objc::send(view, UIView::sel::convertPoint_fromView, CGPointZero, static_cast<UIView*>(nullptr));
    CGPoint b = objc::send(view, UIView::sel::convertPoint_fromView, v, static_cast<UIView*>(nullptr));
    return CGPointMake(b.x - a.x, b.y - a.y);
}

CGPoint vectorFromView(CGPoint v, UIView* view) {
    if (!view) return v;
    // The inverse of vectorInView, with the same subtraction, so a translation read in a view and
    // set again in that view comes out unchanged.
    CGPoint a = objc::send(view, UIView::sel::convertPoint_toView, CGPointZero, static_cast<UIView*>(nullptr));
    CGPoint b = objc::send(view, UIView::sel::convertPoint_toView, v, static_cast<UIView*>(nullptr));
    return CGPointMake(b.x - a.x, b.y - a.y);
}

}  // namespace

// In window points. start_ is where the touch began until setTranslation moves it, so this is the
// distance since the last such change.
CGPoint UIPanGestureRecognizer::translationValue() const { return CGPointMake(last_.x - start_.x, last_.y - start_.y); }

struct UIPanGestureRecognizer::Impl {
    using P = UIPanGestureRecognizer;
    using PS = P::sel;
    static void touchesBegan_withEvent(P* self, NSSet* touches, UIEvent*) {
        if (touches && touches->count() > self->maximumTouches_) {
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
            return;
        }
        UITouch* touch = self->trackedTouch();
        // Both points start out equal, which makes the translation zero until the first move.
        self->start_ = self->last_ = windowLocation(touch);
        self->lastTime_ = touch ? touch->timestampValue() : 0;
        self->velocity_ = CGPointZero;
    }
    static void touchesMoved_withEvent(P* self, NSSet*, UIEvent*) {
        UITouch* touch = self->trackedTouch();
        if (!touch) return;
        CGPoint p = windowLocation(touch);
        double t = touch->timestampValue(), dt = t - self->lastTime_;
        // Speed comes from the last two samples: 8 points in 0.02 seconds is 400 points a second.
        // Two samples with the same time keep the earlier velocity instead of dividing by zero.
        // This must run before last_ is overwritten.
        if (dt > 0) self->velocity_ = CGPointMake((p.x - self->last_.x) / dt, (p.y - self->last_.y) / dt);
        self->last_ = p;
        self->lastTime_ = t;
        long state = self->state();
        if (state == UIGestureRecognizerStatePossible) {
            CGPoint way = self->translationValue();
            // Below the threshold the pan stays possible, and a tap on the same touch can still
            // win. The distance is not subtracted afterwards, so the first action already sees the
            // whole translation.
            if (std::hypot(way.x, way.y) < uikit::kPanHysteresis) return;
            // Sent as a message so that a subclass can judge the direction, as the screen-edge pan
            // does. A refusal fails the pan for the rest of this touch; it is not asked again.
            bool may = objc::send(self, PS::_mayBeginWithTranslation, way);
            objc::send(self, GS::setState, static_cast<long>(may ? UIGestureRecognizerStateBegan : UIGestureRecognizerStateFailed));
        } else if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged) {
            objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateChanged));
        }
    }
    static void touchesEnded_withEvent(P* self, NSSet*, UIEvent*) {
        UITouch* touch = self->trackedTouch();
        // A finger that rested before lifting should not fling: if too much time has passed since
        // the last move, the old velocity is dropped.
        if (touch && touch->timestampValue() - self->lastTime_ > uikit::kStillTouchSeconds) self->velocity_ = CGPointZero;
        long state = self->state();
        bool active = state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged;
        // Lifting before the pan began is a failure, which sends no action; an active pan ends and
        // tells its targets.
        objc::send(self, GS::setState, static_cast<long>(active ? UIGestureRecognizerStateEnded : UIGestureRecognizerStateFailed));
    }
    static void touchesCancelled_withEvent(P* self, NSSet*, UIEvent*) {
        long state = self->state();
        bool active = state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged;
        objc::send(self, GS::setState, static_cast<long>(active ? UIGestureRecognizerStateCancelled : UIGestureRecognizerStateFailed));
    }
    static CGPoint translationInView(P* self, UIView* v) { return vectorInView(self->translationValue(), v); }
    static void setTranslation_inView(P* self, CGPoint t, UIView* v) {
        CGPoint w = vectorFromView(t, v);
        // Moves the start instead of storing an offset. With a start of 100 and a finger at 140,
        // setting 0 moves the start to 140, and a move to 145 then reads as 5. The velocity is not
        // affected.
        self->start_ = CGPointMake(self->last_.x - w.x, self->last_.y - w.y);
    }
    static CGPoint velocityInView(P* self, UIView* v) { return vectorInView(self->velocity_, v); }
    static unsigned long minimumNumberOfTouches(P* self) { return self->minimumTouches_; }
    static void setMinimumNumberOfTouches(P* self, unsigned long n) { self->minimumTouches_ = std::max(1ul, n); }
    static unsigned long maximumNumberOfTouches(P* self) { return self->maximumTouches_; }
    static void setMaximumNumberOfTouches(P* self, unsigned long n) { self->maximumTouches_ = std::max(1ul, n); }
    static bool _mayBeginWithTranslation(P*, CGPoint) { return YES; }
    static void reset(P* self) {
        // The start and last positions are left alone here, since the next touchesBegan overwrites
        // them.
        objc::sendSuper(self, P::class_(), GS::reset);
        self->velocity_ = CGPointZero;
    }
};

OBJC_IMPLEMENTATION(UIPanGestureRecognizer) {
    using PS = UIPanGestureRecognizer::sel;
    objc::methods(cls, {
        objc::method<&Impl::touchesBegan_withEvent>(GS::touchesBegan_withEvent),
        objc::method<&Impl::touchesMoved_withEvent>(GS::touchesMoved_withEvent),
        objc::method<&Impl::touchesEnded_withEvent>(GS::touchesEnded_withEvent),
        objc::method<&Impl::touchesCancelled_withEvent>(GS::touchesCancelled_withEvent),
        objc::method<&Impl::translationInView>(PS::translationInView),
        objc::method<&Impl::setTranslation_inView>(PS::setTranslation_inView),
        objc::method<&Impl::velocityInView>(PS::velocityInView),
        objc::method<&Impl::minimumNumberOfTouches>(PS::minimumNumberOfTouches),
        objc::method<&Impl::setMinimumNumberOfTouches>(PS::setMinimumNumberOfTouches),
        objc::method<&Impl::maximumNumberOfTouches>(PS::maximumNumberOfTouches),
        objc::method<&Impl::setMaximumNumberOfTouches>(PS::setMaximumNumberOfTouches),
        objc::method<&Impl::_mayBeginWithTranslation>(PS::_mayBeginWithTranslation),
        objc::method<&Impl::reset>(GS::reset),
    });
}

// Screen-edge pan ------------------------------------------------------------------------------------

struct UIScreenEdgePanGestureRecognizer::Impl {
    using E = UIScreenEdgePanGestureRecognizer;
    static unsigned long edges(E* self) { return self->edges_; }
    static void setEdges(E* self, unsigned long e) { self->edges_ = e; }
    static void touchesBegan_withEvent(E* self, NSSet* touches, UIEvent* event) {
        // The pan's own handling must come first: it records the starting point and may already
        // have failed the recogniser, in which case the edges do not matter.
        objc::sendSuper(self, E::class_(), GS::touchesBegan_withEvent, touches, event);
        if (self->state() != UIGestureRecognizerStatePossible) return;
        self->startEdges_ = 0;
        UITouch* touch = self->trackedTouch();
        Ref<NSObject> window = touch ? touch->windowValue() : nullptr;
        auto* w = objc::dyn<UIView>(window.get());
        if (w) {
            CGRect b = w->bounds();
            CGPoint p = self->startValue();
            const CGFloat r = uikit::kScreenEdgeRegion;
            enum : unsigned long { Top = 1, Left = 2, Bottom = 4, Right = 8 };  // UIRectEdge
            // A point beyond the bounds gives a negative distance and counts as being at that
            // edge. The tests are independent, so a touch in a corner sets two bits.
            if (p.y - b.origin.y <= r) self->startEdges_ |= Top;
            if (p.x - b.origin.x <= r) self->startEdges_ |= Left;
            if (b.origin.y + b.size.height - p.y <= r) self->startEdges_ |= Bottom;
            if (b.origin.x + b.size.width - p.x <= r) self->startEdges_ |= Right;
            // Keeps just the edges asked for: a touch in the top left corner gives 1 + 2 = 3, and
            // with the left edge alone configured 2 remains.
            self->startEdges_ &= self->edges_;
        }
        // Fails at once, also when the touch has no window, so that a touch away from the edges
        // does not hold back the view's beginning or compete with other recognisers.
        if (!self->startEdges_) objc::send(self, GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
    }
    // Away from an edge the touch began near, more than along it.
    static bool _mayBeginWithTranslation(E* self, CGPoint t) {
        // The bits are those of the enum in touchesBegan, which is local to it. From the left edge
        // (2), a translation of (12, 5) is accepted, (10, 10) just passes, and (5, 12) is refused.
        // After a corner start either edge may accept.
        unsigned long e = self->startEdges_;
        return ((e & 2) && t.x > 0 && t.x >= std::fabs(t.y)) || ((e & 8) && t.x < 0 && -t.x >= std::fabs(t.y)) ||
               ((e & 1) && t.y > 0 && t.y >= std::fabs(t.x)) || ((e & 4) && t.y < 0 && -t.y >= std::fabs(t.x));
    }
};

OBJC_IMPLEMENTATION(UIScreenEdgePanGestureRecognizer) {
    using ES = UIScreenEdgePanGestureRecognizer::sel;
    objc::methods(cls, {
        objc::method<&Impl::edges>(ES::edges),
        objc::method<&Impl::setEdges>(ES::setEdges),
        objc::method<&Impl::touchesBegan_withEvent>(GS::touchesBegan_withEvent),
        objc::method<&Impl::_mayBeginWithTranslation>(ES::_mayBeginWithTranslation),
    });
}

// Delivery -----------------------------------------------------------------------------------------

namespace {

void sendToView(UITouch* touch, long phase, UIEvent* event) {
    // The reference holds the view while its handler runs, since that code may remove the view. A
    // touch without a view is dropped, and so are phases not named below.
    Ref<NSObject> view = touch->viewValue();
    if (!view) return;
    Ref<NSSet> set = NSSet::setWithObjects({touch});
    switch (phase) {
        case UITouchPhaseBegan: objc::send(view.get(), UIResponder::sel::touchesBegan_withEvent, set.get(), event); break;
        case UITouchPhaseMoved: objc::send(view.get(), UIResponder::sel::touchesMoved_withEvent, set.get(), event); break;
        case UITouchPhaseEnded: objc::send(view.get(), UIResponder::sel::touchesEnded_withEvent, set.get(), event); break;
        case UITouchPhaseCancelled: objc::send(view.get(), UIResponder::sel::touchesCancelled_withEvent, set.get(), event); break;
        default: break;
    }
}

bool simultaneous(GR* a, GR* b) {
    const auto& s = GS::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer;
    // Each recogniser's delegate is asked with its own recogniser first. One yes from either side
    // is enough; without any, the two exclude each other.
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        Ref<NSObject> delegate = objc::send(x, GS::delegate);
        if (responds(delegate.get(), s.sel()) && objc::send(delegate.get(), s, x, y)) return true;
    }
    return false;
}

// Once one of a touch's recognisers has begun or recognised, the others still possible fail unless
// the two may recognise together.
void excludeOthers(const std::vector<Ref<GR>>& recognizers) {
    // Asking delegates and setting states can run application code, so the list passed in should
    // be the caller's own copy, not the one in the map. Recognisers that are both already active
    // are left as they are.
    for (auto& winner : recognizers) {
        if (!isActive(winner->state())) continue;
        for (auto& other : recognizers)
            if (other != winner && other->state() == UIGestureRecognizerStatePossible && !simultaneous(winner.get(), other.get()))
                objc::send(other.get(), GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
    }
}

bool delaysBeginning(const std::vector<Ref<GR>>& recognizers) {
    return std::any_of(recognizers.begin(), recognizers.end(), [](const Ref<GR>& g) {
        return g->state() == UIGestureRecognizerStatePossible && objc::send(g.get(), GS::delaysTouchesBegan);
    });
}

// Hands a held beginning to the view as the touch began, then a move to where it is now.
void releaseHeld(UITouch* touch, UIEvent* event) {
    auto it = sequences().find(touch);
    if (it == sequences().end() || !it->second.held) return;
    Sequence& seq = it->second;
    // The flags are set and the values copied out before anything is sent, because the view's
    // handlers may deliver touches and erase this entry; seq is not used after the first send.
    seq.held = false;
    seq.viewBegan = true;
    CGPoint start = seq.start, now = touch->locationInWindowValue(), previous = touch->previousLocationInWindowValue();
    double startTime = seq.startTime, time = touch->timestampValue();
    long phase = touch->phaseValue();
    // The touch object itself is taken back in time. If it began at (10, 10) at 1.0 and is now at
    // (10, 30) at 1.2, the view gets a beginning at (10, 10) stamped 1.0, then a move from there
    // to (10, 30) stamped 1.2.
    touch->setLocations(start, start, uikit::key);
    touch->setTimestamp(startTime, uikit::key);
    touch->setPhase(UITouchPhaseBegan, uikit::key);
    sendToView(touch, UITouchPhaseBegan, event);
    if (now.x != start.x || now.y != start.y) {
        touch->setLocations(now, start, uikit::key);
        touch->setTimestamp(time, uikit::key);
        touch->setPhase(UITouchPhaseMoved, uikit::key);
        sendToView(touch, UITouchPhaseMoved, event);
    }
    // Puts back the real position, previous position, time and phase, which the rest of the
    // delivery and the recognisers go on to read.
    touch->setLocations(now, previous, uikit::key);
    touch->setTimestamp(time, uikit::key);
    touch->setPhase(phase, uikit::key);
}

// A held beginning whose recognisers all give up waiting after a while reaches the view then.
void limitHold(UITouch* touch, const std::vector<Ref<GR>>& recognizers) {
    double limit = 0;
    for (auto& g : recognizers) {
        if (g->state() != UIGestureRecognizerStatePossible || !objc::send(g.get(), GS::delaysTouchesBegan)) continue;
        double own = objc::send(g.get(), GS::_touchDelayLimit);
        if (own <= 0) return;  // this one holds it until it fails
        // The shortest limit wins: 0.3 and 0.15 give 0.15. Recognisers that are no longer
        // possible, or do not delay, have no say.
        limit = limit > 0 ? std::min(limit, own) : own;
    }
    if (limit <= 0) return;
    // The block keeps the touch alive, so the pointer looked up later cannot belong to a new
    // object at the same address.
    Ref<UITouch> keep(touch);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(limit * 1e9)), dispatch_get_main_queue(), [keep] {
        auto it = sequences().find(keep.get());
        // By the time the timer fires the touch may have ended, or its beginning been handed over
        // or cancelled; then there is nothing left to do.
        if (it == sequences().end() || it->second.touch != keep || !it->second.held || it->second.viewCancelled) return;
        // A reference of its own, because releaseHeld runs view code that may erase the entry
        // holding the event.
        Ref<UIEvent> event = it->second.event;
        releaseHeld(keep.get(), event.get());
    });
}

}  // namespace

namespace uikit {

// Takes one phase of a touch through three steps: the recognisers see it first, then the view gets
// whatever their states allow, and at the end of the touch the recognisers are reset and the
// sequence erased. A beginning first collects the recognisers.
void deliverTouch(UITouch* touch, UIEvent* event) {
    Ref<UITouch> keepTouch(touch);
    Ref<UIEvent> keepEvent(event);
    auto& all = sequences();
    long phase = touch->phaseValue();
    Ref<NSObject> touched = touch->viewValue();
    auto* touchedView = objc::dyn<UIView>(touched.get());
    if (phase == UITouchPhaseBegan) {
        Sequence seq;
        seq.touch = touch;
        seq.event = event;
        seq.start = touch->locationInWindowValue();
        seq.startTime = touch->timestampValue();
        // The chain is held while the recognisers' delegates are asked (application code).
        for (Ref<UIView> v(touchedView); v; v = Ref<UIView>(v->superviewValue())) {
            Ref<NSArray> list = objc::send(v.get(), UIView::sel::gestureRecognizers);
            if (!list) continue;
            for (auto* g : list->of<UIGestureRecognizer>()) {
                // A recogniser already following another touch in flight is passed over, so a
                // second finger does not take it away from the first.
                if (!g || !objc::send(g, GS::isEnabled) || heldByAnotherTouch(g, touch)) continue;
                Ref<NSObject> delegate = objc::send(g, GS::delegate);
                if (responds(delegate.get(), GS::gestureRecognizer_shouldReceiveTouch.sel()) &&
                    !objc::send(delegate.get(), GS::gestureRecognizer_shouldReceiveTouch, g, touch))
                    continue;
                // Must precede touchesBegan, whose handlers read their position from the tracked
                // touch rather than from the set they are given.
                g->setTrackedTouch(touch, touchedView, uikit::key);
                seq.recognizers.emplace_back(g);
            }
        }
        // Stored after all delegates have answered, so no reference into the map is held while
        // they run.
        all[touch] = std::move(seq);
    }
    auto it = all.find(touch);
    // A touch without a sequence, such as one whose beginning did not come through here, goes
    // straight to its view.
    if (it == all.end()) {
        sendToView(touch, phase, event);
        return;
    }
    // The recognisers' actions and the view run application code, which may deliver touches of its
    // own: the sequence is looked up again after them rather than held by reference.
    Ref<NSSet> set = NSSet::setWithObjects({touch});
    std::vector<Ref<GR>> recognizers = it->second.recognizers;
    for (auto& g : recognizers) {
        // The state is tested afresh for each recogniser, because an earlier one in the list may
        // just have made it fail. The touch is compared too, since a nested delivery may have
        // given the recogniser another one.
        if (!isTracking(g->state()) || g->trackedTouch() != touch) continue;
        switch (phase) {
            case UITouchPhaseBegan: objc::send(g.get(), GS::touchesBegan_withEvent, set.get(), event); break;
            case UITouchPhaseMoved: objc::send(g.get(), GS::touchesMoved_withEvent, set.get(), event); break;
            case UITouchPhaseEnded: objc::send(g.get(), GS::touchesEnded_withEvent, set.get(), event); break;
            case UITouchPhaseCancelled: objc::send(g.get(), GS::touchesCancelled_withEvent, set.get(), event); break;
            default: break;
        }
        // Run after every recogniser rather than once at the end, so a winner stops those later in
        // the list from acting on the same phase.
        excludeOthers(recognizers);
    }
    bool ending = phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled;
    it = all.find(touch);
    if (it != all.end() && !it->second.viewCancelled) {
        bool cancelling = std::any_of(recognizers.begin(), recognizers.end(), [](const Ref<GR>& g) {
            return isActive(g->state()) && objc::send(g.get(), GS::cancelsTouchesInView);
        });
        Sequence& seq = it->second;
        if (cancelling) {
            // Marked before the view is told, as its handler may erase the entry. A view that had
            // the beginning gets a cancellation in place of the current phase: a tap recognised on
            // lifting gives it touchesCancelled, not touchesEnded. A view whose beginning was held
            // back hears nothing.
            seq.viewCancelled = true;
            seq.held = false;
            if (seq.viewBegan) sendToView(touch, UITouchPhaseCancelled, event);
        } else if (phase == UITouchPhaseBegan) {
            if (delaysBeginning(recognizers)) {
                seq.held = true;
                limitHold(touch, recognizers);
            } else {
                seq.viewBegan = true;
                sendToView(touch, UITouchPhaseBegan, event);
            }
        } else if (seq.held) {
            if (phase == UITouchPhaseCancelled) {
                // The view never saw the beginning, so there is nothing to cancel.
                seq.held = false;
            } else if (ending || !delaysBeginning(recognizers)) {
                // Once nothing delays the touch any longer, or it is lifting, the view gets its
                // beginning. releaseHeld adds the move to the current position, so a move is not
                // sent again here; an end still has to follow.
                releaseHeld(touch, event);
                if (ending) sendToView(touch, phase, event);
            }
        } else if (seq.viewBegan) {
            sendToView(touch, phase, event);
        }
    }
    if (ending) {
        for (auto& g : recognizers) {
            // Passes over recognisers that were reset or took up another touch while application
            // code ran.
            if (g->trackedTouch() != touch) continue;
            if (objc::send(g.get(), GS::_waitsForNextTouchSequence)) continue;
            // An undecided gesture goes through Failed before returning to Possible, so an
            // override of setState sees that it failed. Neither step sends actions.
            if (g->state() == UIGestureRecognizerStatePossible)
                objc::send(g.get(), GS::setState, static_cast<long>(UIGestureRecognizerStateFailed));
            objc::send(g.get(), GS::setState, static_cast<long>(UIGestureRecognizerStatePossible));
            objc::send(g.get(), GS::reset);
        }
        // Erased by key, because the iterator found earlier may be stale after the calls above.
        all.erase(touch);
    }
}

bool touchReachedView(UITouch* touch) {
    auto it = sequences().find(touch);
    // A touch without a sequence is one deliverTouch sends directly to the view, hence true. A
    // beginning still held back gives false.
    if (it == sequences().end()) return true;
    return it->second.viewBegan && !it->second.viewCancelled;
}

std::vector<Ref<UIGestureRecognizer>> recognizersSharingTouch(UIGestureRecognizer* recognizer) {
    UITouch* touch = recognizer ? recognizer->trackedTouch() : nullptr;
    auto it = touch ? sequences().find(touch) : sequences().end();
    if (it == sequences().end()) return {};
    const auto& list = it->second.recognizers;
    // The tracked touch alone does not prove membership, so the list is checked as well. The
    // result is a copy that includes the recogniser itself and stays valid when the sequence is
    // erased.
    if (std::find(list.begin(), list.end(), Ref<GR>(recognizer)) == list.end()) return {};
    return list;
}

}  // namespace uikit
