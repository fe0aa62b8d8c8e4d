// UIDatePicker: modes and styles, values, the wheels (an internal picker view) and the compact style
// (see UIDatePicker.h).
#include "UIKit/UIDatePicker.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIPickerView.h"

namespace {

using D = UIDatePicker;

constexpr CGSize kWheelsSize = {320, 216};
constexpr CGFloat kCompactHeight = 34;
constexpr CGFloat kCompactPadding = 11;
constexpr CGFloat kCompactFontSize = 17;
constexpr long kFirstYear = 1970, kLastYear = 2100;
constexpr long kRelativeDays = 365;
constexpr double kDay = 86400;

// Hours and Minutes belong to the count-down duration, while Hour12, Minute and AmPm make up a
// clock time, so the two groups read different stored values.
enum Wheel { Hours, Minutes, Hour12, Minute, AmPm, Month, Day, Year, RelativeDay };

// Indexed by tm_mon, which counts from 0 for January, and used directly as the month wheel's rows.
// The short day names below are indexed by tm_wday, where 0 is Sunday.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The position of a wheel in the returned list is its component number in the picker, so the order
// here is also the order on screen. The data source, showValue and takeValueFromWheels rely on
// getting the same list for the same mode.
std::vector<Wheel> wheelsFor(long mode) {
    switch (mode) {
        case UIDatePickerModeCountDownTimer: return {Hours, Minutes};
        case UIDatePickerModeTime: return {Hour12, Minute, AmPm};
        case UIDatePickerModeDate: return {Month, Day, Year};
        default: return {RelativeDay, Hour12, Minute, AmPm};
    }
}

// Rounds down before the cast, because a plain cast rounds toward zero: -0.5 has to become -1, the
// last second of 1969, and not 0.
std::tm utc(double seconds) {
    std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

// Takes the parts by value because timegm normalizes the fields it is given. Out-of-range days
// roll over, so February 31 of 2023 comes out as March 3.
double fromUTC(std::tm parts) { return static_cast<double>(timegm(&parts)); }

// Days are a fixed 86400 seconds in UTC, so rounding down to a multiple finds midnight. It holds
// before 1970 too: -1 gives -86400.
double startOfDay(double seconds) { return std::floor(seconds / kDay) * kDay; }

}  // namespace

// The data source and delegate of a date picker's wheels.
class _UIDatePickerWheels : public NSObject {
    OBJC_CLASS(_UIDatePickerWheels, NSObject)
public:
    void setDatePicker(UIDatePicker* p, const uikit::Key&) { picker_ = p; }

private:
    // Weak because the date picker owns this object through wheels_, and a strong reference back
    // would keep both alive for good. Each callback locks it first and returns an empty answer
    // once the picker is gone.
    Weak<UIDatePicker> picker_;
};

// The method bodies, as static functions taking the object first. The value lives in date_ or
// countDownDuration_, and the wheels only mirror it: setters store and call showValue, while a
// turned wheel goes through wheelChanged, which reads the rows back and uses those same setters.
struct UIDatePicker::Impl {
    static Ref<UIView> initWithFrame(D* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, D::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setOpaque(false);
        // The capsule's place depends on the bounds, so a resize has to draw again instead of
        // stretching the old content.
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        // Drops the seconds, so the starting value falls on a whole minute.
        self->date_ = std::floor(NSDate::date()->timeIntervalSince1970() / 60) * 60;
        // The origin of the relative-day wheel: its titles, its selected row and the date read
        // back from it are all counted from this midnight, so the three must keep using the same
        // value.
        self->today_ = startOfDay(self->date_);
        rebuild(self);
        return me;
    }
    // Worked out on each call and not stored. In the automatic style a change of mode can
    // therefore change the style as well, which is why setDatePickerMode has to call rebuild.
    static long datePickerStyle(D* self) {
        if (self->preferredStyle_ == UIDatePickerStyleWheels || self->preferredStyle_ == UIDatePickerStyleInline)
            return UIDatePickerStyleWheels;
        if (self->preferredStyle_ == UIDatePickerStyleCompact) return UIDatePickerStyleCompact;
        return self->mode_ == UIDatePickerModeCountDownTimer ? UIDatePickerStyleWheels : UIDatePickerStyleCompact;
    }
    // Makes or removes the wheels for the style in use and shows the value on them.
    static void rebuild(D* self) {
        bool wheels = datePickerStyle(self) == UIDatePickerStyleWheels;
        if (wheels && !self->picker_) {
            Ref<_UIDatePickerWheels> source = _UIDatePickerWheels::new_();
            source->setDatePicker(self, uikit::key);
            self->wheels_ = source;
            // Starts at the control's bounds, and the flexible width and height keep it filling
            // them afterwards.
            self->picker_ = ref_cast<UIPickerView>(UIPickerView::alloc()->initWithFrame(self->bounds()));
            self->picker_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            self->picker_->setDataSource(source);
            self->picker_->setDelegate(source);
            self->addSubview(self->picker_);
        } else if (!wheels && self->picker_) {
            self->picker_->removeFromSuperview();
            self->picker_ = nullptr;
            self->wheels_ = nullptr;
        }
        if (self->picker_) {
            // Reload comes before the rows are selected, since a new mode changes the number of
            // wheels and what their rows mean.
            self->picker_->reloadAllComponents();
            // The hour and minute wheels loop, as the platform's do.
            std::vector<Wheel> wheels = wheelsFor(self->mode_);
            for (size_t i = 0; i < wheels.size(); ++i) {
                bool loops = wheels[i] == Hours || wheels[i] == Minutes || wheels[i] == Hour12 || wheels[i] == Minute;
                objc::send(self->picker_.get(), UIPickerView::sel::_setWrapsRows_inComponent, loops, long(i));
            }
            showValue(self);
        }
        // The wheels have a fixed size and the compact style is as wide as its text, so a change
        // of mode or style can change the natural size.
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsLayout();
        self->setNeedsDisplay();
    }
    // Never below 1, as it is used as a divisor.
    static long step(D* self) { return std::max(1L, self->minuteInterval_); }
    // The minute wheels divide exactly because setMinuteInterval only stores divisors of 60: a
    // step of 15 gives 4 rows. The day wheel keeps 31 rows whatever the month, and the
    // relative-day wheel has 365 days on either side of today, 731 rows in all.
    static long rows(D* self, Wheel w) {
        switch (w) {
            case Hours: return 24;
            case Minutes:
            case Minute: return 60 / step(self);
            case Hour12: return 12;
            case AmPm: return 2;
            case Month: return 12;
            case Day: return 31;
            case Year: return kLastYear - kFirstYear + 1;
            case RelativeDay: return 2 * kRelativeDays + 1;
        }
        return 0;
    }
    static Ref<NSString> title(D* self, Wheel w, long row) {
        switch (w) {
            case Hours: return NSString::stringWithFormat("%ld %s", row, row == 1 ? "hour" : "hours");
            case Minutes: return NSString::stringWithFormat("%ld min", row * step(self));
            // Row 0 stands for 12, which keeps row numbers equal to the hour modulo 12.
            case Hour12: return NSString::stringWithFormat("%ld", row == 0 ? 12L : row);
            case Minute: return NSString::stringWithFormat("%02ld", row * step(self));
            case AmPm: return NSStr(row == 0 ? "AM" : "PM");
            case Month: return NSStr(kMonths[row]);
            case Day: return NSString::stringWithFormat("%ld", row + 1);
            case Year: return NSString::stringWithFormat("%ld", kFirstYear + row);
            case RelativeDay: {
                // Row 365 is today, row 364 yesterday and row 366 tomorrow.
                long days = row - kRelativeDays;
                if (days == 0) return "Today"_ns;
                std::tm t = utc(self->today_ + days * kDay);
                return NSString::stringWithFormat("%s %s %d", kShortDays[t.tm_wday], kShortMonths[t.tm_mon], t.tm_mday);
            }
        }
        return nullptr;
    }
    // The row each wheel shows for the current value.
    static long rowFor(D* self, Wheel w) {
        // The count-down wheels read the duration and not the date, so they are answered before
        // the date is split up. With 5400 seconds and a step of 15, Hours gives row 1 and Minutes
        // gives 1800 / 60 / 15 = row 2.
        if (w == Hours) return long(self->countDownDuration_) / 3600;
        if (w == Minutes) return (long(self->countDownDuration_) % 3600) / 60 / step(self);
        std::tm t = utc(self->date_);
        switch (w) {
            case Hour12: return t.tm_hour % 12;
            // Rounds down to a row: minute 47 with a step of 5 shows row 9, which reads 45.
            // Showing it leaves date_ as it is.
            case Minute: return t.tm_min / step(self);
            case AmPm: return t.tm_hour >= 12 ? 1 : 0;
            case Month: return t.tm_mon;
            case Day: return t.tm_mday - 1;
            // tm_year counts from 1900, so 2024 is stored as 124 and becomes row 54. Years outside
            // the wheel show its first or last row.
            case Year: return std::clamp(long(t.tm_year + 1900) - kFirstYear, 0L, kLastYear - kFirstYear);
            case RelativeDay:
                // Both values are midnights, so the quotient is a whole number of days, negative
                // for the past. Dates beyond the wheel's range show its end row.
                return std::clamp(long(std::lround((startOfDay(self->date_) - self->today_) / kDay)) + kRelativeDays, 0L,
                                  2 * kRelativeDays);
            default: return 0;
        }
    }
    // Setters call this in either style; in the compact style there is no picker and nothing to
    // do.
    static void showValue(D* self) {
        if (!self->picker_) return;
        std::vector<Wheel> ws = wheelsFor(self->mode_);
        for (size_t i = 0; i < ws.size(); ++i) self->picker_->selectRow(rowFor(self, ws[i]), long(i));
    }
    // The value the wheels' rows make.
    static void takeValueFromWheels(D* self) {
        std::vector<Wheel> ws = wheelsFor(self->mode_);
        // Finds a wheel's component by its kind, so the code below doesn't depend on column order.
        // A wheel the mode lacks gives 0.
        auto selected = [&](Wheel w) {
            for (size_t i = 0; i < ws.size(); ++i)
                if (ws[i] == w) return self->picker_->selectedRowInComponent(long(i));
            return 0L;
        };
        if (self->mode_ == UIDatePickerModeCountDownTimer) {
            // Hours row 1 and minutes row 3 with a step of 5 make 3600 + 900 = 4500 seconds.
            objc::send(self, UIDatePicker::sel::setCountDownDuration, double(selected(Hours) * 3600 + selected(Minutes) * step(self) * 60));
            return;
        }
        // Starts from the current date so that parts without a wheel survive: the date mode keeps
        // the time of day, and the time mode keeps the day.
        std::tm t = utc(self->date_);
        if (self->mode_ != UIDatePickerModeDate) {
            // Since row 0 is 12 o'clock, 12 AM gives 0 and 12 PM gives 0 + 12 = 12, with no
            // special case.
            t.tm_hour = int(selected(Hour12) + 12 * selected(AmPm));
            t.tm_min = int(selected(Minute) * step(self));
            t.tm_sec = 0;
        }
        if (self->mode_ == UIDatePickerModeDate) {
            t.tm_mon = int(selected(Month));
            // The day may not exist in the chosen month; fromUTC then carries it into the next
            // one.
            t.tm_mday = int(selected(Day) + 1);
            t.tm_year = int(kFirstYear + selected(Year) - 1900);
        } else if (self->mode_ == UIDatePickerModeDateAndTime) {
            std::tm day = utc(self->today_ + (selected(RelativeDay) - kRelativeDays) * kDay);
            t.tm_year = day.tm_year;
            t.tm_mon = day.tm_mon;
            t.tm_mday = day.tm_mday;
        }
        Ref<NSDate> d = NSDate::dateWithTimeIntervalSince1970(fromUTC(t));
        objc::send(self, UIDatePicker::sel::setDate, d.get());
    }
    // Runs when the user picks a row. The reference keeps the control alive while the actions run,
    // as a handler may let go of it. The value is shown again before they are sent, because
    // clamping or a day carried into the next month can leave it different from the chosen rows.
    static void wheelChanged(D* self) {
        Ref<D> keep(self);
        takeValueFromWheels(self);
        showValue(self);
        self->sendActionsForControlEvents(UIControlEventValueChanged);
    }

    // Values --------------------------------------------------------------------------------------
    static long datePickerMode(D* self) { return self->mode_; }
    static void setDatePickerMode(D* self, long m) {
        self->mode_ = m;
        rebuild(self);
    }
    static long preferredDatePickerStyle(D* self) { return self->preferredStyle_; }
    static void setPreferredDatePickerStyle(D* self, long s) {
        self->preferredStyle_ = s;
        rebuild(self);
    }
    static Ref<NSDate> date(D* self) { return NSDate::dateWithTimeIntervalSince1970(self->date_); }
    static void setDate(D* self, NSDate* d) { objc::send(self, UIDatePicker::sel::setDate_animated, d, false); }
    // Nil leaves the value alone, and the animated flag has no effect. The maximum is applied
    // last, so it wins if the two limits cross.
    static void setDate_animated(D* self, NSDate* d, bool) {
        if (!d) return;
        double t = d->timeIntervalSince1970();
        if (self->minimumDate_) t = std::max(t, self->minimumDate_->timeIntervalSince1970());
        if (self->maximumDate_) t = std::min(t, self->maximumDate_->timeIntervalSince1970());
        self->date_ = t;
        showValue(self);
        self->setNeedsDisplay();
    }
    static Ref<NSDate> minimumDate(D* self) { return self->minimumDate_; }
    // Sets the current date again so that it is clamped to the new limit and the wheels follow. A
    // nil limit lifts the bound.
    static void setMinimumDate(D* self, NSDate* d) {
        self->minimumDate_ = d;
        Ref<NSDate> current = date(self);
        objc::send(self, UIDatePicker::sel::setDate, current.get());
    }
    static Ref<NSDate> maximumDate(D* self) { return self->maximumDate_; }
    static void setMaximumDate(D* self, NSDate* d) {
        self->maximumDate_ = d;
        Ref<NSDate> current = date(self);
        objc::send(self, UIDatePicker::sel::setDate, current.get());
    }
    static double countDownDuration(D* self) { return self->countDownDuration_; }
    // The upper bound is the last step before 24 hours: 85500 seconds (23:45) with a step of 15.
    // Rounding goes down, so 1000 seconds with a step of 5 becomes 900.
    static void setCountDownDuration(D* self, double seconds) {
        double stepSeconds = 60.0 * step(self);
        seconds = std::clamp(seconds, 0.0, 86400.0 - stepSeconds);
        self->countDownDuration_ = std::floor(seconds / stepSeconds) * stepSeconds;
        showValue(self);
        self->setNeedsDisplay();
    }
    static long minuteInterval(D* self) { return self->minuteInterval_; }
    static void setMinuteInterval(D* self, long m) {
        // Other values are ignored and the old interval stays. 7 fails because it doesn't divide
        // 60, and 60 itself fails the upper limit of 30.
        if (m < 1 || m > 30 || 60 % m != 0) return;
        self->minuteInterval_ = m;
        // The number of minute rows depends on the interval, so the reload must come before the
        // duration is set again. That call rounds the duration down to the new step and selects
        // the matching rows.
        if (self->picker_) self->picker_->reloadAllComponents();
        objc::send(self, UIDatePicker::sel::setCountDownDuration, self->countDownDuration_);
    }
    static UIPickerView* _pickerView(D* self) { return self->picker_.get(); }

    // Size and drawing ----------------------------------------------------------------------------
    static Ref<NSString> compactText(D* self) {
        if (self->mode_ == UIDatePickerModeCountDownTimer) {
            long minutes = long(self->countDownDuration_) / 60;
            return NSString::stringWithFormat("%ld:%02ld", minutes / 60, minutes % 60);
        }
        std::tm t = utc(self->date_);
        long hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        Ref<NSString> time = NSString::stringWithFormat("%ld:%02d %s", hour, t.tm_min, t.tm_hour >= 12 ? "PM" : "AM");
        Ref<NSString> day = NSString::stringWithFormat("%s %d, %d", kShortMonths[t.tm_mon], t.tm_mday, t.tm_year + 1900);
        if (self->mode_ == UIDatePickerModeTime) return time;
        if (self->mode_ == UIDatePickerModeDate) return day;
        return NSString::stringWithFormat("%@  %@", day.get(), time.get());
    }
    // Measures the same text and font that drawRect uses, so the capsule fits its text; the two
    // must change together.
    static CGSize intrinsicContentSize(D* self) {
        if (datePickerStyle(self) == UIDatePickerStyleWheels) return kWheelsSize;
        CGSize t = uikit::textSize(compactText(self), UIFont::systemFontOfSize(kCompactFontSize));
        return CGSizeMake(t.width + 2 * kCompactPadding, kCompactHeight);
    }
    static CGSize sizeThatFits(D* self, CGSize) { return intrinsicContentSize(self); }
    static void drawRect(D* self, CGRect) {
        // The picker subview does the drawing in this style.
        if (datePickerStyle(self) == UIDatePickerStyleWheels) return;
        CGSize s = intrinsicContentSize(self);
        CGRect b = self->bounds();
        // Placed at the right edge and centred vertically: in bounds 50 high, the 34-point capsule
        // starts round(16 / 2) = 8 points down.
        CGRect capsule = CGRectMake(b.origin.x + b.size.width - s.width, b.origin.y + std::round((b.size.height - s.height) / 2),
                                    s.width, s.height);
        uikit::fillRoundedRect(capsule, 8, UIColor::tertiarySystemFillColor());
        uikit::drawText(compactText(self), capsule, UIFont::systemFontOfSize(kCompactFontSize), UIColor::labelColor(), 1);
    }
};

// Ties selectors to the functions above. The four entries that name UIView's selectors override
// inherited methods.
OBJC_IMPLEMENTATION(UIDatePicker) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(datePickerMode),
        OBJC_METHOD(setDatePickerMode),
        OBJC_METHOD(preferredDatePickerStyle),
        OBJC_METHOD(setPreferredDatePickerStyle),
        OBJC_METHOD(datePickerStyle),
        OBJC_METHOD(date),
        OBJC_METHOD(setDate),
        OBJC_METHOD(setDate_animated),
        OBJC_METHOD(minimumDate),
        OBJC_METHOD(setMinimumDate),
        OBJC_METHOD(maximumDate),
        OBJC_METHOD(setMaximumDate),
        OBJC_METHOD(countDownDuration),
        OBJC_METHOD(setCountDownDuration),
        OBJC_METHOD(minuteInterval),
        OBJC_METHOD(setMinuteInterval),
        OBJC_METHOD(_pickerView),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

// Answers the picker view's questions from the date picker's current mode, keeping no copy of it,
// so a reload after a mode change is enough to bring the wheels up to date.
struct _UIDatePickerWheels::Impl {
    using W = _UIDatePickerWheels;
    static long numberOfComponentsInPickerView(W* self, UIPickerView*) {
        Ref<D> p = self->picker_.lock();
        return p ? long(wheelsFor(p->datePickerMode()).size()) : 0;
    }
    static long pickerView_numberOfRowsInComponent(W* self, UIPickerView*, long c) {
        Ref<D> p = self->picker_.lock();
        if (!p) return 0;
        std::vector<Wheel> ws = wheelsFor(p->datePickerMode());
        // A component outside the mode's list has no rows, and the check also guards the index
        // into it.
        return c >= 0 && c < long(ws.size()) ? UIDatePicker::Impl::rows(p, ws[size_t(c)]) : 0;
    }
    static Ref<NSString> pickerView_titleForRow_forComponent(W* self, UIPickerView*, long row, long c) {
        Ref<D> p = self->picker_.lock();
        if (!p) return nullptr;
        std::vector<Wheel> ws = wheelsFor(p->datePickerMode());
        return c >= 0 && c < long(ws.size()) ? UIDatePicker::Impl::title(p, ws[size_t(c)], row) : nullptr;
    }
    // The row and component are not needed, as wheelChanged reads every wheel of the mode again.
    static void pickerView_didSelectRow_inComponent(W* self, UIPickerView*, long, long) {
        if (Ref<D> p = self->picker_.lock()) UIDatePicker::Impl::wheelChanged(p);
    }
};

OBJC_IMPLEMENTATION(_UIDatePickerWheels) {
    objc::methods(cls, {
        objc::method<&Impl::numberOfComponentsInPickerView>(UIPickerView::sel::numberOfComponentsInPickerView),
        objc::method<&Impl::pickerView_numberOfRowsInComponent>(UIPickerView::sel::pickerView_numberOfRowsInComponent),
        objc::method<&Impl::pickerView_titleForRow_forComponent>(UIPickerView::sel::pickerView_titleForRow_forComponent),
        objc::method<&Impl::pickerView_didSelectRow_inComponent>(UIPickerView::sel::pickerView_didSelectRow_inComponent),
    });
}
