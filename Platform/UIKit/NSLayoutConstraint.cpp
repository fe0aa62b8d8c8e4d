/*
 * Builds layout constraints, checks them, and has views install or remove them. Public calls go
 * through selector dispatch to the static functions in Impl, which work on the constraint's stored
 * fields. Items and container are held weakly, and an ordinary constraint counts as active exactly
 * while its container is alive. setActive therefore keeps no flag: it asks a view to add or remove
 * the constraint, while the container field itself is written through setContainer, which needs
 * the toolkit's key. Constraints that the engine implies take a separate route, without the
 * argument checks and with a flag in place of a container.
 */
#include "UIKit/NSLayoutConstraint.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "UIKit/UIView_internal.h"

namespace {


// The table is indexed by the attribute's number, so its order must follow the NSLayoutAttribute
// enum: 7 gives "width", 20 gives the last entry. A new attribute needs a name here and a new
// upper bound in the test below, or the lookup gives "?" for it.
const char* attributeName(long a) {
    static const char* names[] = {"notAnAttribute", "left", "right", "top", "bottom", "leading", "trailing",
                                  "width", "height", "centerX", "centerY", "lastBaseline", "firstBaseline",
                                  "leftMargin", "rightMargin", "topMargin", "bottomMargin", "leadingMargin",
                                  "trailingMargin", "centerXWithinMargins", "centerYWithinMargins"};
    return a >= 0 && a <= NSLayoutAttributeCenterYWithinMargins ? names[a] : "?";
}

// Makes the text of one item for description and for the exception in setActive. Both pass the
// result of a weak lock, so nil is an expected input here and stands for an absent or already
// destroyed item.
std::string itemText(NSObject* item) {
    if (!item) return "nil";
    std::string s = std::string(objc::class_getName(item->isa)) + ":" + objc::pointerText(item);
    // dyn gives null for an item that is not a layout guide, so g has to be tested before its
    // identifier is read.
    if (auto* g = objc::dyn<UILayoutGuide>(item); g && g->identifierValue()) s += "'" + g->identifierValue()->utf8() + "'";
    return s;
}

// Subclasses pass as well, since the test is by kind and not by exact class.
bool isItem(id o) { return objc::isKindOf(o, UIView::class_()) || objc::isKindOf(o, UILayoutGuide::class_()); }

// The installed constraint changed: the hierarchy's engine takes it up at the next layout pass.
void changed(NSLayoutConstraint* c) { uikit::constraintValuesChanged(c); }

}  // namespace

// The private kinds of constraint that the engine implies, as its log names them.
class NSAutoresizingMaskLayoutConstraint : public NSLayoutConstraint {
    OBJC_CLASS(NSAutoresizingMaskLayoutConstraint, NSLayoutConstraint)
};
OBJC_IMPLEMENTATION(NSAutoresizingMaskLayoutConstraint) {}

// Differs from its base in class name only, which is what description prints.
// makeImpliedConstraint finds such a class by that name.
class NSContentSizeLayoutConstraint : public NSLayoutConstraint {
    OBJC_CLASS(NSContentSizeLayoutConstraint, NSLayoutConstraint)
};
OBJC_IMPLEMENTATION(NSContentSizeLayoutConstraint) {}

// The key argument is not read. It is there so that only code able to supply a uikit::Key can call
// this. The result is null when the constraint is not installed or when its view is gone.
Ref<UIView> NSLayoutConstraint::containerValue(const uikit::Key&) const { return container_.lock(); }

void NSLayoutConstraint::setContainer(UIView* view, const uikit::Key&) { container_ = view; }

// The C++ entry points send the selector instead of calling Impl directly, so a method put in
// place of the registered one also serves C++ callers.
Ref<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(id item1, long attr1, long relation, id item2,
                                                               long attr2, CGFloat multiplier, CGFloat constant) {
    return objc::send(class_(), sel::constraintWithItem, item1, attr1, relation, item2, attr2, multiplier, constant);
}

void NSLayoutConstraint::activateConstraints(NSArray* constraints) {
    objc::send(class_(), sel::activateConstraints, constraints);
}

void NSLayoutConstraint::deactivateConstraints(NSArray* constraints) {
    objc::send(class_(), sel::deactivateConstraints, constraints);
}

struct NSLayoutConstraint::Impl {
    static Ref<NSLayoutConstraint> constraintWithItem(Class self, id item1, long attr1, long relation, id item2,
                                                      long attr2, CGFloat multiplier, CGFloat constant) {
        const char* where =
            "+[NSLayoutConstraint constraintWithItem:attribute:relatedBy:toItem:attribute:"
            "multiplier:constant:]";
        // item1 is required and item2 is optional. The null tests come before isItem, so isItem is
        // never asked about nil.
        if (!item1 || !isItem(item1) || (item2 && !isItem(item2)))
            NSException::raise(NSInvalidArgumentException,
                               "*** %s: Constraint items must each be a view or layout guide.", where);
        // Zero (not an attribute) is refused for the first attribute but allowed for the second,
        // where it means that there is none.
        if (attr1 <= 0 || attr1 > NSLayoutAttributeCenterYWithinMargins || attr2 < 0 ||
            attr2 > NSLayoutAttributeCenterYWithinMargins)
            NSException::raise(NSInvalidArgumentException, "*** %s: Invalid layout attribute.", where);
        if (attr2 != 0 && !item2)
            NSException::raise(NSInvalidArgumentException,
                               "*** %s: A constraint with a second attribute needs a second item.", where);
        // Without a second item only a size can be constrained: width == 100 passes, while left ==
        // 100 raises, because a position has a meaning only relative to something else.
        bool size1 = attr1 == NSLayoutAttributeWidth || attr1 == NSLayoutAttributeHeight;
        if (!item2 && !size1)
            NSException::raise(NSInvalidArgumentException,
                               "*** %s: A constraint cannot be made that sets a location equal to a "
                               "constant. Location attributes must be specified in pairs.", where);
        // Allocates from the class that received the message, so a subclass gets an instance of
        // its own kind. The result of init replaces the allocated reference, as init may return
        // another object.
        Ref<NSLayoutConstraint> c = ref_cast<NSLayoutConstraint>(objc::allocInstance(self));
        c = ref_cast<NSLayoutConstraint>(objc::send(c.get(), NSObject::sel::init));
        c->first_ = static_cast<NSObject*>(item1);
        c->second_ = static_cast<NSObject*>(item2);
        c->firstAttr_ = attr1;
        c->secondAttr_ = item2 ? attr2 : 0;
        // Reduces the relation to its sign, so the stored value is one of -1, 0 and 1: an argument
        // of 5 is kept as 1.
        c->relation_ = relation < 0 ? -1 : relation > 0 ? 1 : 0;
        c->multiplier_ = multiplier;
        c->constant_ = constant;
        return c;
    }
    static void activateConstraints(Class, NSArray* cs) {
        if (!cs) return;
        // Each constraint is activated on its own through the dispatched setter. If one raises for
        // want of a common ancestor, those handled before it stay installed and the rest are not
        // reached.
        for (auto* c : cs->of<NSLayoutConstraint>()) objc::send(c, NSLayoutConstraint::sel::setActive, true);
    }
    static void deactivateConstraints(Class, NSArray* cs) {
        if (!cs) return;
        for (auto* c : cs->of<NSLayoutConstraint>()) objc::send(c, NSLayoutConstraint::sel::setActive, false);
    }
    // Gives nil once the item has been destroyed, although the attributes and the other values
    // stay readable.
    static Ref<NSObject> firstItem(NSLayoutConstraint* self) { return self->first_.lock(); }
    static Ref<NSObject> secondItem(NSLayoutConstraint* self) { return self->second_.lock(); }
    static long firstAttribute(NSLayoutConstraint* self) { return self->firstAttr_; }
    static long secondAttribute(NSLayoutConstraint* self) { return self->secondAttr_; }
    static long relation(NSLayoutConstraint* self) { return self->relation_; }
    static CGFloat multiplier(NSLayoutConstraint* self) { return self->multiplier_; }
    static CGFloat constant(NSLayoutConstraint* self) { return self->constant_; }
    static void setConstant(NSLayoutConstraint* self, CGFloat c) {
        // An unchanged value returns early, so setting the same constant repeatedly does not
        // notify the layout code.
        if (self->constant_ == c) return;
        self->constant_ = c;
        changed(self);
    }
    static float priority(NSLayoutConstraint* self) { return self->priority_; }
    static void setPriority(NSLayoutConstraint* self, float p) {
        if (self->priority_ == p) return;
        self->priority_ = p;
        changed(self);
    }
    static Ref<NSString> identifier(NSLayoutConstraint* self) { return self->identifier_; }
    static void setIdentifier(NSLayoutConstraint* self, NSString* s) {
        // Stores a new string made from the text, so later edits to a mutable argument do not
        // reach the constraint. Nil clears the identifier. No change notice is sent, as the
        // identifier takes no part in the equation.
        self->identifier_ = s ? NSStr(s->utf8()) : Ref<NSString>();
    }
    static bool shouldBeArchived(NSLayoutConstraint*) { return NO; }
    static bool isActive(NSLayoutConstraint* self) { return bool(self->container_.lock()); }
    // Does nothing when the constraint is already in the requested state. Otherwise the work is
    // left to the container or to the common ancestor, through the dispatched UIView methods.
    static void setActive(NSLayoutConstraint* self, bool active) {
        Ref<UIView> container = self->container_.lock();
        if (!active) {
            if (container) objc::send(container.get(), UIView::sel::removeConstraint, self);
            return;
        }
        if (container) return;
        // These strong references keep the items alive while the raw view pointers taken from them
        // are in use.
        Ref<NSObject> i1 = self->first_.lock(), i2 = self->second_.lock();
        UIView* v1 = uikit::viewOfItem(i1.get());
        UIView* v2 = i2 ? uikit::viewOfItem(i2.get()) : nullptr;
        // A second item that yields no view must end in the exception. Passing its null on would
        // look the same as a constraint that has no second item.
        UIView* ancestor = (i2 && !v2) ? nullptr : uikit::nearestCommonAncestor(v1, v2);
        if (!v1 || !ancestor)
            NSException::raise(
                NSGenericException,
                "Unable to activate constraint with anchors %s.%s and %s.%s because they have no common ancestor.  Does "
                "the constraint or its anchors reference items in different view hierarchies?  That's illegal.",
                itemText(i1.get()).c_str(), attributeName(self->firstAttr_), itemText(i2.get()).c_str(),
                attributeName(self->secondAttr_));
        objc::send(ancestor, UIView::sel::addConstraint, self);
    }
    // A constraint that the engine implies: no view holds it, and it is active while the engine keeps it.
    static Ref<NSLayoutConstraint> makeImplied(Class cls, id item1, long attr1, long relation, id item2, long attr2,
                                               CGFloat multiplier, CGFloat constant, float priority) {
        // The arguments come from the toolkit itself and are not checked here. The priority is
        // written straight to its field, so no change notice goes out for a constraint still being
        // built.
        Ref<NSLayoutConstraint> c = ref_cast<NSLayoutConstraint>(objc::allocInstance(cls));
        c = ref_cast<NSLayoutConstraint>(objc::send(c.get(), NSObject::sel::init));
        c->first_ = static_cast<NSObject*>(item1);
        c->second_ = static_cast<NSObject*>(item2);
        c->firstAttr_ = attr1;
        c->secondAttr_ = item2 ? attr2 : 0;
        c->relation_ = relation < 0 ? -1 : relation > 0 ? 1 : 0;
        c->multiplier_ = multiplier;
        c->constant_ = constant;
        c->priority_ = priority;
        c->implied_ = true;
        return c;
    }
    static Ref<NSString> description(NSLayoutConstraint* self) {
        Ref<NSObject> i1 = self->first_.lock(), i2 = self->second_.lock();
        std::string s = "<" + std::string(objc::class_getName(self->isa)) + ":" + objc::pointerText(self) + " ";
        if (self->identifier_) s += "'" + self->identifier_->utf8() + "' ";
        s += itemText(i1.get()) + "." + attributeName(self->firstAttr_) + " " +
             (self->relation_ == 0 ? "==" : self->relation_ < 0 ? "<=" : ">=") + " ";
        // The two-item form leaves out what has no effect: a multiplier of 1 and a constant of 0.
        // A negative constant is negated and its sign moved into the operator, so -8 prints as " -
        // " and the text of 8. Otherwise the right side is the constant alone, even when it is 0.
        if (i2 && self->secondAttr_) {
            if (self->multiplier_ != 1) s += CGFloatText(self->multiplier_) + "*";
            s += itemText(i2.get()) + "." + attributeName(self->secondAttr_);
            if (self->constant_ > 0) s += " + " + CGFloatText(self->constant_);
            if (self->constant_ < 0) s += " - " + CGFloatText(-self->constant_);
        } else {
            s += CGFloatText(self->constant_);
        }
        if (self->priority_ != UILayoutPriorityRequired) s += " @" + CGFloatText(self->priority_);
        // An implied constraint has no container, so its flag has to be tested as well for it to
        // be shown as active.
        s += self->implied_ || self->container_.lock() ? "   (active)>" : "   (inactive)>";
        return NSStr(s);
    }
};

Ref<NSLayoutConstraint> uikit::makeImpliedConstraint(const char* className, id item1, long attr1, long relation, id item2,
                                                     long attr2, CGFloat multiplier, CGFloat constant, float priority) {
    // The class is looked up by name at run time. An unknown name falls back to the plain
    // constraint class, so the call still yields a constraint.
    Class cls = objc::objc_getClass(className);
    return NSLayoutConstraint::Impl::makeImplied(cls ? cls : NSLayoutConstraint::class_(), item1, attr1, relation, item2,
                                                 attr2, multiplier, constant, priority);
}

OBJC_IMPLEMENTATION(NSLayoutConstraint) {
    // A function of Impl answers to a selector only when it is listed here. makeImplied is not
    // listed and is reached through uikit::makeImpliedConstraint.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(constraintWithItem),
        OBJC_CLASS_METHOD(activateConstraints),
        OBJC_CLASS_METHOD(deactivateConstraints),
        OBJC_METHOD(firstItem),
        OBJC_METHOD(secondItem),
        OBJC_METHOD(firstAttribute),
        OBJC_METHOD(secondAttribute),
        OBJC_METHOD(relation),
        OBJC_METHOD(multiplier),
        OBJC_METHOD(constant),
        OBJC_METHOD(setConstant),
        OBJC_METHOD(priority),
        // Any priority may be set at any time, also between required and optional on an active constraint.
        OBJC_METHOD(setPriority),
        OBJC_METHOD(identifier),
        OBJC_METHOD(setIdentifier),
        OBJC_METHOD(shouldBeArchived),
        OBJC_METHOD(isActive),
        // Activation installs on the nearest common ancestor of the items' views.
        OBJC_METHOD(setActive),
        objc::method<&Impl::description>(NSObject::sel::description),
    });
}
