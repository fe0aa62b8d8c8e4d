// UISlider: values, per-state images, layout rectangles, drawing, tracking and the visual element.
#include "UIKit/UISlider.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"

namespace {

// Keeps a float value inside a minimum and maximum and turns it into a thumb position for drawing,
// and a touch back into a value. Drawing and tracking both ask the same layout methods for the
// track and thumb rectangles, so what is painted and what a finger selects stay in step. A touch
// goes through the tracking methods to a value, then through the value setter, which clamps,
// stores and asks for a redraw; the changed event is sent after that. Most state is read by
// sending messages rather than reading fields, so a subclass that overrides a getter or a layout
// rectangle affects drawing and tracking alike. A small companion object reports the slider's
// colours and artwork on request and stores nothing but a link back to it.
constexpr CGFloat kTrackHeight = 4;
constexpr CGFloat kThumbDiameter = 28;
constexpr CGFloat kSliderHeight = 31;
constexpr CGFloat kValueImageGap = 8;
// Applied to the plain track colours of a disabled slider; track and thumb images are drawn
// without it.
constexpr CGFloat kDisabledAlpha = 0.5;

// Looks up the exact state first and then falls back to the normal state's image. A combined state
// is one key, not a set of bits to try in turn, so with only a normal image stored every other
// state gets that one. The result is null when neither is stored or no table was ever made.
Ref<UIImage> imageForState(NSMutableDictionary* table, unsigned long state) {
    if (!table) return nullptr;
    Ref<NSNumber> key = NSUInt(state);
    if (auto* i = table->get<UIImage>(key)) return Ref<UIImage>(i);
    Ref<NSNumber> normal = NSUInt(UIControlStateNormal);
    return Ref<UIImage>(table->get<UIImage>(normal));
}

// The table is passed by reference because it is created here on first use. A null image removes
// the entry, which makes that state fall back to the normal image again.
void setImage(Ref<NSMutableDictionary>& table, UIImage* image, unsigned long state) {
    if (!table) table = NSMutableDictionary::dictionary();
    Ref<NSNumber> key = NSUInt(state);
    if (image) table->setObject(image, key);
    else table->removeObjectForKey(key);
}

}  // namespace

// The slider's drawing state, read by name (_trackColors, _trackIsArtworkBased, _thumbIsArtworkBased).
class _UISlideriOSVisualElement : public NSObject {
    OBJC_CLASS(_UISlideriOSVisualElement, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSArray>()> _trackColors{"_trackColors"};
        static inline const objc::Sel<bool()> _trackIsArtworkBased{"_trackIsArtworkBased"};
        static inline const objc::Sel<bool()> _thumbIsArtworkBased{"_thumbIsArtworkBased"};
    };
    void setSlider(UISlider* slider, const uikit::Key&) { slider_ = slider; }

private:
    // Weak because the slider holds this element in visualElement_; a strong link back would keep
    // both alive for ever.
    Weak<UISlider> slider_;
};

struct _UISlideriOSVisualElement::Impl {
    using E = _UISlideriOSVisualElement;
    // Lists the tints that have been set, minimum before maximum, and skips unset ones, so the
    // array holds zero to two colours. The fallback colours that drawRect picks for an unset tint
    // don't appear here.
    static Ref<NSArray> _trackColors(E* self) {
        auto out = NSMutableArray::array();
        // Locking gives a strong reference that keeps the slider alive during the sends below;
        // once the slider is gone the answer is an empty array.
        Ref<UISlider> slider = self->slider_.lock();
        if (!slider) return out;
        for (auto* s : {&UISlider::sel::minimumTrackTintColor, &UISlider::sel::maximumTrackTintColor})
            if (Ref<UIColor> c = objc::send(slider.get(), *s)) out->addObject(c);
        return out;
    }
    // True when either side of the track has an image for the slider's current state, with the
    // fallback to the normal image included. One side is enough, even if the other is drawn in
    // plain colour.
    static bool _trackIsArtworkBased(E* self) {
        Ref<UISlider> slider = self->slider_.lock();
        if (!slider) return NO;
        Ref<UIImage> min = objc::send(slider.get(), UISlider::sel::currentMinimumTrackImage);
        Ref<UIImage> max = objc::send(slider.get(), UISlider::sel::currentMaximumTrackImage);
        return min || max;
    }
    static bool _thumbIsArtworkBased(E* self) {
        Ref<UISlider> slider = self->slider_.lock();
        Ref<UIImage> thumb = slider ? Ref<UIImage>(objc::send(slider.get(), UISlider::sel::currentThumbImage)) : nullptr;
        return thumb != nullptr;
    }
};

OBJC_IMPLEMENTATION(_UISlideriOSVisualElement) {
    objc::methods(cls, {
        OBJC_METHOD(_trackColors),
        OBJC_METHOD(_trackIsArtworkBased),
        OBJC_METHOD(_thumbIsArtworkBased),
    });
}

struct UISlider::Impl {
    static Ref<UIView> initWithFrame(UISlider* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UISlider::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        // The track and thumb cover only part of the bounds, so whatever is behind the slider has
        // to show through.
        self->setOpaque(false);
        // A size change must run drawRect again, since stretching the old picture would distort
        // the thumb and the rounded track ends.
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        Ref<_UISlideriOSVisualElement> element = _UISlideriOSVisualElement::new_();
        element->setSlider(self, uikit::key);
        self->visualElement_ = element;
        return me;
    }
    // Shared by the setters that can alter the look or the layout. Setting the value asks only for
    // a redraw, because it moves the thumb but leaves the track where it is.
    static void changed(UISlider* self) {
        self->setNeedsDisplay();
        self->setNeedsLayout();
    }
    static float value(UISlider* self) { return self->value_; }
    // Forwards to the animated form, so clamping and storing happen in one place and an override
    // of that method sees both calls.
    static void setValue(UISlider* self, float v) { objc::send(self, UISlider::sel::setValue_animated, v, false); }
    static void setValue_animated(UISlider* self, float v, bool) {
        // The upper bound is the larger of the two limits because std::clamp requires that its
        // high limit isn't below its low one. With limits 0 and 1, a value of 1.5 is stored as 1.
        v = std::clamp(v, self->minimum_, std::max(self->minimum_, self->maximum_));
        // An unchanged value costs no redraw. No event is sent from here in any case; events come
        // from touch tracking, so setting the value in code stays silent.
        if (v == self->value_) return;
        self->value_ = v;
        self->setNeedsDisplay();
    }
    static float minimumValue(UISlider* self) { return self->minimum_; }
    static void setMinimumValue(UISlider* self, float v) {
        self->minimum_ = v;
        // Raising the minimum past the maximum pushes the maximum up with it, so the range never
        // turns inside out. With a range of 0 to 1 and a value of 0.5, a new minimum of 5 gives a
        // maximum of 5, and the line below then clamps the value to 5.
        if (self->maximum_ < v) self->maximum_ = v;
        objc::send(self, UISlider::sel::setValue, self->value_);
        // Needed even when the value survived the clamp, because the thumb's place depends on the
        // range: 0.5 sits halfway in 0 to 1 but a quarter of the way in 0 to 2.
        changed(self);
    }
    static float maximumValue(UISlider* self) { return self->maximum_; }
    static void setMaximumValue(UISlider* self, float v) {
        self->maximum_ = v;
        // The mirror of setMinimumValue: lowering the maximum below the minimum drags the minimum
        // down, and the value is then clamped again.
        if (self->minimum_ > v) self->minimum_ = v;
        objc::send(self, UISlider::sel::setValue, self->value_);
        changed(self);
    }
    static bool isContinuous(UISlider* self) { return self->continuous_; }
    // Asks for no redraw, as the flag only decides when tracking sends its event.
    static void setContinuous(UISlider* self, bool c) { self->continuous_ = c; }
    static Ref<UIColor> minimumTrackTintColor(UISlider* self) { return self->minimumTrackTint_; }
    static void setMinimumTrackTintColor(UISlider* self, UIColor* c) {
        self->minimumTrackTint_ = c;
        changed(self);
    }
    static Ref<UIColor> maximumTrackTintColor(UISlider* self) { return self->maximumTrackTint_; }
    static void setMaximumTrackTintColor(UISlider* self, UIColor* c) {
        self->maximumTrackTint_ = c;
        changed(self);
    }
    static Ref<UIColor> thumbTintColor(UISlider* self) { return self->thumbTint_; }
    static void setThumbTintColor(UISlider* self, UIColor* c) {
        self->thumbTint_ = c;
        changed(self);
    }
    static Ref<UIImage> minimumValueImage(UISlider* self) { return self->minimumValueImage_; }
    static void setMinimumValueImage(UISlider* self, UIImage* i) {
        self->minimumValueImage_ = i;
        changed(self);
    }
    static Ref<UIImage> maximumValueImage(UISlider* self) { return self->maximumValueImage_; }
    static void setMaximumValueImage(UISlider* self, UIImage* i) {
        self->maximumValueImage_ = i;
        changed(self);
    }
    static void setThumbImage_forState(UISlider* self, UIImage* i, unsigned long state) {
        setImage(self->thumbImages_, i, state);
        changed(self);
    }
    static Ref<UIImage> thumbImageForState(UISlider* self, unsigned long state) { return imageForState(self->thumbImages_, state); }
    // Uses the control's state at the moment of the call, so the answer can change when the slider
    // is disabled or highlighted. Both steps are sends, and thumbImageForState supplies the
    // fallback to the normal image.
    static Ref<UIImage> currentThumbImage(UISlider* self) {
        return objc::send(self, UISlider::sel::thumbImageForState, objc::send(self, UIControl::sel::state));
    }
    static void setMinimumTrackImage_forState(UISlider* self, UIImage* i, unsigned long state) {
        setImage(self->minimumTrackImages_, i, state);
        changed(self);
    }
    static Ref<UIImage> minimumTrackImageForState(UISlider* self, unsigned long state) {
        return imageForState(self->minimumTrackImages_, state);
    }
    static Ref<UIImage> currentMinimumTrackImage(UISlider* self) {
        return objc::send(self, UISlider::sel::minimumTrackImageForState, objc::send(self, UIControl::sel::state));
    }
    static void setMaximumTrackImage_forState(UISlider* self, UIImage* i, unsigned long state) {
        setImage(self->maximumTrackImages_, i, state);
        changed(self);
    }
    static Ref<UIImage> maximumTrackImageForState(UISlider* self, unsigned long state) {
        return imageForState(self->maximumTrackImages_, state);
    }
    static Ref<UIImage> currentMaximumTrackImage(UISlider* self) {
        return objc::send(self, UISlider::sel::maximumTrackImageForState, objc::send(self, UIControl::sel::state));
    }
    static Ref<NSObject> _visualElement(UISlider* self) { return self->visualElement_; }

    static CGRect minimumValueImageRectForBounds(UISlider* self, CGRect b) {
        Ref<UIImage> i = objc::send(self, UISlider::sel::minimumValueImage);
        // Without an image the rectangle has no size and sits on the left edge at mid-height;
        // trackRectForBounds takes the zero width as a sign to leave no gap.
        if (!i) return CGRectMake(b.origin.x, b.origin.y + b.size.height / 2, 0, 0);
        CGSize s = i->size();
        // Centred vertically and rounded to whole points: an image 20 points tall in a height of
        // 31 starts at round(5.5), which is 6.
        return CGRectMake(b.origin.x, b.origin.y + std::round((b.size.height - s.height) / 2), s.width, s.height);
    }
    static CGRect maximumValueImageRectForBounds(UISlider* self, CGRect b) {
        Ref<UIImage> i = objc::send(self, UISlider::sel::maximumValueImage);
        if (!i) return CGRectMake(b.origin.x + b.size.width, b.origin.y + b.size.height / 2, 0, 0);
        CGSize s = i->size();
        return CGRectMake(b.origin.x + b.size.width - s.width, b.origin.y + std::round((b.size.height - s.height) / 2),
                          s.width, s.height);
    }
    // The track takes the width left between the two value images, with a gap only on a side that
    // has an image. In bounds 200 wide, a 20-point image at each end gives a track from 28 to 172.
    // The width is held at zero when the images leave no room.
    static CGRect trackRectForBounds(UISlider* self, CGRect b) {
        CGRect minImage = objc::send(self, UISlider::sel::minimumValueImageRectForBounds, b);
        CGRect maxImage = objc::send(self, UISlider::sel::maximumValueImageRectForBounds, b);
        CGFloat x0 = minImage.size.width > 0 ? minImage.origin.x + minImage.size.width + kValueImageGap : b.origin.x;
        CGFloat x1 = maxImage.size.width > 0 ? maxImage.origin.x - kValueImageGap : b.origin.x + b.size.width;
        return CGRectMake(x0, b.origin.y + std::round((b.size.height - kTrackHeight) / 2), std::max<CGFloat>(0, x1 - x0),
                          kTrackHeight);
    }
    // The thumb's whole width stays inside the track, so it travels the track width less its own.
    // With a 200-point track, the 28-point default thumb and a value of 0.25 in 0 to 1, the travel
    // is 172 and x is 43. Its height is centred on the given track, not on the bounds. valueAt
    // undoes this calculation, so a change to one needs the same change in the other.
    static CGRect thumbRectForBounds_trackRect_value(UISlider* self, CGRect b, CGRect track, float v) {
        Ref<UIImage> image = objc::send(self, UISlider::sel::currentThumbImage);
        CGSize s = image ? image->size() : CGSizeMake(kThumbDiameter, kThumbDiameter);
        float span = self->maximum_ - self->minimum_;
        // A range of zero length would divide by zero, so the thumb rests at the start of the
        // track instead.
        CGFloat f = span > 0 ? (v - self->minimum_) / span : 0;
        CGFloat travel = std::max<CGFloat>(0, track.size.width - s.width);
        CGFloat x = track.origin.x + std::round(travel * f);
        CGFloat y = track.origin.y + track.size.height / 2 - s.height / 2;
        return CGRectMake(x, std::round(y), s.width, s.height);
    }
    static CGSize intrinsicContentSize(UISlider*) { return CGSizeMake(UIViewNoIntrinsicMetric, kSliderHeight); }
    static CGSize sizeThatFits(UISlider* self, CGSize size) {
        // A width that is offered is accepted as it is; with zero or less, the current width is
        // kept. The height is fixed whatever was offered.
        return CGSizeMake(size.width > 0 ? size.width : self->bounds().size.width, kSliderHeight);
    }
    static void drawRect(UISlider* self, CGRect) {
        CGRect b = self->bounds();
        bool enabled = objc::send(self, UIControl::sel::isEnabled);
        CGFloat alpha = enabled ? 1 : kDisabledAlpha;
        CGRect track = objc::send(self, UISlider::sel::trackRectForBounds, b);
        float v = objc::send(self, UISlider::sel::value);
        CGRect thumb = objc::send(self, UISlider::sel::thumbRectForBounds_trackRect_value, b, track, v);
        // The two track colours meet under the thumb's centre. With the thumb at 43 and 28 wide
        // the split is at 57, and the thumb, drawn last, hides the join and the rounded ends
        // there.
        CGFloat split = thumb.origin.x + thumb.size.width / 2;
        // Held at zero width, as is the other part, in case a layout override puts the thumb's
        // centre beyond an end of the track.
        CGRect minPart = CGRectMake(track.origin.x, track.origin.y, std::max<CGFloat>(0, split - track.origin.x), track.size.height);
        CGRect maxPart = CGRectMake(split, track.origin.y, std::max<CGFloat>(0, track.origin.x + track.size.width - split),
                                    track.size.height);
        Ref<UIImage> minImage = objc::send(self, UISlider::sel::currentMinimumTrackImage);
        Ref<UIImage> maxImage = objc::send(self, UISlider::sel::currentMaximumTrackImage);
        Ref<UIColor> minColor = objc::send(self, UISlider::sel::minimumTrackTintColor);
        // An unset minimum tint follows the view's tint colour, while an unset maximum tint takes
        // the system fill colour. The choice is made at each drawing and not stored, so the
        // getters still return null.
        if (!minColor) minColor = objc::send(self, UIView::sel::tintColor);
        Ref<UIColor> maxColor = objc::send(self, UISlider::sel::maximumTrackTintColor);
        if (!maxColor) maxColor = UIColor::systemFillColor();
        CGFloat r = track.size.height / 2;
        // An image replaces the colour fill on its side alone, so one side can be artwork while
        // the other stays plain. It is drawn with a null tint and without the disabled fading.
        if (maxImage) uikit::drawImage(maxImage, maxPart, nullptr);
        else uikit::fillRoundedRect(maxPart, r, uikit::fadedColor(maxColor, alpha));
        if (minImage) uikit::drawImage(minImage, minPart, nullptr);
        else if (minColor) uikit::fillRoundedRect(minPart, r, uikit::fadedColor(minColor, alpha));
        Ref<UIColor> tint = objc::send(self, UIView::sel::tintColor);
        uikit::drawImage(Ref<UIImage>(objc::send(self, UISlider::sel::minimumValueImage)), objc::send(self, UISlider::sel::minimumValueImageRectForBounds, b), tint);
        uikit::drawImage(Ref<UIImage>(objc::send(self, UISlider::sel::maximumValueImage)), objc::send(self, UISlider::sel::maximumValueImageRectForBounds, b), tint);
        // The thumb comes last so that it lies on top of both track parts.
        if (Ref<UIImage> thumbImage = objc::send(self, UISlider::sel::currentThumbImage)) uikit::drawImage(thumbImage, thumb, nullptr);
        else uikit::drawThumb(thumb, Ref<UIColor>(objc::send(self, UISlider::sel::thumbTintColor)));
    }
    // The value under a touch: its position along the track.
    static float valueAt(UISlider* self, UITouch* touch) {
        CGRect b = self->bounds();
        CGRect track = objc::send(self, UISlider::sel::trackRectForBounds, b);
        // Only the thumb's width is used below; the current value is passed because the layout
        // method needs one.
        CGRect thumb = objc::send(self, UISlider::sel::thumbRectForBounds_trackRect_value, b, track, self->value_);
        // At least 1, unlike the travel in the layout method, because it is the divisor below and
        // a track no wider than the thumb would give zero.
        CGFloat travel = std::max<CGFloat>(1, track.size.width - thumb.size.width);
        // Half the thumb is taken off so that its centre lands under the finger. With a 200-point
        // track and a 28-point thumb, a touch at 57 gives 43, and 43 / 172 is 0.25, or 2.5 in a
        // range of 0 to 10.
        CGFloat x = touch->locationInView(self).x - track.origin.x - thumb.size.width / 2;
        // Touches beyond either end of the track count as the minimum or the maximum.
        CGFloat f = std::clamp<CGFloat>(x / travel, 0, 1);
        return self->minimum_ + float(f) * (self->maximum_ - self->minimum_);
    }
    // The step shared by begin, continue and end: store the value under the touch, then decide
    // whether to send the event. A null touch changes nothing and sends nothing.
    static void track(UISlider* self, UITouch* touch, bool ending) {
        if (!touch) return;
        // Read before the setter runs, since the test below compares stored values; a move that
        // clamps to the same value then counts as no change.
        float before = self->value_;
        objc::send(self, UISlider::sel::setValue, valueAt(self, touch));
        // A continuous slider sends the event at each step that changed the value, so lifting the
        // finger without moving sends nothing more. Otherwise the thumb still follows the finger,
        // but the event is held until the end and is then sent even if the value finished where it
        // began.
        if (self->continuous_ ? self->value_ != before : ending) self->sendActionsForControlEvents(UIControlEventValueChanged);
    }
    // The value jumps to the touch at once, wherever in the slider it lands; the finger need not
    // start on the thumb. Returning YES keeps the tracking going.
    static bool beginTrackingWithTouch_withEvent(UISlider* self, UITouch* touch, UIEvent*) {
        track(self, touch, false);
        return YES;
    }
    static bool continueTrackingWithTouch_withEvent(UISlider* self, UITouch* touch, UIEvent*) {
        track(self, touch, false);
        return YES;
    }
    static void endTrackingWithTouch_withEvent(UISlider* self, UITouch* touch, UIEvent*) { track(self, touch, true); }

    static void registerValues(Class cls);
    static void registerDrawing(Class cls);
};

// A method in Impl answers messages only once it is listed in one of these two tables. Plain
// helpers such as changed, track and valueAt are called directly and so aren't listed.
// initWithFrame names UIView's selector because it overrides an inherited method.
void UISlider::Impl::registerValues(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(value),
        OBJC_METHOD(setValue),
        OBJC_METHOD(setValue_animated),
        OBJC_METHOD(minimumValue),
        OBJC_METHOD(setMinimumValue),
        OBJC_METHOD(maximumValue),
        OBJC_METHOD(setMaximumValue),
        OBJC_METHOD(isContinuous),
        OBJC_METHOD(setContinuous),
        OBJC_METHOD(minimumTrackTintColor),
        OBJC_METHOD(setMinimumTrackTintColor),
        OBJC_METHOD(maximumTrackTintColor),
        OBJC_METHOD(setMaximumTrackTintColor),
        OBJC_METHOD(thumbTintColor),
        OBJC_METHOD(setThumbTintColor),
        OBJC_METHOD(minimumValueImage),
        OBJC_METHOD(setMinimumValueImage),
        OBJC_METHOD(maximumValueImage),
        OBJC_METHOD(setMaximumValueImage),
        OBJC_METHOD(setThumbImage_forState),
        OBJC_METHOD(thumbImageForState),
        OBJC_METHOD(currentThumbImage),
        OBJC_METHOD(setMinimumTrackImage_forState),
        OBJC_METHOD(minimumTrackImageForState),
        OBJC_METHOD(currentMinimumTrackImage),
        OBJC_METHOD(setMaximumTrackImage_forState),
        OBJC_METHOD(maximumTrackImageForState),
        OBJC_METHOD(currentMaximumTrackImage),
        OBJC_METHOD(_visualElement),
    });
}

// The layout rectangles are registered under the slider's own selectors, which lets a subclass
// replace them and have both drawRect and valueAt follow. Sizing, drawing and tracking are bound
// to the selectors of UIView and UIControl, so the calls those classes' clients already make
// arrive here.
void UISlider::Impl::registerDrawing(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(trackRectForBounds),
        OBJC_METHOD(thumbRectForBounds_trackRect_value),
        OBJC_METHOD(minimumValueImageRectForBounds),
        OBJC_METHOD(maximumValueImageRectForBounds),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&Impl::beginTrackingWithTouch_withEvent>(UIControl::sel::beginTrackingWithTouch_withEvent),
        objc::method<&Impl::continueTrackingWithTouch_withEvent>(UIControl::sel::continueTrackingWithTouch_withEvent),
        objc::method<&Impl::endTrackingWithTouch_withEvent>(UIControl::sel::endTrackingWithTouch_withEvent),
    });
}

OBJC_IMPLEMENTATION(UISlider) {
    Impl::registerValues(cls);
    Impl::registerDrawing(cls);
}
