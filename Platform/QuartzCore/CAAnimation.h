// Minimal animations: timing functions, basic property animations and groups, and transactions.
//
// An animation is a value object: addAnimation:forKey: stores a copy. Its timing: it starts at
// beginTime (seconds on CACurrentMediaTime's clock; 0 when added means "now"), runs for duration
// (0 means 0.25 s) times (repeatCount, at least 1), each repetition going back again when
// autoreverses. Before it starts and after it ends it affects the presentation only with the fill
// modes "backwards" / "forwards" ("both" for either).
#pragma once

#include <functional>

#include "QuartzCore/CALayer.h"

OBJC_EXPORT extern NSString* const kCAMediaTimingFunctionLinear;
OBJC_EXPORT extern NSString* const kCAMediaTimingFunctionEaseIn;
OBJC_EXPORT extern NSString* const kCAMediaTimingFunctionEaseOut;
OBJC_EXPORT extern NSString* const kCAMediaTimingFunctionEaseInEaseOut;
OBJC_EXPORT extern NSString* const kCAMediaTimingFunctionDefault;
OBJC_EXPORT extern NSString* const kCAFillModeForwards;
OBJC_EXPORT extern NSString* const kCAFillModeBackwards;
OBJC_EXPORT extern NSString* const kCAFillModeBoth;
OBJC_EXPORT extern NSString* const kCAFillModeRemoved;

// A cubic Bezier timing curve from (0, 0) to (1, 1) with two control points.
class OBJC_EXPORT CAMediaTimingFunction : public NSObject {
    OBJC_CLASS(CAMediaTimingFunction, NSObject)
public:
    static Ref<CAMediaTimingFunction> functionWithName(NSString* name);  // linear for an unknown name
    static Ref<CAMediaTimingFunction> functionWithControlPoints(float x1, float y1, float x2, float y2);
    // The eased progress for a linear progress t in [0, 1].
    double evaluate(double t) const;
    float c1x = 0, c1y = 0, c2x = 1, c2y = 1;
};

class OBJC_EXPORT CAAnimation : public NSObject {
    OBJC_CLASS(CAAnimation, NSObject)
public:
    struct sel : NSObject::sel {
        // Sent to the delegate when it responds.
        static inline const objc::Sel<void(CAAnimation*)> animationDidStart{"animationDidStart:"};
        static inline const objc::Sel<void(CAAnimation*, bool)> animationDidStop_finished{"animationDidStop:finished:"};
    };
    static Ref<CAAnimation> animation();
    Ref<CAAnimation> copyAnimation() { return objc::ref_cast<CAAnimation>(copy()); }

    double duration = 0, beginTime = 0, timeOffset = 0, repeatCount = 0, speed = 1;
    bool autoreverses = false, removedOnCompletion = true;
    Ref<NSString> fillMode;  // nil: "removed"
    Ref<CAMediaTimingFunction> timingFunction;  // nil: linear
    Ref<NSObject> delegate;  // strong, as on the platform

    // The animation's local progress (0...1, eased) at time `now` for an animation that began at
    // `begin`; false when it has no effect then (outside its active time without a fill mode).
    bool progressAt(double now, double begin, double* progress) const;
    double effectiveDuration() const { return duration > 0 ? duration : 0.25; }
    // The whole active time: repetitions and reversals included.
    double activeDuration() const;
    // Copies the timing fields (the copy's C++ part).
    virtual void copyFieldsTo(CAAnimation* other) const;
};

class OBJC_EXPORT CAPropertyAnimation : public CAAnimation {
    OBJC_CLASS(CAPropertyAnimation, CAAnimation)
public:
    static Ref<CAPropertyAnimation> animationWithKeyPath(NSString* keyPath);
    Ref<NSString> keyPath;
    bool additive = false, cumulative = false;
    void copyFieldsTo(CAAnimation* other) const override;
};

// Interpolates between fromValue and toValue (or model value +/- byValue). Values: NSNumbers,
// NSValues of points, sizes, rectangles, affine and 3-D transforms, and CGColors.
class OBJC_EXPORT CABasicAnimation : public CAPropertyAnimation {
    OBJC_CLASS(CABasicAnimation, CAPropertyAnimation)
public:
    static Ref<CABasicAnimation> animationWithKeyPath(NSString* keyPath);
    Ref<NSObject> fromValue, toValue, byValue;
    void copyFieldsTo(CAAnimation* other) const override;
};

// Runs its animations on its own time line (their begin times are relative to the group's start).
class OBJC_EXPORT CAAnimationGroup : public CAAnimation {
    OBJC_CLASS(CAAnimationGroup, CAAnimation)
public:
    static Ref<CAAnimationGroup> animation();
    Ref<NSArray> animations;
    void copyFieldsTo(CAAnimation* other) const override;
};

// Groups property changes. Transactions nest; the settings of the innermost apply (outside any
// transaction: actions enabled, 0.25 s).
class OBJC_EXPORT CATransaction : public NSObject {
    OBJC_CLASS(CATransaction, NSObject)
public:
    static void begin();
    // Ends the innermost transaction. Its completion block runs on the main queue once the
    // animations added during the transaction have ended (at once, on the next pump, without any).
    static void commit();
    static void flush();
    static bool disableActions();
    static void setDisableActions(bool v);
    static double animationDuration();  // 0.25 by default
    static void setAnimationDuration(double d);
    static Ref<CAMediaTimingFunction> animationTimingFunction();
    static void setAnimationTimingFunction(CAMediaTimingFunction* f);
    static void setCompletionBlock(std::function<void()> block);
    // Called by addAnimation:forKey: so the innermost transaction knows when its animations end.
    static void noteAnimationEnd(double endTime);
};

// Interpolation of animatable values (exposed for tests). Numbers, structures (member by member;
// transforms too, without decomposition) and colours (RGBA; a nil colour is the other one made
// transparent) mix; anything else switches from `from` to `to` half-way.
OBJC_EXPORT Ref<NSObject> CAInterpolateValues(id from, id to, double t);
// from + by (numbers and structures member-wise; transforms concatenated).
OBJC_EXPORT Ref<NSObject> CAAddValues(id from, id by);
