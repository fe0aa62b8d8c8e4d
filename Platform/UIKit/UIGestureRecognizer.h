// Gesture recognisers: UIGestureRecognizer, UITapGestureRecognizer and UISwipeGestureRecognizer.
//
// A recogniser belongs to the view it was added to (addGestureRecognizer:). The window gives every
// touch, before its view, to the enabled recognisers of the touched view and of its ancestors (the
// view's own first, then outwards) that the delegate lets receive it
// (gestureRecognizer:shouldReceiveTouch:), through their touchesBegan/Moved/Ended/Cancelled:withEvent:
// messages. A recogniser moves through its states with setState:. Leaving the possible state asks
// the delegate (gestureRecognizerShouldBegin:), the recogniser's view and the touched view
// (gestureRecognizerShouldBegin: of UIView, YES by default; a control refuses a single-tap recogniser
// of another view); a refusal fails the recogniser. Each state change to began, changed, ended
// (recognised) or cancelled sends the actions of the targets (with the recogniser as argument when
// the method takes one). Once a recogniser that cancels touches in its view has begun or recognised,
// the touched view gets touchesCancelled:withEvent: once and no more touches of that sequence. When
// the touches end, recognisers still possible fail, and all are reset to possible (reset) — except a
// tap recogniser that waits for the further taps it requires.
//
// Tap: recognises when the touches end within 10 points of where they began, after
// numberOfTapsRequired taps each begun within 0.35 s of the previous tap's end.
// Swipe: recognises once the touch has moved at least 50 points in an allowed direction
// (right by default) while moving sideways at most half as far.
#pragma once

#include "Foundation/NSArray.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIGeometry.h"

class UIView;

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
        // Private: the view's door (sent by addGestureRecognizer:), and whether the recogniser keeps
        // its state after a touch sequence ends.
        static inline const objc::Sel<void(UIView*)> _setView{"_setView:"};
        static inline const objc::Sel<bool()> _waitsForNextTouchSequence{"_waitsForNextTouchSequence"};
    };

    long state() { return objc::send(this, sel::state); }
    void setState(long s) { objc::send(this, sel::setState, s); }
    UIView* view() { return objc::send(this, sel::view); }
    CGPoint locationInView(UIView* v) { return objc::send(this, sel::locationInView, v); }

    // The touch being tracked (the first of the sequence) and the view it touched; for subclasses.
    UITouch* trackedTouch() const { return touch_.get(); }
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
    bool enabled_ = true, cancelsTouchesInView_ = true;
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
