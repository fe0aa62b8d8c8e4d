/*
 * Computes with media times in exact integer arithmetic where it can, handling the kind of a time
 * (invalid, infinite, indefinite or numeric) before its numbers. kindRank sorts times into these
 * kinds, and comparison, conversion to seconds and description branch on it. Addition and
 * subtraction share combine, which settles the special kinds and passes numeric pairs on to
 * addNumeric. Intermediate results are 128 bits wide, and fromWide brings them back into the
 * fields of a CMTime. Numeric times must have a positive timescale throughout.
 */
#include "CoreMedia/CMTime.h"

#include <cmath>
#include <limits>
#include <numeric>

const CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
const CMTime kCMTimeInvalid{0, 0, 0, 0};
// The special times have a timescale of 0, so their kind must be tested before anything divides by
// it.
const CMTime kCMTimeIndefinite{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};
const CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};
const CMTime kCMTimeNegativeInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};

namespace {

// The rank of a time's kind for comparison: invalid < -inf < numeric < +inf < indefinite.
int kindRank(CMTime t) {
    // Validity comes first: without the valid flag, an infinity or indefinite flag counts for
    // nothing.
    if (!CMTIME_IS_VALID(t)) return 0;
    if (t.flags & kCMTimeFlags_NegativeInfinity) return 1;
    if (t.flags & kCMTimeFlags_PositiveInfinity) return 3;
    if (t.flags & kCMTimeFlags_Indefinite) return 4;
    return 2;
}

// a.value * b.timescale against b.value * a.timescale, without overflow.
int compareNumeric(CMTime a, CMTime b) {
    // A 64-bit value times a 32-bit timescale needs up to 95 bits. Cross-multiplying keeps the
    // order only for positive timescales: 1/2 against 300/600 compares 600 with 600 and gives 0.
    __int128 l = static_cast<__int128>(a.value) * b.timescale;
    __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

CMTime fromWide(__int128 value, int64_t timescale) {
    // Reduce to a timescale that fits, rounding the value, when the exact result does not.
    while (timescale > std::numeric_limits<CMTimeScale>::max() ||
           value > std::numeric_limits<CMTimeValue>::max() || value < std::numeric_limits<CMTimeValue>::min()) {
        // With the timescale down to 1 there is no precision left to give up, so a value still out
        // of range becomes an infinity of its sign.
        if (timescale <= 1) return value > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
        // Halves round away from zero: 5 over 3,000,000,000 becomes 3 over 1,500,000,000.
        value = (value >= 0 ? value + 1 : value - 1) / 2;
        timescale /= 2;
    }
    return CMTime{static_cast<CMTimeValue>(value), static_cast<CMTimeScale>(timescale), kCMTimeFlags_Valid, 0};
}

// a + sign * b for two numeric times.
CMTime addNumeric(CMTime a, CMTime b, int sign) {
    if (a.timescale == b.timescale) return fromWide(static_cast<__int128>(a.value) + sign * static_cast<__int128>(b.value), a.timescale);
    // The common multiple of two 32-bit timescales fits in 64 bits. For 1/2 + 1/3 it is 6, and the
    // sum is 3 + 2 over 6.
    int64_t common = std::lcm(static_cast<int64_t>(a.timescale), static_cast<int64_t>(b.timescale));
    __int128 va = static_cast<__int128>(a.value) * (common / a.timescale);
    __int128 vb = static_cast<__int128>(b.value) * (common / b.timescale);
    return fromWide(va + sign * vb, common);
}

CMTime combine(CMTime a, CMTime b, int sign) {
    if (!CMTIME_IS_VALID(a) || !CMTIME_IS_VALID(b)) return kCMTimeInvalid;
    if (CMTIME_IS_INDEFINITE(a) || CMTIME_IS_INDEFINITE(b)) return kCMTimeIndefinite;
    int ra = kindRank(a), rb = kindRank(b);
    // Subtracting turns b's infinity around: with sign -1, a positive infinite b counts as
    // negative, so a finite time minus +infinity is -infinity.
    int signB = rb == 1 ? -sign : (rb == 3 ? sign : 0);
    int signA = ra == 1 ? -1 : (ra == 3 ? 1 : 0);
    if (signA != 0 && signB != 0 && signA != signB) return kCMTimeInvalid;  // inf - inf
    if (signA != 0) return signA > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    if (signB != 0) return signB > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    return addNumeric(a, b, sign);
}

}  // namespace

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale) {
    if (timescale <= 0) return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return kCMTimeInvalid;
    if (std::isinf(seconds)) return seconds > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    double v = std::round(seconds * preferredTimescale);
    // The bound lies just inside the 64-bit range, because casting a double beyond that range is
    // undefined.
    if (v >= 9.2e18) return kCMTimePositiveInfinity;
    if (v <= -9.2e18) return kCMTimeNegativeInfinity;
    CMTime t{static_cast<CMTimeValue>(v), preferredTimescale, kCMTimeFlags_Valid, 0};
    // At timescale 600, 0.0333 seconds is 19.98 units, stored as 20 and flagged as rounded.
    if (v != seconds * preferredTimescale) t.flags |= kCMTimeFlags_HasBeenRounded;
    return t;
}

double CMTimeGetSeconds(CMTime t) {
    switch (kindRank(t)) {
    case 1: return -std::numeric_limits<double>::infinity();
    case 2: return static_cast<double>(t.value) / t.timescale;
    case 3: return std::numeric_limits<double>::infinity();
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

int32_t CMTimeCompare(CMTime a, CMTime b) {
    int ra = kindRank(a), rb = kindRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    // Two times of the same special kind are equal; their zero timescales never reach
    // compareNumeric.
    if (ra != 2) return 0;
    return compareNumeric(a, b);
}

CMTime CMTimeAdd(CMTime a, CMTime b) { return combine(a, b, 1); }
CMTime CMTimeSubtract(CMTime a, CMTime b) { return combine(a, b, -1); }

CMTime CMTimeMultiplyByFloat64(CMTime t, double m) {
    if (!CMTIME_IS_NUMERIC(t)) return t;
    // Goes through a double, so values beyond 2^53 can lose low digits; the timescale is kept.
    return CMTimeMakeWithSeconds(CMTimeGetSeconds(t) * m, t.timescale);
}

CMTime CMTimeConvertScale(CMTime t, CMTimeScale scale) {
    if (!CMTIME_IS_NUMERIC(t) || scale <= 0) return t;
    __int128 num = static_cast<__int128>(t.value) * scale;
    __int128 q = num / t.timescale, r = num % t.timescale;
    // Division truncates toward zero, so a remainder of at least half moves q one away from it.
    // The sign comes from num because q may be 0: -5/10 at scale 1 gives q = 0 and r = -5, and the
    // result is -1.
    if (2 * (r < 0 ? -r : r) >= t.timescale) q += num < 0 ? -1 : 1;
    CMTime out = fromWide(q, scale);
    if (r != 0) out.flags |= kCMTimeFlags_HasBeenRounded;
    return out;
}

// Ties return a. Since invalid ranks lowest, the minimum with an invalid time is invalid, while
// the maximum is the other time.
CMTime CMTimeMinimum(CMTime a, CMTime b) { return CMTimeCompare(a, b) <= 0 ? a : b; }
CMTime CMTimeMaximum(CMTime a, CMTime b) { return CMTimeCompare(a, b) >= 0 ? a : b; }

Ref<NSString> CMTimeCopyDescription(CMTime t) {
    switch (kindRank(t)) {
    case 0: return NSString::stringWithFormat("{INVALID}");
    case 1: return NSString::stringWithFormat("{-INFINITY}");
    case 3: return NSString::stringWithFormat("{+INFINITY}");
    case 4: return NSString::stringWithFormat("{INDEFINITE}");
    default:
        // CMTimeMake(300, 600) reads "{300/600 = 0.500}"; the fraction is not reduced.
        return NSString::stringWithFormat("{%lld/%d = %.3f}", static_cast<long long>(t.value), t.timescale, CMTimeGetSeconds(t));
    }
}
