/*
 * Keeps a date as seconds since 1970 in a double, formats dates as text and splits the gap between
 * two dates into calendar units. The current time comes from one helper, which asks an installed
 * source first and otherwise derives wall time from the process clock. Text output goes through a
 * shared breakdown that shifts the seconds by an offset and reads the result as UTC. The formatter
 * walks its pattern one run of equal letters at a time.
 */
#include "Foundation/NSDate.h"

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "Foundation/Clock.h"

namespace {

// Guards the replaceable time source, both when it is set and when it is called.
std::mutex& nowLock() {
    static std::mutex m;
    return m;
}
std::function<NSTimeInterval()>& nowSource() {
    static auto* const f = new std::function<NSTimeInterval()>();  // read during exit too
    return *f;
}

// Wall time follows the process clock, so that virtual time moves dates too: the wall time at the
// first use plus the clock's progress since.
NSTimeInterval clockNow() {
    // Both anchors are fixed on the first call, so a later adjustment of the system's wall clock
    // doesn't move dates; only progress of the process clock does.
    static const auto anchorWall = std::chrono::system_clock::now();
    static const auto anchorClock = objc::clock::now();
    auto elapsed = objc::clock::now() - anchorClock;
    auto wall = anchorWall + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
    return std::chrono::duration<double>(wall.time_since_epoch()).count();
}

NSTimeInterval now() {
    {
        std::lock_guard<std::mutex> g(nowLock());
        // The source runs with the lock held and the mutex isn't recursive, so a source must not
        // ask for the current date or install another source. The block ends before the fallback,
        // which needs no lock.
        if (nowSource()) return nowSource()();
    }
    return clockNow();
}

// Broken-down time of t + offset seconds, read as UTC.
std::tm brokenDown(NSTimeInterval t, long offset) {
    // Rounding down instead of towards zero keeps times before 1970 in the right second: -0.5
    // becomes -1, which is 23:59:59 on 31 December 1969.
    time_t secs = static_cast<time_t>(std::floor(t)) + offset;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return tm;
}

// The width counts digits only and the sign is put in front afterwards, so -5 at width 2 gives
// "-05". Longer numbers are not cut.
std::string pad(long v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    while (static_cast<int>(s.size()) < width) s.insert(0, "0");
    return v < 0 ? "-" + s : s;
}

std::string offsetText(long offset, bool colon) {
    std::string s = offset < 0 ? "-" : "+";
    // Works on the magnitude so that the division and remainder can't yield negative parts: -12600
    // gives 3 hours and 210 % 60 = 30 minutes, hence "-03:30" with a colon.
    long a = offset < 0 ? -offset : offset;
    s += pad(a / 3600, 2);
    if (colon) s += ":";
    s += pad((a / 60) % 60, 2);
    return s;
}

}  // namespace

// NSDate -----------------------------------------------------------------------------------------

struct NSDate::Impl {
    static NSTimeInterval timeIntervalSince1970(NSDate* self) { return self->t_; }
    static Ref<NSString> description(NSDate* self) { return self->descriptionText(); }
    static bool isEqual(NSDate* self, id other) {
        auto* o = dynamic_cast<NSDate*>(other);
        return o && o->t_ == self->t_;
    }
    // Drops the fraction, so dates within the same second may share a hash while isEqual still
    // tells them apart. Equal dates get equal hashes.
    static unsigned long hash(NSDate* self) { return static_cast<unsigned long>(static_cast<long long>(self->t_)); }
    // Returns the same object, so a copy costs no allocation.
    static Ref<NSObject> copy(NSDate* self) { return Ref<NSObject>(self); }
};

OBJC_IMPLEMENTATION(NSDate) {
    objc::methods(cls, {
        OBJC_METHOD(timeIntervalSince1970),
        OBJC_METHOD(description),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
    });
}

Ref<NSDate> NSDate::date() { return dateWithTimeIntervalSince1970(now()); }

Ref<NSDate> NSDate::dateWithTimeIntervalSince1970(NSTimeInterval seconds) {
    auto d = NSDate::alloc();
    d->t_ = seconds;
    return d;
}

Ref<NSDate> NSDate::dateWithTimeIntervalSinceReferenceDate(NSTimeInterval seconds) {
    return dateWithTimeIntervalSince1970(seconds + NSTimeIntervalSince1970);
}

Ref<NSDate> NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval seconds) {
    return dateWithTimeIntervalSince1970(now() + seconds);
}

// The platform's distant dates: year 1 and year 4001.
Ref<NSDate> NSDate::distantPast() { return dateWithTimeIntervalSinceReferenceDate(-63114076800.0); }
Ref<NSDate> NSDate::distantFuture() { return dateWithTimeIntervalSinceReferenceDate(63113904000.0); }

NSTimeInterval NSDate::timeIntervalSinceNow() const { return t_ - now(); }
// Without another date the interval is measured from 1970, and compare treats nil as that same
// moment.
NSTimeInterval NSDate::timeIntervalSinceDate(NSDate* other) const { return other ? t_ - other->t_ : t_; }
Ref<NSDate> NSDate::dateByAddingTimeInterval(NSTimeInterval seconds) const {
    return dateWithTimeIntervalSince1970(t_ + seconds);
}

NSComparisonResult NSDate::compare(NSDate* other) const {
    double o = other ? other->t_ : 0;
    return t_ < o ? NSOrderedAscending : t_ > o ? NSOrderedDescending : NSOrderedSame;
}

Ref<NSDate> NSDate::earlierDate(NSDate* other) {
    // On a tie or with nil the receiver is returned, as in laterDate.
    return other && other->t_ < t_ ? Ref<NSDate>(other) : Ref<NSDate>(this);
}
Ref<NSDate> NSDate::laterDate(NSDate* other) { return other && other->t_ > t_ ? Ref<NSDate>(other) : Ref<NSDate>(this); }

Ref<NSString> NSDate::descriptionText() const {
    std::tm tm = brokenDown(t_, 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return NSStr(buf);
}

void NSDate::setNowSource(std::function<NSTimeInterval()> secondsSince1970) {
    // An empty function removes the source and brings back the clock-based time.
    std::lock_guard<std::mutex> g(nowLock());
    nowSource() = std::move(secondsSince1970);
}

// NSDateFormatter --------------------------------------------------------------------------------

OBJC_IMPLEMENTATION(NSDateFormatter) {}

long NSDateFormatter::secondsFromGMT() const {
    if (hasOffset_) return offset_;
    time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

Ref<NSString> NSDateFormatter::stringFromDate(NSDate* date) const {
    // A nil date gives nil, whereas a missing format gives an empty string.
    if (!date) return nullptr;
    std::string f = format_ ? format_->utf8() : std::string();
    long offset = secondsFromGMT();
    double t = date->timeIntervalSince1970();
    std::tm tm = brokenDown(t, offset);
    // Subtracting the floor leaves a fraction from 0 up to 1 even for negative times: -0.25 gives
    // 0.75 and so 750, matching the second chosen by brokenDown.
    long millis = static_cast<long>(std::floor((t - std::floor(t)) * 1000.0));
    std::string out;
    for (size_t i = 0; i < f.size();) {
        char c = f[i];
        if (c == '\'') {  // quoted literal; '' is a quote
            size_t j = i + 1;
            if (j < f.size() && f[j] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            // Copies up to the closing quote, turning a doubled quote into one: 'o''clock' yields
            // o'clock. The extra step of j skips the first quote of the pair and the loop skips
            // the second.
            for (; j < f.size(); ++j) {
                if (f[j] != '\'') out += f[j];
                else if (j + 1 < f.size() && f[j + 1] == '\'') out += f[j++];
                else break;
            }
            // If the closing quote is absent, j is already at the end, so i lands past it and the
            // outer loop stops.
            i = j + 1;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            out += c;
            ++i;
            continue;
        }
        // The run length picks the field's width or style, and the whole run is consumed at the
        // end of the loop body.
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == c) ++n;
        int w = static_cast<int>(n);
        switch (c) {
            // Exactly two letters keep the last two digits, so 2024 gives "24"; other lengths give
            // the full year, padded to at least that width.
            case 'y': out += n == 2 ? pad((tm.tm_year + 1900) % 100, 2) : pad(tm.tm_year + 1900, w); break;
            case 'M': out += pad(tm.tm_mon + 1, w); break;
            case 'd': out += pad(tm.tm_mday, w); break;
            case 'H': out += pad(tm.tm_hour, w); break;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            case 'h': out += pad(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, w); break;
            case 'm': out += pad(tm.tm_min, w); break;
            case 's': out += pad(tm.tm_sec, w); break;
            case 'S': {
                // Starts from three digits so that leading zeros survive, then extends or cuts on
                // the right without rounding: 7 ms gives "007" for SSS, "0" for S and "00700" for
                // SSSSS.
                std::string ms = pad(millis, 3);
                while (ms.size() < n) ms += '0';
                out += ms.substr(0, n);
                break;
            }
            case 'a': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
            case 'Z':
            case 'x':
            case 'X':
                // An offset of 19800 gives "+0530" for Z and "+05:30" for XXX or ZZZZZ. At offset
                // zero, X and ZZZZZ give the letter Z instead.
                if ((c == 'X' || n == 5) && offset == 0) out += "Z";
                else out += offsetText(offset, n == 5 || (c != 'Z' && n >= 3));
                break;
            default: out.append(n, c); break;
        }
        i += n;
    }
    return NSStr(out);
}

// NSCalendar -------------------------------------------------------------------------------------

OBJC_IMPLEMENTATION(NSDateComponents) {}
OBJC_IMPLEMENTATION(NSCalendar) {}

NSCalendar* NSCalendar::currentCalendar() {
    static NSCalendar* c = [] {
        auto r = NSCalendar::alloc();
        r->makeImmortal();
        return r.release();
    }();
    return c;
}

Ref<NSDateComponents> NSCalendar::components(unsigned long units, NSDate* from, NSDate* to) const {
    auto comps = NSDateComponents::alloc();
    // With either date absent, the components come back with none of the units set here.
    if (!from || !to) return comps;
    double diff = to->timeIntervalSince1970() - from->timeIntervalSince1970();
    long total = static_cast<long>(std::trunc(diff));
    long sign = total < 0 ? -1 : 1;
    // Splits the magnitude and puts the sign back on each part, so parts never have opposite
    // signs.
    long rest = total * sign;
    // Units go from largest to smallest, each leaving its remainder to the next, and a unit not
    // asked for flows into the smaller ones. A gap of 93784 seconds gives 1 day, 2 hours, 3
    // minutes and 4 seconds; asked for hours and minutes only, it gives 26 and 3, and the last 4
    // seconds are dropped.
    if (units & NSCalendarUnitDay) { comps->setDay(sign * (rest / 86400)); rest %= 86400; }
    if (units & NSCalendarUnitHour) { comps->setHour(sign * (rest / 3600)); rest %= 3600; }
    if (units & NSCalendarUnitMinute) { comps->setMinute(sign * (rest / 60)); rest %= 60; }
    if (units & NSCalendarUnitSecond) comps->setSecond(sign * rest);
    return comps;
}
