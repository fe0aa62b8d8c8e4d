#include "UIKit/NSLayoutConstraint.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "UIKit/UIView_internal.h"

namespace {

using S = NSLayoutConstraint::sel;

const char* attributeName(long a) {
    static const char* names[] = {"notAnAttribute", "left", "right", "top", "bottom", "leading", "trailing",
                                  "width", "height", "centerX", "centerY", "lastBaseline", "firstBaseline",
                                  "leftMargin", "rightMargin", "topMargin", "bottomMargin", "leadingMargin",
                                  "trailingMargin", "centerXWithinMargins", "centerYWithinMargins"};
    return a >= 0 && a <= 20 ? names[a] : "?";
}

std::string itemText(NSObject* item) {
    if (!item) return "nil";
    std::string s = std::string(objc::class_getName(item->isa)) + ":" + objc::pointerText(item);
    if (auto* g = objc::dyn<UILayoutGuide>(item); g && g->identifier_) s += "'" + g->identifier_->utf8() + "'";
    return s;
}

bool isItem(id o) { return objc::isKindOf(o, UIView::class_()) || objc::isKindOf(o, UILayoutGuide::class_()); }

// The installed constraint changed: the hierarchy's engine takes it up at the next layout pass.
void changed(NSLayoutConstraint* c) {
    if (Ref<UIView> v = c->container_.lock()) {
        uikit::markLayoutDirty(v);
        if (UIView* root = v->rootView(); root->layer_) root->layer_->setNeedsLayout();
        if (v->layer_) v->layer_->setNeedsLayout();
    }
}

}  // namespace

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

OBJC_IMPLEMENTATION(NSLayoutConstraint) {
    objc::addClassMethod(cls, sel::constraintWithItem,
                         [](Class self, id item1, long attr1, long relation, id item2, long attr2, CGFloat multiplier,
                            CGFloat constant) -> Ref<NSLayoutConstraint> {
                             const char* where =
                                 "+[NSLayoutConstraint constraintWithItem:attribute:relatedBy:toItem:attribute:"
                                 "multiplier:constant:]";
                             if (!item1 || !isItem(item1) || (item2 && !isItem(item2)))
                                 NSException::raise(NSInvalidArgumentException,
                                                    "*** %s: Constraint items must each be a view or layout guide.", where);
                             if (attr1 <= 0 || attr1 > 20 || attr2 < 0 || attr2 > 20)
                                 NSException::raise(NSInvalidArgumentException, "*** %s: Invalid layout attribute.", where);
                             if (attr2 != 0 && !item2)
                                 NSException::raise(NSInvalidArgumentException,
                                                    "*** %s: A constraint with a second attribute needs a second item.", where);
                             bool size1 = attr1 == NSLayoutAttributeWidth || attr1 == NSLayoutAttributeHeight;
                             if (!item2 && !size1)
                                 NSException::raise(NSInvalidArgumentException,
                                                    "*** %s: A constraint cannot be made that sets a location equal to a "
                                                    "constant. Location attributes must be specified in pairs.", where);
                             Ref<NSLayoutConstraint> c = ref_cast<NSLayoutConstraint>(objc::allocInstance(self));
                             c = ref_cast<NSLayoutConstraint>(objc::send(c.get(), NSObject::sel::init));
                             c->first_ = static_cast<NSObject*>(item1);
                             c->second_ = static_cast<NSObject*>(item2);
                             c->firstAttr_ = attr1;
                             c->secondAttr_ = item2 ? attr2 : 0;
                             c->relation_ = relation < 0 ? -1 : relation > 0 ? 1 : 0;
                             c->multiplier_ = multiplier;
                             c->constant_ = constant;
                             return c;
                         });
    objc::addClassMethod(cls, sel::activateConstraints, [](Class, NSArray* cs) {
        if (!cs) return;
        for (auto* c : cs->of<NSLayoutConstraint>()) objc::send(c, S::setActive, true);
    });
    objc::addClassMethod(cls, sel::deactivateConstraints, [](Class, NSArray* cs) {
        if (!cs) return;
        for (auto* c : cs->of<NSLayoutConstraint>()) objc::send(c, S::setActive, false);
    });

    objc::addMethod(cls, sel::firstItem, [](NSLayoutConstraint* self) { return self->first_.lock(); });
    objc::addMethod(cls, sel::secondItem, [](NSLayoutConstraint* self) { return self->second_.lock(); });
    objc::addMethod(cls, sel::firstAttribute, [](NSLayoutConstraint* self) { return self->firstAttr_; });
    objc::addMethod(cls, sel::secondAttribute, [](NSLayoutConstraint* self) { return self->secondAttr_; });
    objc::addMethod(cls, sel::relation, [](NSLayoutConstraint* self) { return self->relation_; });
    objc::addMethod(cls, sel::multiplier, [](NSLayoutConstraint* self) { return self->multiplier_; });
    objc::addMethod(cls, sel::constant, [](NSLayoutConstraint* self) { return self->constant_; });
    objc::addMethod(cls, sel::setConstant, [](NSLayoutConstraint* self, CGFloat c) {
        if (self->constant_ == c) return;
        self->constant_ = c;
        changed(self);
    });
    objc::addMethod(cls, sel::priority, [](NSLayoutConstraint* self) { return self->priority_; });
    // Any priority may be set at any time, also between required and optional on an active constraint.
    objc::addMethod(cls, sel::setPriority, [](NSLayoutConstraint* self, float p) {
        if (self->priority_ == p) return;
        self->priority_ = p;
        changed(self);
    });
    objc::addMethod(cls, sel::identifier, [](NSLayoutConstraint* self) { return self->identifier_; });
    objc::addMethod(cls, sel::setIdentifier, [](NSLayoutConstraint* self, NSString* s) {
        self->identifier_ = s ? NSStr(s->utf8()) : Ref<NSString>();
    });
    objc::addMethod(cls, sel::shouldBeArchived, [](NSLayoutConstraint*) { return NO; });
    objc::addMethod(cls, sel::isActive, [](NSLayoutConstraint* self) { return bool(self->container_.lock()); });
    // Activation installs on the nearest common ancestor of the items' views.
    objc::addMethod(cls, sel::setActive, [](NSLayoutConstraint* self, bool active) {
        Ref<UIView> container = self->container_.lock();
        if (!active) {
            if (container) objc::send(container.get(), UIView::sel::removeConstraint, self);
            return;
        }
        if (container) return;
        Ref<NSObject> i1 = self->first_.lock(), i2 = self->second_.lock();
        UIView* v1 = uikit::viewOfItem(i1.get());
        UIView* v2 = i2 ? uikit::viewOfItem(i2.get()) : nullptr;
        UIView* ancestor = (i2 && !v2) ? nullptr : uikit::nearestCommonAncestor(v1, v2);
        if (!v1 || !ancestor)
            NSException::raise(
                NSGenericException,
                "Unable to activate constraint with anchors %s.%s and %s.%s because they have no common ancestor.  Does "
                "the constraint or its anchors reference items in different view hierarchies?  That's illegal.",
                itemText(i1.get()).c_str(), attributeName(self->firstAttr_), itemText(i2.get()).c_str(),
                attributeName(self->secondAttr_));
        objc::send(ancestor, UIView::sel::addConstraint, self);
    });

    objc::addMethod(cls, NSObject::sel::description, [](NSLayoutConstraint* self) {
        Ref<NSObject> i1 = self->first_.lock(), i2 = self->second_.lock();
        std::string s = "<" + std::string(objc::class_getName(self->isa)) + ":" + objc::pointerText(self) + " ";
        if (self->identifier_) s += "'" + self->identifier_->utf8() + "' ";
        s += itemText(i1.get()) + "." + attributeName(self->firstAttr_) + " " +
             (self->relation_ == 0 ? "==" : self->relation_ < 0 ? "<=" : ">=") + " ";
        if (i2 && self->secondAttr_) {
            if (self->multiplier_ != 1) s += CGFloatText(self->multiplier_) + "*";
            s += itemText(i2.get()) + "." + attributeName(self->secondAttr_);
            if (self->constant_ > 0) s += " + " + CGFloatText(self->constant_);
            if (self->constant_ < 0) s += " - " + CGFloatText(-self->constant_);
        } else {
            s += CGFloatText(self->constant_);
        }
        if (self->priority_ != 1000) s += " @" + CGFloatText(self->priority_);
        s += self->container_.lock() ? "   (active)>" : "   (inactive)>";
        return NSStr(s);
    });
}
