// objc::format: the platform's stringWithFormat: conversions.
//
// Each conversion is read as %[n$][flags][width][.precision][length]conversion. Length modifiers
// (hh h l ll q z t j L) are accepted and ignored: the argument's own kind decides how it is read,
// so "%d" of a long and "%ld" of an int both print the value. An argument of another kind than the
// conversion expects is converted (a double to %d truncates, an integer to %f widens, an object to
// %d prints its number value or its address). A missing argument prints nothing. Unknown
// conversions are copied as written. %c and %C print a value above 127 as that Unicode character in
// UTF-8; widths of %@, %s, %c and %p count characters, not bytes. Positional (%2$@) and star (%*d,
// %.*f) forms are understood.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"

namespace objc {
namespace {

// One parsed conversion. A width or precision of -1 means none was given, which differs from 0:
// "%.0f" and "%f" print differently.
struct Spec {
    std::string flags;  // any of "-+ #0'"
    int width = -1;
    int precision = -1;
    char conv = 0;
    bool leftAlign() const { return flags.find('-') != std::string::npos; }
};

// Number of characters (Unicode scalars) in UTF-8 text, for padding.
size_t scalarCount(std::string_view s) {
    // Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte "é" adds one.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Truncates UTF-8 text to at most `count` scalars.
std::string_view truncateScalars(std::string_view s, size_t count) {
    size_t n = 0;
    // The cut falls on the first byte of the character after the last one kept, so no character is
    // split.
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == count) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

// Pads with blanks whatever the flags say, except that "-" moves them behind the text; text wider
// than the width is left whole.
void appendPadded(std::string& out, std::string_view text, const Spec& spec) {
    size_t len = scalarCount(text);
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > len ? spec.width - len : 0;
    if (!spec.leftAlign()) out.append(pad, ' ');
    out += text;
    if (spec.leftAlign()) out.append(pad, ' ');
}

// Text conversions (%@, %s): precision truncates, width pads with blanks.
void appendText(std::string& out, std::string_view text, const Spec& spec) {
    // Truncation comes first, so the width applies to what is left: "%5.2s" of "héllo" gives three
    // blanks and "hé".
    if (spec.precision >= 0) text = truncateScalars(text, spec.precision);
    appendPadded(out, text, spec);
}

// Rebuilds the conversion for snprintf with a length that fits the converted value instead of the
// one written: "%-5d" becomes "%-5lld".
std::string printfSpec(const Spec& spec, const char* length, char conv) {
    std::string f = "%";
    f += spec.flags;
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
    f += length;
    f += conv;
    return f;
}

// The format must match T exactly, as snprintf cannot check it; the callers pair "ll" with the
// 64-bit integers and no length with double.
template <class T>
void appendPrintf(std::string& out, const std::string& fmt, T value) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, n);
        return;
    }
    // snprintf returned the full length it needs, so a second run into a buffer of that size plus
    // the terminating zero completes the text. "%200d" takes this way.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    out.append(big.data(), n);
}

NSNumber* asNumber(id obj) { return obj ? dynamic_cast<NSNumber*>(obj) : nullptr; }

// Reads an argument of any kind as a signed integer. Unsigned values above INT64_MAX wrap, so
// UINT64_MAX prints as -1 with %d.
long long toSigned(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Signed: return a.i;
    case FormatArg::Unsigned: return static_cast<long long>(a.u);
    case FormatArg::Double:
        if (std::isnan(a.d)) return 0;
        // The limits are 2^63 and -2^63. Casting a double outside the integer's range is undefined
        // in C++, so such values are pinned to the ends first.
        if (a.d >= 9.2233720368547758e18) return INT64_MAX;
        if (a.d <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<long long>(a.d);
    case FormatArg::Object:
        if (NSNumber* n = asNumber(a.object)) return n->longLongValue();
        return static_cast<long long>(reinterpret_cast<uintptr_t>(a.object));
    case FormatArg::CString: return static_cast<long long>(reinterpret_cast<uintptr_t>(a.s));
    case FormatArg::Pointer: return static_cast<long long>(reinterpret_cast<uintptr_t>(a.p));
    }
    return 0;
}

unsigned long long toUnsigned(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Unsigned: return a.u;
    case FormatArg::Double:
        // Negative doubles go through the signed conversion and wrap as in C: -1.0 becomes 2^64 -
        // 1. NaN and zero give 0.
        if (std::isnan(a.d) || a.d <= 0) return a.d < 0 ? static_cast<unsigned long long>(toSigned(a)) : 0;
        if (a.d >= 1.8446744073709552e19) return UINT64_MAX;
        return static_cast<unsigned long long>(a.d);
    case FormatArg::Object:
        if (NSNumber* n = asNumber(a.object)) return n->unsignedLongLongValue();
        return reinterpret_cast<uintptr_t>(a.object);
    default: return static_cast<unsigned long long>(toSigned(a));
    }
}

// Strings, pointers and objects that are not numbers print as 0 with the floating-point
// conversions.
double toDouble(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Double: return a.d;
    case FormatArg::Signed: return static_cast<double>(a.i);
    case FormatArg::Unsigned: return static_cast<double>(a.u);
    case FormatArg::Object:
        if (NSNumber* n = asNumber(a.object)) return n->doubleValue();
        return 0;
    default: return 0;
    }
}

const void* toPointer(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Object: return a.object;
    case FormatArg::CString: return a.s;
    case FormatArg::Pointer: return a.p;
    case FormatArg::Signed: return reinterpret_cast<const void*>(static_cast<uintptr_t>(a.i));
    case FormatArg::Unsigned: return reinterpret_cast<const void*>(static_cast<uintptr_t>(a.u));
    case FormatArg::Double: return nullptr;
    }
    return nullptr;
}

// The text of an argument printed with %@ or %s.
std::string toText(const FormatArg& a) {
    switch (a.kind) {
    case FormatArg::Object: return describe(a.object);
    case FormatArg::CString: return a.s ? std::string(a.s) : std::string("(null)");
    case FormatArg::Signed: return std::to_string(a.i);
    case FormatArg::Unsigned: return std::to_string(a.u);
    // %g keeps six significant digits: 1234567.0 becomes "1.23457e+06".
    case FormatArg::Double: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", a.d);
        return buf;
    }
    case FormatArg::Pointer: return a.p ? pointerText(a.p) : std::string("(null)");
    }
    return {};
}

}  // namespace

// Copies plain text up to each "%", parses the conversion behind it into a Spec, picks its
// argument and appends the result. `start` remembers the "%" so that an unfinished or unknown
// conversion can be copied as written.
std::string format(std::string_view fmt, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    // The next argument for conversions without a position. Stars draw from it too, ahead of the
    // value they format.
    size_t nextArg = 0;
    size_t i = 0;
    const size_t n = fmt.size();
    while (i < n) {
        size_t pct = fmt.find('%', i);
        if (pct == std::string_view::npos) {
            out.append(fmt.substr(i));
            break;
        }
        out.append(fmt.substr(i, pct - i));
        size_t start = pct;
        i = pct + 1;
        if (i >= n) {
            out += '%';
            break;
        }
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        Spec spec;
        // Positional argument: %2$@.
        long positional = -1;
        {
            // The digits may be a position or a width, which shows only at the "$". So j looks
            // ahead and i moves only for a position; "%12d" goes on with i still at the 1.
            size_t j = i;
            long v = 0;
            while (j < n && fmt[j] >= '0' && fmt[j] <= '9') v = v * 10 + (fmt[j++] - '0');
            if (j > i && j < n && fmt[j] == '$' && v > 0) {
                positional = v - 1;
                i = j + 1;
            }
        }
        while (i < n && std::strchr("-+ #0'", fmt[i])) spec.flags += fmt[i++];
        // A missing star argument counts as 0. "%*d" with 5 and 42 takes 5 as the width, then
        // prints 42 after three blanks.
        auto takeStarArg = [&]() -> int {
            if (nextArg < args.size()) return static_cast<int>(toSigned(args[nextArg++]));
            return 0;
        };
        if (i < n && fmt[i] == '*') {
            ++i;
            int w = takeStarArg();
            // As in C, a negative star width means left alignment: -6 becomes the flag "-" and
            // width 6.
            if (w < 0) {
                spec.flags += '-';
                w = -w;
            }
            spec.width = w;
        } else if (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
            // A leading zero was already taken as a flag, so "%08d" arrives here with the flag "0"
            // and reads the width 8.
            spec.width = 0;
            while (i < n && fmt[i] >= '0' && fmt[i] <= '9') spec.width = spec.width * 10 + (fmt[i++] - '0');
        }
        if (i < n && fmt[i] == '.') {
            ++i;
            // A point without digits means precision 0: "%.f" of 3.7 prints 4.
            spec.precision = 0;
            if (i < n && fmt[i] == '*') {
                ++i;
                spec.precision = takeStarArg();
                if (spec.precision < 0) spec.precision = -1;  // a negative precision is none
            } else {
                while (i < n && fmt[i] >= '0' && fmt[i] <= '9')
                    spec.precision = spec.precision * 10 + (fmt[i++] - '0');
            }
        }
        while (i < n && std::strchr("hlqLzjt", fmt[i])) ++i;
        // The text ended inside a conversion, so what there is of it is copied.
        if (i >= n) {
            out.append(fmt.substr(start));
            break;
        }
        spec.conv = fmt[i++];

        if (!std::strchr("@dDiuUxXoOcCsSfFeEgGaAp", spec.conv)) {
            out.append(fmt.substr(start, i - start));  // not a conversion: keep the text
            continue;
        }
        const FormatArg* arg = nullptr;
        if (positional >= 0) {
            if (static_cast<size_t>(positional) < args.size()) arg = &args[positional];
            // Plain conversions go on after the positional one: in "%2$@ %@" the second takes
            // argument 3. A position past the end leaves arg null.
            nextArg = positional + 1;
        } else if (nextArg < args.size()) {
            arg = &args[nextArg++];
        }
        if (!arg) continue;  // a missing argument prints nothing

        switch (spec.conv) {
        case '@': appendText(out, toText(*arg), spec); break;
        case 's':
        case 'S': appendText(out, toText(*arg), spec); break;
        case 'd':
        case 'i':
        // D, U and O are handled as d, u and o; only the standard letters are handed to snprintf.
        case 'D': appendPrintf(out, printfSpec(spec, "ll", 'd'), toSigned(*arg)); break;
        case 'u':
        case 'U': appendPrintf(out, printfSpec(spec, "ll", 'u'), toUnsigned(*arg)); break;
        case 'x':
        case 'X':
        case 'o': appendPrintf(out, printfSpec(spec, "ll", spec.conv), toUnsigned(*arg)); break;
        case 'O': appendPrintf(out, printfSpec(spec, "ll", 'o'), toUnsigned(*arg)); break;
        case 'c':
        case 'C': {
            long long v = toSigned(*arg);
            // A zero value leaves the text empty, so no zero byte enters the result, though a
            // width still pads.
            std::string text;
            if (v > 0 && v < 0x80) text += static_cast<char>(v);
            else if (v >= 0x80 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                utf::appendScalar(text, static_cast<char32_t>(v));
            else if (v != 0) text += static_cast<char>(v & 0xFF);
            Spec s = spec;
            s.precision = -1;
            appendPadded(out, text, s);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': appendPrintf(out, printfSpec(spec, "", spec.conv), toDouble(*arg)); break;
        case 'p': {
            Spec s = spec;
            s.precision = -1;
            appendPadded(out, pointerText(toPointer(*arg)), s);
            break;
        }
        }
    }
    return out;
}

}  // namespace objc
