// UIDatePicker: a control that picks a date, a time, both, or a count-down duration.
//
// Modes: time (0), date (1), dateAndTime (2), countDownTimer (3). Styles: preferredDatePickerStyle
// automatic (0), wheels (1), compact (2), inline (3); datePickerStyle is the one in use: wheels for
// wheels and inline, and for automatic in the count-down mode; compact otherwise.
//
// Wheels are an internal UIPickerView (320 x 216): count-down shows "N hours" (0-23) and "N min"
// (0-59 in steps of minuteInterval); time shows the hour (1-12), the minute (in steps) and AM/PM;
// the hour and minute wheels loop (after 55 minutes comes 0 again);
// date shows the month, the day (1-31) and the year (1970-2100); dateAndTime shows the day ("Today"
// for the current date, else "Mon Jan 2" within a year of it), the hour, the minute and AM/PM.
// Compact draws the value as text in a capsule of the tertiary fill.
//
// Values: date (now by default), clamped to minimumDate and maximumDate; countDownDuration in seconds
// (0 by default, under 24 hours, rounded down to the minute interval); minuteInterval (1) only takes
// values that divide 60. Dates are shown in UTC. Choosing a row sets the value and sends valueChanged;
// the setters send nothing.
#pragma once

#include "Foundation/NSDate.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIPickerView.h"

enum UIDatePickerMode : long {
    UIDatePickerModeTime = 0,
    UIDatePickerModeDate = 1,
    UIDatePickerModeDateAndTime = 2,
    UIDatePickerModeCountDownTimer = 3,
};

enum UIDatePickerStyle : long {
    UIDatePickerStyleAutomatic = 0,
    UIDatePickerStyleWheels = 1,
    UIDatePickerStyleCompact = 2,
    UIDatePickerStyleInline = 3,
};

class OBJC_EXPORT UIDatePicker : public UIControl {
    OBJC_CLASS(UIDatePicker, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<long()> datePickerMode{"datePickerMode"};
        static inline const objc::Sel<void(long)> setDatePickerMode{"setDatePickerMode:"};
        static inline const objc::Sel<long()> preferredDatePickerStyle{"preferredDatePickerStyle"};
        static inline const objc::Sel<void(long)> setPreferredDatePickerStyle{"setPreferredDatePickerStyle:"};
        static inline const objc::Sel<long()> datePickerStyle{"datePickerStyle"};
        static inline const objc::Sel<Ref<NSDate>()> date{"date"};
        static inline const objc::Sel<void(NSDate*)> setDate{"setDate:"};
        static inline const objc::Sel<void(NSDate*, bool)> setDate_animated{"setDate:animated:"};
        static inline const objc::Sel<Ref<NSDate>()> minimumDate{"minimumDate"};
        static inline const objc::Sel<void(NSDate*)> setMinimumDate{"setMinimumDate:"};
        static inline const objc::Sel<Ref<NSDate>()> maximumDate{"maximumDate"};
        static inline const objc::Sel<void(NSDate*)> setMaximumDate{"setMaximumDate:"};
        static inline const objc::Sel<double()> countDownDuration{"countDownDuration"};
        static inline const objc::Sel<void(double)> setCountDownDuration{"setCountDownDuration:"};
        static inline const objc::Sel<long()> minuteInterval{"minuteInterval"};
        static inline const objc::Sel<void(long)> setMinuteInterval{"setMinuteInterval:"};
        // Private: the wheels (nil in the compact style).
        static inline const objc::Sel<UIPickerView*()> _pickerView{"_pickerView"};
    };

    long datePickerMode() { return objc::send(this, sel::datePickerMode); }
    void setDatePickerMode(long m) { objc::send(this, sel::setDatePickerMode, m); }
    void setPreferredDatePickerStyle(long s) { objc::send(this, sel::setPreferredDatePickerStyle, s); }
    long datePickerStyle() { return objc::send(this, sel::datePickerStyle); }
    double countDownDuration() { return objc::send(this, sel::countDownDuration); }
    void setCountDownDuration(double d) { objc::send(this, sel::setCountDownDuration, d); }
    long minuteInterval() { return objc::send(this, sel::minuteInterval); }
    void setMinuteInterval(long m) { objc::send(this, sel::setMinuteInterval, m); }
    Ref<NSDate> date() { return objc::send(this, sel::date); }
    void setDate(const Ref<NSDate>& d) { objc::send(this, sel::setDate, d); }
    UIPickerView* pickerView() { return objc::send(this, sel::_pickerView); }

private:
    long mode_ = UIDatePickerModeDateAndTime, preferredStyle_ = UIDatePickerStyleAutomatic, minuteInterval_ = 1;
    double countDownDuration_ = 0, date_ = 0, today_ = 0;
    Ref<NSDate> minimumDate_, maximumDate_;
    Ref<UIPickerView> picker_;
    Ref<NSObject> wheels_;  // the picker's data source and delegate
};
