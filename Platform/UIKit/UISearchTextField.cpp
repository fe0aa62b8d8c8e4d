// UISearchTextField and UISearchToken: tokens, their drawing and the search field's look.
#include "UIKit/UISearchTextField.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKit_internal.h"

namespace {

using ST = UISearchTextField;
constexpr CGFloat kSearchFieldCornerRadius = 10;
constexpr CGFloat kTokenGap = 4;
constexpr CGFloat kTokenPadding = 6;
constexpr CGFloat kTokenIconSide = 14;
constexpr CGFloat kTokenBackgroundAlpha = 0.15;
constexpr CGFloat kGlassSide = 20;
constexpr CGFloat kGlassPadding = 6;

}  // namespace

struct UISearchToken::Impl {
    static Ref<UISearchToken> tokenWithIcon_text(id self, UIImage* icon, NSString* text) {
        Ref<UISearchToken> t = objc::ref_cast<UISearchToken>(objc::newInstance(static_cast<Class>(self)));
        t->image_ = icon;
        t->text_ = text ? NSString::stringWithString(text) : nullptr;
        return t;
    }
    static Ref<NSObject> representedObject(UISearchToken* self) { return self->representedObject_; }
    static void setRepresentedObject(UISearchToken* self, id o) { self->representedObject_ = static_cast<NSObject*>(o); }
    static Ref<UIImage> _image(UISearchToken* self) { return self->image_; }
    static Ref<NSString> _text(UISearchToken* self) { return self->text_; }
};

OBJC_IMPLEMENTATION(UISearchToken) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(tokenWithIcon_text),
        OBJC_METHOD(representedObject),
        OBJC_METHOD(setRepresentedObject),
        OBJC_METHOD(_image),
        OBJC_METHOD(_text),
    });
}

struct UISearchTextField::Impl {
    static Ref<UIView> initWithFrame(ST* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, ST::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->tokens_ = NSMutableArray::array();
        self->setBackgroundColor(UIColor::tertiarySystemFillColor());
        self->layer()->setCornerRadius(kSearchFieldCornerRadius);
        Ref<UIImage> glassImage = UIImage::systemImageNamed("magnifyingglass"_ns);
        Ref<UIImageView> glass = UIImageView::alloc()->initWithImage(glassImage);
        glass->setFrame(CGRectMake(0, 0, kGlassSide + 2 * kGlassPadding, kGlassSide));
        glass->setContentMode(UIViewContentModeCenter);
        glass->setTintColor(UIColor::secondaryLabelColor());
        self->setLeftView(glass);
        self->setLeftViewMode(UITextFieldViewModeAlways);
        self->setClearButtonMode(UITextFieldViewModeWhileEditing);
        self->setPlaceholder("Search"_ns);
        return me;
    }
    static Ref<NSArray> tokens(ST* self) { return NSArray::arrayWithArray(Ref<NSArray>(self->tokens_.get())); }
    static void changed(ST* self) {
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsDisplay();
        self->setNeedsLayout();
    }
    static void setTokens(ST* self, NSArray* tokens) {
        self->tokens_ = tokens ? NSMutableArray::arrayWithArray(Ref<NSArray>(tokens)) : NSMutableArray::array();
        changed(self);
    }
    static void insertToken_atIndex(ST* self, UISearchToken* token, long index) {
        if (!token) NSException::raise(NSInvalidArgumentException, "a search token cannot be nil");
        if (index < 0 || index > long(self->tokens_->count()))
            NSException::raise(NSRangeException, "token index %ld beyond bounds (%lu tokens)", index, self->tokens_->count());
        self->tokens_->insertObject(Ref<objc_object>(token), static_cast<unsigned long>(index));
        changed(self);
    }
    static void removeTokenAtIndex(ST* self, long index) {
        if (index < 0 || index >= long(self->tokens_->count()))
            NSException::raise(NSRangeException, "token index %ld beyond bounds (%lu tokens)", index, self->tokens_->count());
        self->tokens_->removeObjectAtIndex(static_cast<unsigned long>(index));
        changed(self);
    }
    static Ref<UIColor> tokenBackgroundColor(ST* self) { return self->tokenBackgroundColor_; }
    static void setTokenBackgroundColor(ST* self, UIColor* c) {
        self->tokenBackgroundColor_ = c;
        self->setNeedsDisplay();
    }
    static bool allowsDeletingTokens(ST* self) { return self->allowsDeletingTokens_; }
    static void setAllowsDeletingTokens(ST* self, bool b) { self->allowsDeletingTokens_ = b; }
    static bool allowsCopyingTokens(ST* self) { return self->allowsCopyingTokens_; }
    static void setAllowsCopyingTokens(ST* self, bool b) { self->allowsCopyingTokens_ = b; }

    // The width of each token's capsule.
    static CGFloat tokenWidth(ST* self, UISearchToken* token, UIFont* font) {
        Ref<NSString> text = objc::send(token, UISearchToken::sel::_text);
        Ref<UIImage> icon = objc::send(token, UISearchToken::sel::_image);
        CGFloat w = 2 * kTokenPadding + uikit::textSize(text, Ref<UIFont>(font)).width;
        if (icon) w += kTokenIconSide + (text ? kTokenGap : 0);
        return w;
    }
    static CGFloat tokensWidth(ST* self) {
        Ref<UIFont> font = objc::send(self, UISearchTextField::sel::font);
        CGFloat w = 0;
        for (auto* t : self->tokens_->of<UISearchToken>())
            if (t) w += tokenWidth(self, t, font) + kTokenGap;
        return w;
    }
    static CGRect textRectForBounds(ST* self, CGRect b) {
        CGRect r = objc::sendSuper(self, ST::class_(), UITextField::sel::textRectForBounds, b);
        CGFloat shift = std::min(tokensWidth(self), r.size.width);
        return CGRectMake(r.origin.x + shift, r.origin.y, r.size.width - shift, r.size.height);
    }
    static void drawRect(ST* self, CGRect rect) {
        objc::sendSuper(self, ST::class_(), UIView::sel::drawRect, rect);
        if (self->tokens_->count() == 0) return;
        CGRect b = self->bounds();
        bool editing = objc::send(self, UITextField::sel::isEditing);
        CGRect text = editing ? objc::send(self, UITextField::sel::editingRectForBounds, b)
                              : objc::send(self, UITextField::sel::textRectForBounds, b);
        Ref<UIFont> font = objc::send(self, UISearchTextField::sel::font);
        CGFloat lineHeight = std::ceil(objc::send(font.get(), UIFont::sel::lineHeight));
        CGFloat h = lineHeight + 4, y = text.origin.y + std::round((text.size.height - h) / 2);
        CGFloat x = text.origin.x - tokensWidth(self);
        Ref<UIColor> tint = objc::send(self, UIView::sel::tintColor);
        Ref<UIColor> fill = self->tokenBackgroundColor_ ? self->tokenBackgroundColor_
                                                        : uikit::fadedColor(tint ? tint : UIColor::systemBlueColor(), kTokenBackgroundAlpha);
        for (auto* t : self->tokens_->of<UISearchToken>()) {
            if (!t) continue;
            CGFloat w = tokenWidth(self, t, font);
            uikit::fillRoundedRect(CGRectMake(x, y, w, h), h / 2, fill);
            CGFloat cx = x + kTokenPadding;
            Ref<UIImage> icon = objc::send(t, UISearchToken::sel::_image);
            if (icon) {
                uikit::drawImage(icon, CGRectMake(cx, y + (h - kTokenIconSide) / 2, kTokenIconSide, kTokenIconSide), UIColor::labelColor());
                cx += kTokenIconSide + kTokenGap;
            }
            Ref<NSString> label = objc::send(t, UISearchToken::sel::_text);
            if (label) uikit::drawText(label, CGRectMake(cx, y, x + w - kTokenPadding - cx, h), font, UIColor::labelColor(), 0);
            x += w + kTokenGap;
        }
    }
};

OBJC_IMPLEMENTATION(UISearchTextField) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(tokens),
        OBJC_METHOD(setTokens),
        OBJC_METHOD(insertToken_atIndex),
        OBJC_METHOD(removeTokenAtIndex),
        OBJC_METHOD(tokenBackgroundColor),
        OBJC_METHOD(setTokenBackgroundColor),
        OBJC_METHOD(allowsDeletingTokens),
        OBJC_METHOD(setAllowsDeletingTokens),
        OBJC_METHOD(allowsCopyingTokens),
        OBJC_METHOD(setAllowsCopyingTokens),
        objc::method<&Impl::textRectForBounds>(UITextField::sel::textRectForBounds),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}
