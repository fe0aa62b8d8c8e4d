// UINavigationBar: items, the title label, the back button and the bar button item views.
#include "UIKit/UINavigationBar.h"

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

constexpr CGFloat kSideMargin = 8, kItemSpacing = 8;

static const objc::Sel<void(id)> backTapped{"_backButtonTapped:"};
static const objc::Sel<void(id)> sendActionFromView{"_sendActionFromView:"};

UINavigationItem* top(NB* bar) { return bar->items_.empty() ? nullptr : bar->items_.back().get(); }
UINavigationItem* back(NB* bar) { return bar->items_.size() < 2 ? nullptr : bar->items_[bar->items_.size() - 2].get(); }

Ref<NSString> backTitle(UINavigationItem* item) {
    if (!item) return nullptr;
    if (item->backBarButtonItem_ && item->backBarButtonItem_->title_) return item->backBarButtonItem_->title_;
    if (item->backButtonTitle_) return item->backButtonTitle_;
    if (item->title_ && item->title_->length()) return item->title_;
    return NSStr("Back");
}

// The view that shows a bar button item: its custom view, else a system button with its title or
// image whose tap performs the item's action.
Ref<UIView> viewForItem(UIBarButtonItem* item) {
    if (UIView* custom = item->customView()) return Ref<UIView>(custom);
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
    if (Ref<UIImage> image = item->image()) b->setImage(image, UIControlStateNormal);
    else b->setTitle(item->title(), UIControlStateNormal);
    if (item->style_ == UIBarButtonItemStyleDone) b->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    else b->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    if (item->tintColor_) b->setTintColor(item->tintColor_);
    b->setEnabled(item->isEnabled());
    if (item->accessibilityIdentifier_) b->setAccessibilityIdentifier(item->accessibilityIdentifier_);
    b->addTarget(item, sendActionFromView, UIControlEventTouchUpInside);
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
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
        titleLabel_->setTextAlignment(1);
    }
    if (item && item->titleView_) {
        titleLabel_->removeFromSuperview();
        addSubview(item->titleView_);
        shownTitleView_ = item->titleView_;
    } else {
        titleLabel_->setText(item ? item->title_.get() : nullptr);
        if (titleTextAttributes_)
            if (id c = titleTextAttributes_->objectForKey(NSForegroundColorAttributeName))
                titleLabel_->setTextColor(dynamic_cast<UIColor*>(c));
        if (titleLabel_->superview_ != this) addSubview(titleLabel_);
    }
    // Back button: when there is an item below, unless hidden or replaced by left items.
    bool hasLeft = item && item->leftItems_ && item->leftItems_->count();
    bool showBack = item && back(this) && !item->hidesBackButton_ && (!hasLeft || item->leftItemsSupplementBackButton_);
    if (showBack) {
        if (!backButton_) {
            backButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
            backButton_->setImage(UIImage::systemImageNamed("chevron.left"_ns), UIControlStateNormal);
            backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
            backButton_->addTarget(this, backTapped, UIControlEventTouchUpInside);
        }
        backButton_->setTitle(backTitle(back(this)), UIControlStateNormal);
        if (backButton_->superview_ != this) addSubview(backButton_);
    } else if (backButton_) {
        backButton_->removeFromSuperview();
    }
    if (item) {
        if (item->leftItems_)
            for (auto& o : *item->leftItems_) {
                Ref<UIView> v = viewForItem(static_cast<UIBarButtonItem*>(o.get()));
                addSubview(v);
                leftViews_.push_back(v);
            }
        if (item->rightItems_)
            for (auto& o : *item->rightItems_) {
                Ref<UIView> v = viewForItem(static_cast<UIBarButtonItem*>(o.get()));
                addSubview(v);
                rightViews_.push_back(v);
            }
    }
    setNeedsLayout();
}

UINavigationBar::~UINavigationBar() = default;

OBJC_IMPLEMENTATION(UINavigationBar) {
    objc::addMethod(cls, UIView::sel::initWithFrame, [](NB* self, CGRect frame) -> Ref<UIView> {
        Ref<UIView> me = objc::sendSuper(self, NB::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setBackgroundColor(UIColor::systemBackgroundColor());
        self->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        self->itemsChanged();
        return me;
    });
    objc::addMethod(cls, S::items, [](NB* self) -> Ref<NSArray> {
        return NSArray::arrayWithVector(NSArray::Items(self->items_.begin(), self->items_.end()));
    });
    objc::addMethod(cls, S::setItems, [](NB* self, NSArray* items) { objc::send(self, S::setItems_animated, items, false); });
    objc::addMethod(cls, S::setItems_animated, [](NB* self, NSArray* items, bool) {
        self->items_.clear();
        if (items)
            for (auto& o : *items)
                if (auto* i = dynamic_cast<UINavigationItem*>(o.get())) {
                    self->items_.emplace_back(i);
                    i->bar_ = self;
                }
        self->itemsChanged();
    });
    objc::addMethod(cls, S::pushNavigationItem_animated, [](NB* self, UINavigationItem* item, bool) {
        if (!item) return;
        self->items_.emplace_back(item);
        item->bar_ = self;
        self->itemsChanged();
    });
    objc::addMethod(cls, S::popNavigationItemAnimated, [](NB* self, bool) -> Ref<UINavigationItem> {
        if (self->items_.empty()) return nullptr;
        Ref<UINavigationItem> popped = self->items_.back();
        self->items_.pop_back();
        self->itemsChanged();
        return popped;
    });
    objc::addMethod(cls, S::topItem, [](NB* self) { return top(self); });
    objc::addMethod(cls, S::backItem, [](NB* self) { return back(self); });
    objc::addMethod(cls, S::delegate, [](NB* self) { return self->delegate_.lock(); });
    objc::addMethod(cls, S::setDelegate, [](NB* self, id d) { self->delegate_ = static_cast<NSObject*>(d); });
    objc::addMethod(cls, S::prefersLargeTitles, [](NB* self) { return self->prefersLargeTitles_; });
    objc::addMethod(cls, S::setPrefersLargeTitles, [](NB* self, bool b) { self->prefersLargeTitles_ = b; });
    objc::addMethod(cls, S::isTranslucent, [](NB* self) { return self->translucent_; });
    objc::addMethod(cls, S::setTranslucent, [](NB* self, bool b) { self->translucent_ = b; });
    objc::addMethod(cls, S::barTintColor, [](NB* self) { return self->barTintColor_; });
    objc::addMethod(cls, S::setBarTintColor, [](NB* self, UIColor* c) {
        self->barTintColor_ = c;
        self->setBackgroundColor(c ? Ref<UIColor>(c) : UIColor::systemBackgroundColor());
    });
    objc::addMethod(cls, S::barStyle, [](NB* self) { return self->barStyle_; });
    objc::addMethod(cls, S::setBarStyle, [](NB* self, long s) { self->barStyle_ = s; });
    objc::addMethod(cls, S::titleTextAttributes, [](NB* self) { return self->titleTextAttributes_; });
    objc::addMethod(cls, S::setTitleTextAttributes, [](NB* self, NSDictionary* a) {
        self->titleTextAttributes_ = a;
        self->itemsChanged();
    });
    objc::addMethod(cls, S::largeTitleTextAttributes, [](NB* self) { return self->largeTitleTextAttributes_; });
    objc::addMethod(cls, S::setLargeTitleTextAttributes, [](NB* self, NSDictionary* a) { self->largeTitleTextAttributes_ = a; });
    objc::addMethod(cls, S::_titleLabel, [](NB* self) { return self->titleLabel_.get(); });
    objc::addMethod(cls, S::_backButton, [](NB* self) -> UIButton* {
        return self->backButton_ && self->backButton_->superview_ == self ? self->backButton_.get() : nullptr;
    });

    // The back button: the delegate decides (a navigation controller pops its controller); without a
    // delegate the bar pops its item.
    objc::addMethod(cls, backTapped, [](NB* self, id) {
        UINavigationItem* item = top(self);
        Ref<NSObject> d = self->delegate_.lock();
        if (d && objc::send(d.get(), NSObject::sel::respondsToSelector, S::navigationBar_shouldPopItem.sel())) {
            if (!objc::send(d.get(), S::navigationBar_shouldPopItem, self, item)) return;
        }
        objc::send(self, S::popNavigationItemAnimated, true);
    });

    // Layout: leading parts from the left, trailing from the right (first item outermost), the
    // title centred in the bar (moved inwards when the sides leave too little room).
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](NB* self) {
        objc::sendSuper(self, NB::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        CGFloat left = b.origin.x + kSideMargin, right = b.origin.x + b.size.width - kSideMargin;
        auto placeLeft = [&](UIView* v) {
            CGSize s = fittingSize(v);
            v->setFrame(CGRectMake(left, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height));
            left += s.width + kItemSpacing;
        };
        auto placeRight = [&](UIView* v) {
            CGSize s = fittingSize(v);
            right -= s.width;
            v->setFrame(CGRectMake(right, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height));
            right -= kItemSpacing;
        };
        if (self->backButton_ && self->backButton_->superview_ == self) placeLeft(self->backButton_);
        for (auto& v : self->leftViews_) placeLeft(v);
        for (auto& v : self->rightViews_) placeRight(v);
        UIView* title = self->shownTitleView_ ? self->shownTitleView_.get() : self->titleLabel_.get();
        if (!title || title->superview_ != self) return;
        CGSize s = fittingSize(title);
        CGFloat avail = std::max<CGFloat>(0, right - left);
        s.width = std::min(s.width, avail);
        CGFloat x = b.origin.x + (b.size.width - s.width) / 2;
        x = std::clamp(x, left, std::max(left, right - s.width));
        title->setFrame(CGRectMake(x, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height));
    });
    objc::addMethod(cls, UIView::sel::intrinsicContentSize, [](NB*) { return CGSizeMake(UIViewNoIntrinsicMetric, 44); });
    objc::addMethod(cls, UIView::sel::sizeThatFits, [](NB*, CGSize s) { return CGSizeMake(s.width, 44); });
}
