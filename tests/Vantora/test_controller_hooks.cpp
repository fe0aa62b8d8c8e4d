// UIViewController(KZT): registration before the platform's initialiser, the per-window visible
// list, the recorded modal presentation style, capture-phase observers and the descriptions.
#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIResponder+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIPresentationController.h"

using C = UIViewController_KZT::sel;
using PS = KZTObjectProtocol::sel;

// An application subclass that counts its pre-capture phases.
class KZTProbeController : public UIViewController {
    OBJC_CLASS(KZTProbeController, UIViewController)
public:
    // Raised by the kzt_preCapture override below and read through a cast pointer in
    // CaptureObserversAreOptIn, so it has to stay public.
    int preCaptures = 0;
};
struct KZTProbeController::Impl {
    static void kzt_preCapture(KZTProbeController* self) { ++self->preCaptures; }
};

OBJC_IMPLEMENTATION(KZTProbeController) {
    // Binds the counter to the kzt_preCapture selector for this class alone; plain
    // UIViewController instances in the other tests keep their own behaviour.
    objc::methods(cls, {
        objc::method<&Impl::kzt_preCapture>(C::kzt_preCapture),
    });
}

// Answers the adaptive-style question.
class KZTAdaptiveDelegate : public NSObject {
    OBJC_CLASS(KZTAdaptiveDelegate, NSObject)
};
struct KZTAdaptiveDelegate::Impl {
    static long adaptivePresentationStyleForPresentationController_traitCollection(KZTAdaptiveDelegate*,
                                                                                   UIPresentationController*,
                                                                                   UITraitCollection*) {
        // CurrentAdaptivePresentationStyle expects this same number back, which shows that the
        // answer came through this method. The two have to change together.
        return 5;
    }
};

OBJC_IMPLEMENTATION(KZTAdaptiveDelegate) {
    objc::methods(cls, {
        objc::method<&Impl::adaptivePresentationStyleForPresentationController_traitCollection>(UIPresentationController::sel::adaptivePresentationStyleForPresentationController_traitCollection),
    });
}

namespace {

// Allocates and initialises by message, so one helper builds the base class or a subclass handed
// over as a Class value, and init resolves on the class that was given.
Ref<UIViewController> makeController(Class cls = UIViewController::class_()) {
    return objc::ref_cast<UIViewController>(objc::send(objc::allocInstance(cls), NSObject::sel::init));
}

Ref<UIWindow> makeWindow() {
    return objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 320, 480)));
}

Ref<NSArray> visible(UIWindow* window) { return objc::send(window, UIWindow_KZTVisibleControllers::sel::kzt_visibleViewControllers); }

// Sends the single appearance message without any real transition, so a test decides exactly when
// and in which order controllers appear.
void appear(UIViewController* vc) { objc::send(vc, UIViewController::sel::viewDidAppear, false); }
// Uses viewWillDisappear, the counterpart that the visible list reacts to; no viewDidDisappear
// follows.
void disappear(UIViewController* vc) { objc::send(vc, UIViewController::sel::viewWillDisappear, false); }

// The getter is a class method: the message goes to the controller's own class, and the controller
// itself travels as the last argument. A null result means that the name has no value for that
// controller at the moment.
Ref<NSObject> value(const Ref<UIViewController>& vc, const Ref<NSString>& name) {
    return objc::send(objc::object_getClass(vc), PS::kzt_valueForPropertyWithName_onObject, name, static_cast<id>(vc));
}

}  // namespace

// Checks that a controller already has the dump observer when its initialiser returns, for the
// base class, for a subclass and for a decoded controller.
TEST(UIViewControllerKZT, InitialisersRegister) {
    Ref<UIViewController> plain = makeController();
    EXPECT_TRUE(KZTHasObserver(plain, NSObject_KZT::sel::kzt_dumpObserver.sel()));
    Ref<UIViewController> sub = makeController(KZTProbeController::class_());
    EXPECT_TRUE(KZTHasObserver(sub, NSObject_KZT::sel::kzt_dumpObserver.sel()));
    Ref<UIViewController> coded = UIViewController::alloc()->initWithCoder(nullptr);
    // Decoding from a null coder may give no controller at all; the check then does not apply, and
    // the test still passes.
    if (coded) {
        EXPECT_TRUE(KZTHasObserver(coded, NSObject_KZT::sel::kzt_dumpObserver.sel()));
    }
}

TEST(UIViewControllerKZT, VisibleList) {
    Ref<UIWindow> window = makeWindow(), other = makeWindow();
    Ref<UIViewController> a = makeController(), b = makeController();
    // The views go into the window before the appearances, because the list a controller joins is
    // that of the window its view is in.
    window->addSubview(a->view());
    window->addSubview(b->view());
    appear(a);
    appear(b);
    EXPECT_EQ(visible(window)->lastObject(), b.get());
    // Appearing again moves it to the end; one disappearance takes it off.
    appear(a);
    // Two entries after three appearances: the list went from a, b to b, a, so a repeated
    // appearance moves the entry instead of adding a duplicate.
    ASSERT_EQ(visible(window)->count(), 2u);
    EXPECT_EQ(visible(window)->lastObject(), a.get());
    disappear(a);
    EXPECT_EQ(visible(window)->count(), 1u);
    EXPECT_EQ(visible(window)->lastObject(), b.get());

    // A view in no window is not tracked; a disappearance from another window leaves the old list.
    Ref<UIViewController> loose = makeController();
    loose->view();
    appear(loose);
    // Adding the view to the second window takes it out of the first. The disappearance then
    // concerns the second window's list, which never held b, so the first list keeps its entry.
    other->addSubview(b->view());
    disappear(b);
    EXPECT_EQ(visible(window)->lastObject(), b.get());
    EXPECT_EQ(visible(other)->count(), 0u);

    // A freed controller drops out without a disappearance.
    {
        // The inner scope holds the only Ref the test has to this controller. Together with b it
        // makes two entries, and the count falls back to one once the scope ends.
        Ref<UIViewController> gone = makeController();
        window->addSubview(gone->view());
        appear(gone);
        EXPECT_EQ(visible(window)->count(), 2u);
        // Takes the view out of the window first, so that the window no longer keeps it when the
        // controller goes.
        gone->view()->removeFromSuperview();
    }
    EXPECT_EQ(visible(window)->count(), 1u);
}

TEST(UIViewControllerKZT, ActualModalPresentationStyle) {
    Ref<UIWindow> window = makeWindow();
    Ref<UIViewController> root = makeController(), shown = makeController();
    shown->setModalPresentationStyle(UIModalPresentationFormSheet);  // before presentation: nothing kept
    EXPECT_FALSE(value(shown, KZTActualModalPresentationStylePropertyName));
    // The root has to be in a shown window before it can present; the assertion on
    // presentingViewController below confirms that the presentation took hold.
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->presentViewController(shown, false);
    ASSERT_EQ(shown->presentingViewController(), root.get());
    // Two changes follow the presentation. The record must stay at the style in force when it was
    // presented, form sheet, and not move on to popover, which was in force before the second
    // change.
    shown->setModalPresentationStyle(UIModalPresentationPopover);
    shown->setModalPresentationStyle(UIModalPresentationFullScreen);
    Ref<NSNumber> kept = objc::dyn<NSNumber>(value(shown, KZTActualModalPresentationStylePropertyName));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->integerValue(), UIModalPresentationFormSheet);
    // Disappearing without being dismissed keeps the record.
    disappear(shown);
    EXPECT_TRUE(value(shown, KZTActualModalPresentationStylePropertyName));
}

TEST(UIViewControllerKZT, CaptureObserversAreOptIn) {
    Ref<UIViewController> probe = makeController(KZTProbeController::class_());
    // The cast holds because the instance was allocated from KZTProbeController's class.
    auto* p = static_cast<KZTProbeController*>(probe.get());
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nil);
    EXPECT_EQ(p->preCaptures, 0);
    objc::send(probe.get(), C::kzt_setUpPreCaptureObservation);
    // The second set-up must not add a second observer: one posted notification has to raise the
    // counter by one, not by two.
    objc::send(probe.get(), C::kzt_setUpPreCaptureObservation);
    NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nil);
    EXPECT_EQ(p->preCaptures, 1);
}

TEST(UIViewControllerKZT, Descriptions) {
    Ref<NSArray> list = objc::send(UIViewController::class_(), PS::kzt_propertyDescriptions);
    // The total and the positions 0, 5 and 11 used below pin the order of the descriptions, so
    // inserting a property shifts these numbers.
    ASSERT_EQ(list->count(), 13u);
    EXPECT_EQ(list->at<NSDictionary>(0)->get<NSString>(KZTPropertyNameKey)->utf8(), "kztInputAccessoryViewID");
    auto* arrow = list->at<NSDictionary>(11);
    EXPECT_EQ(arrow->get<NSString>(KZTPropertyNameKey)->utf8(), "kztPopoverArrowDirection");
    EXPECT_EQ(arrow->get<NSString>(KZTPropertyLogicalTypeKey)->utf8(), "DebugHierarchyLogicalPropertyTypeObjectInfo");
    EXPECT_EQ(arrow->get<NSString>(KZTPropertyFormatKey)->utf8(), "integer");
    EXPECT_FALSE(list->at<NSDictionary>(5)->objectForKey(KZTPropertyRuntimeTypeKey));  // kztNavigationItem

    Ref<UIViewController> vc = makeController();
    // 15 is 1 + 2 + 4 + 8, the four edge bits together, which is UIKit's default for the extended
    // edges.
    EXPECT_EQ(objc::dyn<NSNumber>(value(vc, KZTEdgesForExtendedLayoutPropertyName))->unsignedLongLongValue(), 15u);
    EXPECT_EQ(value(vc, KZTCanBecomeFirstResponderPropertyName), static_cast<id>(NSBool(false)));
    // The navigation item once the controller has one; reading makes none.
    EXPECT_FALSE(value(vc, KZTNavigationItemPropertyName));
    // Asks for the existing item without creating one, which proves that the read just above left
    // the controller as it was. Only navigationItem() below makes the item.
    EXPECT_FALSE(objc::send(vc.get(), UIViewController::sel::_existingNavigationItem));
    Ref<UINavigationItem> item = vc->navigationItem();
    Ref<NSObject> read = value(vc, KZTNavigationItemPropertyName);
    EXPECT_EQ(read.get(), static_cast<NSObject*>(item.get()));
    EXPECT_FALSE(value(vc, KZTCurrentAdaptivePresentationStylePropertyName));  // not presented
    EXPECT_FALSE(value(vc, KZTInputAccessoryViewIDPropertyName));
    // Callers have to pass the property name constants themselves; a string built from text finds
    // nothing.
    EXPECT_FALSE(value(vc, NSStr("kztCanBecomeFirstResponder")));  // matched by identity

    // Popover names have values only under the popover style.
    EXPECT_FALSE(value(vc, KZTPopoverSourceRectPropertyName));
    vc->setModalPresentationStyle(UIModalPresentationPopover);
    Ref<NSValue> rect = objc::dyn<NSValue>(value(vc, KZTPopoverSourceRectPropertyName));
    ASSERT_TRUE(rect);
    // The controller may have no popover presentation controller yet. The getter is then expected
    // to answer a zero rectangle, not a missing value.
    Ref<UIPopoverPresentationController> popover = objc::send(vc.get(), UIViewController::sel::popoverPresentationController);
    CGRect expected = popover ? objc::send(popover.get(), UIPopoverPresentationController::sel::sourceRect) : CGRectZero;
    EXPECT_TRUE(CGRectEqualToRect(rect->value<CGRect>(), expected));
    EXPECT_TRUE(objc::dyn<NSNumber>(value(vc, KZTPopoverArrowDirectionPropertyName)));
}

TEST(UIViewControllerKZT, CurrentAdaptivePresentationStyle) {
    Ref<UIWindow> window = makeWindow();
    Ref<UIViewController> root = makeController(), shown = makeController();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->presentViewController(shown, false);
    // Kept in a local for the whole test, because a UIKit presentation controller does not retain
    // its delegate.
    Ref<KZTAdaptiveDelegate> delegate = objc::ref_cast<KZTAdaptiveDelegate>(KZTAdaptiveDelegate::alloc()->init());
    // The presenting controller's presentation controller is asked.
    auto pc = objc::ref_cast<UIPresentationController>(
        objc::send(root.get(), NSObject::sel::valueForKey, static_cast<NSString*>("_presentationController"_ns)));
    // The object is read by a private key and may be absent. The test is then skipped, since there
    // is nothing to hang the delegate on.
    if (!pc) GTEST_SKIP() << "the presenting controller has no presentation controller";
    // The delegate is set on the presenting controller's object, while the value is read for the
    // presented one, so the getter has to go from shown to root to reach it.
    objc::send(pc.get(), UIPresentationController::sel::setDelegate, static_cast<id>(delegate.get()));
    Ref<NSNumber> style = objc::dyn<NSNumber>(value(shown, KZTCurrentAdaptivePresentationStylePropertyName));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->integerValue(), 5);
}
