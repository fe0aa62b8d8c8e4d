// UIStackView: lays its arranged subviews out in a row (horizontal axis) or a column (vertical), with
// constraints of its own that the hierarchy's layout engine solves together with every other
// constraint (so an arranged view may also be sized or placed by constraints of the application).
// Adding an arranged view turns its translatesAutoresizingMaskIntoConstraints off. After any change
// the stack makes its constraints again at the next update pass; they are named as the platform names
// them ("UISV-canvas-connection", "UISV-spacing", "UISV-alignment", ...).
//
// Hidden arranged views take no part. Along the axis the first and last views meet the stack's edges,
// with `spacing` (or the custom spacing after a view) between neighbours, and the distribution:
//   fill                 the views' own sizes; the one that hugs least grows, the one that resists
//                        compression least shrinks (as the engine settles content priorities);
//   fillEqually          all views the same length;
//   fillProportionally   lengths in proportion to the intrinsic lengths (priority 999);
//   equalSpacing         gaps at least `spacing` and all equal (spacer guides "UISV-distributing");
//   equalCentering       gaps at least `spacing`, centres equally apart where they can be (999).
// Across the axis the alignment: fill (the full breadth), leading/top, center, trailing/bottom, or, in
// a row, firstBaseline / lastBaseline (baselines in line with the first view's); views that do not
// fill stay inside the stack, which hugs the broadest of them (priority 49), and a view with no size
// of its own across the axis takes none (priority 25). With layoutMarginsRelativeArrangement the
// arrangement keeps inside the layout margins. The stack has no intrinsic size of its own.
#pragma once

#include <vector>

#include "UIKit/UIView.h"

enum UIStackViewDistribution : long {
    UIStackViewDistributionFill = 0,
    UIStackViewDistributionFillEqually = 1,
    UIStackViewDistributionFillProportionally = 2,
    UIStackViewDistributionEqualSpacing = 3,
    UIStackViewDistributionEqualCentering = 4,
};
enum UIStackViewAlignment : long {
    UIStackViewAlignmentFill = 0,
    UIStackViewAlignmentLeading = 1,
    UIStackViewAlignmentTop = 1,
    UIStackViewAlignmentFirstBaseline = 2,
    UIStackViewAlignmentCenter = 3,
    UIStackViewAlignmentTrailing = 4,
    UIStackViewAlignmentBottom = 4,
    UIStackViewAlignmentLastBaseline = 5,
};
inline constexpr CGFloat UIStackViewSpacingUseDefault = 3.40282347e38;

class OBJC_EXPORT UIStackView : public UIView {
    OBJC_CLASS(UIStackView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<UIStackView>(NSArray*)> initWithArrangedSubviews{"initWithArrangedSubviews:"};
        static inline const objc::Sel<Ref<NSArray>()> arrangedSubviews{"arrangedSubviews"};
        static inline const objc::Sel<void(UIView*)> addArrangedSubview{"addArrangedSubview:"};
        static inline const objc::Sel<void(UIView*)> removeArrangedSubview{"removeArrangedSubview:"};
        static inline const objc::Sel<void(UIView*, unsigned long)> insertArrangedSubview_atIndex{"insertArrangedSubview:atIndex:"};
        static inline const objc::Sel<long()> axis{"axis"};
        static inline const objc::Sel<void(long)> setAxis{"setAxis:"};
        static inline const objc::Sel<long()> distribution{"distribution"};
        static inline const objc::Sel<void(long)> setDistribution{"setDistribution:"};
        static inline const objc::Sel<long()> alignment{"alignment"};
        static inline const objc::Sel<void(long)> setAlignment{"setAlignment:"};
        static inline const objc::Sel<CGFloat()> spacing{"spacing"};
        static inline const objc::Sel<void(CGFloat)> setSpacing{"setSpacing:"};
        static inline const objc::Sel<void(CGFloat, UIView*)> setCustomSpacing_afterView{"setCustomSpacing:afterView:"};
        static inline const objc::Sel<CGFloat(UIView*)> customSpacingAfterView{"customSpacingAfterView:"};
        static inline const objc::Sel<bool()> isLayoutMarginsRelativeArrangement{"isLayoutMarginsRelativeArrangement"};
        static inline const objc::Sel<void(bool)> setLayoutMarginsRelativeArrangement{"setLayoutMarginsRelativeArrangement:"};
        static inline const objc::Sel<bool()> isBaselineRelativeArrangement{"isBaselineRelativeArrangement"};
        static inline const objc::Sel<void(bool)> setBaselineRelativeArrangement{"setBaselineRelativeArrangement:"};
        static inline const objc::Sel<void(UIView*)> _arrangedSubviewDidChangeHidden{"_arrangedSubviewDidChangeHidden:"};
    };

    static Ref<UIStackView> make(const Ref<NSArray>& views) {
        return objc::ref_cast<UIStackView>(objc::init(UIStackView::alloc(), sel::initWithArrangedSubviews, views));
    }
    Ref<NSArray> arrangedSubviews() { return objc::send(this, sel::arrangedSubviews); }
    void addArrangedSubview(UIView* v) { objc::send(this, sel::addArrangedSubview, v); }
    void setAxis(long a) { objc::send(this, sel::setAxis, a); }
    void setDistribution(long d) { objc::send(this, sel::setDistribution, d); }
    void setAlignment(long a) { objc::send(this, sel::setAlignment, a); }
    void setSpacing(CGFloat s) { objc::send(this, sel::setSpacing, s); }

private:
    std::vector<Ref<UIView>> arranged_;
    Ref<NSArray> generated_;                  // the constraints of the current arrangement
    std::vector<Ref<UILayoutGuide>> spacers_;  // the guides between views of a spacing distribution
    std::vector<std::pair<Weak<UIView>, CGFloat>> customSpacing_;
    long axis_ = UILayoutConstraintAxisHorizontal, distribution_ = UIStackViewDistributionFill, alignment_ = UIStackViewAlignmentFill;
    CGFloat spacing_ = 0;
    bool marginsRelative_ = false, baselineRelative_ = false;
};
