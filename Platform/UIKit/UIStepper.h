// UIStepper: a value changed in steps by a minus and a plus half (94 x 32 points).
//
// value (0) stays within [minimumValue, maximumValue] (0 and 100); a tap on the trailing half adds
// stepValue (1), on the leading half subtracts it, and sends valueChanged when the value changed.
// With wraps, stepping past one end continues from the other; otherwise the half that cannot step
// is drawn disabled and does nothing.
//
// Images per state: background, increment (the "plus" symbol by default), decrement ("minus") and
// the divider between the halves. The images the application set are kept in the private tables
// _backgroundImages, _incrementImages and _decrementImages (state number -> image; empty until one
// is set); the getters fall back to the normal state's image, then to the default.
#pragma once

#include "UIKit/UIControl.h"

class UIImage;

class OBJC_EXPORT UIStepper : public UIControl {
    OBJC_CLASS(UIStepper, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<double()> value{"value"};
        static inline const objc::Sel<void(double)> setValue{"setValue:"};
        static inline const objc::Sel<double()> minimumValue{"minimumValue"};
        static inline const objc::Sel<void(double)> setMinimumValue{"setMinimumValue:"};
        static inline const objc::Sel<double()> maximumValue{"maximumValue"};
        static inline const objc::Sel<void(double)> setMaximumValue{"setMaximumValue:"};
        static inline const objc::Sel<double()> stepValue{"stepValue"};
        static inline const objc::Sel<void(double)> setStepValue{"setStepValue:"};
        static inline const objc::Sel<bool()> wraps{"wraps"};
        static inline const objc::Sel<void(bool)> setWraps{"setWraps:"};
        static inline const objc::Sel<bool()> isContinuous{"isContinuous"};
        static inline const objc::Sel<void(bool)> setContinuous{"setContinuous:"};
        static inline const objc::Sel<bool()> autorepeat{"autorepeat"};
        static inline const objc::Sel<void(bool)> setAutorepeat{"setAutorepeat:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setBackgroundImage_forState{"setBackgroundImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> backgroundImageForState{"backgroundImageForState:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setIncrementImage_forState{"setIncrementImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> incrementImageForState{"incrementImageForState:"};
        static inline const objc::Sel<void(UIImage*, unsigned long)> setDecrementImage_forState{"setDecrementImage:forState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long)> decrementImageForState{"decrementImageForState:"};
        static inline const objc::Sel<void(UIImage*, unsigned long, unsigned long)>
            setDividerImage_forLeftSegmentState_rightSegmentState{"setDividerImage:forLeftSegmentState:rightSegmentState:"};
        static inline const objc::Sel<Ref<UIImage>(unsigned long, unsigned long)> dividerImageForLeftSegmentState_rightSegmentState{
            "dividerImageForLeftSegmentState:rightSegmentState:"};
        static inline const objc::Sel<Ref<NSDictionary>()> _backgroundImages{"_backgroundImages"};
        static inline const objc::Sel<Ref<NSDictionary>()> _incrementImages{"_incrementImages"};
        static inline const objc::Sel<Ref<NSDictionary>()> _decrementImages{"_decrementImages"};
    };

    double value() { return objc::send(this, sel::value); }
    void setValue(double v) { objc::send(this, sel::setValue, v); }
    void setIncrementImage(const Ref<UIImage>& i, unsigned long state) { objc::send(this, sel::setIncrementImage_forState, i, state); }

private:
    double value_ = 0, minimum_ = 0, maximum_ = 100, step_ = 1;
    bool wraps_ = false, continuous_ = true, autorepeat_ = true;
    Ref<NSMutableDictionary> backgroundImages_, incrementImages_, decrementImages_, dividerImages_;
};
