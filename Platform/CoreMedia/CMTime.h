// CMTime: a media time as a rational number of seconds, value / timescale, with flags that say
// whether it is valid, infinite or indefinite. Comparison and arithmetic are exact for times of one
// timescale and go through a common timescale otherwise.
#pragma once

#include <cstdint>

#include "Foundation/NSString.h"
#include "objc/encoding.h"

using CMTimeValue = int64_t;
using CMTimeScale = int32_t;
using CMTimeEpoch = int64_t;
using CMTimeFlags = uint32_t;

constexpr CMTimeFlags kCMTimeFlags_Valid = 1u << 0;
constexpr CMTimeFlags kCMTimeFlags_HasBeenRounded = 1u << 1;
constexpr CMTimeFlags kCMTimeFlags_PositiveInfinity = 1u << 2;
constexpr CMTimeFlags kCMTimeFlags_NegativeInfinity = 1u << 3;
constexpr CMTimeFlags kCMTimeFlags_Indefinite = 1u << 4;

// The timescale a time made from seconds uses by default (the platform's preferred one for video).
constexpr CMTimeScale kCMTimeDefaultTimescale = 600;

struct CMTime {
    CMTimeValue value = 0;
    CMTimeScale timescale = 0;
    CMTimeFlags flags = 0;
    CMTimeEpoch epoch = 0;
};
OBJC_ENCODE_STRUCT(CMTime, "{CMTime=qiIq}")

OBJC_EXPORT extern const CMTime kCMTimeZero;              // 0/1, valid
OBJC_EXPORT extern const CMTime kCMTimeInvalid;           // all zero
OBJC_EXPORT extern const CMTime kCMTimeIndefinite;
OBJC_EXPORT extern const CMTime kCMTimePositiveInfinity;
OBJC_EXPORT extern const CMTime kCMTimeNegativeInfinity;

OBJC_EXPORT CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
// Seconds rounded to the nearest multiple of 1 / preferredTimescale. Not-a-number gives an invalid
// time, infinities the infinite times.
OBJC_EXPORT CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// Seconds as a double: NaN for invalid and indefinite times, +-infinity for the infinite ones.
OBJC_EXPORT double CMTimeGetSeconds(CMTime time);
// -1, 0 or 1. Invalid times are equal to one another and less than every other time; negative
// infinity is less and positive infinity greater than every numeric time.
OBJC_EXPORT int32_t CMTimeCompare(CMTime a, CMTime b);
OBJC_EXPORT CMTime CMTimeAdd(CMTime a, CMTime b);
OBJC_EXPORT CMTime CMTimeSubtract(CMTime a, CMTime b);
OBJC_EXPORT CMTime CMTimeMultiplyByFloat64(CMTime time, double multiplier);
// The time in another timescale, rounded to the nearest value (half away from zero).
OBJC_EXPORT CMTime CMTimeConvertScale(CMTime time, CMTimeScale newTimescale);
OBJC_EXPORT CMTime CMTimeMinimum(CMTime a, CMTime b);
OBJC_EXPORT CMTime CMTimeMaximum(CMTime a, CMTime b);
// "{value/timescale = seconds}", "{INVALID}", "{+INFINITY}", "{-INFINITY}", "{INDEFINITE}".
OBJC_EXPORT Ref<NSString> CMTimeCopyDescription(CMTime time);

inline bool CMTIME_IS_VALID(CMTime t) { return (t.flags & kCMTimeFlags_Valid) != 0; }
inline bool CMTIME_IS_INVALID(CMTime t) { return !CMTIME_IS_VALID(t); }
inline bool CMTIME_IS_INDEFINITE(CMTime t) { return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_Indefinite); }
inline bool CMTIME_IS_POSITIVE_INFINITY(CMTime t) { return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_PositiveInfinity); }
inline bool CMTIME_IS_NEGATIVE_INFINITY(CMTime t) { return CMTIME_IS_VALID(t) && (t.flags & kCMTimeFlags_NegativeInfinity); }
inline bool CMTIME_IS_NUMERIC(CMTime t) {
    return CMTIME_IS_VALID(t) &&
           !(t.flags & (kCMTimeFlags_Indefinite | kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity));
}
