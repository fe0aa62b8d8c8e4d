// UIStackView: the arrangement of its visible arranged subviews by distribution and alignment, as
// constraints of its own (named "UISV-...") that it makes again at the update pass after any change.
#include "UIKit/UIStackView.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UILayoutGuide.h"

namespace {


// Priorities of the arrangement's constraints below required: the equal gaps or proportions of a
// distribution give way to the views' own required sizes; the stack hugs its widest view across the
// axis, and a view with no size of its own across the axis takes none.
constexpr float kDistributionPriority = 999;
// The pull toward zero breadth meets the required bounds of the views: with views 30 and 50 points
// broad, the stack cannot go under 50, so it settles there.
constexpr float kCanvasFitPriority = 49;
// Lower than the canvas fit and than the usual hugging and compression priorities, so it decides a
// size only when nothing else does.
constexpr float kAmbiguitySuppressionPriority = 25;

// The attributes of one axis: the near edge, the far edge, the size and the centre.
struct AxisAttributes {
    // A gap reads as next.lead = previous.trail + gap, so constants are positive on either axis
    // and the arranging code needs no case for the direction.
    long lead, trail, size, center;
};
constexpr AxisAttributes kHorizontal{NSLayoutAttributeLeading, NSLayoutAttributeTrailing, NSLayoutAttributeWidth,
                                     NSLayoutAttributeCenterX};
constexpr AxisAttributes kVertical{NSLayoutAttributeTop, NSLayoutAttributeBottom, NSLayoutAttributeHeight,
                                   NSLayoutAttributeCenterY};
// Only the edges and the centre are read from the two margin tables; sizes come from the plain
// tables, so the size entries here just repeat theirs.
constexpr AxisAttributes kHorizontalMargins{NSLayoutAttributeLeadingMargin, NSLayoutAttributeTrailingMargin,
                                            NSLayoutAttributeWidth, NSLayoutAttributeCenterXWithinMargins};
constexpr AxisAttributes kVerticalMargins{NSLayoutAttributeTopMargin, NSLayoutAttributeBottomMargin,
                                          NSLayoutAttributeHeight, NSLayoutAttributeCenterYWithinMargins};

// Collects the constraints of one arrangement, each named the way the platform names its own.
struct Builder {
    // Borrowed: rebuild holds the array for as long as the builder is used.
    NSMutableArray* out;
    // Reads as a.aa (relation) b.ba * multiplier + constant. A null b with
    // NSLayoutAttributeNotAnAttribute makes a plain size. The constraint is only collected here;
    // rebuild activates the whole set at once.
    void add(id a, long aa, long relation, id b, long ba, CGFloat multiplier, CGFloat constant, float priority,
             const char* name) {
        Ref<NSLayoutConstraint> c = NSLayoutConstraint::constraintWithItem(a, aa, relation, b, ba, multiplier, constant);
        // A new constraint is required already, so only weaker priorities are written, and that
        // happens while it is still inactive.
        if (priority < UILayoutPriorityRequired) c->setPriority(priority);
        Ref<NSString> identifier = NSStr(name);
        c->setIdentifier(identifier);
        out->addObject(c);
    }
    void equal(id a, long aa, id b, long ba, CGFloat constant, const char* name, float priority = UILayoutPriorityRequired) {
        add(a, aa, NSLayoutRelationEqual, b, ba, 1, constant, priority, name);
    }
};

}  // namespace

struct UIStackView::Impl {
    using SV = UIStackView;
    static bool horizontal(SV* self) { return self->axis_ == UILayoutConstraintAxisHorizontal; }
    // Keeps the arranged order, not the subview order. The pointers are borrowed from arranged_,
    // so the list is good only while that vector stays as it is.
    static std::vector<UIView*> shown(SV* self) {
        std::vector<UIView*> out;
        for (auto& v : self->arranged_)
            if (!v->isHidden()) out.push_back(v.get());
        return out;
    }
    // With spacing 8 and a custom 20 after A, the gap A-B is 20 and the gap B-C is 8. An entry
    // holding UIStackViewSpacingUseDefault counts as no entry.
    static CGFloat spacingAfter(SV* self, UIView* v) {
        for (auto& [view, value] : self->customSpacing_)
            if (view.lock() == v && value != UIStackViewSpacingUseDefault) return value;
        return self->spacing_;
    }
    // A view with no length of its own on an axis answers a negative one (-1), which the
    // proportional distribution tests for.
    static CGFloat naturalLength(UIView* v, bool h) {
        CGSize s = v->intrinsicContentSize();
        return h ? s.width : s.height;
    }

    static Ref<UIStackView> initWithArrangedSubviews(SV* self, NSArray* views) {
        Ref<UIView> me = objc::send(self, UIView::sel::initWithFrame, CGRectZero);
        if (!me) return nullptr;
        // The views go in through the same message the application uses, in array order; a null
        // array leaves the stack empty.
        if (views)
            for (UIView* v : views->of<UIView>()) objc::send(self, UIStackView::sel::addArrangedSubview, v);
        return objc::ref_cast<UIStackView>(me);
    }
    // A new array at each call, hidden views included, so later changes to the stack do not show
    // in one handed out before.
    static Ref<NSArray> arrangedSubviews(SV* self) {
        NSArray::Items list;
        for (auto& v : self->arranged_) list.emplace_back(v);
        return NSArray::arrayWithVector(std::move(list));
    }
    // The arrangement is constraints: any change makes them again at the next update pass.
    static void changed(SV* self) {
        // This only marks the stack, so several changes before the next pass cost one rebuild.
        self->setNeedsUpdateConstraints();
        self->setNeedsLayout();
    }
    static void insertArrangedSubview_atIndex(SV* self, UIView* v, unsigned long index) {
        if (!v) return;
        // Inserting a view that is already arranged moves it. The index counts after the removal:
        // in [A, B, C], A at index 2 gives [B, C, A], and a larger index is cut to the end.
        auto it = std::find_if(self->arranged_.begin(), self->arranged_.end(), [&](const Ref<UIView>& x) { return x.get() == v; });
        if (it != self->arranged_.end()) self->arranged_.erase(it);
        index = std::min<unsigned long>(index, self->arranged_.size());
        self->arranged_.insert(self->arranged_.begin() + long(index), Ref(v));
        // The stack places its arranged views with constraints of its own.
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        // A view that is already a subview keeps its place in the subview order, so moving it in
        // the arrangement does not change what is drawn on top.
        if (v->superview() != self) self->addSubview(v);
        changed(self);
    }
    static void addArrangedSubview(SV* self, UIView* v) {
        // For a view already arranged this index is one too many once the view is taken out, and
        // the limit in insertArrangedSubview_atIndex brings it back: adding A to [A, B] gives [B,
        // A].
        objc::send(self, UIStackView::sel::insertArrangedSubview_atIndex, v, static_cast<unsigned long>(self->arranged_.size()));
    }
    // Stops arranging the view; it stays a subview (as on the platform).
    static void removeArrangedSubview(SV* self, UIView* v) {
        auto it = std::find_if(self->arranged_.begin(), self->arranged_.end(), [&](const Ref<UIView>& x) { return x.get() == v; });
        if (it == self->arranged_.end()) return;
        self->arranged_.erase(it);
        changed(self);
    }
    // Leaving the hierarchy also ends the arranging; otherwise the next rebuild would constrain a
    // view that is no longer inside the stack.
    static void willRemoveSubview(SV* self, UIView* v) {
        objc::sendSuper(self, SV::class_(), UIView::sel::willRemoveSubview, v);
        auto it = std::find_if(self->arranged_.begin(), self->arranged_.end(), [&](const Ref<UIView>& x) { return x.get() == v; });
        if (it != self->arranged_.end()) {
            self->arranged_.erase(it);
            changed(self);
        }
    }
    // Which view changed does not matter, since rebuild reads the hidden state of all arranged
    // views again.
    static void _arrangedSubviewDidChangeHidden(SV* self, UIView*) { changed(self); }
    // One body serves the plain properties: the member pointer picks the field, and each use is
    // registered below under its own selector.
    template <class T, T SV::*Field>
    static T get(SV* self) {
        return self->*Field;
    }
    // Asks for a rebuild even when the value is the same as before.
    template <class T, T SV::*Field>
    static void set(SV* self, T v) {
        self->*Field = v;
        changed(self);
    }
    // Keeps one entry per view, changed in place when found. The view is held weakly, so a spacing
    // does not keep it alive, and it need not be arranged yet.
    static void setCustomSpacing_afterView(SV* self, CGFloat value, UIView* v) {
        for (auto& entry : self->customSpacing_)
            if (entry.first.lock() == v) {
                entry.second = value;
                return changed(self);
            }
        self->customSpacing_.push_back({Weak<UIView>(v), value});
        changed(self);
    }
    // Answers the custom value, not the gap in effect: with spacing 8 and no entry the answer is
    // UIStackViewSpacingUseDefault, not 8.
    static CGFloat customSpacingAfterView(SV* self, UIView* v) {
        for (auto& [view, value] : self->customSpacing_)
            if (view.lock() == v) return value;
        return UIStackViewSpacingUseDefault;
    }

    static void updateConstraints(SV* self) {
        objc::sendSuper(self, SV::class_(), UIView::sel::updateConstraints);
        rebuild(self);
    }

    // Replaces the constraints and spacer guides of the last arrangement with the current one's.
    static void rebuild(SV* self) {
        // Constraints go before the guides because some of them are tied to those guides. There is
        // no set to take down before the first pass.
        if (self->generated_) NSLayoutConstraint::deactivateConstraints(self->generated_);
        for (auto& g : self->spacers_) self->removeLayoutGuide(g);
        self->spacers_.clear();
        Ref<NSMutableArray> out = NSMutableArray::array();
        Builder b{out.get()};
        std::vector<UIView*> list = shown(self);
        bool h = horizontal(self);
        const AxisAttributes& along = h ? kHorizontal : kVertical;
        const AxisAttributes& across = h ? kVertical : kHorizontal;
        // Only the stack's side of a constraint moves to the margins; the arranged views are
        // always held by their own edges.
        const AxisAttributes& edgeAlong = self->marginsRelative_ ? (h ? kHorizontalMargins : kVerticalMargins) : along;
        const AxisAttributes& edgeAcross = self->marginsRelative_ ? (h ? kVerticalMargins : kHorizontalMargins) : across;
        // With no visible view the new set is empty, which still clears the last arrangement;
        // front() and back() need at least one view.
        if (!list.empty()) {
            // A single visible view is both first and last, so it is tied to both ends and takes
            // the whole length.
            b.equal(list.front(), along.lead, self, edgeAlong.lead, 0, "UISV-canvas-connection");
            b.equal(list.back(), along.trail, self, edgeAlong.trail, 0, "UISV-canvas-connection");
            arrangeAlong(self, b, list, along);
            for (UIView* v : list) alignAcross(self, b, v, list.front(), across, edgeAcross);
            // Fill ties both cross edges of each view to the stack, so its breadth follows from
            // theirs; the other alignments leave it open above the broadest view.
            if (self->alignment_ != UIStackViewAlignmentFill)
                b.add(self, across.size, NSLayoutRelationEqual, nullptr, NSLayoutAttributeNotAnAttribute, 1, 0,
                      kCanvasFitPriority, "UISV-canvas-fit");
        }
        // Kept so that the next rebuild takes down exactly this set and leaves the application's
        // constraints alone.
        self->generated_ = out;
        NSLayoutConstraint::activateConstraints(out);
    }

    // Along the axis: the gaps between neighbours, and the sizes the distribution ties together.
    static void arrangeAlong(SV* self, Builder& b, const std::vector<UIView*>& list, const AxisAttributes& along) {
        long d = self->distribution_;
        // These two distributions turn the spacing into a minimum and leave the true gap to the
        // guides.
        bool spaced = d == UIStackViewDistributionEqualSpacing || d == UIStackViewDistributionEqualCentering;
        UILayoutGuide* firstSpacer = nullptr;
        // One gap for each pair of neighbours: three views make two gaps, a single view none.
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            UIView *a = list[i], *c = list[i + 1];
            CGFloat gap = spacingAfter(self, a);
            b.add(c, along.lead, spaced ? NSLayoutRelationGreaterThanOrEqual : NSLayoutRelationEqual, a, along.trail, 1, gap,
                  UILayoutPriorityRequired, "UISV-spacing");
            if (!spaced) continue;
            // A guide from edge to edge (or centre to centre); the guides are equal.
            Ref<UILayoutGuide> g = objc::ref_cast<UILayoutGuide>(UILayoutGuide::alloc()->init());
            Ref<NSString> identifier = "UISV-distributing"_ns;
            g->setIdentifier(identifier);
            // The guide must belong to the stack before constraints on it are activated, and
            // spacers_ keeps it for removal at the next rebuild.
            self->addLayoutGuide(g);
            self->spacers_.push_back(g);
            bool centering = d == UIStackViewDistributionEqualCentering;
            // Equal spacing: views of 50, 60 and 70 in 300 points leave 120, so both guides are
            // 60. Equal centring: views of 40, 40 and 80 in 300 have centres at 20, 140 and 260,
            // so both guides are 120 while the gaps are 80 and 60.
            b.equal(g.get(), along.lead, a, centering ? along.center : along.trail, 0, "UISV-distributing-edge");
            b.equal(g.get(), along.trail, c, centering ? along.center : along.lead, 0, "UISV-distributing-edge");
            // Each later guide is tied to the first. Equal centres yield at 999 when a required
            // minimum gap cannot be kept otherwise; equal gaps do not yield.
            if (firstSpacer)
                b.add(g.get(), along.size, NSLayoutRelationEqual, firstSpacer, along.size, 1, 0,
                      centering ? kDistributionPriority : UILayoutPriorityRequired, "UISV-fill-equally");
            else
                firstSpacer = g.get();
        }
        bool h = horizontal(self);
        if (d == UIStackViewDistributionFillEqually) {
            for (size_t i = 1; i < list.size(); ++i)
                b.equal(list[i], along.size, list[0], along.size, 0, "UISV-fill-equally");
        } else if (d == UIStackViewDistributionFillProportionally) {
            // Sizes in the proportion of the views' own lengths; equal where a view has none.
            CGFloat first = naturalLength(list[0], h);
            for (size_t i = 1; i < list.size(); ++i) {
                CGFloat mine = naturalLength(list[i], h);
                // Own lengths 50, 100 and 25 give ratios 2 and 0.5 to the first, so 350 points
                // without spacing split into 100, 200 and 50. A first length of zero or less makes
                // all ratios 1, which also avoids dividing by zero.
                CGFloat ratio = first > 0 && mine >= 0 ? mine / first : 1;
                b.add(list[i], along.size, NSLayoutRelationEqual, list[0], along.size, ratio, 0, kDistributionPriority,
                      "UISV-fill-proportionally");
            }
        }
    }

    // Across the axis: each view against the stack's edges, as the alignment says.
    static void alignAcross(SV* self, Builder& b, UIView* v, UIView* first, const AxisAttributes& across,
                            const AxisAttributes& edge) {
        long a = self->alignment_;
        bool h = horizontal(self);
        // Baselines line up only in a row, so a column treats them as leading; alignment_ itself
        // keeps the value that was set.
        if ((a == UIStackViewAlignmentFirstBaseline || a == UIStackViewAlignmentLastBaseline) && !h)
            a = UIStackViewAlignmentLeading;
        // Holds the view inside the edges that the alignment does not pin. These required bounds
        // are also what makes the stack at least as broad as each view.
        auto within = [&](bool lead, bool trail) {
            if (lead)
                b.add(v, across.lead, NSLayoutRelationGreaterThanOrEqual, self, edge.lead, 1, 0, UILayoutPriorityRequired,
                      "UISV-spanning-boundary");
            if (trail)
                b.add(v, across.trail, NSLayoutRelationLessThanOrEqual, self, edge.trail, 1, 0, UILayoutPriorityRequired,
                      "UISV-spanning-boundary");
        };
        switch (a) {
            case UIStackViewAlignmentFill:
                b.equal(v, across.lead, self, edge.lead, 0, "UISV-alignment");
                b.equal(v, across.trail, self, edge.trail, 0, "UISV-alignment");
                // Both edges fix the breadth, so the weak zero size below is not needed.
                return;
            case UIStackViewAlignmentLeading:
                b.equal(v, across.lead, self, edge.lead, 0, "UISV-alignment");
                within(false, true);
                break;
            case UIStackViewAlignmentTrailing:
                b.equal(v, across.trail, self, edge.trail, 0, "UISV-alignment");
                within(true, false);
                break;
            case UIStackViewAlignmentCenter:
                b.equal(v, across.center, self, edge.center, 0, "UISV-alignment");
                within(true, true);
                break;
            default: {
                long attribute = a == UIStackViewAlignmentFirstBaseline ? NSLayoutAttributeFirstBaseline : NSLayoutAttributeLastBaseline;
                // The first visible view is the reference for the others and gets no equation with
                // itself.
                if (v != first) b.equal(v, attribute, first, attribute, 0, "UISV-alignment");
                within(true, true);
                break;
            }
        }
        // Without this a view with no breadth of its own could take any size within the bounds.
        b.add(v, across.size, NSLayoutRelationEqual, nullptr, NSLayoutAttributeNotAnAttribute, 1, 0,
              kAmbiguitySuppressionPriority, "UISV-ambiguity-suppression");
    }
};

OBJC_IMPLEMENTATION(UIStackView) {
    using Impl = UIStackView::Impl;
    using SV = UIStackView;
    // willRemoveSubview and updateConstraints are registered under UIView's selectors, so they
    // override the inherited methods; both call super first.
    objc::methods(cls, {
        OBJC_METHOD(initWithArrangedSubviews),
        OBJC_METHOD(arrangedSubviews),
        OBJC_METHOD(addArrangedSubview),
        OBJC_METHOD(removeArrangedSubview),
        OBJC_METHOD(insertArrangedSubview_atIndex),
        objc::method<&Impl::willRemoveSubview>(UIView::sel::willRemoveSubview),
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
        objc::method<&Impl::updateConstraints>(UIView::sel::updateConstraints),
    });
}
