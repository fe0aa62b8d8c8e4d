/*
 * Remembers a scroll view's geometry around a capture and serves it, with some live values, as
 * named properties. Registration hooks the view to the two capture phases: the first stores inset
 * and frame through the setters, the second drops the frame and may restore an earlier one, and
 * the property lookup reads the same stored values. The state lives in associated objects, so a
 * view carries its own and loses it when it is deallocated. Calls between the methods go through
 * selectors, so a subclass can replace one step without touching the others.
 */
#include "UIScrollView+KZT.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "KZTObjectProtocol.h"
#include "NSObject+KZT.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIViewController.h"
#include "UIView+KZT.h"
#include "UIView+VantoraCommon.h"

// These string objects name the entries in kzt_propertyDescriptions and are what
// kzt_valueForPropertyWithName_onObject tests against. A new property needs a constant, a
// description and a branch there; without the branch the name goes on to the base lookup.
NSString* const KZTContentOffsetPropertyName = "kztContentOffset"_ns;
NSString* const KZTContentInsetPropertyName = "kztContentInset"_ns;
NSString* const KZTContentInsetAdjustmentBehaviorPropertyName = "kztContentInsetAdjustmentBehavior"_ns;
NSString* const KZTAdjustedContentInsetPropertyName = "kztAdjustedContentInset"_ns;
NSString* const KZTViewportFramePropertyName = "kztViewportFrame"_ns;
NSString* const KZTOriginalFramePropertyName = "kztOriginalFrame"_ns;

namespace {

using S = UIScrollView_KZT::sel;
using VS = UIScrollView::sel;

// A gap of exactly this much below the scroll view is no empty space.
constexpr double kEmptyBottomSpaceMinimum = 1.0;

// Gives null when nothing is stored under the key, which leaves the default to the getter.
Ref<NSValue> storedValue(id self, SEL key) { return objc::dyn<NSValue>(objc::objc_getAssociatedObject(self, key)); }

// Passing null removes the association, which is how an offset or viewport frame is cleared.
// Setters must pass the getter's selector as the key; with their own they would store a value the
// getter cannot find.
void store(id self, SEL key, const Ref<NSValue>& value,
           objc::objc_AssociationPolicy policy = objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC) {
    objc::objc_setAssociatedObject(self, key, value.get(), policy);
}

}  // namespace

struct UIScrollView_KZT::Impl {
    // State -----------------------------------------------------------------------------------------
    static CGRect kzt_originalFrame(UIScrollView* self) {
        Ref<NSValue> value = storedValue(self, S::kzt_originalFrame.sel());
        // A zero rectangle stands for no stored frame, and both kzt_postCapture and the property
        // lookup test for it.
        return value ? value->value<CGRect>() : CGRectZero;
    }
    static void setKzt_originalFrame(UIScrollView* self, CGRect frame) {
        store(self, S::kzt_originalFrame.sel(), NSValue::valueWith(frame), objc::OBJC_ASSOCIATION_RETAIN);
    }
    static Ref<NSValue> kztContentOffset(UIScrollView* self) { return storedValue(self, S::kztContentOffset.sel()); }
    static void setKztContentOffset(UIScrollView* self, NSValue* offset) {
        store(self, S::kztContentOffset.sel(), Ref<NSValue>(offset));
    }
    static UIEdgeInsets kzt_initialContentInset(UIScrollView* self) {
        Ref<NSValue> value = storedValue(self, S::kzt_initialContentInset.sel());
        // Reads as zero insets until the first pre-capture. Post-capture does not reset it, so
        // afterwards it still holds the inset of the latest pre-capture.
        return value ? value->value<UIEdgeInsets>() : UIEdgeInsets{};
    }
    static void setKzt_initialContentInset(UIScrollView* self, UIEdgeInsets insets) {
        store(self, S::kzt_initialContentInset.sel(), NSValue::valueWith(insets));
    }
    static Ref<NSValue> kztViewportFrame(UIScrollView* self) { return storedValue(self, S::kztViewportFrame.sel()); }
    static void setKztViewportFrame(UIScrollView* self, NSValue* frame) {
        store(self, S::kztViewportFrame.sel(), Ref<NSValue>(frame));
    }

    // Capture phases ----------------------------------------------------------------------------------
    static void kzt_setUpObservation(UIScrollView* self) {
        // The lookup starts above UIScrollView, so the inherited set-up runs before the phase
        // observers are added. Sending the same selector to self instead would call this method
        // again without end.
        objc::sendSuper(self, UIScrollView::class_(), NSObject_KZT::sel::kzt_setUpObservation);
        objc::send(self, UIView_KZT::sel::kzt_setUpPreCaptureObservation);
        objc::send(self, UIView_KZT::sel::kzt_setUpPostCaptureObservation);
    }
    static void kzt_preCapture(UIScrollView* self) {
        // Taken before the capture proceeds, so a later change of the inset does not reach the
        // content inset property.
        objc::send(self, S::setKzt_initialContentInset, self->contentInset());
        Ref<NSValue> frame = NSValue::valueWith(self->frame());
        objc::send(self, S::setKztViewportFrame, frame.get());
    }
    static void kzt_postCapture(UIScrollView* self) {
        // Cleared ahead of the early return below, so the viewport frame goes even when there is
        // no frame to restore.
        objc::send(self, S::setKztViewportFrame, static_cast<NSValue*>(nullptr));
        CGRect original = objc::send(self, S::kzt_originalFrame);
        // Nothing is assigned when no original is stored or the frame already matches, which
        // spares the view a needless frame change.
        if (CGRectEqualToRect(original, CGRectZero) || CGRectEqualToRect(original, self->frame())) return;
        self->setFrame(original);
    }

    // Geometry tests ----------------------------------------------------------------------------------
    static bool kzt_isHorizontalScrollDirection(UIScrollView* self) {
        CGSize content = self->contentSize();
        CGRect bounds = self->bounds();
        UIEdgeInsets inset = self->contentInset();
        // The insets reduce the room on each side. With bounds 320 by 480, side insets of 10 and
        // content 640 by 400, 640 exceeds 300 and 400 does not exceed 480, so the result is true;
        // content 640 by 900 overflows vertically too and gives false. Content exactly as large as
        // the room does not count as overflowing.
        bool wider = content.width > bounds.size.width - inset.left - inset.right;
        bool taller = content.height > bounds.size.height - inset.top - inset.bottom;
        return wider && !taller;
    }
    static Ref<NSObject> kzt_bottomConstraint(UIScrollView* self) {
        UIView* superview = self->superview();
        if (!superview) return nil;
        Ref<NSArray> constraints = superview->constraints();
        if (!constraints) return nil;
        // Only constraints held by the direct superview are searched, and the first match wins.
        // The scroll view may stand on either side of the relation, so both items are tested; what
        // its bottom is tied to plays no part.
        for (auto* c : constraints->of<NSLayoutConstraint>()) {
            if (c->firstItem() == self && c->firstAttribute() == NSLayoutAttributeBottom) return Ref<NSObject>(c);
            if (c->secondItem() == self && objc::send(c, NSLayoutConstraint::sel::secondAttribute) == NSLayoutAttributeBottom)
                return Ref<NSObject>(c);
        }
        return nil;
    }
    static bool kzt_hasEmptyBottomSpace(UIScrollView* self) {
        Ref<NSObject> controller = objc::send(self, UIView_VantoraCommon::sel::vantora_findViewController);
        if (!controller) return false;
        // Asking for the view only if it is loaded avoids building it as a side effect. Without
        // one the height is 0, so the gap is negative for a scroll view whose bottom edge has a
        // positive y, and the answer is false.
        Ref<UIView> view = objc::send(controller.get(), UIViewController::sel::viewIfLoaded);
        double height = view ? view->frame().size.height : 0;
        // For a view 800 high and a scroll view ending at 700 the gap is 100, which counts unless
        // a bottom constraint is found. A gap of 1.0 is rejected by the strict comparison.
        double gap = height - CGRectGetMaxY(self->frame());
        Ref<NSObject> bottom = objc::send(self, S::kzt_bottomConstraint);
        return !bottom && gap > kEmptyBottomSpaceMinimum;
    }
    // Does nothing, yet stays registered so that a plain scroll view can answer the message.
    static void kzt_resizeIfNeeded(UIScrollView*) {}

    // Descriptions ------------------------------------------------------------------------------------
    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIScrollView::class_());
        NSString* insets = KZTLogicalPropertyTypeInsets;
        NSString* rect = KZTLogicalPropertyTypeRect;
        return KZTAppendPropertyDescriptions(
            base, {KZTPropertyDescription(KZTContentOffsetPropertyName, "UIOffset"_ns, KZTLogicalPropertyTypeOffset,
                                          KZTPropertyFormatCGf2),
                   KZTPropertyDescription(KZTContentInsetPropertyName, "UIEdgeInsets"_ns, insets, KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTContentInsetAdjustmentBehaviorPropertyName,
                                          "UIScrollViewContentInsetAdjustmentBehavior"_ns, KZTLogicalPropertyTypeEnum,
                                          KZTPropertyFormatInteger),
                   KZTPropertyDescription(KZTAdjustedContentInsetPropertyName, "UIEdgeInsets"_ns, insets,
                                          KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTViewportFramePropertyName, "CGRect"_ns, rect, KZTPropertyFormatCGf4),
                   KZTPropertyDescription(KZTOriginalFramePropertyName, "CGRect"_ns, rect, KZTPropertyFormatCGf4)});
    }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* view = objc::dyn<UIScrollView>(object);
        if (view) {
            // Names are compared by address, so a match needs the constant itself.
            if (name == KZTContentOffsetPropertyName) {
                // The recorded offset wins over the live one, which may have moved since; the live
                // value serves when nothing was recorded.
                Ref<NSValue> kept = objc::send(view, S::kztContentOffset);
                return kept ? Ref<NSObject>(kept) : Ref<NSObject>(NSValue::valueWith(view->contentOffset()));
            }
            // This is the inset from the pre-capture, whereas the adjusted inset further down is
            // read live.
            if (name == KZTContentInsetPropertyName)
                return NSValue::valueWith(objc::send(view, S::kzt_initialContentInset));
            if (name == KZTContentInsetAdjustmentBehaviorPropertyName)
                return NSNumber::numberWithInteger(view->contentInsetAdjustmentBehavior());
            if (name == KZTAdjustedContentInsetPropertyName) return NSValue::valueWith(view->adjustedContentInset());
            if (name == KZTViewportFramePropertyName) return objc::send(view, S::kztViewportFrame);
            if (name == KZTOriginalFramePropertyName) {
                CGRect original = objc::send(view, S::kzt_originalFrame);
                // A missing original is reported as null, so a reader does not take the zero
                // rectangle for a real frame.
                if (CGRectEqualToRect(original, CGRectZero)) return nil;
                return NSValue::valueWith(original);
            }
        }
        // Reached for names not matched above and for objects that are no scroll view.
        return KZTBaseValueForProperty(self, UIScrollView::class_(), name, object);
    }
};

OBJC_CATEGORY(UIScrollView, KZT) {
    using Impl = UIScrollView_KZT::Impl;
    using sel = UIScrollView_KZT::sel;
    // The observation, capture-phase and class methods answer selectors declared by other types,
    // so they are bound to an explicit selector; the rest take theirs from the sel alias above.
    objc::methods(cls, {
        OBJC_METHOD(kzt_originalFrame),
        OBJC_METHOD(setKzt_originalFrame),
        OBJC_METHOD(kztContentOffset),
        OBJC_METHOD(setKztContentOffset),
        OBJC_METHOD(kzt_initialContentInset),
        OBJC_METHOD(setKzt_initialContentInset),
        OBJC_METHOD(kztViewportFrame),
        OBJC_METHOD(setKztViewportFrame),
        objc::method<&Impl::kzt_setUpObservation>(NSObject_KZT::sel::kzt_setUpObservation),
        objc::method<&Impl::kzt_preCapture>(UIView_KZT::sel::kzt_preCapture),
        objc::method<&Impl::kzt_postCapture>(UIView_KZT::sel::kzt_postCapture),
        OBJC_METHOD(kzt_isHorizontalScrollDirection),
        OBJC_METHOD(kzt_bottomConstraint),
        OBJC_METHOD(kzt_hasEmptyBottomSpace),
        OBJC_METHOD(kzt_resizeIfNeeded),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(
            KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
