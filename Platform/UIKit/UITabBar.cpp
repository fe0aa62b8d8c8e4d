// UITabBar and its buttons: items, selection, appearances, layout.
#include "UIKit/UITabBar.h"

#include <algorithm>

#include "Foundation/NSKeyedArchiver.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSAttributedString.h"
#include "UIKit/NSShadow.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UIBars_internal.h"
#include "UIKit/UIView_internal.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIScreen.h"

namespace {

namespace bars = uikit::bars;

// Shows a row of tab buttons over a background view and rebuilds them from the items whenever
// something that affects their look changes. Such changes end in refresh, which picks the
// appearance in force, has lookFor resolve each item into a Look, and hands that to a new
// UITabBarButton; placeButtons then sets the frames. A tap comes back through _buttonTapped, which
// asks the delegate and selects by message, and so rebuilds the row too. A button reference
// therefore goes stale at the next change.
constexpr CGFloat kImageTop = 5;
constexpr CGFloat kTitleGap = 2;
constexpr CGFloat kInlineGap = 6;
constexpr CGFloat kTitleSideInset = 2;  // a title keeps this far inside its button, cut short with an ellipsis
constexpr CGFloat kBadgePadding = 5;

// The bar keeps its own copy, so later edits to the caller's object do not reach it until it is
// set again. Null stays null.
Ref<UITabBarAppearance> copyOf(UITabBarAppearance* a) { return a ? ref_cast<UITabBarAppearance>(objc::send(a, NSObject::sel::copy)) : nullptr; }

// Shows a text in a label with the font, colour and shadow of its attributes.
void showText(UILabel* label, NSAttributedString* text) {
    if (!text || !text->string()) {
        label->setText(nullptr);
        return;
    }
    // Only the attributes at the first character count, as the label has one style for its whole
    // text. An empty text has no index 0 to ask.
    NSDictionary* attributes = text->length() ? text->attributesAtIndex(0) : nullptr;
    label->setText(text->string());
    if (auto* font = attributes ? attributes->get<UIFont>(NSFontAttributeName) : nullptr) label->setFont(Ref<UIFont>(font));
    if (auto* color = attributes ? attributes->get<UIColor>(NSForegroundColorAttributeName) : nullptr) label->setTextColor(Ref<UIColor>(color));
    auto* shadow = attributes ? attributes->get<NSShadow>(NSShadowAttributeName) : nullptr;
    Ref<UIColor> shadowColor = shadow ? shadow->shadowColor() : nullptr;
    // Sent even when null, so that a label shown again without a shadow loses the earlier one.
    // Font and text colour, in contrast, keep their last value when the attributes do not name
    // them.
    objc::send(label, UILabel::sel::setShadowColor, shadowColor.get());
    if (shadow) objc::send(label, UILabel::sel::setShadowOffset, shadow->shadowOffset());
    label->setTextAlignment(1);
}

Ref<NSAttributedString> text(NSString* s, const Ref<NSDictionary>& attributes) {
    // A null string gives a null text, which showText turns into an empty label and the button's
    // layout into a zero size.
    return s ? NSAttributedString::attributedString(Ref<NSString>(s), attributes) : nullptr;
}

// Attributes of the item for the state, else for the normal state.
Ref<NSDictionary> stateOrNormal(Ref<NSDictionary> (*read)(UIBarItem*, UIView*, unsigned long), UIBarItem* item, UIView* bar,
                                unsigned long state) {
    Ref<NSDictionary> a = read(item, bar, state);
    // The fallback takes the whole dictionary or nothing: if the disabled state sets only a
    // colour, a font set for the normal state is not added to it.
    if (!a && state != UIControlStateNormal) a = read(item, bar, UIControlStateNormal);
    return a;
}

}  // namespace

// UITabBar ----------------------------------------------------------------------------------------

CGFloat UITabBar::rowHeightValue() const {
    return bars::isCompactHeight(const_cast<UITabBar*>(this)) ? bars::kTabBarCompactHeight : bars::kTabBarHeight;
}

long UITabBar::layoutStyleValue() const {
    // Compact height is tested first, so the device idiom decides only at regular height.
    if (bars::isCompactHeight(const_cast<UITabBar*>(this))) return UITabBarItemAppearanceStyleCompactInline;
    return UIScreen::deviceProfile().idiom == UIUserInterfaceIdiomPad ? UITabBarItemAppearanceStyleInline
                                                                      : UITabBarItemAppearanceStyleStacked;
}

void UITabBar::setContentState(bool atBottomEdge, const uikit::Key&) {
    // The first call gets through whatever its value, because managed_ is still unset; later calls
    // rebuild the buttons only when the edge state changes.
    if (managed_ && atBottomEdge_ == atBottomEdge) return;
    managed_ = true;
    atBottomEdge_ = atBottomEdge;
    itemsChanged();
}

UITabBar::~UITabBar() = default;

struct UITabBar::Impl {
    // Picks the appearance in force. Away from the bottom edge, or on a system below 15, it is the
    // standard one. At the edge from 15 on it is the scroll-edge appearance if one is set;
    // otherwise the standard one still styles the items, but the flag tells refresh to give the
    // background no appearance.
    static Ref<UITabBarAppearance> effective(UITabBar* self, bool* transparent) {
        *transparent = false;
        if (self->managed_ && self->atBottomEdge_) {
            bool gated = bars::systemIsAtLeast(15);
            if (gated && self->scrollEdge_) return self->scrollEdge_;
            *transparent = gated;
        }
        return self->standard_;
    }
    static UITabBarItemAppearance* layoutAppearance(UITabBar* self, UITabBarAppearance* a) {
        switch (self->layoutStyleValue()) {
            case UITabBarItemAppearanceStyleInline: return a->inlineLayoutAppearanceValue();
            case UITabBarItemAppearanceStyleCompactInline: return a->compactInlineLayoutAppearanceValue();
            default: return a->stackedLayoutAppearanceValue();
        }
    }
    // Resolves everything a button shows into plain values, so that the button itself needs no
    // knowledge of appearances or of the bar's state.
    static UITabBarButton::Look lookFor(UITabBar* self, UITabBarItem* item, UITabBarAppearance* appearance) {
        UITabBarButton::Look look;
        bool selected = item == self->selected_.get();
        // Disabled wins over selected: a disabled item that is also the selected one takes the
        // disabled colours, though it still gets the selected image and the selection indicator.
        unsigned long state = !item->isEnabledValue() ? UIControlStateDisabled : selected ? UIControlStateSelected : UIControlStateNormal;
        look.layout = self->layoutStyleValue();
        UITabBarItemStateAppearance* sa = layoutAppearance(self, appearance)->stateValue(state);
        look.image = selected && item->selectedImageValue() ? item->selectedImageValue() : item->imageValue();
        // Dimmed (an alert over the window), an enabled item draws in the dimmed tint, over any colour
        // its appearance or its own title attributes give.
        bool dimmed = state != UIControlStateDisabled && self->tintAdjustmentMode() == UIViewTintAdjustmentModeDimmed;
        // The icon colour comes from the first source that has one: the dimmed tint, the
        // appearance's icon colour, then the defaults below. For an unselected item the bar's
        // unselected tint goes before grey.
        Ref<UIColor> color = dimmed ? Ref<UIColor>(objc::send(self, UIView::sel::tintColor)) : sa->iconColor();
        if (!color) {
            Ref<UIColor> tint = objc::send(self, UIView::sel::tintColor);
            color = state == UIControlStateDisabled ? UIColor::systemGrayColor()->colorWithAlphaComponent(0.5)
                    : selected                      ? tint
                                                    : (self->unselectedTint_ ? self->unselectedTint_ : UIColor::systemGrayColor());
        }
        bool original = look.image && look.image->renderingMode() == UIImageRenderingModeAlwaysOriginal;
        // A null icon colour tells the button to leave the image's own colours alone. The title
        // still uses the resolved colour.
        look.iconColor = original ? nullptr : color;
        look.disabled = state == UIControlStateDisabled;
        bool stacked = look.layout == UITabBarItemAppearanceStyleStacked;
        Ref<UIFont> font = UIFont::systemFontOfSize(stacked ? bars::kTabTitleFontSize : bars::kTabInlineTitleFontSize);
        Ref<NSDictionary> base = NSDictionary::dictionaryWithPairs({{NSFontAttributeName, font}, {NSForegroundColorAttributeName, color}});
        Ref<NSDictionary> own = stateOrNormal(&uikit::UIAppearanceValues::titleTextAttributes, item, self, state);
        // The later dictionary wins: the defaults lie lowest, the appearance's attributes over
        // them, and the item's own on top.
        Ref<NSDictionary> attrs = bars::mergedAttributes(bars::mergedAttributes(base, sa->titleTextAttributes()), own);
        // The colour is merged in once more at the very end, because the item's own attributes may
        // have replaced the one in the base.
        if (dimmed) attrs = bars::mergedAttributes(attrs, NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, color}}));
        look.title = text(item->titleValue(), attrs);
        // The two adjustments add up rather than replace each other: -2 from the appearance and 3
        // from the item move the title down by 1.
        UIOffset a = sa->titlePositionAdjustment(), b = uikit::UIAppearanceValues::tabTitlePositionAdjustment(item, self);
        look.titleOffset = UIOffsetMake(a.horizontal + b.horizontal, a.vertical + b.vertical);
        // Without a badge value look.badge stays null, and the button then takes its badge label
        // out of the view tree.
        if (Ref<NSString> badge = item->badgeValueValue()) {
            Ref<NSDictionary> badgeBase = NSDictionary::dictionaryWithPairs(
                {{NSFontAttributeName, UIFont::systemFontOfSize(bars::kBadgeFontSize)}, {NSForegroundColorAttributeName, UIColor::whiteColor()}});
            Ref<NSDictionary> badgeOwn = stateOrNormal(&uikit::UIAppearanceValues::badgeTextAttributes, item, self, state);
            look.badge = text(badge, bars::mergedAttributes(bars::mergedAttributes(badgeBase, sa->badgeTextAttributes()), badgeOwn));
            // The item's own badge colour goes first, then the appearance's, then red.
            look.badgeColor = uikit::UIAppearanceValues::badgeColor(item, self);
            if (!look.badgeColor) look.badgeColor = sa->badgeBackgroundColor();
            if (!look.badgeColor) look.badgeColor = UIColor::systemRedColor();
            look.badgeOffset = sa->badgePositionAdjustment();
            look.badgeTitleOffset = sa->badgeTitlePositionAdjustment();
        }
        if (selected) {
            // The appearance's indicator image goes before the one set on the bar. The indicator's
            // tint comes from the appearance alone.
            look.selectionIndicator = appearance->selectionIndicatorImageValue() ? appearance->selectionIndicatorImageValue()
                                                                                 : self->selectionIndicatorImage_;
            look.selectionIndicatorTint = appearance->selectionIndicatorTintColorValue();
        }
        return look;
    }
    // Throws all buttons away and makes new ones. background_ and standard_ must exist before the
    // first call, since both are used here without a test.
    static void refresh(UITabBar* self) {
        // layoutSubviews compares this with the present height class and calls refresh when they
        // differ. As refresh asks for another layout, a value not recorded here would make every
        // pass rebuild the buttons.
        self->refreshedCompact_ = bars::isCompactHeight(self);
        // The view tree holds the buttons as well, so clearing the vector alone would leave the
        // old ones on screen.
        for (auto& b : self->buttons_) b->removeFromSuperview();
        self->buttons_.clear();
        bool transparent = false;
        Ref<UITabBarAppearance> appearance = effective(self, &transparent);
        auto* background = static_cast<_UIBarBackground*>(self->background_.get());
        background->setAppearance(transparent ? nullptr : appearance.get(), true, self->barTint_, uikit::key);
        // An opaque bar lies on the plain colour of its style: nothing behind it shows through, at
        // the content's edge either.
        background->setBackgroundColor(self->translucent_ ? UIColor::clearColor()
                                       : self->barStyle_ == 1 /* black */ ? UIColor::blackColor()
                                                                            : UIColor::systemBackgroundColor());
        if (self->items_)
            for (auto* item : self->items_->of<UITabBarItem>()) {
                // Skipped entries get no button, so an index into buttons_ need not match the same
                // index into items_.
                if (!item) continue;
                item->setBar(self, uikit::key);
                Ref<UITabBarButton> b = ref_cast<UITabBarButton>(UITabBarButton::alloc()->initWithFrame(CGRectZero));
                b->show(item, lookFor(self, item, appearance), uikit::key);
                b->setEnabled(item->isEnabledValue());
                // This has to follow show, which ends by setting the button to unselected.
                b->setSelected(item == self->selected_.get());  // the selected item's button says so
                if (item->accessibilityIdentifierValue()) b->setAccessibilityIdentifier(item->accessibilityIdentifierValue());
                b->addTarget(self, UITabBar::sel::_buttonTapped, UIControlEventTouchUpInside);
                self->addSubview(b);
                self->buttons_.push_back(b);
            }
        // The new buttons stand in their places at once, laid out inside: whoever reads the bar before
        // the next layout pass (a tap, a capture's documents) meets them where they show.
        placeButtons(self);
        for (auto& b : self->buttons_)
            if (CALayer* layer = b->layer()) layer->layoutIfNeeded();
        // The background's frame and its place behind the buttons are still to be set by
        // layoutSubviews.
        self->setNeedsLayout();
    }
    // The bar's own set-up, for both initialisers.
    static void setUpBar(UITabBar* self) {
        self->setBackgroundColor(UIColor::clearColor());
        self->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        self->background_ = _UIBarBackground::alloc()->initWithFrame(self->bounds());
        self->addSubview(self->background_);
        // Must come before refresh, which reads the standard appearance. The appearance values are
        // applied last, when the bar is complete, because setters for them end in refresh.
        self->standard_ = UITabBarAppearance::new_();
        refresh(self);
        uikit::applyAppearance(self, false);
    }
    static void willMoveToWindow(UITabBar* self, UIView* window) {
        objc::sendSuper(self, UITabBar::class_(), UIView::sel::willMoveToWindow, window);
        uikit::applyContainedAppearanceOnce(self, window, self->containedAppearanceApplied_);
    }
    static void didMoveToWindow(UITabBar* self) {
        objc::sendSuper(self, UITabBar::class_(), UIView::sel::didMoveToWindow);
        // The tint and the height class can depend on where the bar sits, so the looks are
        // resolved again after a move.
        refresh(self);
    }
    static void tintColorDidChange(UITabBar* self) {
        objc::sendSuper(self, UITabBar::class_(), UIView::sel::tintColorDidChange);
        // Each Look holds colours already resolved, so a new tint reaches icons and titles only
        // through a rebuild.
        refresh(self);
    }
    static Ref<NSArray> items(UITabBar* self) { return self->items_; }
    static void setItems(UITabBar* self, NSArray* items) { objc::send(self, UITabBar::sel::setItems_animated, items, false); }
    static void setItems_animated(UITabBar* self, NSArray* items, bool) {
        // The array is copied, so changing the caller's array later has no effect here. An empty
        // array is stored as null, and items then answers null.
        self->items_ = items && items->count() ? NSArray::arrayWithArray(Ref<NSArray>(items)) : nullptr;
        // The selection survives if the very same object is in the new array: with B selected,
        // setting [B, C] keeps it and setting [A, C] clears it. Equal but distinct items do not
        // count.
        if (self->selected_ && !(self->items_ && self->items_->indexOfObjectIdenticalTo(self->selected_.get()) != NSNotFound))
            self->selected_ = nullptr;
        refresh(self);
    }
    static UITabBarItem* selectedItem(UITabBar* self) { return self->selected_.get(); }
    // Selecting from code does not tell the delegate; only _buttonTapped does that.
    static void setSelectedItem(UITabBar* self, UITabBarItem* item) {
        self->selected_ = item;
        refresh(self);
    }
    static Ref<NSObject> delegate(UITabBar* self) { return self->delegate_.lock(); }
    static void setDelegate(UITabBar* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    // A tap: the delegate may refuse; then the item is selected and the delegate told.
    static void _buttonTapped(UITabBar* self, id sender) {
        auto* button = objc::dyn<UITabBarButton>(static_cast<NSObject*>(sender));
        // Holds the item for the rest of the tap: selecting it runs refresh, which drops the
        // button it was read from, and a delegate may replace the items.
        Ref<UITabBarItem> item(button ? button->itemValue() : nullptr);
        if (!item || !item->isEnabledValue()) return;
        Ref<NSObject> d = self->delegate_.lock();
        // The question is optional: without a delegate, or with one that does not answer this
        // selector, the tap is allowed.
        if (d && d->respondsToSelector(UITabBar::sel::_tabBar_shouldSelectItem.sel()) && !objc::send(d.get(), UITabBar::sel::_tabBar_shouldSelectItem, self, item.get()))
            return;
        // Sent as a message so that an override of setSelectedItem: also sees selections made by a
        // tap.
        objc::send(self, UITabBar::sel::setSelectedItem, item.get());
        // Tapping the item that is already selected is reported too, as nothing here compares it
        // with the earlier selection.
        if (d && d->respondsToSelector(UITabBar::sel::tabBar_didSelectItem.sel())) objc::send(d.get(), UITabBar::sel::tabBar_didSelectItem, self, item.get());
    }
    template <auto Field>
    static auto value(UITabBar* self) {
        return self->*Field;
    }
    template <auto Field, class T>
    static void setValue(UITabBar* self, T v) {
        // Shared by the plain properties: store, then rebuild. It does not look for an unchanged
        // value, so setting many properties in turn rebuilds the row each time.
        self->*Field = v;
        refresh(self);
    }
    // Whether the bar is see-through also decides where its controller's content ends.
    static void setTranslucent(UITabBar* self, bool b) {
        if (self->translucent_ == b) return;
        self->translucent_ = b;
        refresh(self);
        if (UIView* container = self->superviewValue()) container->setNeedsLayout();
    }
    template <Ref<UITabBarAppearance> UITabBar::*Field>
    static void setAppearance(UITabBar* self, UITabBarAppearance* a) {
        self->*Field = copyOf(a);
        // standard_ must never be null, because effective falls back on it and its callers use the
        // result without a test. Setting null therefore restores a fresh default, while a null
        // scrollEdge_ is kept and means that none is set.
        if (!self->standard_) self->standard_ = UITabBarAppearance::new_();
        refresh(self);
    }
    static bool respondsToSelector(UITabBar* self, SEL s) {
        // The methods are registered on every system; below 15 they are only reported as absent,
        // so that callers who ask first take their path for older systems.
        if ((s == UITabBar::sel::scrollEdgeAppearance.sel() || s == UITabBar::sel::setScrollEdgeAppearance.sel()) && !bars::systemIsAtLeast(15)) return false;
        return objc::sendSuper(self, UITabBar::class_(), NSObject::sel::respondsToSelector, s);
    }
    static Ref<UITabBarAppearance> _effectiveAppearance(UITabBar* self) {
        bool transparent = false;
        return effective(self, &transparent);
    }
    static bool _usesTransparentBackground(UITabBar* self) {
        bool transparent = false;
        effective(self, &transparent);
        return transparent;
    }
    static Ref<NSArray> _buttons(UITabBar* self) { return NSArray::arrayWithVector(NSArray::Items(self->buttons_.begin(), self->buttons_.end())); }

    // The buttons share the row: filled from the left, or centred at a set width and spacing.
    static void layoutSubviews(UITabBar* self) {
        objc::sendSuper(self, UITabBar::class_(), UIView::sel::layoutSubviews);
        // Refreshing inside a layout pass asks for one more pass. That one finds the recorded
        // value equal and goes straight on to placing.
        if (self->refreshedCompact_ != int(bars::isCompactHeight(self))) refresh(self);  // the traits changed
        CGRect all = self->bounds();
        self->background_->setFrame(all);
        uikit::keepSubviewAtBack(self, self->background_);
        placeButtons(self);
    }
    static void placeButtons(UITabBar* self) {
        CGRect b = bars::insideSafeSides(self, self->bounds());  // the buttons stay between the safe area's sides
        size_t n = self->buttons_.size();
        if (!n) return;
        // A bar taller than its row, for instance one that reaches into the bottom safe area,
        // keeps its buttons at the top and leaves the rest empty.
        CGFloat row = std::min(b.size.height, self->rowHeightValue());
        bool stacked = self->layoutStyleValue() == UITabBarItemAppearanceStyleStacked;
        bool dummy = false;
        Ref<UITabBarAppearance> appearance = effective(self, &dummy);
        // A width set on the bar wins. The appearance's value counts only in the stacked layout,
        // and 0 means that no width is set. Spacing and positioning below follow the same order.
        CGFloat width = self->itemWidth_ > 0 ? self->itemWidth_ : stacked ? appearance->stackedItemWidthValue() : 0;
        CGFloat spacing = self->itemSpacing_ > 0 ? self->itemSpacing_ : stacked ? appearance->stackedItemSpacingValue() : 0;
        long positioning = self->positioning_ ? self->positioning_ : stacked ? appearance->stackedItemPositioningValue() : 0;
        bool centred = positioning == UITabBarItemPositioningCentered || width > 0 || spacing > 0;
        // Without a set width the buttons share what the gaps leave over. Four buttons in 390
        // points with no spacing get 97.5 each. The early return for an empty row keeps this from
        // dividing by zero.
        if (!centred || width <= 0) width = (b.size.width - spacing * CGFloat(n - 1)) / CGFloat(n);
        CGFloat total = width * CGFloat(n) + spacing * CGFloat(n - 1);
        // Three buttons of 60 with a spacing of 10 take 200 points, so in a row of 390 they start
        // 95 from its left side.
        CGFloat x = b.origin.x + (centred ? (b.size.width - total) / 2 : 0);
        for (auto& button : self->buttons_) {
            button->setFrame(CGRectMake(x, b.origin.y, width, row));
            x += width + spacing;
        }
    }
    static CGSize sizeThatFits(UITabBar* self, CGSize s) { return CGSizeMake(s.width, self->rowHeightValue()); }

    static void registerItems(Class cls);
    static void registerValues(Class cls);
};

void UITabBar::itemsChanged() { Impl::refresh(this); }

// Both initialisers run the same setUpBar, so a bar decoded from a storyboard starts out like one
// made in code.
void UITabBar::Impl::registerItems(Class cls) {
    objc::methods(cls, {
        objc::method<&uikit::bars::initBarWithFrame<UITabBar, &Impl::setUpBar>>(UIView::sel::initWithFrame),
        objc::method<&uikit::bars::initBarWithCoder<UITabBar, &Impl::setUpBar>>(UIView::sel::initWithCoder),
        objc::method<&Impl::willMoveToWindow>(UIView::sel::willMoveToWindow),
        objc::method<&Impl::didMoveToWindow>(UIView::sel::didMoveToWindow),
        objc::method<&Impl::tintColorDidChange>(UIView::sel::tintColorDidChange),
        OBJC_METHOD(items),
        OBJC_METHOD(setItems),
        OBJC_METHOD(setItems_animated),
        OBJC_METHOD(selectedItem),
        OBJC_METHOD(setSelectedItem),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(_buttonTapped),
        OBJC_METHOD(_buttons),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
    });
}

void UITabBar::Impl::registerValues(Class cls) {
    // Plain properties use the value and setValue templates. The two appearances go through
    // setAppearance for its copy, and translucency through its own setter, which also lays out the
    // container.
    objc::methods(cls, {
        objc::method<&value<&UITabBar::barTint_>>(UITabBar::sel::barTintColor),
        objc::method<&setValue<&UITabBar::barTint_, UIColor*>>(UITabBar::sel::setBarTintColor),
        objc::method<&value<&UITabBar::unselectedTint_>>(UITabBar::sel::unselectedItemTintColor),
        objc::method<&setValue<&UITabBar::unselectedTint_, UIColor*>>(UITabBar::sel::setUnselectedItemTintColor),
        objc::method<&value<&UITabBar::barStyle_>>(UITabBar::sel::barStyle),
        objc::method<&setValue<&UITabBar::barStyle_, long>>(UITabBar::sel::setBarStyle),
        objc::method<&value<&UITabBar::translucent_>>(UITabBar::sel::isTranslucent),
        OBJC_METHOD(setTranslucent),
        objc::method<&value<&UITabBar::positioning_>>(UITabBar::sel::itemPositioning),
        objc::method<&setValue<&UITabBar::positioning_, long>>(UITabBar::sel::setItemPositioning),
        objc::method<&value<&UITabBar::itemWidth_>>(UITabBar::sel::itemWidth),
        objc::method<&setValue<&UITabBar::itemWidth_, CGFloat>>(UITabBar::sel::setItemWidth),
        objc::method<&value<&UITabBar::itemSpacing_>>(UITabBar::sel::itemSpacing),
        objc::method<&setValue<&UITabBar::itemSpacing_, CGFloat>>(UITabBar::sel::setItemSpacing),
        objc::method<&value<&UITabBar::selectionIndicatorImage_>>(UITabBar::sel::selectionIndicatorImage),
        objc::method<&setValue<&UITabBar::selectionIndicatorImage_, UIImage*>>(UITabBar::sel::setSelectionIndicatorImage),
        objc::method<&value<&UITabBar::backgroundImage_>>(UITabBar::sel::backgroundImage),
        objc::method<&setValue<&UITabBar::backgroundImage_, UIImage*>>(UITabBar::sel::setBackgroundImage),
        objc::method<&value<&UITabBar::shadowImage_>>(UITabBar::sel::shadowImage),
        objc::method<&setValue<&UITabBar::shadowImage_, UIImage*>>(UITabBar::sel::setShadowImage),
        objc::method<&value<&UITabBar::standard_>>(UITabBar::sel::standardAppearance),
        objc::method<&setAppearance<&UITabBar::standard_>>(UITabBar::sel::setStandardAppearance),
        objc::method<&value<&UITabBar::scrollEdge_>>(UITabBar::sel::scrollEdgeAppearance),
        objc::method<&setAppearance<&UITabBar::scrollEdge_>>(UITabBar::sel::setScrollEdgeAppearance),
        objc::method<&respondsToSelector>(NSObject::sel::respondsToSelector),
        OBJC_METHOD(_effectiveAppearance),
        OBJC_METHOD(_usesTransparentBackground),
    });
}

OBJC_IMPLEMENTATION(UITabBar) {
    Impl::registerItems(cls);
    Impl::registerValues(cls);
}

// UITabBarButton -------------------------------------------------------------------------------------

void UITabBarButton::show(UITabBarItem* item, Look look, const uikit::Key&) {
    item_ = item;
    look_ = std::move(look);
    Ref<UIImage> image = look_.image;
    // A colour shows only through a template image. Asking for that rendering mode gives another
    // image, so the item's own image keeps its mode.
    if (image && look_.iconColor && image->renderingMode() != UIImageRenderingModeAlwaysTemplate)
        image = ref_cast<UIImage>(objc::send(image.get(), UIImage::sel::imageWithRenderingMode, long(UIImageRenderingModeAlwaysTemplate)));
    imageView_->setImage(image);
    if (look_.iconColor) imageView_->setTintColor(look_.iconColor);
    // A disabled item is drawn faded, dimmed or not: its icon's tint is not adjusted.
    imageView_->setTintAdjustmentMode(look_.disabled ? UIViewTintAdjustmentModeNormal : UIViewTintAdjustmentModeAutomatic);
    showText(label_, look_.title);
    if (look_.badge) {
        showText(badge_, look_.badge);
        badge_->setBackgroundColor(look_.badgeColor);
        // Whether the badge label has this button as its superview is the sign that a badge is
        // shown; layoutSubviews and _badge both test it. The label itself is kept for reuse.
        if (badge_->superviewValue() != this) addSubview(badge_);
    } else {
        badge_->removeFromSuperview();
    }
    indicatorView_->setImage(look_.selectionIndicator);
    indicatorView_->setHidden(!look_.selectionIndicator);
    if (look_.selectionIndicatorTint) indicatorView_->setTintColor(look_.selectionIndicatorTint);
    setSelected(false);
    setNeedsLayout();
}

struct UITabBarButton::Impl {
    using B = UITabBarButton;
    static Ref<UIView> initWithFrame(B* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, B::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->indicatorView_ = ref_cast<UIImageView>(UIImageView::alloc()->initWithFrame(CGRectZero));
        self->imageView_ = ref_cast<UIImageView>(UIImageView::alloc()->initWithFrame(CGRectZero));
        self->label_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        self->label_->setTextAlignment(1);
        self->badge_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        self->badge_->setTextAlignment(1);
        // Without clipping, the corner radius set in layoutSubviews would not round the label's
        // background.
        self->badge_->setClipsToBounds(true);
        // The order of adding is the stacking order: indicator at the back, then icon, then title.
        // The badge is left out until show has one to display.
        for (UIView* v : {static_cast<UIView*>(self->indicatorView_.get()), static_cast<UIView*>(self->imageView_.get()),
                          static_cast<UIView*>(self->label_.get())}) {
            // Touches must land on the button itself for its tracking and its action to work, not
            // on the views inside it.
            v->setUserInteractionEnabled(false);
            self->addSubview(v);
        }
        self->badge_->setUserInteractionEnabled(false);
        return me;
    }
    static CGSize imageSize(B* self) {
        Ref<UIImage> image = self->imageView_->image();
        if (!image) return CGSizeZero;
        CGSize s = image->size();
        CGFloat limit = 30;
        // Shrinks a large image to fit 30 by 30 in proportion and never enlarges one: 60 x 40 gets
        // a scale of 0.5 and becomes 30 x 20, while 20 x 20 stays. The lower bound of 1 avoids
        // dividing by zero for an empty image.
        CGFloat scale = std::min<CGFloat>(1, std::min(limit / std::max<CGFloat>(1, s.width), limit / std::max<CGFloat>(1, s.height)));
        return CGSizeMake(s.width * scale, s.height * scale);
    }
    static void layoutSubviews(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        self->indicatorView_->setFrame(b);
        CGSize is = imageSize(self);
        CGSize ts = self->look_.title ? objc::send(self->look_.title.get(), UIStringDrawing::sel::size) : CGSizeZero;
        // A title longer than its button has room for stays inside it, truncated, rather than running
        // over its neighbours' titles.
        CGFloat imagePart = self->look_.layout == UITabBarItemAppearanceStyleStacked
                                ? 0
                                : is.width + (is.width > 0 && ts.width > 0 ? kInlineGap : 0);
        // In an inline button 80 wide with an icon of 24, the icon and gap take 30 and the side
        // insets 4, so a title of 70 is cut to 46. The outer maximum keeps the width from going
        // negative in a very narrow button.
        ts.width = std::min(ts.width, std::max<CGFloat>(0, b.size.width - 2 * kTitleSideInset - imagePart));
        CGRect imageRect, titleRect;
        if (self->look_.layout == UITabBarItemAppearanceStyleStacked) {
            imageRect = CGRectMake((b.size.width - is.width) / 2, kImageTop, is.width, is.height);
            // Counting the image as at least 20 high keeps titles level across buttons with small
            // icons or none: an image of 16 puts the title at 5 + 20 + 2 = 27, one of 28 at 35.
            titleRect = CGRectMake((b.size.width - ts.width) / 2, kImageTop + std::max<CGFloat>(is.height, 20) + kTitleGap, ts.width, ts.height);
        } else {
            // Icon, gap and title are centred as one group. In a button 120 wide, an icon of 24
            // and a title of 40 make 70, so the icon starts at 25 and the title at 55. The gap
            // drops out when either is absent.
            CGFloat total = is.width + (is.width > 0 && ts.width > 0 ? kInlineGap : 0) + ts.width;
            CGFloat x = (b.size.width - total) / 2;
            imageRect = CGRectMake(x, (b.size.height - is.height) / 2, is.width, is.height);
            titleRect = CGRectMake(x + total - ts.width, (b.size.height - ts.height) / 2, ts.width, ts.height);
        }
        // Applied after centring and cutting, so an adjustment moves the title without changing
        // its width, and can carry it past the side inset.
        titleRect.origin.x += self->look_.titleOffset.horizontal;
        titleRect.origin.y += self->look_.titleOffset.vertical;
        self->imageView_->setFrame(imageRect);
        self->label_->setFrame(titleRect);
        if (self->badge_->superviewValue() == self) {
            CGSize bs = self->look_.badge ? objc::send(self->look_.badge.get(), UIStringDrawing::sel::size) : CGSizeZero;
            CGFloat h = std::max(bars::kBadgeHeight, bs.height);
            // The width is never below the height, so a short text gives a circle and a longer one
            // a capsule.
            CGFloat w = std::max(h, bs.width + 2 * kBadgePadding);
            // The badge overlaps the icon's top right corner. With a height of 18 and an icon
            // ending at x = 60 and starting at y = 5, it begins at (51, -1) before the offset.
            CGFloat x = CGRectGetMaxX(imageRect) - h / 2 + self->look_.badgeOffset.horizontal;
            CGFloat y = imageRect.origin.y - h / 3 + self->look_.badgeOffset.vertical;
            self->badge_->setFrame(CGRectMake(x, y, w, h));
            self->badge_->layer()->setCornerRadius(h / 2);
        }
    }
    static UITabBarItem* _item(B* self) { return self->item_.get(); }
    static UIImageView* _imageView(B* self) { return self->imageView_.get(); }
    static UILabel* _label(B* self) { return self->label_.get(); }
    // Answers null while no badge is shown, although the label exists all the time.
    static UILabel* _badge(B* self) { return self->badge_->superviewValue() == self ? self->badge_.get() : nullptr; }
    // Found by its item's title (a system item's own title too).
    static Ref<NSString> accessibilityLabel(B* self) {
        Ref<NSString> shown = self->item_ ? objc::send(self->item_.get(), UIAccessibilitySels::accessibilityLabel) : nullptr;
        return UIAccessibilityLabelOrShown(self, shown);
    }
};

OBJC_IMPLEMENTATION(UITabBarButton) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        OBJC_METHOD(_item),
        OBJC_METHOD(_imageView),
        OBJC_METHOD(_label),
        OBJC_METHOD(_badge),
        objc::method<&Impl::accessibilityLabel>(UIAccessibilitySels::accessibilityLabel),
    });
}
