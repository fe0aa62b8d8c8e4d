#include "UIKit/UILayoutGuide.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIView_internal.h"

UIView* UILayoutGuide::owningView() { return objc::send(this, sel::owningView); }

OBJC_IMPLEMENTATION(UILayoutGuide) {
    objc::addMethod(cls, sel::owningView, [](UILayoutGuide* self) -> UIView* {
        Ref<UIView> owner = self->owner_.lock();
        return owner.get();  // borrowed, as the platform's weak owningView is
    });
    // Setting the owner directly is what addLayoutGuide: does; nil removes the guide from its view.
    objc::addMethod(cls, sel::setOwningView, [](UILayoutGuide* self, UIView* v) {
        if (Ref<UIView> old = self->owner_.lock()) {
            if (old.get() == v) return;
            old->removeLayoutGuide(self);
        }
        if (v) v->addLayoutGuide(self);
    });
    objc::addMethod(cls, sel::layoutFrame, [](UILayoutGuide* self) -> CGRect {
        Ref<UIView> owner = self->owner_.lock();
        if (!owner) return CGRectZero;
        if (self->kind_ == UILayoutGuide::Custom) return self->solvedFrame_;
        return UIEdgeInsetsInsetRect(owner->bounds(), uikit::guideInsets(owner, self->kind_));
    });
    objc::addMethod(cls, sel::identifier, [](UILayoutGuide* self) { return self->identifier_; });
    objc::addMethod(cls, sel::setIdentifier, [](UILayoutGuide* self, NSString* s) { self->identifier_ = s; });
    objc::addMethod(cls, NSObject::sel::description, [](UILayoutGuide* self) {
        CGRect f = objc::send(self, sel::layoutFrame);
        Ref<UIView> owner = self->owner_.lock();
        std::string s = "<UILayoutGuide: " + objc::pointerText(self) + " - \"" +
                        (self->identifier_ ? self->identifier_->utf8() : std::string()) + "\", layoutFrame = " +
                        NSStringFromCGRect(f)->utf8() + ", owningView = <" +
                        (owner ? std::string(objc::class_getName(owner->isa)) + ": " + objc::pointerText(owner.get())
                               : std::string("nil")) +
                        ">>";
        return NSStr(s);
    });
    NSLayoutAnchorAddGetters(cls, false);
}
