// UIStepper: values, per-state images, drawing and the taps on its halves.
#include "UIKit/UIStepper.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"

namespace {

// The control has one fixed size, and these numbers are shared by the initialiser, both size
// queries, drawing and the tap test. The halves meet at 94 / 2 = 47, so changing the width moves
// the drawn divider and the tap boundary together.
constexpr CGSize kStepperSize = {94, 32};
constexpr CGFloat kStepperCornerRadius = 8;
constexpr CGFloat kGlyphSize = 18;
constexpr CGFloat kDividerInset = 6;

// Finds the image for a state, then the normal state's image, and answers null when neither is
// stored. The getters put their own default on top of that null.
Ref<UIImage> lookup(NSMutableDictionary* table, unsigned long state) {
    if (!table) return nullptr;
    Ref<NSNumber> key = NSUInt(state);
    if (auto* i = table->get<UIImage>(key)) return Ref<UIImage>(i);
    Ref<NSNumber> normal = NSUInt(UIControlStateNormal);
    return Ref<UIImage>(table->get<UIImage>(normal));
}

// The table is made on the first store. A null image removes the state's entry, so lookups for
// that state fall back again instead of finding an empty value.
void store(Ref<NSMutableDictionary>& table, UIImage* image, unsigned long state) {
    if (!table) table = NSMutableDictionary::dictionary();
    Ref<NSNumber> key = NSUInt(state);
    if (image) table->setObject(image, key);
    else table->removeObjectForKey(key);
}

// Callers get a copy, so later changes to the stepper's table do not show in it. A table that was
// never made reads as an empty dictionary, not as null.
Ref<NSDictionary> snapshot(NSMutableDictionary* table) {
    return table ? NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(table)) : NSDictionary::dictionary();
}

}  // namespace

struct UIStepper::Impl {
    // Only the origin of the frame counts: (10, 20, 200, 50) becomes (10, 20, 94, 32).
    static Ref<UIView> initWithFrame(UIStepper* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UIStepper::class_(), UIView::sel::initWithFrame,
                                         CGRectMake(frame.origin.x, frame.origin.y, kStepperSize.width, kStepperSize.height));
        if (!me) return nullptr;
        // The rounded background leaves the corners uncovered, so the view must not claim to be
        // opaque.
        self->setOpaque(false);
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        return me;
    }
    static double value(UIStepper* self) { return self->value_; }
    // Clamps without sending any event; only a finished tap sends valueChanged. The inner max
    // keeps the upper bound at or above the lower one, which std::clamp requires.
    static void setValue(UIStepper* self, double v) {
        self->value_ = std::clamp(v, self->minimum_, std::max(self->minimum_, self->maximum_));
        self->setNeedsDisplay();
    }
    static double minimumValue(UIStepper* self) { return self->minimum_; }
    // Equal bounds are refused too, so the order matters when a range moves: to go from 0...100 to
    // 200...300, set the maximum first, or 200 is rejected against the old 100.
    static void setMinimumValue(UIStepper* self, double v) {
        if (v >= self->maximum_)
            NSException::raise(NSInvalidArgumentException, "minimumValue must be less than maximumValue");
        self->minimum_ = v;
        // The current value goes through the setter again so that it is clamped to the new range:
        // value 0 with a new minimum of 5 becomes 5. Sending the message lets a subclass's
        // setValue: take part.
        objc::send(self, UIStepper::sel::setValue, self->value_);
    }
    static double maximumValue(UIStepper* self) { return self->maximum_; }
    // The mirror of setMinimumValue: the new bound is checked against the other one before it is
    // stored, then the value is clamped again.
    static void setMaximumValue(UIStepper* self, double v) {
        if (v <= self->minimum_)
            NSException::raise(NSInvalidArgumentException, "maximumValue must be greater than minimumValue");
        self->maximum_ = v;
        objc::send(self, UIStepper::sel::setValue, self->value_);
    }
    static double stepValue(UIStepper* self) { return self->step_; }
    static void setStepValue(UIStepper* self, double v) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // steps.
        if (!(v > 0)) NSException::raise(NSInvalidArgumentException, "stepValue must be greater than 0");
        self->step_ = v;
    }
    static bool wraps(UIStepper* self) { return self->wraps_; }
    static void setWraps(UIStepper* self, bool b) {
        // Wrapping decides whether a half at the end of the range is drawn enabled, hence the
        // redraw.
        self->wraps_ = b;
        self->setNeedsDisplay();
    }
    static bool isContinuous(UIStepper* self) { return self->continuous_; }
    static void setContinuous(UIStepper* self, bool b) { self->continuous_ = b; }
    static bool autorepeat(UIStepper* self) { return self->autorepeat_; }
    static void setAutorepeat(UIStepper* self, bool b) { self->autorepeat_ = b; }
    static void setBackgroundImage_forState(UIStepper* self, UIImage* i, unsigned long state) {
        store(self->backgroundImages_, i, state);
        self->setNeedsDisplay();
    }
    static Ref<UIImage> backgroundImageForState(UIStepper* self, unsigned long state) {
        return lookup(self->backgroundImages_, state);
    }
    static void setIncrementImage_forState(UIStepper* self, UIImage* i, unsigned long state) {
        store(self->incrementImages_, i, state);
        self->setNeedsDisplay();
    }
    static Ref<UIImage> incrementImageForState(UIStepper* self, unsigned long state) {
        // Three levels: the state's image, the normal state's image, then the symbol.
        if (Ref<UIImage> i = lookup(self->incrementImages_, state)) return i;
        return UIImage::systemImageNamed("plus"_ns);
    }
    static void setDecrementImage_forState(UIStepper* self, UIImage* i, unsigned long state) {
        store(self->decrementImages_, i, state);
        self->setNeedsDisplay();
    }
    static Ref<UIImage> decrementImageForState(UIStepper* self, unsigned long state) {
        if (Ref<UIImage> i = lookup(self->decrementImages_, state)) return i;
        return UIImage::systemImageNamed("minus"_ns);
    }
    static void setDividerImage_forLeftSegmentState_rightSegmentState(UIStepper* self, UIImage* i, unsigned long left,
                                                                       unsigned long right) {
        // Both states are packed into one key, the left in the low 16 bits and the right above
        // them: left 2 and right 1 give 2 + 65536 = 65538. The left state must stay below 65536,
        // or the two would overlap. The getter must build the key the same way.
        store(self->dividerImages_, i, left | (right << 16));
        self->setNeedsDisplay();
    }
    static Ref<UIImage> dividerImageForLeftSegmentState_rightSegmentState(UIStepper* self, unsigned long left, unsigned long right) {
        // Only the exact pair of states is looked up, with no fallback to the normal state. On
        // null, drawRect draws a plain separator line.
        if (!self->dividerImages_) return nullptr;
        Ref<NSNumber> key = NSUInt(left | (right << 16));
        return Ref<UIImage>(self->dividerImages_->get<UIImage>(key));
    }
    static Ref<NSDictionary> _backgroundImages(UIStepper* self) { return snapshot(self->backgroundImages_); }
    static Ref<NSDictionary> _incrementImages(UIStepper* self) { return snapshot(self->incrementImages_); }
    static Ref<NSDictionary> _decrementImages(UIStepper* self) { return snapshot(self->decrementImages_); }
    static CGSize intrinsicContentSize(UIStepper*) { return kStepperSize; }
    static CGSize sizeThatFits(UIStepper*, CGSize) { return kStepperSize; }

    static bool canDecrement(UIStepper* self) { return self->wraps_ || self->value_ > self->minimum_; }
    static bool canIncrement(UIStepper* self) { return self->wraps_ || self->value_ < self->maximum_; }
    // Draws one glyph centred in its half. The image is asked for through its selector, so an
    // overridden getter is honoured, and a disabled half asks for the disabled state's image.
    static void drawHalf(UIStepper* self, CGRect half, bool increment, bool enabled) {
        unsigned long state = enabled ? UIControlStateNormal : UIControlStateDisabled;
        Ref<UIImage> glyph = increment ? objc::send(self, UIStepper::sel::incrementImageForState, state)
                                       : objc::send(self, UIStepper::sel::decrementImageForState, state);
        if (!glyph) return;
        // Symbols are drawn in an 18-point square and other images at their own size. In a 47 x 32
        // half the symbol's offsets are (47 - 18) / 2 = 14.5, rounded to 15, and (32 - 18) / 2 =
        // 7, so the right glyph starts at x = 47 + 15 = 62.
        CGSize s = glyph->isSymbolImage() ? CGSizeMake(kGlyphSize, kGlyphSize) : glyph->size();
        CGRect r = CGRectMake(half.origin.x + std::round((half.size.width - s.width) / 2),
                              half.origin.y + std::round((half.size.height - s.height) / 2), s.width, s.height);
        uikit::drawImage(glyph, r, enabled ? UIColor::labelColor() : UIColor::tertiaryLabelColor());
    }
    static void drawRect(UIStepper* self, CGRect) {
        // Everything is painted each time, whatever rectangle was asked for, from back to front:
        // background, divider, then glyphs.
        CGRect b = CGRectMake(0, 0, kStepperSize.width, kStepperSize.height);
        bool enabled = objc::send(self, UIControl::sel::isEnabled);
        unsigned long state = objc::send(self, UIControl::sel::state);
        if (Ref<UIImage> bg = objc::send(self, UIStepper::sel::backgroundImageForState, state)) uikit::drawImage(bg, b, nullptr);
        else uikit::fillRoundedRect(b, kStepperCornerRadius, UIColor::tertiarySystemFillColor());
        CGFloat mid = b.size.width / 2;
        CGRect divider = CGRectMake(mid - 0.5, kDividerInset, 1, b.size.height - 2 * kDividerInset);
        if (Ref<UIImage> d = objc::send(self, UIStepper::sel::dividerImageForLeftSegmentState_rightSegmentState, state, state))
            uikit::drawImage(d, divider, nullptr);
        else uikit::fillRoundedRect(divider, 0, UIColor::opaqueSeparatorColor());
        drawHalf(self, CGRectMake(0, 0, mid, b.size.height), false, enabled && canDecrement(self));
        drawHalf(self, CGRectMake(mid, 0, mid, b.size.height), true, enabled && canIncrement(self));
    }
    // A tap on a half steps the value.
    static void endTrackingWithTouch_withEvent(UIStepper* self, UITouch* touch, UIEvent*) {
        // A missing touch, or one that ends outside the control, changes nothing.
        if (!touch) return;
        CGPoint p = touch->locationInView(self);
        if (!self->pointInside(p)) return;
        // The middle itself, x = 47, belongs to the increment half.
        bool increment = p.x >= kStepperSize.width / 2;
        double v = self->value_ + (increment ? self->step_ : -self->step_);
        // The end is tested after the step is added. Without wraps, a step that would leave the
        // range is dropped whole and no event is sent. With wraps the value lands on the opposite
        // end without carrying the excess: 95 with step 10 gives 105, which becomes 0, not 5.
        if (v > self->maximum_) {
            if (!self->wraps_) return;
            v = self->minimum_;
        } else if (v < self->minimum_) {
            if (!self->wraps_) return;
            v = self->maximum_;
        }
        // An action may drop the last other reference to the stepper, so this one keeps it alive
        // until the events are sent. The value is stored first, so that handlers read the new one.
        Ref<UIStepper> keep(self);
        objc::send(self, UIStepper::sel::setValue, v);
        self->sendActionsForControlEvents(UIControlEventValueChanged);
    }

    static void registerValues(Class cls);
    static void registerImages(Class cls);
};

void UIStepper::Impl::registerValues(Class cls) {
    // Methods that override a superclass's are registered under the selector declared there, so
    // that calls made through the base class reach them.
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(value),
        OBJC_METHOD(setValue),
        OBJC_METHOD(minimumValue),
        OBJC_METHOD(setMinimumValue),
        OBJC_METHOD(maximumValue),
        OBJC_METHOD(setMaximumValue),
        OBJC_METHOD(stepValue),
        OBJC_METHOD(setStepValue),
        OBJC_METHOD(wraps),
        OBJC_METHOD(setWraps),
        OBJC_METHOD(isContinuous),
        OBJC_METHOD(setContinuous),
        OBJC_METHOD(autorepeat),
        OBJC_METHOD(setAutorepeat),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&Impl::endTrackingWithTouch_withEvent>(UIControl::sel::endTrackingWithTouch_withEvent),
    });
}

void UIStepper::Impl::registerImages(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(setBackgroundImage_forState),
        OBJC_METHOD(backgroundImageForState),
        OBJC_METHOD(setIncrementImage_forState),
        OBJC_METHOD(incrementImageForState),
        OBJC_METHOD(setDecrementImage_forState),
        OBJC_METHOD(decrementImageForState),
        OBJC_METHOD(setDividerImage_forLeftSegmentState_rightSegmentState),
        OBJC_METHOD(dividerImageForLeftSegmentState_rightSegmentState),
        OBJC_METHOD(_backgroundImages),
        OBJC_METHOD(_incrementImages),
        OBJC_METHOD(_decrementImages),
    });
}

OBJC_IMPLEMENTATION(UIStepper) {
    Impl::registerValues(cls);
    Impl::registerImages(cls);
}
