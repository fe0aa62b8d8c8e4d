// UIFontMetrics at the toolkit's one content size category.
#include "UIKit/UIFontMetrics.h"

struct UIFontMetrics::Impl {
    static Ref<UIFontMetrics> initForTextStyle(UIFontMetrics* self, NSString* style) {
        // The superclass's init runs first, and its failure is passed on as null before any field
        // is set.
        Ref<NSObject> me = objc::sendSuper(self, UIFontMetrics::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        // A nil style becomes body, so textStyle_ is set once this initializer succeeds.
        self->textStyle_ = style ? Ref<NSString>(style) : Ref<NSString>(UIFontTextStyleBody);
        return Ref<UIFontMetrics>(self);
    }
    // Sends the message instead of calling the function, so a subclass that overrides
    // initForTextStyle: is also reached through plain init.
    static Ref<NSObject> init(UIFontMetrics* self) { return objc::send(self, sel::initForTextStyle, UIFontTextStyleBody); }
    static Ref<UIFontMetrics> metricsForTextStyle(Class, NSString* style) {
        return objc::init(UIFontMetrics::alloc(), sel::initForTextStyle, style);
    }
    static Ref<UIFontMetrics> defaultMetrics(Class) { return objc::init(UIFontMetrics::alloc(), sel::initForTextStyle, UIFontTextStyleBody); }
    // The scale at the default category is 1: the same face at the same size.
    static Ref<UIFont> scaledFontForFont(UIFontMetrics*, UIFont* font) {
        if (!font) return nullptr;
        // Going through fontWithSize gives a new font that keeps the original's system weight and
        // text style.
        return font->fontWithSize(font->pointSize());
    }
    static CGFloat scaledValueForValue(UIFontMetrics*, CGFloat value) { return value; }
    static Ref<NSString> _textStyle(UIFontMetrics* self) { return self->textStyle_; }
};

OBJC_IMPLEMENTATION(UIFontMetrics) {
    // init is registered by its selector explicitly, because that selector is declared by NSObject
    // and not in this class's own list.
    objc::methods(cls, {
        OBJC_METHOD(initForTextStyle),
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_CLASS_METHOD(metricsForTextStyle),
        OBJC_CLASS_METHOD(defaultMetrics),
        OBJC_METHOD(scaledFontForFont),
        OBJC_METHOD(scaledValueForValue),
        OBJC_METHOD(_textStyle),
    });
}
