/*
 * Keeps a scroll view's state around a capture and describes its scroll properties. Once
 * kzt_setUpObservation has asked for both capture steps, kzt_preCapture stores the inset and the
 * frame, and kzt_postCapture drops that frame and puts back a saved original frame and the
 * remembered offset. The state lives in associated objects on the view, which the property lookup
 * reads too. The original frame and the offset are only read or cleared here; callers store them
 * through the setters.
 */
#include "Encoders/Lists/UIScrollView+KZT.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSValue.h"
#include "Support/KZT_Swizzle.h"
#include "Support/UIView+VantoraCommon.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIViewController.h"

// The lookup at the end compares these constants by address, not by text, so a caller must pass
// these very objects, as the descriptions do.
NSString* const KZTContentOffsetPropertyName = "kztContentOffset"_ns;
NSString* const KZTContentInsetPropertyName = "kztContentInset"_ns;
NSString* const KZTContentInsetAdjustmentBehaviorPropertyName = "kztContentInsetAdjustmentBehavior"_ns;
NSString* const KZTAdjustedContentInsetPropertyName = "kztAdjustedContentInset"_ns;
NSString* const KZTViewportFramePropertyName = "kztViewportFrame"_ns;
NSString* const KZTOriginalFramePropertyName = "kztOriginalFrame"_ns;

namespace {

using SV = UIScrollView::sel;

// A null value removes the association, which is how the setters below forget something.
void setAssociated(id self, SEL key, const Ref<objc_object>& value,
                   objc::objc_AssociationPolicy policy = objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC) {
    objc::objc_setAssociatedObject(self, key, value.get(), policy);
}
// Null when nothing is stored under the key or when the object there is not an NSValue.
Ref<NSValue> associatedValue(id self, SEL key) {
    Ref<objc_object> o = objc::objc_getAssociatedObject(self, key);
    return objc::dyn<NSValue>(o.get());
}

}  // namespace

// Does nothing if no offset is remembered. The offset stays remembered afterwards;
// kzt_forgetCaptureState is what drops it.
void UIScrollView_KZT::putBackRememberedOffset(UIScrollView* view) {
    Ref<NSValue> kept = objc::send(view, UIScrollView_KZT::sel::kztContentOffset);
    if (!kept) return;
    // Pending layout is finished first, because a layout pass running after the assignment could
    // move the content again.
    view->layoutIfNeeded();
    CGPoint offset = kept->value<CGPoint>();
    // An offset that already matches is not set again, which spares the view needless scrolling
    // work.
    if (!CGPointEqualToPoint(offset, view->contentOffset())) view->setContentOffset(offset);
}

struct UIScrollView_KZT::Impl {
    // Filled only when the load step installs drawRect, and used only there.
    static inline objc::Imp<void(CGRect)> previousDrawRect;
    // The indicators go off at every drawing (KZT_HIDE_SCROLL_INDICATORS is "YES").
    static void drawRect(UIScrollView* self, CGRect rect) {
        objc::send(self, SV::setShowsVerticalScrollIndicator, false);
        objc::send(self, SV::setShowsHorizontalScrollIndicator, false);
        previousDrawRect(self, UIView::sel::drawRect, rect);
    }

    static void kzt_setUpObservation(UIScrollView* self) {
        // The lookup starts from UIScrollView and not from self's own class. For an instance of a
        // subclass, starting from its own class would lead back to this method without end.
        objc::sendSuper(self, UIScrollView::class_(), NSObject_KZT::sel::kzt_setUpObservation);
        objc::send(self, UIView_KZT::sel::kzt_setUpPreCaptureObservation);
        objc::send(self, UIView_KZT::sel::kzt_setUpPostCaptureObservation);
    }
    // Both values must be taken before the capture changes the view. The inset stays until the
    // next call overwrites it, while the viewport frame lasts only until kzt_postCapture.
    static void kzt_preCapture(UIScrollView* self) {
        objc::send(self, UIScrollView_KZT::sel::setKzt_initialContentInset, self->contentInset());
        objc::send(self, UIScrollView_KZT::sel::setKztViewportFrame, NSValue::valueWith(self->frame()));
    }
    static void kzt_postCapture(UIScrollView* self) {
        // This comes before the early returns, so the viewport frame is dropped in every case.
        objc::send(self, UIScrollView_KZT::sel::setKztViewportFrame, static_cast<NSValue*>(nullptr));
        CGRect saved = objc::send(self, UIScrollView_KZT::sel::kzt_originalFrame);
        // The zero rectangle stands for "no frame saved".
        if (CGRectEqualToRect(saved, CGRectZero)) return;
        // With the frame unchanged, the offset is left alone too.
        if (CGRectEqualToRect(saved, self->frame())) return;
        // The frame goes back before the offset, since the offsets that make sense depend on the
        // view's size. A view grown from a height of 480 to 2000 is first cut back to 480 and then
        // scrolled to where it was.
        self->setFrame(saved);
        UIScrollView_KZT::putBackRememberedOffset(self);
    }
    static void kzt_forgetCaptureState(UIScrollView* self) {
        objc::send(self, UIScrollView_KZT::sel::setKztContentOffset, static_cast<NSValue*>(nullptr));
        // Writing the zero rectangle makes the frame read as unset. The check spares views that
        // never had one from getting a stored value.
        if (!CGRectEqualToRect(objc::send(self, UIScrollView_KZT::sel::kzt_originalFrame), CGRectZero)) objc::send(self, UIScrollView_KZT::sel::setKzt_originalFrame, CGRectZero);
    }
    // True only if the content overflows sideways and not vertically. With bounds of 320 by 480
    // and a top inset of 20, content of 600 by 460 gives true, as 460 just fits; at a height of
    // 470 it overflows both ways and the answer is false.
    static bool kzt_isHorizontalScrollDirection(UIScrollView* self) {
        CGSize c = self->contentSize();
        CGRect b = self->bounds();
        UIEdgeInsets i = self->contentInset();
        bool wide = c.width > b.size.width - i.left - i.right;
        bool tall = c.height > b.size.height - i.top - i.bottom;
        return wide && !tall;
    }
    // Looks only at the constraints held by the direct superview and returns the first match, or
    // null if there is none or no superview.
    static Ref<NSLayoutConstraint> kzt_bottomConstraint(UIScrollView* self) {
        UIView* superview = self->superview();
        if (!superview) return nullptr;
        using NC = NSLayoutConstraint::sel;
        for (auto* c : superview->constraints()->of<NSLayoutConstraint>()) {
            Ref<NSObject> first = objc::send(c, NC::firstItem), second = objc::send(c, NC::secondItem);
            // A constraint can name the scroll view on either side, so both items are checked,
            // each with its own attribute.
            if (first.get() == self && objc::send(c, NC::firstAttribute) == NSLayoutAttributeBottom) return Ref(c);
            if (second.get() == self && objc::send(c, NC::secondAttribute) == NSLayoutAttributeBottom) return Ref(c);
        }
        return nullptr;
    }
    static bool kzt_hasEmptyBottomSpace(UIScrollView* self) {
        Ref<NSObject> vc = objc::send(self, UIView_VantoraCommon::sel::vantora_findViewController);
        auto* controller = objc::dyn<UIViewController>(vc.get());
        if (!controller) return false;
        // viewIfLoaded doesn't force the controller to load its view. Without a view the height
        // counts as 0, so the gap is not positive for a frame that ends at or below the top edge.
        Ref<UIView> view = objc::send(controller, UIViewController::sel::viewIfLoaded);
        CGFloat height = view ? view->frame().size.height : 0;
        CGFloat gap = height - CGRectGetMaxY(self->frame());
        // A view height of 800 and a scroll view ending at 700 leave a gap of 100, which gives
        // true unless a bottom constraint exists. A gap of 1 point or less doesn't count.
        return !objc::send(self, UIScrollView_KZT::sel::kzt_bottomConstraint) && gap > 1;
    }
    static void kzt_resizeIfNeeded(UIScrollView*) {}

    // Unset and stored zero read alike, and the callers here rely on that.
    static CGRect kzt_originalFrame(UIScrollView* self) {
        Ref<NSValue> v = associatedValue(self, UIScrollView_KZT::sel::kzt_originalFrame.sel());
        return v ? v->value<CGRect>() : CGRectZero;
    }
    static void setKzt_originalFrame(UIScrollView* self, CGRect r) {
        // The getter's selector is the key, as for the other values. This one alone is kept with
        // the atomic retain policy.
        setAssociated(self, UIScrollView_KZT::sel::kzt_originalFrame.sel(), NSValue::valueWith(r), objc::OBJC_ASSOCIATION_RETAIN);
    }
    // Handed out as an object so that null, nothing remembered, differs from a remembered offset
    // of zero.
    static Ref<NSValue> kztContentOffset(UIScrollView* self) { return associatedValue(self, UIScrollView_KZT::sel::kztContentOffset.sel()); }
    static void setKztContentOffset(UIScrollView* self, NSValue* v) { setAssociated(self, UIScrollView_KZT::sel::kztContentOffset.sel(), Ref<objc_object>(v)); }
    // Zero insets until the first kzt_preCapture.
    static UIEdgeInsets kzt_initialContentInset(UIScrollView* self) {
        Ref<NSValue> v = associatedValue(self, UIScrollView_KZT::sel::kzt_initialContentInset.sel());
        return v ? v->value<UIEdgeInsets>() : UIEdgeInsetsZero;
    }
    static void setKzt_initialContentInset(UIScrollView* self, UIEdgeInsets i) {
        setAssociated(self, UIScrollView_KZT::sel::kzt_initialContentInset.sel(), NSValue::valueWith(i));
    }
    static Ref<NSValue> kztViewportFrame(UIScrollView* self) { return associatedValue(self, UIScrollView_KZT::sel::kztViewportFrame.sel()); }
    static void setKztViewportFrame(UIScrollView* self, NSValue* v) { setAssociated(self, UIScrollView_KZT::sel::kztViewportFrame.sel(), Ref<objc_object>(v)); }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIScrollView::class_());
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTContentOffsetPropertyName, "UIOffset"_ns, KZTLogicalPropertyTypeOffset, KZTPropertyFormatCGf2),
                   KZTPropertyDescription(KZTContentInsetPropertyName, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets, KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTContentInsetAdjustmentBehaviorPropertyName, "UIScrollViewContentInsetAdjustmentBehavior"_ns,
                                          KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTAdjustedContentInsetPropertyName, "UIEdgeInsets"_ns, KZTLogicalPropertyTypeInsets,
                                          KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTViewportFramePropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTOriginalFramePropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4)});
    }
    // A name that matches is answered here even when the answer is null; other names and other
    // objects go on to the base lookup.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* sv = objc::dyn<UIScrollView>(object);
        if (sv) {
            if (name == KZTContentOffsetPropertyName) {
                // The remembered offset goes before the current one, which may have moved since it
                // was stored.
                if (Ref<NSValue> kept = objc::send(sv, UIScrollView_KZT::sel::kztContentOffset)) return kept;
                return NSValue::valueWith(sv->contentOffset());
            }
            // This is the inset stored by the last kzt_preCapture, not the current one.
            if (name == KZTContentInsetPropertyName) return NSValue::valueWith(UIEdgeInsets(objc::send(sv, UIScrollView_KZT::sel::kzt_initialContentInset)));
            if (name == KZTContentInsetAdjustmentBehaviorPropertyName) return NSInt(sv->contentInsetAdjustmentBehavior());
            if (name == KZTAdjustedContentInsetPropertyName) return NSValue::valueWith(sv->adjustedContentInset());
            // Null except between kzt_preCapture and kzt_postCapture, unless the setter was called
            // from elsewhere.
            if (name == KZTViewportFramePropertyName) return objc::send(sv, UIScrollView_KZT::sel::kztViewportFrame);
            if (name == KZTOriginalFramePropertyName) {
                CGRect r = objc::send(sv, UIScrollView_KZT::sel::kzt_originalFrame);
                // An unset frame is reported as null and not as a rectangle of zeros.
                return CGRectEqualToRect(r, CGRectZero) ? nullptr : Ref<NSObject>(NSValue::valueWith(r));
            }
        }
        return KZTBaseValueForProperty(self, UIScrollView::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UIScrollView, KZT) {
    using Impl = UIScrollView_KZT::Impl;
    // The environment is read once, at load. Only the exact text "YES" counts; "yes" or "1" leaves
    // drawing as it is.
    Ref<NSString> hide = objc::dyn<NSString>(NSProcessInfo::processInfo()->environment()->objectForKey("KZT_HIDE_SCROLL_INDICATORS"_ns));
    if (hide && hide->isEqualToString("YES")) Impl::previousDrawRect = KZTReplaceMethod<&Impl::drawRect>(cls, UIView::sel::drawRect);
}

OBJC_CATEGORY(UIScrollView, KZT) {
    using Impl = UIScrollView_KZT::Impl;
    using sel = UIScrollView_KZT::sel;
    // The capture steps are registered under the selectors of UIView_KZT and don't call super, so
    // for scroll views they take the place of an inherited version.
    objc::methods(cls, {
        objc::method<&Impl::kzt_setUpObservation>(NSObject_KZT::sel::kzt_setUpObservation),
        objc::method<&Impl::kzt_preCapture>(UIView_KZT::sel::kzt_preCapture),
        objc::method<&Impl::kzt_postCapture>(UIView_KZT::sel::kzt_postCapture),
        OBJC_METHOD(kzt_isHorizontalScrollDirection),
        OBJC_METHOD(kzt_bottomConstraint),
        OBJC_METHOD(kzt_hasEmptyBottomSpace),
        OBJC_METHOD(kzt_resizeIfNeeded),
        OBJC_METHOD(kzt_originalFrame),
        OBJC_METHOD(setKzt_originalFrame),
        OBJC_METHOD(kztContentOffset),
        OBJC_METHOD(setKztContentOffset),
        OBJC_METHOD(kzt_initialContentInset),
        OBJC_METHOD(setKzt_initialContentInset),
        OBJC_METHOD(kztViewportFrame),
        OBJC_METHOD(setKztViewportFrame),
        OBJC_METHOD(kzt_forgetCaptureState),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
