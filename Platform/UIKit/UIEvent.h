// UIEvent and UITouch: the minimal event model. A tap is a touch that begins and ends at one point;
// the window finds the view under it (hitTest:withEvent:) and sends the touch messages through the
// runtime (UIWindow sendEvent:). Views are held as plain objects here so that this header stays
// below the view classes; UIView's header gives the typed accessors.
#pragma once

#include "Foundation/NSDictionary.h"
#include "UIKit/UIGeometry.h"

enum UITouchPhase : long {
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

enum UIEventType : long { UIEventTypeTouches = 0, UIEventTypeMotion = 1, UIEventTypeRemoteControl = 2, UIEventTypePresses = 3 };

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UITouch : public NSObject {
    OBJC_CLASS(UITouch, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSObject>()> view{"view"};
        static inline const objc::Sel<Ref<NSObject>()> window{"window"};
        static inline const objc::Sel<long()> phase{"phase"};
        static inline const objc::Sel<unsigned long()> tapCount{"tapCount"};
        static inline const objc::Sel<double()> timestamp{"timestamp"};
        // The view argument may be nil (window coordinates).
        static inline const objc::Sel<CGPoint(id)> locationInView{"locationInView:"};
        static inline const objc::Sel<CGPoint(id)> previousLocationInView{"previousLocationInView:"};
    };

    CGPoint locationInView(id view) { return objc::send(this, sel::locationInView, view); }
    long phase() { return objc::send(this, sel::phase); }

    // Direct reads for the toolkit's own code (no dispatch), and the window's door: it sets the
    // touch up and moves it through its phases.
    Ref<NSObject> viewValue() const { return view_.lock(); }
    Ref<NSObject> windowValue() const { return window_.lock(); }
    long phaseValue() const { return phase_; }
    void setUp(NSObject* view, NSObject* window, CGPoint locationInWindow, const uikit::Key&) {
        view_ = view;
        window_ = window;
        locationInWindow_ = previousLocationInWindow_ = locationInWindow;
    }
    void setPhase(long phase, const uikit::Key&) { phase_ = phase; }
    void moveTo(CGPoint locationInWindow, const uikit::Key&) {
        previousLocationInWindow_ = locationInWindow_;
        locationInWindow_ = locationInWindow;
    }
    // Where the touch is and was, set together (a touch held back from its view is handed over as
    // it began, then moved to where it is).
    CGPoint locationInWindowValue() const { return locationInWindow_; }
    CGPoint previousLocationInWindowValue() const { return previousLocationInWindow_; }
    void setLocations(CGPoint now, CGPoint previous, const uikit::Key&) {
        locationInWindow_ = now;
        previousLocationInWindow_ = previous;
    }
    // The time of the touch's last change (seconds of the process clock; the window's touches move
    // at 60 changes a second).
    double timestampValue() const { return timestamp_; }
    void setTimestamp(double t, const uikit::Key&) { timestamp_ = t; }

private:
    // Stored values; the window sets them as the touch moves through its phases.
    Weak<NSObject> view_, window_;
    CGPoint locationInWindow_{}, previousLocationInWindow_{};
    long phase_ = UITouchPhaseBegan;
    unsigned long tapCount_ = 1;
    double timestamp_ = 0;
};

class OBJC_EXPORT UIEvent : public NSObject {
    OBJC_CLASS(UIEvent, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<long()> type{"type"};
        static inline const objc::Sel<long()> subtype{"subtype"};
        static inline const objc::Sel<double()> timestamp{"timestamp"};
        static inline const objc::Sel<Ref<NSSet>()> allTouches{"allTouches"};
        static inline const objc::Sel<Ref<NSSet>(id)> touchesForView{"touchesForView:"};
        static inline const objc::Sel<Ref<NSSet>(id)> touchesForWindow{"touchesForWindow:"};
    };

    Ref<NSSet> allTouches() { return objc::send(this, sel::allTouches); }

    // Direct reads for the toolkit's own code, and the window's door to the event's touches.
    const std::vector<Ref<UITouch>>& touchesValue() const { return touches_; }
    void addTouch(UITouch* touch, const uikit::Key&) { touches_.emplace_back(touch); }

private:
    long type_ = UIEventTypeTouches;
    double timestamp_ = 0;
    std::vector<Ref<UITouch>> touches_;
};
