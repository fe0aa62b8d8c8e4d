// UISlider: a value between a minimum and a maximum chosen by dragging a thumb along a track.
//
// Values: value (0.5 by default) clamped to [minimumValue, maximumValue] (0 and 1); setting the
// bounds clamps the value. Dragging (or a tap on the track) moves the value with the touch and sends
// valueChanged as it moves when continuous (the default), else once when the touch ends.
//
// Layout (runtime methods, overridable): trackRectForBounds: (a 4-point track across the bounds,
// vertically centred, inside the value images), thumbRectForBounds:trackRect:value: (a 28-point thumb
// or the current thumb image's size, centred on the value's point of the track),
// minimumValueImageRectForBounds: and maximumValueImageRectForBounds: (the images' sizes at the
// leading and trailing edges). The part of the track before the thumb is drawn in
// minimumTrackTintColor (the tint by default) or the current minimum track image, the rest in
// maximumTrackTintColor (the system fill by default) or the maximum track image.
//
// Private: _visualElement, the slider's drawing state as the platform keeps it: _trackColors (the
// track tints the application set, minimum then maximum; empty when none), _trackIsArtworkBased (a
// track image is set) and _thumbIsArtworkBased (a thumb image is set).
#pragma once

#include "UIKit/UIControl.h"

class UIImage;

class OBJC_EXPORT UISlider : public UIControl {
    OBJC_CLASS(UISlider, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<float()> value{"value"};
        static inline const objc::Sel<void(float)> setValue{"setValue:"};
        static inline const objc::Sel<void(float, bool)> setValue_animated{"setValue:animated:"};
        static inline const objc::Sel<float()> minimumValue{"minimumValue"};
        static inline const objc::Sel<void(float)> setMinimumValue{"setMinimumValue:"};
        static inline const objc::Sel<float()> maximumValue{"maximumValue"};
        static inline const objc::Sel<void(float)> setMaximumValue{"setMaximumValue:"};
        static inline const objc::Sel<bool()> isContinuous{"isContinuous"};
        static inline const objc::Sel<void(bool)> setContinuous{"setContinuous:"};
        static inline const objc::Sel<Ref<UIColor>()> minimumTrackTintColor{"minimumTrackTintColor"};
        static inline const objc::Sel<void(UIColor*)> setMinimumTrackTintColor{"setMinimumTrackTintColor:"};
        static inline const objc::Sel<Ref<UIColor>()> maximumTrackTintColor{"maximumTrackTintColor"};
        static inline const objc::Sel<void(UIColor*)> setMaximumTrackTintColor{"setMaximumTrackTintColor:"};
        static inline const objc::Sel<Ref<UIColor>()> thumbTintColor{"thumbTintColor"};
        static inline const objc::Sel<void(UIColor*)> setThumbTintColor{"setThumbTintColor:"};
        static inline const objc::Sel<Ref<UIImage>()> minimumValueImage{"minimumValueImage"};
        static inline const objc::Sel<void(UIImage*)> setMinimumValueImage{"setMinimumValueImage:"};
        static inline const objc::Sel<Ref<UIImage>()> maximumValueImage{"maximumValueImage"};
        static inline const objc::Sel<void(UIImage*)> setMaximumValueImage{"setMaximumValueImage:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setThumbImage_forState{"setThumbImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> thumbImageForState{"thumbImageForState:"};
        static inline const objc::Sel<Ref<UIImage>()> currentThumbImage{"currentThumbImage"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setMinimumTrackImage_forState{
            "setMinimumTrackImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> minimumTrackImageForState{"minimumTrackImageForState:"};
        static inline const objc::Sel<Ref<UIImage>()> currentMinimumTrackImage{"currentMinimumTrackImage"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setMaximumTrackImage_forState{
            "setMaximumTrackImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> maximumTrackImageForState{"maximumTrackImageForState:"};
        static inline const objc::Sel<Ref<UIImage>()> currentMaximumTrackImage{"currentMaximumTrackImage"};
        static inline const objc::Sel<CGRect(CGRect)> trackRectForBounds{"trackRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect, CGRect, float)> thumbRectForBounds_trackRect_value{
            "thumbRectForBounds:trackRect:value:"};
        static inline const objc::Sel<CGRect(CGRect)> minimumValueImageRectForBounds{"minimumValueImageRectForBounds:"};
        static inline const objc::Sel<CGRect(CGRect)> maximumValueImageRectForBounds{"maximumValueImageRectForBounds:"};
        static inline const objc::Sel<Ref<NSObject>()> _visualElement{"_visualElement"};
    };

    float value() { return objc::send(this, sel::value); }
    void setValue(float v) { objc::send(this, sel::setValue, v); }
    void setMinimumValue(float v) { objc::send(this, sel::setMinimumValue, v); }
    void setMaximumValue(float v) { objc::send(this, sel::setMaximumValue, v); }
    void setMinimumTrackTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setMinimumTrackTintColor, c); }
    void setMaximumTrackTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setMaximumTrackTintColor, c); }
    void setThumbImage(const Ref<UIImage>& i, unsigned long state) { objc::send(this, sel::setThumbImage_forState, i, state); }

private:
    float value_ = 0.5f, minimum_ = 0, maximum_ = 1;
    bool continuous_ = true;
    Ref<UIColor> minimumTrackTint_, maximumTrackTint_, thumbTint_;
    Ref<UIImage> minimumValueImage_, maximumValueImage_;
    Ref<NSMutableDictionary> thumbImages_, minimumTrackImages_, maximumTrackImages_;  // state -> image
    Ref<NSObject> visualElement_;
};
