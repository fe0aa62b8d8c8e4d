// UIStackView: lays its arranged subviews out in a row (horizontal axis) or a column (vertical).
//
// Hidden arranged views take no room. Along the axis each view gets its intrinsic length (a view
// without one keeps its frame's), with `spacing` (or the custom spacing after a view) between views,
// and the distribution settles the rest of the stack's length:
//   fill                 the view with the lowest content-hugging priority grows, or the one with the
//                        lowest compression resistance shrinks (the first such view in order);
//   fillEqually          all views the same length;
//   fillProportionally   lengths in proportion to the intrinsic lengths;
//   equalSpacing         intrinsic lengths, the rest shared equally between the gaps (at least spacing);
//   equalCentering       intrinsic lengths, centres equally apart (gaps at least spacing; when they
//                        cannot be, as equalSpacing).
// Across the axis the alignment: fill (the full breadth), leading/top, center, trailing/bottom, or, in
// a row, firstBaseline / lastBaseline (baselines in line, from the views' own baseline offsets).
// With layoutMarginsRelativeArrangement the arrangement keeps inside the layout margins. The stack's
// intrinsic size is what the arrangement needs: the intrinsic lengths and spacings along, the
// broadest view across (plus margins when relative to them).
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
    std::vector<std::pair<Weak<UIView>, CGFloat>> customSpacing_;
    long axis_ = UILayoutConstraintAxisHorizontal, distribution_ = UIStackViewDistributionFill, alignment_ = UIStackViewAlignmentFill;
    CGFloat spacing_ = 0;
    bool marginsRelative_ = false, baselineRelative_ = false;
};
