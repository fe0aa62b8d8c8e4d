// NSLayoutConstraint: `firstItem.firstAttribute relation multiplier * secondItem.secondAttribute +
// constant` at a priority. Items are views or layout guides (held weakly, as the view that holds an
// installed constraint usually is one of them). Activating installs the constraint on the nearest
// common ancestor of its items' views (raising NSGenericException when there is none); the layout
// engine of the hierarchy solves the active constraints at each layout pass. Changing the constant or
// the priority of an installed constraint re-solves at the next pass; the priority may move between
// required and optional at any time (the capture library lowers required constraints and restores them).
#pragma once

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "UIKit/UIGeometry.h"

class UIView;
namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

enum NSLayoutRelation : long {
    NSLayoutRelationLessThanOrEqual = -1,
    NSLayoutRelationEqual = 0,
    NSLayoutRelationGreaterThanOrEqual = 1,
};

enum NSLayoutAttribute : long {
    NSLayoutAttributeNotAnAttribute = 0,
    NSLayoutAttributeLeft = 1,
    NSLayoutAttributeRight = 2,
    NSLayoutAttributeTop = 3,
    NSLayoutAttributeBottom = 4,
    NSLayoutAttributeLeading = 5,
    NSLayoutAttributeTrailing = 6,
    NSLayoutAttributeWidth = 7,
    NSLayoutAttributeHeight = 8,
    NSLayoutAttributeCenterX = 9,
    NSLayoutAttributeCenterY = 10,
    NSLayoutAttributeLastBaseline = 11,
    NSLayoutAttributeBaseline = 11,
    NSLayoutAttributeFirstBaseline = 12,
    NSLayoutAttributeLeftMargin = 13,
    NSLayoutAttributeRightMargin = 14,
    NSLayoutAttributeTopMargin = 15,
    NSLayoutAttributeBottomMargin = 16,
    NSLayoutAttributeLeadingMargin = 17,
    NSLayoutAttributeTrailingMargin = 18,
    NSLayoutAttributeCenterXWithinMargins = 19,
    NSLayoutAttributeCenterYWithinMargins = 20,
};

class OBJC_EXPORT NSLayoutConstraint : public NSObject {
    OBJC_CLASS(NSLayoutConstraint, NSObject)
public:
    struct sel : NSObject::sel {
        // Class methods.
        static inline const objc::Sel<Ref<NSLayoutConstraint>(id, long, long, id, long, CGFloat, CGFloat)>
            constraintWithItem{"constraintWithItem:attribute:relatedBy:toItem:attribute:multiplier:constant:"};
        static inline const objc::Sel<void(NSArray*)> activateConstraints{"activateConstraints:"};
        static inline const objc::Sel<void(NSArray*)> deactivateConstraints{"deactivateConstraints:"};
        // Instance methods.
        static inline const objc::Sel<Ref<NSObject>()> firstItem{"firstItem"};
        static inline const objc::Sel<Ref<NSObject>()> secondItem{"secondItem"};
        static inline const objc::Sel<long()> firstAttribute{"firstAttribute"};
        static inline const objc::Sel<long()> secondAttribute{"secondAttribute"};
        static inline const objc::Sel<long()> relation{"relation"};
        static inline const objc::Sel<CGFloat()> multiplier{"multiplier"};
        static inline const objc::Sel<CGFloat()> constant{"constant"};
        static inline const objc::Sel<void(CGFloat)> setConstant{"setConstant:"};
        static inline const objc::Sel<float()> priority{"priority"};
        static inline const objc::Sel<void(float)> setPriority{"setPriority:"};
        static inline const objc::Sel<Ref<NSString>()> identifier{"identifier"};
        static inline const objc::Sel<void(NSString*)> setIdentifier{"setIdentifier:"};
        static inline const objc::Sel<bool()> isActive{"isActive"};
        static inline const objc::Sel<void(bool)> setActive{"setActive:"};
        static inline const objc::Sel<bool()> shouldBeArchived{"shouldBeArchived"};
    };

    static Ref<NSLayoutConstraint> constraintWithItem(id item1, long attr1, long relation, id item2, long attr2,
                                                      CGFloat multiplier, CGFloat constant);
    static void activateConstraints(NSArray* constraints);
    static void deactivateConstraints(NSArray* constraints);

    Ref<NSObject> firstItem() { return objc::send(this, sel::firstItem); }
    Ref<NSObject> secondItem() { return objc::send(this, sel::secondItem); }
    long firstAttribute() { return objc::send(this, sel::firstAttribute); }
    long secondAttribute() { return objc::send(this, sel::secondAttribute); }
    long relation() { return objc::send(this, sel::relation); }
    CGFloat multiplier() { return objc::send(this, sel::multiplier); }
    CGFloat constant() { return objc::send(this, sel::constant); }
    void setConstant(CGFloat c) { objc::send(this, sel::setConstant, c); }
    float priority() { return objc::send(this, sel::priority); }
    void setPriority(float p) { objc::send(this, sel::setPriority, p); }
    Ref<NSString> identifier() { return objc::send(this, sel::identifier); }
    void setIdentifier(NSString* s) { objc::send(this, sel::setIdentifier, s); }
    bool isActive() { return objc::send(this, sel::isActive); }
    void setActive(bool a) { objc::send(this, sel::setActive, a); }

    // Direct reads for the toolkit's layout code (no dispatch; nobody replaces these), and the
    // toolkit's door to the view the constraint is installed on.
    Ref<NSObject> firstItemValue() const { return first_.lock(); }
    Ref<NSObject> secondItemValue() const { return second_.lock(); }
    long firstAttributeValue() const { return firstAttr_; }
    long secondAttributeValue() const { return secondAttr_; }
    long relationValue() const { return relation_; }
    CGFloat multiplierValue() const { return multiplier_; }
    CGFloat constantValue() const { return constant_; }
    float priorityValue() const { return priority_; }
    Ref<UIView> containerValue(const uikit::Key&) const;
    void setContainer(UIView* view, const uikit::Key&);

private:
    // Stored values.
    Weak<NSObject> first_, second_;
    long firstAttr_ = 0, secondAttr_ = 0, relation_ = 0;
    CGFloat multiplier_ = 1, constant_ = 0;
    float priority_ = UILayoutPriorityRequired;
    Ref<NSString> identifier_;
    Weak<UIView> container_;  // the view it is installed on, while active
    bool implied_ = false;    // stands for a constraint the engine implies (active while the engine keeps it)
};
