/*
 * Turns a range into text and reads one back from text. The reading direction collects numbers
 * wherever they stand, then clamps them to what an index can hold, so odd input ends up as zeros
 * instead of an error.
 */
#include "Foundation/NSRange.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "Foundation/NSString.h"

namespace objc {

// Tries strtod at each character that may begin a number ("i" and "n" for inf and nan) and steps
// on by one where it fails.
void numbersInText(std::string_view text, double* out, size_t count) {
    for (size_t k = 0; k < count; ++k) out[k] = 0;
    std::string s(text);  // strtod needs the terminating zero
    const char* p = s.c_str();
    size_t i = 0;
    while (*p && i < count) {
        char c = *p;
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'i' || c == 'n' || c == 'I' || c == 'N') {
            char* end = nullptr;
            double v = std::strtod(p, &end);
            if (end && end != p) {
                out[i++] = v;
                p = end;
                continue;
            }
        }
        ++p;
    }
}

}  // namespace objc

Ref<NSString> NSStringFromRange(NSRange r) {
    return NSStr("{" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}");
}

NSRange NSRangeFromString(NSString* s) {
    double v[2];
    objc::numbersInText(s ? s->utf8() : std::string(), v, 2);
    // NaN fails d > 0 and infinity fails isfinite.
    auto clampU = [](double d) { return d > 0 && std::isfinite(d) ? static_cast<unsigned long>(d) : 0UL; };
    return {clampU(v[0]), clampU(v[1])};
}
