// UINavigationBar: items, the title label, the back button and the bar button item views.
#include "UIKit/UINavigationBar.h"

#include "UIKit/UIKit_internal.h"

#include <algorithm>

#include "UIKit/UIBarItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"

namespace {

using S = UINavigationBar::sel;
using NB = UINavigationBar;

using uikit::kBarItemSpacing;
using uikit::kBarSideMargin;

UINavigationItem* top(NB* bar) { return bar->itemsValue().empty() ? nullptr : bar->itemsValue().back().get(); }
UINavigationItem* back(NB* bar) {
    const auto& items = bar->itemsValue();
    return items.size() < 2 ? nullptr : items[items.size() - 2].get();
}

Ref<NSString> backTitle(UINavigationItem* item) {
    if (!item) return nullptr;
    if (item->backBarButtonItemValue() && item->backBarButtonItemValue()->titleValue()) return item->backBarButtonItemValue()->titleValue();
    if (item->backButtonTitleValue()) return item->backButtonTitleValue();
    if (item->titleValue() && item->titleValue()->length()) return item->titleValue();
    return NSStr("Back");
}

// The view that shows a bar button item: its custom view, else a system button with its title or
// image whose tap performs the item's action.
Ref<UIView> viewForItem(UIBarButtonItem* item) {
    if (UIView* custom = item->customView()) return Ref<UIView>(custom);
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
    if (Ref<UIImage> image = item->image()) b->setImage(image, UIControlStateNormal);
    else b->setTitle(item->title(), UIControlStateNormal);
    if (item->styleValue() == UIBarButtonItemStyleDone) b->titleLabel()->setFont(UIFont::boldSystemFontOfSize(uikit::kSystemFontSize));
    else b->titleLabel()->setFont(UIFont::systemFontOfSize(uikit::kSystemFontSize));
    if (item->tintColorValue()) b->setTintColor(item->tintColorValue());
    b->setEnabled(item->isEnabled());
    if (item->accessibilityIdentifierValue()) b->setAccessibilityIdentifier(item->accessibilityIdentifierValue());
    b->addTarget(item, UIBarButtonItem::sel::_sendActionFromView, UIControlEventTouchUpInside);
    return b;
}

CGSize fittingSize(UIView* v) {
    CGSize s = objc::send(v, UIView::sel::intrinsicContentSize);
    CGRect f = v->frame();
    if (s.width < 0) s.width = f.size.width;
    if (s.height < 0) s.height = f.size.height;
    return s;
}

}  // namespace

void UINavigationBar::replaceItems(std::vector<Ref<UINavigationItem>> items, const uikit::Key&) {
    items_ = std::move(items);
    for (auto& i : items_) i->setBar(this, uikit::key);
    itemsChanged();
}

void UINavigationBar::itemsChanged() {
    for (auto& v : leftViews_) v->removeFromSuperview();
    for (auto& v : rightViews_) v->removeFromSuperview();
    if (shownTitleView_) shownTitleView_->removeFromSuperview();
    leftViews_.clear();
    rightViews_.clear();
    shownTitleView_ = nullptr;
    UINavigationItem* item = top(this);
    // Title.
    if (!titleLabel_) {
        titleLabel_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(uikit::kSystemFontSize));
        titleLabel_->setTextAlignment(1);
    }
    if (item && item->titleViewValue()) {
        titleLabel_->removeFromSuperview();
        addSubview(item->titleViewValue());
        shownTitleView_ = item->titleViewValue();
    } else {
        titleLabel_->setText(item ? item->titleValue().get() : nullptr);
        if (titleTextAttributes_)
            if (id c = titleTextAttributes_->objectForKey(NSForegroundColorAttributeName))
                titleLabel_->setTextColor(dynamic_cast<UIColor*>(c));
        if (titleLabel_->superviewValue() != this) addSubview(titleLabel_);
    }
    // Back button: when there is an item below, unless hidden or replaced by left items.
    bool hasLeft = item && item->leftItemsValue() && item->leftItemsValue()->count();
    bool showBack = item && back(this) && !item->hidesBackButtonValue() && (!hasLeft || item->leftItemsSupplementBackButtonValue());
    if (showBack) {
        if (!backButton_) {
            backButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
            backButton_->setImage(UIImage::systemImageNamed("chevron.left"_ns), UIControlStateNormal);
            backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(uikit::kSystemFontSize));
            backButton_->addTarget(this, sel::_backButtonTapped, UIControlEventTouchUpInside);
        }
        backButton_->setTitle(backTitle(back(this)), UIControlStateNormal);
        if (backButton_->superviewValue() != this) addSubview(backButton_);
    } else if (backButton_) {
        backButton_->removeFromSuperview();
    }
    if (item) {
        if (item->leftItemsValue())
            for (auto& o : *item->leftItemsValue()) {
                Ref<UIView> v = viewForItem(static_cast<UIBarButtonItem*>(o.get()));
                addSubview(v);
                leftViews_.push_back(v);
            }
        if (item->rightItemsValue())
            for (auto& o : *item->rightItemsValue()) {
                Ref<UIView> v = viewForItem(static_cast<UIBarButtonItem*>(o.get()));
                addSubview(v);
                rightViews_.push_back(v);
            }
    }
    setNeedsLayout();
}

UINavigationBar::~UINavigationBar() = default;

struct UINavigationBar::Impl {
    static Ref<UIView> initWithFrame(NB* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, NB::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setBackgroundColor(UIColor::systemBackgroundColor());
        self->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        self->itemsChanged();
        return me;
    }
    static Ref<NSArray> items(NB* self) {
        return NSArray::arrayWithVector(NSArray::Items(self->items_.begin(), self->items_.end()));
    }
    static void setItems(NB* self, NSArray* items) { objc::send(self, S::setItems_animated, items, false); }
    static void setItems_animated(NB* self, NSArray* items, bool) {
        self->items_.clear();
        if (items)
            for (auto& o : *items)
                if (auto* i = dynamic_cast<UINavigationItem*>(o.get())) {
                    self->items_.emplace_back(i);
                    i->setBar(self, uikit::key);
                }
        self->itemsChanged();
    }
    static void pushNavigationItem_animated(NB* self, UINavigationItem* item, bool) {
        if (!item) return;
        self->items_.emplace_back(item);
        item->setBar(self, uikit::key);
        self->itemsChanged();
    }
    static Ref<UINavigationItem> popNavigationItemAnimated(NB* self, bool) {
        if (self->items_.empty()) return nullptr;
        Ref<UINavigationItem> popped = self->items_.back();
        self->items_.pop_back();
        self->itemsChanged();
        return popped;
    }
    static UINavigationItem* topItem(NB* self) { return top(self); }
    static UINavigationItem* backItem(NB* self) { return back(self); }
    static Ref<NSObject> delegate(NB* self) { return self->delegate_.lock(); }
    static void setDelegate(NB* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static bool prefersLargeTitles(NB* self) { return self->prefersLargeTitles_; }
    static void setPrefersLargeTitles(NB* self, bool b) { self->prefersLargeTitles_ = b; }
    static bool isTranslucent(NB* self) { return self->translucent_; }
    static void setTranslucent(NB* self, bool b) { self->translucent_ = b; }
    static Ref<UIColor> barTintColor(NB* self) { return self->barTintColor_; }
    static void setBarTintColor(NB* self, UIColor* c) {
        self->barTintColor_ = c;
        self->setBackgroundColor(c ? Ref<UIColor>(c) : UIColor::systemBackgroundColor());
    }
    static long barStyle(NB* self) { return self->barStyle_; }
    static void setBarStyle(NB* self, long s) { self->barStyle_ = s; }
    static Ref<NSDictionary> titleTextAttributes(NB* self) { return self->titleTextAttributes_; }
    static void setTitleTextAttributes(NB* self, NSDictionary* a) {
        self->titleTextAttributes_ = a;
        self->itemsChanged();
    }
    static Ref<NSDictionary> largeTitleTextAttributes(NB* self) { return self->largeTitleTextAttributes_; }
    static void setLargeTitleTextAttributes(NB* self, NSDictionary* a) { self->largeTitleTextAttributes_ = a; }
    static UILabel* _titleLabel(NB* self) { return self->titleLabel_.get(); }
    static UIButton* _backButton(NB* self) {
        return self->backButton_ && self->backButton_->superviewValue() == self ? self->backButton_.get() : nullptr;
    }
    static void _backButtonTapped(NB* self, id) {
        UINavigationItem* item = top(self);
        Ref<NSObject> d = self->delegate_.lock();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, S::navigationBar_shouldPopItem.sel())) {
            if (!objc::send(d.get(), S::navigationBar_shouldPopItem, self, item)) return;
        }
        objc::send(self, S::popNavigationItemAnimated, true);
    }
    static void layoutSubviews(NB* self) {
        objc::sendSuper(self, NB::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        CGFloat left = b.origin.x + kBarSideMargin, right = b.origin.x + b.size.width - kBarSideMargin;
        auto placeLeft = [&](UIView* v) {
            CGSize s = fittingSize(v);
            v->setFrame(CGRectMake(left, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height));
            left += s.width + kBarItemSpacing;
        };
        auto placeRight = [&](UIView* v) {
            CGSize s = fittingSize(v);
            right -= s.width;
            v->setFrame(CGRectMake(right, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height));
            right -= kBarItemSpacing;
        };
        if (self->backButton_ && self->backButton_->superviewValue() == self) placeLeft(self->backButton_);
        for (auto& v : self->leftViews_) placeLeft(v);
        for (auto& v : self->rightViews_) placeRight(v);
        UIView* title = self->shownTitleView_ ? self->shownTitleView_.get() : self->titleLabel_.get();
        if (!title || title->superviewValue() != self) return;
        CGSize s = fittingSize(title);
        CGFloat avail = std::max<CGFloat>(0, right - left);
        s.width = std::min(s.width, avail);
        CGFloat x = b.origin.x + (b.size.width - s.width) / 2;
        x = std::clamp(x, left, std::max(left, right - s.width));
        title->setFrame(CGRectMake(x, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height));
    }
    static CGSize intrinsicContentSize(NB*) { return CGSizeMake(UIViewNoIntrinsicMetric, uikit::kNavigationBarHeight); }
    static CGSize sizeThatFits(NB*, CGSize s) { return CGSizeMake(s.width, uikit::kNavigationBarHeight); }
};

OBJC_IMPLEMENTATION(UINavigationBar) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(items),
        OBJC_METHOD(setItems),
        OBJC_METHOD(setItems_animated),
        OBJC_METHOD(pushNavigationItem_animated),
        OBJC_METHOD(popNavigationItemAnimated),
        OBJC_METHOD(topItem),
        OBJC_METHOD(backItem),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(prefersLargeTitles),
        OBJC_METHOD(setPrefersLargeTitles),
        OBJC_METHOD(isTranslucent),
        OBJC_METHOD(setTranslucent),
        OBJC_METHOD(barTintColor),
        OBJC_METHOD(setBarTintColor),
        OBJC_METHOD(barStyle),
        OBJC_METHOD(setBarStyle),
        OBJC_METHOD(titleTextAttributes),
        OBJC_METHOD(setTitleTextAttributes),
        OBJC_METHOD(largeTitleTextAttributes),
        OBJC_METHOD(setLargeTitleTextAttributes),
        OBJC_METHOD(_titleLabel),
        OBJC_METHOD(_backButton),
        // The back button: the delegate decides (a navigation controller pops its controller); without a
        // delegate the bar pops its item.
        OBJC_METHOD(_backButtonTapped),
        // Layout: leading parts from the left, trailing from the right (first item outermost), the
        // title centred in the bar (moved inwards when the sides leave too little room).
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
    });
}
