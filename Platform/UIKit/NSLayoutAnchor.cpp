#include "UIKit/NSLayoutAnchor.h"

#include "UIKit/NSLayoutConstraint.h"

namespace {

using S = NSLayoutAnchor::sel;

Ref<NSLayoutConstraint> make(NSLayoutAnchor* self, long relation, NSLayoutAnchor* other, CGFloat multiplier,
                             CGFloat constant) {
    Ref<NSObject> first = self->item_.lock();
    Ref<NSObject> second = other ? other->item_.lock() : nullptr;
    return NSLayoutConstraint::constraintWithItem(first, self->attribute_, relation, second,
                                                  other ? other->attribute_ : 0, multiplier, constant);
}

}  // namespace

Ref<NSLayoutAnchor> NSLayoutAnchor::anchorFor(Class kind, id item, long attribute) {
    Ref<NSLayoutAnchor> a = ref_cast<NSLayoutAnchor>(objc::allocInstance(kind));
    a = ref_cast<NSLayoutAnchor>(objc::send(a.get(), NSObject::sel::init));
    a->item_ = static_cast<NSObject*>(item);
    a->attribute_ = attribute;
    return a;
}

Ref<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c) {
    return objc::send(this, sel::constraintEqualToAnchor_constant, a, c);
}
Ref<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c) {
    return objc::send(this, sel::constraintGreaterThanOrEqualToAnchor_constant, a, c);
}
Ref<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c) {
    return objc::send(this, sel::constraintLessThanOrEqualToAnchor_constant, a, c);
}
Ref<NSLayoutConstraint> NSLayoutDimension::constraintEqualToConstant(CGFloat c) {
    return objc::send(this, sel::constraintEqualToConstant, c);
}
Ref<NSLayoutConstraint> NSLayoutDimension::constraintGreaterThanOrEqualToConstant(CGFloat c) {
    return objc::send(this, sel::constraintGreaterThanOrEqualToConstant, c);
}
Ref<NSLayoutConstraint> NSLayoutDimension::constraintLessThanOrEqualToConstant(CGFloat c) {
    return objc::send(this, sel::constraintLessThanOrEqualToConstant, c);
}
Ref<NSLayoutConstraint> NSLayoutDimension::constraintEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat multiplier,
                                                                   CGFloat c) {
    return objc::send(this, sel::constraintEqualToAnchor_multiplier_constant, a, multiplier, c);
}

OBJC_IMPLEMENTATION(NSLayoutAnchor) {
    objc::addMethod(cls, sel::item, [](NSLayoutAnchor* self) { return self->item_.lock(); });
    objc::addMethod(cls, sel::attribute, [](NSLayoutAnchor* self) { return self->attribute_; });
    objc::addMethod(cls, sel::constraintEqualToAnchor,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a) { return make(self, 0, a, 1, 0); });
    objc::addMethod(cls, sel::constraintGreaterThanOrEqualToAnchor,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a) { return make(self, 1, a, 1, 0); });
    objc::addMethod(cls, sel::constraintLessThanOrEqualToAnchor,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a) { return make(self, -1, a, 1, 0); });
    objc::addMethod(cls, sel::constraintEqualToAnchor_constant,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat c) { return make(self, 0, a, 1, c); });
    objc::addMethod(cls, sel::constraintGreaterThanOrEqualToAnchor_constant,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat c) { return make(self, 1, a, 1, c); });
    objc::addMethod(cls, sel::constraintLessThanOrEqualToAnchor_constant,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat c) { return make(self, -1, a, 1, c); });
    objc::addMethod(cls, NSObject::sel::description, [](NSLayoutAnchor* self) {
        Ref<NSObject> item = self->item_.lock();
        return NSString::stringWithFormat("<%s:%p \"%s:%p.%ld\">", objc::class_getName(self->isa),
                                          static_cast<const void*>(self),
                                          item ? objc::class_getName(item->isa) : "nil",
                                          static_cast<const void*>(item.get()), self->attribute_);
    });
}

OBJC_IMPLEMENTATION(NSLayoutXAxisAnchor) {}
OBJC_IMPLEMENTATION(NSLayoutYAxisAnchor) {}

OBJC_IMPLEMENTATION(NSLayoutDimension) {
    objc::addMethod(cls, sel::constraintEqualToConstant,
                    [](NSLayoutAnchor* self, CGFloat c) { return make(self, 0, nullptr, 1, c); });
    objc::addMethod(cls, sel::constraintGreaterThanOrEqualToConstant,
                    [](NSLayoutAnchor* self, CGFloat c) { return make(self, 1, nullptr, 1, c); });
    objc::addMethod(cls, sel::constraintLessThanOrEqualToConstant,
                    [](NSLayoutAnchor* self, CGFloat c) { return make(self, -1, nullptr, 1, c); });
    objc::addMethod(cls, sel::constraintEqualToAnchor_multiplier,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat m) { return make(self, 0, a, m, 0); });
    objc::addMethod(cls, sel::constraintGreaterThanOrEqualToAnchor_multiplier,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat m) { return make(self, 1, a, m, 0); });
    objc::addMethod(cls, sel::constraintLessThanOrEqualToAnchor_multiplier,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat m) { return make(self, -1, a, m, 0); });
    objc::addMethod(cls, sel::constraintEqualToAnchor_multiplier_constant,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat m, CGFloat c) { return make(self, 0, a, m, c); });
    objc::addMethod(cls, sel::constraintGreaterThanOrEqualToAnchor_multiplier_constant,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat m, CGFloat c) { return make(self, 1, a, m, c); });
    objc::addMethod(cls, sel::constraintLessThanOrEqualToAnchor_multiplier_constant,
                    [](NSLayoutAnchor* self, NSLayoutAnchor* a, CGFloat m, CGFloat c) { return make(self, -1, a, m, c); });
}

void NSLayoutAnchorAddGetters(Class cls, bool baselines) {
    using A = NSLayoutAnchorSels;
    auto x = [](long attr) {
        return [attr](id self) { return ref_cast<NSLayoutXAxisAnchor>(NSLayoutAnchor::anchorFor(NSLayoutXAxisAnchor::class_(), self, attr)); };
    };
    auto y = [](long attr) {
        return [attr](id self) { return ref_cast<NSLayoutYAxisAnchor>(NSLayoutAnchor::anchorFor(NSLayoutYAxisAnchor::class_(), self, attr)); };
    };
    auto d = [](long attr) {
        return [attr](id self) { return ref_cast<NSLayoutDimension>(NSLayoutAnchor::anchorFor(NSLayoutDimension::class_(), self, attr)); };
    };
    objc::addMethod(cls, A::leftAnchor, x(NSLayoutAttributeLeft));
    objc::addMethod(cls, A::rightAnchor, x(NSLayoutAttributeRight));
    objc::addMethod(cls, A::leadingAnchor, x(NSLayoutAttributeLeading));
    objc::addMethod(cls, A::trailingAnchor, x(NSLayoutAttributeTrailing));
    objc::addMethod(cls, A::centerXAnchor, x(NSLayoutAttributeCenterX));
    objc::addMethod(cls, A::topAnchor, y(NSLayoutAttributeTop));
    objc::addMethod(cls, A::bottomAnchor, y(NSLayoutAttributeBottom));
    objc::addMethod(cls, A::centerYAnchor, y(NSLayoutAttributeCenterY));
    objc::addMethod(cls, A::widthAnchor, d(NSLayoutAttributeWidth));
    objc::addMethod(cls, A::heightAnchor, d(NSLayoutAttributeHeight));
    if (baselines) {
        objc::addMethod(cls, A::firstBaselineAnchor, y(NSLayoutAttributeFirstBaseline));
        objc::addMethod(cls, A::lastBaselineAnchor, y(NSLayoutAttributeLastBaseline));
    }
}
