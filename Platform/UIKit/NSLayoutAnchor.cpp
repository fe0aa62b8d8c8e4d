/*
 * Turns an item and one of its attributes into layout constraints. NSLayoutAnchorAddGetters gives
 * an item's class getters that build a new anchor through anchorOf and anchorFor. The C++ methods
 * on an anchor send messages by selector, which reach the Impl functions registered on the anchor
 * classes. Those that build constraints all end in NSLayoutAnchor::Impl::make, which hands both
 * items, both attributes, the relation, multiplier and constant to NSLayoutConstraint. Anchors
 * hold their item weakly, so it is locked each time it is needed.
 */
#include "UIKit/NSLayoutAnchor.h"

#include "UIKit/NSLayoutConstraint.h"

// Allocates from the runtime class `kind`, so one function serves the x-axis, y-axis and dimension
// classes; the caller casts the result to the class it asked for.
Ref<NSLayoutAnchor> NSLayoutAnchor::anchorFor(Class kind, id item, long attribute) {
    Ref<NSLayoutAnchor> a = ref_cast<NSLayoutAnchor>(objc::allocInstance(kind));
    // init may answer a different object from the one allocated, so its result replaces `a` before
    // the fields are set.
    a = ref_cast<NSLayoutAnchor>(objc::send(a.get(), NSObject::sel::init));
    a->item_ = static_cast<NSObject*>(item);
    a->attribute_ = attribute;
    return a;
}

// The constant defaults to 0, so this always sends the `constant:` selector, even for a plain
// equality. Replacing only the one-argument `constraintEqualToAnchor:` method does not affect C++
// callers. The two inequality methods below work the same way.
Ref<NSLayoutConstraint> NSLayoutAnchor::constraintEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c) {
    return objc::send(this, sel::constraintEqualToAnchor_constant, a, c);
}
Ref<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c) {
    return objc::send(this, sel::constraintGreaterThanOrEqualToAnchor_constant, a, c);
}
Ref<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat c) {
    return objc::send(this, sel::constraintLessThanOrEqualToAnchor_constant, a, c);
}
// The constant forms are sent to selectors that are registered on NSLayoutDimension alone, since
// only a size can be compared with a plain number.
Ref<NSLayoutConstraint> NSLayoutDimension::constraintEqualToConstant(CGFloat c) {
    return objc::send(this, sel::constraintEqualToConstant, c);
}
Ref<NSLayoutConstraint> NSLayoutDimension::constraintGreaterThanOrEqualToConstant(CGFloat c) {
    return objc::send(this, sel::constraintGreaterThanOrEqualToConstant, c);
}
Ref<NSLayoutConstraint> NSLayoutDimension::constraintLessThanOrEqualToConstant(CGFloat c) {
    return objc::send(this, sel::constraintLessThanOrEqualToConstant, c);
}
// Uses the full multiplier and constant selector; the shorter multiplier-only method is reached by
// sending its selector directly.
Ref<NSLayoutConstraint> NSLayoutDimension::constraintEqualToAnchor(const Ref<NSLayoutAnchor>& a, CGFloat multiplier,
                                                                   CGFloat c) {
    return objc::send(this, sel::constraintEqualToAnchor_multiplier_constant, a, multiplier, c);
}

struct NSLayoutAnchor::Impl {
    // The anchor getters of layout items (views and guides): a fresh anchor of the item for one attribute.
    template <class A, long Attribute>
    static Ref<A> anchorOf(id self) {
        // `self` is the layout item here, not an anchor. Each call allocates, so reading the same
        // getter twice gives two objects and comparing their pointers does not tell whether they
        // name the same edge. The cast holds because the instance comes from A's own class.
        return ref_cast<A>(NSLayoutAnchor::anchorFor(A::class_(), self, Attribute));
    }
    // A constraint from this anchor to another (nil: to a constant).
    static Ref<NSLayoutConstraint> make(NSLayoutAnchor* self, long relation, NSLayoutAnchor* other, CGFloat multiplier,
                                        CGFloat constant) {
        // Strong references keep both items alive until the constraint has been built. The lock
        // gives null if the item has already gone, and that null is passed on.
        Ref<NSObject> first = self->item_.lock();
        Ref<NSObject> second = other ? other->item_.lock() : nullptr;
        // The relation is -1 for at most, 0 for equal and 1 for at least, as in layout::Relation.
        // The result reads: first attribute, relation, multiplier times second attribute plus
        // constant. With multiplier 0.5, constant 8 and a second width of 200, equality asks for
        // 108. Without a second anchor the attribute is 0, meaning none.
        return NSLayoutConstraint::constraintWithItem(first, self->attribute_, relation, second,
                                                      other ? other->attribute_ : 0, multiplier, constant);
    }
    static Ref<NSObject> item(NSLayoutAnchor* self) { return self->item_.lock(); }
    static long attribute(NSLayoutAnchor* self) { return self->attribute_; }
    // The forms without a constant call make directly with multiplier 1 and constant 0; they do
    // not go through the `constant:` methods.
    static Ref<NSLayoutConstraint> constraintEqualToAnchor(NSLayoutAnchor* self, NSLayoutAnchor* a) {
        return make(self, 0, a, 1, 0);
    }
    static Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(NSLayoutAnchor* self, NSLayoutAnchor* a) {
        return make(self, 1, a, 1, 0);
    }
    static Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(NSLayoutAnchor* self, NSLayoutAnchor* a) {
        return make(self, -1, a, 1, 0);
    }
    static Ref<NSLayoutConstraint> constraintEqualToAnchor_constant(NSLayoutAnchor* self, NSLayoutAnchor* a,
                                                                    CGFloat c) {
        return make(self, 0, a, 1, c);
    }
    // The constant is added to the other anchor's side: with c = 8 and the other edge at 100, this
    // edge must be at 108 or beyond.
    static Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor_constant(NSLayoutAnchor* self,
                                                                                 NSLayoutAnchor* a, CGFloat c) {
        return make(self, 1, a, 1, c);
    }
    static Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor_constant(NSLayoutAnchor* self, NSLayoutAnchor* a,
                                                                              CGFloat c) {
        return make(self, -1, a, 1, c);
    }
    static Ref<NSString> description(NSLayoutAnchor* self) {
        // Locked once and held, so the class name and the pointer printed below describe the same
        // live item; an item that has gone prints as "nil" with a null pointer.
        Ref<NSObject> item = self->item_.lock();
        return NSString::stringWithFormat("<%s:%p \"%s:%p.%ld\">", objc::class_getName(self->isa),
                                          static_cast<const void*>(self),
                                          item ? objc::class_getName(item->isa) : "nil",
                                          static_cast<const void*>(item.get()), self->attribute_);
    }
};

// OBJC_METHOD takes a single name, so a selector in `sel` and its function in Impl must be spelled
// alike. description is paired by hand with NSObject's selector and so replaces the inherited
// method.
OBJC_IMPLEMENTATION(NSLayoutAnchor) {
    objc::methods(cls, {
        OBJC_METHOD(item),
        OBJC_METHOD(attribute),
        OBJC_METHOD(constraintEqualToAnchor),
        OBJC_METHOD(constraintGreaterThanOrEqualToAnchor),
        OBJC_METHOD(constraintLessThanOrEqualToAnchor),
        OBJC_METHOD(constraintEqualToAnchor_constant),
        OBJC_METHOD(constraintGreaterThanOrEqualToAnchor_constant),
        OBJC_METHOD(constraintLessThanOrEqualToAnchor_constant),
        objc::method<&Impl::description>(NSObject::sel::description),
    });
}

// The two axis classes add no methods and inherit everything from NSLayoutAnchor. They exist as
// separate types so that a getter's return type tells which axis it belongs to.
OBJC_IMPLEMENTATION(NSLayoutXAxisAnchor) {}
OBJC_IMPLEMENTATION(NSLayoutYAxisAnchor) {}

// item_ and attribute_ are private to NSLayoutAnchor, so these functions go through its Impl::make
// instead of reading the fields.
struct NSLayoutDimension::Impl {
    static Ref<NSLayoutConstraint> constraintEqualToConstant(NSLayoutAnchor* self, CGFloat c) {
        // A null second anchor makes this a comparison with a constant. The multiplier has nothing
        // to scale and is passed as 1; a width fixed at 44 becomes relation 0, multiplier 1,
        // constant 44.
        return NSLayoutAnchor::Impl::make(self, 0, nullptr, 1, c);
    }
    static Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(NSLayoutAnchor* self, CGFloat c) {
        return NSLayoutAnchor::Impl::make(self, 1, nullptr, 1, c);
    }
    static Ref<NSLayoutConstraint> constraintLessThanOrEqualToConstant(NSLayoutAnchor* self, CGFloat c) {
        return NSLayoutAnchor::Impl::make(self, -1, nullptr, 1, c);
    }
    static Ref<NSLayoutConstraint> constraintEqualToAnchor_multiplier(NSLayoutAnchor* self, NSLayoutAnchor* a,
                                                                      CGFloat m) {
        // Scales the other dimension without an offset: m = 2 against a height of 50 asks for 100.
        return NSLayoutAnchor::Impl::make(self, 0, a, m, 0);
    }
    static Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor_multiplier(NSLayoutAnchor* self,
                                                                                   NSLayoutAnchor* a, CGFloat m) {
        return NSLayoutAnchor::Impl::make(self, 1, a, m, 0);
    }
    static Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor_multiplier(NSLayoutAnchor* self, NSLayoutAnchor* a,
                                                                                CGFloat m) {
        return NSLayoutAnchor::Impl::make(self, -1, a, m, 0);
    }
    static Ref<NSLayoutConstraint> constraintEqualToAnchor_multiplier_constant(NSLayoutAnchor* self, NSLayoutAnchor* a,
                                                                               CGFloat m, CGFloat c) {
        // The multiplier applies before the constant, so m = 2 and c = 10 against 50 give 110, not
        // 120.
        return NSLayoutAnchor::Impl::make(self, 0, a, m, c);
    }
    static Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor_multiplier_constant(NSLayoutAnchor* self,
                                                                                            NSLayoutAnchor* a,
                                                                                            CGFloat m, CGFloat c) {
        return NSLayoutAnchor::Impl::make(self, 1, a, m, c);
    }
    static Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor_multiplier_constant(NSLayoutAnchor* self,
                                                                                         NSLayoutAnchor* a, CGFloat m,
                                                                                         CGFloat c) {
        return NSLayoutAnchor::Impl::make(self, -1, a, m, c);
    }
};

// Registered on the dimension class only, although the selectors are declared in
// NSLayoutAnchor::sel. Having a selector available therefore does not mean that an x-axis or
// y-axis anchor answers it.
OBJC_IMPLEMENTATION(NSLayoutDimension) {
    objc::methods(cls, {
        OBJC_METHOD(constraintEqualToConstant),
        OBJC_METHOD(constraintGreaterThanOrEqualToConstant),
        OBJC_METHOD(constraintLessThanOrEqualToConstant),
        OBJC_METHOD(constraintEqualToAnchor_multiplier),
        OBJC_METHOD(constraintGreaterThanOrEqualToAnchor_multiplier),
        OBJC_METHOD(constraintLessThanOrEqualToAnchor_multiplier),
        OBJC_METHOD(constraintEqualToAnchor_multiplier_constant),
        OBJC_METHOD(constraintGreaterThanOrEqualToAnchor_multiplier_constant),
        OBJC_METHOD(constraintLessThanOrEqualToAnchor_multiplier_constant),
    });
}

// Works on any class passed in, so views and guides share these getters without a common base
// class for them.
void NSLayoutAnchorAddGetters(Class cls, bool baselines) {
    using A = NSLayoutAnchorSels;
    using X = NSLayoutXAxisAnchor;
    using Y = NSLayoutYAxisAnchor;
    using D = NSLayoutDimension;
    using Impl = NSLayoutAnchor::Impl;
    // The anchor class in each line must agree with the return type declared for that selector in
    // NSLayoutAnchorSels: X for horizontal positions, Y for vertical ones, D for sizes. The
    // attribute is a template argument, so each getter is its own function and needs no lookup
    // when called.
    objc::methods(cls, {
        objc::method<&Impl::anchorOf<X, NSLayoutAttributeLeft>>(A::leftAnchor),
        objc::method<&Impl::anchorOf<X, NSLayoutAttributeRight>>(A::rightAnchor),
        objc::method<&Impl::anchorOf<X, NSLayoutAttributeLeading>>(A::leadingAnchor),
        objc::method<&Impl::anchorOf<X, NSLayoutAttributeTrailing>>(A::trailingAnchor),
        objc::method<&Impl::anchorOf<X, NSLayoutAttributeCenterX>>(A::centerXAnchor),
        objc::method<&Impl::anchorOf<Y, NSLayoutAttributeTop>>(A::topAnchor),
        objc::method<&Impl::anchorOf<Y, NSLayoutAttributeBottom>>(A::bottomAnchor),
        objc::method<&Impl::anchorOf<Y, NSLayoutAttributeCenterY>>(A::centerYAnchor),
        objc::method<&Impl::anchorOf<D, NSLayoutAttributeWidth>>(A::widthAnchor),
        objc::method<&Impl::anchorOf<D, NSLayoutAttributeHeight>>(A::heightAnchor),
    });
    // With `baselines` false, this call leaves both baseline selectors unregistered on `cls`, so
    // callers must not assume that every layout item answers them.
    if (baselines) {
        objc::methods(cls, {
            objc::method<&Impl::anchorOf<Y, NSLayoutAttributeFirstBaseline>>(A::firstBaselineAnchor),
            objc::method<&Impl::anchorOf<Y, NSLayoutAttributeLastBaseline>>(A::lastBaselineAnchor),
        });
    }
}
