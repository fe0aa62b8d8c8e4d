// The adaptive, non-adaptive and bogus modal screens.
#include "Presentation/ModalViewControllers.h"

#include "Common/ScreenSupport.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UITraitCollection.h"

namespace {
using AP = AdaptivePresentationViewController;
}  // namespace

struct AdaptivePresentationViewController::Impl {
    // The superclass initialiser runs first, and a null result ends the set-up before self is
    // used.
    static Ref<NSObject> init(AP* self) {
        Ref<UIViewController> me = objc::sendSuper(self, AP::class_(), UIViewController::sel::initWithNibName_bundle,
                                                   static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nullptr;
        if (objc::send(self, sel::isAdaptive)) {
            // Asking for the presentation controller before presenting makes UIKit create it from
            // the style in force at that moment. Subclasses that answer false to isAdaptive do not
            // get this far, so nothing is created early for them.
            Ref<UIPresentationController> pc = objc::send(self, UIViewController::sel::presentationController);
            // UIKit holds this delegate weakly, so a controller acting as its own delegate does
            // not keep itself alive.
            if (pc) pc->setDelegate(self);
        }
        return me;
    }
    static Ref<UIViewController> initWithCoder(AP*, NSCoder*) { kzt::initWithCoderNotImplemented(); }
    static bool isAdaptive(AP*) { return true; }
    static bool isBogus(AP*) { return false; }
    static void close(AP* self) { self->dismissViewControllerAnimated(false); }

    static void viewDidLoad(AP* self) {
        objc::sendSuper(self, AP::class_(), UIViewController::sel::viewDidLoad);
        UIView* root = self->view();
        root->setBackgroundColor(objc::send(self, sel::isAdaptive) ? UIColor::greenColor() : UIColor::blueColor());
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setTitle("close"_ns, UIControlStateNormal);
        button->addTarget(self, sel::close, UIControlEventTouchUpInside);
        root->addSubview(button.get());
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Only the top and leading edges are pinned; the button's title gives it its width and
        // height.
        Ref<NSArray> constraints =
            NSArray::of(button->topAnchor()->constraintEqualToAnchor(root->safeAreaLayoutGuide()->topAnchor(), 20),
                        button->leadingAnchor()->constraintEqualToAnchor(root->readableContentGuide()->leadingAnchor(), 0));
        NSLayoutConstraint::activateConstraints(constraints.get());
        // Of the classes here, only BogusModalViewController answers true; the others keep the
        // style they were given.
        if (objc::send(self, sel::isBogus)) self->setModalPresentationStyle(UIModalPresentationFullScreen);
    }

    // The adaptive delegate: form sheet for a regular horizontal size class, else full screen.
    static long adaptivePresentationStyleForPresentationController_traitCollection(AP*, UIPresentationController*,
                                                                                  UITraitCollection* traits) {
        // Null traits count as an unspecified size class, which the next line maps to full screen.
        long sizeClass = traits ? traits->horizontalSizeClass() : UIUserInterfaceSizeClassUnspecified;
        // Compact and unspecified share the full-screen answer, so only a regular width, such as a
        // full-screen iPad window, gives a form sheet.
        return sizeClass == UIUserInterfaceSizeClassRegular ? UIModalPresentationFormSheet : UIModalPresentationFullScreen;
    }
};

// isAdaptive and isBogus are registered here so that the sends in init and viewDidLoad find a
// default. The last entry uses the selector that UIKit sends to a presentation controller's
// delegate.
OBJC_IMPLEMENTATION(AdaptivePresentationViewController) {
    objc::methods(cls, {
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(isAdaptive),
        OBJC_METHOD(isBogus),
        OBJC_METHOD(close),
        OBJC_METHOD(viewDidLoad),
        objc::method<&Impl::adaptivePresentationStyleForPresentationController_traitCollection>(
            UIPresentationController::sel::adaptivePresentationStyleForPresentationController_traitCollection),
    });
}

// Changing this one answer is enough: the inherited init skips the delegate and the inherited
// viewDidLoad picks blue.
struct NonAdaptiveViewController::Impl {
    static bool isAdaptive(NonAdaptiveViewController*) { return false; }
};

OBJC_IMPLEMENTATION(NonAdaptiveViewController) {
    objc::methods(cls, {objc::method<&Impl::isAdaptive>(AP::sel::isAdaptive)});
}

// Answers false and true, so init sets no delegate, while viewDidLoad picks blue and then goes on
// to set the full-screen style.
struct BogusModalViewController::Impl {
    static bool isAdaptive(BogusModalViewController*) { return false; }
    static bool isBogus(BogusModalViewController*) { return true; }
};

// Both entries reuse the superclass's selectors; under new names the inherited code would not find
// them.
OBJC_IMPLEMENTATION(BogusModalViewController) {
    objc::methods(cls, {
        objc::method<&Impl::isAdaptive>(AP::sel::isAdaptive),
        objc::method<&Impl::isBogus>(AP::sel::isBogus),
    });
}
