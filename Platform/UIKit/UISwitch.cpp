// UISwitch: state, the fixed size, drawing and the tap that toggles it.
#include "UIKit/UISwitch.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIKit_internal.h"

namespace {

// Draws a switch at one fixed size and turns a finished touch into a change of state. Frames given
// at creation or later pass through fixedSize, so drawing and the sizes reported to layout agree.
// A tap goes through the setOn:animated: message, which stores the state and asks for a redraw,
// and only then is the control event sent. drawRect: reads state and colours back through
// messages, so a subclass's overrides show in the drawing.
constexpr CGSize kSwitchSize = {51, 31};
constexpr CGFloat kThumbInset = 2;
constexpr CGFloat kDisabledAlpha = 0.5;

// Keeps the origin and drops the size: (10, 20, 100, 100) becomes (10, 20, 51, 31).
CGRect fixedSize(CGRect frame) { return CGRectMake(frame.origin.x, frame.origin.y, kSwitchSize.width, kSwitchSize.height); }

}  // namespace

struct UISwitch::Impl {
    static Ref<UIView> initWithFrame(UISwitch* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UISwitch::class_(), UIView::sel::initWithFrame, fixedSize(frame));
        if (!me) return nullptr;
        // The capsule leaves the corners of the bounds unpainted, so what lies behind has to show
        // through there.
        self->setOpaque(false);
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        return me;
    }
    static void setFrame(UISwitch* self, CGRect frame) {
        objc::sendSuper(self, UISwitch::class_(), UIView::sel::setFrame, fixedSize(frame));
    }
    static bool isOn(UISwitch* self) { return self->on_; }
    static void setOn(UISwitch* self, bool on) { objc::send(self, UISwitch::sel::setOn_animated, on, false); }
    static void setOn_animated(UISwitch* self, bool on, bool) {
        // Setting the present value again costs no redraw. The animated flag is ignored: the next
        // drawing shows the new state at once.
        if (self->on_ == on) return;
        self->on_ = on;
        self->setNeedsDisplay();
    }
    static Ref<UIColor> onTintColor(UISwitch* self) { return self->onTintColor_; }
    static void setOnTintColor(UISwitch* self, UIColor* c) {
        // Null is stored as it is and means the default colour, which drawRect: picks.
        self->onTintColor_ = c;
        self->setNeedsDisplay();
    }
    static Ref<UIColor> thumbTintColor(UISwitch* self) { return self->thumbTintColor_; }
    static void setThumbTintColor(UISwitch* self, UIColor* c) {
        self->thumbTintColor_ = c;
        self->setNeedsDisplay();
    }
    static CGSize intrinsicContentSize(UISwitch*) { return kSwitchSize; }
    static CGSize sizeThatFits(UISwitch*, CGSize) { return kSwitchSize; }
    static void drawRect(UISwitch* self, CGRect) {
        CGRect b = CGRectMake(0, 0, kSwitchSize.width, kSwitchSize.height);
        bool on = objc::send(self, UISwitch::sel::isOn);
        bool enabled = objc::send(self, UIControl::sel::isEnabled);
        CGFloat alpha = enabled ? 1 : kDisabledAlpha;
        CGFloat radius = b.size.height / 2;
        if (on) {
            Ref<UIColor> track = objc::send(self, UISwitch::sel::onTintColor);
            if (!track) track = UIColor::systemGreenColor();
            uikit::fillRoundedRect(b, radius, track->colorWithAlphaComponent(alpha));
        } else {
            uikit::fillRoundedRect(b, radius, UIColor::systemGray5Color()->colorWithAlphaComponent(alpha));
            uikit::strokeRoundedRect(b, radius, UIColor::systemGray4Color()->colorWithAlphaComponent(alpha), 1);
        }
        CGFloat d = b.size.height - 2 * kThumbInset;
        // The thumb is 31 - 2 * 2 = 27 points wide, so it starts at 2 when off and at 51 - 2 - 27
        // = 22 when on.
        CGFloat x = on ? b.size.width - kThumbInset - d : kThumbInset;
        Ref<UIColor> thumb = objc::send(self, UISwitch::sel::thumbTintColor);
        if (!thumb) thumb = UIColor::whiteColor();
        uikit::drawThumb(CGRectMake(x, kThumbInset, d, d), thumb);
    }
    // A tap toggles the switch and reports the change.
    static void endTrackingWithTouch_withEvent(UISwitch* self, UITouch* touch, UIEvent*) {
        // A touch lifted outside the switch changes nothing and sends nothing; a null touch skips
        // this test and toggles.
        if (touch && !self->pointInside(touch->locationInView(self))) return;
        // An action may drop the last outside reference to the switch, so this one holds it until
        // the event has been sent.
        Ref<UISwitch> keep(self);
        objc::send(self, UISwitch::sel::setOn_animated, !self->on_, true);
        self->sendActionsForControlEvents(UIControlEventValueChanged);
    }
};

OBJC_IMPLEMENTATION(UISwitch) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::setFrame>(UIView::sel::setFrame),
        OBJC_METHOD(isOn),
        OBJC_METHOD(setOn),
        OBJC_METHOD(setOn_animated),
        OBJC_METHOD(onTintColor),
        OBJC_METHOD(setOnTintColor),
        OBJC_METHOD(thumbTintColor),
        OBJC_METHOD(setThumbTintColor),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&Impl::endTrackingWithTouch_withEvent>(UIControl::sel::endTrackingWithTouch_withEvent),
    });
}
