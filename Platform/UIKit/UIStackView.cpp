// UIStackView: the arrangement of its visible arranged subviews by distribution and alignment.
#include "UIKit/UIStackView.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"

namespace {

using S = UIStackView::sel;
using V = UIView::sel;
constexpr CGFloat kNoIntrinsicMetric = -1;

struct Item {
    UIView* view;
    CGSize size;  // intrinsic, else the frame's
    CGFloat along = 0;
};

}  // namespace

struct UIStackView::Impl {
    using SV = UIStackView;
    static bool horizontal(SV* self) { return self->axis_ == UILayoutConstraintAxisHorizontal; }
    static std::vector<Item> items(SV* self) {
        std::vector<Item> out;
        for (auto& v : self->arranged_) {
            if (v->isHidden()) continue;
            CGSize s = v->intrinsicContentSize(), f = v->frame().size;
            if (s.width == kNoIntrinsicMetric) s.width = f.width;
            if (s.height == kNoIntrinsicMetric) s.height = f.height;
            out.push_back({v.get(), s});
        }
        return out;
    }
    static CGFloat spacingAfter(SV* self, UIView* v) {
        for (auto& [view, value] : self->customSpacing_)
            if (view.lock() == v && value != UIStackViewSpacingUseDefault) return value;
        return self->spacing_;
    }
    static UIEdgeInsets margins(SV* self) { return self->marginsRelative_ ? self->layoutMargins() : UIEdgeInsetsZero; }

    static Ref<UIStackView> initWithArrangedSubviews(SV* self, NSArray* views) {
        Ref<UIView> me = objc::send(self, V::initWithFrame, CGRectZero);
        if (!me) return nullptr;
        if (views)
            for (UIView* v : views->of<UIView>()) objc::send(self, S::addArrangedSubview, v);
        return objc::ref_cast<UIStackView>(me);
    }
    static Ref<NSArray> arrangedSubviews(SV* self) {
        NSArray::Items list;
        for (auto& v : self->arranged_) list.emplace_back(v);
        return NSArray::arrayWithVector(std::move(list));
    }
    static void changed(SV* self) {
        self->invalidateIntrinsicContentSize();
        self->setNeedsLayout();
    }
    static void insertArrangedSubview_atIndex(SV* self, UIView* v, unsigned long index) {
        if (!v) return;
        auto it = std::find_if(self->arranged_.begin(), self->arranged_.end(), [&](const Ref<UIView>& x) { return x.get() == v; });
        if (it != self->arranged_.end()) self->arranged_.erase(it);
        index = std::min<unsigned long>(index, self->arranged_.size());
        self->arranged_.insert(self->arranged_.begin() + long(index), Ref(v));
        if (v->superview() != self) self->addSubview(v);
        changed(self);
    }
    static void addArrangedSubview(SV* self, UIView* v) {
        objc::send(self, S::insertArrangedSubview_atIndex, v, static_cast<unsigned long>(self->arranged_.size()));
    }
    // Stops arranging the view; it stays a subview (as on the platform).
    static void removeArrangedSubview(SV* self, UIView* v) {
        auto it = std::find_if(self->arranged_.begin(), self->arranged_.end(), [&](const Ref<UIView>& x) { return x.get() == v; });
        if (it == self->arranged_.end()) return;
        self->arranged_.erase(it);
        changed(self);
    }
    static void willRemoveSubview(SV* self, UIView* v) {
        objc::sendSuper(self, SV::class_(), V::willRemoveSubview, v);
        auto it = std::find_if(self->arranged_.begin(), self->arranged_.end(), [&](const Ref<UIView>& x) { return x.get() == v; });
        if (it != self->arranged_.end()) {
            self->arranged_.erase(it);
            changed(self);
        }
    }
    static void _arrangedSubviewDidChangeHidden(SV* self, UIView*) { changed(self); }
    template <class T, T SV::*Field>
    static T get(SV* self) {
        return self->*Field;
    }
    template <class T, T SV::*Field>
    static void set(SV* self, T v) {
        self->*Field = v;
        changed(self);
    }
    static void setCustomSpacing_afterView(SV* self, CGFloat value, UIView* v) {
        for (auto& entry : self->customSpacing_)
            if (entry.first.lock() == v) {
                entry.second = value;
                return changed(self);
            }
        self->customSpacing_.push_back({Weak<UIView>(v), value});
        changed(self);
    }
    static CGFloat customSpacingAfterView(SV* self, UIView* v) {
        for (auto& [view, value] : self->customSpacing_)
            if (view.lock() == v) return value;
        return UIStackViewSpacingUseDefault;
    }

    static CGSize intrinsicContentSize(SV* self) {
        std::vector<Item> list = items(self);
        UIEdgeInsets m = margins(self);
        bool h = horizontal(self);
        CGFloat along = 0, across = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            along += h ? list[i].size.width : list[i].size.height;
            across = std::max(across, h ? list[i].size.height : list[i].size.width);
            if (i + 1 < list.size()) along += spacingAfter(self, list[i].view);
        }
        return h ? CGSizeMake(along + m.left + m.right, across + m.top + m.bottom)
                 : CGSizeMake(across + m.left + m.right, along + m.top + m.bottom);
    }

    // Lengths along the axis, and the gaps after each view.
    static void distribute(SV* self, std::vector<Item>& list, std::vector<CGFloat>& gaps, CGFloat length) {
        bool h = horizontal(self);
        size_t n = list.size();
        gaps.assign(n, 0);
        CGFloat spacings = 0, natural = 0;
        for (size_t i = 0; i + 1 < n; ++i) spacings += gaps[i] = spacingAfter(self, list[i].view);
        for (auto& it : list) natural += it.along = h ? it.size.width : it.size.height;
        CGFloat room = length - spacings;
        long axis = h ? 0 : 1;
        auto fill = [&] {
            CGFloat extra = room - natural;
            if (extra > 0) {
                size_t pick = 0;
                for (size_t i = 1; i < n; ++i)
                    if (list[i].view->contentHuggingPriorityForAxis(axis) < list[pick].view->contentHuggingPriorityForAxis(axis)) pick = i;
                list[pick].along += extra;
            }
            while (extra < -1e-9) {
                size_t pick = n;
                for (size_t i = 0; i < n; ++i)
                    if (list[i].along > 0 &&
                        (pick == n || list[i].view->contentCompressionResistancePriorityForAxis(axis) <
                                          list[pick].view->contentCompressionResistancePriorityForAxis(axis)))
                        pick = i;
                if (pick == n) break;
                CGFloat take = std::min(list[pick].along, -extra);
                list[pick].along -= take;
                extra += take;
            }
        };
        switch (self->distribution_) {
            case UIStackViewDistributionFillEqually:
                for (auto& it : list) it.along = std::max<CGFloat>(0, room / n);
                break;
            case UIStackViewDistributionFillProportionally:
                for (auto& it : list) it.along = natural > 0 ? it.along * room / natural : room / n;
                break;
            case UIStackViewDistributionEqualSpacing:
            case UIStackViewDistributionEqualCentering:
                if (natural > room || n < 2) {
                    fill();
                    break;
                }
                if (self->distribution_ == UIStackViewDistributionEqualCentering) {
                    CGFloat step = (length - list.front().along / 2 - list.back().along / 2) / (n - 1);
                    bool ok = true;
                    for (size_t i = 0; i + 1 < n; ++i) {
                        CGFloat g = step - list[i].along / 2 - list[i + 1].along / 2;
                        ok &= g >= gaps[i] - 1e-9;
                    }
                    if (ok) {
                        for (size_t i = 0; i + 1 < n; ++i) gaps[i] = step - list[i].along / 2 - list[i + 1].along / 2;
                        break;
                    }
                }
                for (size_t i = 0; i + 1 < n; ++i) gaps[i] = (length - natural) / (n - 1);
                break;
            default: fill(); break;
        }
    }

    static void layoutSubviews(SV* self) {
        objc::sendSuper(self, SV::class_(), V::layoutSubviews);
        std::vector<Item> list = items(self);
        if (list.empty()) return;
        bool h = horizontal(self);
        CGRect box = UIEdgeInsetsInsetRect(self->bounds(), margins(self));
        CGFloat length = h ? box.size.width : box.size.height, breadth = h ? box.size.height : box.size.width;
        std::vector<CGFloat> gaps;
        distribute(self, list, gaps, length);
        // Baselines of a row: the lowest first baseline, or the lowest last baseline from the bottom.
        CGFloat firstBaseline = 0, lastBaseline = 0;
        for (auto& it : list) {
            firstBaseline = std::max<CGFloat>(firstBaseline, objc::send(it.view, V::_firstBaselineOffsetFromTop));
            lastBaseline = std::max<CGFloat>(lastBaseline, objc::send(it.view, V::_baselineOffsetFromBottom));
        }
        CGFloat pos = h ? box.origin.x : box.origin.y;
        for (size_t i = 0; i < list.size(); ++i) {
            Item& it = list[i];
            CGFloat natural = h ? it.size.height : it.size.width;
            CGFloat cross = 0, size = std::min(natural, breadth);
            switch (self->alignment_) {
                case UIStackViewAlignmentFill: size = breadth; break;
                case UIStackViewAlignmentCenter: cross = (breadth - size) / 2; break;
                case UIStackViewAlignmentTrailing: cross = breadth - size; break;
                case UIStackViewAlignmentFirstBaseline:
                    if (h) cross = firstBaseline - CGFloat(objc::send(it.view, V::_firstBaselineOffsetFromTop));
                    break;
                case UIStackViewAlignmentLastBaseline:
                    if (h) cross = breadth - size - (lastBaseline - CGFloat(objc::send(it.view, V::_baselineOffsetFromBottom)));
                    break;
                default: break;
            }
            CGFloat base = h ? box.origin.y : box.origin.x;
            it.view->setFrame(h ? CGRectMake(pos, base + cross, it.along, size) : CGRectMake(base + cross, pos, size, it.along));
            pos += it.along + gaps[i];
        }
    }
};

OBJC_IMPLEMENTATION(UIStackView) {
    using Impl = UIStackView::Impl;
    using SV = UIStackView;
    objc::methods(cls, {
        OBJC_METHOD(initWithArrangedSubviews),
        OBJC_METHOD(arrangedSubviews),
        OBJC_METHOD(addArrangedSubview),
        OBJC_METHOD(removeArrangedSubview),
        OBJC_METHOD(insertArrangedSubview_atIndex),
        objc::method<&Impl::willRemoveSubview>(V::willRemoveSubview),
        OBJC_METHOD(_arrangedSubviewDidChangeHidden),
        objc::method<&Impl::get<long, &SV::axis_>>(sel::axis),
        objc::method<&Impl::set<long, &SV::axis_>>(sel::setAxis),
        objc::method<&Impl::get<long, &SV::distribution_>>(sel::distribution),
        objc::method<&Impl::set<long, &SV::distribution_>>(sel::setDistribution),
        objc::method<&Impl::get<long, &SV::alignment_>>(sel::alignment),
        objc::method<&Impl::set<long, &SV::alignment_>>(sel::setAlignment),
        objc::method<&Impl::get<CGFloat, &SV::spacing_>>(sel::spacing),
        objc::method<&Impl::set<CGFloat, &SV::spacing_>>(sel::setSpacing),
        OBJC_METHOD(setCustomSpacing_afterView),
        OBJC_METHOD(customSpacingAfterView),
        objc::method<&Impl::get<bool, &SV::marginsRelative_>>(sel::isLayoutMarginsRelativeArrangement),
        objc::method<&Impl::set<bool, &SV::marginsRelative_>>(sel::setLayoutMarginsRelativeArrangement),
        objc::method<&Impl::get<bool, &SV::baselineRelative_>>(sel::isBaselineRelativeArrangement),
        objc::method<&Impl::set<bool, &SV::baselineRelative_>>(sel::setBaselineRelativeArrangement),
        objc::method<&Impl::intrinsicContentSize>(V::intrinsicContentSize),
        objc::method<&Impl::layoutSubviews>(V::layoutSubviews),
    });
}
