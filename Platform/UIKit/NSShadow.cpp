// NSShadow.
#include "UIKit/NSShadow.h"

#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIColor.h"

Ref<UIColor> NSShadow::shadowColor() { return objc::send(this, sel::shadowColor); }
void NSShadow::setShadowColor(UIColor* c) { objc::send(this, sel::setShadowColor, c); }

struct NSShadow::Impl {
    static CGSize shadowOffset(NSShadow* self) { return self->offset_; }
    static void setShadowOffset(NSShadow* self, CGSize s) { self->offset_ = s; }
    static CGFloat shadowBlurRadius(NSShadow* self) { return self->blur_; }
    // A negative radius is stored as 0, so -2 becomes 0 while 5 is kept.
    static void setShadowBlurRadius(NSShadow* self, CGFloat r) { self->blur_ = std::max(0.0, r); }
    static Ref<UIColor> shadowColor(NSShadow* self) {
        // The fallback colour is made for the caller and not stored, so color_ stays null and the
        // shadow still counts as having no colour of its own.
        return self->color_ ? self->color_ : UIColor::colorWithWhite(0, 1.0 / 3.0);
    }
    static void setShadowColor(NSShadow* self, UIColor* c) { self->color_ = c; }
    static bool isEqual(NSShadow* self, id other) {
        auto* o = dynamic_cast<NSShadow*>(other);
        // Colours are compared with objc::isEqual, so two distinct colour objects can still match.
        return o && o->offset_ == self->offset_ && o->blur_ == self->blur_ && objc::isEqual(o->color_, self->color_);
    }
    static unsigned long hash(NSShadow* self) {
        return static_cast<unsigned long>(self->offset_.width * 1000 + self->offset_.height * 31 + self->blur_);
    }
    static Ref<NSObject> copy(NSShadow* self) {
        // A new object is needed each time, because a shadow has setters and sharing it would let
        // later changes show in the copy.
        Ref<NSShadow> s = NSShadow::shadow();
        s->offset_ = self->offset_;
        s->blur_ = self->blur_;
        // Takes the field and not the getter's result, so an unset colour remains unset in the
        // copy. A set colour object is shared between the two.
        s->color_ = self->color_;
        return s;
    }
    static Ref<NSString> description(NSShadow* self) {
        return NSString::stringWithFormat("NSShadow {%g, %g} blur = %g color = {%@}", self->offset_.width,
                                          self->offset_.height, self->blur_, self->color_);
    }
    static void encodeWithCoder(NSShadow* self, NSCoder* coder) {
        coder->encodeDouble(self->offset_.width, "NSShadowHoriz"_ns);
        coder->encodeDouble(self->offset_.height, "NSShadowVert"_ns);
        coder->encodeDouble(self->blur_, "NSShadowBlurRadius"_ns);
        // The key is left out when no colour was set, which keeps that state distinct from an
        // explicitly chosen colour.
        if (self->color_) coder->encodeObject(self->color_, "NSShadowColor"_ns);
    }
};

OBJC_IMPLEMENTATION(NSShadow) {
    objc::methods(cls, {
        OBJC_METHOD(shadowOffset),
        OBJC_METHOD(setShadowOffset),
        OBJC_METHOD(shadowBlurRadius),
        OBJC_METHOD(setShadowBlurRadius),
        OBJC_METHOD(shadowColor),
        OBJC_METHOD(setShadowColor),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(description),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
    });
}
