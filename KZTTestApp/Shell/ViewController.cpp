/*
 * Runs a small demo screen with a label, button, switch and image. The initialisers set up the
 * colour list and index, viewDidLoad puts the controls in their starting state, and later events
 * change them through changeSwitch, buttonTapped and exitDemo. Background and button title are
 * both drawn from the one colour list, with the title one step ahead.
 */
#include "Shell/ViewController.h"

#include "Common/ScreenSupport.h"
#include "UIKit/UIColor.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIGestureRecognizer.h"

namespace {
using VC = ViewController;
}  // namespace

// The order matters: teal is index 0, yellow 1 and purple 2. viewDidLoad reads index 1, so the
// list needs at least two colours.
std::vector<Ref<UIColor>> ViewController::colorCycle() {
    return {UIColor::systemTealColor(), UIColor::systemYellowColor(), UIColor::systemPurpleColor()};
}

struct ViewController::Impl {
    // Both initialisers start the state afresh.
    static Ref<UIViewController> initWithCoder(VC* self, NSCoder* coder) {
        // Both fields are filled before the superclass initialiser runs, so they are ready for any
        // code it calls.
        self->currentColorIndex_ = 0;
        self->allColors_ = colorCycle();
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static Ref<UIViewController> initWithNibName_bundle(VC* self, NSString* nib, NSBundle* bundle) {
        self->currentColorIndex_ = 0;
        self->allColors_ = colorCycle();
        return objc::sendSuper(self, VC::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }

    // Outlets.
    static UILabel* label(VC* self) { return kzt::outlet(self->label_); }
    static void setLabel(VC* self, UILabel* v) { self->label_ = v; }
    static UIButton* button(VC* self) { return kzt::outlet(self->button_); }
    static void setButton(VC* self, UIButton* v) { self->button_ = v; }
    static UISwitch* switch_(VC* self) { return kzt::outlet(self->switch_); }
    static void setSwitch(VC* self, UISwitch* v) { self->switch_ = v; }
    static UIImageView* imageView(VC* self) { return kzt::outlet(self->imageView_); }
    static void setImageView(VC* self, UIImageView* v) { self->imageView_ = v; }
    static long currentColorIndex(VC* self) { return self->currentColorIndex_; }

    static void viewDidLoad(VC* self) {
        objc::sendSuper(self, VC::class_(), UIViewController::sel::viewDidLoad);
        // Each outlet is tested before use, so a screen loaded without one of its controls skips
        // that step and carries on.
        if (UILabel* l = self->label()) {
            l->setText("Torvane"_ns);
            l->setAccessibilityIdentifier("Demo Label"_ns);
        }
        if (UIImageView* i = self->imageView()) i->setHidden(true);
        if (UIButton* b = self->button()) {
            // Index 1 is one ahead of the starting index 0, the same lead that buttonTapped keeps.
            b->setTitleColor(self->allColors_[1], UIControlStateNormal);
            b->setAccessibilityIdentifier("Demo Button"_ns);
        }
        // Matches the hidden image above: off means no image. The second argument turns animation
        // off.
        if (UISwitch* s = self->switchControl()) s->setOn(false, false);
        Ref<UIGestureRecognizer> swipe = objc::send(self, sel::swipeToExit);
        objc::send(self->view(), UIView::sel::addGestureRecognizer, static_cast<id>(swipe.get()));
    }
    static void changeSwitch(VC* self, id) {
        // UIKit runs this block before the call returns, so the plain self pointer is not kept
        // beyond it.
        UIView::animateWithDuration(0.25, [self] {
            UISwitch* s = self->switchControl();
            // A missing switch counts as off, which hides the image.
            bool on = s && s->isOn();
            if (UIImageView* i = self->imageView()) i->setHidden(!on);
            if (UILabel* l = self->label()) l->setText(on ? "Velmora"_ns : "Torvane"_ns);
        });
    }
    static void buttonTapped(VC* self, id) {
        long n = static_cast<long>(self->allColors_.size());
        // Worked out before the index moves. From index 0 the title takes 2, purple, and the
        // background 1, yellow; the next tap gives teal on purple, then yellow on teal, and the
        // third tap is back at index 0. The remainder keeps both within the list.
        long titleIndex = (self->currentColorIndex_ + 2) % n;
        self->currentColorIndex_ = (self->currentColorIndex_ + 1) % n;
        self->view()->setBackgroundColor(self->allColors_[static_cast<size_t>(self->currentColorIndex_)]);
        if (UIButton* b = self->button()) b->setTitleColor(self->allColors_[static_cast<size_t>(titleIndex)], UIControlStateNormal);
    }
    // Reached from the swipe recogniser through its selector, so renaming the selector would need
    // a matching change there.
    static void exitDemo(VC* self) { self->dismissViewControllerAnimated(true); }
    static Ref<UIGestureRecognizer> swipeToExit(VC* self) {
        // Each call makes a new recogniser. It does not retain its target, so the view holding it
        // does not keep the controller alive.
        return ref_cast<UIGestureRecognizer>(objc::init(UISwipeGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action,
                                                        static_cast<id>(self), sel::exitDemo.sel()));
    }
};

OBJC_IMPLEMENTATION(ViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithCoder>(UIViewController::sel::initWithCoder),
        objc::method<&Impl::initWithNibName_bundle>(UIViewController::sel::initWithNibName_bundle),
        OBJC_METHOD(label),
        OBJC_METHOD(setLabel),
        OBJC_METHOD(button),
        OBJC_METHOD(setButton),
        objc::method<&Impl::switch_>(sel::switch_),
        OBJC_METHOD(setSwitch),
        OBJC_METHOD(imageView),
        OBJC_METHOD(setImageView),
        OBJC_METHOD(currentColorIndex),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        OBJC_METHOD(changeSwitch),
        OBJC_METHOD(buttonTapped),
        OBJC_METHOD(exitDemo),
        OBJC_METHOD(swipeToExit),
    });
}
