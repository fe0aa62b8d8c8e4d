// stringWithFormat: conversions, flags, widths and precision; %@ and %p as the platform prints them.
// Base64 text of data.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"

namespace {

// One row of the table. The vector gives the row its own list of arguments, so integers, doubles,
// C strings, objects and pointers can stand in the same braces, each turned into an
// objc::FormatArg.
struct FormatCase {
    const char* fmt;
    std::vector<objc::FormatArg> args;
    const char* expected;
};

// The span only refers to the row's vector, so the row must outlive the call. A row without
// arguments gives a span of size zero, which is how the missing-argument rows reach the formatter.
std::string run(const FormatCase& c) { return objc::format(c.fmt, std::span(c.args.data(), c.args.size())); }

TEST(Format, ConversionTable) {
    // Typed as const char* so that the %s row passes a null C string. A bare nullptr in the %@ and
    // %p rows arrives as a different argument kind.
    const char* nullText = nullptr;
    // Some rows fix less obvious rules. A negative * width pads on the right, so -4 with 7 gives
    // "7   ". Width for %@ counts characters, not bytes: the two-byte "\xC3\xA9" in a width of 4
    // gets three spaces. Exact halves round to the even digit, so 2.5 gives "2" and 42.25 gives
    // "42.2". A conversion without an argument prints nothing, while an unknown one is copied as
    // written.
    const std::vector<FormatCase> cases = {
        // Integers of every spelling; the length modifier never changes how the argument is read.
        {"%d", {42}, "42"},
        {"%i", {-7}, "-7"},
        {"%ld", {123456789012L}, "123456789012"},
        {"%li", {-5L}, "-5"},
        {"%lld", {LLONG_MIN}, "-9223372036854775808"},
        {"%lu", {ULONG_MAX}, "18446744073709551615"},
        {"%llu", {18446744073709551615ULL}, "18446744073709551615"},
        {"%u", {3u}, "3"},
        {"%d", {5L}, "5"},
        {"%ld", {5}, "5"},
        {"%hhd", {300}, "300"},
        {"%zu", {static_cast<unsigned long>(12)}, "12"},
        {"%x", {255}, "ff"},
        {"%X", {255}, "FF"},
        {"%#x", {255}, "0xff"},
        {"%o", {8}, "10"},
        {"%lx", {0xDEADBEEFUL}, "deadbeef"},
        // Flags, width, precision.
        {"%02lu", {5UL}, "05"},
        {"%02lu", {123UL}, "123"},
        {"%5d", {42}, "   42"},
        {"%-5d|", {42}, "42   |"},
        {"%+d", {5}, "+5"},
        {"% d", {5}, " 5"},
        {"%05d", {-42}, "-0042"},
        {"%.3d", {7}, "007"},
        {"%*d|", {5, 42}, "   42|"},
        {"%*d|", {-4, 7}, "7   |"},
        {"%.*f", {2, 3.14159}, "3.14"},
        // Characters and C strings.
        {"%c", {'A'}, "A"},
        {"%c", {0xE9}, "\xC3\xA9"},
        {"%s", {"hi"}, "hi"},
        {"%s", {nullText}, "(null)"},
        {"%-10s|", {"ab"}, "ab        |"},
        {"%10s|", {"ab"}, "        ab|"},
        {"%.3s", {"abcdef"}, "abc"},
        // Floating point.
        {"%f", {3.5}, "3.500000"},
        {"%.2f", {3.14159}, "3.14"},
        {"%5.1f", {3.14159}, "  3.1"},
        {"%08.3f", {-3.14159}, "-003.142"},
        {"%e", {1234.5}, "1.234500e+03"},
        {"%E", {1234.5}, "1.234500E+03"},
        {"%g", {0.0001}, "0.0001"},
        {"%g", {1e20}, "1e+20"},
        {"%g", {2730.6666666666665}, "2730.67"},
        {"%.0f", {2.5f}, "2"},
        // Arguments of another kind are converted.
        {"%d", {2.9}, "2"},
        {"%d", {-2.9}, "-2"},
        {"%f", {2}, "2.000000"},
        {"%lu", {-1}, "18446744073709551615"},
        // Objects.
        {"%@", {"abc"_ns}, "abc"},
        {"%@", {nullptr}, "(null)"},
        {"%5@|", {"abc"_ns}, "  abc|"},
        {"%-5@|", {"abc"_ns}, "abc  |"},
        {"%-4@|", {"\xC3\xA9"_ns}, "\xC3\xA9   |"},
        {"%@", {"x"}, "x"},
        {"%@", {7}, "7"},
        // Pointers: "0x" and lower-case hex, "0x0" for null (never "(nil)").
        {"%p", {static_cast<const void*>(nullptr)}, "0x0"},
        {"%p", {nullptr}, "0x0"},
        {"%p", {reinterpret_cast<const void*>(0xABCDEF)}, "0xabcdef"},
        {"%10p|", {reinterpret_cast<const void*>(0x1234)}, "    0x1234|"},
        {"%-8p|", {reinterpret_cast<const void*>(0x1234)}, "0x1234  |"},
        // Literal percent, positional arguments, missing arguments, unknown conversions.
        {"%%", {}, "%"},
        {"100%", {}, "100%"},
        {"%d%%", {50}, "50%"},
        {"%2$@ %1$@", {"a"_ns, "b"_ns}, "b a"},
        {"%d and %d", {1}, "1 and "},
        {"%@", {}, ""},
        {"[%k]", {1}, "[%k]"},
        {"%@ has %lu items (%.1f%%)", {"list"_ns, 3UL, 42.25}, "list has 3 items (42.2%)"},
    };
    // The format is printed on failure because all rows share this one line, and nothing else
    // would tell which row broke.
    for (const auto& c : cases) EXPECT_EQ(run(c), c.expected) << "format \"" << c.fmt << "\"";
}

TEST(Format, NumberObjectsFollowTheConversion) {
    Ref<NSNumber> seven = NSInt(7);
    Ref<NSNumber> half = NSDouble(0.5);
    // The same object is given to %@ and %d, so the conversion decides between its description and
    // its numeric value; %.2f likewise takes 0.5 out of the object and prints "0.50".
    EXPECT_EQ(NSString::stringWithFormat("%@ %d %.2f", seven, seven, half)->utf8(), "7 7 0.50");
    EXPECT_EQ(NSString::stringWithFormat("%@", NSBool(true))->utf8(), "1");
}

TEST(Format, PointerOfAnObjectIsItsIdentity) {
    Ref<NSObject> obj = NSObject::new_();
    char expected[32];
    // The longest result is "0x", 16 digits and the terminator, 19 bytes, so 32 is enough. %lx
    // writes lower-case digits without leading zeros, the form %p has to match.
    std::snprintf(expected, sizeof expected, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(obj.get())));
    std::string text = NSString::stringWithFormat("%p", obj)->utf8();
    EXPECT_EQ(text, expected);
    for (char c : text.substr(2)) EXPECT_FALSE(c >= 'A' && c <= 'F') << text;

    // A null Ref still has to work under both conversions: %@ gives the text "(null)", %p gives
    // the number form "0x0".
    Ref<NSString> none;
    EXPECT_EQ(NSString::stringWithFormat("<%@: %p>", none, none)->utf8(), "<(null): 0x0>");
}

// A C string that is not const prints as text wherever it comes from: the system's error texts, a
// character array, a string's own buffer. NSLog and NSException reasons format the same way.
TEST(Format, CStringsThatAreNotConstPrintAsText) {
    char buffer[] = "in a buffer";
    std::string owned = "owned";
    char* reason = std::strerror(ENOENT);
    EXPECT_EQ(NSString::stringWithFormat("(%s)", reason)->utf8(), std::string("(") + std::strerror(ENOENT) + ")");
    // The precision of 2 cuts "owned" to "ow", so it applies to non-const text as well.
    EXPECT_EQ(NSString::stringWithFormat("%s|%.2s", buffer, owned.data())->utf8(), "in a buffer|ow");
    EXPECT_EQ(NSString::stringWithFormat("%@", buffer)->utf8(), "in a buffer");
    char* none = nullptr;
    EXPECT_EQ(NSString::stringWithFormat("%s", none)->utf8(), "(null)");
    // An address is asked for with %p.
    EXPECT_EQ(NSString::stringWithFormat("%p", static_cast<void*>(nullptr))->utf8(), "0x0");
}

TEST(Format, LongOutputIsNotTruncated) {
    std::string wide = NSString::stringWithFormat("%300d|%.200f", 1, 1.0)->utf8();
    // 300 for the padded integer, 1 for the bar, and 202 for "1." with its 200 decimals: 503 in
    // all. A formatter with a fixed buffer has to grow or measure first to pass.
    EXPECT_EQ(wide.size(), 300u + 1 + 202);
    std::string big(10000, 'x');
    EXPECT_EQ(NSString::stringWithFormat("<%s>", big.c_str())->utf8(), "<" + big + ">");
}

TEST(Base64, EncodeAndDecodeTable) {
    // The last row needs the explicit length 5, since its first byte is zero and a plain C string
    // would end there. Its bytes 00 FF FE split into the six-bit values 0, 15, 63 and 62, giving
    // "AP/+", so both non-alphanumeric symbols of the alphabet occur.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
        {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\x00\xFF\xFE\x3E\x3F", 5), "AP/+Pj8="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(NSData::dataWithString(bytes)->base64EncodedString()->utf8(), text);
        Ref<NSData> back = NSData::dataWithBase64EncodedString(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->view(), bytes);
    }
    // No line breaks, however long.
    std::string all;
    // 4096 bytes run through all 256 values sixteen times. 4096 is 3 * 1365 + 1, so the text also
    // ends in a group of one byte.
    for (int i = 0; i < 4096; ++i) all += static_cast<char>(i & 0xFF);
    std::string text = NSData::dataWithString(all)->base64EncodedString()->utf8();
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(NSData::dataWithBase64EncodedString(text)->view(), all);
    // Final padding may be left out.
    EXPECT_EQ(NSData::dataWithBase64EncodedString("Zm8")->view(), "fo");
    // Two symbols carry one whole byte; the four bits left over are dropped.
    EXPECT_EQ(NSData::dataWithBase64EncodedString("Zg")->view(), "f");
}

TEST(Base64, InvalidTextIsNil) {
    // Padding is accepted whole or not at all: "Zg" decodes, but "Zg=" does not. The other texts
    // hold white space, a lone symbol, padding in the wrong place or after a full group, and
    // symbols outside the alphabet, including the "-" and "_" of the URL variant.
    for (const char* bad : {"Zm9v\n", "Zm 9v", "Z", "Zm9=v", "Zm9v===", "Zm=", "Zg=", "*abc", "Zm9vYg=", "=Zm9", "Zm9v-_"})
        EXPECT_FALSE(NSData::dataWithBase64EncodedString(bad)) << bad;
}

}  // namespace
