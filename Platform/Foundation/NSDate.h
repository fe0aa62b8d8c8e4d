// NSDate (a point in time, seconds since 1970 as a double), a minimal NSDateFormatter that holds a
// format, and NSCalendar/NSDateComponents for differences between dates.
#pragma once

#include <functional>

#include "Foundation/NSString.h"

using NSTimeInterval = double;
// Seconds between 1970-01-01 and the platform's reference date 2001-01-01 (both UTC).
constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;

class NSDate : public NSObject {
    OBJC_CLASS(NSDate, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<NSTimeInterval()> timeIntervalSince1970{"timeIntervalSince1970"};
    };

    static Ref<NSDate> date();  // now
    static Ref<NSDate> dateWithTimeIntervalSince1970(NSTimeInterval seconds);
    static Ref<NSDate> dateWithTimeIntervalSinceReferenceDate(NSTimeInterval seconds);
    static Ref<NSDate> dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
    static Ref<NSDate> distantPast();
    static Ref<NSDate> distantFuture();

    NSTimeInterval timeIntervalSince1970() const { return t_; }
    NSTimeInterval timeIntervalSinceReferenceDate() const { return t_ - NSTimeIntervalSince1970; }
    NSTimeInterval timeIntervalSinceNow() const;
    NSTimeInterval timeIntervalSinceDate(NSDate* other) const;  // self - other
    Ref<NSDate> dateByAddingTimeInterval(NSTimeInterval seconds) const;
    NSComparisonResult compare(NSDate* other) const;
    bool isEqualToDate(NSDate* other) const { return other && other->t_ == t_; }
    Ref<NSDate> earlierDate(NSDate* other);
    Ref<NSDate> laterDate(NSDate* other);
    // "2026-01-02 03:04:05 +0000" (UTC), the platform's description.
    Ref<NSString> descriptionText() const;

    // Where "now" comes from (the system clock by default); tests may install another source.
    static void setNowSource(std::function<NSTimeInterval()> secondsSince1970);

private:
    NSTimeInterval t_ = 0;
};

// Holds a format and a time zone offset; stringFromDate understands the fields yyyy yy MM M dd d HH H
// hh h mm m ss s SSS a Z ZZZZZ and quoted literal text ('T').
class NSDateFormatter : public NSObject {
    OBJC_CLASS(NSDateFormatter, NSObject)
public:
    NSString* dateFormat() const { return format_; }
    void setDateFormat(NSString* format) { format_ = format; }
    // Seconds east of UTC used for formatting; the local zone's offset unless set.
    long secondsFromGMT() const;
    void setSecondsFromGMT(long seconds) { offset_ = seconds; hasOffset_ = true; }
    Ref<NSString> stringFromDate(NSDate* date) const;

private:
    Ref<NSString> format_;
    long offset_ = 0;
    bool hasOffset_ = false;
};

enum NSCalendarUnit : unsigned long {
    NSCalendarUnitDay = 1ul << 4,
    NSCalendarUnitHour = 1ul << 5,
    NSCalendarUnitMinute = 1ul << 6,
    NSCalendarUnitSecond = 1ul << 7,
};

class NSDateComponents : public NSObject {
    OBJC_CLASS(NSDateComponents, NSObject)
public:
    long day() const { return day_; }
    void setDay(long v) { day_ = v; }
    long hour() const { return hour_; }
    void setHour(long v) { hour_ = v; }
    long minute() const { return minute_; }
    void setMinute(long v) { minute_ = v; }
    long second() const { return second_; }
    void setSecond(long v) { second_ = v; }

private:
    long day_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
};

// Differences between dates in the requested units, largest unit first, truncated toward zero.
class NSCalendar : public NSObject {
    OBJC_CLASS(NSCalendar, NSObject)
public:
    static NSCalendar* currentCalendar();
    Ref<NSDateComponents> components(unsigned long units, NSDate* from, NSDate* to) const;
};
