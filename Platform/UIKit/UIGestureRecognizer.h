// Gesture recognisers: UIGestureRecognizer, and the tap, swipe, pan and screen-edge pan recognisers.
//
// A recogniser belongs to the view it was added to (addGestureRecognizer:). The window gives every
// touch, before its view, to the enabled recognisers of the touched view and of its ancestors (the
// view's own first, then outwards) that the delegate lets receive it
// (gestureRecognizer:shouldReceiveTouch:) and that no other touch holds (a recogniser follows one
// touch at a time: a second finger's touch passes it by), through their
// touchesBegan/Moved/Ended/Cancelled:withEvent: messages. A recogniser moves through its states with
// setState:. Leaving the possible state asks the delegate (gestureRecognizerShouldBegin:), the
// recogniser's view and the touched view (gestureRecognizerShouldBegin: of UIView, YES by default; a
// control refuses a single-tap recogniser of another view); a refusal fails the recogniser. Each state
// change to began, changed, ended (recognised) or cancelled sends the actions of the targets (with the
// recogniser as argument when the method takes one). Once one recogniser of a touch has begun or
// recognised, the others of that touch still possible fail, unless either delegate lets the two
// recognise together (gestureRecognizer:shouldRecognizeSimultaneouslyWithGestureRecognizer:); since
// the touched view's recognisers hear each change first, the innermost gesture that can begin wins.
//
// What the touched view gets: once a recogniser that cancels touches in its view has begun or
// recognised, touchesCancelled:withEvent: (when it had begun) and no more touches of that sequence.
// While a recogniser that delaysTouchesBegan is still possible, the touch's beginning is held back
// from the view: when every such recogniser has failed (or the touch ends first) the view gets it as
// it began, then its moves; when one recognises, the view gets nothing. A scroll view's pan holds its
// content's touches at most kContentTouchDelay (0.15 s), as delaysContentTouches says. When the
// touches end, recognisers still possible fail, and all are reset to possible (reset), except a tap
// recogniser that waits for the further taps it requires.
//
// Tap: recognises when the touches end within 10 points of where they began, after
// numberOfTapsRequired taps each begun within 0.35 s of the previous tap's end.
// Swipe: recognises once the touch has moved at least 50 points in an allowed direction
// (right by default) while moving sideways at most half as far.
// Pan: begins once the touch has moved 10 points from where it began, then changes with every move
// and ends with the touch (fails when the touch ends before). translationInView: is the way from the
// start (setTranslation:inView: moves the start), velocityInView: the last move's speed (points a
// second, from the touches' timestamps; none when the finger stayed still for 0.05 s before it lifted).
// Screen-edge pan: a pan whose touch began within 20 points of one of its edges of the window (edges,
// a UIRectEdge set) and moves away from it more than along it; any other first move fails it.
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIView.h"

enum UIGestureRecognizerState : long {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

enum UISwipeGestureRecognizerDirection : unsigned long {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class OBJC_EXPORT UIGestureRecognizer : public NSObject {
    OBJC_CLASS(UIGestureRecognizer, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<UIGestureRecognizer>(id, SEL)> initWithTarget_action{"initWithTarget:action:"};
        static inline const objc::Sel<void(id, SEL)> addTarget_action{"addTarget:action:"};
        static inline const objc::Sel<void(id, SEL)> removeTarget_action{"removeTarget:action:"};
        static inline const objc::Sel<long()> state{"state"};
        static inline const objc::Sel<void(long)> setState{"setState:"};
        static inline const objc::Sel<bool()> isEnabled{"isEnabled"};
        static inline const objc::Sel<void(bool)> setEnabled{"setEnabled:"};
        static inline const objc::Sel<UIView*()> view{"view"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<bool()> cancelsTouchesInView{"cancelsTouchesInView"};
        static inline const objc::Sel<void(bool)> setCancelsTouchesInView{"setCancelsTouchesInView:"};
        static inline const objc::Sel<bool()> delaysTouchesBegan{"delaysTouchesBegan"};
        static inline const objc::Sel<void(bool)> setDelaysTouchesBegan{"setDelaysTouchesBegan:"};
        static inline const objc::Sel<CGPoint(UIView*)> locationInView{"locationInView:"};
        static inline const objc::Sel<unsigned long()> numberOfTouches{"numberOfTouches"};
        static inline const objc::Sel<void()> reset{"reset"};
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesBegan_withEvent{"touchesBegan:withEvent:"};
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesMoved_withEvent{"touchesMoved:withEvent:"};
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesEnded_withEvent{"touchesEnded:withEvent:"};
        static inline const objc::Sel<void(NSSet*, UIEvent*)> touchesCancelled_withEvent{"touchesCancelled:withEvent:"};
        // Asked of the delegate and of views (UIView answers YES).
        static inline const objc::Sel<bool(UIGestureRecognizer*)> gestureRecognizerShouldBegin{"gestureRecognizerShouldBegin:"};
        // The delegate's.
        static inline const objc::Sel<bool(UIGestureRecognizer*, UITouch*)> gestureRecognizer_shouldReceiveTouch{
            "gestureRecognizer:shouldReceiveTouch:"};
        static inline const objc::Sel<bool(UIGestureRecognizer*, UIGestureRecognizer*)>
            gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer{
                "gestureRecognizer:shouldRecognizeSimultaneouslyWithGestureRecognizer:"};
        // Private: the view's door (sent by addGestureRecognizer:), and whether the recogniser keeps
        // its state after a touch sequence ends.
        static inline const objc::Sel<void(UIView*)> _setView{"_setView:"};
        static inline const objc::Sel<bool()> _waitsForNextTouchSequence{"_waitsForNextTouchSequence"};
        // Private: how long a held touch beginning waits at most (seconds; 0: until the recogniser fails).
        static inline const objc::Sel<double()> _touchDelayLimit{"_touchDelayLimit"};
        // Private: whether the recogniser takes a downward drag from the scroll views inside its view
        // that rest at their top (a sheet's swipe to dismiss; NO for others).
        static inline const objc::Sel<bool()> _takesDownwardDragsAtTop{"_takesDownwardDragsAtTop"};
    };

    long state() { return objc::send(this, sel::state); }
    void setState(long s) { objc::send(this, sel::setState, s); }
    UIView* view() { return objc::send(this, sel::view); }
    CGPoint locationInView(UIView* v) { return objc::send(this, sel::locationInView, v); }

    // The touch being tracked (the first of the sequence) and the view it touched; for subclasses.
    UITouch* trackedTouch() const { return touch_.get(); }
    UIView* touchedViewValue() const;  // borrowed: the window holds the touched view through the touch
    void setTrackedTouch(UITouch* touch, UIView* touchedView, const uikit::Key&);

private:
    struct Target {
        Weak<NSObject> target;
        SEL action = nullptr;
    };
    std::vector<Target> targets_;
    Weak<UIView> view_;
    Weak<NSObject> delegate_;
    Ref<UITouch> touch_;
    Weak<UIView> touchedView_;
    long state_ = UIGestureRecognizerStatePossible;
    bool enabled_ = true, cancelsTouchesInView_ = true, delaysTouchesBegan_ = false;
};

class OBJC_EXPORT UITapGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UITapGestureRecognizer, UIGestureRecognizer)
public:
    struct sel : UIGestureRecognizer::sel {
        static inline const objc::Sel<unsigned long()> numberOfTapsRequired{"numberOfTapsRequired"};
        static inline const objc::Sel<void(unsigned long)> setNumberOfTapsRequired{"setNumberOfTapsRequired:"};
        static inline const objc::Sel<unsigned long()> numberOfTouchesRequired{"numberOfTouchesRequired"};
        static inline const objc::Sel<void(unsigned long)> setNumberOfTouchesRequired{"setNumberOfTouchesRequired:"};
    };
    unsigned long numberOfTapsRequired() { return objc::send(this, sel::numberOfTapsRequired); }

private:
    unsigned long taps_ = 1, touches_ = 1, tapsSoFar_ = 0;
    double lastTapEnd_ = 0;
    CGPoint start_{};
};

class OBJC_EXPORT UISwipeGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UISwipeGestureRecognizer, UIGestureRecognizer)
public:
    struct sel : UIGestureRecognizer::sel {
        static inline const objc::Sel<unsigned long()> direction{"direction"};
        static inline const objc::Sel<void(unsigned long)> setDirection{"setDirection:"};
        static inline const objc::Sel<unsigned long()> numberOfTouchesRequired{"numberOfTouchesRequired"};
        static inline const objc::Sel<void(unsigned long)> setNumberOfTouchesRequired{"setNumberOfTouchesRequired:"};
    };

private:
    unsigned long direction_ = UISwipeGestureRecognizerDirectionRight, touches_ = 1;
    CGPoint start_{};
};

class OBJC_EXPORT UIPanGestureRecognizer : public UIGestureRecognizer {
    OBJC_CLASS(UIPanGestureRecognizer, UIGestureRecognizer)
public:
    struct sel : UIGestureRecognizer::sel {
        static inline const objc::Sel<CGPoint(UIView*)> translationInView{"translationInView:"};
        static inline const objc::Sel<void(CGPoint, UIView*)> setTranslation_inView{"setTranslation:inView:"};
        static inline const objc::Sel<CGPoint(UIView*)> velocityInView{"velocityInView:"};
        static inline const objc::Sel<unsigned long()> minimumNumberOfTouches{"minimumNumberOfTouches"};
        static inline const objc::Sel<void(unsigned long)> setMinimumNumberOfTouches{"setMinimumNumberOfTouches:"};
        static inline const objc::Sel<unsigned long()> maximumNumberOfTouches{"maximumNumberOfTouches"};
        static inline const objc::Sel<void(unsigned long)> setMaximumNumberOfTouches{"setMaximumNumberOfTouches:"};
        // Private: whether the way moved so far (window points, from the start) may begin the pan
        // (YES for a pan; a screen-edge pan wants it away from its edge).
        static inline const objc::Sel<bool(CGPoint)> _mayBeginWithTranslation{"_mayBeginWithTranslation:"};
    };
    CGPoint translationInView(UIView* v) { return objc::send(this, sel::translationInView, v); }
    CGPoint velocityInView(UIView* v) { return objc::send(this, sel::velocityInView, v); }

    // The touch's way from the start (window points), the start (window points) and the velocity
    // (window points a second), without dispatch; for the toolkit's own pans.
    CGPoint translationValue() const;
    CGPoint startValue() const { return start_; }
    CGPoint velocityValue() const { return velocity_; }

private:
    CGPoint start_{}, last_{};
    CGPoint velocity_{};
    double lastTime_ = 0;
    unsigned long minimumTouches_ = 1, maximumTouches_ = ~0ul;
};

class OBJC_EXPORT UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
    OBJC_CLASS(UIScreenEdgePanGestureRecognizer, UIPanGestureRecognizer)
public:
    struct sel : UIPanGestureRecognizer::sel {
        static inline const objc::Sel<unsigned long()> edges{"edges"};  // UIRectEdge
        static inline const objc::Sel<void(unsigned long)> setEdges{"setEdges:"};
    };

private:
    unsigned long edges_ = 0;
    unsigned long startEdges_ = 0;  // the edges, of those asked for, that the touch began near
};
