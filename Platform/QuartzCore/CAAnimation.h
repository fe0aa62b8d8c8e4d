// Minimal animations: timing functions, basic property animations and groups, and transactions.
//
// An animation is a value object: addAnimation:forKey: stores a copy. Its timing: it starts at
// beginTime (seconds on CACurrentMediaTime's clock; 0 when added means "now"), runs for duration
// (0 means 0.25 s) times (repeatCount, at least 1), each repetition going back again when
// autoreverses. Before it starts and after it ends it affects the presentation only with the fill
// modes "backwards" / "forwards" ("both" for either).
#pragma once

#include <functional>
#include <type_traits>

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

// The duration of an animation whose duration is 0, and of a transaction's animations by default,
// in seconds.
constexpr double kCADefaultAnimationDuration = 0.25;

// A cubic Bezier timing curve from (0, 0) to (1, 1) with two control points.
class OBJC_EXPORT CAMediaTimingFunction : public NSObject {
    OBJC_CLASS(CAMediaTimingFunction, NSObject)
public:
    static Ref<CAMediaTimingFunction> functionWithName(NSString* name);  // linear for an unknown name
    static Ref<CAMediaTimingFunction> functionWithControlPoints(float x1, float y1, float x2, float y2);
    // The eased progress for a linear progress t in [0, 1].
    double evaluate(double t) const;

private:
    float c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

// The argument of a property's C++ setter face: an object type is taken by reference, so that a
// value made on the spot can be passed.
template <class T>
using CAPropertyArgument = std::conditional_t<std::is_pointer_v<T>, const objc::Ref<std::remove_pointer_t<T>>&, T>;
#define CA_ANIMATION_PROPERTY_FACES(T, get, Set) \
    T get() { return objc::send(this, sel::get); } \
    void set##Set(CAPropertyArgument<T> v) { objc::send(this, sel::set##Set, v); }

// The timing of every animation: X(type, getter, Setter).
#define CA_ANIMATION_PROPERTIES(X)                                     \
    X(double, duration, Duration)                                      \
    X(double, beginTime, BeginTime)                                    \
    X(double, timeOffset, TimeOffset)                                  \
    X(double, repeatCount, RepeatCount)                                \
    X(double, speed, Speed)                                            \
    X(bool, autoreverses, Autoreverses)                                \
    X(bool, isRemovedOnCompletion, RemovedOnCompletion)                \
    X(NSString*, fillMode, FillMode)       /* nil: "removed" */        \
    X(CAMediaTimingFunction*, timingFunction, TimingFunction) /* nil: linear */ \
    X(id, delegate, Delegate)              /* strong, as on the platform */

class OBJC_EXPORT CAAnimation : public NSObject {
    OBJC_CLASS(CAAnimation, NSObject)
public:
    struct sel : NSObject::sel {
        CA_ANIMATION_PROPERTIES(CA_PROPERTY_SELS)
        // Sent to the delegate when it responds.
        static inline const objc::Sel<void(CAAnimation*)> animationDidStart{"animationDidStart:"};
        static inline const objc::Sel<void(CAAnimation*, bool)> animationDidStop_finished{"animationDidStop:finished:"};
    };
    CA_ANIMATION_PROPERTIES(CA_ANIMATION_PROPERTY_FACES)
    static Ref<CAAnimation> animation();
    Ref<CAAnimation> copyAnimation() { return objc::ref_cast<CAAnimation>(copy()); }

    // The animation's local progress (0...1, eased) at time `now` for an animation that began at
    // `begin`; false when it has no effect then (outside its active time without a fill mode).
    bool progressAt(double now, double begin, double* progress) const;
    double effectiveDuration() const { return duration_ > 0 ? duration_ : kCADefaultAnimationDuration; }
    // The whole active time: repetitions and reversals included.
    double activeDuration() const;

private:
    double duration_ = 0, beginTime_ = 0, timeOffset_ = 0, repeatCount_ = 0, speed_ = 1;
    bool autoreverses_ = false, removedOnCompletion_ = true;
    Ref<NSString> fillMode_;
    Ref<CAMediaTimingFunction> timingFunction_;
    Ref<NSObject> delegate_;
};

#define CA_PROPERTY_ANIMATION_PROPERTIES(X) \
    X(NSString*, keyPath, KeyPath)          \
    X(bool, isAdditive, Additive)           \
    X(bool, isCumulative, Cumulative)

class OBJC_EXPORT CAPropertyAnimation : public CAAnimation {
    OBJC_CLASS(CAPropertyAnimation, CAAnimation)
public:
    struct sel : CAAnimation::sel {
        CA_PROPERTY_ANIMATION_PROPERTIES(CA_PROPERTY_SELS)
    };
    CA_PROPERTY_ANIMATION_PROPERTIES(CA_ANIMATION_PROPERTY_FACES)
    static Ref<CAPropertyAnimation> animationWithKeyPath(NSString* keyPath);

private:
    Ref<NSString> keyPath_;
    bool additive_ = false, cumulative_ = false;
};

// Interpolates between fromValue and toValue (or model value +/- byValue). Values: NSNumbers,
// NSValues of points, sizes, rectangles, affine and 3-D transforms, and CGColors.
#define CA_BASIC_ANIMATION_PROPERTIES(X) \
    X(id, fromValue, FromValue)          \
    X(id, toValue, ToValue)              \
    X(id, byValue, ByValue)

class OBJC_EXPORT CABasicAnimation : public CAPropertyAnimation {
    OBJC_CLASS(CABasicAnimation, CAPropertyAnimation)
public:
    struct sel : CAPropertyAnimation::sel {
        CA_BASIC_ANIMATION_PROPERTIES(CA_PROPERTY_SELS)
    };
    CA_BASIC_ANIMATION_PROPERTIES(CA_ANIMATION_PROPERTY_FACES)
    static Ref<CABasicAnimation> animationWithKeyPath(NSString* keyPath);

private:
    Ref<NSObject> fromValue_, toValue_, byValue_;
};

// Runs its animations on its own time line (their begin times are relative to the group's start).
class OBJC_EXPORT CAAnimationGroup : public CAAnimation {
    OBJC_CLASS(CAAnimationGroup, CAAnimation)
public:
    struct sel : CAAnimation::sel {
        CA_PROPERTY_SELS(NSArray*, animations, Animations)
    };
    CA_ANIMATION_PROPERTY_FACES(NSArray*, animations, Animations)
    static Ref<CAAnimationGroup> animation();

private:
    Ref<NSArray> animations_;
};

// Groups property changes. Transactions nest; the settings of the innermost apply (outside any
// transaction: actions enabled, kCADefaultAnimationDuration).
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
    static double animationDuration();  // kCADefaultAnimationDuration by default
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
