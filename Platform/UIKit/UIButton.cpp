// UIButton: per-state values, the title label and image views, layout and intrinsic size.
#include "UIKit/UIButton.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILabel.h"

namespace {

using S = UIButton::sel;
using B = UIButton;

CGRect inset(CGRect r, UIEdgeInsets i) { return UIEdgeInsetsInsetRect(r, i); }

// The state whose values show: highlighted and disabled take precedence over selected.
unsigned long shownState(B* self) { return objc::send(self, UIControl::sel::state); }

CGSize imageSize(B* self) {
    Ref<UIImage> image = objc::send(self, S::currentImage);
    return image ? image->size() : CGSizeZero;
}

// Places a part of `size` in the content rectangle, after `offset` (the parts are side by side).
CGRect place(B* self, CGRect content, CGSize size, CGFloat offset, CGFloat total) {
    long h = objc::send(self, UIControl::sel::effectiveContentHorizontalAlignment);
    long v = objc::send(self, UIControl::sel::contentVerticalAlignment);
    CGFloat x;
    switch (h) {
        case UIControlContentHorizontalAlignmentLeft:
        case UIControlContentHorizontalAlignmentFill: x = content.origin.x; break;
        case UIControlContentHorizontalAlignmentRight: x = content.origin.x + content.size.width - total; break;
        default: x = content.origin.x + std::round((content.size.width - total) / 2);
    }
    CGFloat y, height = size.height;
    switch (v) {
        case UIControlContentVerticalAlignmentTop: y = content.origin.y; break;
        case UIControlContentVerticalAlignmentBottom: y = content.origin.y + content.size.height - size.height; break;
        case UIControlContentVerticalAlignmentFill:
            y = content.origin.y;
            height = content.size.height;
            break;
        default: y = content.origin.y + std::round((content.size.height - size.height) / 2);
    }
    return CGRectMake(x + offset, y, size.width, height);
}

bool managed(UIView* v) { return v && objc::send(v, UIView::sel::translatesAutoresizingMaskIntoConstraints); }

}  // namespace

B::StateValues* UIButton::valuesFor(unsigned long state, bool create) {
    for (auto& [s, v] : states_)
        if (s == state) return &v;
    if (!create) return nullptr;
    states_.emplace_back(state, StateValues{});
    return &states_.back().second;
}

Ref<UIImage> UIButton::imageForState(unsigned long state) { return objc::send(this, sel::imageForState, state); }

Ref<UIButton> UIButton::buttonWithType(long type) { return objc::send(static_cast<id>(class_()), sel::buttonWithType, type); }

void UIButton::updateForState() {
    unsigned long state = shownState(this);
    if (titleLabel_) {
        Ref<NSAttributedString> at = objc::send(this, sel::attributedTitleForState, state);
        if (at) {
            titleLabel_->setAttributedText(at);
        } else {
            titleLabel_->setText(objc::send(this, sel::titleForState, state));
            titleLabel_->setTextColor(objc::send(this, sel::titleColorForState, state));
        }
    }
    if (imageView_) {
        Ref<UIImage> image = objc::send(this, sel::imageForState, state);
        imageView_->setImage(image);
        imageView_->setHidden(!image);
    }
    if (backgroundView_) {
        Ref<UIImage> bg = objc::send(this, sel::backgroundImageForState, state);
        backgroundView_->setImage(bg);
        backgroundView_->setHidden(!bg);
    }
    objc::send(this, UIView::sel::invalidateIntrinsicContentSize);
    setNeedsLayout();
}

UIButton::~UIButton() = default;

struct UIButton::Impl {
    static Ref<UIColor> defaultTitleColor(B* self, unsigned long state) {
        if (self->buttonType_ == UIButtonTypeCustom) return UIColor::whiteColor();
        if (state & UIControlStateDisabled) return UIColor::systemGrayColor();
        Ref<UIColor> tint = objc::send(self, UIView::sel::tintColor);
        if (!tint) tint = UIColor::systemBlueColor();
        if (state & UIControlStateHighlighted) return tint->colorWithAlphaComponent(0.2);
        return tint;
    }
    // The value of a state, falling back to the normal state's.
    template <class F>
    static auto lookup(B* self, unsigned long state, F field) -> decltype(field(std::declval<B::StateValues&>())) {
        if (B::StateValues* v = self->valuesFor(state, false))
            if (auto r = field(*v)) return r;
        if (state != UIControlStateNormal)
            if (B::StateValues* v = self->valuesFor(UIControlStateNormal, false)) return field(*v);
        return nullptr;
    }
    static CGSize titleSize(B* self) {
        Ref<NSString> t = objc::send(self, S::currentTitle);
        Ref<NSAttributedString> at = objc::send(self, S::currentAttributedTitle);
        if ((!t || t->length() == 0) && !at) return CGSizeZero;
        return objc::send(static_cast<UIView*>(self->titleLabel_.get()), UIView::sel::sizeThatFits, CGSizeMake(0, 0));
    }
    static Ref<B> buttonWithType(id self, long type) {
        Ref<B> b = ref_cast<B>(objc::allocInstance(static_cast<Class>(self)));
        b->buttonType_ = type;
        b = ref_cast<B>(objc::send(static_cast<UIView*>(b.get()), UIView::sel::initWithFrame, CGRectZero));
        return b;
    }
    static Ref<UIView> initWithFrame(B* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, B::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setOpaque(false);
        self->backgroundView_ = UIImageView::alloc()->initWithImage(nullptr);
        self->backgroundView_->setHidden(true);
        self->imageView_ = UIImageView::alloc()->initWithImage(nullptr);
        self->imageView_->setHidden(true);
        self->titleLabel_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        self->titleLabel_->setFont(UIFont::systemFontOfSize(uikit::kButtonTitleFontSize));
        self->titleLabel_->setTextAlignment(1);
        self->addSubview(self->backgroundView_);
        self->addSubview(self->imageView_);
        self->addSubview(self->titleLabel_);
        switch (self->buttonType_) {
            case UIButtonTypeDetailDisclosure:
            case UIButtonTypeInfoLight:
            case UIButtonTypeInfoDark: self->setImage(UIImage::systemImageNamed("info.circle"_ns), UIControlStateNormal); break;
            case UIButtonTypeContactAdd: self->setImage(UIImage::systemImageNamed("plus"_ns), UIControlStateNormal); break;
            case UIButtonTypeClose: self->setImage(UIImage::systemImageNamed("xmark"_ns), UIControlStateNormal); break;
            default: break;
        }
        self->updateForState();
        return me;
    }
    static long buttonType(B* self) { return self->buttonType_; }
    static void setTitle_forState(B* self, NSString* t, unsigned long state) {
        self->valuesFor(state, true)->title = t ? NSString::stringWithString(t) : nullptr;
        self->updateForState();
    }
    static Ref<NSString> titleForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.title; });
    }
    static void setTitleColor_forState(B* self, UIColor* c, unsigned long state) {
        self->valuesFor(state, true)->titleColor = c;
        self->updateForState();
    }
    static Ref<UIColor> titleColorForState(B* self, unsigned long state) {
        if (Ref<UIColor> c = lookup(self, state, [](B::StateValues& v) { return v.titleColor; })) return c;
        return defaultTitleColor(self, state);
    }
    static void setImage_forState(B* self, UIImage* i, unsigned long state) {
        self->valuesFor(state, true)->image = i;
        self->updateForState();
    }
    static Ref<UIImage> imageForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.image; });
    }
    static void setBackgroundImage_forState(B* self, UIImage* i, unsigned long state) {
        self->valuesFor(state, true)->backgroundImage = i;
        self->updateForState();
    }
    static Ref<UIImage> backgroundImageForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.backgroundImage; });
    }
    static void setAttributedTitle_forState(B* self, NSAttributedString* t, unsigned long state) {
        self->valuesFor(state, true)->attributedTitle = t;
        self->updateForState();
    }
    static Ref<NSAttributedString> attributedTitleForState(B* self, unsigned long state) {
        return lookup(self, state, [](B::StateValues& v) { return v.attributedTitle; });
    }
    static Ref<NSString> currentTitle(B* self) {
        if (Ref<NSAttributedString> at = objc::send(self, S::currentAttributedTitle)) return Ref<NSString>(at->string());
        return objc::send(self, S::titleForState, shownState(self));
    }
    static Ref<UIColor> currentTitleColor(B* self) { return objc::send(self, S::titleColorForState, shownState(self)); }
    static Ref<UIImage> currentImage(B* self) { return objc::send(self, S::imageForState, shownState(self)); }
    static Ref<UIImage> currentBackgroundImage(B* self) {
        return objc::send(self, S::backgroundImageForState, shownState(self));
    }
    static Ref<NSAttributedString> currentAttributedTitle(B* self) {
        return objc::send(self, S::attributedTitleForState, shownState(self));
    }
    static UILabel* titleLabel(B* self) { return self->titleLabel_.get(); }
    static UIImageView* imageView(B* self) { return self->imageView_.get(); }
    static void setHighlighted(B* self, bool h) {
        objc::sendSuper(self, B::class_(), UIControl::sel::setHighlighted, h);
        self->updateForState();
    }
    static void setSelected(B* self, bool s) {
        objc::sendSuper(self, B::class_(), UIControl::sel::setSelected, s);
        self->updateForState();
    }
    static void setEnabled(B* self, bool e) {
        objc::sendSuper(self, B::class_(), UIControl::sel::setEnabled, e);
        self->updateForState();
    }
    static void tintColorDidChange(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::tintColorDidChange);
        if (self->buttonType_ != UIButtonTypeCustom) self->updateForState();
    }
    static UIEdgeInsets contentEdgeInsets(B* self) { return self->contentEdgeInsets_; }
    static void setContentEdgeInsets(B* self, UIEdgeInsets i) {
        self->contentEdgeInsets_ = i;
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsLayout();
    }
    static UIEdgeInsets titleEdgeInsets(B* self) { return self->titleEdgeInsets_; }
    static void setTitleEdgeInsets(B* self, UIEdgeInsets i) {
        if (self->titleEdgeInsets_ == i) return;
        self->titleEdgeInsets_ = i;
        self->setNeedsLayout();
    }
    static UIEdgeInsets imageEdgeInsets(B* self) { return self->imageEdgeInsets_; }
    static void setImageEdgeInsets(B* self, UIEdgeInsets i) {
        if (self->imageEdgeInsets_ == i) return;
        self->imageEdgeInsets_ = i;
        self->setNeedsLayout();
    }
    static CGRect contentRectForBounds(B* self, CGRect bounds) {
        return inset(bounds, objc::send(self, S::contentEdgeInsets));
    }
    static CGRect backgroundRectForBounds(B*, CGRect bounds) { return bounds; }
    static CGRect imageRectForContentRect(B* self, CGRect content) {
        CGSize is = imageSize(self), ts = titleSize(self);
        CGRect r = place(self, content, is, 0, is.width + ts.width);
        return inset(r, objc::send(self, S::imageEdgeInsets));
    }
    static CGRect titleRectForContentRect(B* self, CGRect content) {
        CGSize is = imageSize(self), ts = titleSize(self);
        long h = objc::send(self, UIControl::sel::effectiveContentHorizontalAlignment);
        if (h == UIControlContentHorizontalAlignmentFill) ts.width = std::max<CGFloat>(0, content.size.width - is.width);
        else ts.width = std::min(ts.width, std::max<CGFloat>(0, content.size.width - is.width));
        CGRect r = place(self, content, ts, is.width, is.width + ts.width);
        return inset(r, objc::send(self, S::titleEdgeInsets));
    }
    static void layoutSubviews(B* self) {
        objc::sendSuper(self, B::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        CGRect content = objc::send(self, S::contentRectForBounds, b);
        auto setIfChanged = [](UIView* v, CGRect r) {
            if (managed(v) && !CGRectEqualToRect(v->frame(), r)) v->setFrame(r);
        };
        setIfChanged(self->backgroundView_, objc::send(self, S::backgroundRectForBounds, b));
        setIfChanged(self->imageView_, objc::send(self, S::imageRectForContentRect, content));
        setIfChanged(self->titleLabel_, objc::send(self, S::titleRectForContentRect, content));
    }
    static CGSize intrinsicContentSize(B* self) {
        CGSize is = imageSize(self), ts = titleSize(self);
        Ref<UIImage> bg = objc::send(self, S::currentBackgroundImage);
        UIEdgeInsets ci = objc::send(self, S::contentEdgeInsets);
        if (is.width == 0 && ts.width == 0 && !bg) return CGSizeMake(30 + ci.left + ci.right, 34 + ci.top + ci.bottom);
        CGSize s{is.width + ts.width + ci.left + ci.right, std::max(is.height, ts.height) + ci.top + ci.bottom};
        if (bg) {
            s.width = std::max(s.width, bg->size().width);
            s.height = std::max(s.height, bg->size().height);
        }
        if (self->buttonType_ == UIButtonTypeSystem) s.height = std::max<CGFloat>(s.height, 30);
        return s;
    }
    static CGSize sizeThatFits(B* self, CGSize) { return objc::send(self, UIView::sel::intrinsicContentSize); }
    static Ref<NSObject> configuration(B* self) { return self->configuration_; }
    static void setConfiguration(B* self, id c) { self->configuration_ = static_cast<NSObject*>(c); }
    static Ref<NSObject> menu(B* self) { return self->menu_; }
    static void setMenu(B* self, id m) { self->menu_ = static_cast<NSObject*>(m); }
    static bool showsMenuAsPrimaryAction(B* self) { return self->showsMenuAsPrimaryAction_; }
    static void setShowsMenuAsPrimaryAction(B* self, bool b) { self->showsMenuAsPrimaryAction_ = b; }
    static bool adjustsImageWhenHighlighted(B* self) { return self->adjustsImageWhenHighlighted_; }
    static void setAdjustsImageWhenHighlighted(B* self, bool b) { self->adjustsImageWhenHighlighted_ = b; }
};

OBJC_IMPLEMENTATION(UIButton) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(buttonWithType),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(buttonType),
        // Per-state values.
        OBJC_METHOD(setTitle_forState),
        OBJC_METHOD(titleForState),
        OBJC_METHOD(setTitleColor_forState),
        OBJC_METHOD(titleColorForState),
        OBJC_METHOD(setImage_forState),
        OBJC_METHOD(imageForState),
        OBJC_METHOD(setBackgroundImage_forState),
        OBJC_METHOD(backgroundImageForState),
        OBJC_METHOD(setAttributedTitle_forState),
        OBJC_METHOD(attributedTitleForState),
        OBJC_METHOD(currentTitle),
        OBJC_METHOD(currentTitleColor),
        OBJC_METHOD(currentImage),
        OBJC_METHOD(currentBackgroundImage),
        OBJC_METHOD(currentAttributedTitle),
        OBJC_METHOD(titleLabel),
        OBJC_METHOD(imageView),
        // State changes refresh the shown values.
        objc::method<&Impl::setHighlighted>(UIControl::sel::setHighlighted),
        objc::method<&Impl::setSelected>(UIControl::sel::setSelected),
        objc::method<&Impl::setEnabled>(UIControl::sel::setEnabled),
        objc::method<&Impl::tintColorDidChange>(UIView::sel::tintColorDidChange),
        // Insets and rectangles.
        OBJC_METHOD(contentEdgeInsets),
        OBJC_METHOD(setContentEdgeInsets),
        // Edge insets set from layoutSubviews must not start another pass: equal values change nothing.
        OBJC_METHOD(titleEdgeInsets),
        OBJC_METHOD(setTitleEdgeInsets),
        OBJC_METHOD(imageEdgeInsets),
        OBJC_METHOD(setImageEdgeInsets),
        OBJC_METHOD(contentRectForBounds),
        OBJC_METHOD(backgroundRectForBounds),
        OBJC_METHOD(imageRectForContentRect),
        OBJC_METHOD(titleRectForContentRect),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        OBJC_METHOD(configuration),
        OBJC_METHOD(setConfiguration),
        OBJC_METHOD(menu),
        OBJC_METHOD(setMenu),
        OBJC_METHOD(showsMenuAsPrimaryAction),
        OBJC_METHOD(setShowsMenuAsPrimaryAction),
        OBJC_METHOD(adjustsImageWhenHighlighted),
        OBJC_METHOD(setAdjustsImageWhenHighlighted),
    });
}
