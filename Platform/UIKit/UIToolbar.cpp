// UIToolbar: items with fixed and flexible spaces, appearances, the background.
#include "UIKit/UIToolbar.h"

#include <algorithm>

#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UIView_internal.h"

namespace {

namespace bars = uikit::bars;

// Nil stays nil, which clears the slot it is stored in. Anything else is copied, so a caller who
// edits the appearance after setting it must set it again for the bar to change.
Ref<UIToolbarAppearance> copyOf(UIToolbarAppearance* a) { return a ? ref_cast<UIToolbarAppearance>(objc::send(a, NSObject::sel::copy)) : nullptr; }

}  // namespace

// layoutSubviews, sizeThatFits and intrinsicContentSize all take the height from here, so the
// measured and the laid-out row agree.
CGFloat UIToolbar::rowHeightValue() const {
    return bars::isCompactHeight(const_cast<UIToolbar*>(this)) ? bars::kCompactBarHeight : bars::kToolbarHeight;
}

// The first call counts as a change even when its values equal the defaults, because managed_
// alone switches effective() to the scroll-edge rules. Later calls with the same values do
// nothing, which spares a rebuild of every item view.
void UIToolbar::setContainerState(long position, bool atBottomEdge, CGFloat bottomExtension, const uikit::Key&) {
    // Compared before the fields are overwritten below; after that every call would look
    // unchanged.
    bool changed = !managed_ || containerPosition_ != position || atBottomEdge_ != atBottomEdge || bottomExtension_ != bottomExtension;
    managed_ = true;
    containerPosition_ = position;
    atBottomEdge_ = atBottomEdge;
    bottomExtension_ = bottomExtension;
    if (changed) itemsChanged();
}

UIToolbar::~UIToolbar() = default;

struct UIToolbar::Impl {
    // Picks the appearance in force. At the bottom edge of a container on system 15, in compact
    // height with only scrollEdge_ set, the compact slot is empty and scrollEdge_ is returned.
    // With neither set, *transparent becomes true and the compact or standard appearance is still
    // returned, since refresh takes the button styles from it.
    static Ref<UIToolbarAppearance> effective(UIToolbar* self, bool* transparent) {
        bool compact = bars::isCompactHeight(self);
        *transparent = false;
        if (self->managed_ && self->atBottomEdge_) {
            // Below 15 the two edge slots are ignored even if something was stored in them, and
            // the bar is not made transparent.
            bool gated = bars::systemIsAtLeast(15);
            Ref<UIToolbarAppearance> edge = compact && gated ? self->compactScrollEdge_ : nullptr;
            if (!edge && gated) edge = self->scrollEdge_;
            if (edge) return edge;
            *transparent = gated;
        }
        if (compact && self->compact_) return self->compact_;
        return self->standard_;
    }
    // Sent through the runtime rather than called directly, so a subclass that replaces
    // barPosition also decides the shadow's side.
    static long position(UIToolbar* self) { return objc::send(self, UIToolbar::sel::barPosition); }
    // Rebuilds everything that depends on state: the background's look and one view per item. The
    // setters end here, so item views don't outlive a change and their pointers should not be
    // kept.
    static void refresh(UIToolbar* self) {
        // layoutSubviews compares this with the current compactness to notice a trait change.
        self->refreshedCompact_ = bars::isCompactHeight(self);
        for (auto& v : self->itemViews_)
            if (v) v->removeFromSuperview();
        self->itemViews_.clear();
        bool transparent = false;
        Ref<UIToolbarAppearance> appearance = effective(self, &transparent);
        long pos = position(self);
        bool shadowAtTop = pos != UIBarPositionTop && pos != UIBarPositionTopAttached;
        // A nil appearance stands for the transparent case. background_ must already exist, which
        // setUpBar sees to before its first refresh.
        static_cast<_UIBarBackground*>(self->background_.get())->setAppearance(transparent ? nullptr : appearance.get(), shadowAtTop, self->barTint_, uikit::key);
        long metrics = bars::isCompactHeight(self) ? UIBarMetricsCompact : UIBarMetricsDefault;
        if (self->items_)
            for (auto& o : *self->items_) {
                auto* item = objc::dyn<UIBarButtonItem>(o.get());
                Ref<UIView> v = item ? bars::makeItemView(item, self, appearance ? appearance->buttonAppearanceValue() : nullptr,
                                                          appearance ? appearance->doneButtonAppearanceValue() : nullptr, metrics)
                                     : nullptr;
                if (v) self->addSubview(v);
                // Pushed even when nil: layoutSubviews uses one index for items_ and itemViews_,
                // so the two must keep the same length and order.
                self->itemViews_.push_back(v);
            }
        self->setNeedsLayout();
    }
    // The bar's own set-up, for both initialisers.
    static void setUpBar(UIToolbar* self) {
        // The order matters: refresh uses background_ and standard_, so both are made before it.
        // The appearance proxies come last because the setters they replay refresh a bar that must
        // be complete.
        self->setBackgroundColor(UIColor::clearColor());
        self->background_ = _UIBarBackground::alloc()->initWithFrame(self->bounds());
        self->addSubview(self->background_);
        self->standard_ = UIToolbarAppearance::new_();
        refresh(self);
        uikit::applyAppearance(self, false);
    }
    static void willMoveToWindow(UIToolbar* self, UIView* window) {
        objc::sendSuper(self, UIToolbar::class_(), UIView::sel::willMoveToWindow, window);
        uikit::applyContainedAppearanceOnce(self, window, self->containedAppearanceApplied_);
    }
    static void didMoveToWindow(UIToolbar* self) {
        objc::sendSuper(self, UIToolbar::class_(), UIView::sel::didMoveToWindow);
        // Views built before the move may have been made for other traits, so they are made again.
        refresh(self);
    }
    static Ref<NSArray> items(UIToolbar* self) { return self->items_; }
    static void setItems(UIToolbar* self, NSArray* items) { objc::send(self, UIToolbar::sel::setItems_animated, items, false); }
    // The animated flag is ignored and the change is immediate. An empty array is stored as nil,
    // so items then answers nil. The array is a snapshot: if a caller's mutable array could change
    // later, its indices would no longer match itemViews_.
    static void setItems_animated(UIToolbar* self, NSArray* items, bool) {
        self->items_ = items && items->count() ? NSArray::arrayWithArray(Ref<NSArray>(items)) : nullptr;
        refresh(self);
    }
    static Ref<NSObject> delegate(UIToolbar* self) { return self->delegate_.lock(); }
    static void setDelegate(UIToolbar* self, id d) {
        self->delegate_ = static_cast<NSObject*>(d);
        // A new delegate may answer positionForBar: differently, which can move the shadow to the
        // other edge.
        refresh(self);
    }
    // Asked afresh each time, with the delegate held strongly during the call. Without a living
    // delegate that answers positionForBar:, the container's position counts.
    static long barPosition(UIToolbar* self) {
        Ref<NSObject> d = self->delegate_.lock();
        if (d && d->respondsToSelector(UIToolbar::sel::positionForBar.sel())) return objc::send(d.get(), UIToolbar::sel::positionForBar, static_cast<id>(self));
        return self->containerPosition_;
    }
    template <auto Field>
    static auto value(UIToolbar* self) {
        return self->*Field;
    }
    template <auto Field, class T>
    static void setValue(UIToolbar* self, T v) {
        self->*Field = v;
        refresh(self);
    }
    // A nil standard appearance is replaced by a new default, so effective() has something to end
    // on. The other three slots may stay nil, which makes effective() pass on to the next choice.
    template <Ref<UIToolbarAppearance> UIToolbar::*Field>
    static void setAppearance(UIToolbar* self, UIToolbarAppearance* a) {
        self->*Field = copyOf(a);
        if (!self->standard_) self->standard_ = UIToolbarAppearance::new_();
        refresh(self);
    }
    // The scroll-edge appearances exist from iOS 15 on.
    static bool respondsToSelector(UIToolbar* self, SEL s) {
        // The methods are registered on every system; only this answer changes, so callers that
        // probe first see them from 15 on.
        bool gatedSelector = s == UIToolbar::sel::scrollEdgeAppearance.sel() || s == UIToolbar::sel::setScrollEdgeAppearance.sel() ||
                             s == UIToolbar::sel::compactScrollEdgeAppearance.sel() || s == UIToolbar::sel::setCompactScrollEdgeAppearance.sel();
        if (gatedSelector && !bars::systemIsAtLeast(15)) return false;
        return objc::sendSuper(self, UIToolbar::class_(), NSObject::sel::respondsToSelector, s);
    }
    static Ref<UIToolbarAppearance> _effectiveAppearance(UIToolbar* self) {
        bool transparent = false;
        return effective(self, &transparent);
    }
    static bool _usesTransparentBackground(UIToolbar* self) {
        bool transparent = false;
        effective(self, &transparent);
        return transparent;
    }
    // Spaces are left out because an array can't hold nil, so indices here need not match those of
    // items.
    static Ref<NSArray> _itemViews(UIToolbar* self) {
        NSArray::Items views;
        for (auto& v : self->itemViews_)
            if (v) views.emplace_back(v);
        return NSArray::arrayWithVector(std::move(views));
    }

    // One row: fixed widths first, the rest shared by the flexible spaces.
    static void layoutSubviews(UIToolbar* self) {
        objc::sendSuper(self, UIToolbar::class_(), UIView::sel::layoutSubviews);
        // Done before the views are counted and measured, as refresh replaces them all. The
        // initial -1 matches neither 0 nor 1.
        if (self->refreshedCompact_ != int(bars::isCompactHeight(self))) refresh(self);  // the traits changed
        CGRect all = self->bounds();
        // Uses the full bounds, not the safe area, and reaches below them by bottomExtension_.
        self->background_->setFrame(CGRectMake(all.origin.x, all.origin.y, all.size.width, all.size.height + self->bottomExtension_));
        // refresh adds item views on its own, so the background is put behind them again on each
        // layout.
        uikit::keepSubviewAtBack(self, self->background_);
        CGRect b = bars::insideSafeSides(self, all);  // the items stay between the safe area's sides
        CGFloat row = std::min(b.size.height, self->rowHeightValue());
        size_t n = self->itemViews_.size();
        std::vector<CGFloat> widths(n, 0);
        std::vector<bool> flexible(n, false);
        CGFloat used = 2 * uikit::kBarSideMargin;
        size_t flexCount = 0;
        for (size_t i = 0; i < n; ++i) {
            // items_ is nil only when there are no views, so the loop doesn't run then.
            auto* item = objc::dyn<UIBarButtonItem>(self->items_->objectAtIndex(i));
            if (item && item->systemItemValue() == UIBarButtonSystemItemFlexibleSpace) {
                flexible[i] = true;
                ++flexCount;
                continue;
            }
            // A fixed space takes its width as it is, even 0. An item with a view takes its own
            // width only if positive, else the view's fitting width.
            if (item && item->systemItemValue() == UIBarButtonSystemItemFixedSpace) widths[i] = item->widthValue();
            else if (self->itemViews_[i]) widths[i] = item && item->widthValue() > 0 ? item->widthValue() : bars::fittingSize(self->itemViews_[i]).width;
            used += widths[i];
            // The placing loop below tests the same condition. If the two differed, the flexible
            // spaces would be sized for a different total than the one laid out. Three adjacent
            // 40-point views with 8-point gaps use 136 points plus the margins.
            bool neighbour = i > 0 && self->itemViews_[i] && self->itemViews_[i - 1];
            if (neighbour) used += uikit::kBarItemSpacing;
        }
        // With 300 points available, 180 used and two flexible spaces, each gets 60. When the
        // items need more than there is, the share is 0 rather than negative and the row runs over
        // the right side.
        CGFloat flexWidth = flexCount ? std::max<CGFloat>(0, (b.size.width - used) / CGFloat(flexCount)) : 0;
        CGFloat x = b.origin.x + uikit::kBarSideMargin;
        for (size_t i = 0; i < n; ++i) {
            if (i > 0 && self->itemViews_[i] && self->itemViews_[i - 1]) x += uikit::kBarItemSpacing;
            CGFloat w = flexible[i] ? flexWidth : widths[i];
            if (UIView* v = self->itemViews_[i].get()) {
                // Centred in the row, not in the whole bar: a 30-point view in a 44-point row sits
                // 7 points down, and a taller bar leaves its extra height below.
                CGFloat h = std::min(bars::fittingSize(v).height, row);
                v->setFrame(CGRectMake(x, b.origin.y + (row - h) / 2, w, h));
            }
            // Spaces have no view to place; advancing x is their whole effect.
            x += w;
        }
    }
    static CGSize sizeThatFits(UIToolbar* self, CGSize s) { return CGSizeMake(s.width, self->rowHeightValue()); }
    static CGSize intrinsicContentSize(UIToolbar* self) { return CGSizeMake(UIViewNoIntrinsicMetric, self->rowHeightValue()); }

    static void registerItems(Class cls);
    static void registerAppearances(Class cls);
};

// Defined after Impl, whose refresh it needs, while setContainerState above can call it through
// the class declaration.
void UIToolbar::itemsChanged() { Impl::refresh(this); }

void UIToolbar::Impl::registerItems(Class cls) {
    objc::methods(cls, {
        objc::method<&uikit::bars::initBarWithFrame<UIToolbar, &Impl::setUpBar>>(UIView::sel::initWithFrame),
        objc::method<&uikit::bars::initBarWithCoder<UIToolbar, &Impl::setUpBar>>(UIView::sel::initWithCoder),
        objc::method<&Impl::willMoveToWindow>(UIView::sel::willMoveToWindow),
        objc::method<&Impl::didMoveToWindow>(UIView::sel::didMoveToWindow),
        OBJC_METHOD(items),
        OBJC_METHOD(setItems),
        OBJC_METHOD(setItems_animated),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(barPosition),
        objc::method<&value<&UIToolbar::barStyle_>>(UIToolbar::sel::barStyle),
        objc::method<&setValue<&UIToolbar::barStyle_, long>>(UIToolbar::sel::setBarStyle),
        objc::method<&value<&UIToolbar::translucent_>>(UIToolbar::sel::isTranslucent),
        objc::method<&setValue<&UIToolbar::translucent_, bool>>(UIToolbar::sel::setTranslucent),
        objc::method<&value<&UIToolbar::barTint_>>(UIToolbar::sel::barTintColor),
        objc::method<&setValue<&UIToolbar::barTint_, UIColor*>>(UIToolbar::sel::setBarTintColor),
        OBJC_METHOD(_itemViews),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
    });
}

// The getters answer the stored object itself, not a copy. Editing it does not refresh the bar, so
// it should be passed back to the setter.
void UIToolbar::Impl::registerAppearances(Class cls) {
    objc::methods(cls, {
        objc::method<&value<&UIToolbar::standard_>>(UIToolbar::sel::standardAppearance),
        objc::method<&setAppearance<&UIToolbar::standard_>>(UIToolbar::sel::setStandardAppearance),
        objc::method<&value<&UIToolbar::compact_>>(UIToolbar::sel::compactAppearance),
        objc::method<&setAppearance<&UIToolbar::compact_>>(UIToolbar::sel::setCompactAppearance),
        objc::method<&value<&UIToolbar::scrollEdge_>>(UIToolbar::sel::scrollEdgeAppearance),
        objc::method<&setAppearance<&UIToolbar::scrollEdge_>>(UIToolbar::sel::setScrollEdgeAppearance),
        objc::method<&value<&UIToolbar::compactScrollEdge_>>(UIToolbar::sel::compactScrollEdgeAppearance),
        objc::method<&setAppearance<&UIToolbar::compactScrollEdge_>>(UIToolbar::sel::setCompactScrollEdgeAppearance),
        objc::method<&respondsToSelector>(NSObject::sel::respondsToSelector),
        OBJC_METHOD(_effectiveAppearance),
        OBJC_METHOD(_usesTransparentBackground),
    });
}

OBJC_IMPLEMENTATION(UIToolbar) {
    Impl::registerItems(cls);
    Impl::registerAppearances(cls);
}
