/*
 * Gives a layout guide its owner, its frame and its runtime methods. The owner is held weakly, so
 * code that uses it locks it first and handles a view that is gone. Changing the owner by message
 * goes through the views' own add and remove calls, while setOwner merely stores the fields.
 */
#include "UIKit/UILayoutGuide.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIView_internal.h"

UIView* UILayoutGuide::owningView() { return objc::send(this, sel::owningView); }

Ref<UIView> UILayoutGuide::ownerValue() const { return owner_.lock(); }

void UILayoutGuide::setOwner(UIView* owner, Kind kind, const uikit::Key&) {
    owner_ = owner;
    kind_ = kind;
}

void UILayoutGuide::setUpSystemGuide(Kind kind, UIView* owner, NSString* identifier, const uikit::Key&) {
    kind_ = kind;
    owner_ = owner;
    identifier_ = identifier;
}

struct UILayoutGuide::Impl {
    // The local reference ends on return, so the pointer is valid only while something else
    // retains the view; ownerValue returns a retaining reference instead.
    static UIView* owningView(UILayoutGuide* self) {
        Ref<UIView> owner = self->owner_.lock();
        return owner.get();  // borrowed, as the platform's weak owningView is
    }
    static void setOwningView(UILayoutGuide* self, UIView* v) {
        // Setting the same view again changes nothing. Otherwise the guide leaves the old view
        // before it joins the new one, and nil stops after the removal.
        if (Ref<UIView> old = self->owner_.lock()) {
            if (old.get() == v) return;
            old->removeLayoutGuide(self);
        }
        if (v) v->addLayoutGuide(self);
    }
    static CGRect layoutFrame(UILayoutGuide* self) {
        Ref<UIView> owner = self->owner_.lock();
        // Comes before the kind test, so a custom guide without a view also answers zero, whatever
        // its solved frame holds.
        if (!owner) return CGRectZero;
        if (self->kind_ == UILayoutGuide::Custom) return self->solvedFrame_;
        // Computed afresh on each call, in the owner's bounds coordinates: bounds (0, 0, 100, 200)
        // with insets of 20 at the top and 10 at the bottom give (0, 20, 100, 170).
        return UIEdgeInsetsInsetRect(owner->bounds(), uikit::guideInsets(owner, self->kind_));
    }
    static Ref<NSString> identifier(UILayoutGuide* self) { return self->identifier_; }
    static void setIdentifier(UILayoutGuide* self, NSString* s) { self->identifier_ = s; }
    static Ref<NSString> description(UILayoutGuide* self) {
        // Sent as a message, so a subclass's own layoutFrame is the one printed.
        CGRect f = objc::send(self, sel::layoutFrame);
        Ref<UIView> owner = self->owner_.lock();
        std::string s = "<UILayoutGuide: " + objc::pointerText(self) + " - \"" +
                        (self->identifier_ ? self->identifier_->utf8() : std::string()) + "\", layoutFrame = " +
                        NSStringFromCGRect(f)->utf8() + ", owningView = <" +
                        (owner ? std::string(objc::class_getName(owner->isa)) + ": " + objc::pointerText(owner.get())
                               : std::string("nil")) +
                        ">>";
        return NSStr(s);
    }
};

OBJC_IMPLEMENTATION(UILayoutGuide) {
    objc::methods(cls, {
        OBJC_METHOD(owningView),
        // Setting the owner directly is what addLayoutGuide: does; nil removes the guide from its view.
        OBJC_METHOD(setOwningView),
        OBJC_METHOD(layoutFrame),
        OBJC_METHOD(identifier),
        OBJC_METHOD(setIdentifier),
        objc::method<&Impl::description>(NSObject::sel::description),
    });
    NSLayoutAnchorAddGetters(cls, false);
}
