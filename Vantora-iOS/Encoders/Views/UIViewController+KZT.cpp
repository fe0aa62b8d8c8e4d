/*
 * Tracks which view controllers a window shows and describes controllers to the capture. At load
 * it replaces the viewDidAppear: and viewWillDisappear: callbacks, two initialisers and the modal
 * style setter of UIViewController; the replacements do their own bookkeeping first and then call
 * the implementation they displaced. Appearances and disappearances maintain a weak list attached
 * to the window, while a style change during a presentation leaves a record attached to the
 * controller, which a dismissal clears. The class operations list the properties and read their
 * values, taking the recorded style from that same association and passing names they do not
 * handle to the base lookup.
 */
#include "Encoders/Views/UIViewController+KZT.h"

#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIResponder+KZT.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "Support/KZTNotifications.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UITraitCollection.h"

// The descriptions carry these string objects as names, and the value lookup compares addresses,
// not text. Code that asks for a value has to pass the constant itself; another string object with
// equal text would fall through to the base lookup.
NSString* const KZTCurrentAdaptivePresentationStylePropertyName = "kztCurrentAdaptivePresentationStyle"_ns;
NSString* const KZTActualModalPresentationStylePropertyName = "kztActualModalPresentationStyle"_ns;
NSString* const KZTUserInterfaceStylePropertyName = "kztUserInterfaceStyle"_ns;
NSString* const KZTEdgesForExtendedLayoutPropertyName = "kztEdgesForExtendedLayout"_ns;
NSString* const KZTNavigationItemPropertyName = "kztNavigationItem"_ns;
NSString* const KZTTopLayoutGuidePropertyName = "kztTopLayoutGuide"_ns;
NSString* const KZTBottomLayoutGuidePropertyName = "kztBottomLayoutGuide"_ns;
NSString* const KZTPopoverSourceViewPropertyName = "kztPopoverSourceView"_ns;
NSString* const KZTPopoverSourceRectPropertyName = "kztPopoverSourceRect"_ns;
NSString* const KZTPopoverBackgroundColorPropertyName = "kztPopoverBackgroundColor"_ns;
NSString* const KZTPopoverArrowDirectionPropertyName = "kztPopoverArrowDirection"_ns;
NSString* const KZTCanBecomeFirstResponderPropertyName = "kztCanBecomeFirstResponder"_ns;

using VC = UIViewController::sel;
using WS = UIWindow_KZTVisibleControllers::sel;

namespace {

// Key-value coding boxes scalars, so an integer field comes back as an NSNumber. The callers pass
// underscored keys to read stored state without going through the public getter; a key the object
// does not know raises an exception unless its class handles undefined keys.
Ref<NSObject> valueForKey(id object, NSString* key) { return objc::send(object, NSObject::sel::valueForKey, key); }

bool responds(id object, SEL selector) {
    // A null object answers false, so callers can test a delegate that may be absent without a
    // check of their own.
    return object && objc::send(object, NSObject::sel::respondsToSelector, selector);
}

// The window that holds the controller's view now, or nil (the view is not loaded for that).
UIView* windowOfView(UIViewController* vc) {
    Ref<UIView> view = objc::send(vc, VC::viewIfLoaded);
    return view ? objc::send(view.get(), UIView::sel::window) : nullptr;
}

// A controller whose view is not loaded or not in a window has no list. Both callers treat nil as
// nothing to update.
Ref<NSPointerArray> visibleList(UIView* window) {
    return window ? objc::send(window, WS::kzt_visibleViewControllersPointers) : nil;
}

// Removes the first entry that is the controller.
void removeFirst(NSPointerArray* list, UIViewController* vc) {
    // Returning right after the removal matters because later entries move down by one: taking B
    // from [A, B, C] leaves C at index 1. One removal is enough, since kzt_viewDidAppear keeps a
    // controller from being listed twice.
    for (unsigned long i = 0; i < list->count(); ++i) {
        if (list->pointerAtIndex(i) == vc) {
            list->removePointerAtIndex(i);
            return;
        }
    }
}

// Ties a capture notification to one action selector, with the getter's selector as the key under
// which the observer is kept. The callback captures nothing and receives the action as a pointer,
// so that pointer must outlive this call; both callers pass static selector constants, which do.
Ref<NSObject> captureObserver(UIViewController* vc, const objc::Sel<Ref<NSObject>()>& getter, NSString* name,
                              const objc::Sel<void()>& action) {
    return KZTObserverFor(
        vc, getter.sel(), name,
        [](id object, NSNotification*, const void* message) {
            objc::send(object, *static_cast<const objc::Sel<void()>*>(message));
        },
        &action);
}

}  // namespace

// The window's list. Added only when the window's own extension does not provide it.
struct UIWindow_KZTVisibleControllers::Impl {
    static Ref<NSPointerArray> kzt_visibleViewControllersPointers(UIWindow* self) {
        // The selector serves as the association key because its address is unique and stable for
        // the life of the process.
        SEL key = WS::kzt_visibleViewControllersPointers.sel();
        if (auto list = objc::ref_cast<NSPointerArray>(objc::objc_getAssociatedObject(self, key))) return list;
        Ref<NSPointerArray> list = NSPointerArray::weakObjectsPointerArray();
        // The window retains the array, but the array holds its controllers weakly, so being
        // listed does not keep a controller alive. The list is created on the first request and
        // goes away with the window.
        objc::objc_setAssociatedObject(self, key, list, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        return list;
    }
    static Ref<NSArray> kzt_visibleViewControllers(UIWindow* self) {
        // Sent as a message rather than called directly, so it also works when the pointer list
        // comes from another implementation. allObjects leaves out entries whose controller has
        // been deallocated, which the pointer array itself may still hold as null.
        Ref<NSPointerArray> list = objc::send(self, WS::kzt_visibleViewControllersPointers);
        return list ? list->allObjects() : NSArray::array();
    }
};

OBJC_CATEGORY(UIWindow, KZTVisibleControllers) {
    using Impl = UIWindow_KZTVisibleControllers::Impl;
    using sel = UIWindow_KZTVisibleControllers::sel;
    // The two methods are tested separately, so either can be supplied elsewhere while the other
    // is added here. Adding them unconditionally could shadow an existing list and split the
    // bookkeeping between two arrays.
    if (!objc::class_getOwnMethod(cls, sel::kzt_visibleViewControllersPointers.sel()))
        objc::methods(cls, {OBJC_METHOD(kzt_visibleViewControllersPointers)});
    if (!objc::class_getOwnMethod(cls, sel::kzt_visibleViewControllers.sel()))
        objc::methods(cls, {OBJC_METHOD(kzt_visibleViewControllers)});
}

struct UIViewController_KZT::Impl {
    // Replacements (installed at load) ------------------------------------------------------------

    static inline objc::Imp<void(bool)> previousViewDidAppear, previousViewWillDisappear;
    static inline objc::Imp<Ref<UIViewController>(NSString*, NSBundle*)> previousInitWithNibName;
    static inline objc::Imp<Ref<UIViewController>(NSCoder*)> previousInitWithCoder;
    static inline objc::Imp<void(long)> previousSetModalPresentationStyle;

    static void viewDidAppear(UIViewController* self, bool animated) {
        objc::send(self, UIViewController_KZT::sel::kzt_viewDidAppear);
        previousViewDidAppear(self, VC::viewDidAppear.sel(), animated);
    }
    // The bookkeeping needs the view's window to find the list, and at this point the view is
    // still in it. After the view has left, the lookup would give nil and the entry would stay.
    static void viewWillDisappear(UIViewController* self, bool animated) {
        objc::send(self, UIViewController_KZT::sel::kzt_viewWillDisappear);
        previousViewWillDisappear(self, VC::viewWillDisappear.sel(), animated);
    }
    // Plain init also arrives here, because UIKit's init calls this initialiser. Observation is
    // set up on an object that is allocated but not yet initialised, so the set-up must not rely
    // on state that the initialiser creates.
    static Ref<UIViewController> initWithNibName_bundle(UIViewController* self, NSString* name, NSBundle* bundle) {
        ::kzt_setUpObservation(self);
        return previousInitWithNibName(self, VC::initWithNibName_bundle.sel(), name, bundle);
    }
    // Controllers decoded from a storyboard or archive come through here instead of the nib-name
    // initialiser, so both need the hook.
    static Ref<UIViewController> initWithCoder(UIViewController* self, NSCoder* coder) {
        ::kzt_setUpObservation(self);
        return previousInitWithCoder(self, VC::initWithCoder.sel(), coder);
    }
    // The order is essential: the record is made from the stored style, which the previous setter
    // is about to overwrite.
    static void setModalPresentationStyle(UIViewController* self, long style) {
        objc::send(self, UIViewController_KZT::sel::kzt_willSetModalPresentationStyle, style);
        previousSetModalPresentationStyle(self, VC::setModalPresentationStyle.sel(), style);
    }

    // The visible list and the capture phases ------------------------------------------------------


    // A controller that appears again without having disappeared moves to the end rather than
    // being listed twice, so that a single disappearance takes it off the list.
    static void kzt_viewDidAppear(UIViewController* self) {
        Ref<NSPointerArray> list = visibleList(windowOfView(self));
        if (!list) return;
        // Walking backwards keeps a removal from shifting entries not yet visited, and an empty
        // list ends the loop at the first test. With [A, B] and A appearing again, index 1 is
        // kept, index 0 is removed, and the append gives [B, A].
        for (unsigned long i = list->count(); i-- > 0;)
            if (list->pointerAtIndex(i) == self) list->removePointerAtIndex(i);
        list->addPointer(self);
    }
    static void kzt_viewWillDisappear(UIViewController* self) {
        if (Ref<NSPointerArray> list = visibleList(windowOfView(self))) removeFirst(list, self);
        // The recorded style belongs to one presentation, so a dismissal clears it; storing null
        // removes the association. A controller that is merely covered by another is not being
        // dismissed and keeps its record.
        if (objc::send(self, VC::isBeingDismissed))
            objc::send(self, UIViewController_KZT::sel::setKzt_actualModalPresentationStyle, static_cast<NSNumber*>(nullptr));
    }
    // Remembers the style a controller had when it was presented, even if the property is changed
    // while it is on screen. Before a presentation there is nothing to preserve, so the change
    // passes unrecorded.
    static void kzt_willSetModalPresentationStyle(UIViewController* self, long) {
        if (!objc::send(self, VC::presentingViewController)) return;
        // The first record wins. If a controller presented with style 0 is set to 2 and then to 5,
        // the first change stores 0 and the second finds that record and leaves it. The test is on
        // the object, so a stored 0 counts as a record.
        if (objc::send(self, UIViewController_KZT::sel::kzt_actualModalPresentationStyle)) return;
        // Read from the underscored key before the setter runs, so this is still the old value.
        // Without a number no record is made.
        Ref<NSNumber> style = objc::dyn<NSNumber>(valueForKey(self, "_modalPresentationStyle"_ns));
        if (style) objc::send(self, UIViewController_KZT::sel::setKzt_actualModalPresentationStyle, style.get());
    }
    static Ref<NSNumber> kzt_actualModalPresentationStyle(UIViewController* self) {
        return objc::ref_cast<NSNumber>(objc::objc_getAssociatedObject(self, UIViewController_KZT::sel::kzt_actualModalPresentationStyle.sel()));
    }
    // Uses the getter's selector as the key, so the two must stay in step. Passing null clears the
    // record.
    static void setKzt_actualModalPresentationStyle(UIViewController* self, NSNumber* style) {
        objc::objc_setAssociatedObject(self, UIViewController_KZT::sel::kzt_actualModalPresentationStyle.sel(), style,
                                       objc::OBJC_ASSOCIATION_COPY_NONATOMIC);
    }

    // Sending the getter is what creates the observer, and its result is not needed here. The
    // check beforehand makes repeated set-up harmless.
    static void kzt_setUpPreCaptureObservation(UIViewController* self) {
        if (!KZTHasObserver(self, UIViewController_KZT::sel::kzt_preCaptureObserver.sel())) objc::send(self, UIViewController_KZT::sel::kzt_preCaptureObserver);
    }
    static void kzt_setUpPostCaptureObservation(UIViewController* self) {
        if (!KZTHasObserver(self, UIViewController_KZT::sel::kzt_postCaptureObserver.sel())) objc::send(self, UIViewController_KZT::sel::kzt_postCaptureObserver);
    }
    static Ref<NSObject> kzt_preCaptureObserver(UIViewController* self) {
        return captureObserver(self, UIViewController_KZT::sel::kzt_preCaptureObserver, KZTPreCaptureNotification, UIViewController_KZT::sel::kzt_preCapture);
    }
    static Ref<NSObject> kzt_postCaptureObserver(UIViewController* self) {
        return captureObserver(self, UIViewController_KZT::sel::kzt_postCaptureObserver, KZTPostCaptureNotification, UIViewController_KZT::sel::kzt_postCapture);
    }
    // Empty, but it has to exist: the observer callback sends this selector without asking whether
    // the object responds. A subclass can override it to take part in the phase, and the same
    // holds for kzt_postCapture.
    static void kzt_preCapture(UIViewController*) {  }
    static void kzt_postCapture(UIViewController*) {  }

    static Ref<NSArray> kzt_propertyDescriptions(Class self) {
        auto d = [](NSString* name, NSString* runtime, NSString* logical, NSString* format) {
            return KZTPropertyDescription(name, runtime, logical, format);
        };
        NSString* const style = "UIModalPresentationStyle"_ns;
        // Passing UIViewController along with the asking class lets the base descriptions be found
        // above this category's level; the entries below are then appended to them. An entry added
        // here also needs a branch in kzt_valueForPropertyWithName_onObject, or its value is left
        // to the base lookup.
        Ref<NSArray> base = KZTBasePropertyDescriptions(self, UIViewController::class_());
        return KZTAppendPropertyDescriptions(
            base,
            {d(KZTCurrentAdaptivePresentationStylePropertyName, style, KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
             d(KZTActualModalPresentationStylePropertyName, style, KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
             d(KZTUserInterfaceStylePropertyName, "UIUserInterfaceStyle"_ns, KZTLogicalPropertyTypeEnum,
               KZTPropertyFormatInteger),
             d(KZTEdgesForExtendedLayoutPropertyName, "UIRectEdge"_ns, KZTLogicalPropertyTypeEnum, KZTPropertyFormatInteger),
             d(KZTNavigationItemPropertyName, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo),
             d(KZTTopLayoutGuidePropertyName, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo),
             d(KZTBottomLayoutGuidePropertyName, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo),
             d(KZTPopoverSourceViewPropertyName, nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo),
             d(KZTPopoverSourceRectPropertyName, "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
             d(KZTPopoverBackgroundColorPropertyName, "UIColor"_ns, KZTLogicalPropertyTypeColor, KZTPropertyFormatColor),
             d(KZTPopoverArrowDirectionPropertyName, "UIPopoverArrowDirection"_ns, KZTLogicalPropertyTypeObjectInfo,
               KZTPropertyFormatInteger),
             d(KZTCanBecomeFirstResponderPropertyName, "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool)});
    }

    // The branches are tried in order, and a name whose extra condition fails does not return nil
    // here but runs on to the base lookup at the end. That applies to the layout guides when the
    // controller lacks the getter, and to the popover names when the style is not popover.
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        auto* vc = static_cast<UIViewController*>(object);
        if (!vc) return KZTBaseValueForProperty(self, UIViewController::class_(), name, object);
        // The value is not stored anywhere but asked of the presentation delegate under the
        // current traits. Each missing link gives nil: no presenting controller means no
        // presentation controller, hence no delegate, and a null delegate fails the responds test.
        if (name == KZTCurrentAdaptivePresentationStylePropertyName) {
            UIViewController* presenting = objc::send(vc, VC::presentingViewController);
            auto controller = objc::ref_cast<UIPresentationController>(
                presenting ? valueForKey(presenting, "_presentationController"_ns) : nil);
            Ref<NSObject> delegate =
                controller ? objc::send(controller.get(), UIPresentationController::sel::delegate) : nil;
            const auto& ask = UIPresentationController::sel::
                adaptivePresentationStyleForPresentationController_traitCollection;
            if (!responds(delegate, ask.sel())) return nil;
            return NSInt(objc::send(delegate.get(), ask, controller.get(),
                                    UITraitCollection::currentTraitCollection()));
        }
        // Nil unless the style was set during the present presentation, so an absent value means
        // no change was recorded.
        if (name == KZTActualModalPresentationStylePropertyName)
            return objc::send(vc, UIViewController_KZT::sel::kzt_actualModalPresentationStyle);
        // This is the controller's own override, not the style in effect: a controller that simply
        // inherits its appearance gives 0, unspecified.
        if (name == KZTUserInterfaceStylePropertyName)
            return NSInt(objc::send(vc, VC::overrideUserInterfaceStyle));
        // The edges are a bit mask, so the number is unsigned: top and bottom give 1 | 4 = 5, and
        // all edges, with every bit set, would read as -1 if signed.
        if (name == KZTEdgesForExtendedLayoutPropertyName)
            return NSNumber::numberWithUnsignedInteger(objc::send(vc, VC::edgesForExtendedLayout));
        if (name == KZTNavigationItemPropertyName) {
            // Reading must not make one: a navigation item made by a capture would join every later
            // capture's documents.
            if (responds(vc, VC::_existingNavigationItem.sel())) return Ref<NSObject>(objc::send(vc, VC::_existingNavigationItem));
            // The public getter creates the item on first use, so it serves as a fallback for when
            // the non-creating reader is unavailable.
            return Ref<NSObject>(objc::send(vc, VC::navigationItem));
        }
        // Reads the stored guide through its underscored key instead of calling the public getter.
        // The responds test comes first so that the key is not tried on a controller without the
        // property.
        if (name == KZTTopLayoutGuidePropertyName && responds(vc, VC::topLayoutGuide.sel()))
            return valueForKey(vc, "_topLayoutGuide"_ns);
        if (name == KZTBottomLayoutGuidePropertyName && responds(vc, VC::bottomLayoutGuide.sel()))
            return valueForKey(vc, "_bottomLayoutGuide"_ns);
        // The style test guards the whole group, so the popover controller is not requested for
        // other styles. In popover style with no popover controller, the rectangle is zero and the
        // direction 0, while the view and colour are nil.
        if (objc::send(vc, VC::modalPresentationStyle) == UIModalPresentationPopover) {
            using PP = UIPopoverPresentationController::sel;
            Ref<UIPopoverPresentationController> popover = objc::send(vc, VC::popoverPresentationController);
            if (name == KZTPopoverSourceRectPropertyName)
                return NSValue::valueWith(popover ? objc::send(popover.get(), PP::sourceRect)
                                                        : CGRectZero);
            if (name == KZTPopoverSourceViewPropertyName)
                return Ref<NSObject>(popover ? objc::send(popover.get(), PP::sourceView) : nullptr);
            if (name == KZTPopoverBackgroundColorPropertyName)
                return popover ? objc::send(popover.get(), PP::backgroundColor) : nil;
            // Arrow directions are bit flags as well, hence unsigned: up is 1 and down is 2, so a
            // popover allowing both would combine to 3.
            if (name == KZTPopoverArrowDirectionPropertyName)
                return NSNumber::numberWithUnsignedInteger(
                    popover ? objc::send(popover.get(), PP::arrowDirection) : 0);
        }
        if (name == KZTCanBecomeFirstResponderPropertyName)
            return NSBool(objc::send(vc, UIResponder::sel::canBecomeFirstResponder));
        return KZTBaseValueForProperty(self, UIViewController::class_(), name, object);
    }
};

OBJC_CATEGORY_LOAD(UIViewController, KZT) {
    using Impl = UIViewController_KZT::Impl;
    // KZTReplaceMethod returns the displaced implementation, which the replacement must call to
    // keep the platform's behaviour. The hooks sit on UIViewController itself, so a subclass that
    // overrides one of these methods reaches the hook only by calling super.
    Impl::previousViewDidAppear = KZTReplaceMethod<&Impl::viewDidAppear>(cls, VC::viewDidAppear);
    Impl::previousViewWillDisappear = KZTReplaceMethod<&Impl::viewWillDisappear>(cls, VC::viewWillDisappear);
    Impl::previousInitWithNibName = KZTReplaceMethod<&Impl::initWithNibName_bundle>(cls, VC::initWithNibName_bundle);
    Impl::previousInitWithCoder = KZTReplaceMethod<&Impl::initWithCoder>(cls, VC::initWithCoder);
    Impl::previousSetModalPresentationStyle =
        KZTReplaceMethod<&Impl::setModalPresentationStyle>(cls, VC::setModalPresentationStyle);
}

OBJC_CATEGORY(UIViewController, KZT) {
    using Impl = UIViewController_KZT::Impl;
    using sel = UIViewController_KZT::sel;
    objc::class_addProtocol(cls, KZTObjectProtocol::protocol());
    // The replacements and observer callbacks send these selectors without checking for them, so
    // one left out of this table would raise an unrecognised-selector exception at the first
    // appearance, style change or capture. Because they are reached by message, a subclass can
    // override them.
    objc::methods(cls, {
        OBJC_METHOD(kzt_viewDidAppear),
        OBJC_METHOD(kzt_viewWillDisappear),
        OBJC_METHOD(kzt_willSetModalPresentationStyle),
        OBJC_METHOD(kzt_actualModalPresentationStyle),
        OBJC_METHOD(setKzt_actualModalPresentationStyle),
        OBJC_METHOD(kzt_setUpPreCaptureObservation),
        OBJC_METHOD(kzt_setUpPostCaptureObservation),
        OBJC_METHOD(kzt_preCaptureObserver),
        OBJC_METHOD(kzt_postCaptureObserver),
        OBJC_METHOD(kzt_preCapture),
        OBJC_METHOD(kzt_postCapture),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}
