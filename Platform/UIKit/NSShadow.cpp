// NSShadow.
#include "UIKit/NSShadow.h"

#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIColor.h"

Ref<UIColor> NSShadow::shadowColor() { return objc::send(this, sel::shadowColor); }
void NSShadow::setShadowColor(UIColor* c) { objc::send(this, sel::setShadowColor, c); }

OBJC_IMPLEMENTATION(NSShadow) {
    objc::addMethod(cls, sel::shadowOffset, [](NSShadow* self) { return self->offset_; });
    objc::addMethod(cls, sel::setShadowOffset, [](NSShadow* self, CGSize s) { self->offset_ = s; });
    objc::addMethod(cls, sel::shadowBlurRadius, [](NSShadow* self) { return self->blur_; });
    objc::addMethod(cls, sel::setShadowBlurRadius, [](NSShadow* self, CGFloat r) { self->blur_ = std::max(0.0, r); });
    objc::addMethod(cls, sel::shadowColor, [](NSShadow* self) -> Ref<UIColor> {
        return self->color_ ? self->color_ : UIColor::colorWithWhite(0, 1.0 / 3.0);
    });
    objc::addMethod(cls, sel::setShadowColor, [](NSShadow* self, UIColor* c) { self->color_ = c; });
    objc::addMethod(cls, sel::isEqual, [](NSShadow* self, id other) {
        auto* o = dynamic_cast<NSShadow*>(other);
        return o && o->offset_ == self->offset_ && o->blur_ == self->blur_ && objc::isEqual(o->color_, self->color_);
    });
    objc::addMethod(cls, sel::hash, [](NSShadow* self) {
        return static_cast<unsigned long>(self->offset_.width * 1000 + self->offset_.height * 31 + self->blur_);
    });
    objc::addMethod(cls, sel::copy, [](NSShadow* self) -> Ref<NSObject> {
        Ref<NSShadow> s = NSShadow::shadow();
        s->offset_ = self->offset_;
        s->blur_ = self->blur_;
        s->color_ = self->color_;
        return s;
    });
    objc::addMethod(cls, sel::description, [](NSShadow* self) {
        return NSString::stringWithFormat("NSShadow {%g, %g} blur = %g color = {%@}", self->offset_.width,
                                          self->offset_.height, self->blur_, self->color_);
    });
    objc::addMethod(cls, NSCoding::encodeWithCoder, [](NSShadow* self, NSCoder* coder) {
        coder->encodeDouble(self->offset_.width, "NSShadowHoriz"_ns);
        coder->encodeDouble(self->offset_.height, "NSShadowVert"_ns);
        coder->encodeDouble(self->blur_, "NSShadowBlurRadius"_ns);
        if (self->color_) coder->encodeObject(self->color_, "NSShadowColor"_ns);
    });
}
