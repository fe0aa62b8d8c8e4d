// UIButtonConfiguration: the styles, their values and the colours they resolve to.
#include "UIKit/UIButtonConfiguration.h"

#include "UIKit/UIControl.h"

namespace {

using BC = UIButtonConfiguration;

// Applies to the tinted styles while no base background is set; a base background is used as
// given, without this alpha.
constexpr CGFloat kTintedBackgroundAlpha = 0.15;
constexpr CGFloat kHighlightedAlpha = 0.6;

// Two styles answer false. Any other number, even one outside the enum, counts as having a
// background and falls through to the system fill unless it is filled or tinted.
bool hasBackground(long style) {
    return style != UIButtonConfigurationStylePlain && style != UIButtonConfigurationStyleBorderless;
}

// These styles take part in both colour choices: the tint becomes the background, so the content
// can't use it as well and turns white.
bool isFilled(long style) {
    return style == UIButtonConfigurationStyleFilled || style == UIButtonConfigurationStyleBorderedProminent;
}

// Matters to the background alone. The content of these styles takes the tint through the same
// fallback as plain and gray.
bool isTinted(long style) {
    return style == UIButtonConfigurationStyleTinted || style == UIButtonConfigurationStyleBorderedTinted;
}

}  // namespace

// Holds the functions behind the selectors. The public methods in the header send messages, which
// arrive here through the registration at the end, so a subclass can override any of them. The
// setters just store values; colours and radius are worked out on each request, so a changed value
// shows in the next answer.
struct UIButtonConfiguration::Impl {
    // Builds an instance of the class the factory was sent to, so a factory called on a subclass
    // gives that subclass. Fields other than the style keep the defaults from their declarations,
    // such as leading image placement. A null instance is passed back as null.
    static Ref<BC> make(Class cls, long style) {
        Ref<BC> c = objc::ref_cast<BC>(objc::newInstance(cls));
        if (c) c->style_ = style;
        return c;
    }
    // In a class method self is the class object itself, which is why it can be cast and handed to
    // make.
    static Ref<BC> plainButtonConfiguration(id self) { return make(static_cast<Class>(self), UIButtonConfigurationStylePlain); }
    static Ref<BC> tintedButtonConfiguration(id self) { return make(static_cast<Class>(self), UIButtonConfigurationStyleTinted); }
    static Ref<BC> grayButtonConfiguration(id self) { return make(static_cast<Class>(self), UIButtonConfigurationStyleGray); }
    static Ref<BC> filledButtonConfiguration(id self) { return make(static_cast<Class>(self), UIButtonConfigurationStyleFilled); }
    static Ref<BC> borderlessButtonConfiguration(id self) {
        return make(static_cast<Class>(self), UIButtonConfigurationStyleBorderless);
    }
    static Ref<BC> borderedButtonConfiguration(id self) {
        return make(static_cast<Class>(self), UIButtonConfigurationStyleBordered);
    }
    static Ref<BC> borderedTintedButtonConfiguration(id self) {
        return make(static_cast<Class>(self), UIButtonConfigurationStyleBorderedTinted);
    }
    static Ref<BC> borderedProminentButtonConfiguration(id self) {
        return make(static_cast<Class>(self), UIButtonConfigurationStyleBorderedProminent);
    }
    // The style has no setter: it is fixed by the factory, and copy passes it on.
    static long _style(BC* self) { return self->style_; }
    static Ref<NSString> title(BC* self) { return self->title_; }
    // Storing a string made from the argument keeps later edits to a mutable string out of the
    // configuration. Null clears the title and never reaches stringWithString.
    static void setTitle(BC* self, NSString* t) { self->title_ = t ? NSString::stringWithString(t) : nullptr; }
    static Ref<NSString> subtitle(BC* self) { return self->subtitle_; }
    static void setSubtitle(BC* self, NSString* t) { self->subtitle_ = t ? NSString::stringWithString(t) : nullptr; }
    static Ref<UIImage> image(BC* self) { return self->image_; }
    static void setImage(BC* self, UIImage* i) { self->image_ = i; }
    static unsigned long imagePlacement(BC* self) { return self->imagePlacement_; }
    static void setImagePlacement(BC* self, unsigned long e) { self->imagePlacement_ = e; }
    static CGFloat imagePadding(BC* self) { return self->imagePadding_; }
    static void setImagePadding(BC* self, CGFloat p) { self->imagePadding_ = p; }
    static CGFloat titlePadding(BC* self) { return self->titlePadding_; }
    static void setTitlePadding(BC* self, CGFloat p) { self->titlePadding_ = p; }
    static Ref<UIColor> baseForegroundColor(BC* self) { return self->baseForegroundColor_; }
    // Null removes the override, and the colour comes from the style and tint again.
    static void setBaseForegroundColor(BC* self, UIColor* c) { self->baseForegroundColor_ = c; }
    static Ref<UIColor> baseBackgroundColor(BC* self) { return self->baseBackgroundColor_; }
    static void setBaseBackgroundColor(BC* self, UIColor* c) { self->baseBackgroundColor_ = c; }
    static long cornerStyle(BC* self) { return self->cornerStyle_; }
    static void setCornerStyle(BC* self, long s) { self->cornerStyle_ = s; }
    static CGFloat _fixedCornerRadius(BC* self) { return self->fixedCornerRadius_; }
    // Kept whatever the corner style is, but it takes effect only while cornerStyle is Fixed.
    static void _setFixedCornerRadius(BC* self, CGFloat r) { self->fixedCornerRadius_ = r; }
    static long buttonSize(BC* self) { return self->buttonSize_; }
    static void setButtonSize(BC* self, long s) { self->buttonSize_ = s; }
    static NSDirectionalEdgeInsets contentInsets(BC* self) { return self->contentInsets_; }
    static void setContentInsets(BC* self, NSDirectionalEdgeInsets i) { self->contentInsets_ = i; }

    // Disabled is tested first, so it wins over a base colour and over highlighting: a state with
    // both bits set gives the plain tertiary label colour.
    static Ref<UIColor> _foregroundColorForState_tintColor(BC* self, unsigned long state, UIColor* tint) {
        if (state & UIControlStateDisabled) return UIColor::tertiaryLabelColor();
        Ref<UIColor> c = self->baseForegroundColor_;
        // The order is base colour, white for filled styles, the tint, then system blue when the
        // tint is null. Wrapping the tint in a Ref gives both branches of the conditional the same
        // type.
        if (!c) c = isFilled(self->style_) ? UIColor::whiteColor() : tint ? Ref<UIColor>(tint) : UIColor::systemBlueColor();
        // Only the local reference is replaced; the stored base colour keeps its alpha for the
        // next call.
        if (state & UIControlStateHighlighted) c = c->colorWithAlphaComponent(kHighlightedAlpha);
        return c;
    }
    static Ref<UIColor> _backgroundColorForState_tintColor(BC* self, unsigned long state, UIColor* tint) {
        // This comes before the state tests, so plain and borderless answer the base background in
        // every state. Without one the answer is null, and a caller must take that as nothing to
        // draw.
        if (!hasBackground(self->style_)) return self->baseBackgroundColor_;
        if (state & UIControlStateDisabled) return UIColor::tertiarySystemFillColor();
        Ref<UIColor> base = tint ? Ref<UIColor>(tint) : UIColor::systemBlueColor();
        Ref<UIColor> c = self->baseBackgroundColor_;
        if (!c) {
            // A set base background skips these choices. What is left after filled and tinted,
            // namely gray and bordered, ignores the tint.
            if (isFilled(self->style_)) c = base;
            else if (isTinted(self->style_)) c = base->colorWithAlphaComponent(kTintedBackgroundAlpha);
            else c = UIColor::systemFillColor();
        }
        if (state & UIControlStateHighlighted) c = c->colorWithAlphaComponent(kHighlightedAlpha);
        return c;
    }
    // The height counts for the capsule alone: 44 points high gives a radius of 22. Dynamic,
    // medium and unknown values share the default.
    static CGFloat _cornerRadiusForHeight(BC* self, CGFloat height) {
        switch (self->cornerStyle_) {
            case UIButtonConfigurationCornerStyleFixed: return self->fixedCornerRadius_;
            case UIButtonConfigurationCornerStyleSmall: return 6;
            case UIButtonConfigurationCornerStyleLarge: return 12;
            case UIButtonConfigurationCornerStyleCapsule: return height / 2;
            default: return 8;
        }
    }
    // Taking the class from the object keeps a subclass instance in its own class. Fields are
    // carried over by hand, so a new field must be added here or copies will silently hold its
    // default. Sharing the string objects is fine because the setters stored their own.
    static Ref<NSObject> copy(BC* self) {
        Ref<BC> c = make(objc::object_getClass(self), self->style_);
        c->title_ = self->title_;
        c->subtitle_ = self->subtitle_;
        c->image_ = self->image_;
        c->imagePlacement_ = self->imagePlacement_;
        c->imagePadding_ = self->imagePadding_;
        c->titlePadding_ = self->titlePadding_;
        c->fixedCornerRadius_ = self->fixedCornerRadius_;
        c->baseForegroundColor_ = self->baseForegroundColor_;
        c->baseBackgroundColor_ = self->baseBackgroundColor_;
        c->cornerStyle_ = self->cornerStyle_;
        c->buttonSize_ = self->buttonSize_;
        c->contentInsets_ = self->contentInsets_;
        return c;
    }
};

// Ties each selector to its function. Factories are registered as class methods, which makes self
// a class there, and copy uses NSObject's selector so that a general copy message lands here.
OBJC_IMPLEMENTATION(UIButtonConfiguration) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(plainButtonConfiguration),
        OBJC_CLASS_METHOD(tintedButtonConfiguration),
        OBJC_CLASS_METHOD(grayButtonConfiguration),
        OBJC_CLASS_METHOD(filledButtonConfiguration),
        OBJC_CLASS_METHOD(borderlessButtonConfiguration),
        OBJC_CLASS_METHOD(borderedButtonConfiguration),
        OBJC_CLASS_METHOD(borderedTintedButtonConfiguration),
        OBJC_CLASS_METHOD(borderedProminentButtonConfiguration),
        OBJC_METHOD(_style),
        OBJC_METHOD(title),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(subtitle),
        OBJC_METHOD(setSubtitle),
        OBJC_METHOD(image),
        OBJC_METHOD(setImage),
        OBJC_METHOD(imagePlacement),
        OBJC_METHOD(setImagePlacement),
        OBJC_METHOD(imagePadding),
        OBJC_METHOD(setImagePadding),
        OBJC_METHOD(titlePadding),
        OBJC_METHOD(setTitlePadding),
        OBJC_METHOD(baseForegroundColor),
        OBJC_METHOD(setBaseForegroundColor),
        OBJC_METHOD(baseBackgroundColor),
        OBJC_METHOD(setBaseBackgroundColor),
        OBJC_METHOD(cornerStyle),
        OBJC_METHOD(setCornerStyle),
        OBJC_METHOD(_fixedCornerRadius),
        OBJC_METHOD(_setFixedCornerRadius),
        OBJC_METHOD(buttonSize),
        OBJC_METHOD(setButtonSize),
        OBJC_METHOD(contentInsets),
        OBJC_METHOD(setContentInsets),
        OBJC_METHOD(_foregroundColorForState_tintColor),
        OBJC_METHOD(_backgroundColorForState_tintColor),
        OBJC_METHOD(_cornerRadiusForHeight),
        objc::method<&Impl::copy>(NSObject::sel::copy),
    });
}
