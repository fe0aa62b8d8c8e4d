// Layout anchors: an item (a view or a layout guide) and one of its attributes, which make
// NSLayoutConstraint objects. X-axis anchors relate to x-axis anchors, y-axis to y-axis, and
// dimensions to dimensions or constants. Made constraints are inactive until activated.
#pragma once

#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

// Named here only inside Ref types and selector signatures, so a forward declaration is enough;
// NSLayoutAnchor.cpp includes the full class before it builds one.
class NSLayoutConstraint;

// An anchor is a small value-like object: anchorFor fills in its item and attribute, and no method
// declared here changes them afterwards. Its methods produce constraints and leave the anchor as
// it was, so one anchor can be used for several.
class OBJC_EXPORT NSLayoutAnchor : public NSObject {
    OBJC_CLASS(NSLayoutAnchor, NSObject)
public:
    // Each selector carries its C++ signature, which lets objc::send check arguments and return a
    // typed Ref without a cast. The string is the runtime name: it has one colon per argument, and
    // the C++ name joins the parts with underscores. Signature, colons and the matching Impl
    // function must change together.
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSObject>()> item{"item"};
        static inline const objc::Sel<long()> attribute{"attribute"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*)> constraintEqualToAnchor{
            "constraintEqualToAnchor:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*)> constraintGreaterThanOrEqualToAnchor{
            "constraintGreaterThanOrEqualToAnchor:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*)> constraintLessThanOrEqualToAnchor{
            "constraintLessThanOrEqualToAnchor:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat)> constraintEqualToAnchor_constant{
            "constraintEqualToAnchor:constant:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat)>
            constraintGreaterThanOrEqualToAnchor_constant{"constraintGreaterThanOrEqualToAnchor:constant:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat)>
            constraintLessThanOrEqualToAnchor_constant{"constraintLessThanOrEqualToAnchor:constant:"};
        // Dimensions.
        static inline const objc::Sel<Ref<NSLayoutConstraint>(CGFloat)> constraintEqualToConstant{"constraintEqualToConstant:"};
        // Declared here with the rest, but implemented by NSLayoutDimension; the subclass inherits
        // this struct and registers the methods on itself.
        static inline const objc::Sel<Ref<NSLayoutConstraint>(CGFloat)> constraintGreaterThanOrEqualToConstant{
            "constraintGreaterThanOrEqualToConstant:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(CGFloat)> constraintLessThanOrEqualToConstant{
            "constraintLessThanOrEqualToConstant:"};
        // The CGFloat is a multiplier here, while in the `constant:` selectors with the same
        // signature it is an offset. The compiler cannot tell the two apart, so picking the wrong
        // selector still builds.
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat)> constraintEqualToAnchor_multiplier{
            "constraintEqualToAnchor:multiplier:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat)>
            constraintGreaterThanOrEqualToAnchor_multiplier{"constraintGreaterThanOrEqualToAnchor:multiplier:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat)>
            constraintLessThanOrEqualToAnchor_multiplier{"constraintLessThanOrEqualToAnchor:multiplier:"};
        // Takes the multiplier first and the constant second, in the order of the runtime name;
        // both are CGFloat, so swapped arguments compile too.
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat, CGFloat)>
            constraintEqualToAnchor_multiplier_constant{"constraintEqualToAnchor:multiplier:constant:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat, CGFloat)>
            constraintGreaterThanOrEqualToAnchor_multiplier_constant{
                "constraintGreaterThanOrEqualToAnchor:multiplier:constant:"};
        static inline const objc::Sel<Ref<NSLayoutConstraint>(NSLayoutAnchor*, CGFloat, CGFloat)>
            constraintLessThanOrEqualToAnchor_multiplier_constant{"constraintLessThanOrEqualToAnchor:multiplier:constant:"};
    };

    // `kind` should be the class of an anchor, since the new instance is cast to NSLayoutAnchor.
    // The item is not retained.
    static Ref<NSLayoutAnchor> anchorFor(Class kind, id item, long attribute);

    // `c` is an offset added to the other anchor, in the direction its coordinate grows: a left
    // edge equal to another at 20 with c = 8 lands at 28, and c = -8 puts it at 12.
    Ref<NSLayoutConstraint> constraintEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c = 0);
    Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c = 0);
    Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c = 0);

private:
    // Weak, so keeping an anchor does not keep its view or guide alive. Lock it and hold the
    // result for as long as the item is used.
    Weak<NSObject> item_;
    // Stays 0 until anchorFor sets it; 0 is also what is passed for the second attribute when a
    // constraint has no second anchor.
    long attribute_ = 0;
};

class OBJC_EXPORT NSLayoutXAxisAnchor : public NSLayoutAnchor {
    OBJC_CLASS(NSLayoutXAxisAnchor, NSLayoutAnchor)
};

class OBJC_EXPORT NSLayoutYAxisAnchor : public NSLayoutAnchor {
    OBJC_CLASS(NSLayoutYAxisAnchor, NSLayoutAnchor)
};

// Adds comparison with a constant and scaling by a multiplier, neither of which the axis anchors
// register.
class OBJC_EXPORT NSLayoutDimension : public NSLayoutAnchor {
    OBJC_CLASS(NSLayoutDimension, NSLayoutAnchor)
public:
    // No second anchor takes part, so the constraint depends on this dimension alone.
    Ref<NSLayoutConstraint> constraintEqualToConstant(CGFloat c);
    Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(CGFloat c);
    Ref<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat c);
    // `c` has no default on purpose of overload choice: two arguments select the inherited method,
    // three select this one. So (a, 2) means the other size plus 2, while (a, 2, 0) means twice
    // the other size. A default for `c` would make the two-argument call ambiguous. Declaring this
    // name hides the base method, which the using line brings back.
    Ref<NSLayoutConstraint> constraintEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat multiplier, CGFloat c);
    using NSLayoutAnchor::constraintEqualToAnchor;
};

// The anchors every layout item (view or guide) answers.
struct OBJC_EXPORT NSLayoutAnchorSels {
    // The return type ties each getter to an axis or to dimensions, and must match the anchor
    // class given to anchorOf when the getter is registered.
    static inline const objc::Sel<Ref<NSLayoutXAxisAnchor>()> leadingAnchor{"leadingAnchor"};
    static inline const objc::Sel<Ref<NSLayoutXAxisAnchor>()> trailingAnchor{"trailingAnchor"};
    static inline const objc::Sel<Ref<NSLayoutXAxisAnchor>()> leftAnchor{"leftAnchor"};
    static inline const objc::Sel<Ref<NSLayoutXAxisAnchor>()> rightAnchor{"rightAnchor"};
    static inline const objc::Sel<Ref<NSLayoutYAxisAnchor>()> topAnchor{"topAnchor"};
    static inline const objc::Sel<Ref<NSLayoutYAxisAnchor>()> bottomAnchor{"bottomAnchor"};
    static inline const objc::Sel<Ref<NSLayoutDimension>()> widthAnchor{"widthAnchor"};
    static inline const objc::Sel<Ref<NSLayoutDimension>()> heightAnchor{"heightAnchor"};
    static inline const objc::Sel<Ref<NSLayoutXAxisAnchor>()> centerXAnchor{"centerXAnchor"};
    static inline const objc::Sel<Ref<NSLayoutYAxisAnchor>()> centerYAnchor{"centerYAnchor"};
    // Unlike the getters above, the two baseline getters are registered only when
    // NSLayoutAnchorAddGetters is called with `baselines` true.
    static inline const objc::Sel<Ref<NSLayoutYAxisAnchor>()> firstBaselineAnchor{"firstBaselineAnchor"};
    static inline const objc::Sel<Ref<NSLayoutYAxisAnchor>()> lastBaselineAnchor{"lastBaselineAnchor"};
};

// Registers the anchor getters on a class whose instances are layout items.
OBJC_EXPORT void NSLayoutAnchorAddGetters(Class cls, bool baselines);
